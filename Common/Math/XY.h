#pragma once

#include <cmath>

namespace KRVVectorMath {

// A 2-D point or vector in double precision.
struct XY {
    double x = 0;
    double y = 0;

    XY() = default;
    XY(double xValue, double yValue) : x(xValue), y(yValue) {}

    XY operator+(const XY& o) const { return {x + o.x, y + o.y}; }
    XY operator-(const XY& o) const { return {x - o.x, y - o.y}; }
    XY operator*(double f) const { return {x * f, y * f}; }
    // A zero divisor gives infinities, as the division itself does.
    XY operator/(double d) const {
        const double f = 1.0 / d;
        return {x * f, y * f};
    }
    // The 2-D cross product: positive when `o` lies counter-clockwise of this (y-up).
    double operator^(const XY& o) const { return x * o.y - y * o.x; }
    XY& operator+=(const XY& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    bool operator==(const XY& o) const { return x == o.x && y == o.y; }

    double Angle() const { return std::atan2(y, x); }
};

} // namespace KRVVectorMath
