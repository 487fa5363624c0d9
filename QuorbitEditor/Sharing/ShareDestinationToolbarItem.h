#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <functional>

// The toolbar buttons of share destinations: one per output, named in the toolbar by
// "SharingItemIdentifier" + "SharingGUID" + the output's guid, or, for a desktop sharing
// service, "SharingItemIdentifier" + "SharingService" + its title.
class ShareDestinationToolbarButton : public QToolButton {
public:
    // What a button asks of the window it sits in.
    struct Context {
        // The file of the document shown; empty while none is.
        std::function<QString()> documentPath;
        // More than one recent capture selected.
        std::function<bool()> isMultiSelect;
    };

    ShareDestinationToolbarButton(Context context, QWidget* parent = nullptr);

    const QString& profileGuid() const { return m_profileGuid; }
    const QString& serviceTitle() const { return m_serviceTitle; }

    void shareToProfileGUID();
    void shareToServiceTitle();
    // Whether the button may act now: an output's button not while several captures are
    // selected, nor for an animated GIF unless the output takes GIF; a service's always.
    bool validateToolbarItem() const;

private:
    friend struct ShareDestinationButtons;
    Context m_context;
    QString m_profileGuid;
    QString m_serviceTitle;
};

namespace ShareDestinationToolbarItem {

inline const QString kSharingItemIdentifier = QStringLiteral("SharingItemIdentifier");
inline const QString kSharingGUID = QStringLiteral("SharingGUID");
inline const QString kSharingService = QStringLiteral("SharingService");

bool isSharingIdentifier(const QString& identifier);
QString identiferForShareDestinationWithGUID(const QString& guid);
QString identiferForShareDestinationWithServiceTitle(const QString& title);
// Every output taking the type, in the outputs' order; then the desktop's services for
// pictures (PNG) or for movies (MPEG-4).
QStringList sharingToolIdentifiersForUTType(const QString& type);
// The button an identifier names; null for any other identifier or an output that is gone.
ShareDestinationToolbarButton* toolbarButtonForShareDestinationWithIdentifier(
    const QString& identifier, const ShareDestinationToolbarButton::Context& context);
ShareDestinationToolbarButton*
shareDestinationButtonForGUID(const QString& guid,
                              const ShareDestinationToolbarButton::Context& context);
ShareDestinationToolbarButton*
shareDestinationButtonForServiceTitle(const QString& title,
                                      const ShareDestinationToolbarButton::Context& context);
QString tooltipForServiceName(const QString& title);
// The picture tinted for the pressed button.
QImage tintedImage(const QImage& image);

} // namespace ShareDestinationToolbarItem
