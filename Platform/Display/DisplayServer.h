#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Platform::Display {

// Which display server the session runs, from the session's environment. A Wayland session
// counts as Wayland even when DISPLAY is set: under XWayland the X root shows only the X
// clients, so a root grab or an X window list would silently miss most of the desktop.
// WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland and an X display whose RandR monitors XWayland
// made (named XWAYLAND0, XWAYLAND1, ...: a session that passed on DISPLAY alone) all mean
// Wayland.
class DisplayServer {
public:
    enum class Kind { X11, Wayland, None };

    // Reads the monitor names of the environment's DISPLAY when nothing else says Wayland,
    // once per display name and process.
    static Kind
    detect(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // The same rule with the X display's monitor names given.
    static Kind detect(const QProcessEnvironment& environment, const QStringList& xMonitorNames);
    static QString kindName(Kind kind);

    // What the capture helper tells the user once under Wayland.
    static QString waylandLimitationText();
    // What it says when there is no display at all.
    static QString noDisplayText();
};

} // namespace Platform::Display
