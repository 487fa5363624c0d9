// Export, Save As and printing of large captures, each beside what it cannot do without:
// rendering the flat picture and encoding it once (targets: PNG and JPEG export within 1.2 ×,
// TIFF with PackBits within 1.3 ×), and drawing the flat picture of a tall capture into one
// PDF page (printing it across its pages within 2 ×).

#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorPrintView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "bench/BenchDocuments.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Printing takes a widget application; offscreen.
void ensureOffscreenGuiApplication() {
    static int argc = 1;
    static char name[] = "ExportBench";
    static char* argv[] = {name, nullptr};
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
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x ^ y) % 256, 255));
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
    document->docData()->setScale(1);
    return document;
}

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
        const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderWholeDocument();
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
    EditorPrintView view(document->canvasRect(), document, Platform::Color::fromQColor(Qt::white), 1);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("Printed.pdf")));
        printer.setFullPage(true);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!view.printToPrinter(printer))
            state.SkipWithError("the print failed");
    }
}
// The floor: the flat picture drawn into one PDF page.
void BM_DrawFlatImageIntoOnePDFPage(benchmark::State& state) {
    const auto document = tallDocument();
    QTemporaryDir folder;
    for (auto _ : state) {
        const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderWholeDocument();
        QPdfWriter writer(folder.filePath(QStringLiteral("Flat.pdf")));
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(1440, 20000), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        painter.drawImage(QRectF(0, 0, 1440, 20000), flat.image());
    }
}

} // namespace

BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderAndEncodePNG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportJPEG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderAndEncodeJPEG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveAsTIFFPackBits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderAndEncodeTIFFPackBits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintTallCaptureToPDF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawFlatImageIntoOnePDFPage)->Unit(benchmark::kMillisecond)->Iterations(3);
