#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The vocabulary of the editor window's three toolbars: every item identifier with its label,
// tooltip, image and action; the default and allowed lists of each toolbar; the drawing tools'
// identifiers; and the check of a stored configuration. No widgets: the toolbar manager builds
// the items from these tables.
namespace ToolbarItemFactory {

inline const QString kImageEditorToolbar = QStringLiteral("imageEditorToolbar");
inline const QString kVideoEditorToolbar = QStringLiteral("videoEditorToolbar");
inline const QString kLibraryToolbar = QStringLiteral("libraryToolbar");

inline const QString kToolIdentifierPrefix = QStringLiteral("VistrelToolIdentifier:");
inline const QString kSharingIdentifierPrefix = QStringLiteral("SharingItemIdentifier");
inline const QString kSpaceItem = QStringLiteral("NSToolbarSpaceItem");
inline const QString kFlexibleSpaceItem = QStringLiteral("NSToolbarFlexibleSpaceItem");
inline const QString kActionsItem = QStringLiteral("ActionsItemIdentifier");
inline const QString kMoreItem = QStringLiteral("MoreItemIdentifier");
inline const QString kLibraryItem = QStringLiteral("LibraryItemIdentifier");
inline const QString kEditorItem = QStringLiteral("EditorItemIdentifier");
inline const QString kCaptureItem = QStringLiteral("CaptureItemIdentifier");

// One item with a button of its own.
struct ButtonItem {
    QString identifier;
    QString label;
    QString tooltip;
    QString image;
    bool themedImage = false;
    // The command it sends; the window routes it ("toggleLibraryEditor:", …).
    QString action;
};

const QList<ButtonItem>& buttonItems();
std::optional<ButtonItem> buttonItem(const QString& identifier);

// The five section headings of the customisation dialog and their texts.
bool isSeparatorIdentifier(const QString& identifier);
QString separatorLabel(const QString& identifier);
bool isSharingIdentifier(const QString& identifier);
bool isSystemItem(const QString& identifier);

QString identifierForImageEditorToolWithToolType(qint64 type);
// The tool type of "VistrelToolIdentifier:<decimal>"; none for anything else, a suffix that is
// not a whole decimal number included.
std::optional<qint64> toolTypeOfIdentifier(const QString& identifier);
// The 19 tool types in toolbar and More-menu order.
const QList<qint64>& imageEditorToolTypes();
// Their identifiers; empty while there is no tool controller.
QStringList imageEditorToolIdentifiers(bool haveToolController);

QStringList supportedSystemItemIdentifiers();
QStringList libraryDefaultItemIdentifiers();
QStringList imageEditorDefaultItemIdentifiers();
QStringList videoEditorDefaultItemIdentifiers();
// `shareIdentifiers` are the share destinations offered for the toolbar's kind of document.
QStringList libraryAllowedItemIdentifiers();
QStringList imageEditorAllowedItemIdentifiers(const QStringList& shareIdentifiers = {});
QStringList videoEditorAllowedItemIdentifiers(const QStringList& shareIdentifiers = {});
QStringList defaultItemIdentifiers(const QString& toolbar);
QStringList allowedItemIdentifiers(const QString& toolbar);

// The eight image-effect identifiers and the effect class each stands for.
const QStringList& effectIdentifiers();
bool isEffectIdentifier(const QString& identifier);
QString effectClassForIdentifier(const QString& identifier);

// A stored list of item identifiers made safe to build: entries that are not strings, not
// known to the toolbar, headings, or second copies of an item are dropped. None when the value
// is not a list at all (the default set is used then).
std::optional<QStringList> sanitizedConfiguration(const QString& toolbar, const QVariant& stored);

} // namespace ToolbarItemFactory
