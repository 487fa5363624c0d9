/*
 * Joins a request's fields into one text and authenticates it with HMAC-SHA-512, so signer and
 * verifier must supply identical bytes.
 */
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectRequestSigning.h"

#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"

namespace ConnectRequestSigning {

QByteArray signedText(const QByteArray& method, const QByteArray& target,
                      const QByteArray& timestamp, const QByteArray& nonce, quint64 contentLength) {
    // GET, /v, 100, ab and length 0 give "GET\n/v\n100\nab\n0"; changing the order or separators
    // changes the signature.
    return method + '\n' + target + '\n' + timestamp + '\n' + nonce + '\n' +
           QByteArray::number(contentLength);
}

QByteArray signature(const QByteArray& secret, const QByteArray& method, const QByteArray& target,
                     const QByteArray& timestamp, const QByteArray& nonce, quint64 contentLength) {
    return ConnectDigest::hmacSha512(secret,
                                     signedText(method, target, timestamp, nonce, contentLength))
        .toHex();
}

} // namespace ConnectRequestSigning
