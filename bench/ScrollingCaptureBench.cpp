// A scrolling capture by the wheel against the X server, beside its own budget and the plain
// window grabs it is made of. The pattern document (800 × 6000 under a 48-row bar, an
// 800 × 600 viewport) is scrolled end to end. Needs the test desktop:
//   scripts/test-env --wm -- build/bench/ScrollingCaptureBench
// The accessible path's pixel stitcher needs no desktop: its worst pair (random content, no
// hints, every overlap tried) against a budget of 1 s and an accepted hint against 20 ms,
// beside the framework's phase-correlation pair and cv::matchTemplate of the overlap strip on
// the same frames.
//
// The capture's own budget is 400 ms per step (a 250 ms pause after each scroll action, 150 ms
// after each frame); steps move 60 % of the viewport, so a screen height costs 0.4 / 0.6 s.
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"
#include "Platform/Display/InputSynthesizer.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"
#include "VistrelCapHelper/GenericScrollingStitcher.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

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
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        auto connection = XConnection::open();
        if (!connection)
            return;
        server = std::make_shared<XWindowServer>(connection);
        server->startRedirection();
        window = std::make_unique<QProcess>();
        window->start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/PatternWindow"),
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
            benchmark::DoNotOptimize(desk().server->windowImagePart(desk().record, QRect(QPoint(0, 0), desk().record.frame.size())));
    }
    state.counters["grabs"] = grabs;
}
BENCHMARK(BM_AsManyPlainWindowGrabs)->Unit(benchmark::kMillisecond);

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
        const auto stitch = KRVScrollingCapture::create(true, 4, KRVScrollingCapture::FrameStore::Memory);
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
        {Placement{QRectF(0, 0, pair.upper.width(), h), QRectF(0, whole - h, pair.upper.width(), h)},
         Placement{QRectF(0, 0, pair.upper.width(), h), QRectF(0, 0, pair.upper.width(), h)}}};
    for (auto _ : state) {
        GenericScrollingStitcher stitcher;
        benchmark::DoNotOptimize(stitcher.stitchImages({{pair.upper, pair.lower}}, hints));
    }
    state.counters["budget_ms"] = 20;
}
BENCHMARK(BM_GenericStitcherAcceptedHint)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(20);

cv::Mat matOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine()));
}

// The baselines on the same frames: the framework's phase correlation of the pair, and
// cv::matchTemplate (squared differences) of the upper frame's bottom strip over the lower.
void BM_BaselinePhaseCorrelationPair(benchmark::State& state) {
    const RandomPair pair(int(state.range(0)), int(state.range(1)));
    ScrollingCapture::PhaseCorrelationTranslationDetector detector(ScrollingCapture::Vertical, false, 1);
    const cv::Mat a = matOf(pair.upper).clone();
    const cv::Mat b = matOf(pair.lower).clone();
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.DetectTranslation(a, b));
}
BENCHMARK(BM_BaselinePhaseCorrelationPair)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineMatchTemplateOfTheOverlapStrip(benchmark::State& state) {
    const RandomPair pair(int(state.range(0)), int(state.range(1)));
    const cv::Mat lower = matOf(pair.lower);
    // The strip the stitcher would find: the upper frame's last rows, a tenth of its height.
    const int strip = std::max(1, pair.upper.height() / 10);
    const cv::Mat templ = matOf(pair.upper)(cv::Rect(0, pair.upper.height() - strip, pair.upper.width(), strip));
    for (auto _ : state) {
        cv::Mat scores;
        cv::matchTemplate(lower, templ, scores, cv::TM_SQDIFF);
        benchmark::DoNotOptimize(scores.data);
    }
}
BENCHMARK(BM_BaselineMatchTemplateOfTheOverlapStrip)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
