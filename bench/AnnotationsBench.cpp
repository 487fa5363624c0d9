// Every annotation object with a shadow is drawn through a transparency layer whose alpha
// casts the shadow. Target: a 1000 x 1000 object with blur 2 on a 2000 x 2000 picture
// under 4 ms; only the object's own area, not the whole picture, is shadowed and put down.
// BM_PlainLayer is the layer's own share (allocation and composing), without the shadow.
#include "QuorbitEditor/Annotations/DrawingContext.h"

#include <benchmark/benchmark.h>

namespace {

void drawLayers(benchmark::State& state, bool shadowed) {
    QImage picture(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    DrawingContext context(picture);
    const Platform::BezierPath oval =
        Platform::BezierPath::withOvalInRect(QRectF(500, 500, 1000, 1000));
    for (auto _ : state) {
        context.saveGState();
        if (shadowed)
            context.setShadow(Platform::Shadow(QPointF(3, -3), 2));
        context.beginTransparencyLayer();
        context.setFillColor(Platform::Color::rgb(1, 0.5, 0));
        context.fillPath(oval);
        context.endTransparencyLayer();
        context.restoreGState();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
void BM_ShadowedLayer(benchmark::State& state) {
    drawLayers(state, true);
}
void BM_PlainLayer(benchmark::State& state) {
    drawLayers(state, false);
}
BENCHMARK(BM_ShadowedLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLayer)->Unit(benchmark::kMillisecond);

} // namespace
