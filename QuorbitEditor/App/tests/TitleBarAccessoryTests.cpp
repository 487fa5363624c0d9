// The title bar's accessory without an account: "Sign in" sized to its text, the notifications
// pop-over opening on the stored page (the onboarding panel, or the panel a registered factory
// makes), the pointer taking the panel's colour; the hint orb over the bell while the onboarding
// is new, until its own click.
#include "QuorbitEditor/App/OnboardingPanel.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"

#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Onboarding/AnimatedTutorialLauncher.h"
#include "QuorbitEditor/Onboarding/OnboardingViewController.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolButton>

#include "QuorbitEditor/Onboarding/OnboardingSubViewController.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Reads the page through the shared defaults object, so the expectations below see a page change
// straight after the call that makes it.
qint64 storedPage() {
    return Platform::UserDefaults::standardUserDefaults().integerForKey(
        QStringLiteral("lastOnboardingViewIndex"));
}

// Without an open pop-over only the events run. They have to: the accessory is expected to report
// no pop-over once this returns, and the next opening then makes a new one instead of reusing the
// old.
void closeAndSettle(TitleBarAccessoryViewController& accessory) {
    if (KRVPopover* popover = accessory.inProductMessagingPopover())
        popover->close();
    QApplication::processEvents();
}

} // namespace

TEST(TitleBarAccessory,
     SignedOutItReadsSignInAndTheNotificationsOpenOnTheStoredPageOfTheRegisteredPanel) {
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.resize(800, 600);
    window.show();
    // The account callback returns null, which is the signed-out state. The accessory starts
    // without a parent; the test deletes it itself after uninstalling it.
    auto* accessory = new TitleBarAccessoryViewController({[] { return nullptr; }, {}});
    accessory->installTitlebarAccessoryViewControllerIntoWindow(window);
    // Installing twice has to be harmless: the accessory is still the one corner widget
    // afterwards.
    accessory->installTitlebarAccessoryViewControllerIntoWindow(window);
    ASSERT_TRUE(accessory->installed());
    EXPECT_EQ(window.menuBar()->cornerWidget(Qt::TopRightCorner), accessory);
    EXPECT_EQ(accessory->identityLabel()->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(accessory->width(), accessory->identityLabel()->sizeHint().width() + 50);
    // Without an account a click opens nothing.
    accessory->identityPressed();
    EXPECT_EQ(accessory->identityPopover(), nullptr);

    // The onboarding panel: the stored page, then the other one chosen while it is open.
    accessory->displayPopoverForSegment(1);
    EXPECT_EQ(storedPage(), 1);
    KRVPopover* popover = accessory->inProductMessagingPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->fillColor(), KRKThemeManager::sharedInstance().inputPrimaryColor());
    // This panel is the content only while no factory is registered, so the cast also shows that
    // none was left over from elsewhere.
    auto* onboarding = dynamic_cast<OnboardingViewController*>(popover->contentViewController());
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->segmentedControl()->selectedSegment(), 1);
    // The two pages differ in their row counts, 6 on page 1 and 5 on page 0, which tells a real
    // change of page from a mere change of the selected segment.
    EXPECT_EQ(onboarding->subViewController()->numberOfRows(), 6);
    // The pointer takes the colour of the page once the pop-over exists.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return popover->pointerColor() ==
               onboarding->segmentedControl()->backgroundColorWhenSelected();
    }));
    accessory->displayPopoverForSegment(0);
    EXPECT_EQ(accessory->inProductMessagingPopover(), popover) << "the open pop-over is kept";
    EXPECT_EQ(onboarding->segmentedControl()->selectedSegment(), 0);
    EXPECT_EQ(onboarding->subViewController()->numberOfRows(), 5);
    // The control's two colours stand for the pages here: the "when selected" colour belongs to
    // page 1 and the "when unselected" one to page 0.
    EXPECT_EQ(popover->pointerColor(),
              onboarding->segmentedControl()->backgroundColorWhenUnSelected());
    EXPECT_EQ(storedPage(), 0);
    closeAndSettle(*accessory);
    EXPECT_EQ(accessory->inProductMessagingPopover(), nullptr);

    // A registered panel takes the stand-in's place and colours the pointer.
    QList<int> shown;
    // The factory is kept outside the accessory and its page callback refers to the local list, so
    // it is cleared again before the test ends. The colour setter is captured by copy because the
    // callback runs after the factory has returned.
    setOnboardingPanelFactory([&](std::function<void(const QColor&)> setPointerColor) {
        auto* panel = new QLabel(QStringLiteral("Tasks"));
        panel->setObjectName(QStringLiteral("registeredPanel"));
        return OnboardingPanel{panel, [&shown, setPointerColor](int page) {
                                   shown << page;
                                   setPointerColor(QColor(200, 10, 10));
                               }};
    });
    accessory->displayPopoverForSegment(1);
    popover = accessory->inProductMessagingPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->contentViewController()->objectName(), QStringLiteral("registeredPanel"));
    accessory->displayPopoverForSegment(0);
    // Only the change to page 0 is in the list: opening on page 1 did not go through the callback,
    // so the colour checked next comes from that one call.
    EXPECT_EQ(shown, QList<int>{0});
    EXPECT_EQ(popover->pointerColor(), QColor(200, 10, 10));
    closeAndSettle(*accessory);
    setOnboardingPanelFactory({});

    accessory->uninstallTitlebarAccessoryViewController();
    EXPECT_FALSE(accessory->installed());
    EXPECT_EQ(window.menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    delete accessory;
}

namespace {

// One stored state and whether the orb is expected for it. The orb needs both a last viewed
// version below 1.0 and auto show on: 0.5 gives it, 1.0 and 2.0 do not.
struct OrbCase {
    const char* name;
    QVariant lastViewedVersion; // invalid: never stored
    bool autoShow;
    bool orb;
};

// Has to run before the accessory is shown, as that is when the orb is decided on. The version and
// the auto show flag live in two different stores.
void storeOnboardingState(const OrbCase& c) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString versionKey = QStringLiteral("onboardingLastViewedVersionPref");
    if (c.lastViewedVersion.isValid())
        defaults.setDouble(c.lastViewedVersion.toDouble(), versionKey);
    else
        defaults.removeObjectForKey(versionKey);
    VistrelSharedUserDefaults::standardUserDefaults().setBool(c.autoShow,
                                                              QStringLiteral("autoShowOnboarding"));
}

// A shown window with the accessory installed. The menu bar takes ownership of its corner widget,
// so the accessory goes with the window and is not deleted here. The destructor closes an open
// pop-over while both still exist.
struct AccessoryWindow {
    AccessoryWindow() {
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.resize(800, 600);
        accessory = new TitleBarAccessoryViewController({[] { return nullptr; }, {}});
        accessory->installTitlebarAccessoryViewControllerIntoWindow(window);
        window.show();
        QApplication::processEvents();
    }
    ~AccessoryWindow() {
        if (KRVPopover* popover = accessory->inProductMessagingPopover())
            popover->close();
        QApplication::processEvents();
    }
    QList<OnboardingOrbWindowController*> overlays() const {
        // processEvents() does not deliver deferred deletions when no event loop is running, so an
        // overlay already given up would still be found as a child. Sending them first leaves only
        // the live ones to count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChildren<OnboardingOrbWindowController*>(Qt::FindDirectChildrenOnly);
    }
    QMainWindow window;
    TitleBarAccessoryViewController* accessory = nullptr;
};

} // namespace

TEST(TitleBarAccessory, TheOrbShowsOnlyWhileTheOnboardingIsNewToTheUserAndAutoShowIsOn) {
    const OrbCase cases[] = {
        {"first start", {}, true, true},         {"an older version seen", 0.5, true, true},
        {"this version seen", 1.0, true, false}, {"a later version seen", 2.0, true, false},
        {"auto show off", {}, false, false},
    };
    for (const OrbCase& c : cases) {
        SCOPED_TRACE(c.name);
        storeOnboardingState(c);
        // Built anew for each case, after its state is stored, and gone before the next case
        // stores its own.
        AccessoryWindow shown;
        EXPECT_EQ(shown.accessory->animatedTutorialButton() != nullptr, c.orb);
        EXPECT_EQ(shown.overlays().size(), c.orb ? 1 : 0);
    }
}

TEST(TitleBarAccessory, TheOrbSitsOnTheBellUntilItsOwnClickOpensGettingStartedAndStoresTheVersion) {
    storeOnboardingState({"first start", {}, true, true});
    // Page 1 is stored so that the orb's click, which has to open page 0, can be told from an
    // opening on the stored page.
    Platform::UserDefaults::standardUserDefaults().setInteger(
        1, QStringLiteral("lastOnboardingViewIndex"));
    AccessoryWindow shown;
    TitleBarAccessoryViewController& accessory = *shown.accessory;
    AnimatedTutorialLauncher* orb = accessory.animatedTutorialButton();
    ASSERT_NE(orb, nullptr);
    ASSERT_TRUE(orb->isVisible());
    QToolButton* bell = accessory.inProductNotificationButton();
    const QPoint bellAt = bell->mapTo(&shown.window, QPoint(0, 0));
    // The overlay is a direct child of the window, hence the bell's place in window coordinates.
    // For a bell narrower than 52 the offset is negative: at x 700 and 24 wide, the orb starts at
    // 700 + (24 - 52) / 2 = 686.
    const QRect centred(bellAt.x() + (bell->width() - 52) / 2,
                        bellAt.y() + (bell->height() - 52) / 2, 52, 52);
    ASSERT_EQ(shown.overlays().size(), 1);
    EXPECT_EQ(shown.overlays().first()->geometry(), centred);

    // Asked again, and at a later showing of the view: still the one orb.
    accessory.displayAttentionOrbIfNeeded();
    accessory.hide();
    accessory.show();
    QApplication::processEvents();
    EXPECT_EQ(accessory.animatedTutorialButton(), orb);
    EXPECT_EQ(shown.overlays().size(), 1);

    // The bell's own click opens the pop-over but leaves the orb and the version alone.
    bell->click();
    ASSERT_NE(accessory.inProductMessagingPopover(), nullptr);
    EXPECT_EQ(accessory.animatedTutorialButton(), orb);
    // A version that was never stored reads as 0.
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().floatForKey(
                  QStringLiteral("onboardingLastViewedVersionPref")),
              0.0f);
    closeAndSettle(accessory);

    // The window closes: the orb goes, and the next showing brings it back, as it was never
    // clicked.
    shown.window.close();
    QApplication::processEvents();
    EXPECT_EQ(accessory.animatedTutorialButton(), nullptr);
    EXPECT_TRUE(shown.overlays().isEmpty());
    shown.window.show();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return accessory.animatedTutorialButton() != nullptr; }));
    // The earlier pointer belongs to the orb that went with the closing, so it has to be fetched
    // anew.
    orb = accessory.animatedTutorialButton();
    EXPECT_EQ(shown.overlays().size(), 1);

    // Its click: Getting Started, the version stored on disk at once, the orb gone for good.
    orb->click();
    KRVPopover* popover = accessory.inProductMessagingPopover();
    ASSERT_NE(popover, nullptr);
    auto* onboarding = dynamic_cast<OnboardingViewController*>(popover->contentViewController());
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->segmentedControl()->selectedSegment(), 0);
    EXPECT_EQ(accessory.animatedTutorialButton(), nullptr);
    EXPECT_TRUE(shown.overlays().isEmpty());
    // A second defaults object opened on the same path reads what was written to the file, not
    // what the shared object holds in memory.
    EXPECT_EQ(Platform::UserDefaults(Platform::UserDefaults::standardPath())
                  .doubleForKey(QStringLiteral("onboardingLastViewedVersionPref")),
              1.0);
    closeAndSettle(accessory);
    // The same hiding and showing as before, but with 1.0 now stored it must not bring an orb
    // back.
    accessory.hide();
    accessory.show();
    QApplication::processEvents();
    EXPECT_EQ(accessory.animatedTutorialButton(), nullptr);
    EXPECT_TRUE(shown.overlays().isEmpty());
}
