#pragma once

#include "Platform/Core/Error.h"

#include <QList>
#include <QString>

namespace Platform {

// The desktop's own custom keyboard shortcuts, for a Wayland desktop that lets no program
// hold a key: GNOME keeps them in its settings (the media-keys plug-in's
// "custom-keybindings", one relocatable "custom-keybinding" per shortcut), which a program
// may add to. Ours lie under paths of our own, so a person's other shortcuts are never
// touched and adding again replaces ours in place.
class DesktopShortcutSettings {
public:
    struct Shortcut {
        QString identifier; // one path element: letters, digits and '-'
        QString name;
        QString command;
        QString binding; // "<Super><Shift>s"
        friend bool operator==(const Shortcut&, const Shortcut&) = default;
    };

    static constexpr const char* kSchema = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr const char* kShortcutSchema =
        "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr const char* kPathPrefix =
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

    // Whether this session's settings know GNOME's custom shortcuts (the schemas are
    // installed); when not, `error` says so in words a person reads.
    static bool available(Error* error = nullptr);
    // Adds each shortcut under kPathPrefix + "vistrel-" + identifier, or replaces the one
    // there, and lists it in "custom-keybindings" beside the others; written before it returns.
    static bool addShortcuts(const QList<Shortcut>& shortcuts, Error* error = nullptr);
    // Our shortcuts as the settings hold them now, in the list's order.
    static QList<Shortcut> ourShortcuts(Error* error = nullptr);

    // A combination in GNOME's accelerator form: "<Super><Shift>s" (Control, which is Super
    // here, is <Super>; Command, which is Ctrl, is <Control>; Option is <Alt>).
    static QString bindingForCombo(quint64 storedFlags, qint64 keyCode);
};

} // namespace Platform
