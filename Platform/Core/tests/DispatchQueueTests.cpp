/*
 * Checks the ordering, overlap and waiting rules of the serial, concurrent, global and main
 * queues, and how lowering one thread's priority spreads. Tasks run on other threads and report
 * through atomics or locals captured by reference, so a test waits for them with a join, a sync or
 * waitUntil before it reads the results. Work for the main queue needs the event loop to turn in
 * the test's own thread.
 */
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ThreadPriority.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using Platform::DispatchQueue;

TEST(DispatchQueue, SerialQueueKeepsEachProducersOrderAndRunsOneAtATime) {
    auto queue = DispatchQueue::makeSerial(QStringLiteral("com.korvane.test.serial"));
    constexpr int producers = 8;
    constexpr int perProducer = 2000;
    // Sized before the threads start, so the outer vector never reallocates while tasks append to
    // its elements.
    std::vector<std::vector<int>> seen(producers);
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                queue->async([&, p, i] {
                    // fetch_add gives the count before the addition; anything but 0 means another
                    // task is still between here and the fetch_sub.
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    seen[p].push_back(i); // unguarded on purpose: only one task runs at a time
                    running.fetch_sub(1);
                    ++done;
                });
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // With the producers joined, all 8 * 2000 = 16000 tasks are queued, and an empty sync behind
    // them returns after the last has run. Before the join, tasks could still be added after it.
    queue->sync([] {});
    ASSERT_EQ(done, producers * perProducer);
    EXPECT_FALSE(overlapped);
    for (int p = 0; p < producers; ++p) {
        ASSERT_EQ(seen[p].size(), size_t(perProducer));
        for (int i = 0; i < perProducer; ++i)
            ASSERT_EQ(seen[p][i], i) << "producer " << p;
    }
}

TEST(DispatchQueue, SyncOnTheQueueItselfRunsAtOnce) {
    auto queue = DispatchQueue::makeSerial(QStringLiteral("com.korvane.test.nested"));
    bool inner = false;
    bool wasCurrent = false;
    queue->sync([&] {
        wasCurrent = queue->isCurrent();
        // The queue is busy with the outer block, so waiting for a turn here would never end; the
        // inner block has to run in place.
        queue->sync([&] { inner = true; });
    });
    EXPECT_TRUE(wasCurrent);
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, ConcurrentQueueRunsTasksSideBySide) {
    auto queue = DispatchQueue::makeConcurrent(QStringLiteral("com.korvane.test.concurrent"), 4);
    std::atomic<int> arrived{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 4; ++i) {
        queue->async([&] {
            ++arrived;
            // Each task waits for all four: only possible when they run at the same time.
            TestSupport::waitUntil([&] { return arrived == 4; }, std::chrono::seconds(10));
            ++finished;
        });
    }
    // Run one by one, the first three tasks would each wait out their 10 s, 30 s together, and
    // miss this 20 s limit.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished == 4; }, std::chrono::seconds(20)));
    EXPECT_EQ(arrived, 4);
}

TEST(DispatchQueue, WaitingForTheGlobalTasksReturnsOnceTheyRanOrAtItsLimit) {
    // A program waits before main returns: a task still running would use the process's
    // shared objects while they are destroyed.
    std::atomic<bool> release{false};
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        DispatchQueue::global()->async([&] {
            // The 10 s bound lets the tasks end even if release is never set.
            TestSupport::waitUntil([&] { return release.load(); }, std::chrono::seconds(10));
            ++done;
        });
    // Held back, the tasks outlast a short limit, and the wait says so.
    EXPECT_FALSE(DispatchQueue::waitForGlobalTasks(std::chrono::milliseconds(50)));
    EXPECT_EQ(done, 0);
    release = true;
    EXPECT_TRUE(DispatchQueue::waitForGlobalTasks(std::chrono::seconds(10)));
    EXPECT_EQ(done, 3);
}

TEST(DispatchQueue, MainQueueRunsOnTheEventLoopAndAfterWaitsForTheClock) {
    std::atomic<bool> onMain{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        DispatchQueue::main()->async([&] {
            onMain = DispatchQueue::main()->isCurrent();
            ran = true;
        });
    });
    // The join proves only that the block is queued; it runs once waitUntil turns the event loop
    // of this thread.
    worker.join();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);

    Platform::ManualClock clock;
    std::atomic<bool> delayed{false};
    Platform::after(
        std::chrono::seconds(2), DispatchQueue::main(), [&] { delayed = true; }, clock);
    clock.advance(std::chrono::milliseconds(1999));
    // One millisecond short of the delay, a turn of the event loop gives a block posted too early
    // the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delayed);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return delayed.load(); }));
}

// Background encodes lower the thread made for them, and the threads that thread starts run as
// low; the thread that started it, and every other, keep their priority.
TEST(ThreadPriority, ALoweredThreadAndTheThreadsItStartsYieldWhileTheRestKeepTheirs) {
    const int before = Platform::currentThreadNiceValue();
    // 19 is the highest nice value on Linux, and larger ones are cut to it. Starting at 15, the
    // thread would reach 19 instead of 20, and the comparison with before + 5 would fail.
    if (before > 19 - 5)
        GTEST_SKIP() << "this test already runs at nice " << before;
    // Outside the nice range of -20 to 19, so a value that was never written cannot pass for a
    // measured one.
    int lowered = -100, started = -100, sibling = -100;
    bool refused = false;
    std::thread worker([&] {
        // Lowered in a thread of its own, because an unprivileged thread generally cannot raise
        // its priority again, and later tests share the calling thread.
        refused = !Platform::lowerCurrentThreadPriority(5);
        lowered = Platform::currentThreadNiceValue();
        // Started after the lowering, since a new thread takes the nice value its creator has at
        // that moment.
        std::thread inner([&] { started = Platform::currentThreadNiceValue(); });
        inner.join();
    });
    worker.join();
    std::thread other([&] { sibling = Platform::currentThreadNiceValue(); });
    other.join();
    ASSERT_FALSE(refused);
    EXPECT_EQ(lowered, before + 5);
    EXPECT_EQ(started, before + 5);
    EXPECT_EQ(Platform::currentThreadNiceValue(), before);
    EXPECT_EQ(sibling, before);
}
