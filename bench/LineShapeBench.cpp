// 500 arrows and 500 shapes drawn on a 2880×1800 canvas: the target is under 50 ms. The same
// objects without their shadows show what the object itself costs, beside the bare fill of the
// canvas that every case pays.
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "bench/BenchGraphics.h"

#include <QImage>

#include <benchmark/benchmark.h>

static void drawObjects(benchmark::State& state, bool shadows) {
    auto objects = benchLinesAndShapes();
    if (!shadows)
        for (const auto& object : objects)
            object->setShadow(std::nullopt);
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (const auto& object : objects)
            object->drawWithContextInfo({});
        benchmark::DoNotOptimize(image.bits());
    }
}

static void BM_DrawArrowsAndShapes(benchmark::State& state) {
    drawObjects(state, true);
}
BENCHMARK(BM_DrawArrowsAndShapes)->Unit(benchmark::kMillisecond);

static void BM_DrawArrowsAndShapesWithoutShadows(benchmark::State& state) {
    drawObjects(state, false);
}
BENCHMARK(BM_DrawArrowsAndShapesWithoutShadows)->Unit(benchmark::kMillisecond);

// The baseline: the canvas filled, nothing drawn.
static void BM_CanvasFillAlone(benchmark::State& state) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_CanvasFillAlone)->Unit(benchmark::kMillisecond);
