// A scrolling capture by the wheel against the X server, beside its own budget and the plain
// window grabs it is made of. The pattern document (800 × 6000 under a 48-row bar, an
// 800 × 600 viewport) is scrolled end to end. Needs the test desktop:
//   scripts/test-env --wm -- build/bench/ScrollingCaptureBench
//
// The capture's own budget is 400 ms per step (a 250 ms pause after each scroll action, 150 ms
// after each frame); steps move 60 % of the viewport, so a screen height costs 0.4 / 0.6 s.
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"
#include "Platform/Display/InputSynthesizer.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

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

} // namespace
