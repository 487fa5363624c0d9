#pragma once

#include <QByteArray>

// How a paired phone signs a request. The pairing code hands the phone an identifier and a
// 256-bit secret; every request but the version carries
//   X-QRCode-Id: <identifier>
//   X-Request-Timestamp: <Unix seconds, decimal>
//   X-Request-Nonce: <32 hexadecimal digits, new for every request>
//   Authorization: ConnectAuth <hexadecimal HMAC-SHA-512 of the signed text under the secret>
// where the signed text is the method, the request target as sent, the timestamp, the nonce
// and the declared body length (decimal, 0 without a body), each followed by a line feed but
// the last. A file upload adds X-Content-SHA256: <hexadecimal SHA-256 of the body>.
namespace ConnectRequestSigning {

inline constexpr const char* kIdentifierHeader = "X-QRCode-Id";
inline constexpr const char* kTimestampHeader = "X-Request-Timestamp";
inline constexpr const char* kNonceHeader = "X-Request-Nonce";
inline constexpr const char* kAuthorizationHeader = "Authorization";
inline constexpr const char* kContentDigestHeader = "X-Content-SHA256";
inline constexpr const char* kScheme = "ConnectAuth";
// How far a request's time may lie from ours, either way.
inline constexpr qint64 kTimestampWindowSeconds = 300;
inline constexpr int kNonceHexDigits = 32;
inline constexpr int kSecretBytes = 32;

QByteArray signedText(const QByteArray& method, const QByteArray& target,
                      const QByteArray& timestamp, const QByteArray& nonce, quint64 contentLength);
// The lower-case hexadecimal signature.
QByteArray signature(const QByteArray& secret, const QByteArray& method, const QByteArray& target,
                     const QByteArray& timestamp, const QByteArray& nonce, quint64 contentLength);

} // namespace ConnectRequestSigning
