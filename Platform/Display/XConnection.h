#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/DisplayError.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

struct xcb_connection_t;

namespace Platform::Display {

// The X extensions this layer uses; each is looked up once per connection.
enum class Extension { RandR, Shm, Composite, XFixes, Res, XTest };

// One connection to the X server. In a GUI process on the xcb platform it is Qt's own
// connection (so window ids and timestamps agree with Qt's); tools and tests open their own
// from DISPLAY. Every request this layer makes asks for its reply or its error, so nothing
// lands in Qt's event queue as an unhandled error.
class XConnection {
public:
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Qt's connection when the application runs on xcb, else one opened from DISPLAY and
    // kept for the process. Null with an error naming DISPLAY when there is no X server.
    static std::shared_ptr<XConnection> forProcess(Error* error = nullptr);
    // forProcess for what reads the whole desktop (root grabs, window lists): refused with
    // kNotX11 under Wayland, where the X root holds only X clients and an X answer would look
    // complete and be wrong.
    static std::shared_ptr<XConnection> forDesktop(Error* error = nullptr);
    // A new connection of its own to `displayName` (DISPLAY when empty).
    static std::shared_ptr<XConnection> open(const QString& displayName = {},
                                             Error* error = nullptr);

    // Null once Qt's connection has gone with the application: no request may be made then.
    xcb_connection_t* connection() const { return m_connection.load(); }
    // Qt's connection: its events reach Qt's native event filters, not our own reads.
    bool isQtConnection() const { return !m_owned; }
    quint32 root() const { return m_root; }
    quint8 rootDepth() const { return m_rootDepth; }
    quint32 rootVisual() const { return m_rootVisual; }
    int screenWidth() const { return m_width; }
    int screenHeight() const { return m_height; }
    bool hasExtension(Extension extension) const;
    // The extension's name as the X server lists it, for messages.
    static QString extensionName(Extension extension);
    quint32 atom(const char* name);
    void flush();

private:
    XConnection() = default;
    bool setUp(xcb_connection_t* connection, int screenNumber, bool owned, Error* error);

    std::atomic<xcb_connection_t*> m_connection{nullptr};
    bool m_owned = false;
    quint32 m_root = 0;
    quint32 m_rootVisual = 0;
    quint8 m_rootDepth = 0;
    int m_width = 0;
    int m_height = 0;
    quint32 m_extensions = 0;
    QMutex m_atomsMutex;
    QHash<QByteArray, quint32> m_atoms;
};

} // namespace Platform::Display
