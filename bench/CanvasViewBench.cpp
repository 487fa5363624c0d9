// The canvas view on the test display, each figure beside a baseline of the same run:
//   - baseline: a plain QPainter::drawImage of a 2880 × 1800 bitmap into a widget, flushed;
//   - one drag step among 200 mixed objects (arrows, shapes, one in five with a shadow, two
//     callouts, a blur, a magnifier): the moved object's rectangles repainted and flushed.
//     Goal: ≤ 8 ms and at least the baseline's frames per second;
//   - a move drag with the Move tool driven through the view's mouse events over the same
//     200 objects, every paint of the view timed inside the program. Goal: p95 ≤ 16 ms;
//   - a full repaint of the same view, warm (same zoom) and as a zoom step. Goal: ≤ 50 ms warm,
//     ≤ 35 ms a zoom step (the kept frame shown again);
//   - the flat picture of a 5120 × 2880 background made again, beside a plain copy of the
//     bitmap. Goal: ≤ 150 ms;
//   - resident memory after showing a 5120 × 2880 document over an empty view. Goal: ≤ 180 MB.
// Run under the test display:
//   scripts/test-env --monitors 2880x1800+0+0 --wm -- build/bench/CanvasViewBench
#include "BenchApplication.h"
#include "BenchWidgetApplication.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasHostWindow.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 2880, kHeight = 1800;

void ensureApplication() {
    if (ensureWidgetApplication("CanvasViewBench")) {
        loadBenchFont();
        QuorbitEditorCanvas::registerAll();
    }
}

QImage texturedImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
    }
    return image;
}

void waitExposed(QWidget& widget) {
    widget.show();
    for (int i = 0; i < 500 && !(widget.windowHandle() && widget.windowHandle()->isExposed());
         ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(const QImage& image) : m_image(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(image.size() / devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

void BM_BaselineDrawImage(benchmark::State& state) {
    ensureApplication();
    ImageWidget widget(texturedImage(kWidth, kHeight));
    waitExposed(widget);
    for (auto _ : state)
        widget.repaint();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselineDrawImage)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Scene {
    std::shared_ptr<ImageDocument> document;
    std::unique_ptr<CanvasHostWindow> host;
    std::shared_ptr<ShapeGraphic> dragged;
};

std::shared_ptr<ShapeGraphic> mixedObject(int i) {
    const double x = (i * 53) % 2600, y = (i * 97) % 1550;
    std::shared_ptr<ShapeGraphic> object;
    if (i % 2) {
        auto line = std::make_shared<LineGraphic>();
        line->setPoints({{x, y}, {x + 120, y + 80}});
        line->setFirstHeadStyle(1 + i % 6);
        line->setStrokeColor(Platform::Color::rgb(0.8, 0.1, 0.1));
        object = line;
    } else {
        auto shape = std::make_shared<RegularPolygonGraphic>();
        shape->updatePointsForRect(QRectF(x + 40, y + 30, 100, 70));
        shape->setStyle(i % 4);
        shape->setStrokeColor(Platform::Color::rgb(0.1, 0.2, 0.8));
        shape->setFillColor(Platform::Color::rgb(1, 0.9, 0.2, 0.5));
        object = shape;
    }
    if (i % 5 == 0)
        object->setShadow(Platform::Shadow(QPointF(3, -3), 6, Platform::Color::rgb(0, 0, 0, 0.5)));
    return object;
}

Scene makeScene() {
    ensureApplication();
    Scene scene;
    scene.document = std::make_shared<ImageDocument>();
    scene.document->setBackgroundImageRep(
        Platform::Bitmap(texturedImage(kWidth, kHeight), QSizeF(kWidth, kHeight)));
    scene.document->setCanvasSize({kWidth, kHeight});
    scene.document->setShouldAutoZoomToFit(false);
    scene.host = std::make_unique<CanvasHostWindow>(scene.document, QSize(kWidth, kHeight));
    auto& controller = scene.host->controller();
    for (int i = 0; i < 194; ++i)
        controller.addGraphic(mixedObject(i));
    for (int i = 0; i < 2; ++i) {
        auto c = std::make_shared<CalloutGraphic>();
        c->updatePointsForRect(QRectF(400 + 600 * i, 900, 160, 50));
        c->setBodyStyleNum(2);
        c->setFontName(QStringLiteral("Liberation Sans"));
        c->setFontSize(14);
        c->setCurrentText(Platform::AttributedString(
            QStringLiteral("Callout %1").arg(i), c->currentTextAttributesFromGraphicProperties()));
        c->setShadow(Platform::Shadow(QPointF(3, -3), 6, Platform::Color::rgb(0, 0, 0, 0.5)));
        controller.addGraphic(c);
    }
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(1800, 300, 300, 200));
    controller.addGraphic(blur);
    auto magnifier = std::make_shared<MagnifyGraphic>();
    magnifier->updatePointsForRect(QRectF(2200, 1100, 250, 250));
    controller.addGraphic(magnifier);
    auto dragged = std::make_shared<RegularPolygonGraphic>();
    dragged->updatePointsForRect(QRectF(600, 600, 300, 300));
    dragged->setStrokeColor(Platform::Color::rgb(0.1, 0.6, 0.2));
    dragged->setFillColor(Platform::Color::rgb(0.2, 0.9, 0.4, 0.6));
    dragged->setShadow(Platform::Shadow(QPointF(3, -3), 6, Platform::Color::rgb(0, 0, 0, 0.5)));
    controller.addGraphic(dragged);
    controller.graphicsArrayController().setSelectedObjects({dragged});
    scene.dragged = dragged;
    waitExposed(*scene.host);
    scene.host->view()->zoomToActualSize();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    scene.host->view()->repaint();
    return scene;
}

Scene& scene() {
    static Scene s = makeScene();
    return s;
}

// The same objects on a canvas controller with the editor's tool controller.
Scene& toolScene() {
    static Scene s = [] {
        ensureApplication();
        const auto previous = ImageController::setToolControllerMaker(
            [](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(canvas);
            });
        Scene scene = makeScene();
        ImageController::setToolControllerMaker(previous);
        return scene;
    }();
    return s;
}

// Times each paint of the watched widget as its own handler runs it.
class PaintTimer : public QObject {
public:
    std::vector<double> milliseconds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        const auto start = std::chrono::steady_clock::now();
        watched->event(event);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

void sendMouse(QWidget* view, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(view, &event);
}

// A Move drag over the 200 objects, each paint timed; with the argument 1 Alt is held, which
// turns snapping (and its guides) off for the drag.
void BM_ToolMoveDragPaint200Objects(benchmark::State& state) {
    const Qt::KeyboardModifiers modifiers = state.range(0) ? Qt::AltModifier : Qt::NoModifier;
    Scene& s = toolScene();
    EditorImageView* view = s.host->view();
    s.host->controller().toolController().setToolType(6); // Move
    const QPointF start = view->widgetPointForViewPoint(s.dragged->boundingBox().center());
    PaintTimer timer;
    view->installEventFilter(&timer);
    sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    timer.milliseconds.clear();
    QPointF at = start;
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ / 40) % 2 ? -6 : 6;
        at += QPointF(dx, 3 * (dx > 0 ? 1 : -1));
        sendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::processEvents();
    }
    sendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::processEvents();
    view->removeEventFilter(&timer);
    std::vector<double> ms = timer.milliseconds;
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["paints"] = double(ms.size());
        state.counters["paint_median_ms"] = ms[ms.size() / 2];
        state.counters["paint_p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
        state.counters["paint_max_ms"] = ms.back();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The drag is one undo step; leave the document as it was for the other figures.
    if (Platform::UndoManager* undo = s.host->controller().undoManager(); undo && undo->canUndo())
        undo->undo();
}
BENCHMARK(BM_ToolMoveDragPaint200Objects)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(400);

void BM_DragStep200Objects(benchmark::State& state) {
    Scene& s = scene();
    int step = 0;
    const int framesBefore = s.host->view()->framesComposed();
    for (auto _ : state) {
        const double dx = (step++ / 40) % 2 ? -8 : 8;
        s.dragged->moveBy(QPointF(dx, 4 * (dx > 0 ? 1 : -1)));
        // The repaint of what the move invalidated, flushed to the display.
        QApplication::processEvents();
    }
    state.counters["frames/step"] =
        double(s.host->view()->framesComposed() - framesBefore) / double(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragStep200Objects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRepaint200Objects(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state)
        s.host->view()->repaint();
}
BENCHMARK(BM_FullRepaint200Objects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomStep200Objects(benchmark::State& state) {
    Scene& s = scene();
    bool in = false;
    for (auto _ : state) {
        s.host->view()->zoomViewToAbsoluteScale(in ? 1.0 : 0.9);
        in = !in;
        s.host->view()->repaint();
    }
    s.host->view()->zoomViewToAbsoluteScale(1.0);
    QApplication::processEvents();
}
BENCHMARK(BM_ZoomStep200Objects)->Unit(benchmark::kMillisecond)->UseRealTime();

const QImage& bigBackground() {
    static const QImage image = texturedImage(5120, 2880);
    return image;
}

void BM_BaselineCopyBigBitmap(benchmark::State& state) {
    ensureApplication();
    const QImage& image = bigBackground();
    for (auto _ : state) {
        QImage copy = image.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_BaselineCopyBigBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view shows a corner of the canvas, so the pass itself is small beside the rebuild.
void BM_FlatCacheRebuild5120x2880(benchmark::State& state) {
    ensureApplication();
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(bigBackground(), QSizeF(5120, 2880)));
    document->setCanvasSize({5120, 2880});
    document->setShouldAutoZoomToFit(false);
    CanvasHostWindow host(document, QSize(400, 300));
    waitExposed(host);
    host.view()->zoomToActualSize();
    QApplication::processEvents();
    host.view()->repaint();
    for (auto _ : state) {
        host.view()->forceDirtyCache();
        host.view()->repaint();
    }
    state.counters["builds"] = host.view()->flatCacheBuilds();
}
BENCHMARK(BM_FlatCacheRebuild5120x2880)->Unit(benchmark::kMillisecond)->UseRealTime();

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_ResidentMemory5120x2880(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        auto empty = std::make_shared<ImageDocument>();
        empty->setShouldAutoZoomToFit(false);
        auto host = std::make_unique<CanvasHostWindow>(empty, QSize(1440, 900));
        waitExposed(*host);
        const double before = residentMegabytes();
        auto document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(
            Platform::Bitmap(texturedImage(5120, 2880), QSizeF(5120, 2880)));
        document->setCanvasSize({5120, 2880});
        document->setShouldAutoZoomToFit(false);
        auto shown = std::make_unique<CanvasHostWindow>(document, QSize(1440, 900));
        host.reset();
        waitExposed(*shown);
        shown->view()->zoomToActualSize();
        // The live zoom of the step to Actual Size ends on the next turn; then the picture is
        // made for good.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        shown->view()->repaint();
        state.counters["MB"] = residentMegabytes() - before;
        state.counters["flatPicture"] = shown->view()->hasFlatCache() ? 1 : 0;
    }
}
BENCHMARK(BM_ResidentMemory5120x2880)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
