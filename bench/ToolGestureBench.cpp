// A move gesture snaps on every drag event. Target: one drag event of 10 moving objects over a
// canvas of 1,000 others (snapping on), median under 1 ms and p99 under 3 ms, measured beside a
// plain loop of bounding-box tests over the same candidates.
#include "BenchApplication.h"
#include "BenchCanvasView.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

// Feeds made-up mouse events to the tool controller over a scene of 1,010 shapes, of which 10
// move, and times the snapping at two depths: a whole drag event, and the adjustment of a single
// step. A plain intersection loop over the 1,000 others is the baseline. All three share one
// static scene, so objects moved by the gesture stay where it left them for the later benchmarks.
// The first two keep a sample per pass, since a median and a p99 can't be had from a total time;
// each also ends its gesture or clears its snapping state after the loop.
CanvasInputEvent gestureEvent(CanvasInputEvent::Type type, const QPointF& location) {
    CanvasInputEvent event;
    event.type = type;
    event.location = location;
    return event;
}

struct Scene {
    // The canvas is given this view's address; declared first, the view is destroyed after it.
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    QList<Platform::ObjectRef> moving;
    QList<Platform::ObjectRef> others;

    Scene() {
        ensureOffscreenGuiApplication();
        QuorbitEditorCanvas::registerAll();
        // The value comes first, then the key. The setting is turned on before the canvas exists,
        // so the drags are measured with snapping.
        Platform::UserDefaults::standardUserDefaults().setBool(
            true, ObjectSnap::canvasSnappingEnabledKey());
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        document = std::make_shared<ImageDocument>();
        QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2880, 1800)));
        document->setCanvasSize({2880, 1800});
        canvas = ImageController::create(&view, nullptr, document);
        // Registration stays off for the scene's whole life, so the many drag events don't pile up
        // undo steps.
        document->undoManager()->disableUndoRegistration();
        // A fixed seed repeats the same layout from run to run, which keeps timings comparable. It
        // must not be zero: the shifts and xors below would then give zero for ever.
        std::uint32_t state = 12345;
        const auto next = [&state](double range) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Gives a value from 0 up to but not including the range, in 100,000 steps: a
            // remainder of 50,000 with a range of 2,800 gives 1,400.
            return (state % 100000) / 100000.0 * range;
        };
        for (int i = 0; i < 1010; ++i) {
            const bool isMoving = i < 10;
            // The moving shapes sit in a fixed diagonal row near the middle, from (1300, 850) to
            // (1435, 913) by their top-left corners; the others are scattered over the canvas.
            const QRectF rect =
                isMoving ? QRectF(1300 + 15 * i, 850 + 7 * i, 40, 30)
                         : QRectF(next(2800), next(1700), 10 + next(200), 10 + next(120));
            auto shape = std::make_shared<RegularPolygonGraphic>(rect.topLeft());
            shape->setStrokeWidth(0);
            shape->updatePointsForRect(rect);
            // Turns a quarter of the shapes, 3 of the moving ones (1, 5 and 9) and 250 of the
            // others, so that rotated bounds take part in the tests.
            if (i % 4 == 1)
                shape->setRotation(float(next(360)));
            canvas->addGraphic(shape);
            (isMoving ? moving : others).append(shape);
        }
    }
    // The cast isn't checked; it relies on the maker installed in the constructor returning a
    // ToolController.
    ToolController& tools() { return static_cast<ToolController&>(canvas->toolController()); }
};

Scene& scene() {
    static Scene s;
    return s;
}

// One whole drag event of the move gesture: the objects step by one point, snapping against
// all, and the canvas told of each object's old and new area through the document.
void BM_MoveGestureDragEventSnapping(benchmark::State& state) {
    Scene& s = scene();
    bool done = false;
    // The start point lies inside the first moving shape as the scene places it, which spans 1300
    // to 1340 by 850 to 880. The callback refers to the local flag, so the gesture has to be over
    // before this function returns.
    s.tools().startMoveGraphicLoopAtPoint({1320, 860}, s.moving, false, false,
                                          [&](bool) { done = true; });
    std::vector<double> microseconds;
    double x = 1320;
    double direction = 1;
    for (auto _ : state) {
        x += direction;
        // Turns after stepping past a limit, so x swings between 1249 and 1401. From 1320 the
        // first turn comes after 81 passes, the later ones 152 passes apart, which keeps the
        // objects near their place however many passes run.
        if (x > 1400 || x < 1250)
            direction = -direction;
        const auto start = std::chrono::steady_clock::now();
        s.tools().mouseDragged(gestureEvent(CanvasInputEvent::Type::MouseDragged, {x, 860}));
        // The clock is read before push_back runs, so growth of the vector stays out of the
        // samples, though it counts in the benchmark's own mean.
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // Ends the gesture at the last drag position, while the flag used by the callback still
    // exists.
    s.tools().mouseUp(gestureEvent(CanvasInputEvent::Type::MouseUp, {x, 860}));
    std::sort(microseconds.begin(), microseconds.end());
    if (!microseconds.empty()) {
        // With 2,000 sorted samples the median is index 1000 and the p99 index 1980, which leaves
        // 19 slower samples above it. An empty list has no element to read, hence the check.
        state.counters["median_us"] = microseconds[microseconds.size() / 2];
        state.counters["p99_us"] =
            microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
    }
    benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_MoveGestureDragEventSnapping)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The snapping of one drag event alone: the step of the 10 objects' union against the candidates.
void BM_MoveStepSnapping(benchmark::State& state) {
    Scene& s = scene();
    // The moving objects are left out of the candidates, or they could snap to themselves.
    s.tools().setGraphicsToSnapTo(s.canvas->snappableObjectsMinus(s.moving));
    // A single box around all ten objects stands in for them as the current shape, so the step is
    // snapped for the group as a whole.
    auto proxy = ResizableKnobControl::controlWithBoundingBox<ShapeGraphic>(
        ToolController::unionOfGraphicsBounds(s.moving));
    s.tools().setCurrentShapeGraphic(proxy);
    const CanvasInputEvent event = gestureEvent(CanvasInputEvent::Type::MouseDragged, {});
    std::vector<double> microseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The same step of one point is asked for in each pass and the result is not applied to
        // the objects, so the passes repeat the same work.
        benchmark::DoNotOptimize(s.tools().adjustCurrentDeltaForSnapping({1, 0}, event, s.moving));
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // The scene is shared, so the snap lines and the candidates are cleared rather than left for
    // whatever runs next.
    s.tools().turnOffSnapLines();
    s.tools().setGraphicsToSnapTo({});
    std::sort(microseconds.begin(), microseconds.end());
    if (!microseconds.empty()) {
        state.counters["median_us"] = microseconds[microseconds.size() / 2];
        state.counters["p99_us"] =
            microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
    }
}
BENCHMARK(BM_MoveStepSnapping)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The baseline: a plain loop of bounding-box tests of the moving union over the same candidates.
void BM_PlainBoundingBoxLoop(benchmark::State& state) {
    Scene& s = scene();
    // Widened by 5 on every side, so near misses count as hits too; computed once, outside the
    // timed loop.
    const QRectF moving = ToolController::unionOfGraphicsBounds(s.moving).adjusted(-5, -5, 5, 5);
    for (auto _ : state) {
        int hits = 0;
        // The list holds general object references; the static cast to ShapeGraphic is valid
        // because the scene puts only polygon shapes in it.
        for (const auto& object : s.others)
            if (std::static_pointer_cast<ShapeGraphic>(object)->rotatedBoundingBox().intersects(
                    moving))
                ++hits;
        // Uses the count, so the compiler can't drop the loop as having no effect.
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainBoundingBoxLoop)->Unit(benchmark::kMicrosecond);

} // namespace
