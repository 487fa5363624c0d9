// Google Drive import against stand-ins on this machine: a local HTTP server for Drive's
// endpoints and a keyring daemon of the test's own on its private session bus.
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/Import/GoogleDriveSignIn.h"
#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QUrlQuery>

#include <atomic>
#include <optional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Manager = GoogleImportBrowserManager;

namespace {

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The keyring's accounts, once it answered.
QList<Manager::Account> storedAccounts() {
    // The optional tells an answer of no accounts from no answer yet. If nothing arrives in 20
    // seconds the caller gets an empty list, so its check of the size fails instead of the test
    // waiting for ever.
    std::optional<QList<Manager::Account>> accounts;
    Manager::getAccountsFromKeychain([&](const QList<Manager::Account>& got) { accounts = got; });
    TestSupport::waitUntil([&] { return accounts.has_value(); }, 20s);
    return accounts.value_or(QList<Manager::Account>());
}

// Whether the keyring kept the account, once it answered.
bool saved(const Manager::Account& account) {
    // Three outcomes are folded into two here: a refusal and a missing answer both come back as
    // false, and only a confirmed store gives true.
    std::optional<bool> stored;
    Manager::saveTokenToKeychain(account,
                                 [&](bool done, const Platform::Error&) { stored = done; });
    TestSupport::waitUntil([&] { return stored.has_value(); }, 20s);
    return stored.value_or(false);
}

} // namespace

TEST(GoogleDriveImport, TheExtensionIsShortLettersAndDigitsElseFromTheTypeElseFromTheName) {
    // The fields are id, name, type, the reported extension, the link and the export type. Case 6
    // shows the order of the sources: the reported "png/../../evil" holds more than letters and
    // digits, so it is refused as a whole rather than trimmed, and the answer is "jpeg" from the
    // type, not the "png" of the name. Case 3 shows that an export type decides over the file's
    // own type. In case 8 neither the type nor the name's "sh;rm" will do, so the result is empty.
    const struct {
        Manager::DriveFile file;
        const char* extension;
    } cases[] = {
        {{"1", "a.png", "image/png", "png", {}, {}}, "png"},
        {{"2", "picture", "IMAGE/PNG", "", {}, {}}, "png"},
        {{"3", "Slides", "application/vnd.google-apps.drawing", "", {}, "image/jpeg"}, "jpeg"},
        {{"4", "clip.mov", "video/quicktime", "", {}, {}}, "mov"},
        {{"5", "x.gif", "image/gif", "toolongextension", {}, {}}, "gif"},
        // What Drive reports is outside input: nothing of it may change the download's path.
        {{"6", "a.png", "image/jpeg", "png/../../evil", {}, {}}, "jpeg"},
        {{"7", "folder/inner.tiff", "image/tiff", "", {}, {}}, "tiff"},
        {{"8", "a%2F..%2Fb.sh;rm", "application/octet-stream", "", {}, {}}, ""},
        {{"9", "noextension", "application/octet-stream", "", {}, {}}, ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(Manager::extensionForFile(each.file), QString::fromLatin1(each.extension))
            << each.file.id.toStdString();
}

TEST(GoogleDriveImport, TheWindowShowsTheMeanOfTheDownloadsStillRunning) {
    QList<double> shown;
    int closed = 0;
    // Only the two services this path calls are set. The manager is fed progress directly, with no
    // download behind it, so the paths are mere keys.
    Manager::Services services;
    services.updateProgress = [&](double percent) { shown.append(percent); };
    services.closeProgress = [&] { ++closed; };
    Manager manager(services);
    // The mean moves from 50 to (50 + 100) / 2 = 75 and then to (50 + 100 + 0) / 3 = 50. A
    // download at 0 percent counts as much as the others.
    manager.updateProgress(50, QStringLiteral("/a"));
    manager.updateProgress(100, QStringLiteral("/b"));
    manager.updateProgress(0, QStringLiteral("/c"));
    // last() needs a list that is not empty, hence the assertion. Only the latest value is
    // compared, so the manager is free to report steps between.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_DOUBLE_EQ(shown.last(), 50);
    // The finished download leaves the mean altogether: (50 + 0) / 2 = 25. Were its 100 still
    // counted, the window would stay at 50.
    manager.endProgressForURL(QStringLiteral("/b"));
    EXPECT_DOUBLE_EQ(shown.last(), 25);
    EXPECT_EQ(closed, 0);
    // With "/a" gone "/c" still runs, so the window has to stay. It closes when the last path
    // ends, and once, not once for each download.
    manager.endProgressForURL(QStringLiteral("/a"));
    manager.endProgressForURL(QStringLiteral("/c"));
    EXPECT_EQ(closed, 1);
}

TEST(GoogleDriveImport, AccountsArePrunedAndSignInsAreStoredOnceInTheKeyring) {
    TestSupport::KeyringDaemon keyring;
    // The stores below go straight to the keyring, so it must answer before the first of them.
    ASSERT_TRUE(keyring.waitUntilReady());
    // One string serves as the item's name in the keyring and as the entry in the defaults' list,
    // which is what lets the manager go from the list to the items.
    const auto name = [](const char* email) {
        return Manager::keychainItemName(QString::fromLatin1(email));
    };
    // These items are written past the manager, so the list and the keyring can be made to
    // disagree. The item of b exists but holds no refresh token, which is not the same case as c,
    // whose item is missing.
    ASSERT_TRUE(
        Platform::SecretStore::store(name("a@example.com"), R"({"refresh_token":"r-a"})", {}));
    ASSERT_TRUE(
        Platform::SecretStore::store(name("b@example.com"), R"({"access_token":"only"})", {}));
    ASSERT_TRUE(
        Platform::SecretStore::store(name("d@example.com"), R"({"refresh_token":"r-d"})", {}));
    // Listed: a, b without a refresh token, a again, c with no item at all, d, and a name of
    // another kind.
    defaults().setObject(QStringList{name("a@example.com"), name("b@example.com"),
                                     name("a@example.com"), name("c@example.com"),
                                     name("d@example.com"), QStringLiteral("other")},
                         key(Manager::kAccountListKey));
    // Of six entries two remain: the first a and d. The entry b fails for want of a refresh token,
    // the second a is a duplicate, c has no item and "other" is no account's name.
    const QList<Manager::Account> accounts = storedAccounts();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].email, QStringLiteral("a@example.com"));
    EXPECT_EQ(accounts[1].email, QStringLiteral("d@example.com"));
    // Reading has a side effect: the pruned list is written back, in the order the names had, so
    // the dropped entries are not looked up again next time.
    EXPECT_EQ(defaults().stringArrayForKey(key(Manager::kAccountListKey)),
              (QStringList{name("a@example.com"), name("d@example.com")}));

    // Signing in again replaces the authorization and lists the name once.
    ASSERT_TRUE(saved({QStringLiteral("a@example.com"), R"({"refresh_token":"r-a2"})"}));
    // The name was listed already, so a plain append would make the count 2.
    EXPECT_EQ(
        defaults().stringArrayForKey(key(Manager::kAccountListKey)).count(name("a@example.com")),
        1);
    // The item under the same name is overwritten, so the earlier "r-a" can no longer be loaded.
    EXPECT_EQ(Platform::SecretStore::load(name("a@example.com")).value_or(QByteArray()),
              QByteArray(R"({"refresh_token":"r-a2"})"));
    // A new account goes to the end; signing out takes its item and its name.
    ASSERT_TRUE(saved({QStringLiteral("e@example.com"), R"({"refresh_token":"r-e"})"}));
    EXPECT_EQ(defaults().stringArrayForKey(key(Manager::kAccountListKey)).last(),
              name("e@example.com"));
    Manager::didSignOut(QStringLiteral("a@example.com"));
    // didSignOut takes no callback that would tell when the item is gone, so the keyring is
    // polled.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return !Platform::SecretStore::load(name("a@example.com")).has_value(); }, 20s));
    // The others keep their order when a name is taken out from the front.
    EXPECT_EQ(defaults().stringArrayForKey(key(Manager::kAccountListKey)),
              (QStringList{name("d@example.com"), name("e@example.com")}));
    // The authorizations stay out of the editor's defaults.
    defaults().synchronize();
    // The file itself is read, not single keys, so a token written under an unexpected key would
    // show as well. The account e is still signed in at this point, so its token is a live one
    // that could have been written.
    QFile stored(defaults().filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("r-e"));
}

TEST(GoogleDriveImport, FilesDownloadAtOnceToFreshNamesAndFailuresEndInOneAlert) {
    TestSupport::LocalHttpServer drive;
    // The bodies differ in length and content, so a download saved under the other's name is
    // caught when the contents are compared below. The explicit lengths cover just the leading
    // signature bytes.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300000, 'p');
    const QByteArray jpeg = QByteArray("\xff\xd8\xff", 3) + QByteArray(2000, 'j');
    // An ordinary file is fetched with alt=media. A Google drawing has no bytes of its own to
    // fetch and goes through the export endpoint, with the wanted type in the query. A request in
    // any other form would miss these routes.
    drive.route(QStringLiteral("/drive/v3/files/A?alt=media"), {png, "image/png"});
    drive.route(QStringLiteral("/drive/v3/files/B/export?mimeType=image/jpeg"),
                {jpeg, "image/jpeg"});
    // The two failures have different statuses, 500 and 403, yet both have to end in the same
    // single alert.
    TestSupport::LocalHttpServer::Response broken;
    broken.status = 500;
    broken.body = "no";
    drive.route(QStringLiteral("/drive/v3/files/C?alt=media"), broken);
    TestSupport::LocalHttpServer::Response denied;
    denied.status = 403;
    denied.body = "denied";
    drive.route(QStringLiteral("/drive/v3/files/D?alt=media"), denied);
    // The manager adds "/files/..." to this base, so it must be in place before the downloads are
    // asked for.
    defaults().setObject(drive.url(QStringLiteral("/drive/v3")).toString(),
                         key(Manager::kDriveEndpointKey));

    TestSupport::TemporaryFolder folder;
    QStringList imported;
    QList<QByteArray> contents;
    QList<Platform::Error> errors;
    bool windowShown = false;
    bool windowClosed = false;
    Manager::Services services;
    services.downloadFolder = folder.path();
    // The contents are read inside the callback, so the file must be complete on disk by the time
    // it is handed over. Both lists grow together: index i in each means the same file.
    services.importFile = [&](const QString& path) {
        imported.append(path);
        QFile file(path);
        contents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return true;
    };
    services.showError = [&](const Platform::Error& error) { errors.append(error); };
    services.showProgress = [&](const QString& message) {
        windowShown = message == QStringLiteral("Downloading...");
    };
    services.closeProgress = [&] { windowClosed = true; };
    // The services refer to the locals above. As these are declared before the manager, they are
    // destroyed after it.
    Manager manager(services);
    bool finished = false;
    // A and B arrive, C and D fail. The counts are checked in the slot because the signal is the
    // only place that gives them.
    QObject::connect(&manager, &Manager::downloadsFinished, [&](int succeeded, int failed) {
        finished = true;
        EXPECT_EQ(succeeded, 2);
        EXPECT_EQ(failed, 2);
    });
    // The capture starts before the downloads, so the log lines written while the requests are set
    // up are covered too.
    TestSupport::LogCapture log;
    // The files' own links name the stand-in server too; the downloads go through its files
    // endpoint.
    const auto link = [&](const char* id) {
        return drive.url(QStringLiteral("/file/%1").arg(QLatin1String(id))).toString();
    };
    manager.downloadFiles(
        {{"A", "Photo.png", "image/png", "png", link("a"), {}},
         {"B", "Drawing", "application/vnd.google-apps.drawing", "", {}, "image/jpeg"},
         {"C", "Broken.png", "image/png", "png", link("c"), {}},
         {"D", "Denied.png", "image/png", "png", link("d"), {}}},
        QStringLiteral("secret-access-token"));
    // The window is up when downloadFiles returns, before the event loop has delivered a reply.
    EXPECT_TRUE(windowShown);
    // All four are asked for before any has ended.
    EXPECT_TRUE(manager.downloadsRunning());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished; }, 20s));
    EXPECT_TRUE(windowClosed);

    ASSERT_EQ(imported.size(), 2);
    QSet<QString> suffixes;
    for (int i = 0; i < imported.size(); ++i) {
        // Each file lies directly in the folder: neither its name nor its type has added a
        // directory.
        EXPECT_EQ(QFileInfo(imported[i]).absolutePath(),
                  QFileInfo(folder.path()).absoluteFilePath());
        // The downloads run side by side, so the order of arrival is not fixed. The suffix, not
        // the index, picks the expected body, and a set compares the suffixes.
        suffixes.insert(QFileInfo(imported[i]).suffix());
        EXPECT_EQ(contents[i],
                  QFileInfo(imported[i]).suffix() == QLatin1String("png") ? png : jpeg);
    }
    EXPECT_EQ(suffixes, (QSet<QString>{"png", "jpeg"}));
    EXPECT_NE(imported[0], imported[1]);
    // Nothing of the failed downloads is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    // Two failures give one alert with the totals, not an alert for each file.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].message, QStringLiteral("2 of 4 files could not be downloaded"));
    // Every request carried the token, and the token reached no log line.
    const auto requests = drive.requestLog();
    // Four files make four requests: a failed download is not asked for again, and an export needs
    // no request beforehand.
    ASSERT_EQ(requests.size(), 4);
    for (const auto& request : requests)
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer secret-access-token"))
            << request.target.toStdString();
    // The log names a failed file by its own link, not by the address it was fetched from, so a
    // reader of the log can find the file.
    EXPECT_TRUE(log.contains(link("c")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret-access-token")));
}

TEST(GoogleDriveImport, ASignInComesBackToThisComputerAndIsRefusedOnAWrongStateOrAnError) {
    // The authorization endpoint sends the browser back to the redirect address with a code
    // (and the state it was given, or another); the token endpoint answers with tokens.
    TestSupport::LocalHttpServer google;
    // The test changes this between sign-ins while the server's handlers read it. Being atomic, it
    // can be shared even where the handlers run on another thread.
    std::atomic<int> mode{0}; // 0 as Google does, 1 another state, 2 a refused token request
    google.handle(QStringLiteral("/o/oauth2/v2/auth"),
                  [&](const TestSupport::LocalHttpServer::Request& request) {
                      // The return address comes out of the request, since the port the sign-in
                      // listens on is not known to the test beforehand.
                      QUrl back(request.queryValue(QStringLiteral("redirect_uri")));
                      QUrlQuery query;
                      query.addQueryItem(QStringLiteral("code"),
                                         QStringLiteral("4/code-from-google"));
                      query.addQueryItem(QStringLiteral("state"),
                                         mode == 1 ? QStringLiteral("forged")
                                                   : request.queryValue(QStringLiteral("state")));
                      back.setQuery(query);
                      TestSupport::LocalHttpServer::Response response;
                      response.status = 302;
                      // The encoded form keeps the code and state valid in a header. The slash in
                      // the code has to survive this trip and the later form post.
                      response.headers = {"Location: " + back.toEncoded()};
                      return response;
                  });
    // The email stands nowhere else in the answers, so the account's name can only come from here:
    // the middle of three parts joined by dots, which is JSON in the URL form of base64 without
    // padding.
    const QByteArray payload =
        QJsonDocument(QJsonObject{{"email", "someone@example.com"}}).toJson(QJsonDocument::Compact);
    const QByteArray idToken =
        "e30." + payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
        ".signature";
    google.handle(QStringLiteral("/token"), [&](const TestSupport::LocalHttpServer::Request&) {
        TestSupport::LocalHttpServer::Response response;
        response.contentType = "application/json";
        if (mode == 2) {
            response.status = 400;
            response.body = R"({"error":"invalid_grant"})";
        } else {
            // The string pieces join into one JSON object, with the ID token put between the last
            // two.
            response.body =
                R"({"access_token":"access-now","refresh_token":"refresh-later","expires_in":3600,)"
                R"("token_type":"Bearer","id_token":")" +
                idToken + R"("})";
        }
        return response;
    });
    defaults().setObject(google.url(QStringLiteral("/o/oauth2/v2/auth")).toString(),
                         key(Manager::kAuthorizationEndpointKey));
    defaults().setObject(google.url(QStringLiteral("/token")).toString(),
                         key(Manager::kTokenEndpointKey));

    // A foreign state stops the sign-in before any token request, and neither signal is sent. A
    // refused token request is reported through failed. So the second case expects both flags
    // false and a count of 0.
    const struct {
        int mode;
        bool signedIn;
        bool failed;
        int tokenRequests;
    } cases[] = {{0, true, false, 1}, {1, false, false, 0}, {2, false, true, 1}};
    for (const auto& each : cases) {
        mode = each.mode;
        // The server lives through all three cases and its log keeps growing, so the requests of
        // one case are those after this mark.
        const qsizetype logBefore = google.requestLog().size();
        // The browser: follows the authorization page's redirect to this computer.
        QNetworkAccessManager browser;
        bool browserDone = false;
        GoogleDriveSignIn::Services services;
        services.openBrowser = [&](const QUrl& url) {
            QNetworkRequest request(url);
            // Following the redirect is what carries the code to the sign-in's own listener.
            // Without it the browser would stop at the 302 and no code would arrive.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply* reply = browser.get(request);
            // The reply is deleted later, not here, because it is still emitting the signal that
            // this lambda handles.
            QObject::connect(reply, &QNetworkReply::finished, [&browserDone, reply] {
                browserDone = true;
                reply->deleteLater();
            });
            return true;
        };
        GoogleDriveSignIn signIn(services);
        std::optional<Manager::Account> account;
        QString accessToken;
        std::optional<Platform::Error> failure;
        QObject::connect(&signIn, &GoogleDriveSignIn::signedIn,
                         [&](const Manager::Account& made, const QString& token) {
                             account = made;
                             accessToken = token;
                         });
        QObject::connect(&signIn, &GoogleDriveSignIn::failed,
                         [&](const Platform::Error& error) { failure = error; });
        // Captured afresh for each case, so the check for secrets covers the refused sign-ins as
        // well.
        TestSupport::LogCapture log;
        ASSERT_TRUE(signIn.start());
        EXPECT_EQ(signIn.redirectUrl().host(), QStringLiteral("127.0.0.1"));
        // The browser being done means only that the local page was answered. Where a token
        // request is due its result comes later, so an account or a failure is waited for too. In
        // the case with a foreign state neither ever comes, and waiting for one would use up the
        // 20 seconds.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return browserDone && (each.tokenRequests == 0 || account || failure); }, 20s))
            << each.mode;
        // One more turn for events already queued, so a signal that should not come has its chance
        // to show up before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(account.has_value(), each.signedIn) << each.mode;
        EXPECT_EQ(failure.has_value(), each.failed) << each.mode;

        const auto requests = google.requestLog().mid(logBefore);
        ASSERT_FALSE(requests.isEmpty());
        // The authorization page always comes first, as the code needed for a token request is
        // handed out only there.
        const auto& authorization = requests.first();
        EXPECT_EQ(authorization.queryValue(QStringLiteral("code_challenge_method")),
                  QStringLiteral("S256"));
        EXPECT_TRUE(authorization.queryValue(QStringLiteral("scope"))
                        .contains(QStringLiteral("drive.readonly")));
        int tokenRequests = 0;
        for (const auto& request : requests) {
            if (request.path() != QStringLiteral("/token"))
                continue;
            ++tokenRequests;
            const QUrlQuery body(QString::fromUtf8(request.body));
            // The verifier goes only to the token endpoint, and it is the one hashed before.
            const QByteArray verifier =
                body.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded).toLatin1();
            // 43 characters is the shortest verifier that PKCE allows.
            EXPECT_GE(verifier.size(), 43);
            // Hashing the verifier again must give the challenge sent at the start, which ties the
            // token request to this very sign-in.
            EXPECT_EQ(GoogleDriveSignIn::codeChallenge(verifier),
                      authorization.queryValue(QStringLiteral("code_challenge")).toLatin1());
            EXPECT_EQ(body.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
                      QStringLiteral("4/code-from-google"));
        }
        EXPECT_EQ(tokenRequests, each.tokenRequests) << each.mode;
        if (account) {
            EXPECT_EQ(account->email, QStringLiteral("someone@example.com"));
            EXPECT_EQ(accessToken, QStringLiteral("access-now"));
            // The refresh token travels inside the account's authorization, the part that goes to
            // the keyring, while the access token is handed over separately in the signal.
            EXPECT_EQ(QJsonDocument::fromJson(account->authorization)
                          .object()
                          .value("refresh_token")
                          .toString(),
                      QStringLiteral("refresh-later"));
        }
        for (const char* secret : {"access-now", "refresh-later", "code-from-google"})
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret;
    }
}
