/*
 * Builds toolbar buttons from string identifiers and lets each one share the document shown when
 * it is clicked. An identifier is a common prefix, a kind marker and a guid or title; the parser
 * strips the first two and hands the rest to the builder for that kind. The builder looks up the
 * output or desktop service, returns null if it isn't found, and otherwise dresses and connects a
 * new button. Buttons hold no document path: they ask their context for it each time, so they
 * follow the window.
 */
#include "QuorbitEditor/Sharing/ShareDestinationToolbarItem.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kButtonSide = 32;
constexpr int kImageSide = 24;

// The context name has to equal the one in the QT_TRANSLATE_NOOP entries below, or their
// translations would not be found.
QString text(const char* source) {
    return QCoreApplication::translate("ShareDestinationToolbarItem", source);
}

SharingManagerEditor& sharing() {
    return SharingManagerEditor::sharedMangerEditor();
}

// Looked up among the services the desktop offers for the file shown: Linux desktops list
// none by kind of file, only for a file at hand.
std::optional<SystemShareService> serviceNamed(const QString& title, const QString& path) {
    // The first service with exactly this title wins. The list depends on path, so the same title
    // can be found for one file and not for another.
    for (const SystemShareService& service : sharing().systemSharesForURL(path))
        if (service.title == title)
            return service;
    return std::nullopt;
}

// Text and tooltip are set in any case; without an image the function stops there and the button
// shows its title. With one, the style hides the title and the icon is swapped on press and
// release.
void dressButton(ShareDestinationToolbarButton& button, const QString& title,
                 const QString& tooltip, const QImage& image, const QImage& alternate) {
    button.setAutoRaise(true);
    button.setFixedSize(kButtonSide, kButtonSide);
    button.setText(title);
    button.setToolTip(tooltip);
    if (image.isNull())
        return;
    // The picture alone, without a border; the pressed look shows the tinted one.
    button.setToolButtonStyle(Qt::ToolButtonIconOnly);
    button.setIconSize(QSize(kImageSide, kImageSide));
    // Fits the picture into the square without distorting it: 48 x 24 becomes 24 x 12.
    const auto scaled = [](const QImage& picture) {
        return QIcon(QPixmap::fromImage(
            picture.scaled(kImageSide, kImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    const QIcon normal = scaled(image), pressed = scaled(alternate);
    button.setIcon(normal);
    // The icons are captured by value because the locals are gone when a press comes. With the
    // button as context object, the connection ends together with it.
    QObject::connect(&button, &QToolButton::pressed, &button,
                     [&button, pressed] { button.setIcon(pressed); });
    QObject::connect(&button, &QToolButton::released, &button,
                     [&button, normal] { button.setIcon(normal); });
}

} // namespace

ShareDestinationToolbarButton::ShareDestinationToolbarButton(Context context, QWidget* parent)
    : QToolButton(parent), m_context(std::move(context)) {}

void ShareDestinationToolbarButton::shareToProfileGUID() {
    // Asked at the click, not when the button is built, so the document shown now is shared. The
    // callback is tested first because calling an empty std::function throws; no callback or no
    // path means the click does nothing.
    const QString path = m_context.documentPath ? m_context.documentPath() : QString();
    if (!path.isEmpty())
        sharing().shareToShareGuid(m_profileGuid, path);
}

void ShareDestinationToolbarButton::shareToServiceTitle() {
    const QString path = m_context.documentPath ? m_context.documentPath() : QString();
    if (!path.isEmpty())
        sharing().shareToServiceTitle(m_serviceTitle, path);
}

bool ShareDestinationToolbarButton::validateToolbarItem() const {
    // An empty guid marks a service button, since the builders below set either the guid or the
    // title, never both.
    if (m_profileGuid.isEmpty())
        return true;
    if (m_context.isMultiSelect && m_context.isMultiSelect())
        return false;
    // Without a path the GIF test is skipped and the button stays valid; a click then shares
    // nothing.
    const QString path = m_context.documentPath ? m_context.documentPath() : QString();
    if (!path.isEmpty() && DocumentFileTypes::isSupportedAnimatedGIF(path))
        return sharing().outputs().profileGuidSupportsUTIType(
            m_profileGuid, QString::fromLatin1(DocumentFileTypes::kGIFType));
    return true;
}

// Builds the buttons: the one place that sets what a button stands for.
struct ShareDestinationButtons {
    static ShareDestinationToolbarButton*
    forOutput(const QString& guid, const ShareDestinationToolbarButton::Context& context) {
        OutputManager& outputs = sharing().outputs();
        // Profile names are loaded before the guid is looked up; an unknown guid returns null
        // before anything is allocated.
        outputs.loadProfileNames();
        const auto model = outputs.buttonForIdentifier(guid);
        if (!model)
            return nullptr;
        // Created without a parent, so the caller takes ownership and has to give it a parent or
        // delete it. The same goes for forService.
        auto* button = new ShareDestinationToolbarButton(context);
        button->m_profileGuid = guid;
        const QImage image = outputs.iconForProfile(guid);
        dressButton(*button, model->menuTitle(),
                    model->tooltip(outputs.pluginDescriptionForProfileGuid(guid)), image,
                    ShareDestinationToolbarItem::tintedImage(image));
        QObject::connect(button, &QToolButton::clicked, button,
                         [button] { button->shareToProfileGUID(); });
        return button;
    }
    static ShareDestinationToolbarButton*
    forService(const QString& title, const ShareDestinationToolbarButton::Context& context) {
        // The service is looked up with the path at build time, while the click asks for the path
        // again. The lookup decides whether there is a button and which image it gets; the title
        // is what is kept for sharing.
        const QString path = context.documentPath ? context.documentPath() : QString();
        const auto service = serviceNamed(title, path);
        if (!service)
            return nullptr;
        auto* button = new ShareDestinationToolbarButton(context);
        button->m_serviceTitle = title;
        dressButton(*button, title, ShareDestinationToolbarItem::tooltipForServiceName(title),
                    service->image, ShareDestinationToolbarItem::tintedImage(service->image));
        QObject::connect(button, &QToolButton::clicked, button,
                         [button] { button->shareToServiceTitle(); });
        return button;
    }
};

namespace ShareDestinationToolbarItem {

bool isSharingIdentifier(const QString& identifier) {
    // Tests the common prefix alone, so a true result doesn't mean that a button can be built: the
    // bare prefix passes here and gives null in toolbarButtonForShareDestinationWithIdentifier.
    return identifier.startsWith(kSharingItemIdentifier);
}

QString identiferForShareDestinationWithGUID(const QString& guid) {
    // The marker after the prefix is what the parser uses to tell a guid from a service title, so
    // both builders and the parser have to change together.
    return kSharingItemIdentifier + kSharingGUID + guid;
}

QString identiferForShareDestinationWithServiceTitle(const QString& title) {
    return kSharingItemIdentifier + kSharingService + title;
}

QStringList sharingToolIdentifiersForUTType(const QString& type) {
    QStringList identifiers;
    // The identifiers keep the order in which the sharing manager returns the profiles.
    for (const ProfileButtonModel& model : sharing().profileNamesForUTTType(type))
        identifiers << identiferForShareDestinationWithGUID(model.profileGuid);
    // The desktop's services come per file (see serviceNamed): none is listed by kind.
    return identifiers;
}

ShareDestinationToolbarButton* toolbarButtonForShareDestinationWithIdentifier(
    const QString& identifier, const ShareDestinationToolbarButton::Context& context) {
    if (!isSharingIdentifier(identifier))
        return nullptr;
    // For a guid of abc the identifier is SharingItemIdentifierSharingGUIDabc: the first cut
    // leaves SharingGUIDabc, the second abc. The size tests refuse a marker with nothing after it,
    // so an empty guid or title never reaches a builder.
    const QString rest = identifier.mid(kSharingItemIdentifier.size());
    ShareDestinationToolbarButton* button = nullptr;
    if (rest.startsWith(kSharingGUID) && rest.size() > kSharingGUID.size())
        button = shareDestinationButtonForGUID(rest.mid(kSharingGUID.size()), context);
    else if (rest.startsWith(kSharingService) && rest.size() > kSharingService.size())
        button = shareDestinationButtonForServiceTitle(rest.mid(kSharingService.size()), context);
    // The button carries its full identifier as object name, so it can be found again by the
    // string that made it. A button built directly by guid or title has no such name.
    if (button)
        button->setObjectName(identifier);
    return button;
}

ShareDestinationToolbarButton*
shareDestinationButtonForGUID(const QString& guid,
                              const ShareDestinationToolbarButton::Context& context) {
    return ShareDestinationButtons::forOutput(guid, context);
}

ShareDestinationToolbarButton*
shareDestinationButtonForServiceTitle(const QString& title,
                                      const ShareDestinationToolbarButton::Context& context) {
    return ShareDestinationButtons::forService(title, context);
}

QString tooltipForServiceName(const QString& title) {
    // Built once, with the source texts just marked for translation; text() translates at each
    // call, so the result follows the translators installed at that time.
    static const QHash<QString, const char*> tooltips = {
        {QStringLiteral("Mail"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Mail - Insert the capture into a new email message.")},
        {QStringLiteral("Messages"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Messages - Insert the capture into a new message.")},
        {QStringLiteral("AirDrop"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "AirDrop - Send the capture to another Apple device through AirDrop.")},
        {QStringLiteral("Twitter"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Twitter - Post a tweet to your Twitter account that includes a link to "
                           "the capture.")},
        {QStringLiteral("Facebook"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Facebook - Post a capture onto your Facebook timeline.")},
        {QStringLiteral("Flickr"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Flickr - Upload an image capture onto Flickr.")},
        {QStringLiteral("Add to Photos"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Photos - Send an image capture to your photo library.")},
        {QStringLiteral("Notes"),
         QT_TRANSLATE_NOOP("ShareDestinationToolbarItem",
                           "Notes - Insert an image capture into a new note.")},
    };
    // Titles are matched exactly, case included. A service without an entry gets its own title as
    // tooltip.
    const auto found = tooltips.constFind(title);
    return found == tooltips.constEnd() ? title : text(*found);
}

QImage tintedImage(const QImage& image) {
    if (image.isNull())
        return image;
    // Gives the picture an alpha channel to paint against. QImage shares its data until written
    // to, so the caller's picture keeps its pixels.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceAtop keeps the picture's own alpha: transparent parts stay transparent and just the
    // drawn shape takes the colour. At half opacity an opaque pixel ends midway, so a channel of
    // 200 under a tint of 100 becomes about 150.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor blue = KRKThemeManager::sharedInstance().vistrelBlueColor();
    blue.setAlphaF(0.5);
    painter.fillRect(tinted.rect(), blue);
    return tinted;
}

} // namespace ShareDestinationToolbarItem
