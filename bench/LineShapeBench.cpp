// 500 arrows and 500 shapes drawn on a 2880×1800 canvas: the target is under 50 ms. The editor
// draws every frame and every render as one task on the global pool (DrawingFrame::runOnPool),
// so the cases draw there too. The same objects without their shadows show what the object
// itself costs, beside the bare fill of the canvas that every case pays. The same drawing on
// the calling thread shows what the editor avoids by that: off the pool, Qt's raster engine
// hands each fill of many spans to the pool's threads and waits for them.
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchGraphics.h"

#include <QImage>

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
