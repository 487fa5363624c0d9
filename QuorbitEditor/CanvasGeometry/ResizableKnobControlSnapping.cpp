// The snapping queries one control answers about itself and one other object.
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"

#include <QVarLengthArray>

#include <cmath>
#include <limits>

using SinglePrecision::toFloat;

namespace {

double offsetOnAxis(const QPointF& offset, bool isX) {
    return isX ? offset.x() : offset.y();
}

// Rectangles here grow upwards, so a QRectF's top() is the smallest y.
double minY(const QRectF& r) {
    return r.y();
}
double maxY(const QRectF& r) {
    return r.y() + r.height();
}
double minX(const QRectF& r) {
    return r.x();
}
double maxX(const QRectF& r) {
    return r.x() + r.width();
}

// A null control gets an empty box at the origin, so a distance measured to it is a distance to
// coordinate 0, and lists that hold nulls can still be given one box per entry.
QRectF boxOf(const ResizableKnobControl* control) {
    return control ? control->rotatedBoundingBox() : QRectF();
}

// The coordinates of one axis without building a list: there are at most three unless fixed
// coordinates were added.
QVarLengthArray<double, 3> coordinates(const SnapPoints& points, bool isX) {
    QVarLengthArray<double, 3> out;
    // Fixed coordinates replace all three computed ones on this axis. Otherwise the centre must
    // stay first, because the callers take the first match they meet.
    if (points.hasFixedPoints(isX)) {
        for (double v : points.points(isX))
            out.append(v);
    } else {
        out.append(points.center(isX));
        out.append(points.leading(isX));
        out.append(points.trailing(isX));
    }
    return out;
}

} // namespace

// The box before rotation. snapReferencePoints() turns its corners itself, so a box that is
// already rotated would be turned twice.
QRectF ResizableKnobControl::boundingRectForSnapping() const {
    return boundingBox();
}

SnapPoints ResizableKnobControl::snapReferencePoints() const {
    const QRectF r = boundingRectForSnapping();
    SnapPoints points;
    const QPointF low(r.x(), r.y()), high(r.x() + r.width(), r.y() + r.height());
    // Once turned, any corner can be the outermost one. A square from 0 to 10 turned by 45 degrees
    // has both `low` and `high` at x = 5, while the other two corners reach about -2.07 and 12.07;
    // from two corners alone the width would come out as 0.
    if (isRotated()) {
        const Turn turn = turnAround(centerPoint());
        points.addPoint(turn.map(low));
        points.addPoint(turn.map(QPointF(high.x(), low.y())));
        points.addPoint(turn.map(QPointF(low.x(), high.y())));
        points.addPoint(turn.map(high));
    } else {
        // The other two corners lie within the extents of these two.
        points.addPoint(low);
        points.addPoint(high);
    }
    return points;
}

std::optional<ObjectSnap> ResizableKnobControl::bestSnapRelativeTo(ResizableKnobControl& other,
                                                                   bool isX) const {
    return bestSnapRelativeTo(other, isX, snapReferencePoints());
}

// Takes this control's points ready-made, so that a search over many objects computes them once.
// `other` is not const because the spacing query at the end clears its neighbour links.
std::optional<ObjectSnap> ResizableKnobControl::bestSnapRelativeTo(ResizableKnobControl& other,
                                                                   bool isX,
                                                                   const SnapPoints& mine) const {
    const double tolerance = ObjectSnap::snappingTolerance();
    const double off = offsetOnAxis(m_snappingOffset, isX);
    const SnapPoints theirs = other.snapReferencePoints();
    const QVarLengthArray<double, 3> targets = coordinates(theirs, isX);
    // The first pair within the tolerance wins, not the closest one: centres come first.
    for (double m : coordinates(mine, isX)) {
        // Both sides are rounded to single precision before the comparison, and the snap receives
        // these rounded values. With an offset of 3, a source of 100 and a target of 105 the
        // distance is |3 + 100 - 105| = 2. A distance equal to the tolerance does not snap.
        const float source = toFloat(m);
        for (double t : targets) {
            const float target = toFloat(t);
            if (std::abs(off + source - target) < tolerance)
                return ObjectSnap(*this, other, source, target, isX);
        }
    }
    // Reached only when no pair of coordinates matched, so lining up with an edge or centre takes
    // precedence over equal spacing, even if the spacing would be closer.
    return spacingSnap(other, isX, mine, theirs, tolerance);
}

// Snaps a single point instead of the control's own extents. Only the target is rounded here, and
// spacing is not considered, so `other` stays untouched and can be const.
std::optional<ObjectSnap>
ResizableKnobControl::bestSnapRelativeTo(const ResizableKnobControl& other,
                                         const QPointF& referencePoint, bool isX) const {
    const double tolerance = ObjectSnap::snappingTolerance();
    const double coordinate = isX ? referencePoint.x() : referencePoint.y();
    const double v = offsetOnAxis(m_snappingOffset, isX) + coordinate;
    for (double t : coordinates(other.snapReferencePoints(), isX)) {
        const float target = toFloat(t);
        if (std::abs(v - target) < tolerance)
            return ObjectSnap(*this, other, coordinate, target, isX);
    }
    return std::nullopt;
}

// Asks for equal spacing alone. The neighbour links of `other` must have been set beforehand, and
// the call uses them up: a second call finds nothing until they are set again.
std::optional<ObjectSnap>
ResizableKnobControl::calculateSpacingSnapForObject(ResizableKnobControl& other, bool isX) const {
    return spacingSnap(other, isX, snapReferencePoints(), other.snapReferencePoints(),
                       ObjectSnap::snappingTolerance());
}

std::optional<ObjectSnap> ResizableKnobControl::spacingSnap(ResizableKnobControl& other, bool isX,
                                                            const SnapPoints& mine,
                                                            const SnapPoints& theirs,
                                                            double tolerance) const {
    const double off = offsetOnAxis(m_snappingOffset, isX);
    const float myLeading = toFloat(mine.leading(isX));
    const float myTrailing = toFloat(mine.trailing(isX));
    const float theirLeading = toFloat(theirs.leading(isX));
    const float theirTrailing = toFloat(theirs.trailing(isX));
    std::optional<ObjectSnap> found;

    // Before the other object, copying its gap to its trailing neighbour.
    if (const ResizableKnobControl* next = other.m_trailingObject.get()) {
        // With `other` at 100 to 150 and its neighbour starting at 180, the gap is 30 and the
        // target is 100 - 30 = 70: this control's trailing edge snaps there. The reference points
        // then mark the copied gap, 150 to 180, and the current points the new one, up to 100.
        const double gap =
            isX ? other.rightSpacingRelativeTo(next) : other.topSpacingRelativeTo(next);
        const double target = theirLeading - gap;
        if (std::abs(myTrailing + off - target) < tolerance) {
            found.emplace(*this, other, myTrailing, target, isX);
            found->setIsSpacingSnap(true);
            found->setReferenceSourcePoint(theirTrailing);
            found->setReferenceTargetPoint(toFloat(next->snapReferencePoints().leading(isX)));
            found->setCurrentSourcePoint(myTrailing);
            found->setCurrentTargetPoint(theirLeading);
        }
        // The link serves one query, whether or not it led to a snap. This may drop the last
        // reference to the neighbour, so `next` must not be used after it.
        other.m_trailingObject.reset();
    }
    // After it, copying its gap to its leading neighbour; this one is preferred.
    if (const ResizableKnobControl* previous = other.m_leadingObject.get()) {
        // The mirrored case: with the neighbour ending at 60 and `other` at 100 to 150, the gap is
        // 40 and this control's leading edge snaps at 150 + 40 = 190.
        const double gap =
            isX ? other.leftSpacingRelativeTo(previous) : other.bottomSpacingRelativeTo(previous);
        const double target = theirTrailing + gap;
        if (std::abs(off + myLeading - target) < tolerance) {
            // Replaces a snap found on the other side without comparing the distances.
            found.emplace(*this, other, myLeading, target, isX);
            found->setIsSpacingSnap(true);
            found->setReferenceSourcePoint(theirLeading);
            found->setReferenceTargetPoint(toFloat(previous->snapReferencePoints().trailing(isX)));
            found->setCurrentSourcePoint(myLeading);
            found->setCurrentTargetPoint(theirTrailing);
        }
        other.m_leadingObject.reset();
    }
    return found;
}

// The four spacings are signed: positive for a gap, 0 when the edges touch, negative when the
// boxes overlap or lie in the opposite order. For a null `other` and a box from 100 to 150, the
// left spacing is 100 and the right one -150.
double ResizableKnobControl::leftSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minX(rotatedBoundingBox()) - maxX(boxOf(other));
}

double ResizableKnobControl::rightSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minX(boxOf(other)) - maxX(rotatedBoundingBox());
}

double ResizableKnobControl::bottomSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minY(rotatedBoundingBox()) - maxY(boxOf(other));
}

double ResizableKnobControl::topSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minY(boxOf(other)) - maxY(rotatedBoundingBox());
}

// Does not look for neighbours itself, so spacing snaps come only from links the candidates
// already hold. Those links can be cleared here although the method is const, since the candidates
// are separate objects.
std::optional<ObjectSnap>
ResizableKnobControl::bestSnapAmong(const QList<std::shared_ptr<ResizableKnobControl>>& candidates,
                                    bool isX) const {
    std::optional<ObjectSnap> best;
    for (const auto& candidate : candidates) {
        if (!candidate || candidate.get() == this)
            continue;
        auto snap = bestSnapRelativeTo(*candidate, isX);
        // Strictly less, so the earlier candidate wins when two are equally close.
        if (snap && (!best || snap->objectDistance() < best->objectDistance()))
            best = std::move(snap);
    }
    return best;
}

// Tells whether the y extents overlap, that is, whether the two are level with each other
// horizontally. Touching counts: 0 to 10 and 10 to 20 are in each other's shadow.
bool ResizableKnobControl::isInHorizontalShadow(const ResizableKnobControl& other) const {
    const QRectF mine = rotatedBoundingBox(), theirs = other.rotatedBoundingBox();
    return minY(mine) <= maxY(theirs) && minY(theirs) <= maxY(mine);
}

bool ResizableKnobControl::isInVerticalShadow(const ResizableKnobControl& other) const {
    const QRectF mine = rotatedBoundingBox(), theirs = other.rotatedBoundingBox();
    return minX(mine) <= maxX(theirs) && minX(theirs) <= maxX(mine);
}

namespace {

using Controls = QList<std::shared_ptr<ResizableKnobControl>>;

// Among the controls level with `self` on the axis, the one at the smallest non-negative gap;
// the boxes are the controls' rotated bounding boxes, computed once for a whole search.
std::shared_ptr<ResizableKnobControl> nearestNeighbour(const ResizableKnobControl* self,
                                                       const QRectF& mine, const Controls& objects,
                                                       const QList<QRectF>& boxes, bool isX,
                                                       bool leading) {
    std::shared_ptr<ResizableKnobControl> found;
    double best = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const auto& object = objects[i];
        if (!object || object.get() == self)
            continue;
        // `boxes` must have one entry per object in the same order, null objects included.
        const QRectF& theirs = boxes[i];
        const bool level = isX ? (minY(mine) <= maxY(theirs) && minY(theirs) <= maxY(mine))
                               : (minX(mine) <= maxX(theirs) && minX(theirs) <= maxX(mine));
        if (!level)
            continue;
        const double d = leading ? (isX ? minX(mine) - maxX(theirs) : minY(mine) - maxY(theirs))
                                 : (isX ? minX(theirs) - maxX(mine) : minY(theirs) - maxY(mine));
        // A gap of 0 is accepted, so a touching control is a neighbour, while an overlapping one
        // is skipped. Gaps of 5, -3 and 5 select the first control: the second overlaps and the
        // third is no nearer.
        if (d >= 0 && d < best) {
            best = d;
            found = object;
        }
    }
    return found;
}

QList<QRectF> boxesOf(const Controls& objects) {
    QList<QRectF> boxes;
    boxes.reserve(objects.size());
    for (const auto& object : objects)
        boxes.append(boxOf(object.get()));
    return boxes;
}

} // namespace

// Leaves the link null when nothing level lies before this control; no canvas edge stands in here,
// unlike in bestSnapWithObjects().
void ResizableKnobControl::findLeadingObject(const Controls& objects, bool isX) {
    m_leadingObject =
        nearestNeighbour(this, rotatedBoundingBox(), objects, boxesOf(objects), isX, true);
}

void ResizableKnobControl::findTrailingObject(const Controls& objects, bool isX) {
    m_trailingObject =
        nearestNeighbour(this, rotatedBoundingBox(), objects, boxesOf(objects), isX, false);
}

// Works in two passes. The first links this control to its nearest neighbours and each of those to
// the next one further out; the second queries every object. The order matters because the spacing
// query reads the outer links, and without them it could offer no equal gap.
std::optional<ObjectSnap> ResizableKnobControl::bestSnapWithObjects(const Controls& objects,
                                                                    bool isX,
                                                                    const QSizeF& canvasSize) {
    // Every box is needed by up to four neighbour searches: computed once.
    const QList<QRectF> boxes = boxesOf(objects);
    const QRectF mine = rotatedBoundingBox();
    m_leadingObject = nearestNeighbour(this, mine, objects, boxes, isX, true);
    m_trailingObject = nearestNeighbour(this, mine, objects, boxes, isX, false);
    if (const auto previous = m_leadingObject) {
        previous->m_leadingObject = nearestNeighbour(previous.get(), previous->rotatedBoundingBox(),
                                                     objects, boxes, isX, true);
        // A box without size at the origin lets the gap to the canvas edge be copied. A neighbour
        // at 40 to 90 with nothing before it has a gap of 40, so this control can snap with its
        // leading edge at 130.
        if (!previous->m_leadingObject)
            previous->m_leadingObject = controlWithBoundingBox(QRectF(0, 0, 0, 0));
    }
    if (const auto next = m_trailingObject) {
        next->m_trailingObject =
            nearestNeighbour(next.get(), next->rotatedBoundingBox(), objects, boxes, isX, false);
        // The same at the far corner: on a canvas 800 wide, a neighbour at 700 to 750 has a gap of
        // 50, which puts the target for this control's trailing edge at 650.
        if (!next->m_trailingObject)
            next->m_trailingObject =
                controlWithBoundingBox(QRectF(canvasSize.width(), canvasSize.height(), 0, 0));
    }
    const SnapPoints points = snapReferencePoints();
    std::optional<ObjectSnap> best;
    for (const auto& object : objects) {
        if (!object || object.get() == this)
            continue;
        auto snap = bestSnapRelativeTo(*object, isX, points);
        if (snap && (!best || snap->objectDistance() < best->objectDistance()))
            best = std::move(snap);
    }
    return best;
}

// Needs no neighbour pass, because the query for a reference point ignores spacing; no links are
// read or changed.
std::optional<ObjectSnap> ResizableKnobControl::bestSnapWithObjects(
    const QList<std::shared_ptr<ResizableKnobControl>>& objects, const QPointF& referencePoint,
    bool isX) const {
    std::optional<ObjectSnap> best;
    for (const auto& object : objects) {
        if (!object || object.get() == this)
            continue;
        auto snap = bestSnapRelativeTo(*object, referencePoint, isX);
        if (snap && (!best || snap->objectDistance() < best->objectDistance()))
            best = std::move(snap);
    }
    return best;
}
