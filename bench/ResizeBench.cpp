// Resizing the whole image from the resize pop-over: `resizeTo` of a 2880 × 1800 document with
// 200 objects to 5760 × 3600, time and peak memory, measured beside QImage::scaled of the
// background alone (smooth), and the first flat rendering at the new size that follows it.
#include "BenchApplication.h"
#include "BenchCanvasView.h"
#include "BenchMemory.h"

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Builds the opaque test picture pixel by pixel. Alpha stays at 255, so the premultiplied colours
// equal the plain ones. The pixel at (300, 10) gets red 300 % 256 = 44, green 10 and blue (300 ^
// 10) % 256 = 38.
QImage background() {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x ^ y) % 256, 255));
    return image;
}

// One document with its canvas, made anew for each pass because a resize changes it. The view is
// declared first, so it outlives the canvas that was given its address.
struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;

    Scene() {
        ensureOffscreenGuiApplication();
        QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        // Static, so the slow per-pixel fill runs once and later scenes reuse the picture.
        static const QImage pixels = background();
        document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(pixels, QSizeF(2880, 1800)));
        document->setCanvasSize({2880, 1800});
        canvas = ImageController::create(&view, nullptr, document);
        // With grouping by event off, undo groups have to be opened and closed by hand, here and
        // around the timed resize.
        document->undoManager()->setGroupsByEvent(false);
        document->undoManager()->beginUndoGrouping();
        for (int i = 0; i < 200; ++i) {
            // Spreads the shapes without randomness, so every run gets the same layout. Shape 20
            // lands at (2740 % 2700, 1780 % 1700) = (40, 80) with size 80 × 50. The largest
            // possible right and bottom edges, 2848 and 1778, stay inside the canvas.
            const QRectF rect((i * 137) % 2700, (i * 89) % 1700, 60 + i % 90, 30 + i % 50);
            auto shape = std::make_shared<RegularPolygonGraphic>(rect.topLeft());
            shape->updatePointsForRect(rect);
            canvas->addGraphic(shape);
        }
        document->undoManager()->endUndoGrouping();
    }
};

void BM_ResizeTo(benchmark::State& state) {
    const bool render = state.range(0) != 0;
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        // Read once the scene exists, so the document's own memory is in the baseline and not in
        // the reported peak.
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        scene->document->undoManager()->beginUndoGrouping();
        state.ResumeTiming();
        const bool resized = scene->canvas->resizeTo(QSizeF(5760, 3600));
        if (render) {
            const auto renderer =
                ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
            const Platform::Bitmap flat = renderer->renderFlatDocument();
            benchmark::DoNotOptimize(flat.image().constBits());
        }
        state.PauseTiming();
        scene->document->undoManager()->endUndoGrouping();
        if (!resized)
            state.SkipWithError("resizeTo refused the size");
        // Taken before the scene is released; the largest growth of all passes is kept.
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}
// Argument 0 times the resize alone, 1 the resize followed by the flat rendering.
BENCHMARK(BM_ResizeTo)->Arg(0)->Arg(1)->ArgName("thenFlatRender")->Unit(benchmark::kMillisecond);

void BM_BackgroundScaledBaseline(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const QImage pixels = background();
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        // Both sides double, so ignoring the aspect ratio distorts nothing. The result alone needs
        // 5760 × 3600 × 4 bytes, about 79 MB.
        QImage scaled = pixels.scaled(5760, 3600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        peak = std::max(peak, statusBytes("VmHWM:") - before);
    }
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BackgroundScaledBaseline)->Unit(benchmark::kMillisecond);

} // namespace
