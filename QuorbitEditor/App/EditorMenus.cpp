/*
 * Holds the editor's whole menu bar as one table and builds the Qt menus from it. Each row names
 * its menu, the command it sends, its title and its keys; build walks the rows in order, makes a
 * menu when its name first appears and has the command router make each item's action. Row order
 * is therefore screen order, both for the menus along the bar and for the items within each. The
 * command strings are the link to the handlers elsewhere, so changing one here means changing it
 * where it is answered or looked up.
 */
#include "QuorbitEditor/App/EditorMenus.h"

#include "Platform/Desktop/CommandRouter.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

// Reads the row's key text in Qt's portable form, whose key names are not translated, so the table
// means the same under every system language. Alternatives are separated by a semicolon and a
// space: "Ctrl+Shift+Z; Ctrl+Y" on Redo gives two sequences, in that order. The order matters,
// because build passes the first one to makeAction.
QList<QKeySequence> EditorMenuItem::shortcuts() const {
    // Separator rows have null keys and items without a key have an empty string. The null test
    // must come first, since the second test reads the character.
    if (!keys || !*keys)
        return {};
    return QKeySequence::listFromString(QString::fromLatin1(keys), QKeySequence::PortableText);
}

namespace EditorMenus {

// The rows in screen order. A row with null action, title and keys is a separator, and a menu
// written "Parent>Title" is a submenu. Titles are only marked for translation here and stay in the
// source language; build translates them, so the table does not depend on when a translator is
// installed. A key must appear in one row only: Qt treats a key shared by two active actions as
// ambiguous and triggers neither. Other code finds the Preferences item by its
// "showPreferencesDialog:" command, so that string has to stay in step with EditorCloudAccount.
const QList<EditorMenuItem>& items() {
    // Document switching takes the tab keys of Linux programs; full screen and help take
    // their function keys. A tool item's action ends in its tool type.
    static const QList<EditorMenuItem> table = {
        {"File", "openDocument:", QT_TRANSLATE_NOOP("EditorMenus", "Open..."), "Ctrl+O"},
        {"File", "performCloseDocument:", QT_TRANSLATE_NOOP("EditorMenus", "Close"), "Ctrl+W"},
        {"File", "saveDocument:", QT_TRANSLATE_NOOP("EditorMenus", "Save"), "Ctrl+S"},
        {"File", "saveDocumentAs:", QT_TRANSLATE_NOOP("EditorMenus", "Save As..."), "Ctrl+Shift+S"},
        {"File", "revertDocumentToSaved:", QT_TRANSLATE_NOOP("EditorMenus", "Revert to Saved"), ""},
        {"File", "export:", QT_TRANSLATE_NOOP("EditorMenus", "Export..."), "Ctrl+Shift+E"},
        {"File", "printDocument:", QT_TRANSLATE_NOOP("EditorMenus", "Print..."), "Ctrl+P"},
        {"File", nullptr, nullptr, nullptr},
        {"File", "showVistrelConnectWindow:",
         QT_TRANSLATE_NOOP("EditorMenus", "Connect Mobile Device..."), ""},
        {"File", "importToLibrary:", QT_TRANSLATE_NOOP("EditorMenus", "Import..."), ""},
        {"File", "importTranslation:", QT_TRANSLATE_NOOP("EditorMenus", "Import Translation..."),
         ""},
        {"File", "importStampsAskUser:", QT_TRANSLATE_NOOP("EditorMenus", "Import Stamps..."), ""},
        {"File", "importFromGoogleDrive:",
         QT_TRANSLATE_NOOP("EditorMenus", "Import from Google Drive..."), ""},
        {"File", nullptr, nullptr, nullptr},
        {"File", "terminate:", QT_TRANSLATE_NOOP("EditorMenus", "Quit"), "Ctrl+Q"},
        {"Edit", "undo:", QT_TRANSLATE_NOOP("EditorMenus", "Undo"), "Ctrl+Z"},
        {"Edit", "redo:", QT_TRANSLATE_NOOP("EditorMenus", "Redo"), "Ctrl+Shift+Z; Ctrl+Y"},
        {"Edit", "undoAll:", QT_TRANSLATE_NOOP("EditorMenus", "Undo All"), ""},
        {"Edit", nullptr, nullptr, nullptr},
        {"Edit", "showPreferencesDialog:", QT_TRANSLATE_NOOP("EditorMenus", "Preferences..."),
         "Ctrl+,"},
        {"Edit", "showCaptureOptions:", QT_TRANSLATE_NOOP("EditorMenus", "Capture Preferences..."),
         ""},
        {"Edit", "cut:", QT_TRANSLATE_NOOP("EditorMenus", "Cut"), "Ctrl+X"},
        {"Edit", "copy:", QT_TRANSLATE_NOOP("EditorMenus", "Copy"), "Ctrl+C"},
        {"Edit", "paste:", QT_TRANSLATE_NOOP("EditorMenus", "Paste"), "Ctrl+V"},
        {"Edit", "duplicate:", QT_TRANSLATE_NOOP("EditorMenus", "Duplicate"), "Ctrl+D"},
        {"Edit", "selectAll:", QT_TRANSLATE_NOOP("EditorMenus", "Select All"), "Ctrl+A"},
        // The canvas takes Delete and Backspace itself: a key here would take them from it.
        {"Edit", "delete:", QT_TRANSLATE_NOOP("EditorMenus", "Delete"), ""},
        {"Edit", nullptr, nullptr, nullptr},
        {"Edit", "combineImages:", QT_TRANSLATE_NOOP("EditorMenus", "Combine Images..."), ""},
        {"View", "zoomIn:", QT_TRANSLATE_NOOP("EditorMenus", "Zoom In"), "Ctrl++; Ctrl+="},
        {"View", "zoomOut:", QT_TRANSLATE_NOOP("EditorMenus", "Zoom Out"), "Ctrl+-"},
        {"View", "zoomToActualSize:", QT_TRANSLATE_NOOP("EditorMenus", "Actual Size"), "Ctrl+0"},
        {"View", "zoomFitInWindow:", QT_TRANSLATE_NOOP("EditorMenus", "Zoom to Fit"), "Ctrl+9"},
        {"View", nullptr, nullptr, nullptr},
        {"View", "toggleLibraryEditor:", QT_TRANSLATE_NOOP("EditorMenus", "Switch to Library"),
         "Ctrl+L"},
        {"View", "activateLibrarySearch:", QT_TRANSLATE_NOOP("EditorMenus", "Search Library"),
         "Ctrl+F"},
        {"View", "toggleTray:", QT_TRANSLATE_NOOP("EditorMenus", "Show Recent Captures"), ""},
        {"View", "toggleSidebar:", QT_TRANSLATE_NOOP("EditorMenus", "Sidebar"), ""},
        {"View", "toggleProperties:", QT_TRANSLATE_NOOP("EditorMenus", "Show Properties"), ""},
        {"View", "toggleEffects:", QT_TRANSLATE_NOOP("EditorMenus", "Show Effects"), ""},
        {"View", nullptr, nullptr, nullptr},
        {"View", "enterFullScreen:", QT_TRANSLATE_NOOP("EditorMenus", "Enter Full Screen"), "F11"},
        {"Tools", "setToolTypeWithTaggedSender:6", QT_TRANSLATE_NOOP("EditorMenus", "Move"),
         "Ctrl+Shift+M"},
        {"Tools", "setToolTypeWithTaggedSender:2", QT_TRANSLATE_NOOP("EditorMenus", "Arrow"),
         "Ctrl+Shift+A"},
        {"Tools", "setToolTypeWithTaggedSender:9", QT_TRANSLATE_NOOP("EditorMenus", "Shape"),
         "Ctrl+Shift+R"},
        {"Tools", "setToolTypeWithTaggedSender:5", QT_TRANSLATE_NOOP("EditorMenus", "Highlighter"),
         "Ctrl+Shift+H"},
        {"Tools", "setToolTypeWithTaggedSender:7", QT_TRANSLATE_NOOP("EditorMenus", "Blur"),
         "Ctrl+Shift+B"},
        {"Tools", "setToolTypeWithTaggedSender:16", QT_TRANSLATE_NOOP("EditorMenus", "Text"),
         "Ctrl+Shift+T"},
        {"Tools", "setToolTypeWithTaggedSender:1", QT_TRANSLATE_NOOP("EditorMenus", "Callout"),
         "Ctrl+Shift+O"},
        {"Tools", "setToolTypeWithTaggedSender:8", QT_TRANSLATE_NOOP("EditorMenus", "Step"),
         "Ctrl+Shift+N"},
        {"Tools", "setToolTypeWithTaggedSender:0", QT_TRANSLATE_NOOP("EditorMenus", "Selection"),
         "Ctrl+Shift+L"},
        {"Tools", "setToolTypeWithTaggedSender:18", QT_TRANSLATE_NOOP("EditorMenus", "Magic Wand"),
         "Ctrl+Shift+W"},
        {"Tools", "setToolTypeWithTaggedSender:12", QT_TRANSLATE_NOOP("EditorMenus", "Crop"),
         "Ctrl+Shift+C"},
        {"Tools", "setToolTypeWithTaggedSender:15", QT_TRANSLATE_NOOP("EditorMenus", "Cut Out"),
         "Ctrl+Shift+X"},
        {"Tools", nullptr, nullptr, nullptr},
        {"Tools", "grabText:", QT_TRANSLATE_NOOP("EditorMenus", "Grab Text..."), ""},
        // The current tool theme's file, as the theme chooser's gear also offers it.
        {"Tools", nullptr, nullptr, nullptr},
        {"Tools", "exportTheme:", QT_TRANSLATE_NOOP("EditorMenus", "Export Theme..."), ""},
        // The Image menu: what reshapes the whole image. A cut-out item's action ends in its
        // style's place among the built-in styles.
        {"Image", "destructiveCrop:", QT_TRANSLATE_NOOP("EditorMenus", "Crop to Canvas"), ""},
        {"Image", "trim:", QT_TRANSLATE_NOOP("EditorMenus", "Trim"), ""},
        {"Image", "rotateImage:", QT_TRANSLATE_NOOP("EditorMenus", "Rotate..."), "Ctrl+R"},
        {"Image>Cut Out", "cutoutFromMenu:0", QT_TRANSLATE_NOOP("EditorMenus", "Horizontal"), ""},
        {"Image>Cut Out", "cutoutFromMenu:1",
         QT_TRANSLATE_NOOP("EditorMenus", "Horizontal Torn Edge"), ""},
        {"Image>Cut Out", "cutoutFromMenu:2",
         QT_TRANSLATE_NOOP("EditorMenus", "Horizontal Shark Edge"), ""},
        {"Image>Cut Out", "cutoutFromMenu:3",
         QT_TRANSLATE_NOOP("EditorMenus", "Horizontal Wave Edge"), ""},
        {"Image>Cut Out", "cutoutFromMenu:4", QT_TRANSLATE_NOOP("EditorMenus", "Vertical"), ""},
        {"Image>Cut Out", "cutoutFromMenu:5",
         QT_TRANSLATE_NOOP("EditorMenus", "Vertical Torn Edge"), ""},
        {"Image>Cut Out", "cutoutFromMenu:6",
         QT_TRANSLATE_NOOP("EditorMenus", "Vertical Shark Edge"), ""},
        {"Image>Cut Out", "cutoutFromMenu:7",
         QT_TRANSLATE_NOOP("EditorMenus", "Vertical Wave Edge"), ""},
        {"Image", nullptr, nullptr, nullptr},
        {"Image", "flipHorizontally:", QT_TRANSLATE_NOOP("EditorMenus", "Flip Horizontal"), ""},
        {"Image", "flipVertically:", QT_TRANSLATE_NOOP("EditorMenus", "Flip Vertical"), ""},
        {"Image", nullptr, nullptr, nullptr},
        {"Image", "flatten:", QT_TRANSLATE_NOOP("EditorMenus", "Flatten"), ""},
        {"Image", "flattenAll:", QT_TRANSLATE_NOOP("EditorMenus", "Flatten All"), ""},
        {"Image", nullptr, nullptr, nullptr},
        {"Image",
         "changeBackgroundColor:", QT_TRANSLATE_NOOP("EditorMenus", "Change Canvas Color..."), ""},
        // The video editor's keys (Space, the arrows, Home, End) belong to the video view, so
        // that the canvas keeps them for moving objects.
        {"Video", "playpause:", QT_TRANSLATE_NOOP("EditorMenus", "Play/Pause"), ""},
        {"Video", "prevFrame:", QT_TRANSLATE_NOOP("EditorMenus", "Previous Frame"), ""},
        {"Video", "nextFrame:", QT_TRANSLATE_NOOP("EditorMenus", "Next Frame"), ""},
        {"Video", "jumpToBeginning:", QT_TRANSLATE_NOOP("EditorMenus", "Go to Beginning"), ""},
        {"Video", "jumpToEnd:", QT_TRANSLATE_NOOP("EditorMenus", "Go to End"), ""},
        {"Video", nullptr, nullptr, nullptr},
        {"Video", "cutSelection:", QT_TRANSLATE_NOOP("EditorMenus", "Cut Selection"), ""},
        {"Video", "cancelSelection:", QT_TRANSLATE_NOOP("EditorMenus", "Cancel Selection"), ""},
        {"Video", nullptr, nullptr, nullptr},
        {"Video",
         "saveCurrentFrameAsImage:", QT_TRANSLATE_NOOP("EditorMenus", "Save Current Frame"), ""},
        {"Arrange", "moveGraphicToTop:", QT_TRANSLATE_NOOP("EditorMenus", "Bring to Front"), ""},
        {"Arrange", "moveGraphicUp:", QT_TRANSLATE_NOOP("EditorMenus", "Bring Forward"), ""},
        {"Arrange", "moveGraphicDown:", QT_TRANSLATE_NOOP("EditorMenus", "Send Backward"), ""},
        {"Arrange", "moveGraphicToBottom:", QT_TRANSLATE_NOOP("EditorMenus", "Send to Back"), ""},
        {"Arrange", nullptr, nullptr, nullptr},
        {"Arrange>Align", "alignHorizontalLeft:", QT_TRANSLATE_NOOP("EditorMenus", "Left"), ""},
        {"Arrange>Align", "alignHorizontalCenter:", QT_TRANSLATE_NOOP("EditorMenus", "Center"), ""},
        {"Arrange>Align", "alignHorizontalRight:", QT_TRANSLATE_NOOP("EditorMenus", "Right"), ""},
        {"Arrange>Align", "alignHorizontalEvenly:", QT_TRANSLATE_NOOP("EditorMenus", "Evenly"), ""},
        {"Arrange>Align", nullptr, nullptr, nullptr},
        {"Arrange>Align", "alignVerticalTop:", QT_TRANSLATE_NOOP("EditorMenus", "Top"), ""},
        {"Arrange>Align", "alignVerticalMiddle:", QT_TRANSLATE_NOOP("EditorMenus", "Middle"), ""},
        {"Arrange>Align", "alignVerticalBottom:", QT_TRANSLATE_NOOP("EditorMenus", "Bottom"), ""},
        {"Arrange>Align", "alignVerticalEvenly:", QT_TRANSLATE_NOOP("EditorMenus", "Evenly"), ""},
        {"Arrange", nullptr, nullptr, nullptr},
        {"Arrange", "toggleCanvasSnapping:", QT_TRANSLATE_NOOP("EditorMenus", "Canvas Snapping"),
         ""},
        {"Format", "orderFrontFontPanel:", QT_TRANSLATE_NOOP("EditorMenus", "Show Fonts"),
         "Ctrl+T"},
        // Italic takes no key: Ctrl+I is the library's Get Info.
        {"Format", "addFontTrait:bold", QT_TRANSLATE_NOOP("EditorMenus", "Bold"), "Ctrl+B"},
        {"Format", "addFontTrait:italic", QT_TRANSLATE_NOOP("EditorMenus", "Italic"), ""},
        {"Format", nullptr, nullptr, nullptr},
        {"Format", "alignLeft:", QT_TRANSLATE_NOOP("EditorMenus", "Align Left"), ""},
        {"Format", "alignCenter:", QT_TRANSLATE_NOOP("EditorMenus", "Center"), ""},
        {"Format", "alignRight:", QT_TRANSLATE_NOOP("EditorMenus", "Align Right"), ""},
        {"Format", "alignJustified:", QT_TRANSLATE_NOOP("EditorMenus", "Justify"), ""},
        {"Format", nullptr, nullptr, nullptr},
        {"Format", "alignTextVerticalTop:", QT_TRANSLATE_NOOP("EditorMenus", "Align Top"), ""},
        {"Format", "alignTextVerticalMiddle:", QT_TRANSLATE_NOOP("EditorMenus", "Align Middle"),
         ""},
        {"Format", "alignTextVerticalBottom:", QT_TRANSLATE_NOOP("EditorMenus", "Align Bottom"),
         ""},
        {"Format", nullptr, nullptr, nullptr},
        {"Format", "setUnderline:", QT_TRANSLATE_NOOP("EditorMenus", "Underline"), ""},
        {"Format", "setStrikethough:", QT_TRANSLATE_NOOP("EditorMenus", "Strikethrough"), ""},
        {"Effects", "toggleEdgeEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Edge"), ""},
        {"Effects", "toggleBorderEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Border"), ""},
        {"Effects", "toggleCaptureInfoEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Capture Info"),
         ""},
        {"Effects", "toggleShadowEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Shadow"), ""},
        {"Effects", "togglePerspectiveEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Perspective"),
         ""},
        {"Effects", "toggleReflectionEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Reflection"), ""},
        {"Effects", "toggleFilterEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Filter"), ""},
        {"Effects", "toggleFadeEffect:", QT_TRANSLATE_NOOP("EditorMenus", "Fade"), ""},
        {"Window", "hide:", QT_TRANSLATE_NOOP("EditorMenus", "Minimise"), "Ctrl+M"},
        {"Window", "showEditor:", QT_TRANSLATE_NOOP("EditorMenus", "Show Editor"), ""},
        {"Window", nullptr, nullptr, nullptr},
        {"Window", "nextDocument:", QT_TRANSLATE_NOOP("EditorMenus", "Next Document"),
         "Ctrl+PgDown; Ctrl+]"},
        {"Window", "previousDocument:", QT_TRANSLATE_NOOP("EditorMenus", "Previous Document"),
         "Ctrl+PgUp; Ctrl+["},
        {"Help", "showHelp:", QT_TRANSLATE_NOOP("EditorMenus", "Vistrel Help"), "F1"},
        {"Help", "showHelpForKeyboardShortcuts:",
         QT_TRANSLATE_NOOP("EditorMenus", "Keyboard Shortcuts"), ""},
        {"Help", "quickStartVideosPressed:", QT_TRANSLATE_NOOP("EditorMenus", "Getting Started"),
         ""},
        {"Help", "whatsNew:", QT_TRANSLATE_NOOP("EditorMenus", "What's New?"), ""},
        {"Help", "openLearningCenterURL:", QT_TRANSLATE_NOOP("EditorMenus", "Learning Center"), ""},
        {"Help", "openProductSupportURL:", QT_TRANSLATE_NOOP("EditorMenus", "Product Support"), ""},
        {"Help", "openFeedbackURL:", QT_TRANSLATE_NOOP("EditorMenus", "Send Feedback"), ""},
        {"Help", "checkForUpdates:", QT_TRANSLATE_NOOP("EditorMenus", "Check for Updates..."), ""},
        {"Help", nullptr, nullptr, nullptr},
        {"Help", "showVistrelAboutBox:", QT_TRANSLATE_NOOP("EditorMenus", "About Vistrel 2019"),
         ""},
    };
    // The table is filled on the first call and lives until the program ends, so callers may keep
    // the reference and the rows they reach through it.
    return table;
}

// Fills an empty bar from the table. Nothing is looked up in the bar itself, so a second call on
// the same bar would add a second set of menus beside the first. It has to run before
// EditorCloudAccount::setupIdentityMenu, which searches the bar for the Edit menu and gives up
// when there is none.
void build(QMenuBar& bar, Platform::CommandRouter& router) {
    // Menus made so far, keyed by the untranslated name from the table, such as "Image" or
    // "Image>Cut Out". It serves this call only; the menus themselves belong to the bar or to
    // their parent menu.
    QHash<QString, QMenu*> menus;
    for (const EditorMenuItem& item : items()) {
        const QString name = QString::fromLatin1(item.menu);
        // A name not seen before gets a null entry here, and the reference lets the assignment
        // below fill that entry in place. Nothing may be inserted into the hash while the
        // reference is in use, as growing it could move the entries.
        QMenu*& menu = menus[name];
        // True only for the first row of each menu, so that row decides where the menu stands.
        // "Image>Cut Out" first appears after "Rotate...", and the submenu therefore sits right
        // below that item. Later rows find the menu by name, even with rows of other menus in
        // between, as the "Arrange" rows after "Arrange>Align" do.
        if (!menu) {
            // "Parent>Title" is a submenu of a menu made before it.
            const qsizetype split = name.lastIndexOf(QLatin1Char('>'));
            // For "Image>Cut Out" the split is at 5 and the title is "Cut Out". A top-level name
            // has no '>', so the split is -1, mid starts at 0 and the whole name is the title.
            const QByteArray title = name.mid(split + 1).toLatin1();
            // Translated in the same context as the item titles, with the English name as the
            // source text. Without a translation Qt returns that source text, so the menu still
            // has a title.
            const QString shown = QCoreApplication::translate("EditorMenus", title.constData());
            // A top-level title gets an ampersand in front, which makes its first letter the Alt
            // mnemonic: "File" becomes "&File". A submenu gets none. Its parent is looked up by
            // the part before '>', here "Image" or "Arrange", and must already have had a row of
            // its own, because the result is used without a null check. value() inserts nothing,
            // which keeps the `menu` reference valid.
            menu = split < 0 ? bar.addMenu(QLatin1Char('&') + shown)
                             : menus.value(name.left(split))->addMenu(shown);
            // The untranslated name stays on the menu so that other code can find it in any
            // language; the account item finds "Edit" this way. Submenus carry their full path,
            // for example "Arrange>Align".
            menu->setObjectName(name);
            // Done once for each menu, submenus included, and before its first item is added.
            router.attach(menu);
        }
        // Tested before anything else is read from the row, since a separator has no action, title
        // or keys to turn into an item. The menu is looked up first, because a separator too has
        // to land in its own menu.
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // Parsed once and used twice below: the first key for makeAction, the full list for the
        // action.
        const QList<QKeySequence> keys = item.shortcuts();
        // The command string goes to the router exactly as written, including a suffix such as the
        // 6 in "setToolTypeWithTaggedSender:6", which tells apart rows that share a command. For
        // an item without keys, value(0) gives an empty sequence rather than reading past the end
        // of the list.
        QAction* action = router.makeAction(QString::fromLatin1(item.action),
                                            QCoreApplication::translate("EditorMenus", item.title),
                                            keys.value(0), menu);
        // makeAction takes a single key, so the alternatives are set here. The call replaces the
        // action's list instead of adding to it, so the list has to include the first key again:
        // Zoom In ends with both Ctrl++ and Ctrl+=, and an item without keys ends with none.
        action->setShortcuts(keys);
        // Appends the item, which keeps table order within the menu. Adding an action does not
        // make the menu its owner in Qt, so the action's lifetime is settled where it is made, not
        // here.
        menu->addAction(action);
    }
}

} // namespace EditorMenus
