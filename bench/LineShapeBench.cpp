// 500 arrows and 500 shapes drawn on a 2880×1800 canvas: the target is under 50 ms, or at most
// 1.5 × the floor below where that floor alone is above it. The editor
// draws every frame and every render as one task on the global pool (DrawingFrame::runOnPool),
// so the cases draw there too. The same objects without their shadows show what the object
// itself costs, beside the bare fill of the canvas that every case pays. The same drawing on
// the calling thread shows what the editor avoids by that: off the pool, Qt's raster engine
// hands each fill of many spans to the pool's threads and waits for them. Qt's own share: the
// same paths stroked and filled with the same pens, colours and transforms by one bare
// QPainter straight on the canvas, with no layer, clip or shadow. The floor of a correct
// drawing: those paths with a bare blur of each object's alpha put down under it.
#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/LineHeadStyle.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchGraphics.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// One pass over a white picture, on the pool as the editor draws or on the calling thread; the
// drawing thread's own CPU time, since a loaded machine stretches the wall time by its waits for
// a core (off the pool the helpers' share of each fill is left out of it).
double drawingPassCpu(QImage& image, const std::function<void()>& paint, bool onPool = true) {
    image.fill(Qt::white);
    double cpu = 0;
    const auto timed = [&] {
        const double start = threadCpuMilliseconds();
        paint();
        cpu = threadCpuMilliseconds() - start;
    };
    if (onPool)
        DrawingFrame::runOnPool(timed);
    else
        timed();
    benchmark::DoNotOptimize(image.bits());
    return cpu;
}

void drawWithContext(QImage& image, const QList<std::shared_ptr<ShapeGraphic>>& objects) {
    DrawingContext context(image);
    DrawingContext::Scope scope(context);
    for (const auto& object : objects)
        object->drawWithContextInfo({});
}

} // namespace

static void drawObjects(benchmark::State& state, bool shadows, bool onPool) {
    auto objects = benchLinesAndShapes();
    if (!shadows)
        for (const auto& object : objects)
            object->setShadow(std::nullopt);
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    double cpu = 0;
    for (auto _ : state)
        cpu += drawingPassCpu(
            image, [&] { drawWithContext(image, objects); }, onPool);
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
}

static void BM_DrawArrowsAndShapes(benchmark::State& state) {
    drawObjects(state, true, true);
}
BENCHMARK(BM_DrawArrowsAndShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DrawArrowsAndShapesWithoutShadows(benchmark::State& state) {
    drawObjects(state, false, true);
}
BENCHMARK(BM_DrawArrowsAndShapesWithoutShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drawing on the benchmark's own thread, outside the pool.
static void BM_DrawArrowsAndShapesOffThePool(benchmark::State& state) {
    drawObjects(state, true, false);
}
BENCHMARK(BM_DrawArrowsAndShapesOffThePool)->Unit(benchmark::kMillisecond);

// The baseline: the canvas filled, nothing drawn.
static void BM_CanvasFillAlone(benchmark::State& state) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_CanvasFillAlone)->Unit(benchmark::kMillisecond);

namespace {

// One fill or stroke the drawers make, in model points under its own transform.
struct BarePaint {
    QPainterPath path;
    std::variant<QPen, QColor> how;
    QTransform transform;
};

// What the line and shape drawers fill and stroke for one object, in their order, with the
// shadow the object casts.
struct BareObject {
    std::vector<BarePaint> paints;
    std::optional<Platform::Shadow> shadow;
};

std::vector<BareObject> bareObjects() {
    std::vector<BareObject> objects;
    for (const auto& object : benchLinesAndShapes()) {
        BareObject bare{{}, object->shadow()};
        std::vector<BarePaint>& paints = bare.paints;
        const QTransform width =
            AffineTransformAdditions::transformWithStrokeWidth(object->strokeWidth());
        if (const auto line = std::dynamic_pointer_cast<LineGraphic>(object)) {
            const QVariantMap style = line->drawStyle();
            const auto path = [&](const char* key) {
                return style.value(QString::fromLatin1(key)).value<Platform::BezierPath>();
            };
            const QColor color = line->strokeColor()->resolved().toQColor();
            const auto stroke = [&](const Platform::BezierPath& p) {
                const QPen pen = p.strokePen(color);
                if (pen.style() != Qt::NoPen)
                    paints.push_back({p.path(), pen, width});
            };
            const Platform::BezierPath first = path("firstHeadPath"),
                                       second = path("secondHeadPath");
            stroke(path("linePath"));
            if (first.lineJoinStyle() == Platform::BezierPath::LineJoin::Round ||
                line->firstHeadStyle() == LineHeadStyle::TLine)
                stroke(first);
            if (second.lineJoinStyle() == Platform::BezierPath::LineJoin::Round ||
                line->secondHeadStyle() == LineHeadStyle::TLine)
                stroke(second);
            paints.push_back({first.path(), color, width});
            paints.push_back({second.path(), color, width});
        } else if (const auto shape = std::dynamic_pointer_cast<RegularPolygonGraphic>(object)) {
            const auto path =
                shape->drawStyle().value(QStringLiteral("bodyPath")).value<Platform::BezierPath>();
            const QTransform turn = width * shape->rotationTransformAroundCenterPoint();
            paints.push_back({path.path(), shape->fillColor()->resolved().toQColor(), turn});
            const QPen pen = path.strokePen(shape->strokeColor()->resolved().toQColor());
            if (pen.style() != Qt::NoPen && shape->lineStyle() != -1)
                paints.push_back({path.path(), pen, turn});
        }
        objects.push_back(std::move(bare));
    }
    return objects;
}

// The model's y-up points on the image's y-down pixels, as the drawing context sees them.
QTransform flipOnto(const QImage& image) {
    return QTransform(1, 0, 0, -1, 0, image.height());
}

void paintBare(QPainter& p, const BarePaint& paint, const QTransform& toDevice) {
    p.setWorldTransform(paint.transform * toDevice);
    if (const auto* pen = std::get_if<QPen>(&paint.how))
        p.strokePath(paint.path, *pen);
    else
        p.fillPath(paint.path, std::get<QColor>(paint.how));
}

// The device pixels a paint can reach: the path's bounds, grown by a stroke's miter reach
// and two pixels for anti-aliasing.
QRect reachOf(const BarePaint& paint, const QTransform& toDevice) {
    double grow = 0;
    if (const auto* pen = std::get_if<QPen>(&paint.how))
        grow = std::max(pen->widthF(), 1.0) * std::max(1.0, pen->miterLimit()) / 2;
    const QRectF bounds = paint.path.controlPointRect().adjusted(-grow, -grow, grow, grow);
    return (paint.transform * toDevice).mapRect(bounds).adjusted(-2, -2, 2, 2).toAlignedRect();
}

// The row loops apart, their pointers unaliased, so that the compiler vectorises them.
Q_NEVER_INLINE void alphaOf(const QRgb* __restrict in, uchar* __restrict out, int count) {
    for (int x = 0; x < count; ++x)
        out[x] = uchar(in[x] >> 24);
}

Q_NEVER_INLINE void tinted(const uchar* __restrict in, QRgb* __restrict out, int count,
                           const QRgb* __restrict tint) {
    for (int x = 0; x < count; ++x)
        out[x] = tint[in[x]];
}

} // namespace

// The baseline of Qt's own share: the same fills and strokes by a bare QPainter on the pool.
static void BM_SamePathsByABareQPainter(benchmark::State& state) {
    const std::vector<BareObject> objects = bareObjects();
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    double cpu = 0;
    const auto draw = [&] {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QTransform flip = flipOnto(image);
        for (const BareObject& object : objects)
            for (const BarePaint& paint : object.paints)
                paintBare(p, paint, flip);
    };
    for (auto _ : state)
        cpu += drawingPassCpu(image, draw);
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_SamePathsByABareQPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The floor of a correct drawing with shadows: each object's paths by a bare QPainter into one
// reused buffer the size of what they reach, its alpha blurred by OpenCV's Gaussian of the
// shadow's sigma over that rectangle grown by the blur's reach, tinted in the shadow colour,
// and both put down by the painter, the shadow at its offset under the object. No clip, no
// layer bookkeeping, nothing made per object: the least work that gives the same pixels.
// OpenCV runs on the calling thread while it lives: handed to its threads, a blur this small
// costs ten times its work in the hand-off. (The drawing context keeps shadows of this size on
// the calling thread too, so the objects drawn beside the floor are not changed by it.)
class BareShadowedDrawing {
public:
    explicit BareShadowedDrawing(const QImage& image)
        : m_objects(bareObjects()), m_flip(flipOnto(image)), m_threads(cv::getNumThreads()) {
        cv::setNumThreads(1);
        QSize largest;
        for (const BareObject& object : m_objects) {
            Prepared p;
            for (const BarePaint& paint : object.paints)
                if (!paint.path.isEmpty())
                    p.reach |= reachOf(paint, m_flip);
            if (object.shadow) {
                const QColor color = object.shadow->effectiveColor().toQColor();
                for (int m = 0; m < 256; ++m)
                    p.tint[size_t(m)] = qPremultiply(
                        qRgba(color.red(), color.green(), color.blue(), color.alpha() * m / 255));
                // The y-up offset on y-down pixels; the sigma the context's blur takes.
                p.offset = QPoint(int(std::lround(object.shadow->offset().x())),
                                  int(std::lround(-object.shadow->offset().y())));
                p.sigma = std::max(0.0, object.shadow->blurRadius()) / 2;
            }
            p.margin = std::max(1, int(std::ceil(3 * p.sigma)));
            largest = largest.expandedTo(p.reach.size() + QSize(2 * p.margin, 2 * p.margin));
            m_prepared.push_back(p);
        }
        m_layer = QImage(largest, QImage::Format_ARGB32_Premultiplied);
        m_shadow = QImage(largest, QImage::Format_ARGB32_Premultiplied);
        m_alpha = cv::Mat(largest.height(), largest.width(), CV_8UC1);
        m_blurred = cv::Mat(largest.height(), largest.width(), CV_8UC1);
    }
    ~BareShadowedDrawing() { cv::setNumThreads(m_threads); }
    BareShadowedDrawing(const BareShadowedDrawing&) = delete;
    BareShadowedDrawing& operator=(const BareShadowedDrawing&) = delete;

    void draw(QImage& image) {
        QPainter canvas(&image);
        for (size_t i = 0; i < m_objects.size(); ++i) {
            const Prepared& at = m_prepared[i];
            const int margin = at.margin;
            const QSize size = at.reach.size() + QSize(2 * margin, 2 * margin);
            // The object's pixels, with the margin the blur spreads into around them.
            const QRect inner(QPoint(margin, margin), at.reach.size());
            for (int y = 0; y < size.height(); ++y)
                std::memset(m_layer.scanLine(y), 0, size_t(size.width()) * 4);
            QPainter p(&m_layer);
            p.setRenderHints(QPainter::Antialiasing);
            p.setClipRect(QRect(QPoint(), size));
            const QTransform toLayer = m_flip * QTransform::fromTranslate(margin - at.reach.left(),
                                                                          margin - at.reach.top());
            for (const BarePaint& paint : m_objects[i].paints)
                paintBare(p, paint, toLayer);
            p.end();
            if (m_objects[i].shadow) {
                const cv::Rect whole(0, 0, size.width(), size.height());
                cv::Mat a = m_alpha(whole), b = m_blurred(whole);
                for (int y = 0; y < size.height(); ++y)
                    alphaOf(reinterpret_cast<const QRgb*>(m_layer.constScanLine(y)),
                            a.ptr<uchar>(y), size.width());
                const int k = 2 * margin + 1;
                cv::GaussianBlur(a, b, cv::Size(k, k), at.sigma, at.sigma, cv::BORDER_CONSTANT);
                for (int y = 0; y < size.height(); ++y)
                    tinted(b.ptr<uchar>(y), reinterpret_cast<QRgb*>(m_shadow.scanLine(y)),
                           size.width(), at.tint.data());
                canvas.drawImage(at.reach.topLeft() - inner.topLeft() + at.offset, m_shadow,
                                 QRect(QPoint(), size));
            }
            canvas.drawImage(at.reach.topLeft(), m_layer, inner);
        }
    }

private:
    struct Prepared {
        QRect reach;
        std::array<QRgb, 256> tint{};
        QPoint offset;
        double sigma = 0;
        int margin = 1;
    };
    std::vector<BareObject> m_objects;
    QTransform m_flip;
    int m_threads;
    std::vector<Prepared> m_prepared;
    QImage m_layer, m_shadow;
    cv::Mat m_alpha, m_blurred;
};

} // namespace

static void BM_SamePathsWithABareBlurredShadow(benchmark::State& state) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    BareShadowedDrawing bare(image);
    double cpu = 0;
    for (auto _ : state)
        cpu += drawingPassCpu(image, [&] { bare.draw(image); });
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_SamePathsWithABareBlurredShadow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The objects with their shadows and the floor above, in turn, pass after pass, so that both
// meet the same load: the target is the ratio, at most 1.5 × the floor.
static void BM_DrawArrowsAndShapesBesideTheirFloor(benchmark::State& state) {
    auto objects = benchLinesAndShapes();
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    BareShadowedDrawing bare(image);
    double ours = 0, floor = 0;
    for (auto _ : state) {
        ours += drawingPassCpu(image, [&] { drawWithContext(image, objects); });
        floor += drawingPassCpu(image, [&] { bare.draw(image); });
    }
    const double n = double(state.iterations());
    state.counters["drawing_thread_cpu_ms"] = ours / n;
    state.counters["floor_cpu_ms"] = floor / n;
    state.counters["ratio_to_floor"] = ours / floor;
    state.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_DrawArrowsAndShapesBesideTheirFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
