/*
 * Drives the event task manager, the milestone timer and the keyed-value helpers through their
 * public calls and checks what comes out. A CountingTask shows how often a run reached it, and its
 * optional action records the order or changes the manager in mid-run. The timer takes its switch,
 * clock and output as callables, so a test sets the time by assigning a variable and reads the
 * printed lines from a vector. The shared manager outlives a test, so a task added to it has to be
 * removed again.
 */
#include "Common/VistrelCommon/Diagnostics/MilestoneStopwatch.h"
#include "Common/VistrelCommon/Events/EventTaskManager.h"
#include "Common/VistrelCommon/Foundation/ObjectAdditions.h"
#include "Platform/Core/Object.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The count goes up before the action runs, so a task that removes itself is still counted. The
// check matters because calling an empty std::function throws.
struct CountingTask : EventTask {
    std::function<void()> action;
    int count = 0;
    void performEventTask() override {
        ++count;
        if (action)
            action();
    }
};

} // namespace

TEST(EventTaskManager, OrderTwiceAddedAndRemoved) {
    EventTaskManager manager;
    manager.performEventTasks(); // nothing registered: nothing happens

    std::vector<int> order;
    auto first = std::make_shared<CountingTask>();
    auto second = std::make_shared<CountingTask>();
    first->action = [&] { order.push_back(1); };
    second->action = [&] { order.push_back(2); };
    manager.addTask(first);
    manager.addTask(second);
    // The same task may stand in the list twice; it then runs once per entry, in the order of
    // adding, which gives 1, 2, 1.
    manager.addTask(first);
    manager.performEventTasks();
    EXPECT_EQ(order, std::vector<int>({1, 2, 1}));

    manager.removeTask(first.get());
    manager.removeTask(first.get()); // not there any more: ignored
    order.clear();
    manager.performEventTasks();
    EXPECT_EQ(order, std::vector<int>({2}));
    // Both calls come from the first run; the run after the removal adds none.
    EXPECT_EQ(first->count, 2);
}

TEST(EventTaskManager, TaskThatChangesTheListDuringTheRun) {
    EventTaskManager manager;
    auto later = std::make_shared<CountingTask>();
    auto self = std::make_shared<CountingTask>();
    // Removes itself and the task after it, and adds another: this run still calls the
    // tasks it started with, alive; the next run sees the change.
    self->action = [&] {
        manager.removeTask(self.get());
        manager.removeTask(later.get());
        manager.addTask(std::make_shared<CountingTask>());
    };
    // `self` has to come first, so that `later` is still waiting when it is taken off the list.
    manager.addTask(self);
    manager.addTask(later);
    manager.performEventTasks();
    EXPECT_EQ(self->count, 1);
    EXPECT_EQ(later->count, 1);
    // Two tasks removed and one added leave one.
    EXPECT_EQ(manager.taskCount(), 1);
    manager.performEventTasks();
    EXPECT_EQ(self->count, 1);
    EXPECT_EQ(later->count, 1);
}

TEST(EventTaskManager, SharedManagerRunsBeforeEachInputEvent) {
    auto task = std::make_shared<CountingTask>();
    EventTaskManager::sharedEventTaskManager().addTask(task);
    QWidget widget;
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers before it returns, so the count can be checked on the next line.
    QCoreApplication::sendEvent(&widget, &move);
    EXPECT_EQ(task->count, 1);
    // Not an input event: no tasks.
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&widget, &other);
    EXPECT_EQ(task->count, 1);
    // The manager lives on after this test; left in place, the task would go on being called for
    // input events sent by other tests.
    EventTaskManager::sharedEventTaskManager().removeTask(task.get());
    QCoreApplication::sendEvent(&widget, &move);
    EXPECT_EQ(task->count, 1);
}

TEST(PerformanceTests, MilestonesPrintOnlyWhileSwitchedOn) {
    bool enabled = false;
    double now = 10.0;
    std::vector<std::string> lines;
    // The lambdas read `enabled` and `now` by reference, so each assignment below takes effect at
    // the next call.
    PerformanceTests tester([&] { return enabled; }, [&] { return now; },
                            [&](const std::string& line) { lines.push_back(line); });

    tester.startTimer(PerformanceTests::performance_editorLaunch);
    now = 11.0;
    tester.stopTimer(PerformanceTests::performance_editorLaunch);
    EXPECT_TRUE(lines.empty());

    // The start at 10.0 must not count any more: the editor launch is timed from this second
    // start, at 11.0.
    enabled = true;
    tester.startTimer(PerformanceTests::performance_editorLaunch);
    tester.startTimer(PerformanceTests::performance_toolSwitch);
    now = 11.1;
    tester.stopTimer(PerformanceTests::performance_toolSwitch);
    // Switched off between start and stop: the stop still prints.
    enabled = false;
    now = 13.5;
    tester.stopTimer(PerformanceTests::performance_editorLaunch);
    // The timer has already been stopped, so this second stop prints nothing and the total stays
    // at two lines.
    tester.stopTimer(PerformanceTests::performance_editorLaunch);
    ASSERT_EQ(lines.size(), 2u);
    // The expected value repeats the subtraction, because 11.1 - 11.0 is not exactly 0.1 in
    // binary. The 2.5 below comes from 13.5 - 11.0, which is exact and can be written out.
    EXPECT_EQ(lines[0], PerformanceTests::lineFor("Performance: Tool Switch", 11.1 - 11.0));
    EXPECT_EQ(lines[1], "Performance: Editor Launch = 2.5\n");
    EXPECT_EQ(PerformanceTests::lineFor("x", 0.1), "x = 0.1\n");
    EXPECT_EQ(PerformanceTests::lineFor("x", 1.0 / 3.0), "x = 0.3333333333333333\n");
}

TEST(PerformanceTests, ManyThreadsStartAndStopAtOnce) {
    // Atomic because the output callable runs on whichever thread stops a timer.
    std::atomic<int> printed{0};
    PerformanceTests tester([] { return true; }, [] { return 1.0; },
                            [&](const std::string&) { ++printed; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&tester, t] {
            for (int i = 0; i < 500; ++i) {
                // Thread and round make each name unique, such as m3-17. With shared names one
                // thread could stop a timer that another had started.
                const QString name = QStringLiteral("m%1-%2").arg(t).arg(i);
                tester.startTimer(name);
                tester.stopTimer(name);
            }
        });
    }
    // Joining comes before the count is read, and before `tester`, which the threads use by
    // reference, goes away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(printed.load(), 8 * 500);
}

TEST(ObjectAdditions, KeyedReadsCopiesAndDuplicates) {
    const QVariantMap values = {{"number", 2.5}, {"text", QStringLiteral(" 3.25px")},
                                {"word", "abc"}, {"yes", QStringLiteral("YES")},
                                {"zero", "0"},   {"list", QVariantList{1}},
                                {"truth", true}};
    EXPECT_FLOAT_EQ(ObjectAdditions::floatForKey(values, "number", 9), 2.5f);
    // Leading blanks and trailing text are skipped, so " 3.25px" reads as 3.25.
    EXPECT_FLOAT_EQ(ObjectAdditions::floatForKey(values, "text", 9), 3.25f);
    EXPECT_FLOAT_EQ(ObjectAdditions::floatForKey({{"t", "-1e2"}}, "t", 9), -100.0f);
    // Text without a number gives 0, not the default. The default of 9 is for a missing key or a
    // value of another kind, such as the list.
    EXPECT_FLOAT_EQ(ObjectAdditions::floatForKey(values, "word", 9), 0.0f);
    EXPECT_FLOAT_EQ(ObjectAdditions::floatForKey(values, "missing", 9), 9.0f);
    EXPECT_FLOAT_EQ(ObjectAdditions::floatForKey(values, "list", 9), 9.0f);
    EXPECT_TRUE(ObjectAdditions::boolForKey(values, "yes"));
    EXPECT_TRUE(ObjectAdditions::boolForKey(values, "truth"));
    EXPECT_FALSE(ObjectAdditions::boolForKey(values, "zero"));
    EXPECT_FALSE(ObjectAdditions::boolForKey(values, "missing"));

    const QVariantList list = {"a", "b", "a", QVariantList{1, 2}};
    // The first of equal items stays in its place, and a nested list is compared as one item.
    EXPECT_EQ(ObjectAdditions::arrayWithDuplicatesRemoved(list),
              QVariantList({"a", "b", QVariantList{1, 2}}));
    EXPECT_EQ(ObjectAdditions::deepCopy(list), list);

    // Removing an observer that was never added is logged, not fatal.
    TestSupport::LogCapture log;
    Platform::Object object;
    // Only the address is used, as the identity of an observer.
    int observer = 0;
    ObjectAdditions::safeRemoveObserver(object, &observer, "name");
    ASSERT_EQ(log.messages().size(), 1);
    // Only the two ends of the message are compared; what stands between them is left open.
    EXPECT_TRUE(log.messages().first().startsWith(
        "*** safeRemoveObserver exception ***  - tried to remove observer, self = "));
    EXPECT_TRUE(log.messages().first().endsWith(", keypath = name"));
}
