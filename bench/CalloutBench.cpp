// Laying out and drawing 200 callouts with text and a tail on a 1600 x 1200 picture: target
// under 50 ms for the whole set. The united outline (body and tails) is kept by the callout,
// its stroke by the drawer and its laid-out text document by the drawing thread
// (LaidOutTextCache) until they change, as in the editor, which moreover keeps each object's
// finished picture between frames (PictureCache): a pass here is what a zoom step, a move or an
// export costs after a first frame. The largest share of a pass is Qt's fill of that kept
// stroke, not the text. The
// editor draws as one task on the global pool (DrawingFrame::runOnPool), and so do the cases;
// the same drawing on the calling thread shows what that avoids (off the pool, Qt's raster
// engine hands each fill of many spans to the pool's threads and waits for them).
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphicDrawer.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "bench/BenchApplication.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchGraphics.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    ensureOffscreenGuiApplication();
    loadBenchFont();
}

void BM_LayOutAndDraw200Callouts(benchmark::State& state) {
    ensureApplication();
    const auto callouts = benchCallouts(state.range(0) != 0, state.range(1) != 0);
    QImage picture(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    // The drawing thread's own CPU time: a loaded machine stretches the wall time by its waits
    // for a core. Off the pool the helpers' share of each fill is left out of it.
    double cpu = 0;
    const auto draw = [&] {
        const double start = threadCpuMilliseconds();
        DrawingContext context(picture);
        DrawingContext::Scope scope(context);
        const QVariantMap info =
            context.contextInfo(QRectF(0, 0, 1600, 1200), QRectF(0, 0, 1600, 1200));
        for (const auto& c : callouts)
            c->drawer()->drawWithContextInfo(info);
        cpu += threadCpuMilliseconds() - start;
    };
    const bool onPool = state.range(2) != 0;
    for (auto _ : state) {
        picture.fill(Qt::white);
        if (onPool)
            DrawingFrame::runOnPool(draw);
        else
            draw();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
}
// Arguments: 0 the default ellipse or 1 every body number in turn; 1 with the default
// shadow (each callout then composes a layer of its own) or 0 without; 1 on the pool as the
// editor draws, 0 on the benchmark's own thread.
BENCHMARK(BM_LayOutAndDraw200Callouts)
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The callouts' own share of a pass: the united outlines (kept after the first pass), the text
// rectangles and the text layout, without the drawing context's layers and shadows.
void BM_OutlineAndLayOut200Callouts(benchmark::State& state) {
    ensureApplication();
    const auto callouts = benchCallouts(state.range(0) != 0);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& c : callouts) {
            sum += c->bezierPath().bounds().width();
            sum += TextGraphicBase::placeTextWithinRect(c->textBounds(), c->heightOfText(),
                                                        c->verticalAlignment())
                       .height();
            sum += c->textStorage()->size().height();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OutlineAndLayOut200Callouts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
