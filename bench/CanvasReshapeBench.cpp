// Reshaping a 5120 × 2880 canvas, each beside a plain Qt baseline of the same run: the
// rotation by 90° (beside QImage::transformed) and by 45° (beside a plain QPainter resample
// into the bounding size), the destructive crop to 4000 × 2000 with the flat picture rebuilt
// (beside QImage::copy plus a flat render), and the trim of a 10-pixel border (beside a plain
// row and column memcmp scan); the cut-out of a 500-pixel vertical strip with the flat
// picture rebuilt (beside two QImage copies painted side by side plus a flat render), and one
// step of a canvas edge drag: the new rectangle and the mask repainted over a 1440 × 900 view
// (beside a plain widget filling the same dimmed frame).
#include "BenchApplication.h"
#include "BenchCanvasView.h"
#include "BenchWidgetApplication.h"

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/CanvasHostWindow.h"
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Trim.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kW = 5120, kH = 2880;

// A widget application throughout, since the edge drag paints the canvas's own widgets.
void ensureApplication() {
    ensureWidgetApplication("CanvasReshapeBench");
}

const QImage& picture() {
    static const QImage image = [] {
        QImage made(kW, kH, QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::white);
        for (int y = 10; y < kH - 10; ++y) {
            auto* row = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 10; x < kW - 10; ++x)
                row[x] = qRgba(x % 256, y % 256, (x ^ y) % 256, 255);
        }
        return made;
    }();
    return image;
}

struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    Scene() {
        ensureApplication();
        QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(picture(), QSizeF(kW, kH)));
        document->setCanvasSize({kW, kH});
        canvas = ImageController::create(&view, nullptr, document);
        document->undoManager()->setGroupsByEvent(false);
        document->undoManager()->beginUndoGrouping();
    }
    ~Scene() { document->undoManager()->endUndoGrouping(); }
};

void BM_RotateCanvas(benchmark::State& state) {
    const double degrees = double(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        if (!scene->canvas->rotateImageByDegrees(degrees))
            state.SkipWithError("refused");
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RotateCanvas)->Arg(90)->Arg(45)->ArgName("degrees")->Unit(benchmark::kMillisecond);

void BM_RotateBaseline(benchmark::State& state) {
    ensureApplication();
    const double degrees = double(state.range(0));
    for (auto _ : state) {
        if (degrees == 90) {
            QImage turned = picture().transformed(QTransform().rotate(-90));
            benchmark::DoNotOptimize(turned.constBits());
        } else {
            const double r = degrees * M_PI / 180;
            const int w = int(std::lround(kW * std::abs(std::cos(r)) + kH * std::abs(std::sin(r))));
            const int h = int(std::lround(kW * std::abs(std::sin(r)) + kH * std::abs(std::cos(r))));
            QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter painter(&out);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.translate(w / 2.0, h / 2.0);
            painter.rotate(-degrees);
            painter.drawImage(QPointF(-kW / 2.0, -kH / 2.0), picture());
            painter.end();
            benchmark::DoNotOptimize(out.constBits());
        }
    }
}
BENCHMARK(BM_RotateBaseline)->Arg(90)->Arg(45)->ArgName("degrees")->Unit(benchmark::kMillisecond);

void BM_DestructiveCrop(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->canvas->doDestructiveCropWithRect(QRectF(100, 100, 4000, 2000));
        const auto renderer =
            ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DestructiveCrop)->Unit(benchmark::kMillisecond);

void BM_CropBaseline(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        const QImage part = picture().copy(100, kH - 100 - 2000, 4000, 2000);
        scene->document->setBackgroundImageRep(Platform::Bitmap(part, QSizeF(4000, 2000)));
        scene->document->setCanvasSize({4000, 2000});
        const auto renderer =
            ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CropBaseline)->Unit(benchmark::kMillisecond);

void BM_Trim(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        const QRectF kept = Trim::trimCanvasRectInPixels(QRectF(0, 0, kW, kH), picture());
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);

// Rows from the top and bottom compared whole with memcmp, columns pixel by pixel.
void BM_TrimBaseline(benchmark::State& state) {
    ensureApplication();
    const QImage& image = picture();
    for (auto _ : state) {
        const auto* first = image.constScanLine(0);
        int top = 0;
        while (top < kH && std::memcmp(image.constScanLine(top), first, size_t(kW) * 4) == 0)
            ++top;
        int bottom = 0;
        const auto* last = image.constScanLine(kH - 1);
        while (bottom < kH &&
               std::memcmp(image.constScanLine(kH - 1 - bottom), last, size_t(kW) * 4) == 0)
            ++bottom;
        int left = 0;
        const QRgb ref = image.pixel(0, 0);
        for (bool uniform = true; left < kW && uniform; left += uniform) {
            for (int y = 0; y < kH && uniform; ++y)
                uniform = reinterpret_cast<const QRgb*>(image.constScanLine(y))[left] == ref;
        }
        benchmark::DoNotOptimize(top + bottom + left);
    }
}
BENCHMARK(BM_TrimBaseline)->Unit(benchmark::kMillisecond);

void BM_Cutout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->canvas->cutoutFromMenu(4); // vertical, no edge
        scene->canvas->finishCutoutWithCutoutRect(QRectF(1000, 0, 500, kH));
        const auto renderer =
            ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        state.PauseTiming();
        if (scene->document->canvasSize() != QSizeF(kW - 500, kH))
            state.SkipWithError("the strip was not cut out");
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Cutout)->Unit(benchmark::kMillisecond);

void BM_CutoutBaseline(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        QImage joined(kW - 500, kH, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&joined);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, picture().copy(0, 0, 1000, kH));
            painter.drawImage(1000, 0, picture().copy(1500, 0, kW - 1500, kH));
        }
        scene->document->setBackgroundImageRep(Platform::Bitmap(joined, QSizeF(kW - 500, kH)));
        scene->document->setCanvasSize({kW - 500, kH});
        const auto renderer =
            ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutoutBaseline)->Unit(benchmark::kMillisecond);

// The lower right corner dragged back and forth, a point a step, at the zoom that fits.
constexpr int kViewW = 1440, kViewH = 900;

void BM_MaskResizeStep(benchmark::State& state) {
    ensureApplication();
    QuorbitEditorCanvas::registerAll();
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(picture(), QSizeF(kW, kH)));
    document->setCanvasSize({kW, kH});
    CanvasHostWindow host(document, QSize(kViewW, kViewH));
    host.show();
    QApplication::processEvents();
    host.view()->zoomViewToAbsoluteScale(0.25);
    QApplication::processEvents();
    CanvasMaskView* mask = host.controller().canvasMaskView();
    const QRectF start = mask->boundingBox();
    const int flatBuilds = host.view()->flatCacheBuilds();
    int step = 0;
    for (auto _ : state) {
        const double d = -(step++ % 200);
        const QRectF rect = CanvasMaskView::resized(start, 4, QPointF(d, d));
        mask->setLiveRect(rect, rect.topRight());
        QApplication::processEvents();
    }
    mask->setLiveRect(std::nullopt);
    // The flat picture stays as it is while only the mask moves.
    state.counters["flat_rebuilds"] = host.view()->flatCacheBuilds() - flatBuilds;
}
BENCHMARK(BM_MaskResizeStep)->Unit(benchmark::kMicrosecond);

// The same dimmed frame, filled by a bare widget.
class DimmedFrame : public QWidget {
public:
    QRectF inside;
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(inside);
        painter.fillPath(outside.subtracted(hole), QColor(40, 40, 40, 204));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(inside);
    }
};

void BM_MaskResizeStepBaseline(benchmark::State& state) {
    ensureApplication();
    DimmedFrame frame;
    frame.resize(kViewW, kViewH);
    frame.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const double d = step++ % 200 / 4.0;
        frame.inside = QRectF(80, 90, kW / 4.0 - d, kH / 4.0 - d);
        frame.update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MaskResizeStepBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
