#pragma once

#include <QKeySequence>
#include <QList>

class QMenuBar;

namespace Platform {
class CommandRouter;
}

// The editor's main menu, one table of items in menu order. Keys follow the desktop
// conventions on Linux: Ctrl where other desktops use Command, Super where they use Control,
// and never a bare letter, which types into a selected text. README lists them as the key
// reference.
struct EditorMenuItem {
    const char* menu; // the menu the item is in: "File", "Edit", "View", "Tools", "Image", "Video",
                      // "Arrange", "Format", "Window", "Help"; "Arrange>Align" is a submenu
                      // of "Arrange"
    const char* action; // the command router's action; none for a separator
    const char* title;
    // Portable key texts ("Ctrl+Shift+Z"), alternatives separated by "; "; empty for none.
    const char* keys;

    bool isSeparator() const { return action == nullptr; }
    QList<QKeySequence> shortcuts() const;
};

namespace EditorMenus {

const QList<EditorMenuItem>& items();
// The menus of the table in `bar`, each item an action of `router`, validated when its menu
// is about to show.
void build(QMenuBar& bar, Platform::CommandRouter& router);

} // namespace EditorMenus
