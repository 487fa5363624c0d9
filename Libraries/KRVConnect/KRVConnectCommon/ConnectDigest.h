#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

// Digests, message authentication and the hexadecimal form the mobile-sharing protocol
// uses on both of its sides (libcrypto underneath).
namespace ConnectDigest {

QByteArray sha512(const QByteArray& data);
QByteArray sha256(const QByteArray& data);
QByteArray sha1(const QByteArray& data);
QByteArray hmacSha512(const QByteArray& key, const QByteArray& data);

// Pairs of characters from the start, each read as a base-16 number in either letter case;
// a trailing odd character is ignored. None when a pair is not hexadecimal.
std::optional<QByteArray> dataFromHexString(const QByteArray& text);

// Equal length and equal bytes, in a time that does not depend on where they differ.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b);

// A SHA-256 of bytes that arrive piece by piece.
class StreamingSha256 {
public:
    StreamingSha256();
    ~StreamingSha256();
    StreamingSha256(const StreamingSha256&) = delete;
    StreamingSha256& operator=(const StreamingSha256&) = delete;
    void update(const char* data, std::size_t size);
    QByteArray final();

private:
    void* m_context;
};

// `count` bytes from the system's random source.
QByteArray randomBytes(int count);

} // namespace ConnectDigest
