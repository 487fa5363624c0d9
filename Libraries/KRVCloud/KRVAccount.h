#pragma once

#include "Libraries/KRVCloud/KRVEnvironment.h"
#include "Platform/Core/Error.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The user's cloud account of one environment's OAuth client configuration: a public client
// signing in with the authorization code flow and PKCE (S256) in the system browser. The
// tokens live in the desktop's secret service only, under the configuration's keychain name
// (with the profile's name and address); where no secret service runs (or it is locked) they
// last the run. The keyring is asked on its own thread and never holds the caller.
// One account per configuration (`accountWithConfiguration`). Thread-safe; "status" changes
// are announced on the main thread.
class KRVAccount : public QObject, public std::enable_shared_from_this<KRVAccount> {
    Q_OBJECT
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
public:
    enum Status { kStatusUnknown = 0, kStatusSignedOut = 1, kStatusSignedIn = 2 };
    static constexpr const char* kErrorDomain = "com.korvane.KRVAccount";
    enum ErrorCode : qint64 {
        kNotConfigured = 1, // no client id or endpoints
        kUnknownState = 2,  // a redirect this account did not ask for
        kBadTokenReply = 3, // the token reply lacks its tokens
        kNotSignedIn = 4,
        kUntrustedAddress = 5, // credentials only over https (http on this machine)
    };
    // A distributed notification after each sign-in and sign-out ("configuration": the
    // account's configuration identifier): the other program reloads the account.
    static constexpr const char* kAccountDidChangeNotification = "com.korvane.KRVAccount.didChange";

    static std::shared_ptr<KRVAccount>
    accountWithConfiguration(const std::shared_ptr<KRVEnvironment>& environment);
    ~KRVAccount() override;

    std::shared_ptr<KRVEnvironment> environment() const { return m_environment; }
    // Equal for the accounts of one configuration: the keychain name.
    QString accountConfigurationIdentifier() const;

    int status() const;
    QString accessToken() const;
    QString userName() const;
    QString emailAddress() const;
    bool isConfigured() const;
    // After a sign-in: the secret service was not reached, the sign-in lasts this run only.
    bool isKeptForThisRunOnly() const;
    // Why the keyring did not keep this run's sign-in (its error); null while it did or has
    // not answered yet.
    Platform::Error keyringRefusal() const;

    // The browser's address that starts a sign-in. `state` travels with it and must come
    // back with the code; the PKCE verifier is kept for that state alone. Empty without a
    // client id.
    QUrl authorizationURLWithState(const QString& state);
    // Redeems the redirect's code of a state this account issued an address for (once):
    // exchanges it, reads the profile, keeps the tokens. The completion runs on the global
    // queue.
    using Completion = std::function<void(bool ok, const Platform::Error& error)>;
    void signInWithAuthorizationCode(const QString& code, const QString& state,
                                     Completion completion);
    // Forgets the tokens here and in the secret service.
    void signOut();
    // Reads the tokens from the secret service again (after the other program signed in or
    // out, and at the start).
    void reloadFromKeychain();

    // Runs `block` with a current access token, or with an error when signed out.
    void dispatchAuthenticatedBlock(
        std::function<void(const QString& accessToken, const Platform::Error&)> block);
    // Trades the refresh token for new tokens; several callers share one exchange. A refused
    // refresh signs the account out, unless the keyring holds a newer sign-in (the other
    // program's), which is taken instead.
    void refreshAccessToken(const QString& rejectedToken, Completion completion);

signals:
    void statusChanged(int status);

private:
    explicit KRVAccount(std::shared_ptr<KRVEnvironment> environment);
    struct Tokens {
        QString accessToken;
        QString refreshToken;
        QString userName;
        QString email;
        QString userID;
    };
    // Keeps the tokens at once; with `store` also in the keyring, `kept` running once it
    // answered (on the main thread).
    void setTokens(const Tokens& tokens, bool store, std::function<void()> kept = {});
    void clearTokens(bool removeStored);
    void reloadNow();
    // The keyring's tokens, handed to `loaded` on the main thread; none when it holds none.
    void loadStoredTokens(std::function<void(const Tokens&)> loaded) const;
    void announce(int status);
    void postDidChange();
    void
    tokenRequest(const QList<QPair<QString, QString>>& form,
                 std::function<void(bool ok, const Tokens& tokens, const Platform::Error&)> done);

    std::shared_ptr<KRVEnvironment> m_environment;
    mutable std::mutex m_mutex;
    int m_status = kStatusUnknown;
    Tokens m_tokens;
    bool m_runOnly = false;
    Platform::Error m_keyringRefusal;
    QHash<QString, QString> m_verifiers; // state → PKCE verifier
    bool m_refreshing = false;
    std::vector<Completion> m_refreshWaiters;
};
