// Smart Move on a 2880 x 1800 screenshot-like canvas (rows of labelled buttons and icons):
// - detection end to end (text regions, then object detection) beside text regions alone and
//   object detection alone (aim: within 5 s);
// - how late a 10 ms main-thread timer fires while the Move tool's detection job runs, beside
//   the same timer with the editor idle (goal: worst within 50 ms);
// - Cancel pressed during the object detection to the job's end (goal: within 250 ms);
// - a pick-up (press and first drag: the image object and the content-aware fill of its hole)
//   beside rendering the flat picture and cv::inpaint of the same hole (goal: within 1.5 x),
//   and the drag steps after it beside an ordinary image object's (goal: p95 within 1.2 x), and
//   beside the ordinary object's with Smart Move on, every detected object a snapping target;
// - the manager's hit test among 5,000 objects (goal: within 0.1 ms).
//   build/bench/SmartMoveBench
#include "BenchCanvasView.h"
#include "BenchWidgetApplication.h"

#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"
#include "QuorbitEditor/EditorCanvas/DetectionProgressProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

QImage screenshotLike() {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    p.setFont(font);
    const char* const labels[] = {"Open",   "Save",   "Share", "Print",
                                  "Cancel", "Export", "Close", "Help"};
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 12; ++column) {
            const QRect button(60 + column * 230, 80 + row * 170, 190, 60);
            p.fillRect(button, QColor::fromHsv((row * 12 + column) * 11 % 360, 150, 210));
            p.setPen(Qt::black);
            p.drawText(button, Qt::AlignCenter, QString::fromLatin1(labels[(row + column) % 8]));
            p.fillRect(button.left() + 70, button.bottom() + 20, 48, 48, QColor(70, 70, 70));
        }
    p.fillRect(0, 0, 2880, 40, QColor(60, 60, 60));
    return image;
}

struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    Platform::Image image;
    Scene() {
        if (ensureWidgetApplication("SmartMoveBench"))
            QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        ImageControllerOCR::install({[](const Platform::Alert&, std::function<void(int)>) {}, {}});
        static const QImage pixels = screenshotLike();
        document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(pixels, QSizeF(2880, 1800)));
        document->setCanvasSize({2880, 1800});
        document->setPreviouslyCalculatedOptimalTolerance(true);
        canvas = ImageController::create(&view, nullptr, document);
        image = *canvas->renderFlatCanvasImage();
        OCREngine::initializeSDK();
    }
    ToolController& tools() { return static_cast<ToolController&>(canvas->toolController()); }
    VectorSelectionTool& move() {
        return static_cast<VectorSelectionTool&>(
            *ToolController::listOfTools().value(ShapeGraphic::ToolMove));
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

constexpr double kTolerance = 50;

void BM_DetectionEndToEnd(benchmark::State& state) {
    Scene& s = scene();
    const auto run = s.canvas->detection(nullptr);
    qsizetype found = 0;
    for (auto _ : state) {
        run.vision->clearInternalObjects();
        found = run.calculateEUIObjectsWithImage(s.image, {}, kTolerance, {})
                    .value_or(QList<EUIObjectRef>())
                    .size();
    }
    state.counters["objects"] = double(found);
}
BENCHMARK(BM_DetectionEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TextRegionsAlone(benchmark::State& state) {
    Scene& s = scene();
    qsizetype found = 0;
    for (auto _ : state)
        found = s.canvas->ocrCommands()->textRegionsForDetection(s.image, 1, nullptr).size();
    state.counters["regions"] = double(found);
}
BENCHMARK(BM_TextRegionsAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ObjectDetectionAlone(benchmark::State& state) {
    Scene& s = scene();
    qsizetype found = 0;
    for (auto _ : state) {
        s.canvas->visorix().clearInternalObjects();
        found = s.canvas->visorix()
                    .generateEUIObjectsFromImage(
                        s.image, 1, {}, ImageController::convertValueFromAdjustedToReal(kTolerance))
                    .size();
    }
    state.counters["objects"] = double(found);
}
BENCHMARK(BM_ObjectDetectionAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// What switching Smart Move on for a new document costs the main thread first: the flat
// picture and the facade's tolerance proposal.
void BM_DefaultToleranceOnTheMainThread(benchmark::State& state) {
    Scene& s = scene();
    s.tools().setToolType(ShapeGraphic::ToolMove);
    double tolerance = 0;
    for (auto _ : state)
        tolerance = s.move().calculatedDefaultEUITolerance();
    state.counters["tolerance"] = tolerance;
}
BENCHMARK(BM_DefaultToleranceOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs the main loop with a 10 ms timer until `done`; how late each tick came, in ms.
std::vector<double> lateness(const std::function<bool()>& done) {
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 10;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        late.push_back(double(std::max<qint64>(0, now - expected)));
        expected = now + 10;
        if (done())
            loop.quit();
    });
    timer.start(10);
    loop.exec();
    return late;
}

void report(benchmark::State& state, std::vector<double> late) {
    std::sort(late.begin(), late.end());
    state.counters["p95_late_ms"] = late.empty() ? 0 : late[late.size() * 95 / 100];
    state.counters["worst_late_ms"] = late.empty() ? 0 : late.back();
    state.counters["ticks"] = double(late.size());
}

void BM_IdleTimerLateness(benchmark::State& state) {
    scene();
    std::vector<double> late;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        late = lateness([&] { return clock.elapsed() > 3000; });
    }
    report(state, late);
}
BENCHMARK(BM_IdleTimerLateness)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TimerLatenessDuringDetection(benchmark::State& state) {
    Scene& s = scene();
    s.tools().setToolType(ShapeGraphic::ToolMove);
    std::vector<double> late;
    for (auto _ : state) {
        s.move().setSmartMoveEnabled(true);
        late =
            lateness([&] { return s.canvas->smartMoveManager().canvasEuiObjects().has_value(); });
        s.move().setSmartMoveEnabled(false);
    }
    report(state, late);
}
BENCHMARK(BM_TimerLatenessDuringDetection)->Unit(benchmark::kMillisecond)->Iterations(1);

// Cancel pressed once the object detection runs (its sheet set the cancel action) to the job's
// end, when Smart Move is off again.
void BM_CancelToJobEnd(benchmark::State& state) {
    Scene& s = scene();
    s.tools().setToolType(ShapeGraphic::ToolMove);
    double worst = 0;
    for (auto _ : state) {
        s.move().setSmartMoveEnabled(true);
        const auto progress = s.move().currentProgress();
        if (!progress) {
            state.SkipWithError("no progress sheet");
            return;
        }
        QElapsedTimer since;
        lateness([&] { return progress->calcReportedProgress() > 55; });
        since.start();
        progress->cancelPressed();
        lateness([&] {
            return !s.move().smartMoveEnabled() ||
                   s.canvas->smartMoveManager().canvasEuiObjects().has_value();
        });
        worst = std::max(worst, double(since.elapsed()));
        s.move().setSmartMoveEnabled(false);
    }
    state.counters["cancel_to_end_ms"] = worst;
}
BENCHMARK(BM_CancelToJobEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

// A detected button (canvas points, y up): of a button's size, the nearest to the middle
// button. Chosen among the detected objects rather than under a fixed point, which can fall
// on a button the detection took together with its text and so on the background behind,
// and lift all of it. Detection runs once, on the main thread.
std::optional<QRectF> detectedButton(Scene& s) {
    static std::optional<QRectF> found;
    static bool looked = false;
    if (looked)
        return found;
    looked = true;
    s.tools().setToolType(ShapeGraphic::ToolMove);
    s.move().setShouldCalculateSmartMoveAsynchronously(false);
    s.move().setSmartMoveEnabled(true);
    const QPointF middle(60 + 6 * 230 + 95, 1800 - (80 + 5 * 170 + 30));
    double nearest = 0;
    for (const auto& object :
         s.canvas->smartMoveManager().canvasEuiObjects().value_or(QList<EUIObjectRef>())) {
        const QRectF rect = object->rect();
        if (std::abs(rect.width() - 190) > 4 || std::abs(rect.height() - 60) > 4)
            continue;
        const QPointF d = rect.center() - middle;
        const double distance = QPointF::dotProduct(d, d);
        if (!found || distance < nearest) {
            found = rect;
            nearest = distance;
        }
    }
    s.move().setSmartMoveEnabled(false);
    s.move().setShouldCalculateSmartMoveAsynchronously(true);
    return found;
}

// The move tool with Smart Move on, its pieces worked out at once, over the detected button
// (none when detection found none), for one benchmark; off again at its end. Each gesture is
// its own undo step.
struct SmartMoveOnTheButton {
    explicit SmartMoveOnTheButton(Scene& scene) : s(scene), button(detectedButton(scene)) {
        s.tools().setToolType(ShapeGraphic::ToolMove);
        s.document->undoManager()->setGroupsByEvent(false);
        s.move().setShouldCalculateSmartMoveAsynchronously(false);
        s.move().setSmartMoveEnabled(true);
    }
    ~SmartMoveOnTheButton() {
        s.move().setSmartMoveEnabled(false);
        s.move().setShouldCalculateSmartMoveAsynchronously(true);
    }
    SmartMoveOnTheButton(const SmartMoveOnTheButton&) = delete;
    SmartMoveOnTheButton& operator=(const SmartMoveOnTheButton&) = delete;

    Scene& s;
    const std::optional<QRectF> button;
};

// The piece Smart Move cuts where the pointer rests, as a press there takes it.
std::shared_ptr<SmartMoveGraphic> pieceUnderThePointer(Scene& s, const QPointF& at) {
    CanvasInputEvent moved;
    moved.type = CanvasInputEvent::Type::MouseMoved;
    moved.location = at;
    s.canvas->mouseMoved(moved);
    return s.canvas->createSmartMoveGraphicWithParent(nullptr);
}

// A press on a detected button and the first drag step: the piece, the image object cut
// from the flat picture and the content-aware fill of its hole, which at this size is made on
// the canvas's vision queue (waited for here); "main_ms" is the main thread's part. Undone
// after each run.
void BM_PickUp(benchmark::State& state) {
    Scene& s = scene();
    const SmartMoveOnTheButton on(s);
    if (!on.button) {
        state.SkipWithError("no button detected");
        return;
    }
    auto* undo = s.document->undoManager();
    const QRectF button = *on.button;
    const QPointF at = button.center();
    double mainSeconds = 0, jobSeconds = 0, appliedSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto piece = pieceUnderThePointer(s, at);
        if (!piece || piece->boundingBox() != button) {
            state.SkipWithError("the button is not the piece under the pointer");
            break;
        }
        bool ended = false;
        s.tools().startMoveGraphicLoopAtPoint(at, {piece}, false, false,
                                              [&](bool) { ended = true; });
        CanvasInputEvent drag;
        drag.type = CanvasInputEvent::Type::MouseDragged;
        drag.location = at + QPointF(8, 0);
        s.tools().mouseDragged(drag);
        drag.type = CanvasInputEvent::Type::MouseUp;
        s.tools().mouseUp(drag);
        const auto lifted = std::chrono::steady_clock::now();
        mainSeconds += std::chrono::duration<double>(lifted - start).count();
        // The fill's job, then its result on the main thread.
        s.canvas->visionQueue()->sync([] {});
        const auto filled = std::chrono::steady_clock::now();
        jobSeconds += std::chrono::duration<double>(filled - lifted).count();
        QCoreApplication::processEvents();
        appliedSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - filled).count();
        state.PauseTiming();
        if (undo->canUndo())
            undo->undo();
        s.canvas->clearSelection();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ended);
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["main_ms"] = mainSeconds * 1000 / runs;
    state.counters["fill_job_ms"] = jobSeconds * 1000 / runs;
    state.counters["applied_ms"] = appliedSeconds * 1000 / runs;
}
BENCHMARK(BM_PickUp)->Unit(benchmark::kMillisecond)->Iterations(5);

// Drag steps after the pick-up, beside the same steps of an ordinary image object of the
// button's size (goal: p95 within 1.2 x).
std::vector<double> dragSteps(Scene& s, const QList<Platform::ObjectRef>& objects,
                              const QPointF& from) {
    std::vector<double> steps;
    bool ended = false;
    s.tools().startMoveGraphicLoopAtPoint(from, objects, false, false, [&](bool) { ended = true; });
    CanvasInputEvent drag;
    drag.type = CanvasInputEvent::Type::MouseDragged;
    drag.location = from + QPointF(8, 0);
    s.tools().mouseDragged(drag); // the pick-up, not counted
    for (int i = 2; i <= 61; ++i) {
        drag.location = from + QPointF(8 * i, 2 * i);
        QElapsedTimer clock;
        clock.start();
        s.tools().mouseDragged(drag);
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    drag.type = CanvasInputEvent::Type::MouseUp;
    s.tools().mouseUp(drag);
    return steps;
}

void reportSteps(benchmark::State& state, std::vector<double> steps) {
    std::sort(steps.begin(), steps.end());
    state.counters["p95_step_ms"] = steps.empty() ? 0 : steps[steps.size() * 95 / 100];
    state.counters["median_step_ms"] = steps.empty() ? 0 : steps[steps.size() / 2];
}

void BM_DragFramesOfAPickedObject(benchmark::State& state) {
    Scene& s = scene();
    const SmartMoveOnTheButton on(s);
    if (!on.button) {
        state.SkipWithError("no button detected");
        return;
    }
    auto* undo = s.document->undoManager();
    const QRectF button = *on.button;
    const QPointF at = button.center();
    std::vector<double> steps;
    for (auto _ : state) {
        const auto piece = pieceUnderThePointer(s, at);
        if (!piece || piece->boundingBox() != button) {
            state.SkipWithError("the button is not the piece under the pointer");
            break;
        }
        const auto run = dragSteps(s, {piece}, at);
        steps.insert(steps.end(), run.begin(), run.end());
        state.PauseTiming();
        if (undo->canUndo())
            undo->undo();
        s.canvas->clearSelection();
        state.ResumeTiming();
    }
    reportSteps(state, steps);
}
BENCHMARK(BM_DragFramesOfAPickedObject)->Unit(benchmark::kMillisecond)->Iterations(10);

// With `amongDetectedObjects` Smart Move is on while it is dragged, so that every detected
// object is a snapping target as it is for a picked one.
void dragAnOrdinaryImageObject(benchmark::State& state, bool amongDetectedObjects) {
    Scene& s = scene();
    s.tools().setToolType(ShapeGraphic::ToolMove);
    auto* undo = s.document->undoManager();
    undo->setGroupsByEvent(false);
    auto image = std::make_shared<ImageGraphic>();
    QImage pixels(190, 60, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(120, 160, 200));
    image->setImage(AnnotationImage::fromBitmap(pixels, QSizeF(190, 60)));
    // Where the picked button lies.
    const QRectF place =
        detectedButton(s).value_or(QRectF(60 + 6 * 230, 1800 - (80 + 5 * 170 + 60), 190, 60));
    const QPointF at = place.center();
    image->setPointsByBoundingBox(QRectF(at - QPointF(95, 30), QSizeF(190, 60)));
    if (amongDetectedObjects) {
        s.move().setShouldCalculateSmartMoveAsynchronously(false);
        s.move().setSmartMoveEnabled(true);
    }
    undo->beginUndoGrouping();
    s.canvas->addGraphic(image);
    undo->endUndoGrouping();
    std::vector<double> steps;
    for (auto _ : state) {
        const auto run = dragSteps(s, {image}, at);
        steps.insert(steps.end(), run.begin(), run.end());
        state.PauseTiming();
        if (undo->canUndo())
            undo->undo();
        state.ResumeTiming();
    }
    s.canvas->removeGraphic(image);
    if (amongDetectedObjects) {
        s.move().setSmartMoveEnabled(false);
        s.move().setShouldCalculateSmartMoveAsynchronously(true);
    }
    reportSteps(state, steps);
}

void BM_DragFramesOfAnOrdinaryImageObject(benchmark::State& state) {
    dragAnOrdinaryImageObject(state, false);
}
BENCHMARK(BM_DragFramesOfAnOrdinaryImageObject)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DragFramesOfAnOrdinaryImageObjectAmongDetectedObjects(benchmark::State& state) {
    dragAnOrdinaryImageObject(state, true);
}
BENCHMARK(BM_DragFramesOfAnOrdinaryImageObjectAmongDetectedObjects)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_BaselineFlatRenderAndInpaint(benchmark::State& state) {
    Scene& s = scene();
    // The picked button's hole, in the picture's pixels (y down).
    const QRectF button =
        detectedButton(s).value_or(QRectF(60 + 6 * 230, 1800 - (80 + 5 * 170 + 60), 190, 60));
    const QRect hole =
        QRectF(button.x(), 1800 - button.y() - button.height(), button.width(), button.height())
            .toRect();
    for (auto _ : state) {
        // Rendered, not the picture the canvas keeps while the document is unchanged.
        s.document->docData()->noteVisibleChange();
        const auto flat = s.canvas->renderFlatCanvasImage();
        const QImage rgb =
            flat->bestRepresentation().image().convertToFormat(QImage::Format_RGB888);
        const cv::Mat source(rgb.height(), rgb.width(), CV_8UC3,
                             const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
        cv::Mat mask = cv::Mat::zeros(source.rows, source.cols, CV_8UC1);
        mask(cv::Rect(hole.x(), hole.y(), hole.width(), hole.height())).setTo(255);
        cv::Mat filled;
        cv::inpaint(source, mask, filled, 3, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(BM_BaselineFlatRenderAndInpaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ManagerHitTest5000(benchmark::State& state) {
    SmartMoveManager manager;
    std::minstd_rand next(5000);
    QList<EUIObjectRef> objects;
    for (int i = 0; i < 5000; ++i)
        objects.append(
            std::make_shared<EUIObject>(quint64(i), QRectF(next() % 2800, next() % 1700,
                                                           10 + next() % 200, 10 + next() % 100)));
    manager.overwriteCanvasObjectsWithArray(objects);
    const QList<EUIObjectRef>& list = *manager.canvasEuiObjects();
    int i = 0;
    for (auto _ : state) {
        const QRectF hit = manager.findSmallestRectAtPoint(QPointF(i % 2880, (i * 7) % 1800), list);
        benchmark::DoNotOptimize(hit);
        ++i;
    }
}
BENCHMARK(BM_ManagerHitTest5000)->Unit(benchmark::kMicrosecond);

} // namespace
