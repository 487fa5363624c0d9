#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QTcpServer;

namespace TestSupport {

// A small HTTP/1.1 server on 127.0.0.1 for tests that read from the network. It answers on
// a thread of its own, so a client that blocks its event loop while it waits is seen as a
// time-out of the client, not as a server that never answers.
class LocalHttpServer {
public:
    struct Response {
        enum class Kind {
            Complete,    // status line, headers and the whole body, then the connection closes
            StallBody,   // the headers and the first half of the body, then nothing more
            NeverAnswer, // reads the request and sends nothing
            Held,        // reads the request and answers it whole once the path is released
        };
        QByteArray body;
        QByteArray contentType = "text/html";
        int status = 200;
        Kind kind = Kind::Complete;
        // Overrides the Content-Length header (to announce more than is sent).
        qint64 announcedLength = -1;
        // More header lines, such as "Location: …" for a redirect.
        QList<QByteArray> headers;
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // What the server answers for `path` ("/page.html"); other paths are 404.
    void route(const QString& path, Response response);
    QUrl url(const QString& path) const;
    quint16 port() const { return m_port; }

    // Answers the held requests of `path` whole; later requests of it are answered at once.
    void release(const QString& path);
    // One request as it arrived: its method, its target (path and query) and its header
    // lines ("Name: value").
    struct Request {
        QByteArray method;
        QString target;
        QList<QByteArray> headers;
        QByteArray body;
        // The target's path without its query, and the query's decoded value of `name`.
        QString path() const;
        QString queryValue(const QString& name) const;
        // The value of the named header (case-insensitive), empty when absent.
        QByteArray header(const QByteArray& name) const;
    };

    // The paths requested so far, in order.
    QStringList requests() const;
    QList<Request> requestLog() const;
    // Requests whose path (without the query) is `path` are answered by `handler`, on the
    // server's thread; a fixed route of the whole target goes first. A `path` ending in "/"
    // also answers the paths beneath it that have no handler of their own.
    void handle(const QString& path, std::function<Response(const Request&)> handler);
    int requestCount(const QString& path) const;

private:
    class Worker;
    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QHash<QString, Response> m_routes;
    QStringList m_requests;
    QList<Request> m_requestLog;
    QHash<QString, std::function<Response(const Request&)>> m_handlers;

    friend class Worker;
};

} // namespace TestSupport
