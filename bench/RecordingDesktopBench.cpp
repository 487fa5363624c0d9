// The capture helper's side of real recordings on the test desktop, each beside a baseline of
// the same run:
// - the worst lateness of a 10-ms watchdog timer on the main thread while a 2880 x 1800
//   recording runs with its controls (meters every 0.05 s, elapsed time every second), beside
//   the same watchdog with nothing running (goal: at most 50 ms);
// - Record to the recording started with the countdown off, beside the recorder's own launch
//   to its announcement alone (goal: at most the 2-s waiting cycle + 0.5 s);
// - with the countdown on (as shipped), Record to the first digit on the screen and to the
//   recording's first frame, read from the movie (the stop's moment less the picture's
//   length), beside the same launch alone (goal: the first frame at most the 3-s countdown
//   + 300 ms after Record, the digit at once).
//   scripts/test-env --monitors 2880x1800+0+0 --dbus --sound -- build/bench/RecordingDesktopBench
#include "BenchWidgetApplication.h"

#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/ServerNames.h"
#include "Platform/Media/Asset.h"
#include "VistrelCapHelper/Recording/DBusRecorderLink.h"
#include "VistrelCapHelper/Recording/Panels/VideoCaptureHUDController.h"
#include "VistrelCapHelper/Recording/Panels/VideoCountdownController.h"
#include "VistrelCapHelper/Recording/VideoRecordingController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

QString recorderProgram() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../libexec/VistrelRecorder2019");
}

// Runs the main loop until `done` or `limit`.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// The worst lateness of a 10-ms repeating timer over `span`, in milliseconds.
double watchdogLateness(std::chrono::milliseconds span) {
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    double worst = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        worst = std::max(worst, double(since.nsecsElapsed()) / 1e6 - 10.0);
        since.restart();
    });
    since.start();
    watchdog.start(10);
    QElapsedTimer total;
    total.start();
    runUntil([&] { return total.elapsed() >= span.count(); }, span + std::chrono::seconds(1));
    watchdog.stop();
    return worst;
}

struct Listener : VideoRecordingListener {
    void videoRecordingStarted() override { started = true; }
    void videoRecordingStopped() override {}
    void videoRecordingWindowSwitched() override {}
    void videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& capture) override {
        moviePath = capture ? capture->videoPath() : QString();
        ended = true;
    }
    void videoRecordingCancelled() override { ended = true; }
    void videoRecordingFailed(const QString& reason, const QString&) override {
        failure = reason;
        ended = true;
    }
    void videoRecordingRestartSelection(const QRectF&) override {}
    bool started = false;
    bool ended = false;
    QString failure;
    QString moviePath;
};

// A recording as the helper makes one: the recorder program, the countdown's window (its
// numbers only with `countdown`) and the controls with their band.
struct Recording {
    explicit Recording(const QString& folder, bool countdown = false) {
        VistrelSharedUserDefaults::standardUserDefaults().setBool(
            countdown, QLatin1String(keySharedPref_ShowVideoCountdown));
        auto options = std::make_shared<CaptureOptions>();
        options->muted = true;
        VideoRecordingController::Environment environment;
        environment.makeLink = [] { return std::make_unique<DBusRecorderLink>(recorderProgram()); };
        environment.makeCountdown = [](VideoCountdownDelegate* delegate, const QImage& backdrop) {
            return std::unique_ptr<VideoCountdown>(
                std::make_unique<VideoCountdownController>(delegate, backdrop));
        };
        environment.makeControls = [](const QRectF& rect, const QRectF& panel,
                                      RecordingControlsDelegate* delegate) {
            return std::unique_ptr<RecordingControls>(
                std::make_unique<VideoCaptureHUDController>(rect, panel, delegate));
        };
        environment.directory = folder;
        controller = std::make_unique<VideoRecordingController>(&listener, options, environment);
    }
    Listener listener;
    std::unique_ptr<VideoRecordingController> controller;
};

void BM_MainThreadDuringARecording(benchmark::State& state) {
    ensureWidgetApplication("RecordingDesktopBench");
    QTemporaryDir folder;
    for (auto _ : state) {
        state.counters["idle_worst_late_ms"] = watchdogLateness(std::chrono::seconds(5));
        Recording recording(folder.path());
        recording.controller->videoCaptureRect(QRectF(0, 0, 2880, 1800), 1);
        if (!runUntil([&] { return recording.listener.started || recording.listener.ended; },
                      std::chrono::seconds(30)) ||
            !recording.listener.started) {
            state.SkipWithError(
                ("no recording: " + recording.listener.failure).toStdString().c_str());
            return;
        }
        state.counters["recording_worst_late_ms"] = watchdogLateness(std::chrono::seconds(5));
        recording.controller->stopRecording();
        runUntil([&] { return recording.listener.ended; }, std::chrono::seconds(60));
    }
}
BENCHMARK(BM_MainThreadDuringARecording)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecordToStarted(benchmark::State& state) {
    ensureWidgetApplication("RecordingDesktopBench");
    QTemporaryDir folder;
    for (auto _ : state) {
        // The recorder alone: started to its announcement.
        int launched = 0;
        const Platform::ObserverToken announced =
            Platform::DistributedNotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(VistrelProcesses::kRecorderLaunched),
                [&](const Platform::DistributedNotification&) { ++launched; });
        QProcess alone;
        QElapsedTimer launch;
        launch.start();
        alone.start(recorderProgram(), {QStringLiteral("-recorderServerConnectionName"),
                                        QString::fromLatin1(Platform::ServerNames::kRecorder)});
        runUntil([&] { return launched > 0; }, std::chrono::seconds(20));
        state.counters["recorder_announced_ms"] = double(launch.elapsed());
        alone.terminate();
        alone.waitForFinished(20000);

        Recording recording(folder.path());
        QElapsedTimer record;
        record.start();
        recording.controller->videoCaptureRect(QRectF(0, 0, 2880, 1800), 1);
        runUntil([&] { return recording.listener.started || recording.listener.ended; },
                 std::chrono::seconds(30));
        state.counters["record_to_started_ms"] = double(record.elapsed());
        if (!recording.listener.started) {
            state.SkipWithError(
                ("no recording: " + recording.listener.failure).toStdString().c_str());
            return;
        }
        recording.controller->actuallyCancelRecording();
        runUntil([&] { return recording.listener.ended; }, std::chrono::seconds(30));
    }
}
BENCHMARK(BM_RecordToStarted)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whether the countdown's white digit shows in the middle of the screen: of every fourth pixel
// there the 220-point 3 covers some thousands, the waiting dots a few hundred.
bool digitShows() {
    static Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    const QImage shot =
        grabber.grab(QRect(1440 - 200, 900 - 200, 400, 400)).convertToFormat(QImage::Format_RGB32);
    int white = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            white += qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
        }
    return white > 1000;
}

void BM_RecordToFirstFrameWithTheCountdown(benchmark::State& state) {
    ensureWidgetApplication("RecordingDesktopBench");
    QTemporaryDir folder;
    for (auto _ : state) {
        Recording recording(folder.path(), true);
        QElapsedTimer record;
        record.start();
        recording.controller->videoCaptureRect(QRectF(0, 0, 2880, 1800), 1);
        double digitMs = -1;
        runUntil(
            [&] {
                if (digitMs < 0 && digitShows())
                    digitMs = double(record.nsecsElapsed()) / 1e6;
                return recording.listener.started || recording.listener.ended;
            },
            std::chrono::seconds(30));
        if (!recording.listener.started) {
            state.SkipWithError(
                ("no recording: " + recording.listener.failure).toStdString().c_str());
            return;
        }
        const double startedMs = double(record.nsecsElapsed()) / 1e6;
        runUntil([&] { return record.elapsed() >= startedMs + 2000; }, std::chrono::seconds(5));
        const double stoppedMs = double(record.nsecsElapsed()) / 1e6;
        recording.controller->stopRecording();
        runUntil([&] { return recording.listener.ended; }, std::chrono::seconds(60));
        const auto movie = Platform::Media::Asset::open(recording.listener.moviePath);
        const auto videos = movie ? movie->tracksWithMediaType(Platform::Media::MediaType::Video)
                                  : std::vector<const Platform::Media::AssetTrack*>{};
        if (videos.empty()) {
            state.SkipWithError("the recording left no movie with a picture");
            return;
        }
        state.counters["record_to_digit_ms"] = digitMs;
        state.counters["record_to_started_ms"] = startedMs;
        state.counters["record_to_first_frame_ms"] =
            stoppedMs - videos.front()->timeRange.duration.seconds() * 1000;
        QFile::remove(recording.listener.moviePath);
    }
}
BENCHMARK(BM_RecordToFirstFrameWithTheCountdown)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
