// The cloud account, its sessions and storage against a cloud of the test's own on the local
// server; the tokens in a real secret service on the test's bus.
#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"
#include "Libraries/KRVCloud/KRVAccountMenuController.h"
#include "Libraries/KRVCloud/KRVEnvironment.h"
#include "Libraries/KRVCloud/KRVNetwork.h"
#include "Libraries/KRVCloud/KRVRedirectBuilder.h"
#include "Libraries/KRVCloud/KRVStorage.h"
#include "Libraries/KRVCloud/tests/FakeCloud.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ipc/SecretStore.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;

// Shared by all tests of the process and raised before use, so the first name ends in 1 and no two
// tests meet in one account or keyring entry.
int g_accounts = 0;

// A custom environment on the fake, with a client configuration of a keychain name of its own
// (so every test has an account of its own).
std::shared_ptr<KRVEnvironment> environmentOf(const FakeCloud& cloud, QString* keychain = nullptr) {
    auto environment = KRVEnvironment::customEnvironment(cloud.environmentSettings());
    const QString name =
        QStringLiteral("Korvane Account - Vistrel 2019 - test %1").arg(++g_accounts);
    // The name is handed back so that a test can look up, or plant, the account's entry in the
    // secret store itself.
    if (keychain)
        *keychain = name;
    environment->registerConfiguration(KRVOAuth2ClientConfiguration::configurationWithClientID(
        QStringLiteral("client-1"), QStringLiteral("com.korvane.vistrel2019://"), name, name,
        QStringLiteral("krv.default,krv.plendor.upload.write")));
    return environment;
}

// What the browser does: opens the address and is sent to the redirect the page names.
QUrl browse(const QUrl& url) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // The redirect must not be followed: its Location header, which carries the code and the
    // state, is the result wanted here.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    // The wait is not checked; without an answer there is no Location header and the returned
    // address is empty.
    TestSupport::waitUntil([&] { return reply->isFinished(); }, 10s);
    const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
    reply->deleteLater();
    return location;
}

// Collects the result of one asynchronous call for the test to wait on. The completions hold
// `this`, so the object must outlive the call. `done` is not reset, which is why the tests use a
// fresh one for each request.
struct Outcome {
    std::atomic<bool> done{false};
    bool ok = false;
    Platform::Error error;
    QJsonValue json;
    bool wait() {
        return TestSupport::waitUntil([this] { return done.load(); }, 15s);
    }
    KRVAccount::Completion completion() {
        return [this](bool success, const Platform::Error& failure) {
            // The plain fields are written first and the atomic `done` last, so a thread that sees
            // `done` also sees the result.
            ok = success;
            error = failure;
            done = true;
        };
    }
    KRVAccountHTTPSession::Completion reply() {
        return [this](const QJsonValue& value, const Platform::Error& failure) {
            json = value;
            error = failure;
            // A reply has no success flag of its own; it counts as good when its error is null.
            ok = failure.isNull();
            done = true;
        };
    }
};

// Signs `account` in through the browser's round trip; the redirect it came back with.
QUrl signIn(KRVAccount& account, Outcome& outcome) {
    // A random state keeps one sign-in from being taken for another.
    const QString state = QStringLiteral("state-%1").arg(QRandomGenerator::global()->generate());
    const QUrl back = browse(account.authorizationURLWithState(state));
    // Code and state both come from the redirect, as in a real browser round trip. Nothing is
    // asserted here: callers check `ok`, which stays false if the wait runs out.
    account.signInWithAuthorizationCode(QUrlQuery(back).queryItemValue(QStringLiteral("code")),
                                        QUrlQuery(back).queryItemValue(QStringLiteral("state")),
                                        outcome.completion());
    outcome.wait();
    return back;
}

// Polls for up to 10 seconds, because the status can change after the call that caused it has
// returned.
bool statusBecomes(const KRVAccount& account, int status) {
    return TestSupport::waitUntil([&] { return account.status() == status; }, 10s);
}

} // namespace

// Covers what an environment is made of: the fixed ones by identifier, merging one into another,
// and which hosts a custom one accepts.
TEST(KRVEnvironment, IdentifiersConfigurationsAndCustomHosts) {
    // The three fixed environments and their endpoints; an unknown identifier has none.
    const struct {
        const char* identifier;
        const char* accountHost;
    } fixed[] = {{"live", "account.korvane.com"},
                 {"stage", "account.stage.korvane.com"},
                 {"dev", "account.dev.korvane.com"}};
    for (const auto& each : fixed) {
        const auto environment =
            KRVEnvironment::environmentWithIdentifier(QString::fromLatin1(each.identifier));
        ASSERT_TRUE(environment) << each.identifier;
        EXPECT_EQ(environment->identifier(), QString::fromLatin1(each.identifier));
        EXPECT_EQ(environment->isLiveEnvironment(), QByteArray(each.identifier) == "live");
        EXPECT_EQ(environment->oauth2Endpoint()->tokenURL.host(),
                  QString::fromLatin1(each.accountHost));
        EXPECT_EQ(environment->oauth2Endpoint()->tokenURL.scheme(), QStringLiteral("https"));
        // The client configuration is not in this list: the fixed environments are expected to
        // bring endpoints, while the program registers its own client.
        for (const char* key : {KRVProfileEndpoint::kKey, KRVRedirectHost::kKey,
                                KRVStorageEndpoint::kKey, KRVOAuth2Endpoint::kKey})
            EXPECT_TRUE(environment->isConfigurationRegisteredForKey(QString::fromLatin1(key)))
                << key;
    }
    EXPECT_EQ(KRVEnvironment::environmentWithIdentifier(QStringLiteral("moon")), nullptr);

    // A merge fills in only what is missing.
    KRVEnvironment mine(QStringLiteral("mine"));
    // Registered before the merge, so the stage environment's profile endpoint must not replace
    // it.
    auto ownProfile = std::make_shared<KRVProfileEndpoint>();
    ownProfile->profileURL = QUrl(QStringLiteral("https://own.invalid/me"));
    mine.registerConfiguration(ownProfile);
    mine.mergeUnsetKeysFromEnvironment(*KRVEnvironment::stageEnvironment());
    EXPECT_EQ(mine.profileEndpoint()->profileURL.host(), QStringLiteral("own.invalid"));
    EXPECT_EQ(mine.oauth2Endpoint()->tokenURL.host(), QStringLiteral("account.stage.korvane.com"));
    // The merge can only copy what the source has; the stage environment registers no client
    // configuration, so the key stays unset here as well.
    EXPECT_FALSE(mine.isConfigurationRegisteredForKey(
        QString::fromLatin1(KRVOAuth2ClientConfiguration::kKey)));

    // Custom hosts: https anywhere, http only on this machine.
    const struct {
        const char* account;
        bool accepted;
    } custom[] = {{"https://cloud.invalid", true},
                  {"http://127.0.0.1:8080", true},
                  {"http://localhost:1", true},
                  {"http://[::1]:8080", true},
                  {"http://[::ffff:127.0.0.1]", true},
                  // Address literals that are no loopback: the unspecified ones, plain and
                  // IPv4-mapped.
                  {"http://0.0.0.0", false},
                  {"http://[::]", false},
                  {"http://[::ffff:0.0.0.0]", false},
                  {"http://127.0.0.1.cloud.invalid", false},
                  {"http://cloud.invalid", false},
                  {"ftp://127.0.0.1", false},
                  {"", false}};
    for (const auto& each : custom) {
        const QString host = QString::fromLatin1(each.account);
        Platform::Error error;
        // The storage and library addresses are valid in each round, so the account address alone
        // decides the outcome.
        const auto environment = KRVEnvironment::customEnvironment(
            {{QStringLiteral("accountURL"), host},
             {QStringLiteral("storageURL"), QStringLiteral("https://storage.invalid")},
             {QStringLiteral("libraryURL"), QStringLiteral("https://library.invalid")}},
            &error);
        // Environment and error must agree: an accepted host gives an environment and a null
        // error, a refused one gives no environment and an error that says why.
        EXPECT_EQ(bool(environment), each.accepted) << each.account;
        EXPECT_EQ(error.isNull(), each.accepted) << each.account;
    }
}

TEST(KRVRedirectBuilder, LinksCarryTheTargetAndTheProgramEncoded) {
    // Without a configuration the link carries the target and nothing else.
    const KRVRedirectBuilder plain(nullptr, QStringLiteral("www.korvane.com"));
    EXPECT_EQ(plain.redirectStringWithTarget(QStringLiteral("prodsupport")),
              QStringLiteral("https://www.korvane.com/redirect?target=prodsupport"));
    const KRVRedirectBuilder configured(
        KRVRedirectConfiguration::configurationWithProductIdentifier(
            QStringLiteral("vistrelmac"), QStringLiteral("enu"), QStringLiteral("19.1.8"),
            QStringLiteral("a&b")),
        QStringLiteral("www.korvane.com"));
    // Unencoded, this target would break apart at the ampersand into "a b" and a separate item
    // c=d. The revision "a&b" tests the same for a configured value.
    const QUrl url = configured.redirectURLWithTarget(QStringLiteral("a b&c=d"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded),
              QStringLiteral("a b&c=d"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("product")), QStringLiteral("vistrelmac"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("version")), QStringLiteral("19.1.8"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("revision"), QUrl::FullyDecoded),
              QStringLiteral("a&b"));
    // Exactly target, product, language, version and revision: a delimiter left unencoded would
    // add a sixth item.
    EXPECT_EQ(query.queryItems().size(), 5);
}

// Follows one account through its whole life: the browser address, a foreign redirect, the real
// one, its replay, where the tokens are kept, and signing out.
TEST(KRVAccount, SignsInWithPKCEOnceKeepsTheTokensInTheKeyringOnlyAndSignsOut) {
    // The keyring has to be up before the account is created, since this test expects the tokens
    // to be kept there.
    TestSupport::KeyringDaemon daemon;
    ASSERT_TRUE(daemon.waitUntilReady());
    // Capturing starts before the sign-in, so the log lines of the token exchange are among those
    // searched below.
    TestSupport::LogCapture log;
    FakeCloud cloud;
    QString keychain;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud, &keychain));
    // Nothing is stored under this test's fresh keyring name, so the account has to settle as
    // signed out.
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    EXPECT_EQ(KRVAccount::accountWithConfiguration(account->environment()), account)
        << "one account per configuration";

    // The browser's address: a public client with an S256 challenge and the caller's state.
    const QUrl authorize = account->authorizationURLWithState(QStringLiteral("s-1"));
    const QUrlQuery query(authorize);
    EXPECT_EQ(authorize.path(), QStringLiteral("/oauth2/authorize"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), QStringLiteral("s-1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
              QStringLiteral("S256"));
    // A SHA-256 hash has 256 bits; at 6 bits a character, unpadded base64url needs 43 characters.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("client_secret")));

    // A redirect of a state this account never issued is refused before any request.
    const QUrl back = browse(authorize);
    const QString code = QUrlQuery(back).queryItemValue(QStringLiteral("code"));
    Outcome foreign;
    // The code is genuine and only the state is wrong. The count of 0 exchanges below shows that
    // the refusal came from the account and not from the server.
    account->signInWithAuthorizationCode(code, QStringLiteral("s-other"), foreign.completion());
    ASSERT_TRUE(foreign.wait());
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.error.code, KRVAccount::kUnknownState);
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 0);

    // Its own state redeems the code (the fake checks the verifier against the challenge).
    Outcome first;
    // The refused attempt must have used up neither the code nor the state s-1, since both are
    // needed here.
    account->signInWithAuthorizationCode(code, QStringLiteral("s-1"), first.completion());
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(first.ok) << first.error.description().toStdString();
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedIn));
    EXPECT_EQ(account->userName(), QStringLiteral("Ada Example"));
    EXPECT_EQ(account->emailAddress(), QStringLiteral("ada@example.com"));
    // With a working keyring the sign-in is expected to outlast the run.
    EXPECT_FALSE(account->isKeptForThisRunOnly());

    // The same redirect again signs nobody in.
    Outcome again;
    // The state was used up by the first redemption. The exchange count stays at 1, so the replay
    // never reached the server, which would have refused the used code as well.
    account->signInWithAuthorizationCode(code, QStringLiteral("s-1"), again.completion());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.error.code, KRVAccount::kUnknownState);
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 1);

    // The tokens are in the secret service, in no file of the home folder, in no log line.
    const auto stored = Platform::SecretStore::load(keychain);
    ASSERT_TRUE(stored.has_value());
    const QString token = account->accessToken();
    EXPECT_TRUE(stored->contains(token.toUtf8()));
    // Walks the whole home folder, hidden files included. Files of 4,000,000 bytes or more, and
    // files that cannot be opened, are passed over.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.size() < 4'000'000 && file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(token.toUtf8())) << path.toStdString();
        }
    }
    // The refresh token is not available to the test, but the fake starts each one with
    // "refresh-", so the prefix finds it whatever its number.
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(token) || line.contains(QStringLiteral("refresh-")))
            << line.toStdString();

    // Signing out forgets the tokens here and in the keyring.
    account->signOut();
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    EXPECT_TRUE(account->accessToken().isEmpty());
    // Polled on its own, because the keyring entry may disappear later than the status changes.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return !Platform::SecretStore::load(keychain).has_value(); }, 10s));
}

TEST(KRVAccount, ARefusedRenewalTakesTheNewerSignInTheOtherProgramKeptInsteadOfWipingIt) {
    // A keyring of its own, after the one of the case before: this process's connection to
    // the secret service is renewed on the way.
    TestSupport::KeyringDaemon daemon;
    ASSERT_TRUE(daemon.waitUntilReady());
    FakeCloud cloud;
    QString keychain;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud, &keychain));
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    Outcome signedIn;
    // From here on the account holds access-1 and refresh-1, and the keyring holds the same pair.
    signIn(*account, signedIn);
    ASSERT_TRUE(signedIn.ok) << signedIn.error.description().toStdString();
    cloud.server.handle(QStringLiteral("/api/v1/things"), [&](const FakeCloud::Request& request) {
        // Judges the token at each call, so the same route refuses the account's old token and
        // answers the newer one.
        if (!cloud.authorised(request))
            return FakeCloud::json(401,
                                   {{QStringLiteral("error"), QStringLiteral("invalid_token")}});
        return FakeCloud::json(200, {{QStringLiteral("things"), 3}});
    });
    const auto session = KRVAccountHTTPSession::sessionWithAccount(
        account, cloud.server.url(QStringLiteral("/api/v1")));

    // The other program signed in again: the cloud knows only its tokens, which it kept in the
    // keyring, and this account's tokens are refused, renewal included.
    const QByteArray newer = cloud.tokensOfAnEarlierSignIn();
    // Written past the account, as another program would: the keyring now holds access-2 and
    // refresh-2 while the account still has the first pair in memory.
    ASSERT_TRUE(Platform::SecretStore::store(keychain, newer, keychain));
    Outcome answered;
    // The request with access-1 gets a 401, the renewal with refresh-1 is refused, and the account
    // then has to find access-2 in the keyring and repeat the request with it.
    session->GET(QStringLiteral("things"), {}, answered.reply());
    ASSERT_TRUE(answered.wait());
    EXPECT_TRUE(answered.ok) << answered.error.description().toStdString();
    EXPECT_EQ(answered.json.toObject().value(QStringLiteral("things")).toInt(), 3);
    // The one exchange is the refused renewal; the tokens taken from the keyring need none.
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("refresh_token")), 1);
    EXPECT_EQ(account->status(), KRVAccount::kStatusSignedIn);
    EXPECT_EQ(account->accessToken(), cloud.accessToken());
    // The entry must match byte for byte: the refused renewal may neither delete it nor write the
    // old tokens over it.
    EXPECT_EQ(Platform::SecretStore::load(keychain), std::optional<QByteArray>(newer));

    // Refused with the keyring's own tokens, the renewal signs out and forgets them.
    cloud.refuseRefresh();
    // The account now holds the same tokens as the keyring, so there is no newer sign-in to fall
    // back on when the renewal is refused.
    cloud.expireAccessToken();
    Outcome out;
    session->GET(QStringLiteral("things"), {}, out.reply());
    ASSERT_TRUE(out.wait());
    // The caller gets the refusal of its own request; the token address answers a refused renewal
    // with 400.
    EXPECT_EQ(out.error.code, 401);
    EXPECT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return !Platform::SecretStore::load(keychain).has_value(); }, 10s));
}

// No keyring daemon is started in this test, so the tokens can live only in the account's memory.
TEST(KRVAccount, WithoutAKeyringTheSignInLastsTheRun) {
    FakeCloud cloud;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud));
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    Outcome outcome;
    signIn(*account, outcome);
    ASSERT_TRUE(outcome.ok) << outcome.error.description().toStdString();
    EXPECT_EQ(account->status(), KRVAccount::kStatusSignedIn);
    // The sign-in still succeeds; the flag tells the program that it will not be there at the next
    // start.
    EXPECT_TRUE(account->isKeptForThisRunOnly());
    // A reload (on the main thread, at once) does not forget what only this run holds.
    account->reloadFromKeychain();
    EXPECT_EQ(account->status(), KRVAccount::kStatusSignedIn);

    // Without a client id nothing starts.
    auto unconfigured = KRVEnvironment::customEnvironment(cloud.environmentSettings());
    // Registered with an empty client id. The account can still be made, but its authorization
    // address is empty, so no browser could be opened on it.
    unconfigured->registerConfiguration(KRVOAuth2ClientConfiguration::configurationWithClientID(
        {}, QStringLiteral("com.korvane.vistrel2019://"), QStringLiteral("unconfigured"),
        QStringLiteral("u"), {}));
    EXPECT_TRUE(KRVAccount::accountWithConfiguration(unconfigured)
                    ->authorizationURLWithState(QStringLiteral("s"))
                    .isEmpty());
}

// Runs through the three ends of a 401: the renewal helps, the renewal works but the request is
// still refused, and the renewal itself is refused.
TEST(KRVAccountHTTPSession, RenewsAnExpiredTokenOnceAndSignsOutWhenTheRenewalIsRefused) {
    FakeCloud cloud;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud));
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    Outcome signedIn;
    signIn(*account, signedIn);
    ASSERT_TRUE(signedIn.ok);
    // Counts requests to the library route only; renewals go to the token address and are counted
    // by the fake.
    int calls = 0;
    // Lets the route refuse even a valid token, which separates a refused request from a refused
    // renewal.
    bool alwaysRefuse = false;
    cloud.server.handle(QStringLiteral("/api/v1/things"), [&](const FakeCloud::Request& request) {
        ++calls;
        if (alwaysRefuse || !cloud.authorised(request))
            return FakeCloud::json(401,
                                   {{QStringLiteral("error"), QStringLiteral("invalid_token")}});
        return FakeCloud::json(200, {{QStringLiteral("things"), 3}});
    });
    const auto session = KRVAccountHTTPSession::sessionWithAccount(
        account, cloud.server.url(QStringLiteral("/api/v1")));

    // 401 → one renewal → the request again, answered.
    cloud.expireAccessToken();
    Outcome renewed;
    session->GET(QStringLiteral("things"), {}, renewed.reply());
    ASSERT_TRUE(renewed.wait());
    EXPECT_TRUE(renewed.ok) << renewed.error.description().toStdString();
    EXPECT_EQ(renewed.json.toObject().value(QStringLiteral("things")).toInt(), 3);
    // The refused request and its one repetition.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("refresh_token")), 1);

    // A request refused after its renewal ends with the refusal: no second renewal, no loop.
    alwaysRefuse = true;
    // Reset so that the count below belongs to this request alone.
    calls = 0;
    Outcome refused;
    session->GET(QStringLiteral("things"), {}, refused.reply());
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.error.domain, QString::fromLatin1(KRVNetwork::kHTTPErrorDomain));
    EXPECT_EQ(refused.error.code, 401);
    // Again one request and one repetition. More calls would mean that each refusal starts another
    // renewal.
    EXPECT_EQ(calls, 2);
    // The renewal worked, so the account's tokens are good; a single resource that refuses them is
    // no reason to sign the user out.
    EXPECT_EQ(account->status(), KRVAccount::kStatusSignedIn);

    // A refused renewal signs the account out.
    alwaysRefuse = false;
    cloud.refuseRefresh();
    cloud.expireAccessToken();
    Outcome out;
    session->GET(QStringLiteral("things"), {}, out.reply());
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.error.code, 401);
    EXPECT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
}

// The first half only resolves addresses, so neither a sign-in nor a reachable host is needed for
// it.
TEST(KRVAccountHTTPSession, PathsStayBeneathTheBaseAndCredentialsGoOnlyToSecureAddresses) {
    FakeCloud cloud;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud));
    const auto session = KRVAccountHTTPSession::sessionWithAccount(
        account, QUrl(QStringLiteral("https://library.invalid/api/v1")));
    // Leading slashes are dropped, so a path with two of them becomes a folder beneath the base
    // and not another host. In "a/../../x" the first step up only leaves "a" and the second climbs
    // above the base, so it is refused, as is a complete address.
    const struct {
        const char* path;
        const char* resolved; // empty: refused
    } paths[] = {
        {"destinations", "https://library.invalid/api/v1/destinations"},
        {"/jobs?id=a%20b", "https://library.invalid/api/v1/jobs?id=a%20b"},
        {"captures/me/publishes", "https://library.invalid/api/v1/captures/me/publishes"},
        {"../admin", ""},
        {"a/../../x", ""},
        {"https://evilibrary.invalid/x", ""},
        {"//evilibrary.invalid/x", "https://library.invalid/api/v1/evilibrary.invalid/x"},
    };
    for (const auto& each : paths)
        EXPECT_EQ(session->resolve(QString::fromLatin1(each.path)).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(each.resolved))
            << each.path;

    // Plain http to another machine never gets the token.
    const auto insecure = KRVAccountHTTPSession::sessionWithAccount(
        account, QUrl(QStringLiteral("http://library.invalid/")));
    Outcome outcome;
    insecure->GET(QStringLiteral("x"), {}, outcome.reply());
    ASSERT_TRUE(outcome.wait());
    // The account's own error code is expected, not a network error from a failed connection.
    EXPECT_EQ(outcome.error.code, KRVAccount::kUntrustedAddress);
}

// Gives the session one bad answer after another and checks domain and code of each error. Signing
// in first keeps the account's state from being the cause of a failure.
TEST(KRVAccountHTTPSession, HostileRepliesEndInErrors) {
    FakeCloud cloud;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud));
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    Outcome signedIn;
    signIn(*account, signedIn);
    ASSERT_TRUE(signedIn.ok);
    // The timeouts apply to all requests of the process. They are short here so that the stalled
    // and the silent case end well within the 15 seconds of `Outcome::wait`.
    KRVNetwork::setTimeouts(1500ms, 1500ms);
    using Response = FakeCloud::Response;
    // Builds one reply. Only the first case passes a length of its own, to announce 9 MiB while
    // sending two bytes.
    const auto with = [](int status, QByteArray type, QByteArray body,
                         Response::Kind kind = Response::Kind::Complete, qint64 announced = -1) {
        Response response;
        response.status = status;
        response.contentType = std::move(type);
        response.body = std::move(body);
        response.kind = kind;
        response.announcedLength = announced;
        return response;
    };
    // The domain tells the kinds of failure apart: a reply with an error status carries that
    // status as its code in the HTTP domain, while a reply that is too large, unreadable or
    // missing gets a code of the URL domain.
    const struct {
        const char* name;
        Response response;
        const char* domain;
        qint64 code;
    } cases[] = {
        {"announced too large",
         with(200, "application/json", "{}", Response::Kind::Complete, 9 * 1024 * 1024),
         KRVNetwork::kURLErrorDomain, KRVNetwork::kDataLengthExceedsMaximum},
        {"received too large",
         with(200, "application/json", "[" + QByteArray(9 * 1024 * 1024, ' ') + "]"),
         KRVNetwork::kURLErrorDomain, KRVNetwork::kDataLengthExceedsMaximum},
        {"a page, not JSON", with(200, "text/html", "<html>{}</html>"), KRVNetwork::kURLErrorDomain,
         KRVNetwork::kBadServerResponse},
        {"broken JSON", with(200, "application/json; charset=utf-8", "{\"a\":"),
         KRVNetwork::kURLErrorDomain, KRVNetwork::kBadServerResponse},
        {"a bare number", with(200, "application/json", "42"), KRVNetwork::kURLErrorDomain,
         KRVNetwork::kBadServerResponse},
        {"stalled", with(200, "application/json", "{\"a\":\"bcdefgh\"}", Response::Kind::StallBody),
         KRVNetwork::kURLErrorDomain, KRVNetwork::kTimedOut},
        {"silent", with(200, "application/json", "{}", Response::Kind::NeverAnswer),
         KRVNetwork::kURLErrorDomain, KRVNetwork::kTimedOut},
        {"forbidden", with(403, "application/json", "{\"error\":\"no\"}"),
         KRVNetwork::kHTTPErrorDomain, 403},
        {"server error", with(500, "text/html", "oops"), KRVNetwork::kHTTPErrorDomain, 500},
        {"a redirect elsewhere",
         [] {
             // The redirect has to surface as an error with its own status 302; following it would
             // take the request to a host that the session was not made for.
             Response redirect;
             redirect.status = 302;
             redirect.headers = {"Location: https://evilibrary.invalid/steal"};
             return redirect;
         }(),
         KRVNetwork::kHTTPErrorDomain, 302},
    };
    const auto session = KRVAccountHTTPSession::sessionWithAccount(
        account, cloud.server.url(QStringLiteral("/api/v1")));
    int index = 0;
    for (const auto& each : cases) {
        // Each case has a path of its own, so no reply can be mistaken for that of the case
        // before.
        const QString path = QStringLiteral("/api/v1/case%1").arg(++index);
        cloud.server.route(path, each.response);
        Outcome outcome;
        // Drops the eight characters of "/api/v1/", which the session's base already holds:
        // "/api/v1/case1" is requested as "case1".
        session->GET(path.mid(8), {}, outcome.reply());
        ASSERT_TRUE(outcome.wait()) << each.name;
        EXPECT_EQ(outcome.error.domain, QString::fromLatin1(each.domain)) << each.name;
        EXPECT_EQ(outcome.error.code, each.code) << each.name;
        // An error must not come with a value, so even the readable body of the 403 reply is kept
        // from the caller.
        EXPECT_TRUE(outcome.json.isNull() || outcome.json.isUndefined()) << each.name;
    }
    // Put back for the tests that follow in the same process.
    KRVNetwork::setTimeouts(30s, 60s);
}

// Takes one upload through success and the batch bookkeeping, then four that fail at different
// points.
TEST(KRVStorage, UploadsStreamFromDiskReportProgressAndFailuresReachTheHandler) {
    FakeCloud cloud;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud));
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    Outcome signedIn;
    signIn(*account, signedIn);
    ASSERT_TRUE(signedIn.ok);
    // The class keeps only weak pointers to its storages, so this variable is what keeps the
    // storage alive for the comparison below and the uploads after it.
    const auto storage = KRVStorage::storageForAccount(account);
    EXPECT_EQ(KRVStorage::storageForAccount(account), storage) << "one storage per account";

    TestSupport::TemporaryFolder folder;
    // 3 MiB and 17 bytes, an odd size that fills no whole number of power-of-two blocks.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, which is prime, so a block that was lost, doubled or
    // swapped on the way would show in the comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    const QString file = folder.file(QStringLiteral("shot one.png"));
    TestSupport::writeFile(file, bytes);
    QByteArray received;
    QByteArray contentType;
    cloud.server.handle(
        QStringLiteral("/api/v1/files/shot%20one.png"), [&](const FakeCloud::Request& request) {
            // The content is recorded only for an accepted token, so `received` also proves that
            // the upload was authorised.
            if (!cloud.authorised(request))
                return FakeCloud::json(401, {});
            received = request.body;
            contentType = request.header("Content-Type");
            return FakeCloud::json(201, {{QStringLiteral("id"), QStringLiteral("file-42")}});
        });
    // A remote name with folders keeps its last part only.
    const auto upload = storage->uploadFromFile(file, QStringLiteral("../x/shot one.png"));
    std::atomic<bool> handled{false};
    QString handledID;
    // The upload is already running and may even have ended; the handler is called in either case.
    // It sets `handled` last, so the id is complete once the wait returns.
    upload->setCompletionHandler([&](const QString& id, const Platform::Error&) {
        handledID = id;
        handled = true;
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return handled.load(); }, 20s));
    EXPECT_EQ(handledID, QStringLiteral("file-42"));
    EXPECT_EQ(upload->remoteFileID(), QStringLiteral("file-42"));
    EXPECT_TRUE(upload->error().isNull());
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(contentType, QByteArray("application/octet-stream"));
    // Only the server's named id brings the progress to its total; the sent bytes alone leave it
    // one unit short.
    EXPECT_DOUBLE_EQ(upload->progress()->fractionCompleted(), 1.0);
    EXPECT_TRUE(upload->progress()->isFinished());

    // Kept in the tasks until finished; a batch removes at its commit.
    EXPECT_EQ(storage->tasks().size(), 1);
    storage->beginBatch();
    // While the batch is open this only notes the upload, so the count below is still 1.
    storage->finishTask(upload);
    EXPECT_EQ(storage->tasks().size(), 1);
    storage->commitBatch();
    EXPECT_TRUE(storage->tasks().isEmpty());

    // A failed upload, a refused name and a missing file each reach the handler with an error.
    cloud.server.route(QStringLiteral("/api/v1/files/fails.png"), FakeCloud::json(500, {}));
    // The names ".." and "/" are refused before any request: the first is its own last part, the
    // second has an empty one. The 500 comes from the server and is passed on as the code, and the
    // missing file fails when it is to be opened.
    const struct {
        const char* name;
        QString file;
        const char* remote;
        qint64 code;
    } failures[] = {{"server error", file, "fails.png", 500},
                    {"dot-dot", file, "..", KRVNetwork::kBadURL},
                    {"slash", file, "/", KRVNetwork::kBadURL},
                    {"missing file", folder.file(QStringLiteral("gone.png")), "gone.png",
                     KRVNetwork::kCannotOpenFile}};
    for (const auto& each : failures) {
        const auto failing = storage->uploadFromFile(each.file, QString::fromLatin1(each.remote));
        std::atomic<bool> ended{false};
        Platform::Error error;
        // For the two refused names the upload has ended before this call, so they test the path
        // that delivers a kept result to a late handler.
        failing->setCompletionHandler([&](const QString&, const Platform::Error& failure) {
            error = failure;
            ended = true;
        });
        // The wait also keeps `ended` and `error` alive until the handler has set them.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return ended.load(); }, 10s)) << each.name;
        EXPECT_EQ(error.code, each.code) << each.name;
        EXPECT_TRUE(failing->remoteFileID().isEmpty()) << each.name;
    }
}

TEST(KRVAccountMenuController, TheItemFollowsTheAccountFromSignInToSignOut) {
    FakeCloud cloud;
    const auto account = KRVAccount::accountWithConfiguration(environmentOf(cloud));
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    QAction myAccount(QStringLiteral("My Account"));
    QAction feedback(QStringLiteral("Feedback"));
    const auto controller = KRVAccountMenuController::controllerWithAccount(
        account, nullptr, {&myAccount, &feedback},
        std::make_shared<KRVCloudProfileClient>(account->environment()->profileEndpoint(),
                                                account));
    // Counts the controller's notifications, by which the rest of the program learns that the item
    // has changed.
    int updates = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRVAccountMenuController::kDidUpdateViewsNotification),
        controller.get(), [&](const Platform::Notification&) { ++updates; });
    int signIns = 0;
    controller->setSignInHandler([&] { ++signIns; });

    // This pointer is used to the end of the test: the controller has to change the text and menu
    // of the same action, not replace it.
    QAction* item = controller->profileMenuItem();
    EXPECT_EQ(item->text(), QStringLiteral("Sign In..."));
    EXPECT_EQ(item->menu<QMenu*>(), nullptr);
    // Signed out there is no menu, so a click has to reach the sign-in handler.
    item->trigger();
    EXPECT_EQ(signIns, 1);

    Outcome signedIn;
    signIn(*account, signedIn);
    ASSERT_TRUE(signedIn.ok);
    // The menu is waited for because `signIn` waits only for the account's completion, not for the
    // controller to follow.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return item->menu<QMenu*>() != nullptr; }, 10s));
    EXPECT_EQ(item->text(), QStringLiteral("Ada Example"));
    EXPECT_EQ(controller->currentProfile().email, QStringLiteral("ada@example.com"));
    // Separators become "-", so one list comparison checks order, grouping and text together.
    QStringList titles;
    for (QAction* action : item->menu<QMenu*>()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Ada Example (ada@example.com)"), QStringLiteral("-"),
                           QStringLiteral("My Account"), QStringLiteral("Feedback"),
                           QStringLiteral("-"), QStringLiteral("Sign Out")}));
    EXPECT_GE(updates, 1);
    // The handler is still set, so the unchanged count shows that the controller looks at the
    // account's state when the item is clicked.
    item->trigger();
    EXPECT_EQ(signIns, 1) << "signed in, the item opens its menu only";

    // Remembered because the sign-in has already raised the count; only a further rise shows that
    // signing out was announced too.
    const int before = updates;
    // Sign Out is the last entry, as the list above has just confirmed.
    item->menu<QMenu*>()->actions().last()->trigger();
    ASSERT_TRUE(statusBecomes(*account, KRVAccount::kStatusSignedOut));
    // The account's status is waited for first, the item's text after it, as the controller may
    // follow a little later.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return item->text() == QStringLiteral("Sign In..."); }, 10s));
    EXPECT_EQ(item->menu<QMenu*>(), nullptr);
    EXPECT_GT(updates, before);
    // The name must go along with the menu, so that nothing of the former user remains in the
    // controller.
    EXPECT_TRUE(controller->currentProfileName().isEmpty());
}
