#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/PortalRequest.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace Platform::Display {

// One shared screen of a screen-cast session: its PipeWire node and where it lies in the
// desktop's layout (logical pixels; the frames may be larger on a scaled output).
struct ScreenCastStream {
    quint32 nodeId = 0;
    QPoint position;
    QSize size;
};

// Hears the desktop close a session (the person stopped sharing from the desktop's side).
class ScreenCastSessionWatch : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> closed{false};
public Q_SLOTS:
    void onClosed(const QVariantMap& details);
};

// A started screen-cast session: the PipeWire connection the portal opened for us, the
// streams the person agreed to share and how the pointer comes. The desktop keeps sharing
// until the session is closed, which its destructor does, or until the desktop closes it.
class ScreenCastSession {
public:
    enum class CursorMode : uint { Hidden = 1, Embedded = 2, Metadata = 4 };

    ScreenCastSession(QString handle, int pipeWireFd, std::vector<ScreenCastStream> streams,
                      CursorMode cursorMode);
    ~ScreenCastSession();
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;

    // A connection to PipeWire for reading the streams, the caller's to close: the one the
    // session started with, then a new one from the portal each time; -1 with kPortalFailed.
    int openPipeWireRemote(Error* error = nullptr);
    const std::vector<ScreenCastStream>& streams() const { return m_streams; }
    CursorMode cursorMode() const { return m_cursorMode; }
    // Whether the desktop closed the session; heard on the thread that made it, read on any.
    bool closedByDesktop() const { return m_watch->closed.load(); }

private:
    friend class PortalScreenCast;
    std::unique_ptr<ScreenCastSessionWatch> m_watch;
    QString m_handle;
    int m_fd = -1;
    std::vector<ScreenCastStream> m_streams;
    CursorMode m_cursorMode;
};

// The desktop portal's ScreenCast calls in their order (CreateSession, SelectSources, Start,
// OpenPipeWireRemote), each answered through a Request object's Response signal, waited for
// in a local event loop. SelectSources asks for one monitor and persistence until revoked, so
// the restore token the desktop returns lets a later session start without its dialog.
class PortalScreenCast : public QObject {
    Q_OBJECT
public:
    struct Request {
        // What the screen is shared for: the texts a person reads name it.
        enum class Purpose { Recording, PanoramicCapture };
        Purpose purpose = Purpose::Recording;
        // The token of an earlier session; empty the first time.
        QString restoreToken;
        bool cursorWanted = true;
        std::chrono::milliseconds timeout = std::chrono::minutes(2);
    };

    explicit PortalScreenCast(QObject* parent = nullptr);
    ~PortalScreenCast() override;

    // The started session, or null with kPortalCancelled (the person cancelled the dialog) or
    // kPortalFailed (no portal, a refusal, no stream, no PipeWire connection, no answer).
    std::unique_ptr<ScreenCastSession> start(const Request& request, Error* error = nullptr);
    // The token the last started session returned for the next one; empty when the desktop
    // gave none (it keeps no permission, or an older portal).
    QString restoreToken() const { return m_restoreToken; }
    // start() with the token kept under `tokenKey` in the program's settings, keeping the one
    // the desktop returns there in its place (each token is good once).
    static std::unique_ptr<ScreenCastSession>
    startRemembered(Request request, const QString& tokenKey, Error* error = nullptr);

    static constexpr const char* kService = PortalRequest::kService;
    static constexpr const char* kPath = PortalRequest::kPath;
    static constexpr const char* kInterface = "org.freedesktop.portal.ScreenCast";
    static constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

private:
    // Calls `method` with the request token added to its options and waits for the response.
    bool call(const QString& method, QVariantList arguments, QVariantMap options,
              QVariantMap* results, std::chrono::milliseconds timeout, Error* error);

    PortalRequest m_request;
    QString m_restoreToken;
    Request::Purpose m_purpose = Request::Purpose::Recording;
};

} // namespace Platform::Display
