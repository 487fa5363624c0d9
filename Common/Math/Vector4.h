#pragma once

#include "Common/Math/XYZ.h"

#include <cstddef>

// A homogeneous 4-vector.
struct Vector4 {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;

    Vector4() = default;
    Vector4(double xValue, double yValue, double zValue, double wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}
    explicit Vector4(const KRVVectorMath::XYZ& p) : x(p.x), y(p.y), z(p.z), w(1) {}

    // 0 = x ... 3 = w; other indices are outside the contract.
    double& operator[](std::size_t i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    double operator[](std::size_t i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
    Vector4 operator*(double f) const { return {x * f, y * f, z * f, w * f}; }
    Vector4& operator*=(double f) { return *this = *this * f; }

    // The projected point. A w of 0 is a point at infinity and gives infinities.
    KRVVectorMath::XYZ toXYZ() const { return {x / w, y / w, z / w}; }
};
