#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <chrono>
#include <optional>

namespace TestSupport {

// One TCP connection to a local HTTP server that sends exactly the bytes it is given, so
// tests can send what no well-behaved client would: heads byte by byte, lying lengths,
// pipelined requests. Blocking, with a deadline on every wait.
class HttpWireClient {
public:
    struct Reply {
        int status = 0;
        QByteArray reason;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::optional<QByteArray> header(const QByteArray& name) const;
    };

    // Connects to 127.0.0.1:`port`; `isConnected` tells whether that worked.
    explicit HttpWireClient(quint16 port);
    ~HttpWireClient();
    HttpWireClient(const HttpWireClient&) = delete;
    HttpWireClient& operator=(const HttpWireClient&) = delete;

    bool isConnected() const { return m_socket >= 0; }
    bool send(const QByteArray& bytes);
    // The next whole answer (head and a body of its Content-Length); none when the
    // connection closed or nothing came before the deadline.
    std::optional<Reply> readReply(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Whether the server closed the connection (after any answers still unread) within the
    // deadline.
    bool waitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close();

private:
    // Reads what is there into the buffer, waiting until the deadline; false on close.
    bool fill(std::chrono::steady_clock::time_point deadline);

    int m_socket = -1;
    QByteArray m_buffer;
    bool m_closed = false;
};

} // namespace TestSupport
