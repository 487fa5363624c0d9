#include "Common/Math/PerspectiveRect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRVVectorMath;

namespace {

double radians(double degrees) {
    return degrees * M_PI / 180;
}

struct CornerCase {
    double angleY, angleX;
    XY expected[4];
};

const XY corners400x300[4] = {XY(0, 0), XY(400, 0), XY(400, 300), XY(0, 300)};

} // namespace

TEST(PerspectiveRect, WorkedTiltExamples) {
    const CornerCase cases[] = {
        {20, -15, {XY(14.0, 23.6), XY(391.8, 0), XY(400, 300), XY(48.4, 281.3)}},
        {-20, 15, {XY(0, 0), XY(351.6, 18.7), XY(386.0, 276.4), XY(8.2, 300)}},
    };
    for (const CornerCase& c : cases) {
        const PerspectiveRect rect(400, 300, 2, radians(c.angleY), radians(c.angleX), false);
        for (int i = 0; i < 4; ++i) {
            const XY mapped = rect.map(corners400x300[i]);
            EXPECT_NEAR(mapped.x, c.expected[i].x, 0.1) << c.angleY << " corner " << i;
            EXPECT_NEAR(mapped.y, c.expected[i].y, 0.1) << c.angleY << " corner " << i;
            const XY back = rect.unmap(mapped);
            EXPECT_NEAR(back.x, corners400x300[i].x, 1e-6);
            EXPECT_NEAR(back.y, corners400x300[i].y, 1e-6);
        }
        // The single-precision forms narrow the same result.
        const FloatPoint f = rect.map(FloatPoint(400, 300));
        EXPECT_FLOAT_EQ(f.x(), static_cast<float>(rect.map(XY(400, 300)).x));
        EXPECT_NEAR(rect.unmap(f).y(), 300, 1e-3);
    }
}

TEST(PerspectiveRect, UntiltedIsTheIdentityAndMapsRoundTrip) {
    for (double distance : {0.5, 2.0, 10.0}) {
        const PerspectiveRect flat(400, 300, distance, 0, 0, false);
        for (const XY& corner : corners400x300) {
            const XY mapped = flat.map(corner);
            EXPECT_NEAR(mapped.x, corner.x, 1e-9);
            EXPECT_NEAR(mapped.y, corner.y, 1e-9);
        }
    }
    const PerspectiveRect tilted(640, 480, 1.5, radians(30), radians(25), false);
    ConvexPoly inner;
    inner << XY(10, 20) << XY(600, 35) << XY(320, 470);
    const ConvexPoly back = tilted.unmap(tilted.map(inner));
    ASSERT_EQ(back.NumPoints(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.Pt(i).x, inner.Pt(i).x, 1e-6);
        EXPECT_NEAR(back.Pt(i).y, inner.Pt(i).y, 1e-6);
    }
}

TEST(PerspectiveRect, ReflectionKeepsTheLowerEdgeAndMirrorsTheRestBelow) {
    const double ay = radians(20), ax = radians(-15);
    const PerspectiveRect plain(400, 300, 2, ay, ax, false);
    const PerspectiveRect mirror(400, 300, 2, ay, ax, true);
    for (int i : {0, 1}) {
        EXPECT_NEAR(mirror.map(corners400x300[i]).x, plain.map(corners400x300[i]).x, 1e-9);
        EXPECT_NEAR(mirror.map(corners400x300[i]).y, plain.map(corners400x300[i]).y, 1e-9);
    }
    for (int i : {2, 3})
        EXPECT_LT(mirror.map(corners400x300[i]).y, 0) << "corner " << i;
}

TEST(PerspectiveRect, FittingIntoTheView) {
    // A square collapsed to one point keeps a finite scale (1 / 0.001 capped by the view).
    const Matrix4x4 collapse = Matrix4x4::Scale(0, 0, 0);
    const Matrix4x4 fit = PerspectiveRect::scaleIntoViewMtx(collapse, 100, 50);
    EXPECT_DOUBLE_EQ(fit.at(0, 0), 50 / 0.001);
    EXPECT_TRUE(std::isfinite(fit.at(0, 3)) && std::isfinite(fit.at(1, 3)));

    // A unit square lands with its lowest point on y = 0, centred horizontally.
    const Matrix4x4 square = Matrix4x4::Translation(XYZ(-0.5, -0.5, 0));
    const Matrix4x4 placed = PerspectiveRect::scaleIntoView(square, 200, 100);
    const XYZ low = placed * XYZ(0, 0, 0), high = placed * XYZ(1, 1, 0);
    EXPECT_DOUBLE_EQ(low.y, 0);
    EXPECT_DOUBLE_EQ(high.y, 100);
    EXPECT_DOUBLE_EQ(low.x, 50);
    EXPECT_DOUBLE_EQ(high.x, 150);
    // A shape entirely right of the centre is pushed back to touch the right edge.
    const Matrix4x4 right = PerspectiveRect::scaleIntoView(Matrix4x4(), 200, 100);
    EXPECT_DOUBLE_EQ((right * XYZ(1, 0, 0)).x, 200);
}

TEST(PerspectiveRect, DegenerateInputKeepsPointsFinite) {
    struct Case {
        double w, h, distance;
    } cases[] = {{0, 300, 2}, {400, 0, 2}, {-5, 10, 2}, {400, 300, 0}, {NAN, 300, 2}};
    for (const Case& c : cases) {
        const PerspectiveRect rect(c.w, c.h, c.distance, radians(10), radians(5), false);
        for (const XY& p : {XY(0, 0), XY(400, 300), XY(12, 7)}) {
            const XY mapped = rect.map(p);
            const XY back = rect.unmap(p);
            EXPECT_EQ(mapped, p) << c.w << "x" << c.h << " d " << c.distance;
            EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
        }
    }
}
