// The capture path between the capture button and the editor: one image of a scale-2 capture
// with its pointer (what goes to the clipboard), and the capture archive of a 5K screen, each
// beside a baseline measured in the same run.
#include "BenchApplication.h"
#include "BenchPictures.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Platform/Core/FileSystem.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Something like a desktop: flat window areas, a gradient, lines of text and one busy photo.
QImage screenPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(58, 110, 165));
    gradient.setColorAt(1, QColor(20, 40, 80));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(width / 10, height / 10, width / 2, height / 2), QColor(250, 250, 250));
    painter.fillRect(QRect(width / 10, height / 10, width / 2, 60), QColor(220, 220, 224));
    QFont font;
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 40; ++line)
        painter.drawText(
            width / 10 + 20, height / 10 + 100 + line * 34,
            QStringLiteral("Line %1 of a document window with ordinary words in it").arg(line));
    painter.drawImage(QPoint(width * 2 / 3, height / 2), busyPicture(width / 4, height / 4));
    return image;
}

std::shared_ptr<VistrelImageCapture> retinaCapture(int widthPoints, int heightPoints) {
    CaptureArchive::registerAll();
    const QImage screen = screenPicture(widthPoints * 2, heightPoints * 2);
    auto capture =
        VistrelImageCapture::fromScreenImage(screen, QRectF(0, 0, widthPoints, heightPoints), 2.0);
    QImage pointer(32, 32, QImage::Format_ARGB32_Premultiplied);
    pointer.fill(QColor(0, 0, 0, 160));
    capture->addCaptureImage(VistrelImageCaptureChunk::chunk(
        Platform::Bitmap(pointer, QSizeF(16, 16)), QPointF(400, 300)));
    return capture;
}

void BM_RenderImageDownsized(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const auto capture = retinaCapture(2560, 1440);
    for (auto _ : state)
        benchmark::DoNotOptimize(capture->renderImage(true));
}
BENCHMARK(BM_RenderImageDownsized)->Unit(benchmark::kMillisecond);

// Baseline: Qt's own smooth halving of the same picture, without any chunk.
void BM_RenderBaselineQtScaled(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const QImage screen = retinaCapture(2560, 1440)->capture()->image();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            screen.scaled(2560, 1440, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
BENCHMARK(BM_RenderBaselineQtScaled)->Unit(benchmark::kMillisecond);

void BM_CaptureArchiveWrite5K(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const auto capture = retinaCapture(2560, 1440);
    QTemporaryDir folder;
    int n = 0;
    for (auto _ : state) {
        const auto path =
            CaptureArchive::writeCaptureArchive(*capture, folder.path(), QString::number(n++));
        if (!path)
            state.SkipWithError("write failed");
        state.PauseTiming();
        QFile::remove(*path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CaptureArchiveWrite5K)->Unit(benchmark::kMillisecond);

// Baselines: the PNG encoding alone at Qt's default effort, and writing the raw pixels.
void BM_ArchiveBaselinePngEncode(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const QImage source = retinaCapture(2560, 1440)->capture()->image();
    // An opaque picture written without its alpha channel, as ImageCodecs writes it.
    const QImage screen = state.range(1) ? source.convertToFormat(QImage::Format_RGB888) : source;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (state.range(0) >= 0)
            writer.setCompression(int(state.range(0)));
        writer.write(screen);
        benchmark::DoNotOptimize(png);
    }
}
// Compression -1: Qt's default effort, 1: zlib's fastest, 0: stored; then straight from the
// premultiplied picture (0) or as opaque RGB (1).
BENCHMARK(BM_ArchiveBaselinePngEncode)
    ->Args({-1, 0})
    ->Args({1, 0})
    ->Args({-1, 1})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// The platform's own form of archived bitmaps, uncompressed TIFF.
void BM_ArchiveBaselineTiffEncode(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const QImage screen = retinaCapture(2560, 1440)->capture()->image();
    for (auto _ : state) {
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(0);
        writer.write(screen);
        benchmark::DoNotOptimize(tiff);
    }
}
BENCHMARK(BM_ArchiveBaselineTiffEncode)->Unit(benchmark::kMillisecond);

void BM_ArchiveBaselineRawWrite(benchmark::State& state) {
    const QImage screen = retinaCapture(2560, 1440)->capture()->image();
    const QByteArray raw(reinterpret_cast<const char*>(screen.constBits()), screen.sizeInBytes());
    QTemporaryDir folder;
    for (auto _ : state)
        Platform::FileSystem::writeFileAtomically(folder.filePath("raw"), raw);
}
BENCHMARK(BM_ArchiveBaselineRawWrite)->Unit(benchmark::kMillisecond);

} // namespace
