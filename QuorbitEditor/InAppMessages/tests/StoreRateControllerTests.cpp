/*
 * Checks the rating prompt without showing a dialog or opening a browser. A script answers each
 * alert with the fixture's current answer, the services record opened addresses, and a manual
 * clock drives the retries. The alert script and the recorded alerts are static state of
 * Platform::Alert, so the fixture resets them around each test.
 */
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/InAppMessages/StoreRateController.h"
#include "TestSupport/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class RatingTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        Platform::Alert::clearRecordedAlerts();
        // The script reads the answer when an alert runs, so a test can change it between prompts
        // without setting a new script.
        Platform::Alert::setTestScript([this](const Platform::Alert&) {
            return Platform::Alert::Answer{answer, false};
        });
        services.defaults = defaults.get();
        services.clock = &clock;
        // Asked anew at each try, so setting the pointer to null or back mimics a window that is
        // missing or appears later.
        services.mainWindow = [this] { return window; };
        services.openURL = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
    }
    // The script holds this fixture's pointer and would outlive it, so it has to be removed here.
    void TearDown() override { Platform::Alert::setTestScript({}); }

    TestSupport::TemporaryFolder folder;
    Platform::ManualClock clock{QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC)};
    std::unique_ptr<Platform::UserDefaults> defaults;
    StoreRateController::Services services;
    QWidget mainWindow;
    QWidget* window = &mainWindow;
    int answer = Platform::Alert::kFirstButtonReturn;
    QStringList opened;
};

} // namespace

TEST_F(RatingTest, EachAnswerWritesOnlyItsOwnKey) {
    struct Case {
        int response;
        const char* store;
        bool dontRate;
        bool remind;
        QStringList opened;
    };
    // Choosing to rate sets the don't-ask key even when the store address is empty or not a web
    // address, and then nothing is opened. The second button sets the same key, the third stores
    // just the reminder date, and a response that belongs to no button writes nothing.
    const Case cases[] = {
        {Platform::Alert::kFirstButtonReturn,
         "https://store.vistrel.invalid/app/id1234567890",
         true,
         false,
         {QStringLiteral("https://store.vistrel.invalid/app/id1234567890")}},
        {Platform::Alert::kFirstButtonReturn, "", true, false, {}}, // no store: opens nothing
        {Platform::Alert::kFirstButtonReturn, "file:///etc/passwd", true, false, {}},
        {Platform::Alert::kSecondButtonReturn, "https://store.vistrel.invalid/", true, false, {}},
        {Platform::Alert::kThirdButtonReturn, "https://store.vistrel.invalid/", false, true, {}},
        {-1000, "https://store.vistrel.invalid/", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        // Both keys are cleared so that a value written by one case cannot pass for the result of
        // the next.
        defaults->removeObjectForKey(QString::fromLatin1(StoreRateController::kDontRateAgainKey));
        defaults->removeObjectForKey(QString::fromLatin1(StoreRateController::kLastRemindDateKey));
        opened.clear();
        Platform::Alert::clearRecordedAlerts();
        answer = c.response;
        services.storeAddress = QString::fromLatin1(c.store);
        StoreRateController::showPrompt(services);
        // Has to stop the test on failure, because first() on an empty list is not allowed.
        ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
        const Platform::Alert alert = Platform::Alert::recordedAlerts().first();
        EXPECT_EQ(alert.messageText, QStringLiteral("Rate Vistrel"));
        EXPECT_EQ(alert.buttons,
                  (QStringList{QStringLiteral("Rate It Now"), QStringLiteral("No, Thanks"),
                               QStringLiteral("Remind Me Later")}));
        EXPECT_EQ(defaults->boolForKey(QString::fromLatin1(StoreRateController::kDontRateAgainKey)),
                  c.dontRate);
        const QVariant remind =
            defaults->objectForKey(QString::fromLatin1(StoreRateController::kLastRemindDateKey));
        // A missing key comes back as an invalid variant, which tells no date from a stored one.
        EXPECT_EQ(remind.isValid(), c.remind);
        if (c.remind) {
            EXPECT_EQ(remind.toDateTime(), clock.now());
        }
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(RatingTest, WithoutAWindowItRetriesEveryHalfSecondAndGivesUpAfterTwentyTries) {
    window = nullptr;
    StoreRateController::showPrompt(services);
    clock.advance(499ms);
    // One timer is pending at a time: each try without a window sets up the next.
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    // Now at 2499 ms, after the retries at 500, 1000, 1500 and 2000 ms. The next step reaches the
    // one at 2500 ms, which finds the window.
    clock.advance(2s);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    // A window that appears in time gets the prompt once.
    window = &mainWindow;
    clock.advance(500ms);
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    clock.advance(10s);
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);

    // Never a window: twenty tries, then it is dropped.
    Platform::Alert::clearRecordedAlerts();
    window = nullptr;
    StoreRateController::showPrompt(services);
    // Twenty waits of 500 ms make 10 s. At 9.5 s the last one is still pending, and at 10 s it
    // runs out and no other follows.
    clock.advance(9500ms);
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    clock.advance(500ms);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    // A window that comes after the last try no longer brings up the prompt.
    window = &mainWindow;
    clock.advance(5s);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
}
