/*
 * Projects a rectangle's four corners through a perspective sized by a separate reference, for the
 * plain and the reflected case. Angles come in degrees, and the y rotation is negated before it
 * reaches the projection.
 */
#include "QuorbitEditor/Effects/PerspectiveCorners.h"

#include "Common/Math/PerspectiveRect.h"

#include <cmath>

namespace PerspectiveCorners {

namespace {

double radians(float degrees) {
    return double(degrees) * M_PI / 180.0;
}

QPointF mapped(const PerspectiveRect& projection, double x, double y) {
    const KRVVectorMath::FloatPoint p =
        projection.map(KRVVectorMath::FloatPoint(float(x), float(y)));
    return QPointF(p.x(), p.y());
}

} // namespace

std::array<QPointF, 4> perspectiveOnRect(const QRectF& r, const QSizeF& reference, float xRotation,
                                         float yRotation, float amount) {
    const PerspectiveRect projection(reference.width(), reference.height(), amount,
                                     radians(xRotation), radians(-yRotation), false);
    // The corners run from left top to right top, right bottom and left bottom, in QRectF's terms.
    return {mapped(projection, r.left(), r.top()), mapped(projection, r.right(), r.top()),
            mapped(projection, r.right(), r.bottom()), mapped(projection, r.left(), r.bottom())};
}

std::array<QPointF, 4> reflectedPerspectiveOnRect(const QRectF& r, const QSizeF& reference,
                                                  float xRotation, float yRotation, float amount) {
    const PerspectiveRect projection(reference.width(), reference.height(), amount,
                                     radians(xRotation), radians(-yRotation), true);
    // (QRectF's top is the minimum y: with y up, the bottom edge.)
    return {mapped(projection, r.left(), r.bottom()), mapped(projection, r.right(), r.bottom()),
            mapped(projection, r.right(), r.top()), mapped(projection, r.left(), r.top())};
}

} // namespace PerspectiveCorners
