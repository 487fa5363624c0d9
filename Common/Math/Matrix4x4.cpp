#include "Common/Math/Matrix4x4.h"

#include <cmath>

using KRVVectorMath::XYZ;

Matrix4x4::Matrix4x4()
    : m_c{Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)} {}

Matrix4x4::Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
    : m_c{c0, c1, c2, c3} {}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    return Matrix4x4(*this * o.m_c[0], *this * o.m_c[1], *this * o.m_c[2], *this * o.m_c[3]);
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
    return m_c[0] * v.x + m_c[1] * v.y + m_c[2] * v.z + m_c[3] * v.w;
}

XYZ Matrix4x4::operator*(const XYZ& p) const {
    return (*this * Vector4(p)).toXYZ();
}

Matrix4x4 Matrix4x4::operator*(double f) const {
    return Matrix4x4(m_c[0] * f, m_c[1] * f, m_c[2] * f, m_c[3] * f);
}

double Matrix4x4::Determinant() const {
    // The 24 signed products, one per permutation of the columns.
    static constexpr int perms[24][4] = {
        {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
        {1, 0, 2, 3}, {1, 0, 3, 2}, {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0},
        {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
        {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0}};
    double det = 0;
    for (const auto& p : perms) {
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                inversions += p[i] > p[j];
        const double product = at(0, p[0]) * at(1, p[1]) * at(2, p[2]) * at(3, p[3]);
        det += (inversions % 2) ? -product : product;
    }
    return det;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // cofactor(r, c): the signed determinant of the 3x3 minor without row r and column c.
    auto cofactor = [this](int r, int c) {
        int rows[3], cols[3];
        for (int i = 0, k = 0; i < 4; ++i)
            if (i != r)
                rows[k++] = i;
        for (int j = 0, k = 0; j < 4; ++j)
            if (j != c)
                cols[k++] = j;
        auto m = [&](int i, int j) { return at(rows[i], cols[j]); };
        const double minor = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                             m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                             m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
        return ((r + c) % 2) ? -minor : minor;
    };
    double cof[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cof[r][c] = cofactor(r, c);
    double det = 0;
    for (int r = 0; r < 4; ++r)
        det += at(r, 0) * cof[r][0];
    if (det == 0 || !std::isfinite(det))
        return Matrix4x4();
    // The adjugate is the transposed cofactor matrix: its element (i, j) is cof[j][i], so
    // its column j holds row j of the cofactors.
    Matrix4x4 adjugate(Vector4(cof[0][0], cof[0][1], cof[0][2], cof[0][3]),
                       Vector4(cof[1][0], cof[1][1], cof[1][2], cof[1][3]),
                       Vector4(cof[2][0], cof[2][1], cof[2][2], cof[2][3]),
                       Vector4(cof[3][0], cof[3][1], cof[3][2], cof[3][3]));
    return adjugate * (1.0 / det);
}

Matrix4x4 Matrix4x4::Translation(const Vector4& t) {
    return Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), t);
}

Matrix4x4 Matrix4x4::Translation(const XYZ& t) {
    return Translation(Vector4(t));
}

Matrix4x4 Matrix4x4::Scale(double sx, double sy, double sz) {
    return Matrix4x4(Vector4(sx, 0, 0, 0), Vector4(0, sy, 0, 0), Vector4(0, 0, sz, 0),
                     Vector4(0, 0, 0, 1));
}

Matrix4x4 Matrix4x4::RotationX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, c, -s, 0), Vector4(0, s, c, 0),
                     Vector4(0, 0, 0, 1));
}

Matrix4x4 Matrix4x4::RotationY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return Matrix4x4(Vector4(c, 0, -s, 0), Vector4(0, 1, 0, 0), Vector4(s, 0, c, 0),
                     Vector4(0, 0, 0, 1));
}

Matrix4x4 Matrix4x4::RotationX(double a, const XYZ& centre) {
    return Translation(centre) * RotationX(a) * Translation(-centre);
}

Matrix4x4 Matrix4x4::RotationY(double a, const XYZ& centre) {
    return Translation(centre) * RotationY(a) * Translation(-centre);
}

Matrix4x4 Matrix4x4::SimpleProjection(double n, double f) {
    return Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, -(n + f) / (f - n), 1),
                     Vector4(0, 0, -2 * n * f / (f - n), 0));
}
