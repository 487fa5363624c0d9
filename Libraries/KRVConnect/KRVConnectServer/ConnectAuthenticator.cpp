/*
 * Decides whether a request comes from a paired peer and tracks which addresses fail too often.
 * The identifier header leads to a secret in the database, and that secret is then used to
 * recompute the request's HMAC; a failure at either stage is counted against the peer's address.
 * The remembered nonces and the failure table share one mutex, while header parsing, the HMAC and
 * the database calls run outside it. A refusal is recorded here but not applied by check, so the
 * caller has to ask isRefused itself.
 */
#include "Libraries/KRVConnect/KRVConnectServer/ConnectAuthenticator.h"

#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectRequestSigning.h"
#include "Platform/Core/Log.h"

namespace {

using namespace ConnectRequestSigning;

// A peer's text as it may appear in the log: printable ASCII, bounded.
QString loggable(const QByteArray& text) {
    // Bytes outside 0x20 to 0x7e become '?', so a line break in a header cannot split a log line.
    // A text of 70 bytes is logged as 64 characters and an ellipsis.
    QString out;
    for (char c : text.left(64))
        out.append(c >= 0x20 && c < 0x7f ? QChar::fromLatin1(c) : QChar(u'?'));
    return text.size() > 64 ? out + QStringLiteral("…") : out;
}

bool isDecimal(const QByteArray& text) {
    // Twelve digits fit easily in a qint64, so neither the later conversion nor the subtraction
    // from the clock can overflow.
    if (text.isEmpty() || text.size() > 12)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// An empty text passes, so the caller compares the length first.
bool isHex(const QByteArray& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

ConnectAuthenticator::ConnectAuthenticator(std::shared_ptr<KRVConnectServerDatabase> database,
                                           Platform::Clock& clock)
    : m_database(std::move(database)), m_clock(clock) {}

ConnectAuthenticator::Outcome
ConnectAuthenticator::check(const Platform::HttpServer::Request& request, quint64 contentLength) {
    QByteArray secret;
    QString identifier;
    if (!checkQRCode(request, &secret, &identifier)) {
        Platform::log(QStringLiteral("WARNING: failed qr code check"));
        noteFailure(request.peer);
        return Outcome::FailedQRCode;
    }
    if (!checkAuthorization(request, secret, contentLength)) {
        Platform::log(QStringLiteral("WARNING: failed authentication"));
        noteFailure(request.peer);
        return Outcome::FailedAuthentication;
    }
    // Reached only after the signature matched; knowing an identifier is not enough to have it
    // confirmed.
    m_database->confirm(identifier);
    return Outcome::Passed;
}

bool ConnectAuthenticator::checkQRCode(const Platform::HttpServer::Request& request,
                                       QByteArray* secret, QString* identifier) {
    const auto value = request.header(kIdentifierHeader);
    if (!value || request.headerCount(kIdentifierHeader) != 1) {
        Platform::log(QStringLiteral("WARNING: request has no qrCodeID"));
        return false;
    }
    // An overlong identifier counts as unknown without a database lookup. The two outputs are
    // written only on success.
    const auto known =
        value->size() <= 64 ? m_database->secretFor(QString::fromLatin1(*value)) : std::nullopt;
    if (!known) {
        Platform::log(QStringLiteral("WARNING: request has invalid qrCodeID '%@'"),
                      loggable(*value));
        return false;
    }
    *secret = *known;
    *identifier = QString::fromLatin1(*value);
    return true;
}

bool ConnectAuthenticator::checkAuthorization(const Platform::HttpServer::Request& request,
                                              const QByteArray& secret, quint64 contentLength) {
    const auto timestamp = request.header(kTimestampHeader);
    const auto nonce = request.header(kNonceHeader);
    const auto authorization = request.header(kAuthorizationHeader);
    // Read once, so the window test, the sweep of old nonces and the new entry all use the same
    // second.
    const qint64 now = m_clock.now().toSecsSinceEpoch();
    // One value each: a second header of a name could be read differently by someone else.
    const bool single = request.headerCount(kTimestampHeader) == 1 &&
                        request.headerCount(kNonceHeader) == 1 &&
                        request.headerCount(kAuthorizationHeader) == 1;
    // The order matters: presence is tested before the values are dereferenced, and the digits
    // before the conversion. The timestamp may be off by the window in either direction.
    if (!timestamp || !authorization || !nonce || !single || !isDecimal(*timestamp) ||
        std::llabs(timestamp->toLongLong() - now) > kTimestampWindowSeconds ||
        nonce->size() != kNonceHexDigits || !isHex(*nonce)) {
        Platform::log(QStringLiteral("WARNING: request has invalid authorization or timestamp"));
        return false;
    }
    // Splits at every space, so two spaces between scheme and hash give three parts and fail.
    const QList<QByteArray> parts = authorization->split(' ');
    if (parts.size() != 2) {
        Platform::log(QStringLiteral("WARNING: request has invalid authorization components"));
        return false;
    }
    if (parts.at(0) != kScheme) {
        Platform::log(QStringLiteral("WARNING: request does not have ConnectAuth set"));
        return false;
    }
    // The signature covers method, target, timestamp, nonce and body length, so a change to one of
    // them alters the expected hash. The comparison's time does not tell how many bytes matched.
    const auto presented = ConnectDigest::dataFromHexString(parts.at(1));
    const QByteArray expected = ConnectDigest::hmacSha512(
        secret, signedText(request.method, request.target, *timestamp, *nonce, contentLength));
    if (!presented || !ConnectDigest::constantTimeEqual(*presented, expected)) {
        Platform::log(QStringLiteral("WARNING: request has invalid hash"));
        return false;
    }
    // Only a signed nonce is remembered: junk cannot fill the cache.
    std::lock_guard lock(m_mutex);
    // Two windows are needed because a timestamp may lie ahead of the clock. With window W, a
    // request seen at second t and stamped t + W stays acceptable until t + 2W, and its nonce is
    // dropped only after that.
    for (auto it = m_nonces.begin(); it != m_nonces.end();)
        it = it.value() < now - 2 * kTimestampWindowSeconds ? m_nonces.erase(it) : std::next(it);
    // Upper and lower case spell the same hex nonce, so both share one key.
    const QByteArray key = nonce->toLower();
    // A full cache refuses new requests instead of forgetting a nonce, which would let that nonce
    // count twice.
    if (m_nonces.contains(key) || m_nonces.size() >= kMaxRememberedNonces) {
        Platform::log(QStringLiteral("WARNING: request has invalid authorization or timestamp"));
        return false;
    }
    m_nonces.insert(key, now);
    return true;
}

void ConnectAuthenticator::noteFailure(const QHostAddress& peer) {
    const qint64 now = m_clock.now().toSecsSinceEpoch();
    std::lock_guard lock(m_mutex);
    if (m_failures.size() > 4096)
        m_failures.clear();
    Failures& failures = m_failures[peer.toString()];
    failures.times.push_back(now);
    // Keeps the last 60 seconds: at second 1060 a failure from 1000 is dropped and one from 1001
    // stays.
    while (!failures.times.empty() && failures.times.front() <= now - 60)
        failures.times.pop_front();
    // A tenth failure at second 1000 sets refusedUntil to 1060, so the address is refused through
    // 1059. Clearing the times makes the count start again from zero.
    if (static_cast<int>(failures.times.size()) >= kMaxFailuresPerMinute) {
        failures.refusedUntil = now + 60;
        failures.times.clear();
        Platform::log(
            QStringLiteral("WARNING: refusing %@ for a minute after repeated failed checks"),
            peer.toString());
    }
}

bool ConnectAuthenticator::isRefused(const QHostAddress& peer) {
    const qint64 now = m_clock.now().toSecsSinceEpoch();
    std::lock_guard lock(m_mutex);
    // A lookup with constFind adds no entry for an address that never failed, as operator[] would.
    const auto it = m_failures.constFind(peer.toString());
    return it != m_failures.constEnd() && it->refusedUntil > now;
}
