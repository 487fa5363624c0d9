// Reshaping a 5120 × 2880 canvas, each beside a plain Qt baseline of the same run: the
// rotation by 90° (beside QImage::transformed) and by 45° (beside a plain QPainter resample
// into the bounding size), the destructive crop to 4000 × 2000 with the flat picture rebuilt
// (beside QImage::copy plus a flat render), and the trim of a 10-pixel border (beside a plain
// row and column memcmp scan).
#include "BenchApplication.h"
#include "BenchCanvasView.h"

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Trim.h"
#include "QuorbitEditor/Tools/ToolController.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kW = 5120, kH = 2880;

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
        ensureOffscreenGuiApplication();
        QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> { return ToolController::create(c); });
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
    ensureOffscreenGuiApplication();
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
        const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DestructiveCrop)->Unit(benchmark::kMillisecond);

void BM_CropBaseline(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        const QImage part = picture().copy(100, kH - 100 - 2000, 4000, 2000);
        scene->document->setBackgroundImageRep(Platform::Bitmap(part, QSizeF(4000, 2000)));
        scene->document->setCanvasSize({4000, 2000});
        const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(scene->document->docData());
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CropBaseline)->Unit(benchmark::kMillisecond);

void BM_Trim(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    for (auto _ : state) {
        const QRectF kept = Trim::trimCanvasRectInPixels(QRectF(0, 0, kW, kH), picture());
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);

// Rows from the top and bottom compared whole with memcmp, columns pixel by pixel.
void BM_TrimBaseline(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    const QImage& image = picture();
    for (auto _ : state) {
        const auto* first = image.constScanLine(0);
        int top = 0;
        while (top < kH && std::memcmp(image.constScanLine(top), first, size_t(kW) * 4) == 0)
            ++top;
        int bottom = 0;
        const auto* last = image.constScanLine(kH - 1);
        while (bottom < kH && std::memcmp(image.constScanLine(kH - 1 - bottom), last, size_t(kW) * 4) == 0)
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

} // namespace
