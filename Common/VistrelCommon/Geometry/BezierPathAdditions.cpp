#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"

#include "Common/VistrelCommon/Geometry/BezierPathGeometry.h"
#include "Platform/Core/Limits.h"

#include <QPainter>

#include <chrono>
#include <cmath>

using Platform::BezierPath;

namespace BezierPathAdditions {

namespace {

// A rectangle whose fractions (a, b) stand for (x + a*w, y + b*h), computed in double.
struct Frame {
    double x, y, w, h;
    QPointF at(double a, double b) const { return QPointF(x + a * w, y + b * h); }
};

// A value rounded to single precision and widened back. Through a volatile, because GCC 12's
// vectoriser drops a double-float-double round trip when it packs neighbouring conversions.
double single(double value) {
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

// The polygon shapes round the rectangle to single precision first.
Frame singleRoundedFrame(const QRectF& r) {
    return {single(r.x()), single(r.y()), single(r.width()), single(r.height())};
}

// The bubbles compute wholly in single precision.
struct FloatFrame {
    float x, y, w, h;
    explicit FloatFrame(const QRectF& r)
        : x(static_cast<float>(r.x())), y(static_cast<float>(r.y())),
          w(static_cast<float>(r.width())), h(static_cast<float>(r.height())) {}
    QPointF at(float a, float b) const { return QPointF(x + a * w, y + b * h); }
};

// Nearest whole number, halves away from zero, in single precision.
double roundSingle(double v) {
    return std::round(static_cast<float>(v));
}

// The edge builders draw along +x from the current point, then turn the edge onto the target.
struct EdgeFrame {
    QPointF start;
    float dx, dy, length;
};

EdgeFrame edgeFrame(const BezierPath& path, const QPointF& target) {
    const QPointF c = path.currentPoint();
    const float dx = static_cast<float>(target.x() - c.x());
    const float dy = static_cast<float>(target.y() - c.y());
    return {c, dx, dy, std::sqrt(dx * dx + dy * dy)};
}

// A target at infinity (or not a number) has no edge to draw, and an endless one would never
// finish: such edges draw nothing.
bool drawable(const EdgeFrame& f) {
    return std::isfinite(f.length);
}

// Whether an edge of this many segments (counted before any conversion to an integer, which
// a huge count would overflow) stays within the bound.
bool withinSegmentLimit(double segments) {
    return segments <= static_cast<double>(Platform::Limits::kMaxEdgeSegments);
}

// The turn of rotatePathByDx: about `point` by atan2(dy, dx) in single precision.
QTransform rotationAbout(float dx, float dy, const QPointF& point) {
    const float angle = std::atan2(dy, dx);
    QTransform t;
    t.translate(point.x(), point.y());
    t.rotateRadians(angle);
    t.translate(-point.x(), -point.y());
    return t;
}

// QTransform::map for a rotation, inline: the long edges map thousands of points.
inline QPointF turned(const QTransform& t, const QPointF& p) {
    return QPointF(t.m11() * p.x() + t.m21() * p.y() + t.dx(),
                   t.m12() * p.x() + t.m22() * p.y() + t.dy());
}

// Appends a polyline drawn in the edge's own frame, turned onto the target. Mapping the
// points one by one gives the same result as building, rotating and appending a temporary
// path, without making and copying it.
void appendTurnedLines(BezierPath& path, const QVector<QPointF>& local, const EdgeFrame& f) {
    const QTransform t = rotationAbout(f.dx, f.dy, f.start);
    QPainterPath& out = path.path();
    out.reserve(out.elementCount() + static_cast<int>(local.size()));
    for (const QPointF& p : local)
        out.lineTo(turned(t, p));
}

void finishEdge(BezierPath& path, BezierPath& edge, const EdgeFrame& f) {
    rotatePathByDx(edge, f.dx, f.dy, f.start);
    BezierPathGeometry::appendWithoutInitialMove(path, edge);
}

void dash(BezierPath& path, std::initializer_list<double> multiples) {
    const qreal w = path.lineWidth();
    QVector<qreal> pattern;
    for (double m : multiples)
        pattern << m * w;
    path.setLineDash(pattern, 0);
}

bool tornEdge(BezierPath& path, const QPointF& target, int size, std::uint32_t seed) {
    const EdgeFrame f = edgeFrame(path, target);
    if (!drawable(f))
        return false;
    const int s = std::max(size, 1);
    const float step = static_cast<float>(1.5 * (s / 100) + 1.5);
    const float count = f.length / step;
    if (!(count > 0))
        return true;
    if (!withinSegmentLimit(std::ceil(count)))
        return false;
    const auto points = static_cast<std::int64_t>(std::ceil(count));
    // A local generator: drawing an edge never disturbs anyone else's random numbers. A
    // xorshift generator is plenty for the look of an edge; it draws 31-bit values as the
    // POSIX generator does.
    std::uint64_t state = std::uint64_t{seed} * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    if (state == 0) // the one state xorshift never leaves
        state = 0x2545F4914F6CDD1Dull;
    auto random = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 33);
    };
    const int half = std::max(s / 2, 1);
    const int flipThreshold = s < 62 ? 25 : half - 5;
    const int amplitude = s / 10 + 1;
    const int calm = s / 6;
    const double lower = f.start.y() - half, upper = f.start.y() + half;

    // Each point is turned onto the target as it is drawn (see appendTurnedLines).
    const QTransform turn = rotationAbout(f.dx, f.dy, f.start);
    QPainterPath& out = path.path();
    out.reserve(out.elementCount() + static_cast<int>(points));
    double x = f.start.x(), y = f.start.y();
    int sign = 1;
    double previous = 0;
    for (std::int64_t i = 0; i < points; ++i) {
        if (static_cast<int>(random() % 50) > flipThreshold)
            sign = -sign;
        const int level = static_cast<int>(random() % 2);
        float m = static_cast<float>(random() * 0x1p-31) * static_cast<float>(amplitude) + 1;
        while (m > half)
            m *= 0.5f;
        if (std::abs(previous) > calm && m >= std::abs(previous))
            m *= 0.5f;
        x += step;
        double r = level * sign * static_cast<double>(m);
        double next = y + r;
        if (next > upper || next < lower) {
            sign = -sign;
            r = -r;
            next = y + r;
        }
        out.lineTo(turned(turn, QPointF(x, next)));
        y = next;
        previous = r;
    }
    return true;
}

} // namespace

bool waveToPoint(BezierPath& path, const QPointF& target, int size) {
    const EdgeFrame f = edgeFrame(path, target);
    if (!drawable(f))
        return false;
    const double s = std::max(size, 1);
    const float rounded = std::round(f.length / static_cast<float>(s) * 0.5f);
    if (!withinSegmentLimit(double(rounded) + 1))
        return false;
    int n = 2;
    if (rounded > 2) {
        n = static_cast<int>(rounded);
        if (n % 2)
            --n;
    }
    const double step = f.length / static_cast<float>(n);
    const QPointF c = f.start;
    QVector<QPointF> points{c, QPointF(c.x() + step / 2, c.y() + s / 2)};
    double sign = -1;
    for (int i = 0; i < n - 1; ++i) {
        const QPointF& last = points.last();
        points << QPointF(last.x() + step, last.y() + sign * s);
        sign = -sign;
    }
    points << QPointF(points.last().x() + step / 2, points.last().y() + s / 2);
    BezierPath edge = bezierPathWithSmoothedLineFromPoints(points, 0.2f).reversed();
    finishEdge(path, edge, f);
    return true;
}

bool sharkToothToPoint(BezierPath& path, const QPointF& target, int size) {
    const EdgeFrame f = edgeFrame(path, target);
    if (!drawable(f))
        return false;
    // A size of 1 would give teeth of height 0 and a division by zero.
    const int hs = std::max(std::max(size, 1) / 2, 1);
    const float rounded = std::round(f.length / static_cast<float>(hs) * 0.5f);
    if (!withinSegmentLimit(2.0 * double(rounded) + 2))
        return false;
    int n = 1;
    if (rounded > 1) {
        n = static_cast<int>(rounded);
        if (n % 2 == 0)
            ++n;
    }
    const float d = f.length / static_cast<float>(n) * 0.5f;
    QVector<QPointF> edge;
    edge.reserve(2 * n);
    double x = f.start.x();
    const double y = f.start.y();
    bool up = true;
    for (int k = n; k >= 1; --k) {
        edge << QPointF(x + d, up ? y + hs : y - hs);
        if (!up || k != 1)
            edge << QPointF(x + 2.0 * d, y);
        x += 2.0 * d;
        up = !up;
    }
    appendTurnedLines(path, edge, f);
    path.lineTo(target);
    return true;
}

bool tornEdgeToPoint(BezierPath& path, const QPointF& target, int size) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return tornEdge(path, target, size, static_cast<std::uint32_t>(ticks));
}

bool tornEdgeToPoint(BezierPath& path, const QPointF& target, int size, std::uint32_t seed) {
    return tornEdge(path, target, size, seed);
}

void setLineStyle(BezierPath& path, int style) {
    switch (style) {
    case None:
        setNone(path);
        break;
    case Solid:
        setSolid(path);
        break;
    case Dashed:
        setDashed(path);
        break;
    case Dotted:
        setDotted(path);
        break;
    case DashDot:
        setDashDot(path);
        break;
    case DashDotDot:
        setDashDotDot(path);
        break;
    default:
        break;
    }
}

void setSolid(BezierPath& path) {
    path.setLineDash({}, 0);
}

void setDashed(BezierPath& path) {
    dash(path, {3, 1});
}

void setDotted(BezierPath& path) {
    dash(path, {1, 1});
}

void setDashDot(BezierPath& path) {
    dash(path, {3, 1, 1, 1});
}

void setDashDotDot(BezierPath& path) {
    dash(path, {3, 1, 1, 1, 1, 1});
}

void setNone(BezierPath& path) {
    path.setLineDash({0, 1}, 0);
    path.setLineWidth(0);
}

void rotatePathByDx(BezierPath& path, float dx, float dy, const QPointF& point) {
    path.transform(rotationAbout(dx, dy, point));
}

void remixCurveToPoint(BezierPath& path, const QPointF& a, const QPointF& b, const QPointF& c) {
    path.curveTo(c, a, b);
}

bool hasNonZeroSize(const BezierPath& path) {
    if (path.path().elementCount() == 0)
        return false;
    const QRectF b = path.bounds();
    return b.width() > 0 && b.height() > 0;
}

void fillStroke(const BezierPath& path, QPainter& painter) {
    QPainterPath outline = path.path();
    outline.setFillRule(Qt::WindingFill);
    painter.fillPath(outline, painter.brush());
    painter.strokePath(outline, path.strokePen(painter.pen().brush()));
}

BezierPath pathForPolygonStyle(int style, const QRectF& rect, float radiusX, float radiusY) {
    switch (style) {
    case RoundedRect:
        return BezierPath::withRoundedRect(rect, radiusX, radiusY);
    case Oval:
        return BezierPath::withOvalInRect(rect);
    default:
        return BezierPath::withRect(rect);
    }
}

BezierPath bezierPathWithStraightLineFromPoints(const QVector<QPointF>& points) {
    BezierPath path;
    path.setLineJoinStyle(BezierPath::LineJoin::Miter);
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i]);
        else
            path.lineTo(points[i]);
    }
    return path.reversed();
}

BezierPath bezierPathWithSmoothedLineFromPoints(const QVector<QPointF>& points, float k) {
    BezierPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points[0]);
    const qsizetype m = points.size();
    if (m == 2)
        path.lineTo(points[1]);
    if (m > 2) {
        for (qsizetype i = 0; i + 1 < m; ++i) {
            const QPointF& p = points[i];
            const QPointF& next = points[i + 1];
            const QPointF& before = i > 0 ? points[i - 1] : p;
            const QPointF& after = i + 2 < m ? points[i + 2] : next;
            const QPointF c1 = p + static_cast<double>(k) * (next - before);
            const QPointF c2 = next - static_cast<double>(k) * (after - p);
            path.curveTo(next, QPointF(roundSingle(c1.x()), roundSingle(c1.y())),
                         QPointF(roundSingle(c2.x()), roundSingle(c2.y())));
        }
    }
    return path.reversed();
}

BezierPath bezierPathWithRoundedRect(const QRectF& rect, const QPointF& controlPoint) {
    const double radius = single((1 - controlPoint.x()) * rect.width());
    return BezierPath::withRoundedRect(rect, radius, radius);
}

BezierPath bezierPathWithArrowHeadInRect(const QRectF& rect, const QPointF& cp) {
    const Frame f = singleRoundedFrame(rect);
    const double cx = cp.x(), cy = cp.y();
    BezierPath path;
    path.moveTo(f.at(cx, cy));
    path.lineTo(f.at(cx, 1));
    path.lineTo(f.at(1, 0.5));
    path.lineTo(f.at(cx, 0));
    path.lineTo(f.at(cx, 1 - cy));
    return path;
}

BezierPath bezierPathWithArrowHeadInRect(const QRectF& rect) {
    return bezierPathWithArrowHeadInRect(rect, QPointF(0.76, 0.81));
}

BezierPath bezierPathWithArrowInRect(const QRectF& rect, const QPointF& cp) {
    const Frame f = singleRoundedFrame(rect);
    BezierPath path = bezierPathWithArrowHeadInRect(rect, cp);
    path.lineTo(f.at(0, 1 - cp.y()));
    path.lineTo(f.at(0, cp.y()));
    path.closePath();
    return path;
}

BezierPath bezierPathWithIndentedArrowInRect(const QRectF& rect, const QPointF& cp) {
    const Frame f = singleRoundedFrame(rect);
    BezierPath path = bezierPathWithArrowHeadInRect(rect, cp);
    path.lineTo(f.at(0, 1 - cp.y()));
    path.lineTo(f.at(0.08, 0.5));
    path.lineTo(f.at(0, cp.y()));
    path.closePath();
    return path;
}

BezierPath bezierPathWithNarrowingArrowInRect(const QRectF& rect, const QPointF& cp) {
    const Frame f = singleRoundedFrame(rect);
    BezierPath path = bezierPathWithArrowHeadInRect(rect, cp);
    path.lineTo(f.at(0, 1 - cp.y() - 0.1));
    path.lineTo(f.at(0, cp.y() + 0.1));
    path.closePath();
    return path;
}

BezierPath bezierPathWithDoubleEndedArrowInRect(const QRectF& rect, const QPointF& cp) {
    const BezierPath head = bezierPathWithArrowHeadInRect(rect, cp);
    const QPointF centre(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
    BezierPath a = BezierPathGeometry::mirroredLeftRight(head, centre);
    const BezierPath b = BezierPathGeometry::mirroredTopToBottom(head);
    a.lineTo(BezierPathGeometry::firstPoint(b));
    BezierPathGeometry::appendWithoutInitialMove(a, b);
    a.closePath();
    return a;
}

BezierPath bezierPathWithCurvyArrowInRect(const QRectF& rect, const QPointF&) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    BezierPath path =
        BezierPathGeometry::scaledAboutCentre(bezierPathWithArrowHeadInRect(rect), 0.5);
    path.transform(QTransform::fromTranslate(0, 0.25 * h));
    const QPointF q = path.currentPoint();
    const QPointF first = BezierPathGeometry::firstPoint(path);
    path.curveTo(QPointF(x + 0.9 * w, y), QPointF(x + 0.25 * w, q.y()),
                 QPointF(x + 0.25 * w, y + 0.4 * h));
    path.curveTo(first, QPointF(x - 0.25 * w, y + 0.2 * h), QPointF(x - 0.25 * w, first.y()));
    path.closePath();
    return path;
}

BezierPath bezierPathWithNoteInRect(const QRectF& rect, const QPointF& cp) {
    const Frame f{rect.x(), rect.y(), rect.width(), rect.height()};
    const double cx = cp.x(), cy = cp.y();
    BezierPath path;
    path.moveTo(f.at(1, 0));
    path.lineTo(f.at(1, 1));
    path.lineTo(f.at(cx, 1));
    path.lineTo(f.at(0, cy));
    path.lineTo(f.at(cx, cy));
    path.lineTo(f.at(cx, 1));
    path.lineTo(f.at(0, cy));
    path.lineTo(f.at(0, 0));
    path.closePath();
    return path;
}

BezierPath bezierPathWithPowInRect(const QRectF& rect) {
    static constexpr double burst[24][2] = {
        {0.40, 0.75}, {0.42, 0.92}, {0.57, 0.74}, {0.76, 1},    {0.73, 0.76}, {0.96, 0.80},
        {0.79, 0.59}, {0.99, 0.52}, {0.81, 0.44}, {0.90, 0.31}, {0.75, 0.30}, {0.86, 0.11},
        {0.62, 0.25}, {0.56, 0.18}, {0.50, 0.25}, {0.27, 0},    {0.30, 0.30}, {0.15, 0.31},
        {0.19, 0.41}, {0, 0.48},    {0.17, 0.56}, {0.09, 0.66}, {0.20, 0.67}, {0.05, 0.92}};
    const Frame f = singleRoundedFrame(rect);
    BezierPath path;
    path.moveTo(f.at(burst[0][0], burst[0][1]));
    for (int i = 1; i < 24; ++i)
        path.lineTo(f.at(burst[i][0], burst[i][1]));
    path.closePath();
    return path;
}

BezierPath bezierPathWithCloudInRect(const QRectF& rect) {
    // End point, control point 1, control point 2 of each bump.
    static constexpr double bumps[10][6] = {{0.31, 0.2, 0.45, 0.01, 0.35, 0.01},
                                            {0.11, 0.28, 0.26, 0.11, 0.10, 0.07},
                                            {0.07, 0.56, 0, 0.28, 0, 0.49},
                                            {0.22, 0.78, 0.01, 0.69, 0.11, 0.86},
                                            {0.457, 0.848, 0.222, 1, 0.398, 1.03},
                                            {0.712, 0.819, 0.527, 1.07, 0.712, 1.03},
                                            {0.878, 0.648, 0.891, 0.904, 0.93, 0.776},
                                            {0.921, 0.365, 0.992, 0.608, 1, 0.48},
                                            {0.76, 0.161, 0.971, 0.191, 0.812, 0.12},
                                            {0.5, 0.2, 0.734, 0, 0.57, -0.019}};
    const Frame f = singleRoundedFrame(rect);
    BezierPath path;
    path.setLineJoinStyle(BezierPath::LineJoin::Round);
    path.moveTo(f.at(0.5, 0.2));
    for (const auto& b : bumps)
        path.curveTo(f.at(b[0], b[1]), f.at(b[2], b[3]), f.at(b[4], b[5]));
    path.closePath();
    return path;
}

BezierPath bezierPathWithBasicThoughtBubbleInRect(const QRectF& rect) {
    const FloatFrame f(rect);
    BezierPath path;
    path.setLineJoinStyle(BezierPath::LineJoin::Round);
    auto curve = [&](float ex, float ey, float ax, float ay, float bx, float by) {
        remixCurveToPoint(path, f.at(ax, ay), f.at(bx, by), f.at(ex, ey));
    };
    path.moveTo(f.at(0.8295388f, 0.5352887f));
    curve(0.6906012f, 0.7534372f, 0.8295388f, 0.6553621f, 0.7676591f, 0.7534372f);
    curve(0.6077058f, 0.7103575f, 0.6596614f, 0.7534372f, 0.6304728f, 0.7360220f);
    curve(0.3636894f, 1, 0.5773497f, 0.8780935f, 0.4792761f, 1);
    curve(0.1097490f, 0.6012832f, 0.2230006f, 1, 0.1097490f, 0.8212649f);
    curve(0.1150029f, 0.5178735f, 0.1097490f, 0.5728689f, 0.1115003f, 0.5444546f);
    curve(0, 0.2667278f, 0.0461179f, 0.4793767f, 0, 0.3822182f);
    curve(0.1593695f, 0, 0, 0.1255729f, 0.0700525f, 0.0082493f);
    path.lineTo(f.at(0.5148861f, 0));
    path.lineTo(f.at(0.8295388f, 0));
    curve(1, 0.2685609f, 0.9241097f, 0, 1, 0.1200734f);
    curve(0.8295388f, 0.5352887f, 1, 0.4179652f, 0.9235259f, 0.5352887f);
    path.closePath();
    return path;
}

BezierPath bezierPathWithBasicSpeechBubble2InRect(const QRectF& rect) {
    const float x = static_cast<float>(rect.x()), y = static_cast<float>(rect.y());
    const float w = static_cast<float>(rect.width()), h = static_cast<float>(rect.height());
    const float r = h * 0.125f;
    const float s = 3 * h / 80;
    const float top = y + h, right = x + w;
    auto pt = [](float px, float py) { return QPointF(px, py); };
    BezierPath path;
    path.setLineJoinStyle(BezierPath::LineJoin::Round);
    path.moveTo(pt(x + w / 2, top));
    path.lineTo(pt(right - r, top));
    path.appendArcFromPoint(pt(right, top), pt(right, top - r), r);
    path.lineTo(pt(right - s, y + r));
    path.appendArcFromPoint(pt(right - s, y), pt(right - r - s, y), r);
    path.lineTo(pt(x + r + s, y));
    path.appendArcFromPoint(pt(x + s, y), pt(x + s, y + r), r);
    path.lineTo(pt(x, top - r));
    path.appendArcFromPoint(pt(x, top), pt(x + r, top), r);
    path.closePath();
    return path;
}

} // namespace BezierPathAdditions
