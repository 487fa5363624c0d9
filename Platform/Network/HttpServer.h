#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// An HTTP/1.1 server on one address (libmicrohttpd underneath). Each connection runs on a
// thread of its own, so the requests of one connection are handled one after another, and
// connections side by side. A request reaches its handler as an `Exchange`: its head when it
// is complete, then the body piece by piece as it arrives (never held whole), then the end,
// where the handler gives its answer. A handler may answer at the head already; the body is
// then not read and the connection closes after the answer.
//
// The bounds are the server's: connections in all and per address, the size of a request
// head, the idle time of a connection, the requests one connection may make. The server never
// serves files and reaches no path of its own.
class HttpServer {
public:
    struct Request {
        QByteArray method;
        // The request target as received: not decoded, the query string kept.
        QByteArray target;
        QByteArray version;
        // Header names as received; `header` matches them without regard to letter case.
        QList<QPair<QByteArray, QByteArray>> headers;
        QHostAddress peer;
        // How many requests this connection made before this one.
        int indexOnConnection = 0;

        // The first header of that name; none when absent.
        std::optional<QByteArray> header(const QByteArray& name) const;
        // How many headers of that name the request carries.
        int headerCount(const QByteArray& name) const;
    };

    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The connection closes once this answer is written.
        bool close = false;
    };

    // Why an exchange ended before its body was complete (or before it answered).
    enum class EndReason {
        ClientClosed, // the peer closed the connection or the connection failed
        TimedOut,     // nothing arrived within the idle time
        ServerStopped // the server was stopped
    };

    // One request. Every call runs on its connection's thread, in this order: `begin` once;
    // then, unless it answered, `body` for each piece and `end` once the body is complete; or
    // `aborted` when the connection ends first. Dropped after its last call.
    class Exchange {
    public:
        virtual ~Exchange() = default;
        // The head is complete. An answer now ends the request unread.
        virtual std::optional<Response> begin(const Request& request) = 0;
        virtual void body(const char* data, std::size_t size) = 0;
        virtual Response end() = 0;
        virtual void aborted(EndReason reason) = 0;
    };
    // Makes the exchange of a request; none is answered with 404.
    using ExchangeFactory = std::function<std::unique_ptr<Exchange>(const Request& request)>;

    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        // 0 takes a free port (`port()` tells which).
        quint16 port = 0;
        int maxConnections = 16;
        int maxConnectionsPerAddress = 4;
        int maxHeaderBytes = 32 * 1024;
        int idleTimeoutSeconds = 30;
        // A connection's first head must be whole this soon after it opened, and each later
        // head this soon after the answer before it, however slowly its bytes come (the idle
        // timeout counts only silence): a kept-open connection idle this long is ended. While
        // every place is taken, a newcomer takes the place of the oldest connection that has
        // not yet sent a head, so that slow strangers cannot keep a client out.
        int headTimeoutSeconds = 5;
        int maxRequestsPerConnection = 100;
        // Asked for every new connection; false refuses it before a byte is read.
        std::function<bool(const QHostAddress& peer)> acceptConnection;
    };

    HttpServer(Options options, ExchangeFactory factory);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the address; the system's error when it cannot (a taken port: EADDRINUSE).
    bool start(Error* error = nullptr);
    // Closes the listener and every connection; the exchanges in flight end with
    // ServerStopped before it returns. Must not be called from a connection's thread.
    void stop();
    bool isRunning() const;
    quint16 port() const;

    // Serves an already connected stream socket as if it had been accepted (the server takes
    // it over). Only while running.
    bool addConnection(int socket, const QHostAddress& peer);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
