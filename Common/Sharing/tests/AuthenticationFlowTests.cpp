// The editor's sign-in side for share plug-ins: the wait panel, the flow started with the
// plug-in's completion, the browser's redirect, and cancelling before and after the start.
#include "Common/Sharing/AuthenticationFlow.h"

#include "Common/VistrelCommon/Windows/WaitingWindowController.h"
#include "TestSupport/TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Records what it is told and does nothing more: it never calls a completion. Whatever the plug-in
// hears in these tests therefore comes from the sign-in object or from a test calling
// `startedWith` by hand.
class RecordingFlow : public KRVSharingAuthFlow {
public:
    void cancel() override { ++cancelled; }
    void resumeAuthorizationFlowWithURL(const QUrl& url) override { resumed << url.toString(); }
    int cancelled = 0;
    QStringList resumed;
};

// The lambdas given to `signIn` capture `this` and use `starts`, `startedWith` and `flow`, so
// those members stay declared above it. Members are destroyed in reverse order, which makes
// `signIn` go before the things its lambdas touch.
struct Fixture {
    std::shared_ptr<RecordingFlow> flow = std::make_shared<RecordingFlow>();
    KRVSharingAuthCompletion startedWith;
    int starts = 0;
    AuthenticationFlow signIn{
        [this](const KRVSharingProfileRef&, KRVSharingAuthCompletion completion) {
            ++starts;
            startedWith = std::move(completion);
            return flow;
        },
        [](const QString&) { return QStringLiteral("Team Drive"); }};
    KRVSharingProfileRef profile =
        std::make_shared<KRVSharingProfile>(KRVSharingProfile{"P", "plugin", {}, {}});
    QStringList told; // what the plug-in's completion heard

    // Asked from a plug-in's thread, as shares do.
    void ask() {
        // The caller is blocked in `join` until the request returns, so the request must not wait
        // for the calling thread's event loop. That is why the panel and the start are awaited
        // afterwards and not expected at once.
        std::thread([this] {
            signIn.authenticationRequiredForProfile(
                profile,
                [this](const QVariantMap& result, const std::optional<KRVSharingError>& error) {
                    // An error is noted as domain and code, such as "Vistrel -3", and a success as
                    // the user's name, so one list shows both outcomes and their order.
                    told << (error ? QStringLiteral("%1 %2").arg(error->domain).arg(error->code)
                                   : result.value("user").toString());
                });
        }).join();
    }
    static bool panelShown() {
        auto* panel = WaitingWindowController::sharedWaitingWindow();
        return panel && panel->window() && panel->window()->isVisible();
    }
};

} // namespace

TEST(AuthenticationFlow,
     ThePanelAsksForTheBrowserTheFlowGetsThePluginsCompletionAndTheRedirectResumesIt) {
    Fixture f;
    f.ask();
    ASSERT_TRUE(TestSupport::waitUntil(&Fixture::panelShown));
    EXPECT_EQ(WaitingWindowController::sharedWaitingWindow()->headerText()->text(),
              QStringLiteral("Sign in required to share to Team Drive"));
    EXPECT_TRUE(WaitingWindowController::sharedWaitingWindow()->messageText()->text().startsWith(
        QStringLiteral("Please go to your browser window to finish signing into your account.")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.starts == 1; }));
    // The flow holds the plug-in's own completion: the plug-in hears the outcome from it.
    f.startedWith({{"user", "ada"}}, std::nullopt);
    EXPECT_EQ(f.told, QStringList{"ada"});

    // The first redirect uses up the wait for one: code=1 reaches the flow, while code=2 is
    // refused and does not appear in `resumed`.
    EXPECT_TRUE(f.signIn.resumeAuthorizationFlowWithURL(QUrl("com.korvane.vistrel2019://?code=1")));
    EXPECT_FALSE(f.signIn.resumeAuthorizationFlowWithURL(QUrl("com.korvane.vistrel2019://?code=2")))
        << "once";
    EXPECT_EQ(f.flow->resumed, QStringList{"com.korvane.vistrel2019://?code=1"});
    f.signIn.authenticationSucceededForProfileDict({});
    ASSERT_TRUE(TestSupport::waitUntil([] { return !Fixture::panelShown(); }));
    EXPECT_FALSE(f.signIn.isWaiting());
}

TEST(AuthenticationFlow, CancelBeforeTheFlowTellsThePluginAndStartsNoneAfterItTellsTheFlowOnly) {
    {
        Fixture f;
        f.ask();
        ASSERT_TRUE(TestSupport::waitUntil(&Fixture::panelShown));
        WaitingWindowController::sharedWaitingWindow()->cancel();
        // Checked without waiting, so the plug-in must have been told within the cancel call
        // itself.
        EXPECT_EQ(f.told, QStringList{"Vistrel -3"});
        EXPECT_FALSE(Fixture::panelShown());
        // The half second passes: no flow starts for a cancelled sign-in.
        EXPECT_FALSE(
            TestSupport::waitUntil([&] { return f.starts > 0; }, std::chrono::milliseconds(1500)));
    }
    Fixture f;
    f.ask();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.starts == 1; }));
    // The flow already runs here, so the cancel goes to it. `RecordingFlow` reports nothing back,
    // which leaves `told` empty; a second message from the sign-in object would show up there.
    f.signIn.cancelWaiting();
    EXPECT_EQ(f.flow->cancelled, 1);
    EXPECT_TRUE(f.told.isEmpty()) << "the flow tells the plug-in itself";
    EXPECT_FALSE(f.signIn.isWaiting());
    EXPECT_FALSE(
        f.signIn.resumeAuthorizationFlowWithURL(QUrl("com.korvane.vistrel2019://?code=1")));
}
