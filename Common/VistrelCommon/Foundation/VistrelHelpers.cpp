/*
 * Stateless geometry for drags, zoom, scaling, rounding and fitting. A constrained drag goes from
 * adjustCurrentPoint to one of two snapping methods, which both take the angle from dragAngle and
 * test it with between. The other methods work on plain values and return new ones, the list
 * versions by applying the single-value calculation to each element.
 */
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"

#include "Platform/Desktop/Screens.h"

#include <cmath>

namespace {

constexpr double pi = M_PI;

// The drag's angle in single precision, 0 <= angle < 2 pi.
float dragAngle(const QPointF& point, const QPointF& origin, float* dx, float* dy) {
    *dx = static_cast<float>(point.x() - origin.x());
    *dy = static_cast<float>(point.y() - origin.y());
    // atan2 answers from -pi to pi; negative angles are raised by a full turn so that the sectors
    // can be numbered upwards from 0. A drag of (0, -5) gives -pi/2, thus 3 pi/2.
    float angle = std::atan2(*dy, *dx);
    if (angle < 0)
        angle += static_cast<float>(2 * pi);
    return angle;
}

// The limits count eighths of pi, 22.5 degrees each: 1 to 3 covers 22.5 to 67.5 degrees.
bool between(double angle, double lowEighths, double highEighths) {
    return angle > lowEighths * pi / 8 && angle < highEighths * pi / 8;
}

} // namespace

QPointF VistrelHelpers::adjustCurrentPoint(const QPointF& current, const QPointF& original,
                                           bool shiftKeyConstrain) {
    if (!shiftKeyConstrain)
        return current;
    // The test is strict and per axis: a drag of (30, 30) still snaps to an axis, while (31, 5)
    // goes to the eight directions.
    if (std::abs(current.x() - original.x()) > 30 || std::abs(current.y() - original.y()) > 30)
        return constrainPointTo8Directions(current, original);
    return constrainPointToHorizVertical(current, original);
}

QPointF VistrelHelpers::constrainPointTo8Directions(const QPointF& p, const QPointF& o) {
    float dx, dy;
    const double a = dragAngle(p, o, &dx, &dy);
    // The sector around angle 0 wraps past the full turn, so it needs two comparisons where the
    // others need one call of between.
    if (a < pi / 8 || a > 15 * pi / 8 || between(a, 7, 9))
        return QPointF(p.x(), o.y());
    if (between(a, 3, 5) || between(a, 11, 13))
        return QPointF(o.x(), p.y());
    // Keeps the drag's length on the diagonal: (40, 30) is 50 long, e is the root of 1250, about
    // 35.36, and (35.36, 35.36) is again 50 long.
    const double e = std::sqrt((dx * dx + dy * dy) * 0.5f);
    if (between(a, 1, 3))
        return QPointF(o.x() + e, o.y() + e);
    if (between(a, 5, 7))
        return QPointF(o.x() - e, o.y() + e);
    if (between(a, 9, 11))
        return QPointF(o.x() - e, o.y() - e);
    if (between(a, 13, 15))
        return QPointF(o.x() + e, o.y() - e);
    // Reached when no sector matches, as with a coordinate that is not a number, which fails every
    // comparison.
    return p;
}

QPointF VistrelHelpers::constrainPointToHorizVertical(const QPointF& p, const QPointF& o) {
    float dx, dy;
    const double a = dragAngle(p, o, &dx, &dy);
    if (a < pi / 4 || a > 7 * pi / 4 || between(a, 6, 10))
        return QPointF(p.x(), o.y());
    if (between(a, 2, 6) || between(a, 10, 14))
        return QPointF(o.x(), p.y());
    return p;
}

double VistrelHelpers::zoomForInternalZoomAmount(double a) {
    // Two straight lines that meet at 1: an amount of 1 gives 8, 0.5 gives 4.5, -0.5 gives 0.55
    // and -1 gives 0.1. The amount is not clamped.
    if (a > 0)
        return 1 + 7 * a;
    if (a < 0)
        return 0.1 + 0.9 * (a + 1);
    return 1;
}

QVector<QPointF> VistrelHelpers::movePoints(const QVector<QPointF>& points, const QPointF& by) {
    QVector<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out << p + by;
    return out;
}

QVector<QRectF> VistrelHelpers::scaleRects(const QVector<QRectF>& rects, double scale) {
    QVector<QRectF> out;
    out.reserve(rects.size());
    for (const QRectF& r : rects)
        out << scaleRect(r, scale);
    return out;
}

QRectF VistrelHelpers::scaleRect(const QRectF& rect, double scale) {
    return scaleRect(rect, scale, scale);
}

QRectF VistrelHelpers::scaleRect(const QRectF& r, double byX, double byY) {
    // The origin is scaled too, so the rectangle moves relative to (0, 0) as it grows.
    return QRectF(r.x() * byX, r.y() * byY, r.width() * byX, r.height() * byY);
}

QSizeF VistrelHelpers::scaleSize(const QSizeF& size, double scale) {
    return size * scale;
}

QPointF VistrelHelpers::scalePoint(const QPointF& point, double scale) {
    return point * scale;
}

QPointF VistrelHelpers::integralPoint(const QPointF& p) {
    // Halves round away from zero, after narrowing to float: 2.4999999999 becomes 2.5 and then 3.
    return QPointF(std::round(static_cast<float>(p.x())), std::round(static_cast<float>(p.y())));
}

QSizeF VistrelHelpers::integralSize(const QSizeF& s) {
    return QSizeF(std::round(static_cast<float>(s.width())),
                  std::round(static_cast<float>(s.height())));
}

QRectF VistrelHelpers::integralRect(const QRectF& r) {
    // Origin and size round separately, so the right edge may not be the rounded one: x 0.4 with
    // width 10.4 ends at 10, not 11.
    return QRectF(integralPoint(r.topLeft()), integralSize(r.size()));
}

QRectF VistrelHelpers::constrainSize(const QSizeF& size, const QRectF& box) {
    const double w = size.width(), h = size.height();
    const double W = box.width(), H = box.height();
    double width, height;
    if (!(w > 0 && h > 0)) {
        // No aspect ratio to keep.
        width = std::min(w, W);
        height = std::min(h, H);
    } else if (w / h > W / H) {
        // The size is only ever reduced. 400 x 200 in a 100 x 100 box becomes 100 x 50, while 40 x
        // 20 stays as it is.
        width = std::min(w, W);
        height = h * width / w;
    } else {
        height = std::min(h, H);
        width = w * height / h;
    }
    return QRectF(box.x() + (W - width) / 2, box.y() + (H - height) / 2, width, height);
}

QSizeF VistrelHelpers::constrainSize(const QSizeF& size, const QSizeF& withinSize) {
    return constrainSize(size, QRectF(QPointF(0, 0), withinSize)).size();
}

QRectF VistrelHelpers::flippedRect(const QRectF& r) {
    // Flipping is its own inverse, so one conversion serves both directions.
    return Platform::Screens::toQt(r);
}

bool VistrelHelpers::isPointInAnyRect(const QPointF& p, const QVector<QRectF>& rects) {
    for (const QRectF& r : rects) {
        // Normalizing lets rectangles with negative sizes match. The right and bottom edges are
        // excluded, so two rectangles side by side do not both claim their common edge.
        const QRectF n = r.normalized();
        if (p.x() >= n.x() && p.x() < n.x() + n.width() && p.y() >= n.y() &&
            p.y() < n.y() + n.height())
            return true;
    }
    return false;
}

QPointF VistrelHelpers::midpointBetween(const QPointF& a, const QPointF& b) {
    return (a + b) / 2;
}

QPointF VistrelHelpers::parallelUnitVectorFrom(const QPointF& p, const QPointF& q) {
    const QPointF d = q - p;
    const double length = std::hypot(d.x(), d.y());
    // Coinciding points have no direction; the zero vector avoids dividing by zero. Otherwise (0,
    // 0) to (3, 4) gives (0.6, 0.8).
    if (!(length > 0))
        return QPointF(0, 0);
    return d / length;
}

QVector<QPointF> VistrelHelpers::polygonPointsInRect(const QRectF& r) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (!(w > 0 && h > 0))
        return {};
    // For 100 x 40 at the origin: (0, 0), (75, 0), (75, 20), (100, 20), (100, 40), (50, 40). The
    // start is not repeated at the end.
    return {QPointF(x, y),
            QPointF(x + 0.75 * w, y),
            QPointF(x + 0.75 * w, y + 0.5 * h),
            QPointF(x + w, y + 0.5 * h),
            QPointF(x + w, y + h),
            QPointF(x + 0.5 * w, y + h)};
}

QRectF VistrelHelpers::expandRectToIncludeBottomRightPoint(const QRectF& r,
                                                           const QRectF& scaledCanvasRect,
                                                           double scale) {
    // Only the right and bottom edges move, by one unscaled unit. At scale 2, a 10 x 10 rectangle
    // grows to 12 x 12, and an 11 wide canvas cuts it to 11 x 12.
    const QRectF grown(r.x(), r.y(), r.width() + scale, r.height() + scale);
    return grown.intersected(scaledCanvasRect);
}
