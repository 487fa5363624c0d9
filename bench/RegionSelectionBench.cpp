// The selection overlay: the poll update, the grey copy of a screen and the time to the
// first painted overlay, each beside the plain Qt way of doing as much. The last one needs
// the test desktop:
//   scripts/test-env --monitors 1440x1800+0+0,1440x1800+1440+0 --wm --
//   build/bench/RegionSelectionBench
#include "BenchWidgetApplication.h"
#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"
#include "Libraries/KRVRegionSelection/RegionSelectorController.h"
#include "Libraries/KRVRegionSelection/WindowPickerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void ensureApplication() {
    ensureWidgetApplication("bench");
}

QImage screenPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | quint32((x * 7) & 0xff) << 16 | quint32((y * 3) & 0xff) << 8 |
                      quint32((x ^ y) & 0xff);
    }
    return image;
}

// Windows that paint their view into an image of their own, as an overlay would on screen.
class PaintingHost : public OverlayHost {
public:
    struct Window : OverlayWindow {
        Window(const QRectF& f, OverlayView* v)
            : frame_(f), view(v), backing(f.size().toSize(), QImage::Format_RGB32) {
            v->setChangeHandler([this](const QRegion& r) { dirty += r; });
        }
        QRectF frame() const override { return frame_; }
        void makeKeyAndOrderFront() override { visible = true; }
        void close() override { visible = false; }
        bool isVisible() const override { return visible; }
        void setIgnoresMouseEvents(bool) override {}
        bool ignoresMouseEvents() const override { return false; }
        // What the window system would repaint: the damaged part only.
        void paint() {
            if (dirty.isEmpty())
                return;
            QPainter painter(&backing);
            painter.setClipRegion(dirty);
            view->rootLayer()->paint(painter, backing.height());
            dirty = QRegion();
        }
        QRegion dirty;
        QRectF frame_;
        OverlayView* view;
        QImage backing;
        bool visible = false;
    };
    std::unique_ptr<OverlayWindow> createWindow(const QRectF& frame, OverlayView* view,
                                                OverlayEventSink*) override {
        auto w = std::make_unique<Window>(frame, view);
        windows.push_back(w.get());
        return w;
    }
    QPointF pointerLocation() const override { return pointer; }
    void warpPointer(const QPointF& p) override { pointer = p; }
    bool grabInput(OverlayWindow*, Platform::Error*) override { return held = true; }
    void releaseInput() override { held = false; }
    bool holdsInput() const override { return held; }
    void setPointerShape(PointerShape) override {}
    QPointF pointer;
    std::vector<Window*> windows;
    bool held = false;
};

class NullParent : public SelectionProtocol {
public:
    void selectionCancelled() override {}
    void selectWindowId(qint32) override {}
    void selectScreen(quint64) override {}
    void selectRect(const QRectF&) override {}
    void showAccessibilityPrompt() override {}
    void selectScrollingWindowId(qint32, const AccessibilityElementRef&, qint32) override {}
    void selectorFailed(const QString&) override {}
};

struct PollFixture {
    Platform::ManualClock clock;
    PaintingHost host;
    NullParent parent;
    std::unique_ptr<RegionSelector> selector;
    PollFixture() {
        ensureApplication();
        QList<Platform::ScreenInfo> screens = {
            {1, QStringLiteral("A"), QRectF(0, 0, 2560, 1440), QRectF(0, 0, 2560, 1440), 1},
            {2, QStringLiteral("B"), QRectF(2560, 0, 3840, 2160), QRectF(2560, 0, 3840, 2160), 1},
        };
        QList<WindowInfoRef> windows;
        for (int i = 0; i < 30; ++i) {
            auto info = std::make_shared<WindowInfo>();
            info->setWindowID(100 + i);
            info->setFrame(QRectF(80 * i, 40 * i, 900, 600));
            windows << info;
        }
        for (const auto& s : screens) {
            auto desktop = std::make_shared<WindowInfo>();
            desktop->setWindowLevel(WindowInfo::kDesktopLevel);
            desktop->setFrame(s.frame);
            windows << desktop;
        }
        MultiScreenWindowManager::Environment env{&clock, &host, screens, false};
        auto options = std::make_shared<CaptureOptions>();
        options->videoMode = false;
        selector = RegionSelector::create(
            &parent, {screenPicture(2560, 1440), screenPicture(3840, 2160)}, windows, options, env);
        selector->startSelecting();
    }
};

// One poll with the pointer moving: detection, layer updates on both screens, and (with
// painting) the damaged parts of both overlays repainted.
void pollUpdate(benchmark::State& state, bool paint) {
    PollFixture f;
    qreal x = 10;
    std::vector<double> times;
    for (auto _ : state) {
        x = x > 6000 ? 10 : x + 7;
        f.host.pointer = QPointF(x, 300 + std::fmod(x, 900));
        QElapsedTimer timer;
        timer.start();
        f.clock.advance(std::chrono::milliseconds(50));
        if (paint)
            for (auto* w : f.host.windows)
                w->paint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void BM_PollUpdate_Layers(benchmark::State& state) {
    pollUpdate(state, false);
}
void BM_PollUpdate_LayersAndRepaint(benchmark::State& state) {
    pollUpdate(state, true);
}

void BM_Baseline_OneFillOfBothOverlays(benchmark::State& state) {
    ensureApplication();
    QImage a(2560, 1440, QImage::Format_RGB32), b(3840, 2160, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter(&a).fillRect(a.rect(), QColor(10, 20, 30));
        QPainter(&b).fillRect(b.rect(), QColor(10, 20, 30));
        benchmark::DoNotOptimize(a.constBits());
    }
}

void BM_GreyDarkenedCopy_5K(benchmark::State& state) {
    const QImage screen = screenPicture(5120, 2880);
    for (auto _ : state)
        benchmark::DoNotOptimize(RegionSelectorView::grayDarkenedCopy(screen).constBits());
}

void BM_Baseline_PlainImageCopy_5K(benchmark::State& state) {
    const QImage screen = screenPicture(5120, 2880);
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.copy().constBits());
}

// From startSelectingRegion to both overlays painted on the X server.
class PaintWatcher : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

bool haveDesktop(benchmark::State& state) {
    ensureApplication();
    return onTwoMonitorDesktop(state);
}

template <typename Open> void timeToPainted(benchmark::State& state, Open open) {
    std::vector<double> times;
    for (auto _ : state) {
        PaintWatcher watcher;
        QElapsedTimer timer;
        timer.start();
        auto session = open();
        for (QWidget* w : QApplication::topLevelWidgets())
            w->installEventFilter(&watcher);
        while (watcher.painted < 2 && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QGuiApplication::sync();
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        session.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
}

class Listener : public SelectionStatusListenerProtocol {
public:
    void selectionFinished(const QRectF&) override {}
    void selectionCancelled() override {}
    void selectionFailedWithError(const Platform::Error&) override {}
};

void BM_OverlayPaintedAfterStart(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    timeToPainted(state, [] {
        struct Session {
            DesktopOverlayHost host;
            Listener listener;
            std::unique_ptr<RegionSelectorController> controller;
        };
        auto s = std::make_shared<Session>();
        MultiScreenWindowManager::Environment env;
        env.host = &s->host;
        auto options = std::make_shared<CaptureOptions>();
        s->controller = std::make_unique<RegionSelectorController>(&s->listener, options, env);
        s->controller->startSelectingRegion();
        return s;
    });
}

void BM_Baseline_TwoPlainFullScreenWindows(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    timeToPainted(state, [] {
        struct Plain : QWidget {
            Plain()
                : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                       Qt::WindowStaysOnTopHint | Qt::Tool) {}
            void paintEvent(QPaintEvent*) override {
                QPainter(this).fillRect(rect(), QColor(40, 40, 40));
            }
        };
        auto windows = std::make_shared<std::vector<std::unique_ptr<Plain>>>();
        for (QScreen* screen : QGuiApplication::screens()) {
            windows->push_back(std::make_unique<Plain>());
            windows->back()->setGeometry(screen->geometry());
            windows->back()->show();
        }
        return windows;
    });
}

} // namespace

// The window picker's spread layout of 50 windows: tiny 3 x 3 ones piled beside a full-screen
// one, beside one all-pairs overlap pass over the same boxes (goal: the layout within 50 ms).
static QList<QRectF> spreadBoxes() {
    QList<QRectF> boxes{QRectF(0, 0, 1440, 900)};
    for (int i = 0; i < 49; ++i)
        boxes << QRectF(700 + (i % 7), 400 + (i / 7), 3, 3);
    return boxes;
}

static void BM_SpreadLayout_50Windows(benchmark::State& state) {
    const QList<QRectF> boxes = spreadBoxes();
    int steps = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WindowPickerView::spreadLayout(boxes, QSizeF(1440, 900), &steps).size());
    state.counters["steps"] = steps;
}

// Over the spread boxes, where no pair overlaps: every pair is tested.
static void BM_Baseline_OneOverlapPass_50Windows(benchmark::State& state) {
    const QList<QRectF> boxes = WindowPickerView::spreadLayout(spreadBoxes(), QSizeF(1440, 900));
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowPickerView::anyBoxesOverlap(boxes));
}

BENCHMARK(BM_SpreadLayout_50Windows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_OneOverlapPass_50Windows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollUpdate_Layers)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollUpdate_LayersAndRepaint)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_OneFillOfBothOverlays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyDarkenedCopy_5K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlainImageCopy_5K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayPaintedAfterStart)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_TwoPlainFullScreenWindows)->Iterations(10)->Unit(benchmark::kMillisecond);
