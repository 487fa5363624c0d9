// Event tasks run before every input event, pointer moves included.
// Target: under 1 us for the whole list of the three tasks the applications register (a
// flag, a cached answer, a path test at most every 500 ms), also through the event hook.
// The milestones cost one switch lookup and one map lookup while switched off.
#include "Common/VistrelCommon/Diagnostics/MilestoneStopwatch.h"
#include "Common/VistrelCommon/Events/EventTaskManager.h"
#include "Platform/Core/EventHooks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

// The editor's task: restart the helper when the flag is on and it has gone; its presence is
// kept up to date from the bus, not asked for here.
struct FlagTask : EventTask {
    bool restart = true;
    std::atomic<bool> helperRunning{true};
    int launches = 0;
    void performEventTask() override {
        if (restart && !helperRunning.load(std::memory_order_relaxed))
            ++launches;
    }
};

// The helper's task: quit when no editor runs and it is not kept.
struct CachedAnswerTask : EventTask {
    std::atomic<bool> editorRunning{true};
    bool keepAlwaysRunning = false;
    int quits = 0;
    void performEventTask() override {
        if (!editorRunning.load(std::memory_order_relaxed) && !keepAlwaysRunning)
            ++quits;
    }
};

// The bundle watcher: the path test at most every 500 ms.
struct ThrottledPathTask : EventTask {
    QString path = QStringLiteral("/usr");
    std::chrono::steady_clock::time_point next{};
    bool gone = false;
    void performEventTask() override {
        const auto now = std::chrono::steady_clock::now();
        if (now < next)
            return;
        next = now + std::chrono::milliseconds(500);
        gone = !QFileInfo::exists(path);
    }
};

void addThreeTasks(EventTaskManager& manager) {
    manager.addTask(std::make_shared<FlagTask>());
    manager.addTask(std::make_shared<CachedAnswerTask>());
    manager.addTask(std::make_shared<ThrottledPathTask>());
}

void BM_PerformEventTasksThree(benchmark::State& state) {
    EventTaskManager manager;
    addThreeTasks(manager);
    for (auto _ : state)
        manager.performEventTasks();
}
BENCHMARK(BM_PerformEventTasksThree);

void BM_EventHookDispatchThree(benchmark::State& state) {
    EventTaskManager& manager = EventTaskManager::sharedEventTaskManager();
    addThreeTasks(manager);
    const QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
    Platform::EventHooks& hooks = Platform::EventHooks::instance();
    for (auto _ : state) {
        const bool began = hooks.beginEvent(move);
        hooks.endEvent(move, began);
    }
}
BENCHMARK(BM_EventHookDispatchThree);

void BM_MilestoneSwitchedOff(benchmark::State& state) {
    PerformanceTests tester([] { return false; }, [] { return 0.0; }, [](const std::string&) {});
    const QString name = QString::fromLatin1(PerformanceTests::performance_toolSwitch);
    for (auto _ : state) {
        tester.startTimer(name);
        tester.stopTimer(name);
    }
}
BENCHMARK(BM_MilestoneSwitchedOff);

} // namespace
