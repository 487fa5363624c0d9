/*
 * Gathers points into extents and centres per axis, and keeps fixed coordinates apart from them
 * until points() chooses between the two.
 */
#include "QuorbitEditor/CanvasGeometry/SnapPoints.h"

#include <algorithm>
#include <limits>

SnapPoints::SnapPoints() {
    // The limits start inverted, so the first point added sets both extents.
    constexpr double largest = std::numeric_limits<double>::max();
    m_leading[0] = m_leading[1] = largest;
    m_trailing[0] = m_trailing[1] = -largest;
}

void SnapPoints::addPoint(const QPointF& point) {
    const double values[2] = {point.x(), point.y()};
    for (int axis = 0; axis < 2; ++axis) {
        m_leading[axis] = std::min(m_leading[axis], values[axis]);
        m_trailing[axis] = std::max(m_trailing[axis], values[axis]);
        // Adding (2, 5) and then (8, 1) gives x centre 5, y centre 3.
        m_center[axis] = (m_leading[axis] + m_trailing[axis]) / 2;
    }
}

void SnapPoints::addFixedPoint(const QPointF& point) {
    m_fixed[0].append(point.x());
    m_fixed[1].append(point.y());
}

QList<double> SnapPoints::points(bool isX) const {
    const int axis = isX ? 0 : 1;
    if (!m_fixed[axis].isEmpty())
        return m_fixed[axis];
    return {m_center[axis], m_leading[axis], m_trailing[axis]};
}
