// The Plendor output against a cloud of the test's own on the local server: a share while
// signed out asks for the browser sign-in, then uploads, publishes and names the published
// file's address; what fails or is cancelled on the way; the settings' destination list.
#include "Libraries/KRVCloud/tests/FakeCloudLibrary.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Libraries/KRVSharing/KRVSharingPluginManager.h"
#include "Platform/Desktop/Workspace.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Serves twice: SetUp looks the plug-in up by it, and profile() writes it into each profile it
// makes.
const QString kPlendor = QStringLiteral("com.korvane.shareplugin.Plendor");

// Takes the desktop's place for the test. It starts and ends no process and hands no page to a
// browser; the addresses it is asked to open are kept, so that a test can pick up the sign-in page
// and play the browser itself.
class RecordingWorkspace final : public Platform::Workspace {
public:
    std::optional<qint64> launch(const QString&, const QStringList&, Platform::Error*) override {
        return std::nullopt;
    }
    QList<Platform::RunningProcess> runningProcesses(const QStringList&) override { return {}; }
    bool endProcess(qint64, const QString&, std::chrono::milliseconds, Platform::Error*) override {
        return false;
    }
    bool openUrl(const QUrl& url) override {
        // The test thread polls the list while a share may be opening a page from elsewhere, so
        // both sides take the mutex.
        std::lock_guard lock(mutex);
        opened << url;
        return true;
    }
    void revealFile(const QString&) override {}
    // Gives a copy made under the lock, so the caller can read it while another page is being
    // added.
    QList<QUrl> openedUrls() {
        std::lock_guard lock(mutex);
        return opened;
    }
    std::mutex mutex;
    QList<QUrl> opened;
};

// What one share told its delegate. Use a fresh one per share, because `ends` only counts up.
struct Outcome {
    // A count and not a flag, so that a share that ends twice shows up as 2. Atomic because the
    // tests poll it without the mutex.
    std::atomic<int> ends{0};
    QString result;
    QString reason;
    std::optional<QString> message;
    QList<float> progress;
    std::mutex mutex;
};

// Writes the delegate's calls into an Outcome it only refers to. The Outcome must outlive the
// delegate, and both must outlive the share, which is why the tests wait for an end before they
// leave the scope.
class RecordingDelegate : public KRVSharingProgressDelegate {
public:
    explicit RecordingDelegate(Outcome& outcome) : m_outcome(outcome) {}
    bool shareUpdateProgress(float progress, const KRVSharingProfileRef&,
                             const KRVSharingCaptureInfoRef&, qint64, qint64) override {
        std::lock_guard lock(m_outcome.mutex);
        m_outcome.progress << progress;
        return true;
    }
    void shareCompletedSuccessfully(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                                    const std::optional<QString>& message) override {
        end(QStringLiteral("done"), {}, message);
    }
    void shareFailed(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                     const KRVSharingError& error) override {
        end(QStringLiteral("failed"), error.failureReason, {});
    }
    void shareCancelled(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&) override {
        end(QStringLiteral("cancelled"), {}, {});
    }

private:
    // The three ways to end meet here. The texts are written before `ends` goes up: a test that
    // has seen `ends > 0` reads result, reason and message without the mutex, and would find them
    // half written if the count came first.
    void end(const QString& result, const QString& reason, const std::optional<QString>& message) {
        std::lock_guard lock(m_outcome.mutex);
        m_outcome.result = result;
        m_outcome.reason = reason;
        m_outcome.message = message;
        ++m_outcome.ends;
    }
    Outcome& m_outcome;
};

// The program's side as the sharing manager gives it: the plug-in's flow started with the
// plug-in's completion. The test plays the browser with `browse`.
class ProgramSignIn : public KRVSharingAuthDelegate {
public:
    explicit ProgramSignIn(KRVSharingPlugin& plugin) : m_plugin(plugin) {}
    // Answers in one of two ways: with an error straight away on the calling thread, or by
    // queueing the start of the plug-in's flow, whose completion is then this same callback.
    void authenticationRequiredForProfile(const KRVSharingProfileRef& profile,
                                          KRVSharingAuthCompletion callback) override {
        // Counted before the branch, so a request that is cancelled at once counts as well.
        ++asked;
        if (cancelAtOnce) {
            // The share is expected to take this error as a cancellation: the test that sets
            // `cancelAtOnce` looks for "cancelled" and not "failed".
            callback({}, KRVSharingError{{}, {}, {}, {}, QStringLiteral("Vistrel"), -3});
            return;
        }
        // As the programs do: on the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [this, profile, callback] {
                // Kept so that the test can compare the flow's state and hand it the redirect.
                flow = m_plugin.authFlowWithCompletionHandler(profile, callback);
            },
            Qt::QueuedConnection);
    }
    void authenticationSucceededForProfileDict(const QVariantMap& dict) override {
        succeeded << dict;
    }
    void authenticationFailedForProfile(const KRVSharingProfileRef&,
                                        const KRVSharingError&) override {
        ++failed;
    }

    std::atomic<int> asked{0};
    std::atomic<int> failed{0};
    QList<QVariantMap> succeeded;
    // Plain and not atomic: it is set before the share's thread starts and only read afterwards.
    bool cancelAtOnce = false;
    std::shared_ptr<KRVSharingAuthFlow> flow;

private:
    KRVSharingPlugin& m_plugin;
};

// Sets up the recording workspace, the loaded plug-ins and an environment that points at this
// test's own cloud. Workspace and cloud services are reached through static calls, so each test
// configures them anew and starts with an account that is signed out.
class PlendorOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // In place before the plug-ins load, so that pages opened from here on are recorded and
        // not shown.
        Platform::Workspace::setShared(workspace);
        plugins.loadAllBundles();
        plugin = plugins.pluginForIdentifier(kPlendor);
        ASSERT_TRUE(plugin) << "the Plendor output is built into DefaultPlugins";
        auto environment = KRVEnvironment::customEnvironment(cloud.environmentSettings());
        // One account per keychain name: each test's cloud is an account of its own.
        const QString keychain = QStringLiteral("plendor test %1").arg(cloud.server.url({}).port());
        // The redirect address has a scheme of its own that nothing here has to open: browse()
        // returns the redirect and the test hands it over.
        environment->registerConfiguration(KRVOAuth2ClientConfiguration::configurationWithClientID(
            QStringLiteral("client-1"), QStringLiteral("com.korvane.vistrel2019://"), keychain,
            keychain, QStringLiteral("krv.default")));
        KRVCloudServices::configureWithEnvironment(environment);
        account = KRVCloudServices::activeAccount();
        ASSERT_TRUE(account);
        // The status may settle after the account is handed out. Waiting for it gives the tests a
        // known start, as the first share must find the account signed out.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return account->status() == KRVAccount::kStatusSignedOut; }, 10s));
        capture = work.file(QStringLiteral("shot.png"));
        // Not a real picture, only 90,000 equal bytes under a picture's name. The first test
        // compares the uploaded bytes with this file.
        TestSupport::writeFile(capture, QByteArray(90'000, 'p'));
    }
    void TearDown() override {
        // GoogleTest runs TearDown also when an ASSERT stopped SetUp, and then the account may
        // still be null.
        if (account)
            account->signOut();
        Platform::Workspace::setShared(nullptr);
    }

    // The browser: the authorize page answers with its redirect.
    QUrl browse(const QUrl& page) {
        QNetworkAccessManager manager;
        QNetworkRequest request(page);
        // Redirects are not followed, so the reply stays the authorize page's own answer and its
        // Location header can be read. The header leads to the program's own scheme, which could
        // not be fetched.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = manager.get(request);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // Without a Location header the result is an empty address.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }, 10s));
        // Deletion is put off until later, so the header can still be read in the next line.
        reply->deleteLater();
        return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
    }

    // Only the id varies. An empty one stands for an output whose destination was not chosen.
    KRVSharingProfileRef profile(const QString& destination) {
        return std::make_shared<KRVSharingProfile>(
            KRVSharingProfile{QStringLiteral("P"),
                              kPlendor,
                              {{"destinationID", destination}, {"destinationName", "Team"}},
                              {}});
    }

    // Starts one share on a worker thread, as the sharing manager does.
    std::shared_ptr<KRVSharingShareHandler> share(Outcome& outcome, RecordingDelegate& delegate,
                                                  KRVSharingAuthDelegate* signIn,
                                                  const KRVSharingProfileRef& output,
                                                  KRVSharingCaptureInfoRef& info) {
        // The caller gets the capture info back through `info`, because the share goes on after
        // this function returns and writes the upload's address into it.
        info = std::make_shared<KRVSharingCaptureInfo>();
        info->guid = QStringLiteral("capture-1");
        info->fileURL = capture;
        auto handler = plugin->createShareHandler();
        // Joined at once, so the call must return without waiting for the sign-in. The flow is
        // queued for the main thread, which is blocked here; a call that waited for the browser
        // would hang the test. The join also makes it sound to capture the other arguments by
        // reference.
        std::thread([&, handler] {
            handler->shareCaptureWithAuthDelegate(info, &delegate, signIn, output);
        }).join();
        (void)outcome;
        // Several callers drop the handler at once and still wait for the share's end, so a
        // running share cannot count on its caller to keep the handler alive.
        return handler;
    }

    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    KRVSharingPluginManager plugins{QStringLiteral(DEFAULT_PLUGINS)};
    // Looked up from `plugins` and not deleted here, so it is to be used only while `plugins`
    // exists.
    KRVSharingPlugin* plugin = nullptr;
    FakeCloudLibrary cloud;
    std::shared_ptr<KRVAccount> account;
    TestSupport::TemporaryFolder work;
    QString capture;
};

} // namespace

// Follows one share through the sign-in: ask, authorize page, redirect, token exchange, upload,
// publish. A second share then shows that the account stays signed in.
TEST_F(PlendorOutput, ASignedOutShareSignsInOnceThenUploadsPublishesAndTakesTheSharedAddress) {
    ProgramSignIn signIn(*plugin);
    Outcome outcome;
    RecordingDelegate delegate(outcome);
    KRVSharingCaptureInfoRef info;
    const auto handler = share(outcome, delegate, &signIn, profile(QStringLiteral("d1")), info);
    // Both are needed before going on: the page to browse to, and the flow that takes the
    // redirect.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return signIn.flow && !workspace->openedUrls().isEmpty(); }, 10s));
    EXPECT_EQ(signIn.asked, 1);
    const QUrl page = workspace->openedUrls().first();
    EXPECT_EQ(page.path(), QStringLiteral("/oauth2/authorize"));
    const QUrl back = browse(page);
    ASSERT_FALSE(signIn.flow->state().isEmpty());
    // The server returns the state it was sent. By that value the flow can tell its own redirect
    // from another.
    EXPECT_EQ(QUrlQuery(back).queryItemValue(QStringLiteral("state")), signIn.flow->state());

    // A redirect with another state (a page that opened our address) is not taken.
    QUrl foreign = back;
    // Only the state differs and the code stays valid, so nothing but the state can be the reason
    // for refusing it. It is handed over first, while the flow is still waiting.
    QUrlQuery query(back);
    query.removeAllQueryItems(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), QStringLiteral("not-ours"));
    foreign.setQuery(query);
    signIn.flow->resumeAuthorizationFlowWithURL(foreign);
    // The program lets go of the flow once it handed the redirect over.
    std::exchange(signIn.flow, nullptr)->resumeAuthorizationFlowWithURL(back);
    // The test holds no reference to the flow any more, so the token exchange and the share have
    // to finish without it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.ends > 0; }, 20s));
    ASSERT_EQ(outcome.result, QStringLiteral("done")) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.ends, 1);
    // One exchange for two redirects: the foreign one was turned away before a token was
    // requested.
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 1);
    EXPECT_EQ(account->status(), KRVAccount::kStatusSignedIn);
    ASSERT_EQ(signIn.succeeded.size(), 1);
    EXPECT_EQ(signIn.succeeded.first().value("userName"), cloud.name);
    EXPECT_FALSE(signIn.succeeded.first().contains("accessToken")) << "no token leaves the account";

    {
        // The cloud's records are read under the cloud's own mutex, in a scope that closes before
        // the second share makes it record again.
        std::lock_guard lock(cloud.mutex);
        EXPECT_EQ(cloud.uploaded, TestSupport::readFile(capture));
        const QJsonObject body = QJsonDocument::fromJson(cloud.published).object();
        const QJsonObject request = body.value("PublishRequests").toArray().first().toObject();
        EXPECT_EQ(request.value("DestinationId").toString(), QStringLiteral("d1"));
        EXPECT_EQ(request.value("KorvaneFileId").toString(), QStringLiteral("storage-7"));
    }
    EXPECT_EQ(info->uploadURL, QStringLiteral("https://share.invalid/p/pub-1"));
    EXPECT_EQ(outcome.message.value_or(QString()),
              QStringLiteral("Your capture was published to Team."));
    {
        // Neighbours are compared, and equal values pass: 0.2, 0.5, 0.5 is fine, while 0.5
        // followed by 0.2 fails. The list must not be empty, or the loop would prove nothing.
        std::lock_guard lock(outcome.mutex);
        ASSERT_FALSE(outcome.progress.isEmpty());
        for (qsizetype i = 1; i < outcome.progress.size(); ++i)
            EXPECT_GE(outcome.progress[i], outcome.progress[i - 1])
                << "upload, then publish, never back";
    }

    // Signed in now: the next share asks for nothing.
    Outcome second;
    // A new Outcome, because the first one's `ends` is already 1 and a wait on it would return at
    // once.
    RecordingDelegate secondDelegate(second);
    share(second, secondDelegate, &signIn, profile(QStringLiteral("d1")), info);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.ends > 0; }, 20s));
    EXPECT_EQ(second.result, QStringLiteral("done")) << second.reason.toStdString();
    // Still 1 over both shares, so the second did not ask.
    EXPECT_EQ(signIn.asked, 1);
}

// Each case has an Outcome of its own. The first two run signed out; the table's cases run signed
// in, so that they get past the sign-in to what they are about.
TEST_F(PlendorOutput, ACancelledSignInAMissingDestinationAndARefusedPublishEachEndTheShareOnce) {
    ProgramSignIn signIn(*plugin);
    // Stays set for the whole test. If a later case asked for a sign-in after all, it would end as
    // "cancelled" and fail the check for "failed".
    signIn.cancelAtOnce = true;
    {
        Outcome outcome;
        RecordingDelegate delegate(outcome);
        KRVSharingCaptureInfoRef info;
        share(outcome, delegate, &signIn, profile(QStringLiteral("d1")), info);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.ends > 0; }, 10s));
        EXPECT_EQ(outcome.result, QStringLiteral("cancelled"));
        // Read as soon as the share has ended, so the plug-in must report the failed sign-in
        // before it ends the share.
        EXPECT_EQ(signIn.failed, 1) << "the program closes its wait window";
        // The path ends in the capture's file name. No request for it means that the cancellation
        // came before the upload.
        EXPECT_EQ(cloud.server.requestCount(QStringLiteral("/api/v1/files/shot.png")), 0);
    }
    {
        // No program sign-in to ask: the share says what to do.
        Outcome outcome;
        RecordingDelegate delegate(outcome);
        KRVSharingCaptureInfoRef info;
        share(outcome, delegate, nullptr, profile(QStringLiteral("d1")), info);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.ends > 0; }, 10s));
        EXPECT_EQ(outcome.result, QStringLiteral("failed"));
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("Sign in")))
            << outcome.reason.toStdString();
    }

    // Signed in by hand for the rest.
    std::atomic<bool> signedIn{false};
    // Signs in through the account itself, with no share or flow. The state given to the page is
    // the one handed back with the code.
    const QUrl back = browse(account->authorizationURLWithState(QStringLiteral("st")));
    account->signInWithAuthorizationCode(QUrlQuery(back).queryItemValue(QStringLiteral("code")),
                                         QStringLiteral("st"),
                                         [&](bool ok, const Platform::Error&) { signedIn = ok; });
    // The callback writes to a local variable, so the test has to wait for it here. A refused
    // sign-in leaves the flag false and the wait runs out.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return signedIn.load(); }, 10s));

    // Each case has a single cause: the first has a server that would accept (200) but no
    // destination, the second a valid destination and a server that answers 500.
    const struct {
        const char* name;
        const char* destination;
        int publishStatus;
        const char* reason;
    } cases[] = {
        {"no destination chosen", "", 200, "Choose a destination"},
        {"the publish refused", "d1", 500, "could not be published"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.publishStatus = c.publishStatus;
        Outcome outcome;
        RecordingDelegate delegate(outcome);
        KRVSharingCaptureInfoRef info;
        share(outcome, delegate, &signIn, profile(QString::fromLatin1(c.destination)), info);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.ends > 0; }, 20s));
        EXPECT_EQ(outcome.result, QStringLiteral("failed"));
        EXPECT_TRUE(outcome.reason.contains(QString::fromLatin1(c.reason)))
            << outcome.reason.toStdString();
        // The info is new for each case, so an address here could only come from the failed share.
        EXPECT_TRUE(info->uploadURL.isEmpty());
        // A wait that is meant to run out: it gives a second end 300 ms to turn up, so each
        // passing case takes that long.
        EXPECT_FALSE(TestSupport::waitUntil([&] { return outcome.ends > 1; }, 300ms))
            << "one end only";
    }
}

TEST_F(PlendorOutput, TheSettingsListTheAccountsDestinationsRefreshAndOpenTheAddPage) {
    // The view and the test share this profile object, so a choice in the list can be read from
    // `output` without a save step.
    auto output = profile(QStringLiteral("d2"));
    // Made without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<QWidget> view(plugin->createSettingsView(output, nullptr));
    ASSERT_TRUE(view);
    auto* list = view->findChild<QListWidget*>(QStringLiteral("destinations"));
    ASSERT_TRUE(list);
    // Signed out: a line that says why the list is empty, and nothing to choose.
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Sign in")));
    // Without flags the line cannot be selected, so it cannot be taken for a destination.
    EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);

    std::atomic<bool> signedIn{false};
    const QUrl back = browse(account->authorizationURLWithState(QStringLiteral("st")));
    account->signInWithAuthorizationCode(QUrlQuery(back).queryItemValue(QStringLiteral("code")),
                                         QStringLiteral("st"),
                                         [&](bool ok, const Platform::Error&) { signedIn = ok; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return signedIn.load(); }, 10s));
    view->findChild<QPushButton*>(QStringLiteral("refresh"))->click();
    // Signed out, the list had one line, so a count of two tells the loaded destinations from the
    // hint.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return list->count() == 2; }, 10s));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Team"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Clients"));
    // The profile came with "d2", the second destination. Its id has outlasted the time when the
    // list had nothing to select.
    EXPECT_EQ(list->currentRow(), 1) << "the output's destination is selected";
    // Changes the current row as a click would; both settings must have followed by the next line.
    list->setCurrentRow(0);
    EXPECT_EQ(output->settings.value("destinationID"), QStringLiteral("d1"));
    EXPECT_EQ(output->settings.value("destinationName"), QStringLiteral("Team"));

    view->findChild<QPushButton*>(QStringLiteral("addDestination"))->click();
    // Checked right after the click, without a wait: the page is opened within the click. The list
    // must not be empty before last() is used.
    ASSERT_FALSE(workspace->openedUrls().isEmpty());
    EXPECT_EQ(workspace->openedUrls().last().path(), QStringLiteral("/Destinations/List"));
    // The port shows that the page belongs to this test's cloud and not to a fixed address.
    EXPECT_EQ(workspace->openedUrls().last().port(), cloud.server.url({}).port());
}
