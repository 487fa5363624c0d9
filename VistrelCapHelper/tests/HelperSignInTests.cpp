// The capture helper's side of a share's sign-in: the wait window at the top right, the
// redirects the editor forwards (only the waiting flow's own state resumes it), a Dropbox
// redirect that ends the wait, and codes of sign-ins the helper never started.
#include "VistrelCapHelper/HelperSignIn.h"

#include "Common/Sharing/AuthenticationFlow.h"
#include "Common/VistrelCommon/Windows/WaitingWindowController.h"
#include "TestSupport/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A flow that talks to no service: it counts cancels, records the URLs that resume it and reports
// one result at most through its completion. Later calls are still counted but tell nothing.
class StatefulFlow : public KRVSharingAuthFlow {
public:
    explicit StatefulFlow(KRVSharingAuthCompletion completion)
        : m_completion(std::move(completion)) {}
    // The state a redirect has to carry for the helper to resume this flow.
    QString state() const override { return QStringLiteral("helper-state-1"); }
    void cancel() override {
        ++cancelled;
        // The fixture writes this error down as "Vistrel -3", its domain and code.
        tell({}, KRVSharingError{{}, {}, {}, {}, QStringLiteral("Vistrel"), -3});
    }
    void resumeAuthorizationFlowWithURL(const QUrl& url) override {
        resumed << url.toString();
        tell({{"userName", "Ada"}}, std::nullopt);
    }
    int cancelled = 0;
    QStringList resumed;

private:
    void tell(const QVariantMap& result, const std::optional<KRVSharingError>& error) {
        // The member is emptied before the completion runs, so a completion that leads back into
        // this flow cannot be told a second time.
        if (auto completion = std::exchange(m_completion, nullptr))
            completion(result, error);
    }
    KRVSharingAuthCompletion m_completion;
};

// Members are built in the order they stand: the sign-in's factory writes to flow, and the helper
// is given the sign-in, so both must come before what uses them.
struct Fixture {
    std::shared_ptr<StatefulFlow> flow;
    AuthenticationFlow signIn{
        [this](const KRVSharingProfileRef&, KRVSharingAuthCompletion completion) {
            // The fixture keeps a share of the flow, so its counters can still be read after the
            // sign-in has let go of it.
            flow = std::make_shared<StatefulFlow>(std::move(completion));
            return flow;
        },
        [](const QString&) { return QStringLiteral("Team Library"); }};
    QStringList forwarded;
    // Forwarded URLs are only listed, and the account service answers with no account.
    HelperSignIn helper{signIn,
                        HelperSignIn::Services{[this](const QString& url) { forwarded << url; },
                                               [] { return std::shared_ptr<KRVAccount>(); }}};
    KRVSharingProfileRef profile =
        std::make_shared<KRVSharingProfile>(KRVSharingProfile{"P", "plugin", {}, {}});
    QStringList told;

    Fixture() { signIn.setPlacement(AuthenticationFlow::Placement::TopRightWindow); }
    void ask() {
        // The request comes from a thread other than the main one. The join only says that the
        // call has returned; the flow may be made later, hence the wait for it below.
        std::thread([this] {
            signIn.authenticationRequiredForProfile(
                profile,
                [this](const QVariantMap& result, const std::optional<KRVSharingError>& error) {
                    // Each outcome adds one line, "Ada" or "Vistrel -3", so comparing the list
                    // also checks that the plug-in was told once.
                    told << (error ? QStringLiteral("%1 %2").arg(error->domain).arg(error->code)
                                   : result.value("userName").toString());
                    // As a share handler does once it knows.
                    if (error)
                        signIn.authenticationFailedForProfile(profile, *error);
                    else
                        signIn.authenticationSucceededForProfileDict(result);
                });
        }).join();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return flow != nullptr; }));
    }
    // The waiting window is shared by the process and may not exist yet, so each step to it is
    // checked for null.
    static bool windowShown() {
        auto* panel = WaitingWindowController::sharedWaitingWindow();
        return panel && panel->window() && panel->window()->isVisible();
    }
};

// Builds a redirect as a browser would hand it over: redirect("someone-else") has the query
// code=c-1&state=someone-else.
QUrl redirect(const char* state, const char* scheme = "com.korvane.vistrel2019") {
    QUrl url(QStringLiteral("%1://").arg(QLatin1String(scheme)));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), QStringLiteral("c-1"));
    query.addQueryItem(QStringLiteral("state"), QLatin1String(state));
    url.setQuery(query);
    return url;
}

} // namespace

TEST(HelperSignIn, OnlyTheWaitingFlowsOwnStateResumesItAndTheWindowStandsTopRight) {
    Fixture f;
    f.ask();
    ASSERT_TRUE(Fixture::windowShown());
    QWidget* window = WaitingWindowController::sharedWaitingWindow()->window();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The centres are compared, so neither the screen's size nor the window's margins matter. In
    // Qt's coordinates y grows downwards, so a smaller y is nearer the top.
    EXPECT_GT(window->frameGeometry().center().x(), screen.center().x());
    EXPECT_LT(window->frameGeometry().center().y(), screen.center().y());

    // Another sign-in's redirect, and one with no state: the flow waits on, nothing redeemed.
    f.helper.handleURLEvent(redirect("someone-else"));
    f.helper.handleURLEvent(QUrl(QStringLiteral("com.korvane.vistrel2019://?code=c-2")));
    EXPECT_TRUE(f.flow->resumed.isEmpty());
    EXPECT_TRUE(f.told.isEmpty());
    // Redirects with the application's own scheme are not passed on to the editor, even when no
    // flow here takes them.
    EXPECT_TRUE(f.forwarded.isEmpty());

    f.helper.handleURLEvent(redirect("helper-state-1"));
    EXPECT_EQ(f.flow->resumed.size(), 1);
    EXPECT_EQ(f.told, QStringList{"Ada"});
    ASSERT_TRUE(TestSupport::waitUntil([] { return !Fixture::windowShown(); }));
    // The same redirect again finds nothing waiting.
    f.helper.handleURLEvent(redirect("helper-state-1"));
    EXPECT_EQ(f.flow->resumed.size(), 1);
}

TEST(HelperSignIn, ADropboxRedirectEndsTheWaitOnceAndGoesOnToTheEditorCancelLeavesNothingPending) {
    {
        // The block ends the first fixture, with its sign-in and helper, before a second one uses
        // the same shared window.
        Fixture f;
        f.ask();
        // The scheme alone decides here: the state "x" is not the flow's, yet the wait ends and
        // the URL is forwarded unchanged.
        f.helper.handleURLEvent(QUrl(QStringLiteral("db-appkey://oauth2/connect?state=x")));
        EXPECT_EQ(f.told, QStringList{"Vistrel -3"}) << "the flow tells its plug-in, once";
        EXPECT_EQ(f.flow->cancelled, 1);
        EXPECT_EQ(f.forwarded, QStringList{"db-appkey://oauth2/connect?state=x"});
        EXPECT_FALSE(f.signIn.isWaiting());
        EXPECT_FALSE(Fixture::windowShown());
        // With nothing waiting the redirect still reaches the editor.
        f.helper.handleURLEvent(QUrl(QStringLiteral("db-appkey://oauth2/connect?state=y")));
        EXPECT_EQ(f.forwarded.size(), 2);
        // The second redirect found no flow to cancel, so the plug-in hears nothing more.
        EXPECT_EQ(f.told.size(), 1);
    }
    Fixture f;
    f.ask();
    // Cancelling from the window takes the same way as the redirect above: the flow is cancelled
    // and itself tells the plug-in.
    WaitingWindowController::sharedWaitingWindow()->cancel();
    EXPECT_EQ(f.flow->cancelled, 1);
    EXPECT_EQ(f.told, QStringList{"Vistrel -3"});
    EXPECT_FALSE(f.signIn.isWaiting());
    EXPECT_FALSE(f.signIn.hasCurrentAuthFlow());
    // A late redirect of the cancelled sign-in: nothing resumes, nothing is redeemed.
    f.helper.handleURLEvent(redirect("helper-state-1"));
    EXPECT_TRUE(f.flow->resumed.isEmpty());
    // A state that no sign-in here issued is refused.
    EXPECT_FALSE(f.signIn.redeemIssuedState(QStringLiteral("someone-else")));
}
