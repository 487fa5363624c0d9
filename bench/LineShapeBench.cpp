// 500 arrows and 500 shapes drawn on a 2880×1800 canvas: the target is under 50 ms.
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "bench/BenchGraphics.h"

#include <QImage>

#include <benchmark/benchmark.h>

static void BM_DrawArrowsAndShapes(benchmark::State& state) {
    const auto objects = benchLinesAndShapes();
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
BENCHMARK(BM_DrawArrowsAndShapes)->Unit(benchmark::kMillisecond);
