// The editor's main thread while Grab Text reads a dense 1920 × 1080 canvas: how late a 5 ms
// QTimer fires (95th percentile and worst), beside the same probe on the idle canvas in the
// same run. Target: at most 16 ms at the 95th percentile during the grab.
//   build/bench/GrabTextBench
#include "BenchCanvasView.h"
#include "BenchWidgetApplication.h"

#include "Libraries/TextRecognition/OCREngine.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"
#include "QuorbitEditor/TextRecognition/OCRResultsWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Needs a running GUI application, since Qt's font database and text drawing depend on one. The
// page holds the same words on every run because the generator's seed is fixed.
QImage densePage() {
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    QImage page(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const char* const words[] = {"capture", "window", "region", "library",
                                 "search",  "the",    "and",    "2019"};
    std::minstd_rand next(2019);
    const QFontMetrics metrics(font);
    // drawText takes the baseline, so the first line starts one ascent below the 20 px margin, and
    // lines stop once a baseline reaches 1060.
    for (int y = 20 + metrics.ascent(); y < 1060; y += metrics.lineSpacing() + 3) {
        QString line;
        // Words are added until the line is at least 1840 px wide, so the last one may run past x
        // = 1860.
        while (metrics.horizontalAdvance(line) < 1840)
            line += QString::fromLatin1(words[next() % std::size(words)]) + QLatin1Char(' ');
        painter.drawText(20, y, line);
    }
    return page;
}

// Members are destroyed in reverse order: the canvas reference goes first and the view last, so
// the raw pointer given to the controller outlives that reference.
struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    Scene() {
        if (ensureWidgetApplication("GrabTextBench"))
            QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        // The alert handler drops the alert and never calls its callback, so no dialog opens in
        // the middle of a measurement.
        ImageControllerOCR::install({[](const Platform::Alert&, std::function<void(int)>) {}, {}});
        OCRResultsWindow::setNotifier({});
        // Drawn once per process and shared by later scenes. It has to come after the application
        // is ensured above.
        static const QImage pixels = densePage();
        document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(pixels, QSizeF(1920, 1080)));
        document->setCanvasSize({1920, 1080});
        canvas = ImageController::create(&view, nullptr, document);
    }
};

// Runs the main loop with a 5 ms timer until `done`, and returns how late each tick came, in ms.
std::vector<double> lateness(const std::function<bool()>& done) {
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 5;
    QTimer timer;
    // Qt's default coarse timer may shift its ticks, which would be counted as lateness of the
    // thread.
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        late.push_back(double(std::max<qint64>(0, now - expected)));
        // The next tick is due from this one, not from a fixed grid, so one stall counts once: due
        // at 5 and fired at 45 gives 40, then a tick at 50 gives 0.
        expected = now + 5;
        // Checked after the tick is stored, so the result holds at least one value even if the
        // condition is already true.
        if (done())
            loop.quit();
    });
    timer.start(5);
    loop.exec();
    return late;
}

void report(benchmark::State& state, std::vector<double> late) {
    std::sort(late.begin(), late.end());
    // Integer index into the sorted ticks: 600 ticks give index 570, and a single tick gives 0.
    state.counters["p95_late_ms"] = late.empty() ? 0 : late[late.size() * 95 / 100];
    state.counters["worst_late_ms"] = late.empty() ? 0 : late.back();
    state.counters["ticks"] = double(late.size());
}

void BM_IdleCanvasLatency(benchmark::State& state) {
    Scene scene;
    std::vector<double> late;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        late = lateness([&] { return clock.elapsed() > 3000; });
    }
    report(state, late);
}

void BM_GrabTextLatency(benchmark::State& state) {
    Scene scene;
    OCREngine::initializeSDK();
    // Once before, so the pool's engines are loaded: the grab measured is a warm one.
    scene.canvas->ocrCommands()->grabTextFromPath(std::nullopt, false);
    // Runs the event loop until the first grab ends, and drops its figures, so that the two grabs
    // don't overlap.
    lateness([] { return !ImageControllerOCR::isGrabbing(); });
    std::vector<double> late;
    for (auto _ : state) {
        scene.canvas->ocrCommands()->grabTextFromPath(std::nullopt, false);
        late = lateness([] { return !ImageControllerOCR::isGrabbing(); });
    }
    report(state, late);
}

} // namespace

BENCHMARK(BM_IdleCanvasLatency)->Unit(benchmark::kMillisecond)->Iterations(1);
// Each repetition calls the function again, with a new scene and its own warming grab.
BENCHMARK(BM_GrabTextLatency)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
