/*
 * Plays the server side of a sign-in. The authorize handler stores the challenge and issues a
 * code, the token handler trades that code for an access and a refresh token, and `authorised`
 * compares later requests with the newest access token. The handlers and the test's own calls
 * share this state through `m_mutex`, which is not recursive, so nothing that locks it may be
 * called while it is held. Only the latest challenge, code and tokens count, and running numbers
 * make each new value differ from the earlier ones.
 */
#pragma once

// A cloud of the test's own on the local server: the sign-in (authorize, token with PKCE,
// refresh), the profile and the storage, on the wire protocol of docs/ARCHITECTURE.md. It
// checks what a real server would and records what it was sent.

#include "TestSupport/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QVariantMap>

#include <atomic>
#include <mutex>

class FakeCloud {
public:
    using Response = TestSupport::LocalHttpServer::Response;
    using Request = TestSupport::LocalHttpServer::Request;

    // The profile handler reads both fields at each request, so a test that changes them sees the
    // new values in the next reply.
    QString name = QStringLiteral("Ada Example");
    QString email = QStringLiteral("ada@example.com");

    FakeCloud() {
        // The browser's page: the user signs in and is sent back with a code and the state.
        server.handle(QStringLiteral("/oauth2/authorize"), [this](const Request& request) {
            std::lock_guard lock(m_mutex);
            // The token request is checked against this challenge later. Another authorize request
            // overwrites it, after which the verifier of the earlier one no longer fits.
            m_challenge = request.queryValue(QStringLiteral("code_challenge"));
            m_challengeMethod = request.queryValue(QStringLiteral("code_challenge_method"));
            Response response;
            response.status = 302;
            QUrl back(request.queryValue(QStringLiteral("redirect_uri")));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("code"), QStringLiteral("code-%1").arg(++m_codes));
            query.addQueryItem(QStringLiteral("state"),
                               request.queryValue(QStringLiteral("state")));
            back.setQuery(query);
            // Read back from the query, as building the code again would advance the counter.
            m_issuedCode = query.queryItemValue(QStringLiteral("code"));
            response.headers = {"Location: " + back.toString(QUrl::FullyEncoded).toUtf8()};
            return response;
        });
        server.handle(QStringLiteral("/oauth2/token"),
                      [this](const Request& request) { return token(request); });
        server.handle(QStringLiteral("/api/v1/me"), [this](const Request& request) {
            if (!authorised(request))
                return json(
                    401, QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_token")}});
            return json(200, QJsonObject{{QStringLiteral("id"), QStringLiteral("user-1")},
                                         {QStringLiteral("name"), name},
                                         {QStringLiteral("email"), email}});
        });
    }

    static Response json(int status, const QJsonObject& object) {
        Response response;
        response.status = status;
        response.contentType = "application/json";
        response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return response;
    }

    // The custom environment's settings for this server.
    QVariantMap environmentSettings() const {
        const QString base = server.url(QString()).toString();
        return {{QStringLiteral("accountURL"), base},
                {QStringLiteral("storageURL"), base},
                {QStringLiteral("libraryURL"), base},
                {QStringLiteral("redirectHost"), base},
                {QStringLiteral("clientID"), QStringLiteral("client-1")}};
    }

    bool authorised(const Request& request) const {
        std::lock_guard lock(m_mutex);
        // The check for an empty token matters before the first sign-in, when a bare "Bearer "
        // header would otherwise match.
        return request.header("Authorization") == "Bearer " + m_accessToken.toUtf8() &&
               !m_accessToken.isEmpty();
    }
    QString accessToken() const {
        std::lock_guard lock(m_mutex);
        return m_accessToken;
    }
    QString issuedCode() const {
        std::lock_guard lock(m_mutex);
        return m_issuedCode;
    }
    // A sign-in of an earlier run: tokens this cloud accepts, as the account keeps them in the
    // keyring (no code was exchanged for them in this run).
    QByteArray tokensOfAnEarlierSignIn() {
        std::lock_guard lock(m_mutex);
        // Both tokens carry the same number: after one sign-in (access-1, refresh-1) this gives
        // access-2 and refresh-2, and the first pair is refused from then on, its refresh token
        // included.
        m_accessToken = QStringLiteral("access-%1").arg(++m_tokens);
        m_refreshToken = QStringLiteral("refresh-%1").arg(m_tokens);
        return QJsonDocument(QJsonObject{{QStringLiteral("access_token"), m_accessToken},
                                         {QStringLiteral("refresh_token"), m_refreshToken},
                                         {QStringLiteral("name"), name},
                                         {QStringLiteral("email"), email},
                                         {QStringLiteral("id"), QStringLiteral("user-1")}})
            .toJson(QJsonDocument::Compact);
    }
    // The next access token is refused once, as an expired one is.
    void expireAccessToken() {
        std::lock_guard lock(m_mutex);
        // No client is ever handed this value, so the token it holds stops matching, while the
        // refresh token still works. After access-1 the server expects expired-2, and a renewal
        // then gives access-3.
        m_accessToken = QStringLiteral("expired-%1").arg(++m_tokens);
    }
    void refuseRefresh() { m_refuseRefresh = true; }
    int tokenExchanges(const QString& grant) const {
        int count = 0;
        // Counts the requests of this grant in the server's log, refused ones included, so a test
        // can tell a failed exchange from one that was never sent.
        for (const Request& request : server.requestLog())
            if (request.path() == QLatin1String("/oauth2/token") &&
                QUrlQuery(QString::fromUtf8(request.body))
                        .queryItemValue(QStringLiteral("grant_type")) == grant)
                ++count;
        return count;
    }
    // Requests to `path`, whatever their query (the server counts whole targets).
    int requestsTo(const QString& path) const {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Request& request : server.requestLog())
            count += request.path() == path;
        return count;
    }
    // The challenge of the last authorize request and its method.
    QString challengeMethod() const {
        std::lock_guard lock(m_mutex);
        return m_challengeMethod;
    }

    TestSupport::LocalHttpServer server;

private:
    Response token(const Request& request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        // Held to the end, so that checking a code, using it up and issuing tokens form one step
        // even when two requests arrive together.
        std::lock_guard lock(m_mutex);
        const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
        const auto invalid = [](const char* what) {
            return json(400, QJsonObject{{QStringLiteral("error"), QString::fromLatin1(what)}});
        };
        // These checks come before the grant is looked at: the form's content type, the known
        // client id, and no client secret, because the client is a public one.
        if (request.header("Content-Type") != "application/x-www-form-urlencoded" ||
            form.queryItemValue(QStringLiteral("client_id")) != QLatin1String("client-1") ||
            form.hasQueryItem(QStringLiteral("client_secret")))
            return invalid("invalid_client");
        if (grant == QLatin1String("authorization_code")) {
            const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"));
            // The S256 rule of PKCE: the challenge equals the SHA-256 of the verifier in base64url
            // without padding. The 32 bytes of the hash become 43 characters.
            const QString digest = QString::fromLatin1(
                QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            // Each code once, and only with the verifier of its challenge.
            if (m_issuedCode.isEmpty() ||
                form.queryItemValue(QStringLiteral("code")) != m_issuedCode ||
                digest != m_challenge)
                return invalid("invalid_grant");
            // Used up only once all checks have passed; a refused attempt leaves the code
            // redeemable.
            m_issuedCode.clear();
        } else if (grant == QLatin1String("refresh_token")) {
            // Only the newest refresh token is accepted, since each success below replaces it
            // together with the access token.
            if (m_refuseRefresh ||
                form.queryItemValue(QStringLiteral("refresh_token")) != m_refreshToken)
                return invalid("invalid_grant");
        } else {
            return invalid("unsupported_grant_type");
        }
        m_accessToken = QStringLiteral("access-%1").arg(++m_tokens);
        m_refreshToken = QStringLiteral("refresh-%1").arg(m_tokens);
        return json(200, QJsonObject{{QStringLiteral("access_token"), m_accessToken},
                                     {QStringLiteral("refresh_token"), m_refreshToken},
                                     {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                     {QStringLiteral("expires_in"), 3600}});
    }

    mutable std::mutex m_mutex;
    QString m_challenge;
    QString m_challengeMethod;
    QString m_issuedCode;
    QString m_accessToken;
    QString m_refreshToken;
    int m_codes = 0;
    int m_tokens = 0;
    // Atomic because `refuseRefresh` sets it without taking the mutex.
    std::atomic<bool> m_refuseRefresh{false};
};
