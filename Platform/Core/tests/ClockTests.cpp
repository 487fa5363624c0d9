/*
 * Drives timers by hand through ManualClock, whose time the tests move with advance(), so firing
 * order and exact times are checked without waiting. Callbacks note their firing in locals
 * captured by reference, and the Timer handles decide whether a callback still gets to run. The
 * last test uses the system clock instead, where the event loop has to turn before a timer fires.
 */
#include "Platform/Core/Clock.h"
#include "TestSupport/TestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Platform::ManualClock;
using Platform::Timer;

TEST(ManualClock, FiresDueTimersInOrderEachAtItsOwnTime) {
    ManualClock clock;
    QStringList fired;
    auto record = [&](const char* name) {
        return [&fired, &clock, name] {
            // Reads the clock inside the callback: a single advance to 2500 has to show the first
            // tick 1000, its own due time.
            fired << QStringLiteral("%1@%2")
                         .arg(QLatin1String(name))
                         .arg(clock.monotonicNow().count());
        };
    };
    Timer late = clock.schedule(15000ms, record("save"));
    Timer early = clock.schedule(1000ms, record("tick"), /*repeats=*/true);
    Timer tie = clock.schedule(2000ms, record("tie"));
    clock.advance(2500ms);
    // At one due time, the timer scheduled first goes first: the tie was scheduled before the
    // repeating timer set up its second firing.
    EXPECT_EQ(fired, (QStringList{"tick@1000", "tie@2000", "tick@2000"}));
    early.cancel();
    clock.advance(20000ms);
    EXPECT_EQ(fired.last(), QStringLiteral("save@15000"));
    EXPECT_EQ(fired.size(), 4);
    EXPECT_EQ(clock.monotonicNow(), 22500ms);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(ManualClock, RestartingADebouncedTimerPostponesIt) {
    // The shape of the unsaved-documents timer: restarted on every change.
    ManualClock clock;
    int saves = 0;
    Timer pending;
    // Assigning the new handle gives up the timer held before: due at 15 s, then from 10 s on due
    // at 25 s, so nothing is saved at 20 s.
    auto changed = [&] { pending = clock.schedule(15s, [&] { ++saves; }); };
    changed();
    clock.advance(10s);
    changed();
    clock.advance(10s);
    EXPECT_EQ(saves, 0);
    clock.advance(5s);
    EXPECT_EQ(saves, 1);
}

TEST(ManualClock, TimersScheduledWhileFiringAndDroppedHandles) {
    ManualClock clock;
    QStringList fired;
    Timer chained;
    Timer first = clock.schedule(100ms, [&] {
        fired << QStringLiteral("first");
        // Due at 100 + 50 = 150 ms, inside the advance still running, hence ahead of the 200 ms
        // callback.
        chained = clock.schedule(50ms, [&] { fired << QStringLiteral("chained"); });
    });
    {
        // The handle dies at the closing brace, which cancels the timer before its 120 ms are
        // reached.
        Timer dropped = clock.schedule(120ms, [&] { fired << QStringLiteral("dropped"); });
    }
    clock.after(200ms, [&] { fired << QStringLiteral("detached"); });
    clock.advance(1s);
    EXPECT_EQ(fired, (QStringList{"first", "chained", "detached"}));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2020, 1, 1), QTime(12, 0, 1), Qt::UTC));
}

TEST(SystemClock, OneShotAndCancelledTimersOnTheEventLoop) {
    Platform::Clock& clock = Platform::Clock::system();
    bool fired = false, cancelledFired = false;
    Timer timer = clock.schedule(10ms, [&] { fired = true; });
    Timer cancelled = clock.schedule(10ms, [&] { cancelledFired = true; });
    cancelled.cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fired; }));
    // The condition never holds, so this turns the event loop for 50 ms, well past the 10 ms at
    // which the cancelled timer was due.
    TestSupport::waitUntil([] { return false; }, 50ms);
    EXPECT_FALSE(cancelledFired);
    EXPECT_FALSE(timer.isActive());
}
