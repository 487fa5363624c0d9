// The Magic Wand at 2880 x 1800: a click to the traced selection (flattened picture, the
// facade's region growth, tracing) beside cv::floodFill plus cv::findContours of the same
// region on the same picture. Goal: the click within 150 ms locally; the global mode reported.
// The click's region is computed off the main thread at this size; its main-thread part is
// reported beside it, with the flat render it needs after every change.
#include "BenchApplication.h"
#include "BenchCanvasView.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"
#include "QuorbitEditor/Masks/MaskImages.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <chrono>
#include <opencv2/imgproc.hpp>

namespace {

// A screenshot-like picture: a grey window with rows of flat coloured buttons.
QImage picture() {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 16; ++column)
            p.fillRect(40 + column * 175, 40 + row * 145, 150, 110,
                       QColor::fromHsv((row * 16 + column) * 7 % 360, 160, 220));
    p.fillRect(0, 0, 2880, 24, QColor(60, 60, 60));
    return image;
}

struct WandFixture {
    WandFixture() {
        ensureOffscreenGuiApplication();
        QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(canvas);
            });
        image = picture();
        document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2880, 1800)));
        document->setCanvasSize({2880, 1800});
        controller = ImageController::create(&view, nullptr, document);
        document->undoManager()->disableUndoRegistration();
        tools().setToolType(18);
    }
    ToolController& tools() { return static_cast<ToolController&>(controller->toolController()); }

    QuietCanvasView view;
    QImage image;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> controller;
};

WandFixture& fixture() {
    static WandFixture instance;
    return instance;
}

// A click to its selection: at this size the region is computed on the canvas's vision queue
// and arrives on the main thread; "main_ms" is how long the click itself held the main thread.
// With `afterEdit` every click follows a change, so the flat picture is rendered again.
void wandClick(benchmark::State& state, bool global, bool afterEdit) {
    WandFixture& f = fixture();
    Platform::UserDefaults::standardUserDefaults().setBool(
        global, QString::fromLatin1(WandSelectionTool::kGlobalColorKey));
    double mainSeconds = 0;
    for (auto _ : state) {
        if (afterEdit)
            f.document->docData()->noteVisibleChange();
        Platform::ObjectRef made;
        bool arrived = false;
        const auto start = std::chrono::steady_clock::now();
        // The button in the middle, canvas points measured from the bottom.
        f.tools().createGraphicForActiveToolAtPoint(
            QPointF(40 + 8 * 175 + 75, 1800 - (40 + 6 * 145 + 55)), false,
            [&](const Platform::ObjectRef& object) {
                made = object;
                arrived = true;
            });
        mainSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!made)
            state.SkipWithError("no selection");
        benchmark::DoNotOptimize(made);
    }
    state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1000 / double(state.iterations()));
}

void BM_WandClickLocal(benchmark::State& state) {
    wandClick(state, false, false);
}
BENCHMARK(BM_WandClickLocal)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_WandClickLocalAfterAnEdit(benchmark::State& state) {
    wandClick(state, false, true);
}
BENCHMARK(BM_WandClickLocalAfterAnEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

void BM_WandClickGlobal(benchmark::State& state) {
    wandClick(state, true, false);
}
BENCHMARK(BM_WandClickGlobal)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The click's parts: the flattened picture, and the mask traced into an outline.
void BM_WandPartFlatRender(benchmark::State& state) {
    WandFixture& f = fixture();
    for (auto _ : state) {
        // A change first: the render itself, not the kept picture.
        f.document->docData()->noteVisibleChange();
        benchmark::DoNotOptimize(f.controller->renderFlatCanvasImage());
    }
}
BENCHMARK(BM_WandPartFlatRender)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WandPartTraceMask(benchmark::State& state) {
    // As the facade gives it: one grey byte a pixel.
    QImage mask(2880, 1800, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter(&mask).fillRect(40 + 8 * 175, 40 + 6 * 145, 150, 110, Qt::white);
    for (auto _ : state)
        benchmark::DoNotOptimize(MaskImages::tracedPath(MaskImages::maskFromImage(mask)));
}
BENCHMARK(BM_WandPartTraceMask)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WandPartFacadeMask(benchmark::State& state) {
    WandFixture& f = fixture();
    const Platform::Image flat = *f.controller->renderFlatCanvasImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.controller->visorix().selectionMaskForLocalColorAtPoint(
            QPointF(40 + 8 * 175 + 75, 40 + 6 * 145 + 55), flat, 1.0, 20));
}
BENCHMARK(BM_WandPartFacadeMask)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same mask from a facade that has not seen the picture: with the Lab conversion the
// kept picture saves on every later click of an unchanged document.
void BM_WandPartFacadeMaskFirstClick(benchmark::State& state) {
    WandFixture& f = fixture();
    const Platform::Image flat = *f.controller->renderFlatCanvasImage();
    for (auto _ : state) {
        KRVVision vision;
        benchmark::DoNotOptimize(vision.selectionMaskForLocalColorAtPoint(
            QPointF(40 + 8 * 175 + 75, 40 + 6 * 145 + 55), flat, 1.0, 20));
    }
}
BENCHMARK(BM_WandPartFacadeMaskFirstClick)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BaselineFloodFillAndContours(benchmark::State& state) {
    WandFixture& f = fixture();
    const QImage rgb = f.image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat source(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                         size_t(rgb.bytesPerLine()));
    for (auto _ : state) {
        cv::Mat work = source.clone();
        cv::Mat mask = cv::Mat::zeros(work.rows + 2, work.cols + 2, CV_8UC1);
        cv::floodFill(work, mask, cv::Point(40 + 8 * 175 + 75, 40 + 6 * 145 + 55), cv::Scalar(),
                      nullptr, cv::Scalar(20, 20, 20), cv::Scalar(20, 20, 20),
                      4 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        benchmark::DoNotOptimize(contours);
    }
}
BENCHMARK(BM_BaselineFloodFillAndContours)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
