// 500 arrows and 500 shapes drawn on a 2880×1800 canvas: the target is under 50 ms. The editor
// draws every frame and every render as one task on the global pool (DrawingFrame::runOnPool),
// so the cases draw there too. The same objects without their shadows show what the object
// itself costs, beside the bare fill of the canvas that every case pays. The same drawing on
// the calling thread shows what the editor avoids by that: off the pool, Qt's raster engine
// hands each fill of many spans to the pool's threads and waits for them. Qt's own share: the
// same paths stroked and filled with the same pens, colours and transforms by one bare
// QPainter straight on the canvas, with no layer, clip or shadow.
#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/LineHeadStyle.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchGraphics.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

static void drawObjects(benchmark::State& state, bool shadows, bool onPool) {
    auto objects = benchLinesAndShapes();
    if (!shadows)
        for (const auto& object : objects)
            object->setShadow(std::nullopt);
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    // The drawing thread's own CPU time: a loaded machine stretches the wall time by its waits
    // for a core. Off the pool the helpers' share of each fill is left out of it.
    double cpu = 0;
    const auto draw = [&] {
        const double start = threadCpuMilliseconds();
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (const auto& object : objects)
            object->drawWithContextInfo({});
        cpu += threadCpuMilliseconds() - start;
    };
    for (auto _ : state) {
        image.fill(Qt::white);
        if (onPool)
            DrawingFrame::runOnPool(draw);
        else
            draw();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
}

static void BM_DrawArrowsAndShapes(benchmark::State& state) {
    drawObjects(state, true, true);
}
BENCHMARK(BM_DrawArrowsAndShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DrawArrowsAndShapesWithoutShadows(benchmark::State& state) {
    drawObjects(state, false, true);
}
BENCHMARK(BM_DrawArrowsAndShapesWithoutShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drawing on the benchmark's own thread, outside the pool.
static void BM_DrawArrowsAndShapesOffThePool(benchmark::State& state) {
    drawObjects(state, true, false);
}
BENCHMARK(BM_DrawArrowsAndShapesOffThePool)->Unit(benchmark::kMillisecond);

// The baseline: the canvas filled, nothing drawn.
static void BM_CanvasFillAlone(benchmark::State& state) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_CanvasFillAlone)->Unit(benchmark::kMillisecond);

namespace {

// One fill or stroke the drawers make, in model points under its own transform.
struct BarePaint {
    QPainterPath path;
    std::variant<QPen, QColor> how;
    QTransform transform;
};

// What the line and shape drawers fill and stroke for each object, in their order.
std::vector<BarePaint> barePaints() {
    std::vector<BarePaint> paints;
    for (const auto& object : benchLinesAndShapes()) {
        const QTransform width =
            AffineTransformAdditions::transformWithStrokeWidth(object->strokeWidth());
        if (const auto line = std::dynamic_pointer_cast<LineGraphic>(object)) {
            const QVariantMap style = line->drawStyle();
            const auto path = [&](const char* key) {
                return style.value(QString::fromLatin1(key)).value<Platform::BezierPath>();
            };
            const QColor color = line->strokeColor()->resolved().toQColor();
            const auto stroke = [&](const Platform::BezierPath& p) {
                const QPen pen = p.strokePen(color);
                if (pen.style() != Qt::NoPen)
                    paints.push_back({p.path(), pen, width});
            };
            const Platform::BezierPath first = path("firstHeadPath"),
                                       second = path("secondHeadPath");
            stroke(path("linePath"));
            if (first.lineJoinStyle() == Platform::BezierPath::LineJoin::Round ||
                line->firstHeadStyle() == LineHeadStyle::TLine)
                stroke(first);
            if (second.lineJoinStyle() == Platform::BezierPath::LineJoin::Round ||
                line->secondHeadStyle() == LineHeadStyle::TLine)
                stroke(second);
            paints.push_back({first.path(), color, width});
            paints.push_back({second.path(), color, width});
        } else if (const auto shape = std::dynamic_pointer_cast<RegularPolygonGraphic>(object)) {
            const auto path =
                shape->drawStyle().value(QStringLiteral("bodyPath")).value<Platform::BezierPath>();
            const QTransform turn = width * shape->rotationTransformAroundCenterPoint();
            paints.push_back({path.path(), shape->fillColor()->resolved().toQColor(), turn});
            const QPen pen = path.strokePen(shape->strokeColor()->resolved().toQColor());
            if (pen.style() != Qt::NoPen && shape->lineStyle() != -1)
                paints.push_back({path.path(), pen, turn});
        }
    }
    return paints;
}

} // namespace

// The baseline of Qt's own share: the same fills and strokes by a bare QPainter on the pool.
static void BM_SamePathsByABareQPainter(benchmark::State& state) {
    const std::vector<BarePaint> paints = barePaints();
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    double cpu = 0;
    const auto draw = [&] {
        const double start = threadCpuMilliseconds();
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The model's y-up points on the image's y-down pixels, as the drawing context sees them.
        const QTransform flip(1, 0, 0, -1, 0, image.height());
        for (const BarePaint& paint : paints) {
            p.setWorldTransform(paint.transform * flip);
            if (const auto* pen = std::get_if<QPen>(&paint.how))
                p.strokePath(paint.path, *pen);
            else
                p.fillPath(paint.path, std::get<QColor>(paint.how));
        }
        p.end();
        cpu += threadCpuMilliseconds() - start;
    };
    for (auto _ : state) {
        image.fill(Qt::white);
        DrawingFrame::runOnPool(draw);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_SamePathsByABareQPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
