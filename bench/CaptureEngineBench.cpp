// The capture engine, each target beside its baseline in the same run. The hot-key case needs
// the built helper and the two-monitor test desktop:
//   scripts/test-env --monitors 1440x1800+0+0,1440x1800+1440+0 --wm --dbus --
//   build/bench/CaptureEngineBench
// Targets: capture key to overlay pixels on the screen at most 150 ms median and 250 ms p95,
// beside mapping one plain full-screen window; a 2880 x 1800 full-screen capture written as a
// capture file at most 1.25 x one PNG encode of that bitmap + 30 ms, beside the encode; the
// peak memory growth of that capture at most 3 x W x H x 4 bytes.
#include "BenchCaptureHelper.h"
#include "BenchMemory.h"
#include "BenchWidgetApplication.h"
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Ipc/BusCredentials.h"
#include "VistrelCapHelper/CaptureController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <vector>

namespace {

void ensureApplication() {
    ensureWidgetApplication("CaptureEngineBench");
}

constexpr int kWidth = 2880;
constexpr int kHeight = 1800;

// A screen picture with detail, so the encoder has real work.
QImage screenPicture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | quint32(((x + seed) * 7) & 0xff) << 16 |
                      quint32((y * 3) & 0xff) << 8 | quint32(((x / 8) ^ (y / 8)) * 13 & 0xff);
    }
    return image;
}

QList<Platform::ScreenInfo> twoScreens() {
    Platform::ScreenInfo a, b;
    a.id = 1;
    a.frame = a.visibleFrame = QRectF(0, 0, 1440, 1800);
    b.id = 2;
    b.frame = b.visibleFrame = QRectF(1440, 0, 1440, 1800);
    return {a, b};
}

qint64 peakRssKb() {
    return statusBytes("VmHWM") / 1024;
}

void BM_Baseline_PngEncode_2880x1800(benchmark::State& state) {
    ensureApplication();
    const Platform::Bitmap bitmap(screenPicture(kWidth, kHeight, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Platform::ImageCodecs::write(bitmap, Platform::BitmapFileType::PNG).size());
}

// From the overlay's two frozen screens to a capture file on disk: the composed bitmap, the
// capture object and its archive written by the one writer.
void BM_FullScreenCaptureToArchive_2880x1800(benchmark::State& state) {
    ensureApplication();
    CaptureArchive::registerAll();
    const QList<Platform::ScreenInfo> screens = twoScreens();
    const QList<QImage> frozen = {screenPicture(1440, kHeight, 0),
                                  screenPicture(1440, kHeight, 1440)};
    QTemporaryDir folder;
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& file : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(QDir(folder.path()).filePath(file));
        resetPeak();
        const qint64 base = peakRssKb();
        state.ResumeTiming();
        const Platform::Bitmap bitmap =
            CaptureController::imageFromScreensRect(QRectF(0, 0, kWidth, kHeight), screens, frozen);
        auto capture =
            VistrelImageCapture::fromScreenImage(bitmap.image(), QRectF(0, 0, kWidth, kHeight), 1);
        Platform::Error error;
        if (!CaptureArchive::writeCaptureArchive(*capture, folder.path(), QStringLiteral("bench"),
                                                 &error)) {
            state.SkipWithError(error.message.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        growth = std::max(growth, peakRssKb() - base);
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = double(growth) / 1024.0;
    state.counters["limit_MB"] = 3.0 * kWidth * kHeight * 4 / (1024.0 * 1024.0);
}

// --- capture key to overlay ---------------------------------------------------------------------

bool haveDesktop(benchmark::State& state) {
    ensureApplication();
    return onTwoMonitorDesktop(state);
}

QImage grabRoot(const QRect& area) {
    static Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    return grabber.grab(area);
}

// Waits until the root pixel at `probe` differs from `before`; milliseconds, or -1.
double msUntilPixelChanges(QPoint probe, QRgb before, const QElapsedTimer& timer) {
    while (timer.elapsed() < 3000) {
        const QImage pixel = grabRoot(QRect(probe, QSize(1, 1)));
        if (!pixel.isNull() && pixel.pixel(0, 0) != before)
            return timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return -1;
}

void report(benchmark::State& state, std::vector<double> times) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

void BM_Baseline_MapOnePlainFullScreenWindow(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    const QPoint probe(700, 1500);
    std::vector<double> times;
    for (auto _ : state) {
        const QRgb before = grabRoot(QRect(probe, QSize(1, 1))).pixel(0, 0);
        QElapsedTimer timer;
        timer.start();
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                              Qt::WindowStaysOnTopHint);
        window.setGeometry(0, 0, 1440, 1800);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(qRed(before) ^ 0x80, 10, 20));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.show();
        const double ms = msUntilPixelChanges(probe, before, timer);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        state.PauseTiming();
        window.close();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
    report(state, times);
}

void BM_CaptureKeyToOverlayPixels(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    const QString helper = QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/LoginItems/VistrelHelper2019");
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
    shared.synchronize();
    // A fresh home would time the first capture's tutorial, not the overlay.
    skipTheHelpersTutorial();
    QProcess process;
    process.setProgram(helper);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.setStandardErrorFile(
        qEnvironmentVariable("CAPTURE_BENCH_HELPER_LOG", QProcess::nullDevice()));
    process.start();
    QElapsedTimer start;
    start.start();
    while (Platform::BusCredentials::session()
                   ->processId(QString::fromLatin1(VistrelProcesses::kCaptureServer))
                   .value_or(0) == 0 &&
           start.elapsed() < 20000)
        QThread::msleep(20);
    QThread::msleep(500); // its hot keys registered
    xcb_connection_t* sender = xcb_connect(nullptr, nullptr);
    constexpr uint8_t kSuper = 133, kShiftKey = 50, kS = 39, kEscape = 9;
    auto send = [&](uint8_t type, uint8_t key) {
        xcb_test_fake_input(sender, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    auto sync = [&] {
        std::free(xcb_get_input_focus_reply(sender, xcb_get_input_focus(sender), nullptr));
    };
    // The pointer rests away from the probe, over no window of its screen's.
    xcb_test_fake_input(sender, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, 2200, 300, 0);
    sync();
    const QPoint probe(700, 1500);
    std::vector<double> times;
    for (auto _ : state) {
        const QRgb before = grabRoot(QRect(probe, QSize(1, 1))).pixel(0, 0);
        send(XCB_KEY_PRESS, kSuper);
        send(XCB_KEY_PRESS, kShiftKey);
        sync();
        QElapsedTimer timer;
        timer.start();
        send(XCB_KEY_PRESS, kS);
        xcb_flush(sender);
        const double ms = msUntilPixelChanges(probe, before, timer);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        send(XCB_KEY_RELEASE, kS);
        send(XCB_KEY_RELEASE, kShiftKey);
        send(XCB_KEY_RELEASE, kSuper);
        sync();
        if (ms < 0) {
            state.SkipWithError("no overlay appeared");
            break;
        }
        times.push_back(ms);
        state.PauseTiming();
        // Escape ends the capture; the screen is back before the next key.
        QElapsedTimer back;
        back.start();
        while (back.elapsed() < 3000 && grabRoot(QRect(probe, QSize(1, 1))).pixel(0, 0) != before) {
            send(XCB_KEY_PRESS, kEscape);
            send(XCB_KEY_RELEASE, kEscape);
            sync();
            QThread::msleep(50);
        }
        QThread::msleep(100);
        state.ResumeTiming();
    }
    xcb_disconnect(sender);
    process.kill();
    process.waitForFinished(5000);
    report(state, times);
}

} // namespace

BENCHMARK(BM_Baseline_PngEncode_2880x1800)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullScreenCaptureToArchive_2880x1800)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_MapOnePlainFullScreenWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_CaptureKeyToOverlayPixels)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
