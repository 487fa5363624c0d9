/*
 * Turns each drag event into the motion that is applied, and keeps what a snap withheld in the
 * control's snapping offset so that a later event can give it back. Both move variants share one
 * template and differ only in how the best snap on an axis is found. A dragged point takes its own
 * path, which works with absolute pointer positions instead of steps. As the offset carries over
 * between events, a drag has to keep passing the same control.
 */
#include "QuorbitEditor/CanvasGeometry/DragSnapping.h"

#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <cmath>

namespace {

// `best(isX)` is the proxy's best snap on the axis.
template <class BestSnap>
DragSnapping::Outcome adjustDeltaWith(ResizableKnobControl& proxy, const QRectF& movedBounds,
                                      const QPointF& step, bool shouldSnap, const BestSnap& best) {
    constexpr double kReleaseStep = DragSnapping::kReleaseStep;
    DragSnapping::Outcome out;
    double sx = step.x(), sy = step.y();
    // Magnitudes: a fast drag to the left or downwards releases a snap as one to the right does.
    const bool small = std::abs(sx) < kReleaseStep && std::abs(sy) < kReleaseStep;
    if (shouldSnap && small) {
        // The bounds go in before the two searches, as those measure from the proxy.
        proxy.setPointsByBoundingBox(movedBounds);
        QPointF off = proxy.snappingOffset();
        out.xSnap = best(true);
        out.ySnap = best(false);
        if (out.xSnap) {
            // The snap's delta replaces the step and the rest is saved. With a step of 3, a snap
            // delta of 1 and nothing saved, the objects move 1 and 2 is kept; a next step of 2
            // with a delta of 0 keeps 4.
            off.rx() += sx - out.xSnap->snapDelta();
            sx = out.xSnap->snapDelta();
        } else {
            // Without a snap the saved motion is paid out once: a step of 1 with 4 saved moves 5.
            sx += off.x();
            off.rx() = 0;
        }
        if (out.ySnap) {
            off.ry() += sy - out.ySnap->snapDelta();
            sy = out.ySnap->snapDelta();
        } else {
            sy += off.y();
            off.ry() = 0;
        }
        proxy.setSnappingOffset(off);
        out.value = QPointF(sx, sy);
        return out;
    }
    // A large step also pays out the saved motion; a small one with snapping off passes unchanged.
    // The offset is read before it is cleared.
    QPointF value(sx, sy);
    if (!small)
        value += proxy.snappingOffset();
    proxy.setSnappingOffset(QPointF());
    out.snapLinesOff = true;
    out.value = value;
    return out;
}

} // namespace

DragSnapping::Outcome DragSnapping::adjustDelta(ResizableKnobControl& proxy,
                                                const QRectF& movedBounds, const QPointF& step,
                                                const Objects& targets, bool shouldSnap,
                                                const QSizeF& canvasSize) {
    return adjustDeltaWith(proxy, movedBounds, step, shouldSnap, [&](bool isX) {
        return proxy.bestSnapWithObjects(targets, isX, canvasSize);
    });
}

DragSnapping::Outcome DragSnapping::adjustDelta(ResizableKnobControl& proxy,
                                                const QRectF& movedBounds, const QPointF& step,
                                                const SnapTargets& targets, bool shouldSnap,
                                                const QSizeF& canvasSize) {
    return adjustDeltaWith(proxy, movedBounds, step, shouldSnap,
                           [&](bool isX) { return targets.bestSnap(proxy, isX, canvasSize); });
}

DragSnapping::Outcome DragSnapping::adjustPoint(ResizableKnobControl& object, const QPointF& point,
                                                const QPointF& lastPoint, const Objects& targets,
                                                bool shouldSnap) {
    Outcome out;
    if (!shouldSnap) {
        object.setSnappingOffset(QPointF());
        out.snapLinesOff = true;
        out.value = point;
        return out;
    }
    out.xSnap = object.bestSnapWithObjects(targets, lastPoint, true);
    out.ySnap = object.bestSnapWithObjects(targets, lastPoint, false);
    // An axis without a snap follows the pointer; the held-back motion is not added on, so a
    // released snap does not jump by it for one event.
    QPointF value = point, offset;
    if (out.xSnap) {
        value.rx() = out.xSnap->location();
        offset.rx() = point.x() - out.xSnap->location();
    }
    if (out.ySnap) {
        value.ry() = out.ySnap->location();
        offset.ry() = point.y() - out.ySnap->location();
    }
    // Overwritten, not summed as in a move, because the pointer position is absolute: x 103 with a
    // snap at 100 gives 100 and an offset of 3.
    object.setSnappingOffset(offset);
    out.value = value;
    return out;
}
