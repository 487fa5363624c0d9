#pragma once

#include "Platform/Core/Error.h"
#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;

// One sign-in to Google in the user's web browser: OAuth 2.0's authorization-code flow with
// a one-time redirect handler on 127.0.0.1 (Google's loopback redirect for desktop programs),
// PKCE (S256) and the state checked, for Drive read-only access and the account's e-mail
// address. The tokens never reach a log. Main thread.
class GoogleDriveSignIn : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kScope =
        "openid profile email https://www.googleapis.com/auth/drive.readonly";

    struct Services {
        // Shows the sign-in page (QDesktopServices, which hands it to xdg-open, when empty).
        std::function<bool(const QUrl& url)> openBrowser;
    };

    explicit GoogleDriveSignIn(Services services = {}, QObject* parent = nullptr);
    ~GoogleDriveSignIn() override;

    // Listens for the redirect and opens the browser; false with `error` when it cannot.
    bool start(Platform::Error* error = nullptr);
    // Ends the sign-in without a message.
    void cancel();
    // The address the browser is sent back to (empty before start()).
    QUrl redirectUrl() const;

    // The PKCE challenge of a verifier: unpadded base64url of its SHA-256.
    static QByteArray codeChallenge(const QByteArray& verifier);
    // The "email" claim of an OpenID Connect ID token; empty when it has none.
    static QString emailOfIdToken(const QString& idToken);

signals:
    // The account with its authorization (refresh token) and the access token of now.
    void signedIn(const GoogleImportBrowserManager::Account& account, const QString& accessToken);
    // A sign-in that failed (not one the user cancelled).
    void failed(const Platform::Error& error);

private:
    void fail(const QString& reason);
    void granted();

    Services m_services;
    QNetworkAccessManager* m_network = nullptr;
    QOAuth2AuthorizationCodeFlow* m_flow = nullptr;
    QOAuthHttpServerReplyHandler* m_handler = nullptr;
    QByteArray m_verifier;
    bool m_done = false;
};
