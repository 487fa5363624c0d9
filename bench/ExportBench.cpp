// Export, Save As and printing of large captures, each beside what it cannot do without:
// rendering the flat picture and encoding it once (targets: PNG and JPEG export within 1.2 ×,
// TIFF with PackBits within 1.3 ×), and drawing the flat picture of a tall capture into one
// PDF page (printing it across its pages within 2 ×). The batch export of 100 captures
// (2880 × 1800 PNG to JPEG) beside a loop of single exports: at least 4 × faster, its peak
// memory within threads × 2 decoded pictures + 100 MB.

#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorPrintView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"
#include "bench/BenchDocuments.h"
#include "bench/BenchMemory.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

// Times each way of writing out a capture beside the bare work it cannot avoid. The document
// builders make large synthetic captures. Two shared loops then do the timing: one saves through
// the document, the other renders the flat picture and encodes it directly. Printing has its own
// pair, and the batch export runs against a loop of single exports over one shared set of files.
// Documents and source files are built before a timed loop starts, and the output goes to
// temporary folders.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Printing takes a widget application; offscreen.
void ensureOffscreenGuiApplication() {
    // These are static because QApplication keeps referring to argc and argv for as long as it
    // lives, so locals of this function would dangle.
    static int argc = 1;
    static char name[] = "ExportBench";
    static char* argv[] = {name, nullptr};
    // Each document builder calls this, but only the first call creates the application; a process
    // can hold just one.
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

std::shared_ptr<ImageDocument> exportDocument() {
    ensureOffscreenGuiApplication();
    return benchCaptureDocument(200);
}

// A 5120 × 2880 capture (2560 × 1440 points) with 200 objects.
std::shared_ptr<ImageDocument> largeDocument() {
    ensureOffscreenGuiApplication();
    auto document = benchCaptureDocument(200);
    QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    // The pattern varies along both axes, so the encoders do not get a plain area. Pixel (300, 5)
    // becomes red 300 % 256 = 44, green 5 and blue (300 ^ 5) % 256 = 297 % 256 = 41. With alpha at
    // 255, premultiplied and plain values are equal, so qRgba can be stored as it is.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x ^ y) % 256, 255));
    // 5120 pixels over 2560 points gives two pixels per point. The canvas below is given in points
    // and has to match this size, not the pixel size.
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2560, 1440)));
    document->setCanvasSize({2560, 1440});
    return document;
}

// A 1440 × 20,000 capture at one pixel per point with 200 objects.
std::shared_ptr<ImageDocument> tallDocument() {
    ensureOffscreenGuiApplication();
    auto document = benchCaptureDocument(200);
    QImage image(1440, 20000, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x ^ y) % 256, 255));
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(1440, 20000)));
    document->setCanvasSize({1440, 20000});
    // Matches the background, whose 1440 pixels span 1440 points.
    document->docData()->setScale(1);
    return document;
}

// Each pass writes to the same path, so from the second one on the save replaces an existing file.
// The folder goes away when the function returns.
void exportAs(benchmark::State& state, const std::shared_ptr<ImageDocument>& document,
              const char* type, const char* extension) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Export.") + key(extension));
    for (auto _ : state) {
        Platform::Error error;
        if (!document->writeToURL(path, key(type), &error))
            state.SkipWithError("the export failed");
    }
}

// The floor: the document's flat picture rendered once and encoded once.
void renderAndEncode(benchmark::State& state, const std::shared_ptr<ImageDocument>& document,
                     Platform::BitmapFileType type, const QVariantMap& options) {
    for (auto _ : state) {
        // The renderer is made anew inside the loop, so its creation and the drawing are timed on
        // every pass.
        const auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderWholeDocument();
        // DoNotOptimize keeps the encoded result in use, so the compiler cannot drop the work as
        // unused.
        benchmark::DoNotOptimize(Platform::ImageCodecs::write(flat, type, options));
    }
}

void BM_ExportPNG(benchmark::State& state) {
    exportAs(state, exportDocument(), DocumentFileTypes::kPNGType, "png");
}
void BM_RenderAndEncodePNG(benchmark::State& state) {
    renderAndEncode(state, exportDocument(), Platform::BitmapFileType::PNG, {});
}
void BM_ExportJPEG(benchmark::State& state) {
    const auto document = exportDocument();
    document->setSaveQuality(0.9);
    exportAs(state, document, DocumentFileTypes::kJPEGType, "jpg");
}
void BM_RenderAndEncodeJPEG(benchmark::State& state) {
    const auto document = exportDocument();
    document->setSaveQuality(0.9);
    // The options are read after the quality is set, so this encoding gets the settings the
    // document holds for its own save.
    renderAndEncode(state, document, Platform::BitmapFileType::JPEG, document->saveOptions());
}
void BM_SaveAsTIFFPackBits(benchmark::State& state) {
    const auto document = largeDocument();
    document->setSaveCompression(32773);
    exportAs(state, document, DocumentFileTypes::kTIFFType, "tiff");
}
void BM_RenderAndEncodeTIFFPackBits(benchmark::State& state) {
    const auto document = largeDocument();
    document->setSaveCompression(32773);
    renderAndEncode(state, document, Platform::BitmapFileType::TIFF, document->saveOptions());
}

void BM_PrintTallCaptureToPDF(benchmark::State& state) {
    const auto document = tallDocument();
    QTemporaryDir folder;
    EditorPrintView view(document->canvasRect(), document, Platform::Color::fromQColor(Qt::white),
                         1);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("Printed.pdf")));
        printer.setFullPage(true);
        printer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!view.printToPrinter(printer))
            state.SkipWithError("the print failed");
    }
}
// The floor: the flat picture drawn into one PDF page.
void BM_DrawFlatImageIntoOnePDFPage(benchmark::State& state) {
    const auto document = tallDocument();
    QTemporaryDir folder;
    for (auto _ : state) {
        const auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderWholeDocument();
        QPdfWriter writer(folder.filePath(QStringLiteral("Flat.pdf")));
        // At 72 dpi one painter unit is one point, so the 1440 × 20,000 rectangle below fills the
        // page exactly. At 1200 dpi the same 1440 units would cover only 86.4 points.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(1440, 20000), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF()));
        // Declared after the writer, so it is destroyed first and ends the page while the writer
        // still exists. That finishing work falls inside the timed pass.
        QPainter painter(&writer);
        painter.drawImage(QRectF(0, 0, 1440, 20000), flat.image());
    }
}

// 100 screen-sized captures as PNG files, with something to encode in every row.
const QStringList& batchSources() {
    // Static, so the files outlast this call and both batch benchmarks read the same ones.
    static QTemporaryDir folder;
    static QStringList sources;
    if (sources.isEmpty()) {
        ensureOffscreenGuiApplication();
        QImage image(2880, 1800, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Dividing the coordinates gives narrow bands instead of noise: red changes every 7
            // columns and green every 5 rows. Pixel (700, 500) gets 100, 100 and 1200 / 11 = 109.
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb((x / 7) & 0xff, (y / 5) & 0xff, ((x + y) / 11) & 0xff);
        }
        for (int i = 0; i < 100; ++i) {
            sources.append(QDir(folder.path()).filePath(QStringLiteral("Capture %1.png").arg(i)));
            image.save(sources.last());
        }
    }
    return sources;
}

void BM_BatchExport100PNGsToJPEG(benchmark::State& state) {
    // Fetched before the loop, so writing the 100 PNG files on first use is not timed.
    const QStringList& sources = batchSources();
    qint64 peak = 0;
    for (auto _ : state) {
        // A fresh folder for each pass, so no destination name is taken by an earlier one.
        QTemporaryDir out;
        const QStringList destinations =
            BatchExporter::destinationsFor(sources, out.path(), QStringLiteral("jpg"), {}, false);
        // VmHWM only ever rises unless reset, so a peak from an earlier benchmark would otherwise
        // count here. The resident size read next is the base: 150 MB at the start and a peak of
        // 400 MB give 250 MB.
        resetPeak();
        const qint64 start = statusBytes("VmRSS");
        QEventLoop loop;
        int written = 0;
        // The callback writes to locals by reference, which holds because exec() below returns
        // only after it has quit the loop. It must run while the loop does, as a quit() before
        // exec() has no effect.
        BatchExporter::exportFiles(sources, destinations,
                                   [&](const BatchExporter::Outcome& outcome) {
                                       written = int(outcome.written.size());
                                       loop.quit();
                                   });
        loop.exec();
        peak = std::max(peak, statusBytes("VmHWM") - start);
        if (written != 100)
            state.SkipWithError("not every file was exported");
    }
    // Needed to judge the memory target. A decoded picture at 4 bytes a pixel is 2880 × 1800 × 4
    // bytes, about 19.8 MB, so 8 threads allow 8 × 2 × 19.8 + 100, about 416 MB.
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
    state.counters["peak_above_start_MB"] = double(peak) / (1024 * 1024);
}
// The baseline: the same files one after another through single exports.
void BM_Loop100SingleExportsToJPEG(benchmark::State& state) {
    const QStringList& sources = batchSources();
    for (auto _ : state) {
        QTemporaryDir out;
        for (const QString& source : sources)
            if (!BatchExporter::exportFrom(
                    source,
                    QDir(out.path())
                        .filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".jpg"))))
                state.SkipWithError("a single export failed");
    }
}

} // namespace

// Fixed counts replace the library's own search for a run length. Each export has the same count
// as its floor.
BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderAndEncodePNG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportJPEG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderAndEncodeJPEG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveAsTIFFPackBits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderAndEncodeTIFFPackBits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintTallCaptureToPDF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawFlatImageIntoOnePDFPage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BatchExport100PNGsToJPEG)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Loop100SingleExportsToJPEG)->Unit(benchmark::kMillisecond)->Iterations(1);
