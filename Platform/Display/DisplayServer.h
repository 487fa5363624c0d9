#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace Platform::Display {

// Which display server the session runs, from the session's environment. A Wayland session
// counts as Wayland even when DISPLAY is set: under XWayland the X root shows only the X
// clients, so a root grab or an X window list would silently miss most of the desktop.
class DisplayServer {
public:
    enum class Kind { X11, Wayland, None };

    static Kind
    detect(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    static QString kindName(Kind kind);

    // What the capture helper tells the user once under Wayland.
    static QString waylandLimitationText();
    // What it says when there is no display at all.
    static QString noDisplayText();
};

} // namespace Platform::Display
