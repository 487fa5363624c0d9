/*
 * Converts the window server's list into WindowInfo records, adds their pictures in a separate
 * pass, and remembers the active window so that it can be activated again. The list pass drops
 * system levels and converts frames; the picture pass finds each window again by the id in its
 * record. Where no server is given, serverOrCurrent supplies the current one.
 */
#include "Libraries/KRVRegionSelection/WindowLevelHelpers.h"

#include "Platform/Desktop/Screens.h"

namespace {

const QString& unknownName() {
    static const QString text = QStringLiteral("(unknown)");
    return text;
}

Platform::Display::WindowServer* serverOrCurrent(Platform::Display::WindowServer* server,
                                                 Platform::Error* error = nullptr) {
    if (server)
        return server;
    static std::shared_ptr<Platform::Display::WindowServer> current;
    // Looked up afresh on each call without a server. The static reference keeps the object alive
    // behind the raw pointer, but the next such call may replace it, so callers should use the
    // pointer at once and not store it.
    current = Platform::Display::WindowServer::current(error);
    return current.get();
}

} // namespace

bool isSystemLevel(qint32 level) {
    return level < 0 || level == 20 || level == 24 || level == 25;
}

QString windowNameForWindowInfoDictionary(const Platform::Display::WindowRecord& window) {
    if (!window.name.isEmpty())
        return window.name;
    return appNameForWindowInfoDictionary(window);
}

QString appNameForWindowInfoDictionary(const Platform::Display::WindowRecord& window) {
    return window.ownerName.isEmpty() ? unknownName() : window.ownerName;
}

void ConvertCFArrayToWindowInfos(const Platform::Display::WindowRecord& window,
                                 QList<WindowInfoRef>* context) {
    // Level 0 gets a record, -1 and 24 do not. A null list is ignored.
    if (!context || isSystemLevel(window.level))
        return;
    auto info = std::make_shared<WindowInfo>();
    info->setFrame(Platform::Screens::fromNativePixels(window.frame));
    info->setWindowID(qint32(window.id));
    info->setWindowLevel(window.level);
    info->setName(windowNameForWindowInfoDictionary(window));
    info->setOwnerPID(qint32(window.pid));
    info->setAppName(appNameForWindowInfoDictionary(window));
    *context << info;
}

QList<WindowInfoRef> WindowLevelHelpers::windowInfos(Platform::Display::WindowServer* server,
                                                     Platform::Error* error) {
    QList<WindowInfoRef> infos;
    // The same error object serves both steps: it is passed to the lookup of the current server
    // and then to the reading of the list.
    server = serverOrCurrent(server, error);
    if (!server)
        return infos;
    for (const Platform::Display::WindowRecord& window : server->windowList(error))
        ConvertCFArrayToWindowInfos(window, &infos);
    return infos;
}

void WindowLevelHelpers::fillInImageForWindowInfos(const QList<WindowInfoRef>& infos,
                                                   Platform::Display::WindowServer* server) {
    server = serverOrCurrent(server);
    for (const WindowInfoRef& info : infos) {
        if (!info)
            continue;
        Platform::Display::WindowRecord window;
        // The id is all that is filled in for the picture request; the other fields of this record
        // keep their defaults.
        window.id = quint32(info->windowID());
        // Without a server the loop still runs and hands out a default image, so no record keeps a
        // picture from an earlier pass.
        const Platform::Display::WindowImage image =
            server ? server->windowImage(window) : Platform::Display::WindowImage{};
        // Picture and flag are written together on each pass, so a window that has a picture again
        // also loses its unavailable mark.
        info->setImage(image.image);
        info->setImageUnavailable(!image.hasImage());
    }
}

WindowLevelManager& WindowLevelManager::sharedWindowLevelManager() {
    // Made on first use and without a server of its own, so it works with whichever server is
    // current at each call.
    static WindowLevelManager manager;
    return manager;
}

WindowLevelManager::WindowLevelManager(std::shared_ptr<Platform::Display::WindowServer> server)
    : m_server(std::move(server)) {}

Platform::Display::WindowServer* WindowLevelManager::server() const {
    // A server given to the constructor takes precedence. Otherwise the pointer comes from
    // serverOrCurrent and is meant for immediate use, as the two methods below do.
    return m_server ? m_server.get() : serverOrCurrent(nullptr);
}

void WindowLevelManager::recordActiveApp() {
    if (auto* s = server())
        if (const quint32 active = s->activeWindow())
            m_activeApp = active;
}

void WindowLevelManager::activateLastActiveApp() {
    if (!m_activeApp)
        return;
    if (auto* s = server())
        s->activate(m_activeApp);
}
