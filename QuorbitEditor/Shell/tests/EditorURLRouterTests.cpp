/*
 * Sends addresses through EditorURLRouter::handleGetURLEvent and checks which service each one
 * reaches. Harness gives the router callbacks that write to its fields, so a test acts and then
 * compares those records. Sign-in states come from the router's own signInStates(), and a
 * redirect's address can be put together only after its state was issued. Images are fetched from
 * a local server and arrive later, so those tests wait before they read the records.
 */
#include "QuorbitEditor/Shell/EditorURLRouter.h"

#include "Platform/Core/Limits.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Bitmap.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::LocalHttpServer;

namespace {

// Both are handed to the router as its configuration, and the addresses in the tests are built
// from the same constants so that they match.
const QString kGoogleScheme = "com.googleusercontent.apps.123-abc";
const QString kDropboxKey = "testkey";

// Keeps the addresses it was resumed with, so a test can tell a redirect that was taken from one
// that was passed on.
class RecordingFlow final : public AuthorizationFlow {
public:
    explicit RecordingFlow(QString state) : m_state(std::move(state)) {}
    QString state() const override { return m_state; }
    void resumeAuthorizationFlowWithURL(const QUrl& url) override { resumed.append(url); }
    void cancel() override {}
    QList<QUrl> resumed;

private:
    QString m_state;
};

// The router with every service recorded.
struct Harness {
    // The callbacks hold `this`, so a Harness has to stay where it was built.
    Harness() {
        EditorURLRouter::Services services;
        services.forwardToHelper = [this](const QString& url) { forwarded.append(url); };
        services.activateEditor = [this] { ++activations; };
        // Reads the field when the router asks, which lets a test change the status between two
        // addresses.
        services.activeAccountStatus = [this] { return accountStatus; };
        services.signInWithAuthorizationCode =
            [this](const QString& code, const QString& state,
                   std::function<void(bool, const Platform::Error&)> done) {
                codes.append(code);
                states.append(state);
                // Answers before returning, so the outcome of a sign-in can be checked right after
                // handleGetURLEvent().
                done(signInSucceeds, {});
            };
        services.handleDropboxRedirect = [this](const QUrl&) { return dropboxResult; };
        services.authorizeDropboxFromKeychain = [this](const QString& id) {
            authorized.append(id);
        };
        services.showAlert = [this](const QString& title, const QString& text) {
            // Title and text are joined so that one string comparison covers both.
            alerts.append(title + " | " + text);
        };
        services.dismissWaitingForAuthWindow = [this] { ++dismissed; };
        services.beep = [this] { ++beeps; };
        services.openImage = [this](const Platform::Bitmap& bitmap) {
            images.append(bitmap.image().size());
        };
        router = std::make_unique<EditorURLRouter>(
            std::move(services), EditorURLRouter::Configuration{kGoogleScheme, kDropboxKey});
        // A page capture is announced by a notification and not through a service, so it needs an
        // observer to be recorded.
        pageObserver = Platform::NotificationCenter::defaultCenter().addObserver(
            EditorURLRouter::kWebPageCaptureStartNotification, nullptr,
            [this](const Platform::Notification& note) {
                pages.append(
                    note.userInfo.value(EditorURLRouter::kWebPageCaptureURLKey).toString());
            });
    }

    // Waits until the image download of the router ended.
    void settle() {
        // Ends at once when the address started no download.
        TestSupport::waitUntil([this] { return router->runningDownloadCount() == 0; });
        // The condition is never met, so this lasts its full 50 ms and gives a late, unwanted
        // effect time to show up in the records.
        TestSupport::waitUntil([] { return false; }, 50ms);
    }

    std::unique_ptr<EditorURLRouter> router;
    QStringList forwarded;
    int activations = 0;
    // With 1 the router redeems a sign-in code, with 2 it does not.
    int accountStatus = 1;
    bool signInSucceeds = true;
    QStringList codes;
    QStringList states;
    // A user and no error, which is success; a test for a refusal replaces it.
    EditorURLRouter::DropboxRedirectResult dropboxResult{"dbid:42", {}};
    QStringList authorized;
    QStringList alerts;
    int dismissed = 0;
    int beeps = 0;
    QList<QSize> images;
    QStringList pages;
    Platform::ObserverToken pageObserver;
};

// Encodes a real PNG in memory, so the router's decoding is exercised as well.
QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

TEST(EditorURLRouter, SendsEachAddressWhereItBelongs) {
    LocalHttpServer server;
    server.route("/shot.png", {pngOf({7, 5}), "image/png"});
    // One address with its expected effects. Two cases may differ in nothing but the state,
    // because that is what decides between signing in here and forwarding.
    struct Case {
        const char* name;
        bool flowWaits;
        QString url; // "{flow}" and "{ours}" stand for the flow's and an editor-issued state
        bool resumesFlow;
        bool forwarded;
        QStringList codes;
        int pages;
        int images;
    };
    // The server's address is known only at run time, so it is taken before the table is filled.
    const QString png = server.url("/shot.png").toString();
    const Case cases[] = {
        {"the waiting flow takes its redirect, whatever its scheme",
         true,
         "com.korvane.vistrel2019://auth?code=c1&state={flow}",
         true,
         false,
         {},
         0,
         0},
        {"a waiting flow leaves a page alone",
         true,
         "https://example.invalid/page.html",
         false,
         false,
         {},
         1,
         0},
        {"a redirect with another state does not end the flow",
         true,
         "com.korvane.vistrel2019://auth?code=c1&state=forged",
         false,
         true,
         {},
         0,
         0},
        {"the cloud-drive scheme goes to the helper only",
         false,
         kGoogleScheme + ":/oauth2redirect?code=g1&state=s",
         false,
         true,
         {},
         0,
         0},
        {"our scheme with a code and our state signs in here only",
         false,
         "com.korvane.vistrel2019://auth?code=c2&state={ours}",
         false,
         false,
         {"c2"},
         0,
         0},
        {"our scheme with a code of another state is the helper's",
         false,
         "com.korvane.vistrel2019://auth?code=c3&state=helpers",
         false,
         true,
         {},
         0,
         0},
        {"our scheme with a code and no state signs nobody in here",
         false,
         "com.korvane.vistrel2019://auth?code=c4",
         false,
         true,
         {},
         0,
         0},
        {"our scheme without a code",
         false,
         "com.korvane.vistrel2019://open?state={ours}",
         false,
         false,
         {},
         0,
         0},
        {"a page is captured", false, "https://example.invalid/index.html", false, false, {}, 1, 0},
        {"an image opens as a document", false, png, false, false, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new router and new records for each case, so that the counts start at zero and no
        // state is left from the case before.
        Harness h;
        // The state is issued by the router even for the flow, so it is a valid one; being issued
        // is not what makes a redirect the flow's.
        auto flow = std::make_shared<RecordingFlow>(h.router->signInStates().issue());
        if (c.flowWaits)
            h.router->setCurrentAuthFlow(flow);
        QString url = c.url;
        // "{ours}" gets a second state, also issued by the router but not the flow's. Addresses
        // without these marks stay as they are.
        url.replace("{flow}", flow->state()).replace("{ours}", h.router->signInStates().issue());
        h.router->handleGetURLEvent(url);
        h.settle();
        EXPECT_EQ(flow->resumed.size(), c.resumesFlow ? 1 : 0);
        // No flow is left either because none was set or because the redirect used it up; a
        // waiting flow that was not resumed must still be there.
        EXPECT_EQ(h.router->currentAuthFlow() == nullptr, !c.flowWaits || c.resumesFlow);
        // The helper is expected to get the address in fully encoded form, so the expected text is
        // put through QUrl too.
        EXPECT_EQ(h.forwarded, c.forwarded ? QStringList{QUrl(url).toString(QUrl::FullyEncoded)}
                                           : QStringList());
        EXPECT_EQ(h.codes, c.codes);
        EXPECT_EQ(h.pages.size(), c.pages);
        EXPECT_EQ(h.images.size(), c.images);
        EXPECT_EQ(h.beeps, 0);
        // The editor comes to the front once in every case, also when the address goes on to the
        // helper.
        EXPECT_EQ(h.activations, 1);
    }
}

TEST(EditorURLRouter, RedeemsEachSignInOnceAndOnlyForAnAccountThatMay) {
    Harness h;
    bool shareDone = false;
    // Stands for a share that waits for a sign-in. It is expected to be told of success with an
    // empty result and no error.
    h.router->setAuthFlowCompletionBlock(
        [&](const QVariantMap& result, const Platform::Error& error) {
            EXPECT_TRUE(result.isEmpty());
            EXPECT_TRUE(error.isNull());
            shareDone = true;
        });
    const QString state = h.router->signInStates().issue();
    const QString url = "com.korvane.vistrel2019://auth?code=once&state=" + state;

    // The refused attempt must not use up the state: the same address succeeds below once the
    // status is 1.
    h.accountStatus = 2;
    h.router->handleGetURLEvent(url);
    EXPECT_TRUE(h.codes.isEmpty());

    h.accountStatus = 1;
    h.router->handleGetURLEvent(url);
    h.router->handleGetURLEvent(url); // the same redirect again
    EXPECT_EQ(h.codes, QStringList{"once"});
    EXPECT_EQ(h.states, QStringList{state})
        << "the account finds the sign-in's verifier by its state";
    EXPECT_TRUE(shareDone);
    // The block is dropped after its call, so the replay cannot finish the share a second time.
    EXPECT_FALSE(h.router->hasAuthFlowCompletionBlock());
    // Once redeemed the state is no longer ours: a replay goes to the helper, which has no
    // such sign-in either.
    EXPECT_EQ(h.forwarded.size(), 1);
}

TEST(EditorURLRouter, FinishesADropboxSignInItStarted) {
    // The outcome depends on two independent conditions, a waiting share and a state the editor
    // issued; the client's answer matters only when both hold.
    struct Case {
        const char* name;
        bool shareWaits;
        bool ourState;
        QString error; // the client's; empty for success
        QStringList alerts;
        QString userId;
    };
    const Case cases[] = {
        {"success", true, true, "", {}, "dbid:42"},
        {"the client refuses",
         true,
         true,
         "access denied",
         {"Error connecting to Dropbox | access denied"},
         ""},
        {"no share waits", false, true, "", {}, ""},
        {"another state", true, false, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (!c.error.isEmpty())
            h.dropboxResult = {"", {"dropbox", 3, c.error, {}, {}}};
        bool called = false;
        QString userId;
        Platform::Error received;
        if (c.shareWaits)
            h.router->setAuthFlowCompletionBlock(
                [&](const QVariantMap& result, const Platform::Error& e) {
                    called = true;
                    userId = result.value("userId").toString();
                    received = e;
                });
        // The fixed text was not issued by this router, so the redirect counts as someone else's.
        const QString state = c.ourState ? h.router->signInStates().issue() : "elsewhere";
        // Here the state is in the fragment, after "#", and not in the query as in the other
        // sign-ins. The scheme is "db-" followed by the configured key.
        h.router->handleGetURLEvent("db-" + kDropboxKey +
                                    "://2/token#access_token=t&state=" + state);
        EXPECT_EQ(h.alerts, c.alerts);
        EXPECT_EQ(userId, c.userId);
        // The account is authorized with the returned user, and only after success: a refusal
        // leaves the list empty.
        EXPECT_EQ(h.authorized, c.userId.isEmpty() ? QStringList() : QStringList{c.userId});
        // True for the first two cases only. The refusal is among them, since a failed sign-in
        // must also close the waiting window and answer the share.
        const bool handled = c.shareWaits && c.ourState;
        EXPECT_EQ(called, handled);
        EXPECT_EQ(h.dismissed, handled ? 1 : 0);
        EXPECT_EQ(received.message, handled ? c.error : QString());
        // Only a redirect the editor did not start goes on to the helper.
        EXPECT_EQ(h.forwarded.size(), c.ourState ? 0 : 1);
    }
}

TEST(EditorURLRouter, OpensOnlyBoundedHttpImages) {
    LocalHttpServer server;
    // One byte above the limit, so the case sits right at the bound.
    server.route("/big.png",
                 {pngOf({4, 4}), "image/png", 200, LocalHttpServer::Response::Kind::Complete,
                  Platform::Limits::kMaxWebFetchBytes + 1});
    // The name says image while the type and the body say page. It must be refused, and not
    // captured as a page instead.
    server.route("/page.png", {"<html><body>not an image</body></html>", "text/html"});
    // The first 60 bytes hold the PNG signature and header (8 + 25 = 33 bytes) but not the
    // complete image, so the type looks right and only decoding can fail.
    server.route("/broken.png", {pngOf({4, 4}).left(60), "image/png"});
    server.route("/gone.png", {"", "text/plain", 404});
    TestSupport::TemporaryFolder folder;
    // A complete image, so what gets it refused is its file address and not its content.
    TestSupport::writeFile(folder.file("local.png"), pngOf({4, 4}));

    const QString cases[] = {
        server.url("/big.png").toString(),
        server.url("/page.png").toString(),
        server.url("/broken.png").toString(),
        server.url("/gone.png").toString(),
        QUrl::fromLocalFile(folder.file("local.png")).toString(),
        "ftp://127.0.0.1/x.png",
    };
    for (const QString& url : cases) {
        SCOPED_TRACE(url.toStdString());
        Harness h;
        h.router->handleGetURLEvent(url);
        // Waits for the beep because a refusal can come after the download. An assertion is used
        // since the checks below mean nothing before the router has decided.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return h.beeps == 1; }));
        EXPECT_TRUE(h.images.isEmpty());
        EXPECT_TRUE(h.pages.isEmpty());
    }
    // Not even an address: nothing happens.
    Harness h;
    // Unlike the refused images above, text that is no address does not even bring the editor to
    // the front.
    h.router->handleGetURLEvent("not a url at all");
    EXPECT_EQ(h.activations, 0);
    EXPECT_TRUE(h.pages.isEmpty());
}

} // namespace
