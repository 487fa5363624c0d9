// The link between the editor and the capture helper. Needs a display and a session bus:
//   scripts/test-env --display --dbus -- build/bench/LinkBench
// Targets: the per-event tasks of both programs (the editor's helper watch, the helper's quit
// rule and its bundle watcher) cost at most 5 us per event over an event that meets only an
// empty event filter; the editor's start to its helper's "launched" notification takes at
// most 1 s, beside the helper program started alone.
#include "Common/VistrelCommon/Events/EventTaskManager.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Application.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"
#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"
#include "bench/BenchPlatformApplication.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>
#include <signal.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

Platform::Application& application() {
    return benchPlatformApplication("LinkBench");
}

struct EmptyFilter : QObject {
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

void dispatchMoves(benchmark::State& state) {
    QWidget target;
    for (auto _ : state) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &move);
    }
}

void BM_MoveThroughEmptyEventFilter(benchmark::State& state) {
    application();
    EmptyFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    dispatchMoves(state);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

// Both programs' tasks in one process: the helper's server (which owns the helper's names)
// and the editor's launcher watching it, with an editor presence so the helper stays.
void BM_MoveThroughBothProgramsTasks(benchmark::State& state) {
    application();
    // Made once: the helper owns its names for the rest of the run.
    static ProcessPresence editor;
    static std::shared_ptr<VistrelCapHelperServer> helper;
    static std::unique_ptr<CaptureUIController> link;
    static std::shared_ptr<CaptureHelperLauncher> launcher;
    if (!helper) {
        editor.start(VistrelProcesses::kEditor, VistrelProcesses::kCaptureHelper,
                     QStringLiteral("2019.1.8"), {});
        helper = std::make_shared<VistrelCapHelperServer>();
        if (!helper->applicationDidFinishLaunching()) {
            state.SkipWithError("the helper's names are taken");
            return;
        }
        link = std::make_unique<CaptureUIController>(CaptureUIController::Delegate{});
        launcher = std::make_shared<CaptureHelperLauncher>(*link, [] {});
        launcher->setStartHelperIfNotRunning(true);
        EventTaskManager::sharedEventTaskManager().addTask(launcher);
    }
    QCoreApplication::processEvents();
    if (!launcher->isHelperRunning() || helper->isTerminating()) {
        state.SkipWithError("the watches did not settle");
        return;
    }
    dispatchMoves(state);
    state.counters["tasks"] = EventTaskManager::sharedEventTaskManager().taskCount();
}

QString buildRoot() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/..");
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// From the program's start to the helper's "launched" notification.
void measureLaunch(benchmark::State& state, const QString& program, bool keep) {
    application();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(keep, QStringLiteral("keepHelperAlwaysRunning"));
    shared.synchronize();
    // The editor's first start would wait on its usage-data question.
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    editorDefaults.setBool(true, QString::fromLatin1(EditorAppDelegate::kAskedToSendUsageDataKey));
    editorDefaults.synchronize();
    int launched = 0;
    auto token = Platform::DistributedNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(VistrelProcesses::kCaptureHelperLaunched),
        [&launched](const Platform::DistributedNotification&) { ++launched; });
    PeerWatch helper(QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier));
    PeerWatch editor(QString::fromLatin1(VistrelProcesses::kEditor.identifier));
    for (auto _ : state) {
        launched = 0;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        if (!waitFor([&] { return launched > 0; })) {
            state.SkipWithError("no launched notification");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Ended the ordinary way: the program that was started is asked to quit by the signal
        // a logout sends (its presence takes that request from its peer program alone).
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        process.waitForFinished(10000);
        waitFor([&] { return !helper.isRunning() && !editor.isRunning(); });
    }
}

void BM_LaunchHelperAlone(benchmark::State& state) {
    application();
    measureLaunch(state, buildRoot() + QStringLiteral("/libexec/LoginItems/VistrelHelper2019"),
                  true);
}
BENCHMARK(BM_LaunchHelperAlone)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_LaunchEditorToHelperLaunched(benchmark::State& state) {
    application();
    measureLaunch(state, buildRoot() + QStringLiteral("/bin/Vistrel2019"), false);
}
BENCHMARK(BM_LaunchEditorToHelperLaunched)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The launches first: the per-event fixture keeps both programs' names for the rest of the run.
BENCHMARK(BM_MoveThroughEmptyEventFilter);
BENCHMARK(BM_MoveThroughBothProgramsTasks);

} // namespace
