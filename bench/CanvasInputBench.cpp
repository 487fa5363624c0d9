// The canvas's work per input event. Targets: snapping for one drag event (1,000 candidates,
// 10 moving objects) median under 1 ms and p99 under 3 ms, beside a plain loop of
// bounding-box tests over the same candidates; hit testing per mouse move over 500 objects
// under 1 ms, beside a plain loop of QRectF::contains.
#include "BenchCanvasView.h"
#include "BenchWidgetApplication.h"

#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/CanvasGeometry/DragSnapping.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Scatter {
    std::uint32_t state = 12345;
    double next(double range) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state % 100000) / 100000.0 * range;
    }
};

// Objects over a 2880 x 1800 canvas, a quarter of them rotated.
QList<std::shared_ptr<ShapeGraphic>> shapes(int count, std::uint32_t seed) {
    QList<std::shared_ptr<ShapeGraphic>> out;
    Scatter s{seed};
    for (int i = 0; i < count; ++i) {
        auto shape = std::make_shared<ShapeGraphic>();
        shape->setStrokeWidth(2);
        shape->updatePointsForRect(
            QRectF(s.next(2800), s.next(1700), 10 + s.next(200), 10 + s.next(120)));
        if (i % 4 == 0)
            shape->setRotation(float(s.next(360)));
        shape->setToolType(2);
        out.append(shape);
    }
    return out;
}

QRectF unionOf(const QList<std::shared_ptr<ShapeGraphic>>& moving) {
    QRectF r;
    for (const auto& m : moving)
        r = r.isNull() ? m->boundingBox() : r.united(m->boundingBox());
    return r;
}

// Times `work` once per event and reports the median and the 99th percentile.
template <typename F> void perEvent(benchmark::State& state, F&& work) {
    std::vector<double> micros;
    QElapsedTimer timer;
    int event = 0;
    for (auto _ : state) {
        timer.start();
        work(event++);
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_SnapOneDragEvent(benchmark::State& state) {
    const auto candidateShapes = shapes(1000, 777);
    const auto moving = shapes(10, 4242);
    DragSnapping::Objects candidates;
    for (const auto& c : candidateShapes)
        candidates.append(c);
    auto proxy = ResizableKnobControl::controlWithBoundingBox<ShapeGraphic>(unionOf(moving));
    proxy->setStrokeWidth(0);
    perEvent(state, [&](int event) {
        // Small steps back and forth, as a slow drag makes them.
        const QPointF step(event % 2 ? 1 : -1, event % 3 ? 1 : 0);
        const auto out = DragSnapping::adjustDelta(*proxy, unionOf(moving), step, candidates, true,
                                                   QSizeF(2880, 1800));
        for (const auto& m : moving)
            m->moveBy(out.value);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_SnapOneDragEvent)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_BaselineBoundingBoxLoop(benchmark::State& state) {
    const auto candidateShapes = shapes(1000, 777);
    const auto moving = shapes(10, 4242);
    perEvent(state, [&](int) {
        const QRectF bounds = unionOf(moving);
        int near = 0;
        for (const auto& c : candidateShapes)
            if (c->rotatedBoundingBox().adjusted(-5, -5, 5, 5).intersects(bounds))
                ++near;
        benchmark::DoNotOptimize(near);
    });
}
BENCHMARK(BM_BaselineBoundingBoxLoop)->Unit(benchmark::kMicrosecond)->Iterations(2000);

struct HitFixture {
    HitFixture() {
        // The controller's tools make widgets of their own.
        ensureOffscreenWidgetApplication("CanvasInputBench");
        QuorbitEditorCanvas::registerAll();
        document = std::make_shared<ImageDocument>();
        QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2880, 1800)));
        document->setCanvasSize({2880, 1800});
        controller = ImageController::create(&view, nullptr, document);
        document->undoManager()->disableUndoRegistration();
        for (const auto& shape : shapes(500, 99)) {
            controller->addGraphic(shape);
            rects.append(shape->boundingBox());
        }
        Scatter s{31337};
        for (int i = 0; i < 256; ++i)
            points.append(QPointF(s.next(2880), s.next(1800)));
    }
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> controller;
    QList<QRectF> rects;
    QList<QPointF> points;
};

void BM_HitTestPerMouseMove(benchmark::State& state) {
    static HitFixture fixture;
    perEvent(state, [&](int event) {
        CanvasInputEvent move;
        move.type = CanvasInputEvent::Type::MouseMoved;
        move.location = fixture.points[event % fixture.points.size()];
        fixture.controller->mouseMoved(move);
        benchmark::DoNotOptimize(fixture.controller->hoverObject());
    });
}
BENCHMARK(BM_HitTestPerMouseMove)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_GraphicUnderPoint(benchmark::State& state) {
    static HitFixture fixture;
    perEvent(state, [&](int event) {
        benchmark::DoNotOptimize(
            fixture.controller->graphicUnderPoint(fixture.points[event % fixture.points.size()]));
    });
}
BENCHMARK(BM_GraphicUnderPoint)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_BaselineRectContainsLoop(benchmark::State& state) {
    static HitFixture fixture;
    perEvent(state, [&](int event) {
        const QPointF p = fixture.points[event % fixture.points.size()];
        int hit = -1;
        for (qsizetype i = fixture.rects.size() - 1; i >= 0; --i)
            if (fixture.rects[i].contains(p)) {
                hit = int(i);
                break;
            }
        benchmark::DoNotOptimize(hit);
    });
}
BENCHMARK(BM_BaselineRectContainsLoop)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace
