// The title bar's accessory without an account: "Sign in" sized to its text, the notifications
// pop-over opening on the stored page (the onboarding panel, or the panel a registered factory
// makes), the pointer taking the panel's colour.
#include "QuorbitEditor/App/OnboardingPanel.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"

#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Onboarding/OnboardingViewController.h"
#include "Platform/Core/UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "QuorbitEditor/Onboarding/OnboardingSubViewController.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

qint64 storedPage() {
    return Platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("lastOnboardingViewIndex"));
}

void closeAndSettle(TitleBarAccessoryViewController& accessory) {
    if (KRVPopover* popover = accessory.inProductMessagingPopover())
        popover->close();
    QApplication::processEvents();
}

} // namespace

TEST(TitleBarAccessory, SignedOutItReadsSignInAndTheNotificationsOpenOnTheStoredPageOfTheRegisteredPanel) {
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.resize(800, 600);
    window.show();
    auto* accessory = new TitleBarAccessoryViewController({[] { return nullptr; }, {}});
    accessory->installTitlebarAccessoryViewControllerIntoWindow(window);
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
    auto* onboarding = dynamic_cast<OnboardingViewController*>(popover->contentViewController());
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->segmentedControl()->selectedSegment(), 1);
    EXPECT_EQ(onboarding->subViewController()->numberOfRows(), 6);
    // The pointer takes the colour of the page once the pop-over exists.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return popover->pointerColor() == onboarding->segmentedControl()->backgroundColorWhenSelected(); }));
    accessory->displayPopoverForSegment(0);
    EXPECT_EQ(accessory->inProductMessagingPopover(), popover) << "the open pop-over is kept";
    EXPECT_EQ(onboarding->segmentedControl()->selectedSegment(), 0);
    EXPECT_EQ(onboarding->subViewController()->numberOfRows(), 5);
    EXPECT_EQ(popover->pointerColor(), onboarding->segmentedControl()->backgroundColorWhenUnSelected());
    EXPECT_EQ(storedPage(), 0);
    closeAndSettle(*accessory);
    EXPECT_EQ(accessory->inProductMessagingPopover(), nullptr);

    // A registered panel takes the stand-in's place and colours the pointer.
    QList<int> shown;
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
    EXPECT_EQ(shown, QList<int>{0});
    EXPECT_EQ(popover->pointerColor(), QColor(200, 10, 10));
    closeAndSettle(*accessory);
    setOnboardingPanelFactory({});

    accessory->uninstallTitlebarAccessoryViewController();
    EXPECT_FALSE(accessory->installed());
    EXPECT_EQ(window.menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    delete accessory;
}
