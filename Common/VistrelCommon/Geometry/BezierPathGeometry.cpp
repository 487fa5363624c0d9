/*
 * Joins, mirrors and scales outlines through Qt's painter-path elements and affine transforms. The
 * append changes its first argument in place; the mirroring and scaling functions leave their
 * input alone and return a new path.
 */
#include "Common/VistrelCommon/Geometry/BezierPathGeometry.h"

using Platform::BezierPath;

namespace BezierPathGeometry {

void appendWithoutInitialMove(BezierPath& to, const BezierPath& from) {
    const QPainterPath& src = from.path();
    QPainterPath& dst = to.path();
    for (int i = 0; i < src.elementCount(); ++i) {
        const QPainterPath::Element& e = src.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Only the move at index 0 is dropped; a later one starts a further subpath.
            if (i > 0)
                dst.moveTo(e);
            break;
        case QPainterPath::LineToElement:
            dst.lineTo(e);
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements, first control point, second control point and end, so
            // i skips the two data elements.
            dst.cubicTo(e, src.elementAt(i + 1), src.elementAt(i + 2));
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

BezierPath mirroredLeftRight(const BezierPath& path, const QPointF& about) {
    // With the axis at x = 10, a point at x = 3 lands on 2 * 10 - 3 = 17.
    return path.transformed(QTransform(-1, 0, 0, 1, 2 * about.x(), 0));
}

BezierPath mirroredTopToBottom(const BezierPath& path) {
    const QPointF c = path.bounds().center();
    return path.transformed(QTransform(1, 0, 0, -1, 0, 2 * c.y()));
}

QPointF firstPoint(const BezierPath& path) {
    return path.path().elementCount() ? QPointF(path.path().elementAt(0)) : QPointF();
}

BezierPath scaledAboutCentre(const BezierPath& path, qreal factor) {
    const QPointF c = path.bounds().center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.scale(factor, factor);
    t.translate(-c.x(), -c.y());
    return path.transformed(t);
}

} // namespace BezierPathGeometry
