#pragma once

#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Platform/Core/Error.h"
#include "Platform/Display/WindowServer.h"

#include <QList>

// The window list as records, and their pictures.

// YES for the levels no record is made of: negative ones, 20 (docks), 24 and 25.
bool isSystemLevel(qint32 level);
// The title, else the owner's name, else "(unknown)".
QString windowNameForWindowInfoDictionary(const Platform::Display::WindowRecord& window);
// The owner's name, else "(unknown)".
QString appNameForWindowInfoDictionary(const Platform::Display::WindowRecord& window);
// Appends a record of `window` to `context` unless its level is a system level; the frame
// becomes y-up global points.
void ConvertCFArrayToWindowInfos(const Platform::Display::WindowRecord& window,
                                 QList<WindowInfoRef>* context);

class WindowLevelHelpers {
public:
    // The on-screen windows front to back, converted; empty with an error when there is no
    // window server.
    static QList<WindowInfoRef> windowInfos(Platform::Display::WindowServer* server = nullptr,
                                            Platform::Error* error = nullptr);
    // Gives every record the picture of its window alone; a window without one is marked
    // `imageUnavailable`.
    static void fillInImageForWindowInfos(const QList<WindowInfoRef>& infos,
                                          Platform::Display::WindowServer* server = nullptr);
};

// Remembers the window in front when a capture starts and brings it back afterwards.
class WindowLevelManager {
public:
    static WindowLevelManager& sharedWindowLevelManager();
    explicit WindowLevelManager(std::shared_ptr<Platform::Display::WindowServer> server = nullptr);

    // When no window is active the previous one stays remembered.
    void recordActiveApp();
    // Nothing before the first recording; the window stays remembered.
    void activateLastActiveApp();
    quint32 activeApp() const { return m_activeApp; }

private:
    Platform::Display::WindowServer* server() const;
    std::shared_ptr<Platform::Display::WindowServer> m_server;
    quint32 m_activeApp = 0;
};
