#pragma once

#include "Common/Math/Vector4.h"
#include "Common/Math/XYZ.h"

// A 4x4 matrix of four columns; points are column vectors, so in A * B the transform B acts
// first. The element in row i, column j is c[j][i].
class Matrix4x4 {
public:
    // The identity.
    Matrix4x4();
    Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3);

    const Vector4& column(int j) const { return m_c[j]; }
    double at(int row, int col) const { return m_c[col][static_cast<std::size_t>(row)]; }

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Matrix4x4& operator*=(const Matrix4x4& o) { return *this = *this * o; }
    Vector4 operator*(const Vector4& v) const;
    // (x, y, z, 1) transformed and divided by its w.
    KRVVectorMath::XYZ operator*(const KRVVectorMath::XYZ& p) const;
    Matrix4x4 operator*(double f) const;

    double Determinant() const;
    // The adjugate over the determinant. A singular (or non-finite) matrix has no inverse:
    // it gives the identity, so points pushed through it stay finite; callers that must know
    // test `Determinant()`.
    Matrix4x4 Inverse() const;

    static Matrix4x4 Translation(const Vector4& t);
    static Matrix4x4 Translation(const KRVVectorMath::XYZ& t);
    static Matrix4x4 Scale(double sx, double sy, double sz);
    static Matrix4x4 Scale(double s) { return Scale(s, s, s); }
    static Matrix4x4 Scale(const KRVVectorMath::XYZ& s) { return Scale(s.x, s.y, s.z); }
    // Both turn their first axis towards -z for a positive angle (radians).
    static Matrix4x4 RotationX(double a);
    static Matrix4x4 RotationY(double a);
    static Matrix4x4 RotationX(double a, const KRVVectorMath::XYZ& centre);
    static Matrix4x4 RotationY(double a, const KRVVectorMath::XYZ& centre);
    // Keeps x and y, puts z into w and maps z between the near and far planes; no focal
    // scale.
    static Matrix4x4 SimpleProjection(double n, double f);
    static Matrix4x4 SimpleProjection() { return SimpleProjection(1, 2); }

private:
    Vector4 m_c[4];
};
