// Frames of the canvas as the editor draws them: every frame is one task on the global pool
// (DrawingFrame::runOnPool), each beside a baseline measured in the same run.
//   - 1000 lines and shapes on 2880 × 1800, beside a plain QPainter drawing of the same paths
//     with no layers or shadows (also on a pool thread). Goal, warm: ≤ 30 ms a frame with the
//     background fill, and ≤ 0.4 × the plain drawing.
//   - 200 callouts with text. Goal: ≤ 15 ms a frame.
//   - One object dragged among the 1000: its old and new dirty rectangles redrawn, beside a
//     plain blit of the canvas bitmap. Goal: ≤ 4 ms a step.
// Argument 0: no picture cache; 1: a cold cache (every picture made, side by side on the
// pool); 2: a warm cache (every picture kept).
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "bench/BenchApplication.h"
#include "bench/BenchGraphics.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 2880, kHeight = 1800;

void ensureApplication() {
    static const bool done = [] {
        ensureOffscreenGuiApplication();
        loadBenchFont();
        QuorbitAnnotations::registerAll();
        return true;
    }();
    (void)done;
}

DrawingFrame::Objects callouts() {
    const auto made = benchCallouts();
    return DrawingFrame::Objects(made.cbegin(), made.cend());
}

// One frame of `area` (the whole image when empty): the background there, then the objects.
void drawFrame(QImage& image, const DrawingFrame::Objects& objects, const QRect& area = {},
               PictureCache* cache = nullptr) {
    DrawingFrame::runOnPool([&] {
        DrawingContext context(image);
        DrawingContext::Scope current(context);
        QRect redraw = area.isEmpty() ? image.rect() : area;
        redraw = DrawingFrame::areaToDraw(objects, redraw, context.painter().worldTransform(), 1);
        {
            // Through the context's own painter: the image has one already.
            QPainter& background = context.painter();
            background.save();
            background.setWorldTransform(QTransform());
            background.setCompositionMode(QPainter::CompositionMode_Source);
            background.fillRect(redraw & image.rect(), Qt::white);
            background.restore();
        }
        context.setRedrawArea(redraw);
        const QVariantMap info = context.contextInfo(QRectF(redraw), QRectF(image.rect()));
        DrawingFrame::drawObjects(context, objects, info, cache);
    });
}

// Argument: 0 live (no cache), 1 cold cache, 2 warm cache.
void frames(benchmark::State& state, const DrawingFrame::Objects& objects, QImage& image) {
    PictureCache warm;
    if (state.range(0) == 2)
        drawFrame(image, objects, {}, &warm);
    for (auto _ : state) {
        if (state.range(0) == 1) {
            PictureCache cold;
            drawFrame(image, objects, {}, &cold);
        } else {
            drawFrame(image, objects, {}, state.range(0) == 2 ? &warm : nullptr);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    if (state.range(0) == 2)
        state.counters["cacheMB"] = double(warm.bytes()) / (1 << 20);
}

void BM_Frame1000LinesAndShapes(benchmark::State& state) {
    ensureApplication();
    const auto objects = benchLinesAndShapes();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    frames(state, objects, image);
}
BENCHMARK(BM_Frame1000LinesAndShapes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The baseline: the same paths straight onto the canvas with QPainter, one pen and brush
// each, no layers, shadows or clips.
void BM_Plain1000LinesAndShapes(benchmark::State& state) {
    ensureApplication();
    const auto objects = benchLinesAndShapes();
    QList<std::pair<QPainterPath, QPen>> strokes;
    QList<QPainterPath> fills;
    for (const auto& object : objects) {
        if (const auto line = std::dynamic_pointer_cast<LineGraphic>(object)) {
            const QVariantMap style = line->drawStyle();
            for (const char* key : {"linePath", "firstHeadPath", "secondHeadPath"}) {
                const auto path = style.value(QLatin1String(key)).value<Platform::BezierPath>();
                strokes.append({path.path(), path.strokePen(QColor(204, 26, 26))});
            }
        } else if (const auto shape = std::dynamic_pointer_cast<RegularPolygonGraphic>(object)) {
            const auto path =
                shape->drawStyle().value(QStringLiteral("bodyPath")).value<Platform::BezierPath>();
            fills.append(path.path());
            strokes.append({path.path(), path.strokePen(QColor(26, 51, 204))});
        }
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        DrawingFrame::runOnPool([&] {
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(QTransform(1, 0, 0, -1, 0, kHeight));
            for (const QPainterPath& fill : fills)
                p.fillPath(fill, QColor(255, 230, 51, 128));
            for (const auto& [path, pen] : strokes)
                if (pen.style() != Qt::NoPen)
                    p.strokePath(path, pen);
        });
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Plain1000LinesAndShapes)->Unit(benchmark::kMillisecond);

void BM_Frame200Callouts(benchmark::State& state) {
    ensureApplication();
    const auto objects = callouts();
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    frames(state, objects, image);
}
BENCHMARK(BM_Frame200Callouts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Turned by 10°, each callout's layer still holds only its dirty rectangle.
void BM_Frame200TurnedCallouts(benchmark::State& state) {
    ensureApplication();
    const auto objects = callouts();
    for (const auto& c : objects)
        c->setRotation(10);
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    frames(state, objects, image);
}
BENCHMARK(BM_Frame200TurnedCallouts)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// One drag step: the object moves by a few points, and the rectangles it left and entered are
// redrawn, each as a frame of its own over the canvas.
void BM_DragStepAmong1000(benchmark::State& state) {
    ensureApplication();
    const auto objects = benchLinesAndShapes();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    PictureCache cache;
    drawFrame(image, objects, {}, &cache);
    const auto moving = objects[501];
    const QTransform toDevice(1, 0, 0, -1, 0, kHeight);
    int step = 0;
    for (auto _ : state) {
        const QRect before = toDevice.mapRect(moving->dirtyRect()).toAlignedRect();
        const double dx = (step++ % 20) < 10 ? 4 : -4;
        moving->moveBy(QPointF(dx, 3 * (dx > 0 ? 1 : -1)));
        const QRect after = toDevice.mapRect(moving->dirtyRect()).toAlignedRect();
        drawFrame(image, objects, before.adjusted(-2, -2, 2, 2), &cache);
        drawFrame(image, objects, after.adjusted(-2, -2, 2, 2), &cache);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DragStepAmong1000)->Unit(benchmark::kMillisecond);

// The baseline of a drag step: the canvas bitmap blitted whole, as a window shows it.
void BM_BlitCanvasBitmap(benchmark::State& state) {
    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QImage window(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&window);
        p.drawImage(0, 0, canvas);
        p.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}
BENCHMARK(BM_BlitCanvasBitmap)->Unit(benchmark::kMillisecond);

} // namespace
