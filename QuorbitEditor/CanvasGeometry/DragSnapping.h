#pragma once

#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/CanvasGeometry/SnapTargets.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class ResizableKnobControl;

// The snapping steps of a drag, one call per drag event: what the moving objects or the
// dragged point actually do, the snaps whose guides the canvas shows, and the motion the
// snaps hold back (kept in the moving control's snapping offset). Main thread.
class DragSnapping {
public:
    using Objects = QList<std::shared_ptr<ResizableKnobControl>>;

    struct Outcome {
        QPointF value;
        std::optional<ObjectSnap> xSnap;
        std::optional<ObjectSnap> ySnap;
        // The guides go and the held-back motion is dropped (or released into the step).
        bool snapLinesOff = false;
    };

    // Steps below 10 units on both axes snap the proxy (set to the moved objects' bounds);
    // a held snap is released by a step of 10 or more in either direction on either axis.
    static constexpr double kReleaseStep = 10;

    DragSnapping() = delete;

    // A move step of the objects bounded by `movedBounds`, `proxy` standing for them.
    static Outcome adjustDelta(ResizableKnobControl& proxy, const QRectF& movedBounds,
                               const QPointF& step, const Objects& targets, bool shouldSnap,
                               const QSizeF& canvasSize);
    // The same against targets gathered once for the drag.
    static Outcome adjustDelta(ResizableKnobControl& proxy, const QRectF& movedBounds,
                               const QPointF& step, const SnapTargets& targets, bool shouldSnap,
                               const QSizeF& canvasSize);
    // A dragged point: `point` is the pointer, `lastPoint` the point's previous position.
    static Outcome adjustPoint(ResizableKnobControl& object, const QPointF& point,
                               const QPointF& lastPoint, const Objects& targets, bool shouldSnap);
};
