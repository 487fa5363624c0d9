/*
 * Decides which items each of the three toolbars may hold, which it starts with, and what survives
 * of a stored arrangement. Items are plain string identifiers: buttons are looked up in a table,
 * tools are a prefix plus their type number, effects come from kEffectKinds, and share
 * destinations are recognised by ShareDestinationToolbarItem. defaultItemIdentifiers() and
 * allowedItemIdentifiers() pick the lists by toolbar name, and sanitizedConfiguration() checks
 * stored entries against both. Separators are part of the allowed lists, where they head a group,
 * but are dropped from a stored arrangement.
 */
#include "QuorbitEditor/App/ToolbarItemFactory.h"

#include "Common/Effects/EffectKinds.h"
#include "QuorbitEditor/Sharing/ShareDestinationToolbarItem.h"

#include <QHash>

namespace ToolbarItemFactory {

namespace {

// The heading has to come first, directly before the effects it introduces.
QStringList effectsPart() {
    return QStringList{QStringLiteral("EffectsSeparatorItemIdentifier")} + effectIdentifiers();
}

} // namespace

// Built on the first call and kept for the rest of the run, so the reference stays valid. The last
// string of each row is only the name of an action; nothing here invokes it. The Editor and
// Library rows share the action "toggleLibraryEditor:". An identifier must appear once, since
// buttonItem() stops at the first match.
const QList<ButtonItem>& buttonItems() {
    static const QList<ButtonItem> items = {
        {kEditorItem, QStringLiteral("Editor"), QStringLiteral("Switch to Vistrel Editor"),
         QStringLiteral("editor-libraryBack"), true, QStringLiteral("toggleLibraryEditor:")},
        {kCaptureItem, QStringLiteral("Capture"), QStringLiteral("Start a new capture"),
         QStringLiteral("editor-captureIcon"), true,
         QStringLiteral("openCaptureUIToolbarItemPressed")},
        {kLibraryItem, QStringLiteral("Library"), QStringLiteral("Switch to Library"),
         QStringLiteral("editor-libraryIcon"), false, QStringLiteral("toggleLibraryEditor:")},
        {QStringLiteral("ShareHistoryItemIdentifier"), QStringLiteral("Share History"),
         QStringLiteral("Open the list of captures shared to web-based destinations"),
         QStringLiteral("editor-shareHistory"), false, QStringLiteral("openShareHistoryWindow:")},
        {QStringLiteral("NewImageItemIdentifier"), QStringLiteral("New Image"),
         QStringLiteral("Create a new image on the canvas."),
         QStringLiteral("editor-toolbarNewImage"), false, QStringLiteral("newDocumentWithPrompt:")},
        {QStringLiteral("DeleteItemIdentifier"), QStringLiteral("Delete"),
         QStringLiteral("Delete the selection on the canvas."),
         QStringLiteral("editor-toolbarDeleteObject"), false, QStringLiteral("delete:")},
        {QStringLiteral("DuplicateItemIdentifier"), QStringLiteral("Duplicate"),
         QStringLiteral("Create a copy of the selected capture in the tray."),
         QStringLiteral("editor-toolbarDuplicate"), false, QStringLiteral("duplicate:")},
        {QStringLiteral("FlattenAllItemIdentifier"), QStringLiteral("Flatten All"),
         QStringLiteral("Make objects a permanent part of the image. Flattened objects cannot be "
                        "moved or edited."),
         QStringLiteral("editor-toolbarFlattenAll"), false, QStringLiteral("flattenAll:")},
        {QStringLiteral("NewClipboardItemIdentifier"), QStringLiteral("New from Clipboard"),
         QStringLiteral("Paste the content on the Clipboard into a new image on the canvas."),
         QStringLiteral("editor-toolbarNewFromClipboard"), false,
         QStringLiteral("newDocumentFromClipboard:")},
        {QStringLiteral("OpenFileItemIdentifier"), QStringLiteral("Open"),
         QStringLiteral("Open an image or MP4 video file in Vistrel Editor."),
         QStringLiteral("editor-toolbarOpen"), false, QStringLiteral("openDocument:")},
        {QStringLiteral("PageSetupItemIdentifier"), QStringLiteral("Page Setup"),
         QStringLiteral("Page Setup"), QStringLiteral("editor-toolbarPageSetup"), false,
         QStringLiteral("runPageLayout:")},
        {QStringLiteral("RotateItemIdentifier"), QStringLiteral("Rotate"), QStringLiteral("Rotate"),
         QStringLiteral("editor-toolbarRotateImage"), false, QStringLiteral("rotateImage:")},
        {QStringLiteral("SaveCaptureItemIdentifier"), QStringLiteral("Save"),
         QStringLiteral("Save"), QStringLiteral("editor-toolbarSave"), false,
         QStringLiteral("saveDocument:")},
        {QStringLiteral("SaveAsCaptureItemIdentifier"), QStringLiteral("Save As"),
         QStringLiteral("Save As"), QStringLiteral("editor-toolbarSaveAs"), false,
         QStringLiteral("saveDocumentAs:")},
        {QStringLiteral("PrintCaptureItemIdentifier"), QStringLiteral("Print"),
         QStringLiteral("Open the printer settings to print the current image."),
         QStringLiteral("editor-toolbarPrint"), false, QStringLiteral("printDocument:")},
        {QStringLiteral("MoveToTrashItemIdentifier"), QStringLiteral("Move to Trash"),
         QStringLiteral("Move to Trash"), QStringLiteral("editor-toolbarTrash"), false,
         QStringLiteral("moveToTrash:")},
        {QStringLiteral("TrimItemIdentifier"), QStringLiteral("Trim"),
         QStringLiteral("Removes contiguous solid colors or transparency around the outermost "
                        "edges of the canvas."),
         QStringLiteral("editor-toolbarTrim"), false, QStringLiteral("trim:")},
        {QStringLiteral("UndoItemIdentifier"), QStringLiteral("Undo"), QStringLiteral("Undo"),
         QStringLiteral("editor-toolbarUndo"), false, QStringLiteral("undo:")},
        {QStringLiteral("RedoItemIdentifier"), QStringLiteral("Redo"), QStringLiteral("Redo"),
         QStringLiteral("editor-toolbarRedo"), false, QStringLiteral("redo:")},
        {QStringLiteral("GrabTextItemIdentifier"), QStringLiteral("Grab Text"),
         QStringLiteral("Capture text from anywhere in your image."),
         QStringLiteral("editor-toolbarGrabText"), false, QStringLiteral("grabText:")},
    };
    return items;
}

// Hands out a copy, or nullopt for an identifier without a row. That is a normal answer and not an
// error: kMoreItem and kActionsItem, for example, are valid toolbar items but have no row in the
// table.
std::optional<ButtonItem> buttonItem(const QString& identifier) {
    for (const ButtonItem& item : buttonItems())
        if (item.identifier == identifier)
            return item;
    return std::nullopt;
}

// Being a separator is derived from having a label. A new separator therefore needs a non-empty
// label in separatorLabel(); without one, sanitizedConfiguration() would keep it as an ordinary
// item.
bool isSeparatorIdentifier(const QString& identifier) {
    return !separatorLabel(identifier).isEmpty();
}

QString separatorLabel(const QString& identifier) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("DrawingToolsSeparatorItemIdentifier"), QStringLiteral("Drawing Tools")},
        {QStringLiteral("MenuItemsSeparatorItemIdentifier"), QStringLiteral("Menu Items")},
        {QStringLiteral("MiscItemsSeparatorItemIdentifier"), QStringLiteral("Misc")},
        {QStringLiteral("ShareDestinationsSeparatorItemIdentifier"),
         QStringLiteral("Share Destinations")},
        {QStringLiteral("EffectsSeparatorItemIdentifier"), QStringLiteral("Effects")},
    };
    return labels.value(identifier);
}

bool isSharingIdentifier(const QString& identifier) {
    return ShareDestinationToolbarItem::isSharingIdentifier(identifier);
}

// These two are the items that may stand on a toolbar more than once; sanitizedConfiguration()
// uses this test to exempt them from its duplicate check.
bool isSystemItem(const QString& identifier) {
    return identifier == kSpaceItem || identifier == kFlexibleSpaceItem;
}

// Type 20 becomes the prefix followed by "20". toolTypeOfIdentifier() reads this form back for
// types from 0 to 9999.
QString identifierForImageEditorToolWithToolType(qint64 type) {
    return kToolIdentifierPrefix + QString::number(type);
}

// Checks the form only, not whether such a tool exists: the prefix followed by "9999" gives 9999,
// although imageEditorToolTypes() does not list it.
std::optional<qint64> toolTypeOfIdentifier(const QString& identifier) {
    if (!identifier.startsWith(kToolIdentifierPrefix))
        return std::nullopt;
    const QString rest = identifier.mid(kToolIdentifierPrefix.size());
    // Only plain decimal digits: no sign, space or "0x" form sneaks a type in.
    if (rest.isEmpty() || rest.size() > 4)
        return std::nullopt;
    // The comparison with '0' and '9' is deliberately narrow: QChar::isDigit() would also accept
    // the decimal digits of other scripts.
    for (const QChar c : rest)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return rest.toLongLong();
}

// The order counts, because imageEditorToolIdentifiers() passes it on and the allowed list shows
// the tools in it. It is not sorted by number.
const QList<qint64>& imageEditorToolTypes() {
    static const QList<qint64> types = {20, 2,  16, 1, 9, 10, 3,  0, 7, 19,
                                        18, 12, 15, 4, 5, 8,  11, 6, 17};
    return types;
}

// Without a tool controller there are no tools to offer, so the list is empty.
QStringList imageEditorToolIdentifiers(bool haveToolController) {
    QStringList identifiers;
    if (!haveToolController)
        return identifiers;
    for (const qint64 type : imageEditorToolTypes())
        identifiers << identifierForImageEditorToolWithToolType(type);
    return identifiers;
}

QStringList supportedSystemItemIdentifiers() {
    return {QStringLiteral("MiscItemsSeparatorItemIdentifier"), kSpaceItem, kFlexibleSpaceItem};
}

QStringList libraryDefaultItemIdentifiers() {
    return {kEditorItem, kCaptureItem, kFlexibleSpaceItem,
            QStringLiteral("ShareHistoryItemIdentifier"), kActionsItem};
}

// Three fixed spaces stand in a row here. Such repeats also survive in a stored arrangement,
// because spaces are exempt from the duplicate check.
QStringList imageEditorDefaultItemIdentifiers() {
    QStringList list{kLibraryItem, kCaptureItem, kSpaceItem,
                     kSpaceItem,   kSpaceItem,   kFlexibleSpaceItem};
    // A choice of nine tools with an order of its own: 3 comes before 10 here, while
    // imageEditorToolTypes() has them the other way round.
    for (const qint64 type : {20, 2, 16, 1, 9, 3, 10, 6, 0})
        list << identifierForImageEditorToolWithToolType(type);
    list << kMoreItem << kFlexibleSpaceItem << kActionsItem;
    return list;
}

QStringList videoEditorDefaultItemIdentifiers() {
    return {kLibraryItem, kCaptureItem, kFlexibleSpaceItem, kActionsItem};
}

// kActionsItem is missing here and in the other two allowed lists although every default list
// contains it; sanitizedConfiguration() makes up for that by adding the defaults.
QStringList libraryAllowedItemIdentifiers() {
    return QStringList{kEditorItem,
                       QStringLiteral("MenuItemsSeparatorItemIdentifier"),
                       kCaptureItem,
                       QStringLiteral("NewImageItemIdentifier"),
                       QStringLiteral("NewClipboardItemIdentifier"),
                       QStringLiteral("OpenFileItemIdentifier"),
                       QStringLiteral("DuplicateItemIdentifier"),
                       QStringLiteral("MoveToTrashItemIdentifier"),
                       QStringLiteral("ShareHistoryItemIdentifier")} +
           supportedSystemItemIdentifiers();
}

// The share destinations come in as an argument, so this function does not have to ask for the
// outputs itself. Each separator is placed directly before the group it heads.
QStringList imageEditorAllowedItemIdentifiers(const QStringList& shareIdentifiers) {
    QStringList list{kLibraryItem, QStringLiteral("DrawingToolsSeparatorItemIdentifier")};
    // Passing true lists all tools, whether or not a tool controller exists at the time.
    list << imageEditorToolIdentifiers(true);
    list << kMoreItem << QStringLiteral("MenuItemsSeparatorItemIdentifier") << kCaptureItem;
    // The share separator must stay the last entry of this loop, because the share identifiers are
    // appended right after it. New buttons belong before it.
    for (const char* id :
         {"NewImageItemIdentifier", "NewClipboardItemIdentifier", "OpenFileItemIdentifier",
          "SaveCaptureItemIdentifier", "SaveAsCaptureItemIdentifier", "DuplicateItemIdentifier",
          "MoveToTrashItemIdentifier", "PageSetupItemIdentifier", "PrintCaptureItemIdentifier",
          "UndoItemIdentifier", "RedoItemIdentifier", "GrabTextItemIdentifier",
          "DeleteItemIdentifier", "FlattenAllItemIdentifier", "TrimItemIdentifier",
          "RotateItemIdentifier", "ShareHistoryItemIdentifier",
          "ShareDestinationsSeparatorItemIdentifier"})
        list << QString::fromLatin1(id);
    list << shareIdentifiers << effectsPart() << supportedSystemItemIdentifiers();
    return list;
}

// Compared with the image editor's list, this one has no drawing tools, no kMoreItem and no
// effects, and it leaves out buttons such as Print, Trim, Rotate and Grab Text. Here too the share
// separator has to end the loop.
QStringList videoEditorAllowedItemIdentifiers(const QStringList& shareIdentifiers) {
    QStringList list{kLibraryItem, QStringLiteral("MenuItemsSeparatorItemIdentifier"),
                     kCaptureItem};
    for (const char* id :
         {"NewImageItemIdentifier", "NewClipboardItemIdentifier", "OpenFileItemIdentifier",
          "SaveCaptureItemIdentifier", "SaveAsCaptureItemIdentifier", "DuplicateItemIdentifier",
          "MoveToTrashItemIdentifier", "ShareHistoryItemIdentifier", "UndoItemIdentifier",
          "RedoItemIdentifier", "ShareDestinationsSeparatorItemIdentifier"})
        list << QString::fromLatin1(id);
    list << shareIdentifiers << supportedSystemItemIdentifiers();
    return list;
}

// A toolbar name other than these three gives an empty list, and so does allowedItemIdentifiers().
// For such a name sanitizedConfiguration() can then keep nothing but share destinations.
QStringList defaultItemIdentifiers(const QString& toolbar) {
    if (toolbar == kImageEditorToolbar)
        return imageEditorDefaultItemIdentifiers();
    if (toolbar == kVideoEditorToolbar)
        return videoEditorDefaultItemIdentifiers();
    if (toolbar == kLibraryToolbar)
        return libraryDefaultItemIdentifiers();
    return {};
}

// The lists for the two editors are put together anew on each call and not cached, so a change in
// the destinations shows at the next call. The type passed along, PNG for images and MPEG-4 for
// videos, selects the destinations for that kind of content.
QStringList allowedItemIdentifiers(const QString& toolbar) {
    // The share destinations as the outputs stand now.
    if (toolbar == kImageEditorToolbar)
        return imageEditorAllowedItemIdentifiers(
            ShareDestinationToolbarItem::sharingToolIdentifiersForUTType(
                QStringLiteral("public.png")));
    if (toolbar == kVideoEditorToolbar)
        return videoEditorAllowedItemIdentifiers(
            ShareDestinationToolbarItem::sharingToolIdentifiersForUTType(
                QStringLiteral("public.mpeg-4")));
    if (toolbar == kLibraryToolbar)
        return libraryAllowedItemIdentifiers();
    return {};
}

const QStringList& effectIdentifiers() {
    // The lambda runs once, on the first call. The identifiers keep the order of kEffectKinds, and
    // that is also the order in which the allowed list shows them.
    static const QStringList identifiers = [] {
        QStringList list;
        for (const EffectKindRecord& kind : kEffectKinds)
            list.append(QString::fromLatin1(kind.toolbarIdentifier));
        return list;
    }();
    return identifiers;
}

bool isEffectIdentifier(const QString& identifier) {
    return effectIdentifiers().contains(identifier);
}

// Searches the same table that effectIdentifiers() is built from, so an identifier accepted by
// isEffectIdentifier() has a row here. Others give an empty string.
QString effectClassForIdentifier(const QString& identifier) {
    for (const EffectKindRecord& kind : kEffectKinds)
        if (identifier == QLatin1String(kind.toolbarIdentifier))
            return QString::fromLatin1(kind.archivedClassName);
    return {};
}

// The two kinds of "nothing" differ: nullopt means that the stored value was no list at all, for
// instance because nothing was stored, while an empty list means that there was a list but no
// entry in it could be kept.
std::optional<QStringList> sanitizedConfiguration(const QString& toolbar, const QVariant& stored) {
    // The exact type is compared because QVariant would convert a single string to a string list,
    // and a lone string is not an arrangement.
    if (stored.metaType() != QMetaType::fromType<QVariantList>() &&
        stored.metaType() != QMetaType::fromType<QStringList>())
        return std::nullopt;
    // The defaults are added because they contain items that the allowed lists lack, such as
    // kActionsItem. Without them a stored copy of the default arrangement would lose that item.
    const QStringList allowed = allowedItemIdentifiers(toolbar) + defaultItemIdentifiers(toolbar);
    QStringList kept;
    for (const QVariant& entry : stored.toList()) {
        // Numbers and other values are skipped and not turned into text; the remaining entries are
        // still read.
        if (entry.metaType() != QMetaType::fromType<QString>())
            continue;
        const QString identifier = entry.toString();
        // Share destinations come and go with the outputs; one that names no output builds nothing.
        const bool known = allowed.contains(identifier) || isSharingIdentifier(identifier);
        // Separators do pass the check against the allowed list, so they have to be turned away by
        // a test of their own.
        if (!known || isSeparatorIdentifier(identifier))
            continue;
        // The first occurrence keeps its place and later ones are dropped, except for spaces:
        // Capture, Space, Space, Capture becomes Capture, Space, Space.
        if (!isSystemItem(identifier) && kept.contains(identifier))
            continue;
        kept << identifier;
    }
    return kept;
}

} // namespace ToolbarItemFactory
