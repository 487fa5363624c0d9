#pragma once

namespace KRVVectorMath {

// A 3-D point in double precision.
struct XYZ {
    double x = 0;
    double y = 0;
    double z = 0;

    XYZ() = default;
    XYZ(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}

    XYZ operator+(const XYZ& o) const { return {x + o.x, y + o.y, z + o.z}; }
    XYZ operator-(const XYZ& o) const { return {x - o.x, y - o.y, z - o.z}; }
    XYZ operator-() const { return {-x, -y, -z}; }
    XYZ operator*(double f) const { return {x * f, y * f, z * f}; }
};

} // namespace KRVVectorMath
