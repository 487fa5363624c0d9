// The effects on a 2880 × 1800 capture: the border pass (with the clearing around the framed
// area) beside a bare QPainter stroke of the same rectangle in copy compositing; the flat
// pass with the document's shadow beside the pass without it plus cv::GaussianBlur of an
// alpha plane at the shadow's sigma, with the peak memory above the plain pass (also by the
// process's CPU time, which counts the pool's and OpenCV's threads); applying
// and removing a border on a document with 200 objects beside ImageController::setCanvasRect
// with the same rectangles. Each pixel effect on the capture at scale 1 and 2 beside a baseline
// on the same pixels: the torn edge beside a clearing fill of the same path, the perspective
// beside a bare cv::warpPerspective of the same corners (also by the process's CPU time, which
// counts OpenCV's threads), the reflection beside the mirrored band through a DestinationIn
// gradient, the fade beside four gradient fills in DestinationOut (and beside each filled twice,
// as the fade's mask is), each filter beside its cv::transform (or blur and addWeighted), the
// capture information beside one fillRect and five drawText, and edge + border + filter + fade +
// capture information together.
#include "BenchApplication.h"
#include "BenchCanvasView.h"
#include "BenchMemory.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/FadeEffect.h"
#include "Common/Effects/FilterEffect.h"
#include "Common/Effects/PerspectiveEffect.h"
#include "Common/Effects/ReflectionEffect.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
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
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Effects/EffectImageOps.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/PerspectiveCorners.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace {

// Document points, not pixels. With the 10-point frame on every side the bordered canvas is 2900 ×
// 1820, which becomes 5800 × 3640 pixels at scale 2.
const QSize kCapture(2880, 1800);
constexpr float kBorder = 10;

// Varied opaque pixels, so the effects do not work on a flat colour. Alpha is 255 throughout,
// which makes the premultiplied values equal to the plain ones. Pixel (300, 5), for example, gets
// red 300 % 256 = 44, green 5 and blue (300 ^ 5) % 256 = 41.
QImage background() {
    QImage image(kCapture, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x ^ y) % 256, 255));
    return image;
}

// The work sits in the initialiser of a function-local static, so it runs on the first call and
// later calls cost next to nothing. The benchmarks call it themselves because a filter on the
// command line can make any of them the first to run. The application is created before the
// registrations.
void registerOnce() {
    static const bool done = [] {
        ensureOffscreenGuiApplication();
        QuorbitDocument::registerAll();
        QuorbitEditorCanvas::registerAll();
        EffectPasses::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        return true;
    }();
    (void)done;
}

// The centre line of the border stroke, half a border width inside the enlarged canvas. It runs
// from 5 to 2895 across, so a pen of width 10 covers 0 to 10 on the left and 2890 to 2900 on the
// right, and leaves the 2880 points between them untouched.
QRectF framedOutline() {
    return QRectF(kBorder / 2, kBorder / 2, kCapture.width() + kBorder,
                  kCapture.height() + kBorder);
}

// Loads the border once and times only the drawing, with a new context and info map per iteration.
// The image is filled once, so from the second iteration on the pass draws over its own earlier
// result, as the baseline stroke does.
void BM_BorderPass(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    EffectRenderer renderer;
    auto border = std::make_shared<BorderEffect>();
    border->setBorderWidth(kBorder);
    // The framed area starts one border width in from the canvas corner, at (10, 10), which leaves
    // exactly the margin that the canvas size below adds on each side.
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
        // The scale is set on the painter, so the pen grows with it: 10 points become 20 pixels at
        // scale 2. The miter join keeps the outer corners square; a round or bevel join would
        // cover fewer pixels than a full rectangular frame.
        painter.setPen(QPen(Qt::black, kBorder, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(framedOutline());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BorderStrokeBaseline)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

// The pixels are built once and shared by the documents made here, so the slow per-pixel fill
// happens on the first call only. The callers make their document before their timing loop.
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
    // A blur of 0 leaves the document's shadow unset, which is how the plain flat pass is measured
    // with the same code.
    if (blur > 0)
        document->docData()->setShadow(
            Platform::Shadow(QPointF(5, -5), blur, Platform::Color::white(0, 0.75)));
    qint64 peak = 0;
    for (auto _ : state) {
        // The resident size is read first, then the high-water mark is reset, so the difference
        // taken after the drawing is what this iteration added at its highest point. Memory that
        // was already resident and is used again does not show up in it, hence the maximum over
        // the iterations. These reads are inside the timing here and in the blur baseline alike,
        // so the two stay comparable.
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        // The renderer is made anew in every iteration, so its construction is part of the time
        // and nothing it holds itself carries over to the next run.
        const auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        peak = std::max(peak, statusBytes("VmHWM:") - before);
    }
    // In canvas-sized images (2880 × 1800 × 4 bytes).
    state.counters["peak_canvases"] =
        double(peak) / (double(kCapture.width()) * kCapture.height() * 4);
}

void BM_ShadowedFlatPass(benchmark::State& state) {
    flatPass(state, double(state.range(0)));
}
BENCHMARK(BM_ShadowedFlatPass)
    ->Arg(5)
    ->Arg(25)
    ->Arg(50)
    ->ArgName("blur")
    ->Unit(benchmark::kMillisecond);
// The flat pass draws on the pool and the blur on OpenCV's threads: by the process's CPU time.
BENCHMARK(BM_ShadowedFlatPass)
    ->Arg(5)
    ->Arg(25)
    ->Arg(50)
    ->ArgName("blur")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The pass without a shadow, then the blur of an alpha plane of the canvas at the sigma the
// shadow pass uses (half the blur radius).
void BM_PlainFlatPassPlusBlurBaseline(benchmark::State& state) {
    registerOnce();
    const auto document = capture();
    const double sigma = double(state.range(0)) / 2.0;
    // Three sigmas to each side plus the centre, which keeps the size odd, as cv::GaussianBlur
    // requires. Blur 5 gives sigma 2.5, ceil(7.5) = 8 and a kernel of 17; blur 25 gives 77 and
    // blur 50 gives 151. The lower bound of 1 holds the kernel at 3 or more for very small sigmas.
    const int kernel = 2 * std::max(1, int(std::ceil(3.0 * sigma))) + 1;
    cv::Mat alpha(kCapture.height(), kCapture.width(), CV_8UC1, cv::Scalar(255));
    // Kept outside the loop so that OpenCV allocates the plane on the first run and writes into
    // the same buffer afterwards, since size and type do not change.
    cv::Mat blurred;
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        const auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        const Platform::Bitmap flat = renderer->renderFlatDocument();
        benchmark::DoNotOptimize(flat.image().constBits());
        // The constant border counts everything outside the plane as 0, so the opaque plane fades
        // towards its edges as a shadow's alpha would.
        cv::GaussianBlur(alpha, blurred, cv::Size(kernel, kernel), sigma, sigma,
                         cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(blurred.data);
        peak = std::max(peak, statusBytes("VmHWM:") - before);
    }
    // The same unit as in flatPass: one canvas is 20,736,000 bytes, so a growth of 41,472,000
    // bytes is reported as 2. Both places must use the same divisor for the counters to be
    // compared.
    state.counters["peak_canvases"] =
        double(peak) / (double(kCapture.width()) * kCapture.height() * 4);
}
BENCHMARK(BM_PlainFlatPassPlusBlurBaseline)
    ->Arg(5)
    ->Arg(25)
    ->Arg(50)
    ->ArgName("blur")
    ->Unit(benchmark::kMillisecond);
// The counterpart of the shadowed pass measured by process CPU time; the arguments must match that
// registration for the rows to pair up.
BENCHMARK(BM_PlainFlatPassPlusBlurBaseline)
    ->Arg(5)
    ->Arg(25)
    ->Arg(50)
    ->ArgName("blur")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_PlainFlatPass(benchmark::State& state) {
    flatPass(state, 0);
}
BENCHMARK(BM_PlainFlatPass)->Unit(benchmark::kMillisecond);

// A document with 200 shapes and its controller. The controller is handed the view's bare address,
// so the view is declared first: members are destroyed in reverse order, and the view goes after
// the controller's reference has been released.
struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document = capture();
    std::shared_ptr<ImageController> canvas;

    Scene() {
        registerOnce();
        canvas = ImageController::create(&view, nullptr, document);
        // With grouping by event off, the code opens and closes the undo groups itself. Changes to
        // the document here and in the benchmarks that use the scene belong between a balanced
        // begin and end.
        document->undoManager()->setGroupsByEvent(false);
        document->undoManager()->beginUndoGrouping();
        for (int i = 0; i < 200; ++i) {
            // Spreads the shapes without random numbers, so each run gets the same scene. Shape 20
            // lands at (2740 % 2700, 1780 % 1700) = (40, 80) with size 80 × 50. The largest
            // possible right and bottom edges are 2699 + 149 = 2848 and 1699 + 79 = 1778, so no
            // shape leaves the capture.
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
        // A fresh border per iteration, with the target rectangle read from the canvas at that
        // moment. Applying and removing share one undo group, so they are recorded as a single
        // step.
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(kBorder);
        border->setTargetRect(scene.canvas->currentTargetRect());
        undo->beginUndoGrouping();
        border->applyEffectToTarget(scene.canvas);
        border->unApplyEffectToTarget(scene.canvas);
        undo->endUndoGrouping();
        // Drops the recorded step once its group is closed. Otherwise the undo history would grow
        // with the iteration count and keep its objects alive, and later iterations would run
        // under different conditions from the first.
        undo->removeAllActions();
    }
    // Removing the border has to restore the canvas exactly. If it does not, the iterations worked
    // on canvases of different sizes, so the run is marked as failed instead of reporting a time
    // that means little.
    if (scene.document->canvasSize() != size)
        state.SkipWithError(QStringLiteral("the canvas did not come back to its size: %1 x %2")
                                .arg(scene.document->canvasSize().width())
                                .arg(scene.document->canvasSize().height())
                                .toUtf8()
                                .constData());
}
BENCHMARK(BM_ApplyAndRemoveBorder)->Unit(benchmark::kMillisecond);

void BM_SetCanvasRectBaseline(benchmark::State& state) {
    Scene scene;
    auto* undo = scene.document->undoManager();
    for (auto _ : state) {
        undo->beginUndoGrouping();
        // Read before the canvas grows, because both rectangles derive from the original size.
        // From 2880 × 1800 the first call goes to (-10, -10, 2900, 1820), and the second cuts (10,
        // 10, 2880, 1800) out of that, so the next iteration starts from the same size again.
        const QSizeF size = scene.document->canvasSize();
        scene.canvas->setCanvasRect(
            QRectF(-kBorder, -kBorder, size.width() + 2 * kBorder, size.height() + 2 * kBorder));
        scene.canvas->setCanvasRect(QRectF(kBorder, kBorder, size.width(), size.height()));
        undo->endUndoGrouping();
        undo->removeAllActions();
    }
}
BENCHMARK(BM_SetCanvasRectBaseline)->Unit(benchmark::kMillisecond);

// Pixel effects.

// The capture's pixels at `scale`, put back before each run outside the timing.
struct Pixels {
    QImage source;
    QImage image;
    explicit Pixels(double scale) {
        source = background().scaled(kCapture * scale);
        // A deep copy gives the working image a buffer of its own. A plain assignment would share
        // the data, and the first write would then have to detach.
        image = source.copy();
    }
    // Copies into the existing buffer instead of assigning the source. An assignment would only
    // share the data and move the real copy into the timed drawing, at the first write. It relies
    // on both images having the same size, format and stride, so a drawing must not replace
    // `image` with one of another shape.
    void reset() { std::memcpy(image.bits(), source.constBits(), size_t(source.sizeInBytes())); }
};

// Runs `draw` on freshly reset pixels, timing only the drawing.
template <typename Draw> void timed(benchmark::State& state, Pixels& pixels, Draw&& draw) {
    // A painter opened inside `draw` must be finished when it returns: the pixels are read right
    // after it, and the next reset writes to the same buffer. The callers meet this by keeping
    // their painters local to the lambda.
    for (auto _ : state) {
        state.PauseTiming();
        pixels.reset();
        state.ResumeTiming();
        draw();
        benchmark::DoNotOptimize(pixels.image.constBits());
    }
}

// A renderer holding `effects` over the whole capture, drawn as the flat pass and the proxy do.
void effectPass(benchmark::State& state, const QList<EffectRef>& effects) {
    // Takes the scale from the benchmark's first argument, so every benchmark that ends up here
    // must register it as argument 0.
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    auto renderer = std::make_shared<EffectRenderer>();
    for (const auto& effect : effects) {
        // Replaces whatever target rectangle the caller set, in points and not in scaled pixels.
        // Callers therefore need not set one, and the frame here lies around the capture with no
        // extra margin in the image.
        effect->setTargetRect(QRectF(QPointF(), QSizeF(kCapture)));
        renderer->loadEffect(effect);
    }
    // Perspective and reflection need the second drawing call in the loop. For lists without
    // either of them it is skipped, so the other effects are not charged for it.
    const bool proxied = std::any_of(effects.begin(), effects.end(), [](const EffectRef& e) {
        return e->effectType() == BaseEffect::Perspective ||
               e->effectType() == BaseEffect::Reflection;
    });
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pixels.reset();
        // Unlike in flatPass, the memory readings are taken while the timing is paused. The pixels
        // are reset before the first reading, so that copy does not count towards the effect's
        // peak.
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        DrawingContext context(pixels.image, scale);
        QVariantMap info =
            context.contextInfo(QRectF(pixels.image.rect()), QRectF(pixels.image.rect()));
        info.insert(QStringLiteral("trueScaleFactor"), scale);
        renderer->drawWithContextInfo(info);
        if (proxied)
            renderer->drawReflectionPerspectiveWithContextInfo(info);
        benchmark::DoNotOptimize(pixels.image.constBits());
        state.PauseTiming();
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    // The unit is one image at the current scale: 20,736,000 bytes at scale 1 and 82,944,000 at
    // scale 2. A value of 1 thus means one extra full-size layer at either scale.
    state.counters["peak_layers"] = double(peak) / double(pixels.image.sizeInBytes());
}

std::shared_ptr<EdgeEffect> tornAllSides() {
    auto edge = std::make_shared<EdgeEffect>();
    edge->setEdgeEffectSides(15);
    return edge;
}

void BM_EdgePass(benchmark::State& state) {
    effectPass(state, {tornAllSides()});
}
BENCHMARK(BM_EdgePass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_EdgeClearFillBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    auto edge = tornAllSides();
    // Set before the paths are built, since the outer rectangle is read back from the effect. Path
    // building stays outside the timing, so the baseline measures the fill alone.
    edge->setTargetRect(QRectF(QPointF(), QSizeF(kCapture)));
    QPainterPath path = Platform::BezierPath::withRect(edge->targetRect()).path();
    path.addPath(edge->edgeEffectPath().path());
    // The odd-even rule turns the two outlines into a ring: a point inside both is counted twice
    // and keeps its pixels, while a point inside the rectangle but beyond the torn outline is
    // counted once and is cleared.
    path.setFillRule(Qt::OddEvenFill);
    timed(state, pixels, [&] {
        QPainter painter(&pixels.image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Flips the y axis, because the effect's path has its origin at the bottom. At scale 2, y
        // = 0 maps to pixel row 3600 and y = 1800 maps to row 0.
        painter.setTransform(QTransform(scale, 0, 0, -scale, 0, kCapture.height() * scale));
        // Clear mode ignores the fill colour; only the coverage of the path matters.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(path, Qt::black);
    });
}
BENCHMARK(BM_EdgeClearFillBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

// The outline of one torn side of 4000 points, built anew each time.
void BM_TornOutline4000(benchmark::State& state) {
    std::uint32_t seed = 1;
    for (auto _ : state) {
        Platform::BezierPath path;
        path.moveTo(QPointF(0, 0));
        // The seed is raised before use, so the first outline has seed 2 and each iteration gets
        // another one. The time is then an average over many outlines and not that of one
        // particular shape.
        BezierPathAdditions::tornEdgeToPoint(path, QPointF(4000, 0), 12, ++seed);
        benchmark::DoNotOptimize(path.path().elementCount());
    }
}
BENCHMARK(BM_TornOutline4000)->Unit(benchmark::kMicrosecond);

void BM_PerspectivePass(benchmark::State& state) {
    effectPass(state, {std::make_shared<PerspectiveEffect>()});
}
BENCHMARK(BM_PerspectivePass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);
// The warp runs on OpenCV's threads as well, whose time the calling thread's CPU leaves out: the
// process's CPU time compares the pass with the bare warp.
BENCHMARK(BM_PerspectivePass)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_PerspectiveWarpBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    const QSizeF size(pixels.image.size());
    // The corners come back with y pointing up, in the order bottom left, bottom right, top right,
    // top left. The image has y pointing down.
    const auto yUp =
        PerspectiveCorners::perspectiveOnRect(QRectF(QPointF(), size), size, 10, 20, 2);
    const cv::Point2f from[4] = {{0, 0},
                                 {float(size.width()), 0},
                                 {float(size.width()), float(size.height())},
                                 {0, float(size.height())}};
    // Must list the corners in the same order as `from`, starting at the top left and going
    // clockwise. Hence the indices run from 3 down to 0, and each y is subtracted from the height:
    // at scale 1 a corner at y = 1800 goes to row 0. A mismatch between the lists would twist the
    // picture.
    const cv::Point2f to[4] = {{float(yUp[3].x()), float(size.height() - yUp[3].y())},
                               {float(yUp[2].x()), float(size.height() - yUp[2].y())},
                               {float(yUp[1].x()), float(size.height() - yUp[1].y())},
                               {float(yUp[0].x()), float(size.height() - yUp[0].y())}};
    const cv::Mat homography = cv::getPerspectiveTransform(from, to);
    cv::Mat out(pixels.image.height(), pixels.image.width(), CV_8UC4);
    timed(state, pixels, [&] {
        // Wraps the image's own memory without copying, with the stride passed explicitly. The
        // result goes to a separate matrix allocated before the loop, so no iteration pays for the
        // allocation.
        const cv::Mat in(pixels.image.height(), pixels.image.width(), CV_8UC4, pixels.image.bits(),
                         size_t(pixels.image.bytesPerLine()));
        cv::warpPerspective(in, out, homography, out.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    });
}
BENCHMARK(BM_PerspectiveWarpBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerspectiveWarpBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReflectionPass(benchmark::State& state) {
    effectPass(state, {std::make_shared<ReflectionEffect>()});
}
BENCHMARK(BM_ReflectionPass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_ReflectionGradientBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    // The reflected band is the lowest fifth of the image: 360 rows at scale 1 and 720 at scale 2.
    const int rows = int(std::floor(0.2 * pixels.image.height()));
    timed(state, pixels, [&] {
        // The copy is flipped vertically, so the image's bottom row becomes the band's top row,
        // where the mask is strongest.
        QImage band = pixels.image.copy(0, pixels.image.height() - rows, pixels.image.width(), rows)
                          .mirrored(false, true);
        QPainter painter(&band);
        QLinearGradient mask(QPointF(0, 0), QPointF(0, rows));
        mask.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.8f));
        mask.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        // DestinationIn multiplies the band by the mask's alpha and ignores its colour. The band
        // keeps 0.8 of its opacity at the top, 0.4 halfway down and nothing at the bottom.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(band.rect(), mask);
        // Painting on the band has to end before the band itself is drawn into the capture.
        painter.end();
        QPainter(&pixels.image).drawImage(0, pixels.image.height() - rows, band);
    });
}
BENCHMARK(BM_ReflectionGradientBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

std::shared_ptr<FadeEffect> fadeAllSides() {
    auto fade = std::make_shared<FadeEffect>();
    fade->setFadeEffectSides(15);
    return fade;
}

void BM_FadePass(benchmark::State& state) {
    effectPass(state, {fadeAllSides()});
}
BENCHMARK(BM_FadePass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_FadeGradientsBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    const double b = 12 * scale, w = pixels.image.width(), h = pixels.image.height();
    // Each gradient runs from the outer edge inwards, so the right-hand band goes from x = 2880 to
    // 2868 at scale 1. The bands overlap in the corners, where both gradients take their share:
    // the outermost point keeps 0.2 × 0.2 = 0.04 of its opacity.
    const struct {
        QRectF rect;
        QPointF from, to;
    } bands[] = {{QRectF(0, 0, b, h), {0, 0}, {b, 0}},
                 {QRectF(w - b, 0, b, h), {w, 0}, {w - b, 0}},
                 {QRectF(0, 0, w, b), {0, 0}, {0, b}},
                 {QRectF(0, h - b, w, b), {0, h}, {0, h - b}}};
    timed(state, pixels, [&] {
        QPainter painter(&pixels.image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        for (const auto& band : bands) {
            QLinearGradient gradient(band.from, band.to);
            gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.8f));
            gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
            painter.fillRect(band.rect, gradient);
        }
    });
}
BENCHMARK(BM_FadeGradientsBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

// The fade's mask lands on itself a second time (a pixel keeps (1 - a)^2 of its opacity), so its
// own bare form is each band's gradient filled twice in DestinationOut.
void BM_FadeGradientsTwiceBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    const double b = 12 * scale, w = pixels.image.width(), h = pixels.image.height();
    const struct {
        QRectF rect;
        QPointF from, to;
    } bands[] = {{QRectF(0, 0, b, h), {0, 0}, {b, 0}},
                 {QRectF(w - b, 0, b, h), {w, 0}, {w - b, 0}},
                 {QRectF(0, 0, w, b), {0, 0}, {0, b}},
                 {QRectF(0, h - b, w, b), {0, h}, {0, h - b}}};
    timed(state, pixels, [&] {
        QPainter painter(&pixels.image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        for (const auto& band : bands) {
            QLinearGradient gradient(band.from, band.to);
            gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.8f));
            gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
            painter.fillRect(band.rect, gradient);
            // The repeat squares what the first fill left. At the outer edge 0.2 becomes 0.04, and
            // halfway into the band 0.6 becomes 0.36.
            painter.fillRect(band.rect, gradient);
        }
    });
}
BENCHMARK(BM_FadeGradientsTwiceBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

// Filters: arguments scale, kind.
void BM_FilterPass(benchmark::State& state) {
    auto filter = std::make_shared<FilterEffect>();
    filter->setFilterEffectType(quint64(state.range(1)));
    effectPass(state, {filter});
}
// The product of the two lists gives eight runs, and the baseline registers the same eight so that
// each kind has its partner at both scales.
BENCHMARK(BM_FilterPass)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"scale", "kind"})
    ->Unit(benchmark::kMillisecond);

void BM_FilterOpenCVBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    const int kind = int(state.range(1));
    Pixels pixels(scale);
    cv::Mat blurred;
    timed(state, pixels, [&] {
        cv::Mat in(pixels.image.height(), pixels.image.width(), CV_8UC4, pixels.image.bits(),
                   size_t(pixels.image.bytesPerLine()));
        // Kind 3 sharpens: twice the pixel minus its blurred value, so 100 over a blurred 90
        // becomes 110, with results held within 0 to 255. The empty kernel size lets OpenCV derive
        // it from the sigma, which stays 2.5 at both scales.
        if (kind == 3) {
            cv::GaussianBlur(in, blurred, cv::Size(0, 0), 2.5, 2.5, cv::BORDER_REPLICATE);
            cv::addWeighted(in, 2, blurred, -1, 0, in);
        } else {
            // The fifth column is a constant added to each channel. With ones on the diagonal and
            // zeros elsewhere the pixels come out unchanged, and kinds 0, 1 and 2 all use this
            // same matrix.
            cv::Matx<float, 4, 5> m = cv::Matx<float, 4, 5>::zeros();
            for (int c = 0; c < 4; ++c)
                m(c, c) = 1;
            cv::transform(in, in, m);
        }
    });
}
BENCHMARK(BM_FilterOpenCVBaseline)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"scale", "kind"})
    ->Unit(benchmark::kMillisecond);

// The metadata is fixed and not read from the machine, so the text to lay out does not depend on
// where the benchmark runs.
std::shared_ptr<CaptureInfoEffect> band() {
    auto info = std::make_shared<CaptureInfoEffect>();
    info->setIsReal(true);
    auto metadata = std::make_shared<CaptureMetadata>();
    metadata->setAppName(QStringLiteral("Benchmark"));
    metadata->setAppVersion(QStringLiteral("1.0"));
    metadata->setOperatingSystemVersion(QStringLiteral("Linux"));
    metadata->setCaptureDate(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    info->setCaptureMetadata(metadata);
    return info;
}

void BM_CaptureInfoPass(benchmark::State& state) {
    effectPass(state, {band()});
}
BENCHMARK(BM_CaptureInfoPass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_CaptureInfoTextBaseline(benchmark::State& state) {
    registerOnce();
    const double scale = double(state.range(0));
    Pixels pixels(scale);
    // Taken from the same effect as the pass uses, so both draw their text in one font. Resolving
    // it happens outside the timing.
    const QFont font = band()->resolvedFont();
    timed(state, pixels, [&] {
        QPainter painter(&pixels.image);
        painter.scale(scale, scale);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRectF(0, kCapture.height() - 52, kCapture.width(), 52), Qt::black);
        // The band replaces the pixels beneath it, but the glyphs have to blend with the band, so
        // the mode is switched back before the text is drawn.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Fills two columns row by row: x alternates between 16 and 1456, and integer division
        // moves the baseline down after every second text, through 1760, 1774 and 1788. The fifth
        // text stands alone at (16, 1788).
        for (int i = 0; i < 5; ++i)
            painter.drawText(QPointF(16 + (i % 2) * 1440, kCapture.height() - 40 + (i / 2) * 14),
                             QStringLiteral("Benchmark 1.0 (%1)").arg(i));
    });
}
BENCHMARK(BM_CaptureInfoTextBaseline)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

// The border gets no target rectangle here because effectPass sets it for every effect in the
// list. With neither perspective nor reflection among them, the whole combination goes through the
// first drawing call alone.
void BM_WholePass(benchmark::State& state) {
    auto border = std::make_shared<BorderEffect>();
    border->setBorderWidth(kBorder);
    auto info = band();
    info->setShouldShowCustomText(false);
    effectPass(state,
               {tornAllSides(), border, std::make_shared<FilterEffect>(), fadeAllSides(), info});
}
BENCHMARK(BM_WholePass)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

} // namespace
