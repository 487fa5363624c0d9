// What dragging a knob does: the movers, the aspect lock and the rotation knob.
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"

#include <cmath>

using SinglePrecision::toFloat;

// Turns a drag of a knob into new points or a new rotation. The eight resize movers pass a knob
// number to moveCorner or moveSide, which bring the mouse into the unrotated frame, edit a copy of
// points 0 and 1, and hand it through readjustNewPoints to setPoints. That order matters, as the
// readjustment still needs the centre from before the change. Corner drags also set
// m_aspectRatioToLockTo on the way; the rotation knob ends in setRotation and leaves the points
// alone.
void ResizableKnobControl::moveCorner(int knob, const QPointF& point, quint32 modifierFlags) {
    if (m_points.size() < 2)
        return;
    QList<QPointF> moved = m_points;
    const double x1 = moved[0].x(), y1 = moved[0].y();
    const double x2 = moved[1].x(), y2 = moved[1].y();
    QPointF fixed;
    // The fixed corner is the one diagonally opposite the knob. With points (0, 0) and (10, 20),
    // knob 2 sits at (0, 20) and its fixed corner is (10, 0).
    switch (knob) {
    case 0:
        fixed = QPointF(x2, y2);
        break;
    case 2:
        fixed = QPointF(x2, y1);
        break;
    case 4:
        fixed = QPointF(x1, y1);
        break;
    default:
        fixed = QPointF(x1, y2);
        break;
    }
    const QPointF n = pointWithAspectConsideredForFirstPoint(point, fixed, modifierFlags);
    switch (knob) {
    case 0:
        moved[0] = n;
        break;
    // Knobs 2 and 6 take one coordinate from each point, so both points change. In the example
    // above, dragging knob 2 to (-5, 30) gives (-5, 0) and (10, 30), and (10, 0) is still a
    // corner.
    case 2:
        moved[0] = QPointF(n.x(), y1);
        moved[1] = QPointF(x2, n.y());
        break;
    case 4:
        moved[1] = n;
        break;
    default:
        moved[0] = QPointF(x1, n.y());
        moved[1] = QPointF(n.x(), y2);
        break;
    }
    setPoints(readjustNewPoints(moved));
}

// Side knobs never keep the aspect ratio, so the flags are not read.
void ResizableKnobControl::moveSide(int knob, const QPointF& point) {
    if (m_points.size() < 2)
        return;
    QList<QPointF> moved = m_points;
    // Unrotating first makes the side move along the object's own axis; the mouse's other
    // coordinate is dropped. The side may pass the opposite one, since the points may lie in
    // either order.
    const QPointF u = unrotatePoint(point);
    switch (knob) {
    case 1:
        moved[0].setX(u.x());
        break;
    case 3:
        moved[1].setY(u.y());
        break;
    case 5:
        moved[1].setX(u.x());
        break;
    default:
        moved[0].setY(u.y());
        break;
    }
    setPoints(readjustNewPoints(moved));
}

void ResizableKnobControl::moveFirstPointTo(const QPointF& point, quint32 modifierFlags) {
    moveCorner(0, point, modifierFlags);
}

void ResizableKnobControl::moveFirstPointHorizontally(const QPointF& point, quint32) {
    moveSide(1, point);
}

void ResizableKnobControl::moveFirstPointHorizontallyAndSecondPointVertically(
    const QPointF& point, quint32 modifierFlags) {
    moveCorner(2, point, modifierFlags);
}

void ResizableKnobControl::moveSecondPointVertically(const QPointF& point, quint32) {
    moveSide(3, point);
}

void ResizableKnobControl::moveSecondPointTo(const QPointF& point, quint32 modifierFlags) {
    moveCorner(4, point, modifierFlags);
}

void ResizableKnobControl::moveSecondPointHorizontally(const QPointF& point, quint32) {
    moveSide(5, point);
}

void ResizableKnobControl::moveFirstPointVerticallyAndSecondPointHorizontally(
    const QPointF& point, quint32 modifierFlags) {
    moveCorner(6, point, modifierFlags);
}

void ResizableKnobControl::moveFirstPointVertically(const QPointF& point, quint32) {
    moveSide(7, point);
}

void ResizableKnobControl::moveRotationPointToPoint(const QPointF& point, quint32 modifierFlags) {
    const QPointF c = centerPoint();
    QPointF p = point;
    if (modifierFlags & CanvasModifierFlags::Shift)
        p = VistrelHelpers::constrainPointTo8Directions(p, c);
    // Measured from straight up: above the centre 0, to the right -90, to the left 90.
    const float across = toFloat(c.x() - p.x());
    const float up = toFloat(p.y() - c.y());
    const float radians = std::atan2(across, up);
    // The angle lies between -180 and 180. Without Shift, a mouse exactly on the centre gives
    // atan2(0, 0), which is 0, so the object becomes unrotated.
    setRotation(roundOffRotationDegrees(toFloat(radians * 57.29577951308232)));
}

// Pulls angles less than one degree away from 0, 90, 180 or -90 onto them: 89.4 becomes 90, while
// 89 stays. Landing on exactly 0 matters because isRotated() compares with 0.
float ResizableKnobControl::roundOffRotationDegrees(float a) {
    if (a > -1 && a < 1)
        return 0;
    if (a > 89 && a < 91)
        return 90;
    // Both sides of the half turn end at +180, so -179.5 becomes 180; an exact -180 passes through
    // unchanged.
    if ((a > 179 && a < 180) || (a > -180 && a < -179))
        return 180;
    if (a > -91 && a < -89)
        return -90;
    return a;
}

bool ResizableKnobControl::shouldConstrainAspectRatio(quint32 modifierFlags) const {
    return (modifierFlags & CanvasModifierFlags::Shift) != 0;
}

QPointF ResizableKnobControl::pointWithAspectConsideredForFirstPoint(const QPointF& mousePoint,
                                                                     const QPointF& fixedCorner,
                                                                     quint32 modifierFlags) {
    const QPointF u = unrotatePoint(mousePoint);
    if (shouldConstrainAspectRatio(modifierFlags)) {
        // Must come before the next call, which reads the ratio this stores.
        lockToOriginalAspectRatio();
        return destPointForAspectMoveWithNewPoint(u, fixedCorner);
    }
    // A free corner drag also overwrites the stored ratio, which encodeWithCoder writes to the
    // archive.
    m_aspectRatioToLockTo = 1;
    return u;
}

// Keeps the mouse coordinate that asks for the larger frame and derives the other. With ratio 2
// and both m and r at (0, 0), a mouse at (30, 10) gives 3 > 2 and lands on (30, 15); one at (10,
// 10) lands on (20, 10).
QPointF ResizableKnobControl::destPointForAspectMoveWithNewPoint(const QPointF& n, const QPointF& m,
                                                                 const QPointF& r) const {
    const float dx = toFloat(std::fabs(n.x() - m.x()));
    const float dy = toFloat(std::fabs(n.y() - m.y()));
    const float ratio = m_aspectRatioToLockTo;
    // 0 / 0 fails the comparison, so a drag that has not moved keeps the moved corner's x.
    if (toFloat(dx / dy) > ratio) {
        // A mouse level with the reference counts as below it, so the corner goes downwards.
        const float s = n.y() > r.y() ? 1.0f : -1.0f;
        return QPointF(n.x(), m.y() + s * toFloat(dx / ratio));
    }
    const float s = n.x() > r.x() ? 1.0f : -1.0f;
    return QPointF(m.x() + s * toFloat(dy * ratio), n.y());
}

QPointF ResizableKnobControl::destPointForAspectMoveWithNewPoint(const QPointF& newPoint,
                                                                 const QPointF& movedPoint) const {
    return destPointForAspectMoveWithNewPoint(newPoint, movedPoint, movedPoint);
}

void ResizableKnobControl::lockToOriginalAspectRatio() {
    const QRectF b = boundingBox();
    // A ratio of 0, below 0 or not finite would send the dragged corner to infinity.
    const bool usable = std::isfinite(m_originalAspectRatio) && m_originalAspectRatio > 0;
    m_aspectRatioToLockTo = b.width() != 0 && b.height() != 0 && usable ? m_originalAspectRatio : 1;
}

void ResizableKnobControl::lockToCurrentAspectRatio() {
    const QRectF b = boundingBox();
    m_aspectRatioToLockTo =
        b.width() != 0 && b.height() != 0 ? toFloat(b.width() / b.height()) : 1.0f;
}

// The given ratio is kept only if the box already has width and height, so the points must be set
// first; a flat box stores 1.
void ResizableKnobControl::setOriginalAspectRatio(float ratio) {
    const QRectF b = boundingBox();
    m_originalAspectRatio = b.width() != 0 && b.height() != 0 ? ratio : 1.0f;
}

void ResizableKnobControl::setOriginalAspectRatioWithGraphic(const ResizableKnobControl& other) {
    const QRectF mine = boundingBox();
    if (mine.width() != 0 && mine.height() != 0) {
        const QRectF theirs = other.boundingBox();
        // A flat other object can give 0, infinity or NaN here; lockToOriginalAspectRatio replaces
        // such a ratio with 1.
        m_originalAspectRatio = toFloat(theirs.width() / theirs.height());
    } else {
        m_originalAspectRatio = toFloat(other.minOriginalAspectRatio());
    }
}

// Rotation is about the centre, so storing a resized frame as it is would shift the undragged
// corner on screen. At 90 degrees, (0, 0) and (10, 10) stretched to (0, 0) and (20, 10) appear at
// (10, 0) and (0, 20). Turning these back about their middle (5, 10) gives (-5, 5) and (15, 15),
// which draw at the same places.
QList<QPointF> ResizableKnobControl::readjustNewPoints(const QList<QPointF>& newPoints) const {
    if (!isRotated() || newPoints.size() < 2)
        return newPoints;
    const QPointF c = centerPoint();
    QList<QPointF> onScreen;
    onScreen.reserve(newPoints.size());
    for (const QPointF& p : newPoints)
        onScreen.append(rotatePoint(p, c));
    const QPointF newCenter(SinglePrecision::rounded((onScreen[0].x() + onScreen[1].x()) / 2),
                            SinglePrecision::rounded((onScreen[0].y() + onScreen[1].y()) / 2));
    // Further points take the same turns, but only the first two decide the new centre.
    for (QPointF& p : onScreen)
        p = unrotatePoint(p, newCenter);
    return onScreen;
}

void ResizableKnobControl::growVerticallyByYDelta(double delta, bool upwardsInsteadOfDownwards) {
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    if (!(delta > 0) || m_points.size() < 2)
        return;
    QList<QPointF> grown = m_points;
    // At equal heights point 1 counts as the upper one, so the two directions still move different
    // points.
    const int upper = grown[0].y() > grown[1].y() ? 0 : 1;
    if (upwardsInsteadOfDownwards)
        grown[upper].ry() += delta;
    else
        grown[1 - upper].ry() -= delta;
    setPoints(grown);
}
