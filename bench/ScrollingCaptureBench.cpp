// A scrolling capture by the wheel against the X server, beside its own budget and the plain
// window grabs it is made of. The pattern document (800 × 6000 under a 48-row bar, an
// 800 × 600 viewport) is scrolled end to end. Needs the test desktop:
//   scripts/test-env --wm -- build/bench/ScrollingCaptureBench
// The accessible path's pixel stitcher needs no desktop: its worst pair (random content, no
// hints, every overlap tried) against a budget of 1 s and an accepted hint against 20 ms,
// beside the framework's phase-correlation pair and cv::matchTemplate of the overlap strip on
// the same frames.
//
// The main thread's CPU time per step of the same capture (target ≤ 5 ms), beside the progress
// window and shields shown for as long without a capture.
//
// The capture's own budget is 400 ms per step (a 250 ms pause after each scroll action, 150 ms
// after each frame); steps move 60 % of the viewport, so a screen height costs 0.4 / 0.6 s.
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"
#include "Platform/Display/InputSynthesizer.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"
#include "VistrelCapHelper/GenericScrollingStitcher.h"
#include "VistrelCapHelper/ScrollingCaptureCreators.h"
#include "VistrelCapHelper/ScrollingProgressWindows.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <time.h>

using namespace Platform::Display;

namespace {

constexpr int kDocumentHeight = 6000;
constexpr int kViewport = 600;
constexpr int kBar = 48;

struct Desk {
    std::unique_ptr<QProcess> window;
    std::shared_ptr<XWindowServer> server;
    WindowRecord record;
    bool ready = false;

    Desk() {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        // Widgets: the progress window and the shields live on the main thread.
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        auto connection = XConnection::open();
        if (!connection)
            return;
        server = std::make_shared<XWindowServer>(connection);
        server->startRedirection();
        window = std::make_unique<QProcess>();
        window->start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/PatternWindow"),
            {QStringLiteral("--document"), QStringLiteral("800x6000"), QStringLiteral("--header"),
             QString::number(kBar), QStringLiteral("--geometry"),
             QStringLiteral("814x%1+100+100").arg(kViewport + kBar)});
        QByteArray out;
        quint32 id = 0;
        for (int i = 0; i < 200 && id == 0; ++i) {
            window->waitForReadyRead(50);
            out += window->readAllStandardOutput();
            const int at = out.indexOf("window 0x");
            if (at >= 0 && out.indexOf('\n', at) > 0)
                id = out.mid(at + 9, out.indexOf('\n', at) - at - 9).toUInt(nullptr, 16);
        }
        for (const WindowRecord& r : server->windowList())
            if (r.id == id)
                record = r;
        ready = record.id != 0;
        // Its pixels after the fresh redirection.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Desk() {
        if (window) {
            window->kill();
            window->waitForFinished(5000);
        }
    }
    ScrollingCaptureDescription description() const {
        ScrollingCaptureDescription d;
        d.window = record;
        d.direction = 1;
        d.viewport = QRect(QPoint(0, 0), record.frame.size());
        d.wheelPoint = record.frame.center();
        return d;
    }
};

Desk& desk() {
    static Desk shared;
    return shared;
}

int g_frames = 0;

void BM_WheelCaptureOfThePatternDocument(benchmark::State& state) {
    if (!desk().ready) {
        state.SkipWithError("no pattern window: run under scripts/test-env --wm");
        return;
    }
    Platform::Error error;
    WheelScrollingCapturer::Environment environment;
    environment.input = InputSynthesizer::current(&error);
    environment.windows = desk().server;
    if (!environment.input) {
        state.SkipWithError("no XTEST");
        return;
    }
    // The pauses of settling: grabs 50 ms apart until two agree.
    double pausedMs = 0;
    environment.sleep = [&](std::chrono::milliseconds pause) {
        pausedMs += double(pause.count());
        std::this_thread::sleep_for(pause);
    };
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int frames = 0;
        pausedMs = 0;
        WheelScrollingCapturer capturer(desk().description(), environment);
        capturer.createImages([&](const QImage&) { ++frames; }, &error);
        const double seconds = timer.nsecsElapsed() / 1e9;
        g_frames = frames;
        const double screens = double(kDocumentHeight) / kViewport;
        state.counters["frames"] = frames;
        state.counters["s_per_screen"] = seconds / screens;
        state.counters["budget_s_per_screen"] = 0.4 / 0.6;
        state.counters["clicks"] = capturer.clicksSent();
        // Settling per step that moved, beside the 400 ms budget of a step; the two still
        // steps that end the capture wait out the settling limit.
        const int moving = std::max(1, frames - 1);
        state.counters["settle_ms_per_moving_step"] = (pausedMs - 2 * 1000.0) / moving;
        state.counters["ms_per_moving_step"] = (seconds * 1000 - 2 * 1000.0) / moving;
    }
}
BENCHMARK(BM_WheelCaptureOfThePatternDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline: as many plain grabs of the window's own pixels (MIT-SHM) as the capture took.
void BM_AsManyPlainWindowGrabs(benchmark::State& state) {
    if (!desk().ready) {
        state.SkipWithError("no pattern window");
        return;
    }
    const int grabs = g_frames > 0 ? g_frames : 17;
    for (auto _ : state) {
        for (int i = 0; i < grabs; ++i)
            benchmark::DoNotOptimize(desk().server->windowImagePart(
                desk().record, QRect(QPoint(0, 0), desk().record.frame.size())));
    }
    state.counters["grabs"] = grabs;
}
BENCHMARK(BM_AsManyPlainWindowGrabs)->Unit(benchmark::kMillisecond);

// The main thread's share of a wheel capture as the helper runs it: the capture and the stitch
// on a worker, the progress window and the shields (the screen's picture half dark, a hole
// over the window) on the main thread, which only paints, keeps the keyboard grab alive and
// takes the finished picture. Its CPU time per step (target ≤ 5 ms) beside the same windows
// shown for as long with no capture running; the longest stall of a 10 ms main-thread timer
// says whether the person's Escape would wait.
double mainThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct MainThreadRun {
    double cpuMs = 0;
    double wallMs = 0;
    double longestStallMs = 0;
};

// Shows the progress window and the shields, runs `work` (which calls `done` on the main
// thread when it has finished) and measures the main thread until then.
MainThreadRun measureMainThread(const std::function<void(std::function<void()> done)>& work) {
    const QRect hole = desk().record.frame;
    ClickStopperWindows shields;
    QImage frozen(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
    frozen.fill(QColor(90, 110, 130));
    shields.show({{QGuiApplication::primaryScreen()->geometry(), frozen}}, hole);
    ScrollingProgressWindowController progress;
    progress.setTopMessage(QStringLiteral("Capturing the content."));
    progress.setBottomMessage(QStringLiteral("Please wait for Vistrel to finish scrolling."));
    progress.showCenteredOn(hole, desk().description().wheelPoint);
    QEventLoop loop;
    // The windows painted before the clock starts.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();

    MainThreadRun run;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, tick.nsecsElapsed() / 1e6 - 10);
        tick.restart();
    });
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = mainThreadCpuMs();
    tick.start();
    ticker.start(10);
    work([&] { loop.quit(); });
    loop.exec();
    run.cpuMs = mainThreadCpuMs() - cpu0;
    run.wallMs = wall.nsecsElapsed() / 1e6;
    ticker.stop();
    progress.close();
    shields.hide();
    return run;
}

double g_captureWallMs = 0;

void BM_MainThreadPerStepOfAWheelCapture(benchmark::State& state) {
    if (!desk().ready) {
        state.SkipWithError("no pattern window");
        return;
    }
    Platform::Error error;
    WheelScrollingCapturer::Environment environment;
    environment.input = InputSynthesizer::current(&error);
    environment.windows = desk().server;
    if (!environment.input) {
        state.SkipWithError("no XTEST");
        return;
    }
    for (auto _ : state) {
        auto creator =
            std::make_shared<WheelScrollingCaptureCreator>(desk().description(), environment);
        int height = 0;
        const MainThreadRun run = measureMainThread([&](std::function<void()> done) {
            creator->processingStartedBlock = [] {};
            creator->startWithCompletionBlock(
                [&, done](const Platform::Bitmap& image, const Platform::Error&) {
                    height = image.image().height();
                    done();
                },
                [done](const Platform::Error&) { done(); });
        });
        g_captureWallMs = run.wallMs;
        const int steps = std::max(1, creator->framesTaken());
        state.counters["steps"] = steps;
        state.counters["height"] = height;
        state.counters["main_cpu_ms_per_step"] = run.cpuMs / steps;
        state.counters["target_ms_per_step"] = 5;
        state.counters["longest_stall_ms"] = run.longestStallMs;
    }
}
BENCHMARK(BM_MainThreadPerStepOfAWheelCapture)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline: the same windows shown for as long, nothing scrolled.
void BM_MainThreadPerStepWithTheWindowsAlone(benchmark::State& state) {
    if (!desk().ready) {
        state.SkipWithError("no pattern window");
        return;
    }
    const double wallMs = g_captureWallMs > 0 ? g_captureWallMs : 5000;
    const int steps = g_frames > 0 ? g_frames : 17;
    for (auto _ : state) {
        const MainThreadRun run = measureMainThread([&](std::function<void()> done) {
            QTimer::singleShot(int(wallMs), [done] { done(); });
        });
        state.counters["steps"] = steps;
        state.counters["main_cpu_ms_per_step"] = run.cpuMs / steps;
        state.counters["longest_stall_ms"] = run.longestStallMs;
    }
}
BENCHMARK(BM_MainThreadPerStepWithTheWindowsAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// The stitch of the frames the wheel took, alone.
void BM_StitchOfTheWheelsFrames(benchmark::State& state) {
    if (!desk().ready) {
        state.SkipWithError("no pattern window");
        return;
    }
    Platform::Error error;
    WheelScrollingCapturer::Environment environment;
    environment.input = InputSynthesizer::current(&error);
    environment.windows = desk().server;
    QList<QImage> frames;
    WheelScrollingCapturer capturer(desk().description(), environment);
    capturer.createImages([&](const QImage& frame) { frames << frame; }, &error);
    for (auto _ : state) {
        const auto stitch =
            KRVScrollingCapture::create(true, 4, KRVScrollingCapture::FrameStore::Memory);
        for (const QImage& frame : frames)
            stitch->addImageToAdapter(Platform::Image(Platform::Bitmap(frame, frame.size())));
        const Platform::Bitmap result = stitch->stitchAndReturnFinalImage();
        state.counters["height"] = result.image().height();
    }
}
BENCHMARK(BM_StitchOfTheWheelsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two frames of random pixels, `width` × `height`, the second scrolled by a third: the search
// tries every overlap from the whole height down before it meets the true one.
struct RandomPair {
    QImage upper;
    QImage lower;
    int overlap;
    RandomPair(int width, int height) {
        const int shift = height / 3;
        QImage document(width, height + shift, QImage::Format_ARGB32_Premultiplied);
        std::uint32_t seed = 79;
        for (int y = 0; y < document.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(document.scanLine(y));
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = 0xff000000u | (seed >> 8);
            }
        }
        upper = document.copy(0, 0, width, height);
        lower = document.copy(0, shift, width, height);
        overlap = height - shift;
    }
};

// Both orders of the pair's size: 1600 wide by 600 rows, and 600 wide by 1600 rows.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1600, 600})->Args({600, 1600});
}

void BM_GenericStitcherWorstPair(benchmark::State& state) {
    const RandomPair pair(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        GenericScrollingStitcher stitcher;
        const auto placements = stitcher.stitchImages({{pair.upper, pair.lower}}, {});
        const double y = placements ? placements->front().front().destinationRect.y() : -1;
        if (int(y) != pair.lower.height() - pair.overlap)
            state.SkipWithError("wrong overlap");
    }
    state.counters["budget_ms"] = 1000;
}
BENCHMARK(BM_GenericStitcherWorstPair)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GenericStitcherAcceptedHint(benchmark::State& state) {
    const RandomPair pair(int(state.range(0)), int(state.range(1)));
    const int h = pair.upper.height();
    const int whole = 2 * h - pair.overlap;
    const GenericScrollingStitcher::Placements hints{
        {Placement{QRectF(0, 0, pair.upper.width(), h),
                   QRectF(0, whole - h, pair.upper.width(), h)},
         Placement{QRectF(0, 0, pair.upper.width(), h), QRectF(0, 0, pair.upper.width(), h)}}};
    for (auto _ : state) {
        GenericScrollingStitcher stitcher;
        benchmark::DoNotOptimize(stitcher.stitchImages({{pair.upper, pair.lower}}, hints));
    }
    state.counters["budget_ms"] = 20;
}
BENCHMARK(BM_GenericStitcherAcceptedHint)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

cv::Mat matOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine()));
}

// The baselines on the same frames: the framework's phase correlation of the pair, and
// cv::matchTemplate (squared differences) of the upper frame's bottom strip over the lower.
void BM_BaselinePhaseCorrelationPair(benchmark::State& state) {
    const RandomPair pair(int(state.range(0)), int(state.range(1)));
    ScrollingCapture::PhaseCorrelationTranslationDetector detector(ScrollingCapture::Vertical,
                                                                   false, 1);
    const cv::Mat a = matOf(pair.upper).clone();
    const cv::Mat b = matOf(pair.lower).clone();
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.DetectTranslation(a, b));
}
BENCHMARK(BM_BaselinePhaseCorrelationPair)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BaselineMatchTemplateOfTheOverlapStrip(benchmark::State& state) {
    const RandomPair pair(int(state.range(0)), int(state.range(1)));
    const cv::Mat lower = matOf(pair.lower);
    // The strip the stitcher would find: the upper frame's last rows, a tenth of its height.
    const int strip = std::max(1, pair.upper.height() / 10);
    const cv::Mat templ =
        matOf(pair.upper)(cv::Rect(0, pair.upper.height() - strip, pair.upper.width(), strip));
    for (auto _ : state) {
        cv::Mat scores;
        cv::matchTemplate(lower, templ, scores, cv::TM_SQDIFF);
        benchmark::DoNotOptimize(scores.data);
    }
}
BENCHMARK(BM_BaselineMatchTemplateOfTheOverlapStrip)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
