/*
 * Signs a user in with an OAuth 2 authorization code and PKCE, keeps the tokens in memory and in
 * the keyring, and renews them after a server has rejected the access token. A sign-in takes two
 * calls: authorizationURLWithState stores a verifier under a state, and
 * signInWithAuthorizationCode needs that same state to find it again. Both the sign-in and the
 * renewal go through tokenRequest and end in setTokens, while clearTokens is the way back to
 * signed out. Tokens, status and the list of callers waiting for a renewal are shared between
 * threads under m_mutex, which is released before signals or callbacks run. Token changes are
 * moved to the main thread by onMain, and completions run on the global queue.
 */
#include "Libraries/KRVCloud/KRVAccount.h"

#include "Libraries/KRVCloud/KRVNetwork.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/SecretStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <QUrlQuery>

namespace {

Platform::Error accountError(qint64 code, const QString& message) {
    return Platform::Error{QString::fromLatin1(KRVAccount::kErrorDomain), code, message, {}, {}};
}

// The URL alphabet uses '-' and '_' in place of '+' and '/', and the '=' padding is dropped, as
// PKCE asks for both the verifier and its challenge.
QByteArray base64URL(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// 256 random bits: the verifier stays here, its digest goes out with the address.
QString newVerifier() {
    QByteArray bytes(32, Qt::Uninitialized);
    // The buffer starts uninitialized, so the fill has to cover it whole: 32 bytes / 4 = 8 words
    // of 32 bits. A length that is no multiple of 4 would leave the last bytes unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    // 32 bytes become 43 characters without padding, which is the shortest verifier PKCE accepts;
    // fewer random bytes would make it too short.
    return QString::fromLatin1(base64URL(bytes));
}

// Names and values are encoded one by one before they are joined, so a '&' or '=' inside a value
// cannot split the form: the pair (code, "a&b") becomes code=a%26b. An empty list gives an empty
// body.
QByteArray formBody(const QList<QPair<QString, QString>>& form) {
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// On the main thread the task runs at once, before onMain returns; from another thread, or without
// an application object, it is queued. Callers must therefore not hold a lock that the task takes
// as well.
void onMain(std::function<void()> task) {
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        task();
    else
        Platform::DispatchQueue::main()->async(std::move(task));
}

// Held over both the lookup and the insert in accountWithConfiguration, so two threads asking for
// the same key at once get the same account.
std::mutex g_registryMutex;
// The weak pointers let an account die with its last owner. Its entry then stays behind expired,
// and the next request for that key overwrites it.
QHash<QString, std::weak_ptr<KRVAccount>>& registry() {
    static QHash<QString, std::weak_ptr<KRVAccount>> accounts;
    return accounts;
}

// This name is the key of the stored secret and is also sent with the change notification, so
// changing how it is built would leave existing sign-ins unfound. Without a keychain name, an
// environment called "test" gives "KRVAccount - test".
QString identifierOf(const KRVEnvironment& environment) {
    const auto client = environment.oauth2ClientConfiguration();
    return client && !client->keychainName.isEmpty()
               ? client->keychainName
               : QStringLiteral("KRVAccount - ") + environment.identifier();
}

} // namespace

std::shared_ptr<KRVAccount>
KRVAccount::accountWithConfiguration(const std::shared_ptr<KRVEnvironment>& environment) {
    if (!environment)
        return nullptr;
    // Both parts are needed: two environments may share one keychain name and still have to get
    // separate accounts.
    const QString key = environment->identifier() + QLatin1Char('\n') + identifierOf(*environment);
    std::lock_guard lock(g_registryMutex);
    if (auto existing = registry().value(key).lock())
        return existing;
    std::shared_ptr<KRVAccount> account(new KRVAccount(environment));
    registry().insert(key, account);
    // The stored sign-in is loaded here and not in the constructor, because weak_from_this gives
    // an empty pointer until a shared_ptr owns the object. The load is asynchronous, so the
    // returned account may still look signed out until statusChanged arrives.
    account->reloadFromKeychain();
    return account;
}

KRVAccount::KRVAccount(std::shared_ptr<KRVEnvironment> environment)
    : m_environment(std::move(environment)) {}
KRVAccount::~KRVAccount() = default;

QString KRVAccount::accountConfigurationIdentifier() const {
    return identifierOf(*m_environment);
}

// The getters copy one value under the lock and can be called from different threads. Two calls in
// a row may fall on either side of a token change.
int KRVAccount::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

QString KRVAccount::accessToken() const {
    std::lock_guard lock(m_mutex);
    return m_tokens.accessToken;
}

QString KRVAccount::userName() const {
    std::lock_guard lock(m_mutex);
    return m_tokens.userName;
}

QString KRVAccount::emailAddress() const {
    std::lock_guard lock(m_mutex);
    return m_tokens.email;
}

// True from the moment new tokens are set for storing until the keyring confirms them, and it
// stays true when the keyring refuses. While it is true, reloadNow leaves the tokens in memory
// alone.
bool KRVAccount::isKeptForThisRunOnly() const {
    std::lock_guard lock(m_mutex);
    return m_runOnly;
}

// Filled when the keyring turned down the current tokens; a later successful store or clearTokens
// empties it again.
Platform::Error KRVAccount::keyringRefusal() const {
    std::lock_guard lock(m_mutex);
    return m_keyringRefusal;
}

// Callers read the client and both endpoints without a further check once this has returned true.
bool KRVAccount::isConfigured() const {
    const auto client = m_environment->oauth2ClientConfiguration();
    return client && !client->clientID.isEmpty() && m_environment->oauth2Endpoint() &&
           m_environment->profileEndpoint();
}

QUrl KRVAccount::authorizationURLWithState(const QString& state) {
    // An empty URL tells the caller that no sign-in can start; no verifier is stored in that case.
    if (!isConfigured() || state.isEmpty())
        return {};
    const auto client = m_environment->oauth2ClientConfiguration();
    const QString verifier = newVerifier();
    {
        std::lock_guard lock(m_mutex);
        m_verifiers.insert(state, verifier);
    }
    // The digest is taken over the 43 characters of the verifier, not over the 32 raw bytes,
    // because the server repeats the same sum on the text it later receives as code_verifier.
    const QByteArray challenge =
        base64URL(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
    QUrl url = m_environment->oauth2Endpoint()->authorizeURL;
    QUrlQuery query;
    // Values are encoded before they reach QUrlQuery, which leaves a '+' as it is; a server would
    // read that as a space. With this step "a+b" goes out as a%2Bb.
    const auto add = [&query](const char* name, const QString& value) {
        query.addQueryItem(QString::fromLatin1(name),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("response_type", QStringLiteral("code"));
    add("client_id", client->clientID);
    add("redirect_uri", client->redirectURI);
    add("scope", client->scope);
    add("state", state);
    add("code_challenge", QString::fromLatin1(challenge));
    add("code_challenge_method", QStringLiteral("S256"));
    // setQuery replaces the whole query, so parameters already present in the configured
    // authorizeURL do not survive.
    url.setQuery(query);
    return url;
}

// Posts a form to the token endpoint and hands on either tokens or an error. done can run before
// this method returns, when the address is refused, so callers must have released m_mutex. Only
// the two tokens are filled in; the profile fields stay empty for the caller to add.
void KRVAccount::tokenRequest(
    const QList<QPair<QString, QString>>& form,
    std::function<void(bool, const Tokens&, const Platform::Error&)> done) {
    const auto endpoint = m_environment->oauth2Endpoint();
    // Checked before the request is built, since the form carries an authorization code with its
    // verifier or a refresh token.
    if (!endpoint || !KRVEnvironment::isTrustedURL(endpoint->tokenURL)) {
        done(false, {},
             accountError(kUntrustedAddress,
                          QStringLiteral("The sign-in address is not a secure one.")));
        return;
    }
    KRVNetwork::Request request;
    request.method = "POST";
    request.url = endpoint->tokenURL;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Accept", "application/json"}};
    request.body = formBody(form);
    KRVNetwork::send(std::move(request), [done](const KRVNetwork::Reply& reply) {
        if (!reply.error.isNull()) {
            done(false, {}, reply.error);
            return;
        }
        const QJsonObject object = reply.json.toObject();
        Tokens tokens;
        tokens.accessToken = object.value(QStringLiteral("access_token")).toString();
        tokens.refreshToken = object.value(QStringLiteral("refresh_token")).toString();
        // Only a missing access token makes the reply a failure. A missing refresh token is let
        // through, and refreshAccessToken then keeps the one it had.
        if (tokens.accessToken.isEmpty()) {
            done(false, {},
                 accountError(kBadTokenReply,
                              QStringLiteral("The sign-in server gave no access token.")));
            return;
        }
        done(true, tokens, {});
    });
}

// Trades the code for tokens, reads the profile with the new access token, and only then calls
// setTokens. A failure at either request thus leaves an earlier sign-in as it was.
void KRVAccount::signInWithAuthorizationCode(const QString& code, const QString& state,
                                             Completion completion) {
    // The completion may be empty, and otherwise runs on the global queue even for failures found
    // right away, so it never runs inside the caller's own call.
    const auto finish = [completion](bool ok, const Platform::Error& error) {
        if (completion)
            Platform::DispatchQueue::global()->async(
                [completion, ok, error] { completion(ok, error); });
    };
    QString verifier;
    {
        std::lock_guard lock(m_mutex);
        // Taking the verifier out makes each state good for one attempt: a second call with the
        // same state finds nothing and ends in kUnknownState. This holds even if the first attempt
        // failed later on.
        verifier = m_verifiers.take(state);
    }
    if (verifier.isEmpty() || code.isEmpty()) {
        finish(false,
               accountError(kUnknownState, QStringLiteral("This sign-in was not started here.")));
        return;
    }
    const auto client = m_environment->oauth2ClientConfiguration();
    if (!isConfigured()) {
        finish(false, accountError(kNotConfigured,
                                   QStringLiteral("Signing in is not set up in this build.")));
        return;
    }
    const std::weak_ptr<KRVAccount> weak = weak_from_this();
    const QUrl profileURL = m_environment->profileEndpoint()->profileURL;
    tokenRequest(
        {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
         {QStringLiteral("code"), code},
         {QStringLiteral("redirect_uri"), client->redirectURI},
         {QStringLiteral("client_id"), client->clientID},
         {QStringLiteral("code_verifier"), verifier}},
        [weak, finish, profileURL](bool ok, Tokens tokens, const Platform::Error& error) {
            if (!ok) {
                Platform::log("The sign-in failed: %@", error.description());
                finish(false, error);
                return;
            }
            // The access token is about to be sent to this address, so it has to pass the same
            // check as the token endpoint.
            if (!KRVEnvironment::isTrustedURL(profileURL)) {
                finish(false,
                       accountError(kUntrustedAddress,
                                    QStringLiteral("The profile address is not a secure one.")));
                return;
            }
            KRVNetwork::Request request;
            request.url = profileURL;
            request.headers = {{"Authorization", "Bearer " + tokens.accessToken.toUtf8()},
                               {"Accept", "application/json"}};
            KRVNetwork::send(
                std::move(request), [weak, finish, tokens](const KRVNetwork::Reply& reply) mutable {
                    const auto account = weak.lock();
                    if (!account)
                        return;
                    if (!reply.error.isNull()) {
                        Platform::log("The signed-in profile was not read: %@",
                                      reply.error.description());
                        finish(false, reply.error);
                        return;
                    }
                    const QJsonObject profile = reply.json.toObject();
                    tokens.userName = profile.value(QStringLiteral("name")).toString();
                    tokens.email = profile.value(QStringLiteral("email")).toString();
                    tokens.userID = profile.value(QStringLiteral("id")).toString();
                    // The strong pointer keeps the account alive until the main thread has run the
                    // task.
                    onMain([account, tokens, finish] {
                        // Finished once the keyring answered, so that the
                        // caller knows whether the sign-in outlives the run.
                        account->setTokens(tokens, true, [finish] { finish(true, {}); });
                    });
                });
        });
}

// Replaces the whole token set, so callers must fill in the fields they want to keep. The lock is
// closed before announce, because listeners may run at once and call the getters. kept means that
// the keyring has answered, not that it agreed: it also runs after a refusal, and
// isKeptForThisRunOnly tells the two apart.
void KRVAccount::setTokens(const Tokens& tokens, bool store, std::function<void()> kept) {
    {
        std::lock_guard lock(m_mutex);
        m_tokens = tokens;
        m_status = kStatusSignedIn;
        // Until the keyring kept them they are this run's only: a reload meanwhile would
        // read older ones.
        if (store)
            m_runOnly = true;
    }
    announce(kStatusSignedIn);
    if (!store) {
        if (kept)
            kept();
        return;
    }
    const auto client = m_environment->oauth2ClientConfiguration();
    const QJsonObject secret{{QStringLiteral("access_token"), tokens.accessToken},
                             {QStringLiteral("refresh_token"), tokens.refreshToken},
                             {QStringLiteral("name"), tokens.userName},
                             {QStringLiteral("email"), tokens.email},
                             {QStringLiteral("id"), tokens.userID}};
    const QString label = client && !client->serviceName.isEmpty()
                              ? client->serviceName
                              : accountConfigurationIdentifier();
    Platform::SecretStore::storeAsync(
        accountConfigurationIdentifier(), QJsonDocument(secret).toJson(QJsonDocument::Compact),
        label,
        [weak = weak_from_this(), accessToken = tokens.accessToken,
         kept](bool stored, const Platform::Error& error) {
            if (const auto self = weak.lock()) {
                if (!stored)
                    Platform::log("The sign-in is kept for this run only: %@", error.message);
                {
                    std::lock_guard lock(self->m_mutex);
                    // Only the answer for the current tokens may change the flags. If B is set
                    // while the store of A is still pending, A's answer no longer matches and
                    // m_runOnly stays true until B's own answer.
                    if (self->m_tokens.accessToken == accessToken) {
                        self->m_runOnly = !stored;
                        self->m_keyringRefusal = stored ? Platform::Error() : error;
                    }
                }
                // The other program reads the keyring when told: only once it answered.
                self->postDidChange();
            }
            if (kept)
                kept();
        });
}

// With removeStored false only the memory is cleared, as reloadNow needs when the keyring turned
// out to hold no sign-in. With true the stored secret goes too, and other programs are told once
// the keyring has answered, whatever the answer was.
void KRVAccount::clearTokens(bool removeStored) {
    {
        std::lock_guard lock(m_mutex);
        m_tokens = {};
        m_status = kStatusSignedOut;
        m_runOnly = false;
        m_keyringRefusal = {};
    }
    announce(kStatusSignedOut);
    if (!removeStored)
        return;
    Platform::SecretStore::removeAsync(
        accountConfigurationIdentifier(),
        [weak = weak_from_this()](bool removed, const Platform::Error& error) {
            // A keyring that is not available is an expected case and is not logged.
            if (!removed && error.code != Platform::SecretStore::kUnavailable)
                Platform::log("The stored sign-in was not removed: %@", error.message);
            if (const auto self = weak.lock())
                self->postDidChange();
        });
}

// The status is passed along by value, so a queued signal reports the change it was made for even
// if another one has followed.
void KRVAccount::announce(int status) {
    onMain([weak = weak_from_this(), status] {
        if (const auto self = weak.lock())
            emit self->statusChanged(status);
    });
}

// The process id lets a receiver recognize a notification that it posted itself.
void KRVAccount::postDidChange() {
    Platform::DistributedNotificationCenter::defaultCenter().post(
        QString::fromLatin1(kAccountDidChangeNotification),
        {{QStringLiteral("configuration"), accountConfigurationIdentifier()},
         {QStringLiteral("pid"), QCoreApplication::applicationPid()}});
}

void KRVAccount::signOut() {
    onMain([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->clearTokens(true);
    });
}

void KRVAccount::reloadFromKeychain() {
    onMain([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->reloadNow();
    });
}

// The run-only flag is checked twice because the read is asynchronous: once to avoid a needless
// read, and again when the result arrives.
void KRVAccount::reloadNow() {
    {
        std::lock_guard lock(m_mutex);
        // A sign-in of this run only is not in the store; reading it would forget it.
        if (m_runOnly)
            return;
    }
    loadStoredTokens([weak = weak_from_this()](const Tokens& tokens) {
        const auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_mutex);
            // A sign-in came while the keyring was read.
            if (self->m_runOnly)
                return;
        }
        // An empty result means signed out, for instance after another program removed the secret.
        // Neither branch writes to the keyring, since the values just came from there.
        if (tokens.accessToken.isEmpty())
            self->clearTokens(false);
        else
            self->setTokens(tokens, false);
    });
}

void KRVAccount::loadStoredTokens(std::function<void(const Tokens&)> loaded) const {
    // A keyring that does not run holds nothing of ours yet; it is not started for a read.
    Platform::SecretStore::loadAsync(
        accountConfigurationIdentifier(),
        [loaded](const std::optional<QByteArray>& secret, const Platform::Error&) {
            // A missing secret and one that is not valid JSON both end as an empty object, so
            // every field is empty and the caller sees no sign-in.
            const QJsonObject object =
                secret ? QJsonDocument::fromJson(*secret).object() : QJsonObject();
            Tokens tokens;
            tokens.accessToken = object.value(QStringLiteral("access_token")).toString();
            tokens.refreshToken = object.value(QStringLiteral("refresh_token")).toString();
            tokens.userName = object.value(QStringLiteral("name")).toString();
            tokens.email = object.value(QStringLiteral("email")).toString();
            tokens.userID = object.value(QStringLiteral("id")).toString();
            loaded(tokens);
        },
        true);
}

void KRVAccount::dispatchAuthenticatedBlock(
    std::function<void(const QString&, const Platform::Error&)> block) {
    // The token is read at the time of the call, not when the block runs, and its validity is not
    // checked. A block whose request is rejected passes this token to refreshAccessToken.
    const QString token = accessToken();
    Platform::DispatchQueue::global()->async([block, token] {
        if (token.isEmpty())
            block({}, accountError(kNotSignedIn, QStringLiteral("You are not signed in.")));
        else
            block(token, {});
    });
}

// Lets many rejected requests share one renewal. If three calls arrive with the rejected token A,
// the first sends the request and the other two only join m_refreshWaiters; a call still naming A
// after B has arrived succeeds at once. The completion must be callable, as it is not checked
// here.
void KRVAccount::refreshAccessToken(const QString& rejectedToken, Completion completion) {
    QString refreshToken;
    {
        std::lock_guard lock(m_mutex);
        // Another request already brought a new token: use it.
        if (!m_tokens.accessToken.isEmpty() && m_tokens.accessToken != rejectedToken) {
            Platform::DispatchQueue::global()->async([completion] { completion(true, {}); });
            return;
        }
        refreshToken = m_tokens.refreshToken;
        if (refreshToken.isEmpty()) {
            Platform::DispatchQueue::global()->async([completion] {
                completion(false,
                           accountError(kNotSignedIn, QStringLiteral("You are not signed in.")));
            });
            return;
        }
        m_refreshWaiters.push_back(std::move(completion));
        if (m_refreshing)
            return;
        m_refreshing = true;
    }
    const auto client = m_environment->oauth2ClientConfiguration();
    const std::weak_ptr<KRVAccount> weak = weak_from_this();
    // Sent after the lock is released, because the callback can run at once and takes m_mutex
    // itself.
    tokenRequest(
        {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
         {QStringLiteral("refresh_token"), refreshToken},
         {QStringLiteral("client_id"), client ? client->clientID : QString()}},
        [weak, refused = refreshToken](bool ok, Tokens tokens, const Platform::Error& error) {
            const auto account = weak.lock();
            if (!account)
                return;
            // The waiters are taken and m_refreshing is reset under one lock. Otherwise a call
            // arriving in between could join a list that nobody empties any more.
            const auto complete = [account](bool done, const Platform::Error& failure) {
                std::vector<Completion> waiters;
                {
                    std::lock_guard lock(account->m_mutex);
                    waiters.swap(account->m_refreshWaiters);
                    account->m_refreshing = false;
                }
                for (const Completion& waiter : waiters)
                    Platform::DispatchQueue::global()->async(
                        [waiter, done, failure] { waiter(done, failure); });
            };
            // Both the domain and the code count: an HTTP 400 or 401 leads to the keyring check
            // below, while a 503 or a lost connection fails the waiters but leaves the user signed
            // in for a later try.
            if (!ok) {
                Platform::log("The sign-in was not renewed: %@", error.description());
                // A refused refresh token is gone for good; a network failure is not.
                if (error.domain == QLatin1String(KRVNetwork::kHTTPErrorDomain) &&
                    (error.code == 400 || error.code == 401))
                    onMain([account, complete, error, refused] {
                        // The other program may have signed in since these tokens were
                        // read: its sign-in in the keyring is kept and used, not wiped.
                        const auto decide = [account, complete, error,
                                             refused](const Tokens& stored) {
                            // With R1 refused, a keyring holding R2 is a newer sign-in and is
                            // taken over; one holding R1, or nothing, leads to a sign-out.
                            if (!stored.accessToken.isEmpty() && stored.refreshToken != refused) {
                                account->setTokens(stored, false);
                                complete(true, {});
                                return;
                            }
                            account->clearTokens(true);
                            complete(false, error);
                        };
                        bool runOnly = false;
                        {
                            std::lock_guard lock(account->m_mutex);
                            runOnly = account->m_runOnly;
                        }
                        // In this case the keyring may hold an older sign-in, which must not be
                        // taken for a newer one. The empty tokens make decide sign out without
                        // reading it.
                        if (runOnly)
                            decide(Tokens());
                        else
                            account->loadStoredTokens(decide);
                    });
                else
                    complete(false, error);
                return;
            }
            onMain([account, tokens, complete]() mutable {
                {
                    std::lock_guard lock(account->m_mutex);
                    // A server may leave out the refresh token when the old one stays valid.
                    // Storing the empty value would make the next renewal end in kNotSignedIn.
                    if (tokens.refreshToken.isEmpty())
                        tokens.refreshToken = account->m_tokens.refreshToken;
                    // The token reply brings no profile, and setTokens replaces everything, so
                    // name, address and id are carried over first.
                    tokens.userName = account->m_tokens.userName;
                    tokens.email = account->m_tokens.email;
                    tokens.userID = account->m_tokens.userID;
                }
                account->setTokens(tokens, true);
                // The waiters do not wait for the keyring: the new token is already in memory, so
                // accessToken gives it to their repeated requests.
                complete(true, {});
            });
        });
}
