#include "Platform/Display/DisplayServer.h"

namespace Platform::Display {

DisplayServer::Kind DisplayServer::detect(const QProcessEnvironment& environment) {
    if (environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return Kind::Wayland;
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return Kind::X11;
    return Kind::None;
}

QString DisplayServer::kindName(Kind kind) {
    switch (kind) {
    case Kind::X11:
        return QStringLiteral("X11");
    case Kind::Wayland:
        return QStringLiteral("Wayland");
    case Kind::None:
        return QStringLiteral("none");
    }
    return {};
}

QString DisplayServer::waylandLimitationText() {
    return QStringLiteral(
        "This desktop runs Wayland, which lets Vistrel take only whole-screen captures through "
        "the desktop's screenshot service (or its own picker). Region selection, window "
        "picking, menu capture, scrolling capture, capture details such as the window name, "
        "and global keyboard shortcuts need an X11 session.");
}

QString DisplayServer::noDisplayText() {
    return QStringLiteral("No display is available: DISPLAY and WAYLAND_DISPLAY are not set.");
}

} // namespace Platform::Display
