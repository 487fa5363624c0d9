#pragma once

#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

class ResizableKnobControl;

// The objects a drag snaps to, with their boxes and snapping coordinates read once: they stay
// where they are while the drag lasts. A step then asks only the few whose coordinates lie
// within the snapping tolerance of the moved object's, and its neighbours, instead of every
// object: with the detected objects of a screenshot offered too, that is hundreds on every
// drag event. The answers are the control's own search's (`bestSnapWithObjects`). Main thread.
class SnapTargets {
public:
    using Controls = QList<std::shared_ptr<ResizableKnobControl>>;

    SnapTargets() = default;
    // Forgets the neighbours the controls kept from an earlier search.
    explicit SnapTargets(Controls controls);

    const Controls& controls() const { return m_controls; }
    bool isEmpty() const { return m_controls.isEmpty(); }

    // What `moving.bestSnapWithObjects(controls(), isX, canvasSize)` answers: the nearest
    // neighbours level with it and theirs (the canvas's edges standing in), then the closest
    // snap.
    std::optional<ObjectSnap> bestSnap(ResizableKnobControl& moving, bool isX,
                                       const QSizeF& canvasSize) const;

private:
    // The nearest control level with `box` on the axis before (after) it, -1 for none; on equal
    // distance the first.
    qsizetype nearest(const ResizableKnobControl* self, const QRectF& box, bool isX,
                      bool leading) const;

    struct Coordinate {
        double value;
        qsizetype index;
    };
    Controls m_controls;
    QList<QRectF> m_boxes;
    std::vector<Coordinate> m_coordinates[2]; // x, y; sorted by value
    // Per axis, the controls by their far edge, largest first, and by their near edge,
    // smallest first: where the nearest neighbour before and after a box is looked for.
    std::vector<Coordinate> m_farEdges[2];
    std::vector<Coordinate> m_nearEdges[2];
};
