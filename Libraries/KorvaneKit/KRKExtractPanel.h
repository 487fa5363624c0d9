#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;

class QLabel;
class QWidget;

// The sheet that asks where an extract for translation goes and in which format: the
// toolkit's own save dialog with an accessory row (a message, the format pop-up offering
// XLIFF, a help button). It deletes itself once it has answered.
class KRKExtractPanel : public QObject {
    Q_OBJECT
public:
    // Destination (empty: cancelled) and the chosen format's identifier.
    using Completion = std::function<void(const QString& destination, const QString& format)>;

    static KRKExtractPanel* krkExtractPanel(QWidget* parent);

    void setPanelMessageForItemCount(int count);
    void setHelpButtonPressedBlock(std::function<void()> block) { m_help = std::move(block); }
    void setAccessoryMessage(const QString& message);
    // Window-modal over `window`; `completion` runs once, on the main thread.
    void beginSheetModalForWindow(QWidget* window, Completion completion);

    QFileDialog* dialog() const { return m_dialog; }

private:
    explicit KRKExtractPanel(QWidget* parent);

    QPointer<QFileDialog> m_dialog;
    QLabel* m_accessory = nullptr;
    QComboBox* m_format = nullptr;
    std::function<void()> m_help;
};
