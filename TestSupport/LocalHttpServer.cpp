/*
 * Runs a small HTTP server on a thread of its own, so a test may block while its requests are
 * answered. The outer class changes routes, handlers and logs under m_mutex; the Worker on the
 * server thread owns the sockets, collects each request, logs it and picks the answer. Starting,
 * stopping and release() are blocking calls into that thread, so they would deadlock if made from
 * a handler, which runs there.
 */
#include "TestSupport/LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>

namespace TestSupport {

// Its sockets and m_held are touched on the server thread only and need no lock; the owner's maps
// and logs are shared and do.
class LocalHttpServer::Worker : public QObject {
public:
    explicit Worker(LocalHttpServer* owner) : m_owner(owner) {}

    // Has to run on the server thread, so that the QTcpServer made here belongs to it. Gives the
    // port chosen by the system, or 0 when listening fails.
    quint16 listen() {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
        return m_server->serverPort();
    }

    void stop() {
        // Stalled connections are dropped with the server.
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* socket : sockets)
            socket->abort();
        delete m_server;
        m_server = nullptr;
    }

private:
    void serve(QTcpSocket* socket) {
        // A pending socket is a child of the QTcpServer. As a child of the worker it is found by
        // stop() and does not vanish with the server.
        socket->setParent(this);
        // Shared with the lambda below, so the bytes last from one readyRead to the next and go
        // away with the connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // The head may come in pieces; the next readyRead tries again with more.
            if (end < 0)
                return;
            QList<QByteArray> lines = buffer->left(end).split('\n');
            for (QByteArray& line : lines)
                line = line.trimmed();
            // Taking the first line out leaves only header lines for the request.
            const QList<QByteArray> requestLine =
                lines.isEmpty() ? QList<QByteArray>() : lines.takeFirst().split(' ');
            Request request{requestLine.value(0), QString(), lines, {}};
            // The body, as long as its Content-Length says.
            const qsizetype length = request.header("Content-Length").toLongLong();
            // With the head ending at 40 and a length of 10, 54 bytes are needed: the blank line
            // takes 4.
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            const QString path =
                requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
            request.target = path;
            {
                // Logged before the answer goes out, so a client that has its reply finds the
                // request in the log. The lock ends with this block, before answer() takes the
                // same mutex.
                std::lock_guard lock(m_owner->m_mutex);
                m_owner->m_requestLog.append(request);
            }
            answer(socket, request);
        });
    }

    // Looks first for a route matching the whole target, query included, then for a handler of the
    // path without its query, then for a handler whose path ends in "/" and lies above it.
    // Otherwise the answer is 404.
    void answer(QTcpSocket* socket, const Request& request) {
        const QString& path = request.target;
        Response response;
        bool found = false;
        std::function<Response(const Request&)> handler;
        std::function<Response(const Request&)> beneath;
        {
            // Response and handler are copied under the lock and the handler runs after it is
            // released, so a handler may itself call route() or requests().
            std::lock_guard lock(m_owner->m_mutex);
            m_owner->m_requests << path;
            const auto it = m_owner->m_routes.constFind(path);
            if (it != m_owner->m_routes.constEnd()) {
                response = *it;
                found = true;
            } else {
                handler = m_owner->m_handlers.value(request.path());
                // A route ending in "/" answers what lies beneath it that has no route of its own;
                // the longest such route wins.
                qsizetype longest = 0;
                // With "/a/" and "/a/b/" registered, "/a/b/c" goes to "/a/b/", as 5 characters
                // beat 3.
                for (auto route = m_owner->m_handlers.constBegin();
                     !handler && route != m_owner->m_handlers.constEnd(); ++route)
                    if (route.key().endsWith(QLatin1Char('/')) && route.key().size() > longest &&
                        request.path().startsWith(route.key())) {
                        longest = route.key().size();
                        beneath = route.value();
                    }
                if (!handler)
                    handler = beneath;
            }
        }
        if (!found && handler) {
            response = handler(request);
            found = true;
        }
        if (!found) {
            response.status = 404;
            response.body = "not found";
            response.contentType = "text/plain";
        }
        // The socket stays open and silent until the client leaves or stop() aborts it.
        if (response.kind == Response::Kind::NeverAnswer)
            return;
        if (response.kind == Response::Kind::Held) {
            // Kept by full target, the key release() uses. The QPointer turns null if the client
            // disconnects and the socket is deleted meanwhile.
            m_held[path].append(QPointer<QTcpSocket>(socket));
            return;
        }
        respond(socket, response);
    }

public:
    void release(const QString& path) {
        Response response;
        {
            std::lock_guard lock(m_owner->m_mutex);
            response = m_owner->m_routes.value(path);
        }
        // take() empties the list, so each held socket is answered once.
        for (const QPointer<QTcpSocket>& socket : m_held.take(path))
            if (socket)
                respond(socket, response);
    }

private:
    void respond(QTcpSocket* socket, const Response& response) {
        // An announced length of 0 or more replaces the real one: announcing 10 for a 5-byte body
        // leaves the client expecting 5 more.
        const qint64 length =
            response.announcedLength >= 0 ? response.announcedLength : response.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) +
                          (response.status < 300   ? " OK"
                           : response.status < 400 ? " Moved"
                                                   : " Error") +
                          "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        for (const QByteArray& line : response.headers)
            head += line + "\r\n";
        head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
        socket->write(head);
        // Sends half the body, 5 bytes of 10, and leaves the connection open.
        if (response.kind == Response::Kind::StallBody) {
            socket->write(response.body.left(response.body.size() / 2));
            return;
        }
        socket->write(response.body);
        // Closes only after the pending bytes are written, where abort() would discard them.
        socket->disconnectFromHost();
    }

    LocalHttpServer* m_owner;
    QTcpServer* m_server = nullptr;
    QHash<QString, QList<QPointer<QTcpSocket>>> m_held;
};

LocalHttpServer::LocalHttpServer() : m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("LocalHttpServer"));
    m_thread->start();
    // Made without a parent, since Qt does not move an object that has one to another thread.
    m_worker = new Worker(this);
    m_worker->moveToThread(m_thread.get());
    // Blocks until m_port is set, so url() is usable as soon as the constructor returns.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

LocalHttpServer::~LocalHttpServer() {
    // Sockets may only be closed on their own thread. The worker's deferred deletion is carried
    // out there too, at the latest as the thread finishes, and wait() ensures that the QThread is
    // not destroyed while running.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_worker->stop();
            m_worker->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void LocalHttpServer::route(const QString& path, Response response) {
    std::lock_guard lock(m_mutex);
    m_routes.insert(path, std::move(response));
}

// The route is made Complete first, so requests arriving from now on are answered directly; then
// the waiting ones are served. The lock must be gone before the blocking call, because the worker
// takes it as well.
void LocalHttpServer::release(const QString& path) {
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_routes.find(path);
        if (it != m_routes.end() && it->kind == Response::Kind::Held)
            it->kind = Response::Kind::Complete;
    }
    QMetaObject::invokeMethod(
        m_worker, [this, path] { m_worker->release(path); }, Qt::BlockingQueuedConnection);
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QStringList LocalHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LocalHttpServer::handle(const QString& path, std::function<Response(const Request&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handlers.insert(path, std::move(handler));
}

QString LocalHttpServer::Request::path() const {
    return target.section(QLatin1Char('?'), 0, 0);
}

QString LocalHttpServer::Request::queryValue(const QString& name) const {
    // Everything after the first "?" is the query, so "/s?q=a?b" gives "a?b" for "q".
    return QUrlQuery(target.section(QLatin1Char('?'), 1)).queryItemValue(name, QUrl::FullyDecoded);
}

QList<LocalHttpServer::Request> LocalHttpServer::requestLog() const {
    std::lock_guard lock(m_mutex);
    return m_requestLog;
}

// The first matching line wins, whatever its case. A missing header gives an empty value, which
// serve() reads as a length of 0.
QByteArray LocalHttpServer::Request::header(const QByteArray& name) const {
    for (const QByteArray& line : headers) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Counts whole targets: a request for "/a?x=1" does not count towards "/a".
int LocalHttpServer::requestCount(const QString& path) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.count(path));
}

} // namespace TestSupport
