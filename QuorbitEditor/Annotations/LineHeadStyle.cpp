#include "QuorbitEditor/Annotations/LineHeadStyle.h"

#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/PathGeometry.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHalfAngle = 30.0;

// The bracket in double precision, rounded to single; the product by 6 in single.
float arrowSize(float width, double factor) {
    const float bracket = float((double(width) - 1.5) * factor + 1.5);
    return 6.0f * bracket;
}

float A(float w) {
    return arrowSize(w, 0.4);
}
float R(float w) {
    return arrowSize(w, 0.3);
}

Platform::BezierPath circleAround(const QPointF& point, float radius, float width) {
    Platform::BezierPath oval = Platform::BezierPath::withOvalInRect(
        QRectF(point.x() - radius, point.y() - radius, 2 * radius, 2 * radius));
    Platform::BezierPath out = oval.reversed();
    out.setLineWidth(width);
    return out;
}

Platform::BezierPath tBar(const QPointF& p, const QPointF& q, float w) {
    Platform::BezierPath out;
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    const double len = std::hypot(dx, dy);
    // An end point on its own reference point has no direction: no bar rather than NaNs.
    if (!(len > 0))
        return out;
    const QPointF u(dx / len, dy / len), n(-u.y(), u.x());
    const QPointF m = p + u * (w / 2.0);
    const double h = 5.0 * w;
    out.moveTo(m + n * h);
    out.lineTo(m - n * h);
    out.closePath();
    out.setLineWidth(w);
    return out;
}

Platform::BezierPath headAtStart(qint64 style, const LineGraphic& line,
                                 const Platform::BezierPath& path, bool first) {
    const float w = float(path.lineWidth());
    switch (style) {
    case LineHeadStyle::EquilateralArrow:
        return LineHeadStyle::arrowHeadAtStartOfPath(
            path, LineHeadStyle::headLengthForPathWidth(style, w), 0);
    case LineHeadStyle::TaperedArrow:
        return LineHeadStyle::arrowHeadAtStartOfPath(
            path, LineHeadStyle::headLengthForPathWidth(style, w), 0.6f);
    case LineHeadStyle::RoundedArrow: {
        Platform::BezierPath head = LineHeadStyle::arrowHeadAtStartOfPath(path, R(w), 0.3f);
        head.setLineJoinStyle(Platform::BezierPath::LineJoin::Round);
        head.setLineWidth(0.5 * w);
        return head;
    }
    case LineHeadStyle::Circle:
    case LineHeadStyle::RoundedLine:
        return circleAround(PathGeometry::startPoint(path),
                            LineHeadStyle::circleRadiusScale(style) * w, w);
    case LineHeadStyle::TLine: {
        const QList<QPointF> handles = line.hotKnobs();
        const QPointF p = PathGeometry::startPoint(path);
        QPointF q = PathGeometry::endPoint(path);
        if (!handles.isEmpty())
            q = first ? handles.first() : handles.last();
        return tBar(p, q, w);
    }
    default:
        return Platform::BezierPath();
    }
}

} // namespace

bool LineHeadStyle::isHeadStyle(qint64 style) {
    return style >= EquilateralArrow && style <= TLine;
}

float LineHeadStyle::headLengthForPathWidth(qint64 style, float w) {
    switch (style) {
    case EquilateralArrow:
    case TaperedArrow:
        return std::max(10.0f, A(w));
    case RoundedArrow:
        return std::max(10.0f, R(w));
    case Circle:
    case RoundedLine:
        return 2 * w;
    case TLine:
        return w;
    default:
        return 0;
    }
}

float LineHeadStyle::headWidthForPathWidth(qint64 style, float w) {
    switch (style) {
    case EquilateralArrow:
    case TaperedArrow:
        return A(w);
    case RoundedArrow:
        return R(w);
    case Circle:
    case RoundedLine:
        return 2 * w;
    case TLine:
        return 5 * w;
    default:
        return 0;
    }
}

float LineHeadStyle::trimLengthForPathWidth(qint64 style, float w) {
    switch (style) {
    case EquilateralArrow:
        return 0.67f * headLengthForPathWidth(style, w);
    case TaperedArrow:
        return 0.4f * headLengthForPathWidth(style, w);
    case RoundedArrow:
        return 0.3f * headLengthForPathWidth(style, w);
    case TLine:
        return 0.5f * w;
    default:
        return 0;
    }
}

float LineHeadStyle::circleRadiusScale(qint64 style) {
    return style == RoundedLine ? 0.5f : 1.0f;
}

Platform::BezierPath LineHeadStyle::arrowHeadAtStartOfPath(const Platform::BezierPath& path,
                                                           float length, float notch) {
    Platform::BezierPath head;
    if (PathGeometry::segmentCount(path) == 0)
        return head;
    // The arms follow the chord of the first stretch of the path, not its tangent.
    const Platform::BezierPath piece = PathGeometry::trimToLength(path, length);
    const QPointF s = PathGeometry::startPoint(path);
    const QPointF e = PathGeometry::endPoint(piece);
    auto rotated = [&](double degrees) {
        QTransform t;
        t.translate(s.x(), s.y());
        t.rotate(degrees);
        t.translate(-s.x(), -s.y());
        return t.map(e);
    };
    head.moveTo(rotated(-kHalfAngle));
    head.lineTo(s);
    head.lineTo(rotated(kHalfAngle));
    if (notch > 0)
        head.lineTo(s + (e - s) * double(notch));
    head.closePath();
    const double scale = 1.0 / std::cos(kHalfAngle * M_PI / 180.0);
    QTransform grow;
    grow.translate(s.x(), s.y());
    grow.scale(scale, scale);
    grow.translate(-s.x(), -s.y());
    head.transform(grow);
    head.setLineWidth(path.lineWidth());
    return head;
}

Platform::BezierPath LineHeadStyle::firstHeadPathForGraphic(qint64 style, const LineGraphic& line) {
    if (line.points().size() < 2 || !isHeadStyle(style))
        return Platform::BezierPath();
    const Platform::BezierPath path = line.bezierPath();
    return headAtStart(style, line, path, true);
}

Platform::BezierPath LineHeadStyle::secondHeadPathForGraphic(qint64 style,
                                                             const LineGraphic& line) {
    if (line.points().size() < 2 || !isHeadStyle(style))
        return Platform::BezierPath();
    Platform::BezierPath path = line.bezierPath();
    Platform::BezierPath reversed = path.reversed();
    reversed.setLineWidth(path.lineWidth());
    return headAtStart(style, line, reversed, false);
}
