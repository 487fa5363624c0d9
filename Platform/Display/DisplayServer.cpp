/*
 * Decides whether the session is Wayland, X11 or without a display, and supplies the texts that
 * tell the user so. The environment is asked first, as that costs nothing; only when it names an X
 * display and says nothing of Wayland are that display's monitor names read over a connection.
 * Those names are kept in a table for the whole process, guarded by a mutex, so detect may be
 * called often and from several threads.
 */
#include "Platform/Display/DisplayServer.h"

#include "Platform/Display/Monitors.h"
#include "Platform/Display/XConnection.h"

#include <QHash>
#include <QMutex>

namespace Platform::Display {

namespace {

bool saysWayland(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

// The monitor names of one X display, read once: a display's server does not change while
// the process runs, and the session's kind is asked for at every capture.
QStringList monitorNamesOf(const QString& displayName) {
    static QMutex mutex;
    static QHash<QString, QStringList> known;
    // The lock is held while the connection is open, so a second caller waits for the first one's
    // answer instead of connecting as well.
    QMutexLocker locker(&mutex);
    if (const auto it = known.constFind(displayName); it != known.constEnd())
        return *it;
    QStringList names;
    if (const auto connection = XConnection::open(displayName)) {
        for (const Monitor& monitor : readMonitorLayout(*connection).monitors)
            names << monitor.name;
    }
    // An empty list is stored too when the connection fails. Later calls then do not try again,
    // and detect answers X11 for that name.
    known.insert(displayName, names);
    return names;
}

} // namespace

DisplayServer::Kind DisplayServer::detect(const QProcessEnvironment& environment) {
    if (saysWayland(environment))
        return Kind::Wayland;
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty())
        return Kind::None;
    return detect(environment, monitorNamesOf(display));
}

DisplayServer::Kind DisplayServer::detect(const QProcessEnvironment& environment,
                                          const QStringList& xMonitorNames) {
    // Both checks are repeated because callers may use this overload directly, with names of their
    // own.
    if (saysWayland(environment))
        return Kind::Wayland;
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return Kind::None;
    // One matching monitor is enough: "XWAYLAND0" gives Wayland, while a list holding just
    // "eDP-1", or an empty one, falls through to X11.
    for (const QString& name : xMonitorNames) {
        if (name.startsWith(QLatin1String("XWAYLAND")))
            return Kind::Wayland;
    }
    return Kind::X11;
}

QString DisplayServer::kindName(Kind kind) {
    // Without a default case, compilers can warn when a new Kind is not handled here.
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
        "This desktop runs Wayland, which lets Vistrel take only the desktop's own picture of "
        "the whole screens, through its screenshot service (or its own picker), and choose a "
        "region on it, a region or screen to record through its screen sharing, or a panoramic "
        "capture of a region scrolled by hand while the desktop shares the screen; window "
        "picking, menu capture, scrolling capture of a window by itself and capture details "
        "such as the window name need an X11 session. Without the desktop's "
        "global shortcuts service, global keyboard shortcuts are desktop shortcuts that run "
        "Vistrel's capture command (see the Keyboard preferences).");
}

QString DisplayServer::noDisplayText() {
    return QStringLiteral("No display is available: DISPLAY and WAYLAND_DISPLAY are not set.");
}

} // namespace Platform::Display
