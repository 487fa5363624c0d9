// The GIF export and playback, each beside its baseline in the same run:
// - 30 s of a 1080p30 screen-like recording made here (a still desktop, a 640 × 360 test
//   pattern moving over it) exported at 15 fps and 768 × 432 by the editor's exporter, beside
//   ffmpeg's two-pass palette export of the same; time, size, peak resident memory and the
//   mean SSIM of each against the source frames scaled alike (ffmpeg's ssim filter).
//   Targets: time ≤ ffmpeg's, size ≤ 1.1 × its size at an SSIM at most 0.01 below its own.
// - The first 10 s exported alike: the peak stays under 200 MB and equal to the 30-s one.
// - A still screencast (a cursor blinking and a line typed into an editor window) through the
//   writer with and without delta frames: delta frames at least 5 × smaller.
// - render(t) of a GIF's compositor at random times on a 200-frame 800 × 600 GIF: the 95th
//   percentile ≤ 20 ms, beside opening the file and decoding frame 0 alone.
//   build/bench/GifBench
#include "BenchWidgetApplication.h"
#include "Libraries/Gifloom/GifloomWriter.h"
#include "Platform/Image/GifAnimation.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/MovieEncoder.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/Video/GIFExporter.h"
#include "QuorbitEditor/Video/GIFUtil.h"
#include "bench/BenchMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <optional>

using namespace Platform::Media;

namespace {

constexpr int kFps = 30;
constexpr int kSeconds = 30;
const QSize kSource(1920, 1080);
const QSize kGif(768, 432);

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void ensureApplication() {
    ensureOffscreenWidgetApplication("GifBench");
}

// A desktop: a plain backdrop, two windows of lines of "text" and a title bar each.
QImage desktop() {
    QImage image(kSource, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(58, 110, 165));
    QPainter painter(&image);
    const QRect windows[] = {QRect(80, 60, 1100, 900), QRect(1000, 300, 840, 700)};
    for (const QRect& window : windows) {
        painter.fillRect(window, QColor(250, 250, 248));
        painter.fillRect(window.x(), window.y(), window.width(), 32, QColor(215, 218, 222));
        for (int line = 0; window.y() + 60 + line * 22 < window.bottom() - 20; ++line) {
            const int width = 200 + (line * 373) % (window.width() - 260);
            painter.fillRect(window.x() + 30, window.y() + 60 + line * 22, width, 10,
                             line % 7 == 0 ? QColor(40, 90, 200) : QColor(70, 70, 70));
        }
    }
    return image;
}

// A 640 × 360 test pattern: colour bars over a grey ramp, with a frame counter block.
QImage testPattern(int frame) {
    QImage image(QSize(640, 360), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue};
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * 640 / 7, 0, 640 / 7 + 1, 240, bars[i]);
    QLinearGradient ramp(0, 0, 640, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    painter.fillRect(0, 240, 640, 120, ramp);
    painter.fillRect(40 + (frame * 8) % 560, 260, 40, 80, QColor(255, 120, 0));
    return image;
}

QPoint patternPlace(int frame) {
    const double t = double(frame) / kFps;
    return QPoint(int(200 + 500 * (1 + std::sin(t * 0.7))),
                  int(150 + 250 * (1 + std::cos(t * 0.45))));
}

const QString& fixture() {
    static const QString path = [] {
        ensureApplication();
        const QString movie = folder().filePath("screen.mp4");
        MovieSettings settings;
        settings.videoSize = kSource;
        settings.frameRate = kFps;
        settings.preset = QStringLiteral("ultrafast");
        settings.fragmented = false;
        MovieEncoder encoder;
        if (!encoder.open(movie, settings))
            qFatal("the fixture could not be opened");
        const QImage still = desktop();
        for (int frame = 0; frame < kFps * kSeconds; ++frame) {
            QImage image = still;
            QPainter(&image).drawImage(patternPlace(frame), testPattern(frame));
            if (!encoder.writeVideoFrame(image.constBits(), image.bytesPerLine(), frame))
                qFatal("the fixture could not be written");
        }
        if (!encoder.finish())
            qFatal("the fixture could not be finished");
        return movie;
    }();
    return path;
}

// Runs a program, answering its standard error, or nothing when it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardError());
}

// The mean SSIM of a GIF against the source's first `seconds` at 15 fps, scaled as both are.
double ssimOf(const QString& gif, int seconds) {
    const auto log = run(
        QStringLiteral("ffmpeg"),
        {"-nostdin", "-hide_banner", "-i", gif, "-t", QString::number(seconds), "-i", fixture(),
         "-lavfi",
         "[0:v]fps=15,format=yuv420p[a];[1:v]fps=15,scale=768:432:flags=lanczos,format=yuv420p[b];"
         "[a][b]ssim",
         "-f", "null", "-"});
    const auto match =
        QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(log.value_or(QString()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

struct Figures {
    double seconds = 0, megabytes = 0, ssim = 0, peakMB = 0;
};
Figures g_ffmpeg, g_ours30, g_ours10;

void report(benchmark::State& state, const Figures& figures) {
    state.counters["sizeMB"] = figures.megabytes;
    state.counters["ssim"] = figures.ssim;
    state.counters["peakMB"] = figures.peakMB;
}

void BM_FfmpegTwoPassPalette(benchmark::State& state) {
    const QString source = fixture();
    const QString out = folder().filePath("ffmpeg.gif");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // /usr/bin/time gives the child's own peak resident size.
        const auto log = run(
            QStringLiteral("/usr/bin/time"),
            {"-f", "peak %M", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source, "-vf",
             "fps=15,scale=768:432:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
             "[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle",
             out});
        g_ffmpeg.seconds = timer.nsecsElapsed() / 1e9;
        if (!log) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const auto peak = QRegularExpression(QStringLiteral("peak (\\d+)")).match(*log);
        g_ffmpeg.peakMB = peak.captured(1).toDouble() * 1024 / 1e6;
    }
    g_ffmpeg.megabytes = QFileInfo(out).size() / 1e6;
    g_ffmpeg.ssim = ssimOf(out, kSeconds);
    report(state, g_ffmpeg);
}

// The editor's export of the first `seconds` of the fixture, headless, in this process.
void exportWithTheExporter(benchmark::State& state, int seconds, Figures& figures) {
    const QString source = fixture();
    const auto asset = Asset::open(source);
    Composition composition = Composition::fromAsset(asset);
    if (seconds < kSeconds)
        composition.removeTimeRange(
            {MediaTime::make(seconds, 1), MediaTime::make(kSeconds - seconds, 1)});
    const auto shared = std::make_shared<const Composition>(composition);
    GIFExportProperties properties = GIFExportProperties::HighMotionVideoProperties();
    properties.shouldScale = false;
    properties.width = kGif.width();
    properties.height = kGif.height();
    properties.fps = 15;
    properties.fadeToBlackDuration = MediaTime::zero();
    const QString out = folder().filePath(QStringLiteral("ours-%1.gif").arg(seconds));
    for (auto _ : state) {
        malloc_trim(0);
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        std::optional<GIFExporter::Outcome> outcome;
        QEventLoop loop; // sleeps until the end arrives: a polling loop would take a core
        auto exporter = GIFExporter::create(GIFExporter::Presentation::Headless);
        exporter->createGIFFromComposition(shared, out, properties,
                                           Platform::Document::SaveOperationSaveAs, {},
                                           [&](GIFExporter::Outcome o, const Platform::Error&) {
                                               outcome = o;
                                               loop.quit();
                                           });
        if (!outcome)
            loop.exec();
        figures.seconds = timer.nsecsElapsed() / 1e9;
        figures.peakMB = statusBytes("VmHWM") / 1e6;
        if (*outcome != GIFExporter::Outcome::Written) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    figures.megabytes = QFileInfo(out).size() / 1e6;
    figures.ssim = ssimOf(out, seconds);
    report(state, figures);
}

void BM_GIFExporter30s(benchmark::State& state) {
    exportWithTheExporter(state, kSeconds, g_ours30);
}
void BM_GIFExporter10s(benchmark::State& state) {
    exportWithTheExporter(state, 10, g_ours10);
}

// The targets side by side: each ratio ≤ 1 (or the difference ≥ -0.01) meets its target.
void BM_ExportTargets(benchmark::State& state) {
    for (auto _ : state) {
    }
    if (g_ffmpeg.seconds <= 0 || g_ours30.seconds <= 0)
        return state.SkipWithError("an export did not run");
    state.counters["timeVsFfmpeg"] = g_ours30.seconds / g_ffmpeg.seconds;
    state.counters["sizeVsFfmpeg"] = g_ours30.megabytes / g_ffmpeg.megabytes;
    state.counters["ssimMinusFfmpeg"] = g_ours30.ssim - g_ffmpeg.ssim;
    state.counters["peak30MB"] = g_ours30.peakMB;
    state.counters["peak10MB"] = g_ours10.peakMB;
}

// A still screencast at the GIF's size: a text editor with a blinking cursor and a line
// being typed, 20 s at 15 fps; the same writer with delta frames and with whole frames.
qint64 screencastBytes(bool delta) {
    ensureApplication();
    QImage screen(kGif, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(58, 110, 165));
    {
        QPainter painter(&screen);
        painter.fillRect(40, 30, 690, 380, QColor(250, 250, 248));
        for (int line = 0; line < 12; ++line)
            painter.fillRect(70, 80 + line * 22, 150 + (line * 211) % 480, 9, QColor(70, 70, 70));
    }
    const QString out = folder().filePath(delta ? "cast-delta.gif" : "cast-whole.gif");
    GifloomWriter writer;
    bool ok = writer.init(out, QSizeF(kGif), 4, 15, true, 0) && writer.setUseDeltaFrames(delta) &&
              writer.setUseDithering(true) &&
              writer.setDitheringFactor(GIFExportProperties::ditheringFactor) &&
              writer.setUseDynamicPalette(true);
    for (int frame = 0; ok && frame < 300; ++frame) {
        QImage image = screen;
        QPainter painter(&image);
        const int typed = frame / 3; // a character every 0.2 s
        painter.fillRect(70, 80 + 12 * 22, typed * 7, 9, QColor(70, 70, 70));
        if ((frame / 8) % 2 == 0) // the cursor blinks
            painter.fillRect(70 + typed * 7 + 2, 78 + 12 * 22, 2, 13, Qt::black);
        painter.end();
        ok = writer.writeFrame(image.constBits(), image.bytesPerLine());
    }
    ok = ok && writer.finalize();
    return ok ? QFileInfo(out).size() : 0;
}

void BM_StillScreencastDeltaFrames(benchmark::State& state) {
    qint64 delta = 0, whole = 0;
    for (auto _ : state) {
        delta = screencastBytes(true);
        whole = screencastBytes(false);
    }
    if (!delta || !whole)
        return state.SkipWithError("the writer failed");
    state.counters["deltaKB"] = delta / 1e3;
    state.counters["wholeKB"] = whole / 1e3;
    state.counters["wholeOverDelta"] = double(whole) / double(delta);
}

// A 200-frame 800 × 600 GIF of delta frames: a gradient with a moving, changing block.
const QString& longGif() {
    static const QString path = [] {
        ensureApplication();
        const QString gif = folder().filePath("long.gif");
        GifloomWriter writer;
        bool ok = writer.init(gif, QSizeF(800, 600), 4, 10, false, 0) &&
                  writer.setUseDeltaFrames(true) && writer.setUseDithering(false) &&
                  writer.setDitheringFactor(0) && writer.setUseDynamicPalette(true);
        QImage base(QSize(800, 600), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&base);
            QLinearGradient ramp(0, 0, 800, 600);
            ramp.setColorAt(0, QColor(20, 40, 90));
            ramp.setColorAt(1, QColor(230, 200, 120));
            painter.fillRect(base.rect(), ramp);
        }
        for (int frame = 0; ok && frame < 200; ++frame) {
            QImage image = base;
            QPainter(&image).fillRect((frame * 13) % 700, (frame * 7) % 500, 100, 100,
                                      QColor::fromHsv(frame % 360, 255, 255));
            ok = writer.writeFrame(image.constBits(), image.bytesPerLine());
        }
        if (!(ok && writer.finalize()))
            qFatal("the GIF could not be written");
        return gif;
    }();
    return path;
}

void BM_CompositorRenderAtRandomTimes(benchmark::State& state) {
    const auto compositor = GIFVideoCompositor::createVideoCompositionGIFFileURL(longGif());
    if (!compositor)
        return state.SkipWithError("the GIF does not open");
    QRandomGenerator random(75);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const MediaTime time = MediaTime::fromSeconds(random.bounded(20.0), 600);
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        const QImage frame = compositor->renderAndWait(time, &error);
        milliseconds.push_back(timer.nsecsElapsed() / 1e6);
        if (frame.isNull())
            return state.SkipWithError("a frame did not render");
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["p95ms"] = milliseconds[size_t(double(milliseconds.size() - 1) * 0.95)];
    state.counters["p50ms"] = milliseconds[milliseconds.size() / 2];
}

void BM_OpenAndDecodeFrame0(benchmark::State& state) {
    for (auto _ : state) {
        auto gif = Platform::GifAnimation::open(longGif(), nullptr);
        benchmark::DoNotOptimize(gif->frame(0));
    }
}

} // namespace

BENCHMARK(BM_FfmpegTwoPassPalette)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GIFExporter30s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GIFExporter10s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportTargets)->Iterations(1);
BENCHMARK(BM_StillScreencastDeltaFrames)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_CompositorRenderAtRandomTimes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400)
    ->UseRealTime();
BENCHMARK(BM_OpenAndDecodeFrame0)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
