#pragma once

#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"
#include "Platform/Core/Clock.h"
#include "Platform/Network/HttpServer.h"

#include <QHash>
#include <QHostAddress>

#include <deque>
#include <memory>
#include <mutex>

// The checks every request but the version passes: the pairing identifier, then the signed
// timestamp, nonce and HMAC (ConnectRequestSigning). A nonce counts once inside the time
// window; an address that fails ten checks in a minute is refused for a minute.
class ConnectAuthenticator {
public:
    enum class Outcome { Passed, FailedQRCode, FailedAuthentication };
    static constexpr int kMaxFailuresPerMinute = 10;
    static constexpr int kMaxRememberedNonces = 20000;

    ConnectAuthenticator(std::shared_ptr<KRVConnectServerDatabase> database,
                         Platform::Clock& clock);

    // Checks a request whose body has `contentLength` bytes; logs why it fails and counts the
    // failure against the peer's address.
    Outcome check(const Platform::HttpServer::Request& request, quint64 contentLength);
    // Whether connections from the address are refused now.
    bool isRefused(const QHostAddress& peer);

private:
    bool checkQRCode(const Platform::HttpServer::Request& request, QByteArray* secret,
                     QString* identifier);
    bool checkAuthorization(const Platform::HttpServer::Request& request, const QByteArray& secret,
                            quint64 contentLength);
    void noteFailure(const QHostAddress& peer);

    std::shared_ptr<KRVConnectServerDatabase> m_database;
    Platform::Clock& m_clock;
    std::mutex m_mutex;
    // Nonce and the Unix second it was first seen.
    QHash<QByteArray, qint64> m_nonces;
    struct Failures {
        std::deque<qint64> times;
        qint64 refusedUntil = 0;
    };
    QHash<QString, Failures> m_failures;
};
