// The effects on a 2880 × 1800 capture: the border pass (with the clearing around the framed
// area) beside a bare QPainter stroke of the same rectangle in copy compositing; the flat
// pass with the document's shadow beside the pass without it plus cv::GaussianBlur of an
// alpha plane at the shadow's sigma, with the peak memory above the plain pass; applying
// and removing a border on a document with 200 objects beside ImageController::setCanvasRect
// with the same rectangles.
#include "BenchApplication.h"
#include "BenchCanvasView.h"
#include "BenchMemory.h"

#include "Common/Effects/BorderEffect.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Tools/ToolController.h"

#include <QImage>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace {

const QSize kCapture(2880, 1800);
constexpr float kBorder = 10;

QImage background() {
    QImage image(kCapture, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x ^ y) % 256, 255));
    return image;
}

void registerOnce() {
    static const bool done = [] {
        ensureOffscreenGuiApplication();
        QuorbitDocument::registerAll();
        QuorbitEditorCanvas::registerAll();
        EffectPasses::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> { return ToolController::create(c); });
        return true;
    }();
    (void)done;
}

QRectF framedOutline() {
    return QRectF(kBorder / 2, kBorder / 2, kCapture.width() + kBorder, kCapture.height() + kBorder);
}

void BM_BorderPass(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    EffectRenderer renderer;
    auto border = std::make_shared<BorderEffect>();
    border->setBorderWidth(kBorder);
    border->setTargetRect(QRectF(QPointF(kBorder, kBorder), QSizeF(kCapture)));
    renderer.loadEffect(border);
    const QSizeF canvas = QSizeF(kCapture) + QSizeF(2 * kBorder, 2 * kBorder);
    QImage image((canvas * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (auto _ : state) {
        DrawingContext context(image, scale);
        QVariantMap info = context.contextInfo(QRectF(image.rect()), QRectF(image.rect()));
        info.insert(QStringLiteral("trueScaleFactor"), scale);
        renderer.drawWithContextInfo(info);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BorderPass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_BorderStrokeBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    const QSizeF canvas = QSizeF(kCapture) + QSizeF(2 * kBorder, 2 * kBorder);
    QImage image((canvas * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(QPen(Qt::black, kBorder, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(framedOutline());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BorderStrokeBaseline)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

std::shared_ptr<ImageDocument> capture() {
    static const QImage pixels = background();
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(pixels, QSizeF(kCapture)));
    document->setCanvasSize(QSizeF(kCapture));
    return document;
}

// The flat pass at scale 1, with the shadow of the given blur when it is above 0.
void flatPass(benchmark::State& state, double blur) {
    registerOnce();
    const auto document = capture();
    if (blur > 0)
        document->docData()->setShadow(Platform::Shadow(QPointF(5, -5), blur, Platform::Color::white(0, 0.75)));
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        peak = std::max(peak, statusBytes("VmHWM:") - before);
    }
    // In canvas-sized images (2880 × 1800 × 4 bytes).
    state.counters["peak_canvases"] = double(peak) / (double(kCapture.width()) * kCapture.height() * 4);
}

void BM_ShadowedFlatPass(benchmark::State& state) {
    flatPass(state, double(state.range(0)));
}
BENCHMARK(BM_ShadowedFlatPass)->Arg(5)->Arg(25)->Arg(50)->ArgName("blur")->Unit(benchmark::kMillisecond);

// The pass without a shadow, then the blur of an alpha plane of the canvas at the sigma the
// shadow pass uses (half the blur radius).
void BM_PlainFlatPassPlusBlurBaseline(benchmark::State& state) {
    registerOnce();
    const auto document = capture();
    const double sigma = double(state.range(0)) / 2.0;
    const int kernel = 2 * std::max(1, int(std::ceil(3.0 * sigma))) + 1;
    cv::Mat alpha(kCapture.height(), kCapture.width(), CV_8UC1, cv::Scalar(255));
    cv::Mat blurred;
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        cv::GaussianBlur(alpha, blurred, cv::Size(kernel, kernel), sigma, sigma, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(blurred.data);
        peak = std::max(peak, statusBytes("VmHWM:") - before);
    }
    state.counters["peak_canvases"] = double(peak) / (double(kCapture.width()) * kCapture.height() * 4);
}
BENCHMARK(BM_PlainFlatPassPlusBlurBaseline)->Arg(5)->Arg(25)->Arg(50)->ArgName("blur")->Unit(benchmark::kMillisecond);

void BM_PlainFlatPass(benchmark::State& state) {
    flatPass(state, 0);
}
BENCHMARK(BM_PlainFlatPass)->Unit(benchmark::kMillisecond);

struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document = capture();
    std::shared_ptr<ImageController> canvas;

    Scene() {
        registerOnce();
        canvas = ImageController::create(&view, nullptr, document);
        document->undoManager()->setGroupsByEvent(false);
        document->undoManager()->beginUndoGrouping();
        for (int i = 0; i < 200; ++i) {
            const QRectF rect((i * 137) % 2700, (i * 89) % 1700, 60 + i % 90, 30 + i % 50);
            auto shape = std::make_shared<RegularPolygonGraphic>(rect.topLeft());
            shape->updatePointsForRect(rect);
            canvas->addGraphic(shape);
        }
        document->undoManager()->endUndoGrouping();
    }
};

void BM_ApplyAndRemoveBorder(benchmark::State& state) {
    Scene scene;
    auto* undo = scene.document->undoManager();
    const QSizeF size = scene.document->canvasSize();
    for (auto _ : state) {
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(kBorder);
        border->setTargetRect(scene.canvas->currentTargetRect());
        undo->beginUndoGrouping();
        border->applyEffectToTarget(scene.canvas);
        border->unApplyEffectToTarget(scene.canvas);
        undo->endUndoGrouping();
        undo->removeAllActions();
    }
    if (scene.document->canvasSize() != size)
        state.SkipWithError(QStringLiteral("the canvas did not come back to its size: %1 x %2").arg(scene.document->canvasSize().width()).arg(scene.document->canvasSize().height()).toUtf8().constData());
}
BENCHMARK(BM_ApplyAndRemoveBorder)->Unit(benchmark::kMillisecond);

void BM_SetCanvasRectBaseline(benchmark::State& state) {
    Scene scene;
    auto* undo = scene.document->undoManager();
    for (auto _ : state) {
        undo->beginUndoGrouping();
        const QSizeF size = scene.document->canvasSize();
        scene.canvas->setCanvasRect(QRectF(-kBorder, -kBorder, size.width() + 2 * kBorder, size.height() + 2 * kBorder));
        scene.canvas->setCanvasRect(QRectF(kBorder, kBorder, size.width(), size.height()));
        undo->endUndoGrouping();
        undo->removeAllActions();
    }
}
BENCHMARK(BM_SetCanvasRectBaseline)->Unit(benchmark::kMillisecond);

} // namespace
