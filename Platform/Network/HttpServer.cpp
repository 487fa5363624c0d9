#include "Platform/Network/HttpServer.h"

#include "Platform/Core/Log.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

QHostAddress addressOf(const sockaddr* address) {
    if (!address)
        return {};
    return QHostAddress(address);
}

// What the server keeps for one connection, from its start to its close.
struct ConnectionState {
    int requests = 0;
    int fd = -1;
    // Since when it waits for a head: its opening, then the end of each answer it kept open.
    std::chrono::steady_clock::time_point waitingSince;
    // Under the server's connection lock (as `requests`): the head it waits for is in, or it
    // was told to go.
    bool headSeen = false;
    bool dropped = false;
};

// What the server keeps for one request, from its target to its completion.
struct RequestState {
    QByteArray rawTarget;
    std::unique_ptr<HttpServer::Exchange> exchange;
    bool begun = false;
    // The exchange has had its last call: `end` or an early answer.
    bool finished = false;
    // The connection's last request: its answer closes it.
    bool closeAfter = false;
};

socklen_t toSocketAddress(const QHostAddress& host, quint16 port, sockaddr_storage& storage) {
    storage = {};
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&address->sin6_addr, bytes.c, 16);
        return sizeof(sockaddr_in6);
    }
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    address->sin_addr.s_addr = htonl(host.toIPv4Address());
    return sizeof(sockaddr_in);
}

} // namespace

std::optional<QByteArray> HttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

int HttpServer::Request::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& header : headers)
        count += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

struct HttpServer::Impl {
    Options options;
    ExchangeFactory factory;
    MHD_Daemon* daemon = nullptr;
    quint16 boundPort = 0;
    // Set while the server stops: the library reports the connections it ends then as
    // failed reads, not as its shutdown.
    std::atomic<bool> stopping{false};

    // The open connections, oldest first, for the head deadline and the places.
    std::mutex connectionsLock;
    std::deque<ConnectionState*> connections;
    std::condition_variable watchWake;
    bool watching = false;
    std::thread watcher;

    // Ends a connection from outside its thread: its next read sees the end and the library
    // closes it. Under connectionsLock, which its close notice takes before the descriptor
    // goes, so the descriptor is still its own.
    static void drop(ConnectionState* state, const char* why) {
        if (state->dropped)
            return;
        state->dropped = true;
        ::shutdown(state->fd, SHUT_RDWR);
        Platform::log(QStringLiteral("HTTP server: a connection is ended: %@"),
                      QString::fromLatin1(why));
    }

    int placesTaken() {
        int taken = 0;
        for (const ConnectionState* state : connections)
            taken += state->dropped ? 0 : 1;
        return taken;
    }

    void watchHeads() {
        std::unique_lock lock(connectionsLock);
        while (watching) {
            const auto deadline =
                std::chrono::steady_clock::now() - std::chrono::seconds(options.headTimeoutSeconds);
            for (ConnectionState* state : connections)
                if (!state->headSeen && state->waitingSince < deadline)
                    drop(state, "no whole head in time");
            watchWake.wait_for(lock, std::chrono::milliseconds(200));
        }
    }

    static void logMessage(void*, const char* format, va_list arguments) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        Platform::log(QStringLiteral("HTTP server: %@"), QString::fromUtf8(text).trimmed());
    }

    static MHD_Result acceptPolicy(void* context, const sockaddr* address, socklen_t) {
        auto* self = static_cast<Impl*>(context);
        if (self->options.acceptConnection && !self->options.acceptConnection(addressOf(address)))
            return MHD_NO;
        std::lock_guard lock(self->connectionsLock);
        if (self->placesTaken() < self->options.maxConnections)
            return MHD_YES;
        // Only one that never sent a head gives way: a served connection between requests keeps
        // its place until its own deadline.
        for (ConnectionState* state : self->connections)
            if (!state->headSeen && !state->dropped && state->requests == 0) {
                drop(state, "its place went to a newer one while it sent no head");
                return MHD_YES;
            }
        return MHD_NO;
    }

    static void* uriLog(void*, const char* uri, MHD_Connection*) {
        auto* state = new RequestState;
        state->rawTarget = QByteArray(uri ? uri : "");
        return state;
    }

    static void connectionNotice(void* context, MHD_Connection* connection, void** socketContext,
                                 MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Impl*>(context);
        std::lock_guard lock(self->connectionsLock);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* state = new ConnectionState;
            if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
                state->fd = info->connect_fd;
            state->waitingSince = std::chrono::steady_clock::now();
            // Without its descriptor it cannot be ended from outside: it is not watched.
            state->headSeen = state->fd < 0;
            self->connections.push_back(state);
            *socketContext = state;
        } else {
            auto* state = static_cast<ConnectionState*>(*socketContext);
            std::erase(self->connections, state);
            delete state;
            *socketContext = nullptr;
        }
    }

    static void requestCompleted(void* server, MHD_Connection* connection, void** context,
                                 MHD_RequestTerminationCode code) {
        auto* self = static_cast<Impl*>(server);
        // A connection kept open after its answer has the same time for its next head as it
        // had for its first: a head trickled between requests is bounded too.
        if (auto* socketInfo =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)) {
            if (auto* connectionState = static_cast<ConnectionState*>(socketInfo->socket_context);
                connectionState && connectionState->fd >= 0) {
                std::lock_guard lock(self->connectionsLock);
                connectionState->headSeen = false;
                connectionState->waitingSince = std::chrono::steady_clock::now();
            }
        }
        auto* state = static_cast<RequestState*>(*context);
        *context = nullptr;
        if (!state)
            return;
        if (state->exchange && !state->finished) {
            EndReason reason = EndReason::ClientClosed;
            if (code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED)
                reason = EndReason::TimedOut;
            else if (code == MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN || self->stopping)
                reason = EndReason::ServerStopped;
            state->exchange->aborted(reason);
        }
        delete state;
    }

    static MHD_Result queue(MHD_Connection* connection, const Response& response, bool close) {
        MHD_Response* answer = MHD_create_response_from_buffer(
            static_cast<size_t>(response.body.size()), const_cast<char*>(response.body.constData()),
            MHD_RESPMEM_MUST_COPY);
        if (!answer)
            return MHD_NO;
        for (const auto& [name, value] : response.headers)
            MHD_add_response_header(answer, name.constData(), value.constData());
        if (close || response.close)
            MHD_add_response_header(answer, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(response.status), answer);
        MHD_destroy_response(answer);
        return queued;
    }

    static MHD_Result collectHeader(void* context, MHD_ValueKind, const char* key,
                                    const char* value) {
        auto* headers = static_cast<QList<QPair<QByteArray, QByteArray>>*>(context);
        headers->append({QByteArray(key ? key : ""), QByteArray(value ? value : "")});
        return MHD_YES;
    }

    static MHD_Result access(void* context, MHD_Connection* connection, const char*,
                             const char* method, const char* version, const char* uploadData,
                             size_t* uploadDataSize, void** requestContext) {
        auto* self = static_cast<Impl*>(context);
        auto* state = static_cast<RequestState*>(*requestContext);
        if (!state)
            return MHD_NO;
        auto* socketInfo = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto* connectionState =
            socketInfo ? static_cast<ConnectionState*>(socketInfo->socket_context) : nullptr;
        if (!state->begun) {
            state->begun = true;
            Request request;
            request.method = QByteArray(method ? method : "");
            request.target = state->rawTarget;
            request.version = QByteArray(version ? version : "");
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &Impl::collectHeader,
                                      &request.headers);
            if (auto* address =
                    MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
                request.peer = addressOf(address->client_addr);
            if (connectionState) {
                std::lock_guard lock(self->connectionsLock);
                request.indexOnConnection = connectionState->requests++;
                connectionState->headSeen = true;
            }
            const bool lastOnConnection =
                request.indexOnConnection + 1 >= self->options.maxRequestsPerConnection;
            state->closeAfter = lastOnConnection;
            auto* headerSize =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
            if (headerSize &&
                headerSize->header_size > static_cast<size_t>(self->options.maxHeaderBytes)) {
                state->finished = true;
                return queue(connection, {431, {}, {}, true}, true);
            }
            state->exchange = self->factory ? self->factory(request) : nullptr;
            if (!state->exchange) {
                state->finished = true;
                return queue(connection, {404, {}, {}, false}, lastOnConnection);
            }
            if (auto early = state->exchange->begin(request)) {
                state->finished = true;
                // A body that is not read cannot be told from the next request: the
                // connection ends after the answer.
                return queue(connection, *early, true);
            }
            return MHD_YES;
        }
        if (state->finished)
            return MHD_YES;
        if (*uploadDataSize > 0) {
            state->exchange->body(uploadData, *uploadDataSize);
            *uploadDataSize = 0;
            return MHD_YES;
        }
        state->finished = true;
        const Response response = state->exchange->end();
        return queue(connection, response, state->closeAfter);
    }
};

HttpServer::HttpServer(Options options, ExchangeFactory factory)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
    m_impl->factory = std::move(factory);
}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start(Error* error) {
    if (m_impl->daemon)
        return true;
    const Options& options = m_impl->options;
    const bool v6 = options.address.protocol() == QAbstractSocket::IPv6Protocol;
    const int listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return fail(error, posixError(errno, QStringLiteral("socket")));
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Accepted connections inherit a receive buffer large enough that an upload moves
    // megabytes per wake-up of its thread, not a few kilobytes (the system caps it).
    const int receiveBuffer = 4 * 1024 * 1024;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_storage storage;
    const socklen_t length = toSocketAddress(options.address, options.port, storage);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(listener, 32) != 0) {
        const int code = errno;
        ::close(listener);
        return fail(
            error,
            posixError(
                code,
                QStringLiteral("bind %1:%2").arg(options.address.toString()).arg(options.port)));
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    m_impl->boundPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                 : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    // The pool holds the head and the read buffer: twice the head bound lets a head of the
    // bound through to our own check, which answers 431 for a larger one, and 256 KiB more
    // let a body arrive in large pieces (few reads, few writes). 16 connections take 5 MiB.
    const auto memory = static_cast<size_t>(options.maxHeaderBytes) * 2 + 256 * 1024;
    m_impl->daemon = MHD_start_daemon(
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL |
            MHD_USE_ITC | MHD_USE_ERROR_LOG,
        0, &Impl::acceptPolicy, m_impl.get(), &Impl::access, m_impl.get(),
        MHD_OPTION_EXTERNAL_LOGGER, &Impl::logMessage, nullptr, MHD_OPTION_LISTEN_SOCKET, listener,
        // The places are counted by acceptPolicy; the library's own limit leaves room for
        // connections ended for a newcomer that are still closing.
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(options.maxConnections) * 2,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(options.maxConnectionsPerAddress),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options.idleTimeoutSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_CONNECTION_MEMORY_INCREMENT,
        static_cast<size_t>(64 * 1024), MHD_OPTION_URI_LOG_CALLBACK, &Impl::uriLog, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::requestCompleted, m_impl.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::connectionNotice, m_impl.get(), MHD_OPTION_END);
    if (!m_impl->daemon) {
        ::close(listener);
        return fail(error, QString::fromLatin1(kPOSIXErrorDomain), EIO,
                    QStringLiteral("The HTTP server could not be started."));
    }
    m_impl->watching = true;
    m_impl->watcher = std::thread([impl = m_impl.get()] { impl->watchHeads(); });
    return true;
}

void HttpServer::stop() {
    if (!m_impl->daemon)
        return;
    // Joins every connection's thread; each exchange in flight hears ServerStopped first.
    m_impl->stopping = true;
    {
        std::lock_guard lock(m_impl->connectionsLock);
        m_impl->watching = false;
    }
    m_impl->watchWake.notify_all();
    m_impl->watcher.join();
    MHD_stop_daemon(m_impl->daemon);
    m_impl->daemon = nullptr;
    m_impl->stopping = false;
}

bool HttpServer::isRunning() const {
    return m_impl->daemon != nullptr;
}

quint16 HttpServer::port() const {
    return m_impl->boundPort;
}

bool HttpServer::addConnection(int socket, const QHostAddress& peer) {
    if (!m_impl->daemon)
        return false;
    sockaddr_storage storage;
    const socklen_t length = toSocketAddress(peer, 0, storage);
    return MHD_add_connection(m_impl->daemon, socket, reinterpret_cast<sockaddr*>(&storage),
                              length) == MHD_YES;
}

} // namespace Platform
