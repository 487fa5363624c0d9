#include "Common/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

using KRVVectorMath::XYZ;

namespace {

void expectNear(const XYZ& actual, const XYZ& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const Matrix4x4& actual, const Matrix4x4& expected, double tolerance = 1e-12) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.at(r, c), expected.at(r, c), tolerance) << r << "," << c;
}

// No row or column is zero and no symmetry hides a transposition mistake.
Matrix4x4 skewed() {
    return Matrix4x4(Vector4(2, 1, 0, 3), Vector4(-1, 4, 2, 0), Vector4(0.5, 0, 3, 1),
                     Vector4(1, 2, -2, 5));
}

} // namespace

TEST(Matrix4x4, ColumnConventionAndFactories) {
    const Vector4 v(1.5, -2, 3, 0.25);
    const Vector4 same = Matrix4x4() * v;
    EXPECT_EQ(same.x, v.x);
    EXPECT_EQ(same.w, v.w);

    expectNear(Matrix4x4::Translation(XYZ(1, 2, 3)) * XYZ(0, 0, 0), XYZ(1, 2, 3));
    // The translation column keeps its own w.
    EXPECT_EQ((Matrix4x4::Translation(Vector4(1, 2, 3, 2)) * Vector4(0, 0, 0, 1)).w, 2);
    expectNear(Matrix4x4::RotationY(M_PI / 2) * XYZ(1, 0, 0), XYZ(0, 0, -1), 1e-15);
    expectNear(Matrix4x4::RotationX(M_PI / 2) * XYZ(0, 1, 0), XYZ(0, 0, -1), 1e-15);
    const double w = 7;
    for (double y : {-3.0, 0.0, 4.5})
        expectNear(Matrix4x4::RotationY(0.7, XYZ(w, 0, 0)) * XYZ(w, y, 0), XYZ(w, y, 0));
    for (double z : {0.5, 2.0, -4.0})
        expectNear(Matrix4x4::SimpleProjection() * XYZ(3, -6, z), XYZ(3 / z, -6 / z, -3 - 4 / z));
    expectNear(Matrix4x4::Scale(XYZ(2, 3, 4)) * XYZ(1, 1, 1), XYZ(2, 3, 4));

    // In A * B, B acts first: translate then scale differs from scale then translate.
    const Matrix4x4 scaleAfter = Matrix4x4::Scale(2) * Matrix4x4::Translation(XYZ(1, 0, 0));
    expectNear(scaleAfter * XYZ(0, 0, 0), XYZ(2, 0, 0));
    Matrix4x4 inPlace = Matrix4x4::Scale(2);
    inPlace *= Matrix4x4::Translation(XYZ(1, 0, 0));
    expectNear(inPlace, scaleAfter);
}

TEST(Matrix4x4, DeterminantAndInverse) {
    EXPECT_DOUBLE_EQ(Matrix4x4::Scale(2, 3, 4).Determinant(), 24);
    expectNear(Matrix4x4::Scale(2, 4, 8).Inverse(), Matrix4x4::Scale(0.5, 0.25, 0.125));

    const Matrix4x4 m = skewed();
    EXPECT_NEAR(m.Determinant(), 92, 1e-9) << "against a row expansion";
    expectNear(m * m.Inverse(), Matrix4x4(), 1e-12);
    expectNear(m.Inverse() * m, Matrix4x4(), 1e-12);
    const Matrix4x4 tilt = Matrix4x4::RotationX(0.3, XYZ(0, 5, 0)) *
                           Matrix4x4::RotationY(-0.2, XYZ(4, 0, 0)) *
                           Matrix4x4::Translation(XYZ(1, 2, 3));
    expectNear(tilt * tilt.Inverse(), Matrix4x4(), 1e-12);
}

TEST(Matrix4x4, SingularMatricesInvertToTheIdentity) {
    // A scale that flattens z, the zero matrix and a matrix with NaN have no inverse; the
    // result stays finite rather than spreading infinities into every mapped point.
    const Matrix4x4 flat = Matrix4x4::Scale(1, 1, 0);
    const Matrix4x4 zero = Matrix4x4() * 0.0;
    const Matrix4x4 nan = Matrix4x4::Scale(NAN);
    for (const Matrix4x4& m : {flat, zero, nan}) {
        expectNear(m.Inverse(), Matrix4x4(), 0);
    }
    EXPECT_EQ(flat.Determinant(), 0);
}
