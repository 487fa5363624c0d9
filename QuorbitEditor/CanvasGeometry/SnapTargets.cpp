#include "QuorbitEditor/CanvasGeometry/SnapTargets.h"

#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <algorithm>

namespace {

// Beyond the tolerance: the snapping queries compare in single precision.
constexpr double kSlack = 0.5;

// Rectangles here grow upwards.
double low(const QRectF& r, bool isX) {
    return isX ? r.x() : r.y();
}
double high(const QRectF& r, bool isX) {
    return isX ? r.x() + r.width() : r.y() + r.height();
}

} // namespace

SnapTargets::SnapTargets(Controls controls) : m_controls(std::move(controls)) {
    m_boxes.reserve(m_controls.size());
    for (qsizetype i = 0; i < m_controls.size(); ++i) {
        const auto& control = m_controls[i];
        m_boxes.append(control ? control->rotatedBoundingBox() : QRectF());
        if (!control)
            continue;
        control->setLeadingObject(nullptr);
        control->setTrailingObject(nullptr);
        const SnapPoints points = control->snapReferencePoints();
        for (int axis = 0; axis < 2; ++axis)
            for (double value : points.points(axis == 0))
                m_coordinates[axis].push_back({value, i});
    }
    const auto ascending = [](const Coordinate& a, const Coordinate& b) {
        return a.value < b.value || (a.value == b.value && a.index < b.index);
    };
    for (int axis = 0; axis < 2; ++axis) {
        for (qsizetype i = 0; i < m_controls.size(); ++i)
            if (m_controls[i]) {
                m_nearEdges[axis].push_back({low(m_boxes[i], axis == 0), i});
                m_farEdges[axis].push_back({high(m_boxes[i], axis == 0), i});
            }
        std::sort(m_coordinates[axis].begin(), m_coordinates[axis].end(), ascending);
        std::sort(m_nearEdges[axis].begin(), m_nearEdges[axis].end(), ascending);
        std::sort(m_farEdges[axis].begin(), m_farEdges[axis].end(),
                  [](const Coordinate& a, const Coordinate& b) {
                      return a.value > b.value || (a.value == b.value && a.index < b.index);
                  });
    }
}

qsizetype SnapTargets::nearest(const ResizableKnobControl* self, const QRectF& box, bool isX,
                               bool leading) const {
    // Before the box: the level control whose far edge is the largest not past the box's near
    // edge; after it, the one whose near edge is the smallest not before its far edge. Walked
    // from there, the first level one is the nearest; of equally near ones the first in the
    // list, which the order puts first.
    const std::vector<Coordinate>& edges =
        leading ? m_farEdges[isX ? 0 : 1] : m_nearEdges[isX ? 0 : 1];
    const double from = leading ? low(box, isX) : high(box, isX);
    auto it =
        leading
            ? std::lower_bound(edges.begin(), edges.end(), from,
                               [](const Coordinate& c, double value) { return c.value > value; })
            : std::lower_bound(edges.begin(), edges.end(), from,
                               [](const Coordinate& c, double value) { return c.value < value; });
    for (; it != edges.end(); ++it) {
        const qsizetype i = it->index;
        if (m_controls[i].get() == self)
            continue;
        const QRectF& theirs = m_boxes[i];
        // Level: the extents on the other axis overlap or touch.
        if (low(box, !isX) <= high(theirs, !isX) && low(theirs, !isX) <= high(box, !isX))
            return i;
    }
    return -1;
}

std::optional<ObjectSnap> SnapTargets::bestSnap(ResizableKnobControl& moving, bool isX,
                                                const QSizeF& canvasSize) const {
    const qsizetype previous = nearest(&moving, moving.rotatedBoundingBox(), isX, true);
    const qsizetype next = nearest(&moving, moving.rotatedBoundingBox(), isX, false);
    moving.setLeadingObject(previous >= 0 ? m_controls[previous] : nullptr);
    moving.setTrailingObject(next >= 0 ? m_controls[next] : nullptr);
    std::vector<qsizetype> candidates;
    if (previous >= 0) {
        const auto& control = m_controls[previous];
        const qsizetype before = nearest(control.get(), m_boxes[previous], isX, true);
        control->setLeadingObject(
            before >= 0 ? m_controls[before]
                        : ResizableKnobControl::controlWithBoundingBox(QRectF(0, 0, 0, 0)));
        candidates.push_back(previous);
    }
    if (next >= 0) {
        const auto& control = m_controls[next];
        const qsizetype after = nearest(control.get(), m_boxes[next], isX, false);
        control->setTrailingObject(after >= 0
                                       ? m_controls[after]
                                       : ResizableKnobControl::controlWithBoundingBox(QRectF(
                                             canvasSize.width(), canvasSize.height(), 0, 0)));
        candidates.push_back(next);
    }
    // Only a control with a coordinate this close to one of the moved object's can snap it
    // (the neighbours aside, which can snap by spacing).
    const std::vector<Coordinate>& axis = m_coordinates[isX ? 0 : 1];
    const double offset = isX ? moving.snappingOffset().x() : moving.snappingOffset().y();
    const double reach = ObjectSnap::snappingTolerance() + kSlack;
    for (double mine : moving.snapReferencePoints().points(isX)) {
        const double from = mine + offset - reach, to = mine + offset + reach;
        auto it =
            std::lower_bound(axis.begin(), axis.end(), from,
                             [](const Coordinate& c, double value) { return c.value < value; });
        for (; it != axis.end() && it->value <= to; ++it)
            candidates.push_back(it->index);
    }
    // In the list's order, as the full search meets them: the first of equally close snaps wins.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::optional<ObjectSnap> best;
    for (const qsizetype i : candidates) {
        const auto& object = m_controls[i];
        if (!object || object.get() == &moving)
            continue;
        auto snap = moving.bestSnapRelativeTo(*object, isX);
        if (snap && (!best || snap->objectDistance() < best->objectDistance()))
            best = std::move(snap);
    }
    return best;
}
