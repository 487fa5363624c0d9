// The snapping queries one control answers about itself and one other object.
#include "QuorbitEditor/Canvas/ResizableKnobControl.h"

#include "QuorbitEditor/Canvas/SinglePrecision.h"

#include <cmath>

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

// A null control counts as an empty box at the origin, so the spacing methods then measure to
// coordinate 0.
QRectF boxOf(const ResizableKnobControl* control) {
    return control ? control->rotatedBoundingBox() : QRectF();
}

} // namespace

// Must be the box before rotation, because snapReferencePoints turns the corners itself when the
// control is rotated.
QRectF ResizableKnobControl::boundingRectForSnapping() const {
    return boundingBox();
}

SnapPoints ResizableKnobControl::snapReferencePoints() const {
    const QRectF r = boundingRectForSnapping();
    const QPointF corners[4] = {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
                                QPointF(r.x(), r.y() + r.height()),
                                QPointF(r.x() + r.width(), r.y() + r.height())};
    SnapPoints points;
    if (isRotated()) {
        const QTransform t = rotationTransformAroundCenterPoint();
        for (const QPointF& c : corners)
            points.addPoint(t.map(c));
    } else {
        for (const QPointF& c : corners)
            points.addPoint(c);
    }
    return points;
}

// Alignment is tried first, and a copied gap only when no pair of points is near enough. An
// alignment returns early and so leaves the neighbours of the other control set.
std::optional<ObjectSnap> ResizableKnobControl::bestSnapRelativeTo(ResizableKnobControl& other,
                                                                   bool isX) const {
    const double tolerance = ObjectSnap::snappingTolerance();
    const double off = offsetOnAxis(m_snappingOffset, isX);
    const QList<double> mine = snapReferencePoints().points(isX);
    const QList<double> theirs = other.snapReferencePoints().points(isX);
    // The first pair within the tolerance wins, not the closest one: centres come first.
    for (double m : mine) {
        const float source = toFloat(m);
        for (double t : theirs) {
            const float target = toFloat(t);
            // The offset counts towards the match but is not stored in the snap. With offset 3,
            // source 100 and target 106 the difference is 3, which snaps at tolerance 5; a
            // difference of exactly 5 does not.
            if (std::abs(off + source - target) < tolerance)
                return ObjectSnap(*this, other, source, target, isX);
        }
    }
    return calculateSpacingSnapForObject(other, isX);
}

// Tests one given point instead of this control's own points, and has no fallback to spacing: with
// no match the result is empty.
std::optional<ObjectSnap>
ResizableKnobControl::bestSnapRelativeTo(const ResizableKnobControl& other,
                                         const QPointF& referencePoint, bool isX) const {
    const double tolerance = ObjectSnap::snappingTolerance();
    const double coordinate = isX ? referencePoint.x() : referencePoint.y();
    const double v = offsetOnAxis(m_snappingOffset, isX) + coordinate;
    for (double t : other.snapReferencePoints().points(isX)) {
        const float target = toFloat(t);
        if (std::abs(v - target) < tolerance)
            return ObjectSnap(*this, other, coordinate, target, isX);
    }
    return std::nullopt;
}

// Proposes a position that repeats the gap between the other control and one of its neighbours.
// The neighbours must be set on the other control before each call, since the call clears them
// whether or not they gave a snap; without them the result is empty.
std::optional<ObjectSnap>
ResizableKnobControl::calculateSpacingSnapForObject(ResizableKnobControl& other, bool isX) const {
    const double tolerance = ObjectSnap::snappingTolerance();
    const double off = offsetOnAxis(m_snappingOffset, isX);
    const SnapPoints mine = snapReferencePoints();
    const SnapPoints theirs = other.snapReferencePoints();
    const float myLeading = toFloat(mine.leading(isX));
    const float myTrailing = toFloat(mine.trailing(isX));
    const float theirLeading = toFloat(theirs.leading(isX));
    const float theirTrailing = toFloat(theirs.trailing(isX));
    std::optional<ObjectSnap> found;

    // Before the other object, copying its gap to its trailing neighbour.
    if (const auto next = other.trailingObject()) {
        // If the other control spans 100 to 150 and its trailing neighbour starts at 170, the gap
        // is 20 and the target 80. A trailing edge at 78 with no offset is then 2 away and snaps.
        const double gap =
            isX ? other.rightSpacingRelativeTo(next.get()) : other.topSpacingRelativeTo(next.get());
        const double target = theirLeading - gap;
        if (std::abs(myTrailing + off - target) < tolerance) {
            found.emplace(*this, other, myTrailing, target, isX);
            found->setIsSpacingSnap(true);
            // The reference points mark the gap being copied, 150 to 170 in that example, and the
            // current points the gap being formed, 78 to 100. The latter starts at the edge as it
            // stands, without offset or snap.
            found->setReferenceSourcePoint(theirTrailing);
            found->setReferenceTargetPoint(toFloat(next->snapReferencePoints().leading(isX)));
            found->setCurrentSourcePoint(myTrailing);
            found->setCurrentTargetPoint(theirLeading);
        }
        other.setTrailingObject(nullptr);
    }
    // After it, copying its gap to its leading neighbour; this one is preferred.
    if (const auto previous = other.leadingObject()) {
        const double gap = isX ? other.leftSpacingRelativeTo(previous.get())
                               : other.bottomSpacingRelativeTo(previous.get());
        // The mirror case: a leading neighbour ending at 80 leaves a gap of 20 before 100, so the
        // target for this control's leading edge is 150 + 20 = 170.
        const double target = theirTrailing + gap;
        if (std::abs(off + myLeading - target) < tolerance) {
            // Replaces a snap found on the other side even if that one was closer to its target.
            found.emplace(*this, other, myLeading, target, isX);
            found->setIsSpacingSnap(true);
            found->setReferenceSourcePoint(theirLeading);
            found->setReferenceTargetPoint(toFloat(previous->snapReferencePoints().trailing(isX)));
            found->setCurrentSourcePoint(myLeading);
            found->setCurrentTargetPoint(theirTrailing);
        }
        other.setLeadingObject(nullptr);
    }
    return found;
}

// The four spacings are signed and use the boxes after rotation. Overlap gives a negative value: a
// left edge at 40 against a right edge at 50 yields -10.
double ResizableKnobControl::leftSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minX(rotatedBoundingBox()) - maxX(boxOf(other));
}

double ResizableKnobControl::rightSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minX(boxOf(other)) - maxX(rotatedBoundingBox());
}

// With y growing upwards, the bottom edge is the smallest y, so this measures down to the top of
// the other control.
double ResizableKnobControl::bottomSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minY(rotatedBoundingBox()) - maxY(boxOf(other));
}

double ResizableKnobControl::topSpacingRelativeTo(const ResizableKnobControl* other) const {
    return minY(boxOf(other)) - maxY(rotatedBoundingBox());
}

// Picks the snap whose control has the nearest centre, not the one needing the smallest move. On
// equal distances the earlier candidate stays, and the result is empty when nothing snaps.
std::optional<ObjectSnap>
ResizableKnobControl::bestSnapAmong(const QList<std::shared_ptr<ResizableKnobControl>>& candidates,
                                    bool isX) const {
    std::optional<ObjectSnap> best;
    for (const auto& candidate : candidates) {
        // Compared with itself, a control would match its own points under a small offset and win
        // with distance 0.
        if (!candidate || candidate.get() == this)
            continue;
        // This can clear the neighbours of a candidate even when its snap is not the one chosen.
        auto snap = bestSnapRelativeTo(*candidate, isX);
        if (snap && (!best || snap->objectDistance() < best->objectDistance()))
            best = std::move(snap);
    }
    return best;
}
