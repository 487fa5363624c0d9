// Snapping runs on every drag event while objects are moved on the canvas.
// Target: the queries of one moving object against 1,000 others, on both axes, under 1 ms.
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// A fixed scatter of objects over a 2880 x 1800 canvas, a quarter of them rotated, each
// with neighbours so the spacing snaps are computed too.
QList<std::shared_ptr<ResizableKnobControl>> scatter(int count) {
    QList<std::shared_ptr<ResizableKnobControl>> objects;
    std::uint32_t state = 12345;
    auto next = [&state](double range) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state % 100000) / 100000.0 * range;
    };
    for (int i = 0; i < count; ++i) {
        const double x = next(2800), y = next(1700);
        auto object = ResizableKnobControl::controlWithBoundingBox(
            QRectF(x, y, 10 + next(200), 10 + next(120)));
        if (i % 4 == 0)
            object->setRotation(float(next(360)));
        objects.append(object);
    }
    return objects;
}

void BM_SnapOneAgainstThousand(benchmark::State& state) {
    const auto others = scatter(1000);
    const auto edge = ResizableKnobControl::controlWithBoundingBox(QRectF(0, 0, 0, 0));
    auto moving = ResizableKnobControl::controlWithBoundingBox(QRectF(1400, 900, 120, 80));
    moving->setSnappingOffset(QPointF(1.5, -2));
    for (auto _ : state) {
        int snaps = 0;
        for (bool isX : {true, false}) {
            for (qsizetype i = 0; i < others.size(); ++i) {
                auto& other = *others[i];
                other.setLeadingObject(i > 0 ? others[i - 1] : edge);
                other.setTrailingObject(i + 1 < others.size() ? others[i + 1] : edge);
                if (moving->bestSnapRelativeTo(other, isX))
                    ++snaps;
            }
        }
        benchmark::DoNotOptimize(snaps);
    }
}
BENCHMARK(BM_SnapOneAgainstThousand)->Unit(benchmark::kMicrosecond);

void BM_BestSnapAmongThousand(benchmark::State& state) {
    const auto others = scatter(1000);
    auto moving = ResizableKnobControl::controlWithBoundingBox(QRectF(1400, 900, 120, 80));
    for (auto _ : state) {
        benchmark::DoNotOptimize(moving->bestSnapAmong(others, true));
        benchmark::DoNotOptimize(moving->bestSnapAmong(others, false));
    }
}
BENCHMARK(BM_BestSnapAmongThousand)->Unit(benchmark::kMicrosecond);

} // namespace
