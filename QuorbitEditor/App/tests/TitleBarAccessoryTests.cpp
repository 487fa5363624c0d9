// The title bar's accessory without an account: "Sign in" sized to its text, the notifications
// pop-over opening on the stored page (the stand-in panel, or the panel a registered factory
// makes), the pointer taking the panel's colour.
#include "QuorbitEditor/App/OnboardingPanelStandIn.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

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

    // The stand-in: the stored page, then the other one chosen while it is open.
    accessory->displayPopoverForSegment(1);
    EXPECT_EQ(storedPage(), 1);
    KRVPopover* popover = accessory->inProductMessagingPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->fillColor(), KRKThemeManager::sharedInstance().inputPrimaryColor());
    auto* standIn = dynamic_cast<OnboardingPanelStandIn*>(popover->contentViewController());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->shownPage(), 1);
    accessory->displayPopoverForSegment(0);
    EXPECT_EQ(accessory->inProductMessagingPopover(), popover) << "the open pop-over is kept";
    EXPECT_EQ(standIn->shownPage(), 0);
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
