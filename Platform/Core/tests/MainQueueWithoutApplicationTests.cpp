// Built with a main of its own: the rule under test is what the main queue does when no
// application runs, which every other test program has.
#include "Platform/Core/DispatchQueue.h"
#include "TestSupport/Sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Platform::DispatchQueue;

// A keyring or network answer arriving on a worker after the application has gone must not run
// there: the objects it would reach are being destroyed. On the process's own thread, before an
// application exists, a task still runs at once, as set-up code expects.
TEST(MainQueueWithoutApplication, ATaskFromAWorkerIsDroppedAndOneFromTheMainThreadRunsAtOnce) {
    std::atomic<bool> fromWorker{false};
    std::thread worker([&] { DispatchQueue::main()->async([&] { fromWorker = true; }); });
    worker.join();
    EXPECT_FALSE(fromWorker);

    bool fromMain = false;
    DispatchQueue::main()->async([&] { fromMain = true; });
    EXPECT_TRUE(fromMain);
    EXPECT_TRUE(DispatchQueue::main()->isCurrent());
}

int main(int argc, char** argv) {
    TestSupport::enterSandbox();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
