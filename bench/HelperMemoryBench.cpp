// The resident capture helper's memory and threads, beside a bare tray program in the same run,
// and the editor's with no document open. Needs the built programs on a one-monitor
// 2880 x 1800 test desktop with a tray and a bus:
//   scripts/test-env --monitors 2880x1800+0+0 --wm --tray --dbus -- build/bench/HelperMemoryBench
// Targets: idle at most 60 MB resident and 6 threads; the peak growth of a 2880 x 1800
// full-screen capture at most 3 x W x H x 4 bytes (three copies of the capture's pixels); after
// ten such captures, back within 5 MB of the idle figure once the helper has given the capture
// memory back (it logs so a few seconds after the last one); during a 10-s full-screen
// recording (the recorder program grabs and encodes), at most 50 MB above idle. The baseline is
// TrayBaselineProgram (a Qt application and one tray icon). Figures are read from /proc of the
// program measured; HELPER_MEMORY_BENCH_IDLE_SMAPS and HELPER_MEMORY_BENCH_AFTER_SMAPS name files
// that get the helper's /proc/<pid>/smaps when idle and after the ten captures,
// HELPER_MEMORY_BENCH_LOG one that gets its log. The editor's case reads the same figures 3 s
// after its window shows and once settled (EDITOR_MEMORY_BENCH_IDLE_SMAPS gets its smaps,
// EDITOR_MEMORY_BENCH_IDLE_THREADS its threads' names, one a line, at 3 s):
// resident, file-backed, libraries mapped and threads, beside the bare tray program; no target
// of its own, its before and after are compared.
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/BusCredentials.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int kWidth = 2880;
constexpr int kHeight = 1800;
constexpr double kMB = 1024.0 * 1024.0;

void ensureApplication() {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("HelperMemoryBench"), nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

// One line of /proc/<pid>/<file> ("VmRSS:   1234 kB"), its first number.
qint64 procNumber(qint64 pid, const char* file, const char* key) {
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key) && line.size() > qsizetype(qstrlen(key)) &&
            line.at(qsizetype(qstrlen(key))) == ':')
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 rssBytes(qint64 pid) {
    return procNumber(pid, "status", "VmRSS") * 1024;
}
qint64 peakBytes(qint64 pid) {
    return procNumber(pid, "status", "VmHWM") * 1024;
}
qint64 pssBytes(qint64 pid) {
    return procNumber(pid, "smaps_rollup", "Pss") * 1024;
}
qint64 threadsOf(qint64 pid) {
    return procNumber(pid, "status", "Threads");
}

// The process's user and system time so far, in milliseconds.
double cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces, start past its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Starts the peak ("VmHWM") of `pid` afresh from its resident figure of now.
void resetPeak(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Waits until the resident size of `pid` stops moving: four readings 250 ms apart within
// 256 kB of each other, at most 20 s.
void waitUntilSettled(qint64 pid) {
    QElapsedTimer timer;
    timer.start();
    qint64 low = rssBytes(pid), high = low;
    int steady = 0;
    while (timer.elapsed() < 20000 && steady < 4) {
        QThread::msleep(250);
        const qint64 now = rssBytes(pid);
        low = std::min(low, now);
        high = std::max(high, now);
        if (high - low <= 256 * 1024) {
            ++steady;
        } else {
            steady = 0;
            low = high = now;
        }
    }
}

// The shared libraries `pid` maps, each file once.
qint64 librariesMapped(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) >= 0)
            files.insert(line.mid(slash));
    }
    return files.size();
}

void reportIdle(benchmark::State& state, qint64 pid, const char* prefix) {
    const std::string p(prefix);
    state.counters[p + "rss_MB"] = double(rssBytes(pid)) / kMB;
    state.counters[p + "pss_MB"] = double(pssBytes(pid)) / kMB;
    state.counters[p + "file_backed_MB"] =
        double(procNumber(pid, "status", "RssFile") + procNumber(pid, "status", "RssShmem")) *
        1024 / kMB;
    state.counters[p + "libraries"] = double(librariesMapped(pid));
    state.counters[p + "threads"] = double(threadsOf(pid));
}

// For the profile of what stays: /proc/<pid>/smaps copied to the file the variable names.
void keepMaps(qint64 pid, const char* variable) {
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(path);
    if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(maps.readAll());
}

// For the account of the threads: each thread's name, one a line, to the file the variable names.
void keepThreadNames(qint64 pid, const char* variable) {
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly))
            copy.write(name.readAll());
    }
}

bool onDesktop(benchmark::State& state) {
    ensureApplication();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return true;
    state.SkipWithError("needs the test desktop: run under scripts/test-env --monitors "
                        "2880x1800+0+0 --wm --tray --dbus");
    return false;
}

QString benchDir() {
    return QCoreApplication::applicationDirPath();
}

void BM_Baseline_TrayProgramIdle(benchmark::State& state) {
    if (!onDesktop(state))
        return;
    for (auto _ : state) {
        QProcess tray;
        tray.start(benchDir() + QStringLiteral("/TrayBaselineProgram"));
        if (!tray.waitForStarted(10000) || !tray.waitForReadyRead(20000)) {
            state.SkipWithError("the tray baseline did not start");
            return;
        }
        waitUntilSettled(tray.processId());
        reportIdle(state, tray.processId(), "");
        tray.kill();
        tray.waitForFinished(5000);
    }
}

QStringList pendingCaptures() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
}

void removePendingCaptures() {
    QDir folder(URLVistrelDirectories::vistrelPendingCapturesURL());
    for (const QString& file : pendingCaptures())
        folder.remove(file);
}

// A saved full-screen image preset on Ctrl+Shift+5 whose captures stay pending (no editor).
void savePreset() {
    CaptureProfiles::registerAll();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
    shared.setBool(false, QStringLiteral("editAfterCapture"));
    shared.synchronize();
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    QTemporaryDir scratch;
    Platform::UserDefaults scratchDefaults(scratch.filePath(QStringLiteral("defaults.plist")));
    CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                    folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                    scratchDefaults);
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->profileName = QStringLiteral("Whole screen");
    preset->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
    preset->previewInEditor = false;
    // Command+Shift+5 (Command is Ctrl here).
    preset->hotkeyCombo = Platform::Display::KeyCombo{23, 0x300};
    archiver.archiveCaptureProfile(preset);
    // And a full-screen recording on Ctrl+Shift+6 that starts at once, muted.
    shared.setBool(true, QLatin1String(keySharedPref_AutoStartVideo));
    shared.setBool(false, QLatin1String(keySharedPref_ShowVideoCountdown));
    shared.setBool(true, QLatin1String(keySharedPref_MuteAudio));
    shared.synchronize();
    auto video = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    video->profileName = QStringLiteral("Whole screen video");
    video->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
    video->previewInEditor = false;
    video->hotkeyCombo = Platform::Display::KeyCombo{22, 0x300};
    archiver.archiveCaptureProfile(video);
    archiver.waitForPendingWrites();
}

void pressPresetKey() {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
}

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (condition())
            return true;
        // The helper's log reaches its QProcess through the event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return condition();
}

// Idle, the peak of one 2880 x 1800 full-screen capture, and after ten of them.
void BM_HelperIdleCaptureAndAfterTen(benchmark::State& state) {
    if (!onDesktop(state))
        return;
    savePreset();
    removePendingCaptures();
    for (auto _ : state) {
        QProcess helper;
        helper.setProgram(benchDir() + QStringLiteral("/../libexec/LoginItems/VistrelHelper2019"));
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start();
        QByteArray log;
        auto readLog = [&] {
            log += helper.readAllStandardError();
            return QString::fromLocal8Bit(log.right(4000));
        };
        const auto server = [] {
            return Platform::BusCredentials::session()
                ->processId(QString::fromLatin1(VistrelProcesses::kCaptureServer))
                .value_or(0);
        };
        if (!helper.waitForStarted(10000) || !waitFor([&] { return server() > 0; }, 20000)) {
            state.SkipWithError(("the helper did not start: " + readLog()).toStdString().c_str());
            return;
        }
        const qint64 pid = helper.processId();
        waitUntilSettled(pid);
        const qint64 idle = rssBytes(pid);
        reportIdle(state, pid, "idle_");
        keepMaps(pid, "HELPER_MEMORY_BENCH_IDLE_SMAPS");
        // The first press may come before its combination is registered, so it is repeated.
        double peakGrowth = 0, wallMs = 0, cpuPerCapture = 0;
        qint64 peak = 0;
        for (int capture = 0; capture < 10; ++capture) {
            resetPeak(pid);
            const qint64 before = peakBytes(pid);
            const double cpuBefore = cpuMs(pid);
            QElapsedTimer timer;
            timer.start();
            bool written = false;
            for (int attempt = 0; attempt < 20 && !written; ++attempt) {
                pressPresetKey();
                written = waitFor([] { return !pendingCaptures().isEmpty(); },
                                  capture == 0 ? 1000 : 10000);
            }
            if (!written) {
                state.SkipWithError(("no capture was written: " + readLog()).toStdString().c_str());
                helper.kill();
                helper.waitForFinished(5000);
                return;
            }
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            const double cpu = cpuMs(pid) - cpuBefore;
            peakGrowth = std::max(peakGrowth, double(peakBytes(pid) - before));
            peak = std::max(peak, peakBytes(pid));
            if (capture == 0) {
                wallMs = ms;
                cpuPerCapture = cpu;
            }
            removePendingCaptures();
        }
        // The helper gives a capture's memory back once captures have stopped for a while.
        const qsizetype logged = log.size();
        auto givenBack = [&] {
            readLog();
            return log.indexOf("Capture memory given back", logged) >= 0;
        };
        if (!waitFor(givenBack, 30000))
            state.SkipWithError(("the helper did not give its capture memory back: " + readLog())
                                    .toStdString()
                                    .c_str());
        waitUntilSettled(pid);
        keepMaps(pid, "HELPER_MEMORY_BENCH_AFTER_SMAPS");
        if (const QString path = qEnvironmentVariable("HELPER_MEMORY_BENCH_LOG"); !path.isEmpty()) {
            readLog();
            QFile copy(path);
            if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
                copy.write(log);
        }
        state.counters["capture_peak_MB"] = double(peak) / kMB;
        state.counters["capture_growth_MB"] = peakGrowth / kMB;
        state.counters["capture_pixels_MB"] = double(kWidth) * kHeight * 4 / kMB;
        state.counters["growth_limit_MB"] = 3.0 * kWidth * kHeight * 4 / kMB;
        state.counters["first_capture_wall_ms"] = wallMs;
        state.counters["first_capture_cpu_ms"] = cpuPerCapture;
        state.counters["after_ten_rss_MB"] = double(rssBytes(pid)) / kMB;
        state.counters["after_ten_minus_idle_MB"] = double(rssBytes(pid) - idle) / kMB;
        state.counters["after_ten_threads"] = double(threadsOf(pid));
        helper.kill();
        helper.waitForFinished(5000);
    }
}

// The helper's log, to the file HELPER_MEMORY_BENCH_LOG names.
void keepLog(const QByteArray& log) {
    if (const QString path = qEnvironmentVariable("HELPER_MEMORY_BENCH_LOG"); !path.isEmpty()) {
        QFile copy(path);
        if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            copy.write(log);
    }
}

// Starts the helper and waits until it serves its name and its size has settled; its pid, or
// 0 with the benchmark skipped.
qint64 startHelper(benchmark::State& state, QProcess& helper, QByteArray& log) {
    helper.setProgram(benchDir() + QStringLiteral("/../libexec/LoginItems/VistrelHelper2019"));
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start();
    const auto server = [] {
        return Platform::BusCredentials::session()
            ->processId(QString::fromLatin1(VistrelProcesses::kCaptureServer))
            .value_or(0);
    };
    if (!helper.waitForStarted(10000) || !waitFor([&] { return server() > 0; }, 20000)) {
        log += helper.readAllStandardError();
        state.SkipWithError(("the helper did not start: " + log.right(4000)).toStdString().c_str());
        return 0;
    }
    waitUntilSettled(helper.processId());
    return helper.processId();
}

// The helper's own memory while the recorder records the whole 2880 x 1800 screen for 10 s:
// the most resident and the last, each above the idle figure before it.
void BM_HelperDuringARecording(benchmark::State& state) {
    if (!onDesktop(state))
        return;
    savePreset();
    for (auto _ : state) {
        QProcess helper;
        QByteArray log;
        const qint64 pid = startHelper(state, helper, log);
        if (!pid)
            return;
        const auto logged = [&](const char* line) {
            log += helper.readAllStandardError();
            return log.contains(line);
        };
        const qint64 idle = rssBytes(pid);
        reportIdle(state, pid, "idle_");
        resetPeak(pid);
        // The preset's key opens the whole screen's video selection, and the start/pause key
        // presses its Record; each press may come before its combination is registered, so
        // it is repeated.
        bool started = false;
        for (int attempt = 0; attempt < 20 && !started; ++attempt) {
            if (!logged("Capture asked for type 2"))
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("key"), QStringLiteral("ctrl+shift+6")});
            else if (!logged("Recording {{"))
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("key"), QStringLiteral("super+shift+space")});
            started = waitFor([&] { return logged("Recording started"); }, 3000);
        }
        if (!started) {
            keepLog(log);
            state.SkipWithError(("no recording started: " + log.right(4000)).toStdString().c_str());
            helper.kill();
            helper.waitForFinished(5000);
            return;
        }
        qint64 most = 0;
        QElapsedTimer recording;
        recording.start();
        while (recording.elapsed() < 10000) {
            most = std::max(most, rssBytes(pid));
            waitFor([] { return false; }, 250);
        }
        const qint64 last = rssBytes(pid);
        state.counters["recording_rss_most_MB"] = double(most) / kMB;
        state.counters["recording_most_above_idle_MB"] = double(most - idle) / kMB;
        state.counters["recording_last_above_idle_MB"] = double(last - idle) / kMB;
        state.counters["recording_peak_MB"] = double(peakBytes(pid)) / kMB;
        // The video key again stops it; the movie stays pending, as no editor runs.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), QStringLiteral("super+shift+v")});
        const bool ended = waitFor([&] { return logged("Recorded "); }, 60000);
        keepLog(log);
        if (!ended)
            state.SkipWithError(
                ("the recording did not end: " + log.right(4000)).toStdString().c_str());
        helper.kill();
        helper.waitForFinished(5000);
    }
}

// The editor started with no document (no tutorial project, no onboarding): its window's
// first showing, 3 s on (the pool threads of the first paints still run), and settled.
void BM_EditorIdleWithNoDocument(benchmark::State& state) {
    if (!onDesktop(state))
        return;
    for (auto _ : state) {
        EditorProcess::prepareStart();
        QProcess editor;
        editor.setProgram(EditorProcess::path());
        editor.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        editor.setStandardErrorFile(QProcess::nullDevice());
        editor.start();
        const qint64 pid = editor.waitForStarted(10000) ? editor.processId() : 0;
        if (!pid || !waitFor([&] { return !visibleWindowsOfProcess(pid).isEmpty(); }, 60000)) {
            state.SkipWithError("the editor showed no window");
            return;
        }
        waitFor([] { return false; }, 3000);
        reportIdle(state, pid, "at_3s_");
        keepThreadNames(pid, "EDITOR_MEMORY_BENCH_IDLE_THREADS");
        waitUntilSettled(pid);
        reportIdle(state, pid, "settled_");
        keepMaps(pid, "EDITOR_MEMORY_BENCH_IDLE_SMAPS");
        ::kill(pid_t(pid), SIGTERM);
        if (!editor.waitForFinished(30000)) {
            editor.kill();
            editor.waitForFinished(5000);
        }
        EditorProcess::waitForTheHelperToLeave();
        // The shared setting that keeps the helper running after its editor is on once the
        // helper alone has run (the cases before this one), so the helper this editor started
        // stays and holds the name the next case's helper needs: it is ended here.
        if (const qint64 left = ownerPid(VistrelProcesses::kCaptureHelper.identifier)) {
            ::kill(pid_t(left), SIGTERM);
            waitFor([] { return ownerPid(VistrelProcesses::kCaptureHelper.identifier) == 0; },
                    20000);
        }
    }
}

} // namespace

BENCHMARK(BM_Baseline_TrayProgramIdle)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HelperIdleCaptureAndAfterTen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EditorIdleWithNoDocument)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HelperDuringARecording)->Unit(benchmark::kMillisecond)->Iterations(1);
