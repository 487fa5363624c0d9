#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;

// The print dialog's own tab: "Fit To One Page", which prints the whole capture on one page
// centred both ways instead of running it over as many pages as its height needs. It starts
// from the preference "fitToOnePage" at every print and stores the user's choice there.
class VistrelPrintOptions : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFitToOnePageKey = "fitToOnePage";
    static constexpr const char* kLocalizedSummaryItemsKey = "localizedSummaryItems";

    explicit VistrelPrintOptions(QWidget* parent = nullptr);

    bool fitToPage() const { return m_fitToPage; }
    void setFitToPage(bool fit);
    // The summary of the option: one item, "Fit To One Page" with "On" or "Off".
    QList<QVariantMap> localizedSummaryItems() const;
    QCheckBox* fitToPageCheckbox() const { return m_checkbox; }

signals:
    void fitToPageChanged(bool fit);

private:
    bool m_fitToPage = false;
    QCheckBox* m_checkbox = nullptr;
};
