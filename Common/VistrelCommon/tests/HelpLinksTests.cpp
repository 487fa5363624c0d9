/*
 * Checks where help requests lead, how redirect links are built, and how the scrolling-capture
 * onboarding window and the font fallback behave. The launcher takes its reachability test, its
 * opener and the path of the offline document from outside, so the tests steer the first and
 * record what the second receives without opening a browser. Links are built from a host kept in
 * the user defaults, and the onboarding window sends its help request through the shared launcher.
 * Both are process-wide, so the tests that change them put them back.
 */
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Text/FontAdditions.h"
#include "Common/VistrelCommon/Windows/ScrollingCaptureOnboardingWindowController.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QUrlQuery>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the system's URL opener: it stores each URL and reports success. The function it
// hands out points back to this object, so the Recorder must outlive every launcher that holds it.
struct Recorder {
    std::vector<QUrl> opened;
    HelpLauncher::Opener opener() {
        return [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }
};

} // namespace

TEST(HelpLauncher, OnlineOfflineAndTheCount) {
    TestSupport::TemporaryFolder folder;
    const QString offline = folder.file("VistrelHelpOffline.pdf");
    TestSupport::writeFile(offline, "%PDF-1.4");
    int counted = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        kVistrelIncrementHelpCount, nullptr, [&](const Platform::Notification&) { ++counted; });

    // Both variables are captured by reference, so flipping reachable later changes the answer
    // given to the launcher already built.
    bool reachable = true;
    int asked = 0;
    Recorder recorder;
    const HelpLauncher launcher(
        [&] {
            ++asked;
            return reachable;
        },
        recorder.opener(), offline);

    launcher.launchHelpWithRedirect(kVistrelArrowToolHelpRedirect);
    // An ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], VistrelKRVRedirecter::krvURLForTag("HELP_ARROW"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(counted, 1);

    // Offline: the whole document, whatever the tag.
    reachable = false;
    launcher.launchHelpWithRedirect(kVistrelBlurToolHelpRedirect);
    ASSERT_EQ(recorder.opened.size(), 2u);
    EXPECT_EQ(recorder.opened[1], QUrl::fromLocalFile(offline));
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(asked, 2) << "asked afresh at each request";

    // Offline without the document: nothing opens, still counted.
    const HelpLauncher withoutDocument([] { return false; }, recorder.opener(),
                                       folder.file("missing.pdf"));
    // The count follows requests and not opened pages: it rises to 3 while the list of opened URLs
    // stays at 2.
    withoutDocument.launchHelpWithRedirect(kHelpRedirect_Help_Main);
    EXPECT_EQ(recorder.opened.size(), 2u);
    EXPECT_EQ(counted, 3);
}

TEST(HelpLauncher, OnlyAConnectionToTheInternetCountsAsReachable) {
    using R = QNetworkInformation::Reachability;
    // A site or local network does not count, and neither does an unknown state: only Online gives
    // true.
    const struct {
        R reachability;
        bool online;
    } cases[] = {{R::Online, true},
                 {R::Site, false},
                 {R::Local, false},
                 {R::Disconnected, false},
                 {R::Unknown, false}};
    for (const auto& c : cases)
        EXPECT_EQ(HelpLauncher::reachabilityMeansOnline(c.reachability), c.online)
            << int(c.reachability);

    // The system's answer comes at once, with or without a network service to ask; asking
    // a resolver instead would wait out its time-out when the network is down.
    QElapsedTimer timer;
    timer.start();
    const bool online = HelpLauncher::networkIsOnline();
    HelpLauncher::networkIsOnline();
    // The limit covers both calls together, including whatever the first one has to set up.
    EXPECT_LT(timer.elapsed(), 2000);
    // instance() is null while no network backend is loaded, so it is looked at only after
    // networkIsOnline() has run.
    if (!QNetworkInformation::instance()) {
        EXPECT_FALSE(online) << "nothing known is not online";
    }
}

TEST(VistrelKRVRedirecter, LinksFollowTheStoredHost) {
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    // A stored host would hide the registered default, so it is removed before the default is
    // checked.
    defaults.removeObjectForKey(VistrelKRVRedirecter::kRedirectURLKey);
    VistrelKRVRedirecter::registerDefaults();
    EXPECT_EQ(defaults.stringForKey("redirectURL"), VistrelKRVRedirecter::defaultBaseURL);
    QUrl url = VistrelKRVRedirecter::krvURLForTag("HELP_MOJAVE_PERMISSIONS");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), VistrelKRVRedirecter::defaultBaseURL);
    EXPECT_EQ(QUrlQuery(url).queryItemValue("target"), "HELP_MOJAVE_PERMISSIONS");
    EXPECT_EQ(VistrelKRVRedirecter::krvURLStringForTag("HELP_MOJAVE_PERMISSIONS"),
              url.toString(QUrl::FullyEncoded));

    VistrelKRVRedirecter::updateBase("staging.example.com");
    EXPECT_EQ(defaults.stringForKey("redirectURL"), "staging.example.com");
    // The host is read from the defaults for each link, so a changed base takes effect in the next
    // URL without any reset.
    EXPECT_EQ(VistrelKRVRedirecter::krvURLForTag("HELP_PEN").host(), "staging.example.com");

    // A tag cannot reach beyond its query item; a stored value that is not a bare host
    // falls back to the default host.
    url = VistrelKRVRedirecter::krvURLForTag("A&target=B#x");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("target", QUrl::FullyDecoded), "A&target=B#x");
    // Left unescaped, the tag would split at its ampersand into two target items and lose
    // everything after the hash sign. One item shows that these characters were encoded.
    EXPECT_EQ(QUrlQuery(url).allQueryItemValues("target").size(), 1);
    // The text is stored as it is given, and the check happens when a link is built: a path and a
    // query make it more than a host, so the default host is used.
    VistrelKRVRedirecter::updateBase("evil.example/path?x=");
    EXPECT_EQ(VistrelKRVRedirecter::krvURLForTag("HELP_PEN").host(),
              VistrelKRVRedirecter::defaultBaseURL);

    Recorder recorder;
    EXPECT_TRUE(VistrelKRVRedirecter::launchKRVURLRedirectTag("HELP_PEN", recorder.opener()));
    // The opener's own answer is passed back, so a caller can tell that the link was not opened.
    EXPECT_FALSE(VistrelKRVRedirecter::launchKRVURLRedirectTag("HELP_PEN",
                                                               [](const QUrl&) { return false; }));
    // Removes the stored host so that later tests in this process see the default again.
    defaults.removeObjectForKey(VistrelKRVRedirecter::kRedirectURLKey);
}

TEST(ScrollingCaptureOnboarding, FourthStepNamesBothApplicationsAndButtonsAct) {
    ScrollingCaptureOnboardingWindowController controller;
    EXPECT_EQ(controller.step4Text(),
              "4. Under \"Allow the apps below to control your computer,\" enable Vistrel 2019 "
              "and VistrelHelper2019 (if listed).");

    struct Delegate : FixScrollingDelegate {
        int fixes = 0;
        void fixScrollingCapturePermissions() override { ++fixes; }
    };
    auto delegate = std::make_shared<Delegate>();
    controller.setDelegate(delegate);
    controller.enableScrollingCapture();
    EXPECT_EQ(delegate->fixes, 1);

    Recorder recorder;
    // The window asks the shared launcher, so that one is replaced. It always reports a
    // connection, which is why the offline path can stay empty.
    HelpLauncher::setShared(HelpLauncher([] { return true; }, recorder.opener(), QString()));
    controller.launchScrollingCaptureHelp();
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(QUrlQuery(recorder.opened[0]).queryItemValue("target"), "ONBOARDING_SCROLLING");
    // The shared launcher still holds the recorder's opener, so a default one must replace it
    // before the recorder goes out of scope.
    HelpLauncher::setShared(HelpLauncher());

    controller.showWindow();
    EXPECT_TRUE(controller.window()->isVisible());
}

TEST(FontAdditions, MissingFamilyFallsBackToTheSystemFont) {
    // An unknown family loses only its name: the requested size of 17 is kept on the system font.
    const QFont missing = FontAdditions::fontWithName("No Such Family 123", 17);
    EXPECT_EQ(missing.pointSizeF(), 17);
    EXPECT_EQ(missing.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // value(0) gives an empty string when no family is installed, and the check for an installed
    // font is then skipped.
    const QString installed = QFontDatabase::families().value(0);
    if (!installed.isEmpty()) {
        EXPECT_EQ(FontAdditions::fontWithName(installed, 9).family(), installed);
    }
}
