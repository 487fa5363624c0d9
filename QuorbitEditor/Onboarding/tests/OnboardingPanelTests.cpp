/*
 * Drives the onboarding panel, its list pages and the first-use tutorials as a user would, through
 * segment changes, button clicks and tool switches. What a click leads to is read from the
 * fixture's stores, event collector and opened list, and from the tutorial window. That window
 * belongs to one shared controller that outlives a single test, so tests which use it hide it
 * first and close it before they end. Page state is refreshed by drawing, so a test that changes a
 * store grabs the page again before it looks at the ticks.
 */
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/tests/BundleTestAccess.h"
#include "QuorbitEditor/Onboarding/FirstUseTutorials.h"
#include "QuorbitEditor/Onboarding/OnboardingSubViewController.h"
#include "QuorbitEditor/Onboarding/OnboardingViewController.h"
#include "QuorbitEditor/Onboarding/TutorialViewerController.h"
#include "QuorbitEditor/Onboarding/tests/OnboardingFixture.h"

#include <QDir>
#include <QPushButton>
#include <QUrl>

namespace {

// Keeps the colours in the order they arrive, so a test can check how many were sent as well as
// the last one.
struct PointerColours : OnboardingPointerColorDelegate {
    void setPointerColorWithColor(const QColor& color) override { colours << color; }
    QList<QColor> colours;
};

class OnboardingPanelTest : public OnboardingFixture {
protected:
    static void SetUpTestSuite() {
        // The bundle of the build tree, whose resources hold the tutorials.
        QDir resources(QStringLiteral(VISTREL_RESOURCES_DIR));
        // Three levels up from the resources lies the bundle root, which is what setMainRoot is
        // given.
        resources.cd(QStringLiteral("../../.."));
        Platform::BundleTestAccess::setMainRoot(resources.absolutePath());
    }
    int lastIndex() const {
        return int(defaults->integerForKey(QStringLiteral("lastOnboardingViewIndex")));
    }
};

// The expected heights follow a running minimum within one panel: 467 then 520 stays at 467, while
// 520 then 467 ends at 467. The two blocks destroy the first panel before the second is built, so
// only the stored index links them.
TEST_F(OnboardingPanelTest, APanelOpensOnTheRememberedListAndItsPagesOnlyEverShrink) {
    {
        // A new user: Getting Started, five rows in 467 points; What's New then keeps 467.
        OnboardingViewController panel;
        ASSERT_NE(panel.subViewController(), nullptr);
        EXPECT_EQ(panel.segmentedControl()->selectedSegment(), 0);
        EXPECT_EQ(panel.subViewController()->numberOfRows(), 5);
        EXPECT_EQ(panel.loadedViewHeight(), 467);
        EXPECT_EQ(panel.subViewController()->height(), 467);
        OnboardingSubViewController* first = panel.subViewController();
        // What's New has six rows and would take 520 points in a fresh panel, but this one already
        // stands at 467 and does not grow.
        panel.loadViewForIndexWithIndex(1);
        EXPECT_NE(panel.subViewController(), first);
        EXPECT_EQ(panel.subViewController()->numberOfRows(), 6);
        EXPECT_EQ(panel.loadedViewHeight(), 467);
        EXPECT_EQ(lastIndex(), 1);
        // Unknown indexes change nothing at all.
        OnboardingSubViewController* shown = panel.subViewController();
        // The valid indexes are 0 and 1. For the others both the page object and the stored index
        // must stay, so a bad index cannot decide what the next panel opens on.
        for (int index : {-1, 2, 7}) {
            panel.loadViewForIndexWithIndex(index);
            EXPECT_EQ(panel.subViewController(), shown);
            EXPECT_EQ(lastIndex(), 1);
        }
        // The same list again is a new page.
        panel.loadViewForIndexWithIndex(1);
        EXPECT_NE(panel.subViewController(), shown);
    }
    {
        // The next panel opens on What's New, 6 rows in 520 points, and Getting Started shrinks it.
        PointerColours pointer;
        // The delegate is declared before the panel and so outlives it. The panel reports a colour
        // already while it is built, before a segment is touched.
        OnboardingViewController panel(&pointer);
        EXPECT_EQ(panel.segmentedControl()->selectedSegment(), 1);
        EXPECT_EQ(panel.loadedViewHeight(), 520);
        ASSERT_EQ(pointer.colours.size(), 1);
        EXPECT_EQ(pointer.colours.last(), panel.segmentedControl()->backgroundColorWhenSelected());
        panel.segmentedControl()->setSelectedSegment(0);
        // The segment is set in code, so the test calls the handler itself. Exactly one more
        // colour must come from the two calls together, which makes two in all.
        panel.segmentSelected();
        EXPECT_EQ(panel.subViewController()->numberOfRows(), 5);
        EXPECT_EQ(panel.loadedViewHeight(), 467);
        EXPECT_EQ(lastIndex(), 0);
        ASSERT_EQ(pointer.colours.size(), 2);
        // The pointer follows the chosen segment: the selected colour for What's New, the
        // unselected one for Getting Started.
        EXPECT_EQ(pointer.colours.last(),
                  panel.segmentedControl()->backgroundColorWhenUnSelected());
    }
}

TEST_F(OnboardingPanelTest, RowsTickFromTheirStoresOnTheNextDrawAndReloadOnRefresh) {
    OnboardingSubViewController gettingStarted(Onboarding::listForIndex(0));
    gettingStarted.resize(360, 467);
    // Grabbing renders the page without showing it, and that draw is what brings the ticks up to
    // date with the stores.
    gettingStarted.grab();
    // Install is ticked with empty stores; nothing else is.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(gettingStarted.cellAt(row)->button()->watched(), row == 0) << row;
    EXPECT_EQ(gettingStarted.cellAt(1)->titleLabel()->text(),
              QStringLiteral("Take an Image Capture"));

    shared->setBool(true, QStringLiteral("userHasCaptured"));
    defaults->setBool(true, QStringLiteral("onboardingSharedACapturePref")); // the wrong store
    // Row 1 reads userHasCaptured from the shared store and is ticked by this draw. Row 3 reads
    // its key from the shared store too, so the value just put in the editor's store must leave it
    // unticked.
    gettingStarted.grab();
    EXPECT_TRUE(gettingStarted.cellAt(1)->button()->watched());
    EXPECT_FALSE(gettingStarted.cellAt(3)->button()->watched());
    // The tick also picks the bezel: a watched row takes the popup border colour, an unwatched one
    // the control colour.
    EXPECT_EQ(gettingStarted.cellAt(0)->button()->bezelColor(),
              KRKThemeManager::sharedInstance().popupBorderColor());
    EXPECT_EQ(gettingStarted.cellAt(3)->button()->bezelColor(),
              KRKThemeManager::sharedInstance().controlColor());

    // A record without a completion key keeps its box as it is.
    OnboardingList list;
    list.tasks = {{{QStringLiteral("title"), QStringLiteral("No key")}}};
    OnboardingSubViewController keyless(list);
    keyless.grab();
    // This key ticks the first row of Getting Started. The record here is also in row 0 but names
    // no key, so it must not pick up that state.
    defaults->setBool(true, QStringLiteral("onboardingInstalledVistrelPref"));
    keyless.grab();
    EXPECT_FALSE(keyless.cellAt(0)->button()->watched());

    // Compared with a count taken just before, because the page may have loaded more than once by
    // now. The check follows the post directly, so the reload has to happen within it.
    const int reloads = gettingStarted.reloadCount();
    center.post(QString::fromLatin1(Onboarding::kRefreshOnboardingList));
    EXPECT_EQ(gettingStarted.reloadCount(), reloads + 1);
}

TEST_F(OnboardingPanelTest, AClickNeedsAllFourEntriesAndOpensTheTutorialOrTheHelpLink) {
    OnboardingList list;
    const OnboardingTask complete = {
        {QStringLiteral("title"), QStringLiteral("Grab Text from Your Images")},
        {QStringLiteral("tutorialName"), QStringLiteral("grab_text")},
        {QStringLiteral("learnMoreString"), QStringLiteral("ONBOARDING_GRABTEXT")},
        {QStringLiteral("pref"), QStringLiteral("onboardingGrabTextPref")}};
    // Builds rows 0 to 3, each lacking a different one of the four entries. A click on them must
    // count nothing and open nothing.
    for (const char* missing : {"title", "tutorialName", "learnMoreString", "pref"}) {
        OnboardingTask task = complete;
        task.remove(QLatin1String(missing));
        list.tasks << task;
    }
    OnboardingTask noTutorial = complete;
    // Here the entry exists but is empty, which is not the same as missing: row 4 still counts the
    // click and opens the redirect link instead of a tutorial.
    noTutorial[QStringLiteral("tutorialName")] = QString();
    list.tasks << noTutorial << complete;
    OnboardingSubViewController page(list);

    TutorialViewerController& viewer = TutorialViewerController::sharedTutorialController();
    // The shared viewer may still be open from an earlier test, which would spoil the visibility
    // checks below.
    viewer.window()->hide();
    for (int row = 0; row < 4; ++row)
        page.cellAt(row)->button()->click();
    EXPECT_EQ(eventCount(QStringLiteral("Tutorial clicked")), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(viewer.window()->isVisible());

    page.cellAt(4)->button()->click();
    EXPECT_EQ(eventCount(QStringLiteral("Tutorial clicked")), 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("redirect:ONBOARDING_GRABTEXT")});
    EXPECT_FALSE(viewer.window()->isVisible());

    page.cellAt(5)->button()->click();
    // The event is counted for both kinds of click, so the total goes from 1 to 2 although no link
    // is opened this time.
    EXPECT_EQ(eventCount(QStringLiteral("Tutorial clicked")), 2);
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.window()->windowTitle(), QStringLiteral("Grab Text from Your Images"));
    EXPECT_TRUE(viewer.tutorialURL().toLocalFile().endsWith(
        QStringLiteral("onboarding/tutorials/grab_text/index.html")));
    EXPECT_TRUE(viewer.webView()->toPlainText().contains(QStringLiteral("Grab Text")));
    viewer.window()->close();

    // The show-more button opens its tag; a page without one ignores it.
    OnboardingSubViewController gettingStarted(Onboarding::listForIndex(0));
    gettingStarted.showMoreButton()->click();
    EXPECT_EQ(opened.last(), QStringLiteral("redirect:showMoreGettingStartedOnboarding"));
    const qsizetype count = opened.size();
    // An empty list has no show-more tag, so the click must leave the opened list at its old
    // length.
    OnboardingSubViewController plain(OnboardingList{});
    plain.showMoreButton()->click();
    EXPECT_EQ(opened.size(), count);
}

} // namespace

namespace {

// Emits the signal the browser sends for a clicked link, then waits, since the window need not be
// gone when the signal returns. The result is false if it is still visible when the wait ends.
bool closedBy(TutorialViewerController& viewer, const char* button) {
    emit viewer.webView()->anchorClicked(QUrl(QLatin1String(button)));
    return TestSupport::waitUntil([&] { return !viewer.window()->isVisible(); });
}

TEST_F(OnboardingPanelTest, SimplifyAndTheColourPanelShowTheirTutorialsUntilSeen) {
    TutorialViewerController& viewer = TutorialViewerController::sharedTutorialController();
    viewer.window()->hide();
    // The Simplify tutorial comes at the first switch to the tool, whichever button closes it.
    FirstUseTutorials::toolTypeChanged(2, 6);
    EXPECT_FALSE(viewer.window()->isVisible());
    // The second argument is the tool switched to: 19 opens the tutorial, 6 just above does not.
    FirstUseTutorials::toolTypeChanged(2, 19);
    ASSERT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.window()->windowTitle(), QStringLiteral("Simplify Your Images"));
    EXPECT_TRUE(viewer.tutorialURL().toLocalFile().endsWith(
        QStringLiteral("tutorials/simplify/index.html")));
    ASSERT_TRUE(closedBy(viewer, "got_it_show_again"));
    // Two keys are kept apart: one stops the tutorial from coming up again by itself, the other
    // ticks the checklist row. Closing with got_it_show_again sets only the first.
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("onboardingSimplifyShownOnToolSwitch")));
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("onboardingSimplifyPref")));
    FirstUseTutorials::toolTypeChanged(2, 19);
    EXPECT_FALSE(viewer.window()->isVisible());

    // A checklist row's tutorial after a Simplify one never runs the Simplify handler.
    defaults->removeObjectForKey(QStringLiteral("onboardingSimplifyShownOnToolSwitch"));
    FirstUseTutorials::toolTypeChanged(6, 19);
    ASSERT_TRUE(viewer.window()->isVisible());
    OnboardingSubViewController whatsNew(Onboarding::listForIndex(1));
    // Row 4 is Grab Text. It is clicked while the Simplify tutorial is still open, so its page
    // takes over the window together with the close handling. The shown mark removed above must
    // therefore still be absent after the close.
    whatsNew.cellAt(4)->button()->click();
    EXPECT_EQ(viewer.window()->windowTitle(), QStringLiteral("Grab Text from Your Images"));
    ASSERT_TRUE(closedBy(viewer, "got_it"));
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("onboardingGrabTextPref")));
    EXPECT_FALSE(
        defaults->objectForKey(QStringLiteral("onboardingSimplifyShownOnToolSwitch")).isValid());

    // The colour panel's tutorial comes at each opening until "Got it".
    for (const char* button : {"got_it_show_again", "got_it"}) {
        FirstUseTutorials::colorPanelWillShow();
        ASSERT_TRUE(viewer.window()->isVisible()) << button;
        EXPECT_EQ(viewer.window()->windowTitle(), QStringLiteral("Use the System Color Panel"));
        ASSERT_TRUE(closedBy(viewer, button));
    }
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("systemColorTutorialShown")));
    FirstUseTutorials::colorPanelWillShow();
    EXPECT_FALSE(viewer.window()->isVisible());
}

} // namespace
