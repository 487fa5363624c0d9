// The panoramic capture and the helper's taking in of the desktop's screenshots, each beside
// its baseline in the same run. The ticks grab the screen: run it on the test desktop of two
// 1440 x 1800 monitors (the other cases run anywhere):
//   scripts/test-env --monitors 1440x1800+0+0,1440x1800+1440+0 --wm -- build/bench/PanoramicBench
// Targets: one tick (grab, similarity, add, preview) of a 1440 x 900 rectangle at most 40 ms and
// of 2880 x 1800 at most 80 ms, beside one plain MIT-SHM grab of the rectangle; stitching 150
// frames of 1440 x 900 with the spill store at most 0.5 x the peak resident memory and 1.2 x the
// time of the in-memory store; from the screenshot file's close to its capture archive written
// at most 1.5 x the baseline, decoding that PNG and writing its archive alone.
#include "BenchMemory.h"
#include "BenchWidgetApplication.h"
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Image/ImageCodecs.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/GrabCaptureHandler.h"
#include "VistrelCapHelper/PanoramicScrollingViewController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include <benchmark/benchmark.h>

namespace {

// A 1440 x 900 screen with detail, so decoding and encoding have real work.
const QByteArray& screenshotPNG() {
    static const QByteArray data = [] {
        QImage image(1440, 900, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xff000000u | quint32((x * 7) & 0xff) << 16 |
                          quint32((y * 3) & 0xff) << 8 | quint32(((x / 8) ^ (y / 8)) * 13 & 0xff);
        }
        return Platform::ImageCodecs::write(Platform::Bitmap(image), Platform::BitmapFileType::PNG);
    }();
    return data;
}

void setUp() {
    // Settings and the pending folder in a folder of the run's own, never the user's.
    static QTemporaryDir home;
    if (qgetenv("XDG_DATA_HOME") != QFile::encodeName(home.filePath("data"))) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    }
    if (ensureWidgetApplication("PanoramicBench"))
        CaptureArchive::registerAll();
}

void BM_DecodeAndWriteArchiveBaseline(benchmark::State& state) {
    setUp();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("shot.png")));
    file.open(QIODevice::WriteOnly);
    file.write(screenshotPNG());
    file.close();
    for (auto _ : state) {
        QFile in(file.fileName());
        in.open(QIODevice::ReadOnly);
        auto decoded = Platform::ImageCodecs::read(in.readAll());
        auto capture = VistrelImageCapture::createWithBitmap(decoded->bitmap);
        const auto written =
            CaptureArchive::writeCaptureArchive(*capture, folder.path(), QStringLiteral("archive"));
        benchmark::DoNotOptimize(written);
        QFile::remove(*written);
    }
}
BENCHMARK(BM_DecodeAndWriteArchiveBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file written whole beside the watched folder and moved in (its arrival is its close),
// then the time until the executor has written its archive.
void BM_ScreenshotClosedToArchiveWritten(benchmark::State& state) {
    setUp();
    QTemporaryDir root;
    const QString watched = root.filePath(QStringLiteral("Screenshots"));
    QDir().mkpath(watched);
    Platform::UserDefaults::standardUserDefaults().setObject(
        QStringList{watched}, QLatin1String(GrabCaptureHandler::kFoldersKey));
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        true, QLatin1String(keySharedPref_GrabCaptureEnabled));
    Platform::MemoryPasteboard pasteboard;
    CaptureProfileExecutor::Services services;
    services.pasteboard = &pasteboard;
    CaptureProfileExecutor executor(services);
    std::optional<QString> archive;
    GrabCaptureHandler::Services grab;
    const QDir pending(URLVistrelDirectories::vistrelPendingCapturesURL());
    for (const QString& left : pending.entryList(QDir::Files))
        QFile::remove(pending.filePath(left));
    grab.captureFinished = [&](const std::shared_ptr<VistrelImageCapture>& capture) {
        // The hand-off every capture takes: clipboard choice, archive, editor.
        const bool written = executor.finishImageCapture(capture);
        const QStringList files =
            pending.entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
        if (written && !files.isEmpty())
            archive = pending.filePath(files.first());
        return written;
    };
    GrabCaptureHandler handler(std::move(grab));
    handler.turnOnFileWatcher();
    int shot = 0;
    for (auto _ : state) {
        const QString staged = root.filePath(QStringLiteral("staged.png"));
        QFile out(staged);
        out.open(QIODevice::WriteOnly);
        out.write(screenshotPNG());
        out.close();
        archive.reset();
        QElapsedTimer timer;
        timer.start();
        QFile::rename(staged,
                      watched + QStringLiteral("/Screenshot from 2024-05-01 %1.png").arg(++shot));
        while (!archive)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QFile::remove(*archive);
    }
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QLatin1String(GrabCaptureHandler::kFoldersKey));
    VistrelSharedUserDefaults::standardUserDefaults().removeObjectForKey(
        QLatin1String(keySharedPref_GrabCaptureEnabled));
}
BENCHMARK(BM_ScreenshotClosedToArchiveWritten)->Unit(benchmark::kMillisecond)->UseManualTime();

// --- the panoramic capture -----------------------------------------------------------------------

// A document of seeded 8-pixel blocks, which the translation search can follow.
QImage blockDocument(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; y += 8) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; x += 8) {
            const quint32 colour = 0xff000000u | (random.generate() & 0xffffffu);
            for (int dx = 0; dx < 8 && x + dx < width; ++dx)
                row[x + dx] = colour;
        }
        for (int dy = 1; dy < 8 && y + dy < height; ++dy)
            std::memcpy(image.scanLine(y + dy), image.constScanLine(y),
                        size_t(image.bytesPerLine()));
    }
    return image;
}

// The rectangle of the top-left `pixels` of the first screen, in y-up points, and the rows of
// the root it covers.
QRectF topLeftRect(QSize pixels) {
    const Platform::ScreenInfo first = Platform::Screens::main();
    const qreal scale = first.backingScale;
    return QRectF(first.frame.x(), first.frame.bottom() - pixels.height() / scale,
                  pixels.width() / scale, pixels.height() / scale);
}

bool haveDisplay(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !Platform::Display::ScreenGrabber::current()) {
        state.SkipWithError("needs the test desktop");
        return false;
    }
    return true;
}

void BM_PlainShmGrabBaseline(benchmark::State& state) {
    setUp();
    if (!haveDisplay(state))
        return;
    const QRect pixels(0, 0, int(state.range(0)), int(state.range(1)));
    const auto grabber = Platform::Display::ScreenGrabber::current();
    for (auto _ : state) {
        QImage grabbed = grabber->grab(pixels);
        benchmark::DoNotOptimize(grabbed.constBits());
    }
}
BENCHMARK(BM_PlainShmGrabBaseline)
    ->Args({1440, 900})
    ->Args({2880, 1800})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

class BenchSelection : public PostSelectionDelegate {
public:
    explicit BenchSelection(QRectF rect) : m_rect(rect) {}
    void select() override {}
    void setRectCurrentSelection(const QRectF&) override {}
    void redoSelection() override {}
    void cancelSelection() override {}
    QRectF currentSelectionRect() const override { return m_rect; }
    void beginPostSelection() override {}
    CaptureOptionsRef captureOptions() const override { return m_options; }
    void setCaptureOptions(const CaptureOptionsRef& options) override { m_options = options; }
    void setPostController(SelectionPostController*) override {}
    QStringList presetSizes() const override { return {}; }
    void selectPresetSize(const QString&) override {}

private:
    QRectF m_rect;
    CaptureOptionsRef m_options = std::make_shared<CaptureOptions>();
};

// A window over the rectangle that shows the document scrolled by hand between ticks.
class ScrolledDocument : public QWidget {
public:
    ScrolledDocument(QImage document, const QRect& place)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          m_document(std::move(document)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(place);
    }
    void scrollBy(int rows) {
        m_offset = (m_offset + rows) % (m_document.height() - height());
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_document, QRect(0, m_offset, width(), height()));
    }

private:
    QImage m_document;
    int m_offset = 0;
};

// One tick of the HUD's timer (grab, similarity, add, preview) while the rectangle's content
// moves by 37 rows between ticks, as under the person's scrolling.
void BM_PanoramicTick(benchmark::State& state) {
    setUp();
    if (!haveDisplay(state))
        return;
    const QSize pixels(int(state.range(0)), int(state.range(1)));
    const QRectF rect = topLeftRect(pixels);
    ScrolledDocument shown(blockDocument(pixels.width(), pixels.height() * 3, 3),
                           Platform::Screens::toQt(rect).toRect());
    shown.show();
    QCoreApplication::processEvents();
    Platform::ManualClock clock;
    BenchSelection selection(rect);
    PanoramicScrollingViewController::Environment environment;
    environment.clock = &clock;
    const QList<Platform::ScreenInfo> screens = Platform::Screens::all();
    environment.screens = screens;
    environment.imageFromScreensRect = [screens](const QRectF& r) {
        return CaptureController::liveImageFromScreensRect(r, screens);
    };
    auto hud = PanoramicScrollingViewController::create(std::move(environment));
    hud->setDelegate(&selection);
    // Where the selection would put it: below the rectangle, or inside it on a full screen.
    hud->setWindowFrame(
        RectHelpers::generateHUDRectAroundCaptureRect(
            rect, QSizeF(PanoramicScrollingViewController::kHUDSize), QSizeF(20, 30), screens),
        true, false);
    hud->beginScrollingCapture();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        shown.scrollBy(37);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        hud->takeImageCapture();
    }
    state.counters["hidesForGrabs"] = hud->hidesForGrabs() ? 1 : 0;
    hud->cancel();
}
BENCHMARK(BM_PanoramicTick)
    ->Args({1440, 900})
    ->Args({2880, 1800})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 150 frames of 1440 x 900 from a document scrolled by 40 rows each, added and stitched; the
// time of the stitch and the peak resident memory above the start of the case.
void stitchFrames(benchmark::State& state, KRVScrollingCapture::FrameStore store) {
    setUp();
    constexpr int kFrames = 150;
    constexpr int kStep = 40;
    static const QImage page = blockDocument(1440, 900 + kFrames * kStep, 9);
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        resetPeak();
        const qint64 start = statusBytes("VmRSS");
        auto capture = KRVScrollingCapture::create(false, 4, store);
        capture->setPreviewImageSize(QSizeF(200, 200));
        for (int i = 0; i < kFrames; ++i)
            capture->addImageToAdapter(
                Platform::Image(Platform::Bitmap(page.copy(0, i * kStep, 1440, 900))));
        state.ResumeTiming();
        const Platform::Bitmap result = capture->stitchAndReturnFinalImage();
        state.PauseTiming();
        if (result.isNull())
            state.SkipWithError("the stitch gave no picture");
        state.counters["peakMB"] = double(statusBytes("VmHWM") - start) / (1024.0 * 1024.0);
        state.counters["rows"] = result.image().height();
        capture.reset();
        state.ResumeTiming();
    }
}

void BM_StitchFramesSpillStore(benchmark::State& state) {
    stitchFrames(state, KRVScrollingCapture::FrameStore::Spill);
}
BENCHMARK(BM_StitchFramesSpillStore)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StitchFramesInMemoryBaseline(benchmark::State& state) {
    stitchFrames(state, KRVScrollingCapture::FrameStore::Memory);
}
BENCHMARK(BM_StitchFramesInMemoryBaseline)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
