#include "Platform/Accessibility/AccessibilityService.h"

namespace Platform::Accessibility {

QString roleName(Role role) {
    switch (role) {
    case Role::Unknown:
        return QStringLiteral("unknown");
    case Role::Application:
        return QStringLiteral("application");
    case Role::Frame:
        return QStringLiteral("frame");
    case Role::Window:
        return QStringLiteral("window");
    case Role::Dialog:
        return QStringLiteral("dialog");
    case Role::ScrollPane:
        return QStringLiteral("scroll pane");
    case Role::Viewport:
        return QStringLiteral("viewport");
    case Role::ScrollBar:
        return QStringLiteral("scroll bar");
    case Role::DocumentWeb:
        return QStringLiteral("document web");
    case Role::Ruler:
        return QStringLiteral("ruler");
    case Role::ColumnHeader:
        return QStringLiteral("column header");
    case Role::Table:
        return QStringLiteral("table");
    case Role::Tree:
        return QStringLiteral("tree");
    case Role::Menu:
        return QStringLiteral("menu");
    case Role::MenuBar:
        return QStringLiteral("menu bar");
    case Role::MenuItem:
        return QStringLiteral("menu item");
    case Role::PopupMenu:
        return QStringLiteral("popup menu");
    case Role::PushButton:
        return QStringLiteral("push button");
    case Role::ToggleButton:
        return QStringLiteral("toggle button");
    case Role::Label:
        return QStringLiteral("label");
    case Role::Filler:
        return QStringLiteral("filler");
    case Role::Panel:
        return QStringLiteral("panel");
    case Role::Other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

} // namespace Platform::Accessibility
