#pragma once

#include <QPointF>

namespace KRVVectorMath {

// A point in single precision, for callers that hand single-precision coordinates to the
// image filters.
class FloatPoint {
public:
    FloatPoint() = default;
    FloatPoint(float x, float y) : m_x(x), m_y(y) {}

    float x() const { return m_x; }
    float y() const { return m_y; }
    void setX(float x) { m_x = x; }
    void setY(float y) { m_y = y; }
    FloatPoint& operator+=(const FloatPoint& o) {
        m_x += o.m_x;
        m_y += o.m_y;
        return *this;
    }
    // The point widened to the platform's double-precision point.
    QPointF nspoint() const { return QPointF(m_x, m_y); }
    QPointF cgpoint() const { return QPointF(m_x, m_y); }

private:
    float m_x = 0;
    float m_y = 0;
};

} // namespace KRVVectorMath
