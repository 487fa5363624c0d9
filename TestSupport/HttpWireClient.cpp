/*
 * Speaks HTTP over a plain blocking socket: send() writes raw bytes, while readReply() and
 * waitForClose() both draw on fill(), which appends what arrives to one buffer. Bytes stay there
 * until a whole reply is cut out, so replies can still be read after the server has closed. A
 * socket of -1 means not connected.
 */
#include "TestSupport/HttpWireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace TestSupport {

std::optional<QByteArray> HttpWireClient::Reply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

HttpWireClient::HttpWireClient(quint16 port) {
    // Close-on-exec keeps child processes from inheriting the socket and holding the connection
    // open.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        close();
}

HttpWireClient::~HttpWireClient() {
    close();
}

void HttpWireClient::close() {
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool HttpWireClient::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (m_socket >= 0 && sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
        // to a closed connection into an error instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = ::send(m_socket, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return m_socket >= 0;
}

bool HttpWireClient::fill(std::chrono::steady_clock::time_point deadline) {
    if (m_socket < 0 || m_closed)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd wait{m_socket, POLLIN, 0};
    // False covers a timeout as well as a close; callers that need to tell them apart look at
    // m_closed.
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
    // 0 is the server's orderly end and a negative result an error such as a reset; both count as
    // closed.
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_buffer.append(chunk, n);
    return true;
}

std::optional<HttpWireClient::Reply> HttpWireClient::readReply(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    qsizetype headEnd = -1;
    while ((headEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
        // Nothing has been taken from the buffer yet, so a later call can carry on with a
        // half-received reply.
        if (!fill(deadline))
            return std::nullopt;
    }
    Reply reply;
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    reply.status = parts.value(1).toInt();
    // For "HTTP/1.1 404 Not Found" this skips 8 + 3 characters and 2 spaces, leaving "Not Found".
    reply.reason = statusLine.mid(parts.value(0).size() + parts.value(1).size() + 2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // A reply without the header counts as having an empty body.
    const qint64 length = reply.header("Content-Length").value_or("0").toLongLong();
    while (m_buffer.size() < headEnd + 4 + length) {
        if (!fill(deadline))
            return std::nullopt;
    }
    reply.body = m_buffer.mid(headEnd + 4, length);
    // Removes just this reply; the start of a pipelined next one stays for the next call.
    m_buffer.remove(0, headEnd + 4 + length);
    return reply;
}

bool HttpWireClient::waitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed) {
        // fill() also returns false when it has just seen the close, which is success here.
        if (!fill(deadline) && !m_closed)
            return false;
    }
    return true;
}

} // namespace TestSupport
