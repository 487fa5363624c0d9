// Path builders run on every draw of a callout, arrow or edge effect.
// Targets: a body or arrow builder under 20 us; a torn edge along a 2880-point side under
// 200 us.
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Common/VistrelCommon/Geometry/TextArrowPaths.h"

#include <benchmark/benchmark.h>

using namespace BezierPathAdditions;

namespace {

// Times one path builder call per iteration, the bodies and arrows in this one rectangle and the
// edges along a straight line, handing each result to `DoNotOptimize` so that the compiler cannot
// drop the work.
const QRectF body(10, 20, 300, 180);

void BM_CloudBody(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathWithCloudInRect(body));
}
BENCHMARK(BM_CloudBody);

void BM_SpeechBubble2Body(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathWithBasicSpeechBubble2InRect(body));
}
BENCHMARK(BM_SpeechBubble2Body);

void BM_DoubleEndedArrow(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathWithDoubleEndedArrowInRect(body, QPointF(0.7, 0.7)));
}
BENCHMARK(BM_DoubleEndedArrow);

void BM_TextArrow1(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BezierPathVistrelCommon::bezierPathWithBasicTextArrow1InRect(body));
}
BENCHMARK(BM_TextArrow1);

void BM_TornEdge2880(benchmark::State& state) {
    for (auto _ : state) {
        // The edge builders extend a path they are given, so each pass starts a new one; reusing
        // it would make the path grow and later passes slower. Its creation and `moveTo` are part
        // of the measured time.
        Platform::BezierPath path;
        path.moveTo(QPointF(0, 0));
        tornEdgeToPoint(path, QPointF(2880, 0), static_cast<int>(state.range(0)), 42);
        benchmark::DoNotOptimize(path);
    }
}
// Runs the case twice, with 10 and then 40 as the third argument of `tornEdgeToPoint`.
BENCHMARK(BM_TornEdge2880)->Arg(10)->Arg(40);

void BM_Wave2880(benchmark::State& state) {
    for (auto _ : state) {
        Platform::BezierPath path;
        path.moveTo(QPointF(0, 0));
        waveToPoint(path, QPointF(2880, 0), 10);
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_Wave2880);

} // namespace
