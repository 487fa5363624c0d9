/*
 * Runs the portal's screen-cast calls one after another, blocking the caller, and hands back a
 * session object that owns what they opened. startRemembered() wraps start() with a stored token;
 * start() sends its session steps through call(), which turns each asynchronous Response into a
 * return value. Until the PipeWire connection is open a CloseOnFailure guard is responsible for
 * closing the portal session; after that the ScreenCastSession is. The purpose that start() stores
 * first decides the wording of the later errors.
 */
#include "Platform/Display/PortalScreenCast.h"

#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace Platform::Display {

namespace {

Error castError(qint64 code, const QString& message, const QString& suggestion = {}) {
    return Error{kDisplayErrorDomain, code, message, suggestion, {}};
}

QString noServiceSuggestion() {
    return QStringLiteral(
        "Vistrel records a Wayland desktop through the desktop portal's screen-cast service "
        "(xdg-desktop-portal with a back end for this desktop). Install it or record in an X11 "
        "session.");
}

QString purposeName(PortalScreenCast::Request::Purpose purpose) {
    return purpose == PortalScreenCast::Request::Purpose::Recording
               ? QStringLiteral("recording")
               : QStringLiteral("panoramic capture");
}

QString nothingMade(PortalScreenCast::Request::Purpose purpose) {
    return purpose == PortalScreenCast::Request::Purpose::Recording
               ? QStringLiteral("Nothing was recorded.")
               : QStringLiteral("Nothing was captured.");
}

// "position" and "size" come as (ii) structures inside the stream's properties.
QPoint pairOf(const QVariant& value) {
    // A property the desktop left out arrives as an invalid variant and yields (0, 0), so the
    // stream is kept without a position or size.
    if (!value.canConvert<QDBusArgument>())
        return {};
    // Has to be const: on a const argument beginStructure() and endStructure() read, while the
    // non-const overloads are for building a message.
    const QDBusArgument argument = value.value<QDBusArgument>();
    int x = 0, y = 0;
    argument.beginStructure();
    argument >> x >> y;
    argument.endStructure();
    return {x, y};
}

// Reads an array of structures, each a node id followed by a property map. A value of another kind
// gives an empty list, which start() reports as no screen shared.
std::vector<ScreenCastStream> streamsOf(const QVariant& value) {
    std::vector<ScreenCastStream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        ScreenCastStream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.nodeId >> properties;
        // The structure must be closed before the next round, or atEnd() would be asked about the
        // structure instead of the array.
        argument.endStructure();
        stream.position = pairOf(properties.value(QStringLiteral("position")));
        const QPoint size = pairOf(properties.value(QStringLiteral("size")));
        stream.size = QSize(size.x(), size.y());
        streams.push_back(stream);
    }
    argument.endArray();
    return streams;
}

void closeSession(const QString& handle) {
    QDBusMessage close = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalScreenCast::kService), handle,
        QString::fromLatin1(PortalScreenCast::kSessionInterface), QStringLiteral("Close"));
    // A portal that has gone took its sessions with it: closing one must not start another.
    close.setAutoStartService(false);
    // send() does not wait for a reply, so the destructors that end up here do not block on the
    // portal.
    QDBusConnection::sessionBus().send(close);
}

// Ends a session that failed half-way, so the desktop stops offering it.
struct CloseOnFailure {
    QString handle;
    // start() clears this only when the session is complete; each earlier return after the guard
    // is made leaves it set and so closes the portal session.
    bool armed = true;
    ~CloseOnFailure() {
        if (armed)
            closeSession(handle);
    }
};

} // namespace

// The Closed signal needs a QObject to receive it, which the session itself is not, so the watch
// takes it. The subscription is tied to this session's object path and ends when the watch is
// destroyed along with the session. An empty handle means there is nothing to hear from.
ScreenCastSession::ScreenCastSession(QString handle, int pipeWireFd,
                                     std::vector<ScreenCastStream> streams, CursorMode cursorMode)
    : m_watch(std::make_unique<ScreenCastSessionWatch>()), m_handle(std::move(handle)),
      m_fd(pipeWireFd), m_streams(std::move(streams)), m_cursorMode(cursorMode) {
    if (!m_handle.isEmpty())
        QDBusConnection::sessionBus().connect(
            QString::fromLatin1(PortalScreenCast::kService), m_handle,
            QString::fromLatin1(PortalScreenCast::kSessionInterface), QStringLiteral("Closed"),
            m_watch.get(), SLOT(onClosed(QVariantMap)));
}

// Closes the descriptor only while it is still held here; one handed out by openPipeWireRemote()
// has left m_fd at -1 and belongs to the caller. The portal is not asked to close a session that
// the desktop has closed already.
ScreenCastSession::~ScreenCastSession() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_handle.isEmpty() && !closedByDesktop())
        closeSession(m_handle);
}

void ScreenCastSessionWatch::onClosed(const QVariantMap&) {
    // exchange() returns the earlier value, so the message is logged once even if the signal comes
    // again.
    if (!closed.exchange(true))
        Platform::log("The desktop closed its screen-cast session: it stopped sharing the screen");
}

// Hands over the stored descriptor if there is one, otherwise asks the portal. For example,
// start() builds the session with -1, so its own call goes to the portal and might store 12; the
// next caller receives 12, and the one after that gets a newly opened connection.
int ScreenCastSession::openPipeWireRemote(Error* error) {
    if (m_fd >= 0) {
        const int fd = m_fd;
        // Giving up the number passes ownership on; keeping it would make the destructor close a
        // descriptor the caller is using.
        m_fd = -1;
        return fd;
    }
    QDBusMessage open = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalScreenCast::kService),
        QString::fromLatin1(PortalScreenCast::kPath),
        QString::fromLatin1(PortalScreenCast::kInterface), QStringLiteral("OpenPipeWireRemote"));
    open << QVariant::fromValue(QDBusObjectPath(m_handle)) << QVariantMap{};
    const QDBusMessage remote = QDBusConnection::sessionBus().call(open, QDBus::Block, 30000);
    // An error reply has no usable first argument, which gives an invalid descriptor and then -1
    // below. The duplicate is numbered 3 or higher, clear of the standard streams, and is closed
    // on exec so that a child program does not inherit it.
    const auto descriptor = remote.arguments().value(0).value<QDBusUnixFileDescriptor>();
    // The descriptor object closes its own copy.
    const int fd = remote.type() == QDBusMessage::ReplyMessage && descriptor.isValid()
                       ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 3)
                       : -1;
    if (fd < 0)
        fail(error, castError(kPortalFailed,
                              format(QStringLiteral("The desktop's screen-cast service gave no "
                                                    "PipeWire connection (%@)."),
                                     remote.errorName())));
    return fd;
}

PortalScreenCast::PortalScreenCast(QObject* parent) : QObject(parent) {}

PortalScreenCast::~PortalScreenCast() = default;

// Subscribes, sends the method, waits for its direct reply and then for the Response. The timeout
// applies to each wait separately, so the default of two minutes allows up to about four in all.
// The second wait runs an event loop, so other events of this thread are handled in the meantime.
// `results` is written only on success.
bool PortalScreenCast::call(const QString& method, QVariantList arguments, QVariantMap options,
                            QVariantMap* results, std::chrono::milliseconds timeout, Error* error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::optional<std::pair<uint, QVariantMap>> answer;
    QEventLoop loop;
    const QMetaObject::Connection answered = connect(&m_request, &PortalRequest::answered, &loop,
                                                     [&](uint response, const QVariantMap& given) {
                                                         answer.emplace(response, given);
                                                         loop.quit();
                                                     });
    // Declared after `answer` and `loop`, so it runs before they are destroyed: the lambda above
    // refers to both and has to be disconnected on every way out. Stopping the request also keeps
    // a late answer from reaching the next call.
    const auto cleanUp = qScopeGuard([&] {
        QObject::disconnect(answered);
        m_request.stop();
    });
    options.insert(QStringLiteral("handle_token"), m_request.start());
    arguments << options;
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, int(timeout.count()));
    if (reply.type() == QDBusMessage::ErrorMessage)
        return fail(error, castError(kPortalFailed,
                                     format(QStringLiteral("The desktop's screen-cast service is "
                                                           "not available (%@)."),
                                            reply.errorName()),
                                     noServiceSuggestion()));
    m_request.follow(reply.arguments().value(0).value<QDBusObjectPath>().path());
    if (!answer) {
        // Ends the loop if no Response comes, leaving `answer` empty for the check below. The loop
        // is the timer's context, so a timer still running when this call returns cannot fire into
        // a later one.
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!answer)
        return fail(error, castError(kPortalFailed,
                                     QStringLiteral("The desktop's screen-cast service did not "
                                                    "answer.")));
    const auto& [response, given] = *answer;
    const bool recording = m_purpose == Request::Purpose::Recording;
    // Cancelling has its own code so that callers can tell a person's choice from a failure.
    if (response == 1)
        return fail(error,
                    castError(kPortalCancelled,
                              recording ? QStringLiteral("The screen recording was cancelled in "
                                                         "the desktop's sharing dialog. Nothing "
                                                         "was recorded.")
                                        : QStringLiteral("The panoramic capture was cancelled in "
                                                         "the desktop's sharing dialog. Nothing "
                                                         "was captured.")));
    if (response != 0)
        return fail(
            error,
            castError(kPortalFailed,
                      format(QStringLiteral("The desktop refused to share the screen for "
                                            "the %@. %@"),
                             purposeName(m_purpose), nothingMade(m_purpose)),
                      format(QStringLiteral("Allow Vistrel to share the screen when the "
                                            "desktop asks, then %@ again. A desktop that "
                                            "refuses without asking may be unable to "
                                            "share a screen on this computer: some need "
                                            "a graphics card for it."),
                             recording ? QStringLiteral("record") : QStringLiteral("capture"))));
    if (results)
        *results = given;
    return true;
}

std::unique_ptr<ScreenCastSession> PortalScreenCast::start(const Request& request, Error* error) {
    // Stored before the first call(), which reads it for its error texts.
    m_purpose = request.purpose;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(error,
             castError(kPortalFailed,
                       QStringLiteral("No session bus is available for the desktop's screen-cast "
                                      "service."),
                       noServiceSuggestion()));
        return nullptr;
    }
    // What the desktop offers for the pointer: drawn into the frames, or sent beside them.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QStringLiteral("AvailableCursorModes");
    const QDBusMessage modesReply = bus.call(get, QDBus::Block, int(request.timeout.count()));
    // Stays 0 when the property cannot be read; that is not an error, the capture just goes on
    // without choosing a cursor mode.
    uint modes = 0;
    if (modesReply.type() == QDBusMessage::ReplyMessage)
        modes = modesReply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
    auto cursorMode = ScreenCastSession::CursorMode::Hidden;
    // Embedded is preferred over Metadata. With modes 7 (1+2+4) the pointer is drawn into the
    // frames; with 5 (1+4) the test for 2 fails and it comes as metadata; with 1 or 0 it stays
    // Hidden even though it was wanted.
    if (request.cursorWanted) {
        if (modes & uint(ScreenCastSession::CursorMode::Embedded))
            cursorMode = ScreenCastSession::CursorMode::Embedded;
        else if (modes & uint(ScreenCastSession::CursorMode::Metadata))
            cursorMode = ScreenCastSession::CursorMode::Metadata;
    }

    QVariantMap results;
    QVariantMap createOptions;
    // This token names the session; call() adds a separate handle_token that names the request.
    createOptions.insert(QStringLiteral("session_handle_token"), PortalRequest::newToken());
    if (!call(QStringLiteral("CreateSession"), {}, createOptions, &results, request.timeout, error))
        return nullptr;
    const QString session = results.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty()) {
        fail(error,
             castError(kPortalFailed,
                       QStringLiteral("The desktop's screen-cast service made no session.")));
        return nullptr;
    }
    // From here on a session exists on the desktop's side, so the guard has to be in place before
    // the next call can fail.
    CloseOnFailure closing{session};

    QVariantMap select;
    select.insert(QStringLiteral("types"), uint(1)); // a monitor
    select.insert(QStringLiteral("multiple"), false);
    // With no known modes the option is left out and the desktop applies its own default.
    if (modes != 0)
        select.insert(QStringLiteral("cursor_mode"), uint(cursorMode));
    select.insert(QStringLiteral("persist_mode"), uint(2)); // until the person revokes it
    if (!request.restoreToken.isEmpty())
        select.insert(QStringLiteral("restore_token"), request.restoreToken);
    if (!call(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session))},
              select, nullptr, request.timeout, error))
        return nullptr;

    // Replaces the whole map from CreateSession, which is why the session handle was copied out
    // earlier.
    if (!call(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session)), QString()},
              {}, &results, request.timeout, error))
        return nullptr;
    std::vector<ScreenCastStream> streams = streamsOf(results.value(QStringLiteral("streams")));
    if (streams.empty()) {
        fail(error, castError(kPortalFailed,
                              format(QStringLiteral("The desktop shared no screen for the %@. %@"),
                                     purposeName(m_purpose), nothingMade(m_purpose))));
        return nullptr;
    }
    m_restoreToken = results.value(QStringLiteral("restore_token")).toString();

    // Passing -1 makes the openPipeWireRemote() call below ask the portal instead of returning a
    // stored descriptor.
    auto started = std::make_unique<ScreenCastSession>(session, -1, std::move(streams), cursorMode);
    // Opened now, so that a session without a connection fails before anything is built on it.
    started->m_fd = started->openPipeWireRemote(error);
    if (started->m_fd < 0) {
        // With the handle empty the destructor of `started` sends no Close, and the guard, still
        // armed, sends the only one.
        started->m_handle.clear(); // closed below
        return nullptr;
    }
    // The destructor of `started` now closes the session; leaving the guard armed would end it on
    // return.
    closing.armed = false;
    const ScreenCastStream& first = started->streams().front();
    Platform::log("The desktop shares %d screen(s) for the %@, node %u at %d,%d, %dx%d",
                  int(started->streams().size()), purposeName(m_purpose), first.nodeId,
                  first.position.x(), first.position.y(), first.size.width(), first.size.height());
    return started;
}

std::unique_ptr<ScreenCastSession>
PortalScreenCast::startRemembered(Request request, const QString& tokenKey, Error* error) {
    UserDefaults& settings = UserDefaults::standardUserDefaults();
    request.restoreToken = settings.stringForKey(tokenKey);
    // Needed only for this call: the session keeps its own handle and descriptor and outlives it.
    PortalScreenCast portal;
    std::unique_ptr<ScreenCastSession> session = portal.start(request, error);
    // A failed or cancelled start leaves the stored token alone, and so does a desktop that
    // returns none or the same one.
    if (session && !portal.restoreToken().isEmpty() &&
        portal.restoreToken() != request.restoreToken) {
        settings.setObject(portal.restoreToken(), tokenKey);
        settings.synchronize();
    }
    return session;
}

} // namespace Platform::Display
