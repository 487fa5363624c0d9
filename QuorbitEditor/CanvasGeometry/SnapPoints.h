#pragma once

#include <QList>
#include <QPointF>

// The coordinates one object offers for snapping, per axis: its leading (smallest) and
// trailing (largest) coordinate and the centre between them, or fixed coordinates instead.
class SnapPoints {
public:
    // Leading at the largest double, trailing at its negative, centres 0, no fixed points.
    SnapPoints();

    // Widens the extents of both axes to the point and recomputes the centres.
    void addPoint(const QPointF& point);
    // Adds the point's x and y to the fixed coordinates, which then replace the extents in
    // points().
    void addFixedPoint(const QPointF& point);

    double leadingX() const { return m_leading[0]; }
    double leadingY() const { return m_leading[1]; }
    double centerX() const { return m_center[0]; }
    double centerY() const { return m_center[1]; }
    double trailingX() const { return m_trailing[0]; }
    double trailingY() const { return m_trailing[1]; }

    double leading(bool isX) const { return m_leading[isX ? 0 : 1]; }
    double center(bool isX) const { return m_center[isX ? 0 : 1]; }
    double trailing(bool isX) const { return m_trailing[isX ? 0 : 1]; }

    // [centre, leading, trailing] of the axis, or its fixed coordinates when any were added.
    QList<double> points(bool isX) const;
    bool hasFixedPoints(bool isX) const { return !m_fixed[isX ? 0 : 1].isEmpty(); }

private:
    double m_leading[2];
    double m_trailing[2];
    double m_center[2] = {0, 0};
    QList<double> m_fixed[2];
};
