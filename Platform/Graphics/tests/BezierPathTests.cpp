/*
 * Checks how a path fills, which way its arcs run, how rounded corners are limited and what
 * equality covers. Expected points are worked out by hand and compared through a small tolerance
 * where trigonometry is involved.
 */
#include "Platform/Graphics/BezierPath.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

using Platform::BezierPath;

namespace {

bool near(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

} // namespace

TEST(BezierPath, FillsNonZeroUnlessToldOtherwise) {
    // Two nested squares drawn the same way round: non-zero fills the inner one too.
    BezierPath path;
    path.appendRect(QRectF(0, 0, 10, 10));
    // The point (5, 5) lies in both squares, so its winding count is 2: inside by the non-zero
    // rule, outside by the even-odd one.
    path.appendRect(QRectF(3, 3, 4, 4));
    EXPECT_TRUE(path.containsPoint(QPointF(5, 5)));
    path.setWindingRule(BezierPath::WindingRule::EvenOdd);
    EXPECT_FALSE(path.containsPoint(QPointF(5, 5)));
    path.removeAllPoints();
    EXPECT_TRUE(path.isEmpty());
    // Removing the points leaves the winding rule as it was set.
    EXPECT_EQ(path.windingRule(), BezierPath::WindingRule::EvenOdd);
}

TEST(BezierPath, ArcsRunCounterClockwiseInTheModelsYUpSpace) {
    BezierPath path;
    path.appendArc(QPointF(0, 0), 10, 0, 90);
    EXPECT_TRUE(near(path.path().elementAt(0), QPointF(10, 0)));
    EXPECT_TRUE(near(path.currentPoint(), QPointF(0, 10)));
    // The quarter lies in the first quadrant, not below the x axis.
    EXPECT_GT(path.bounds().top(), -1e-9);

    BezierPath clockwise;
    clockwise.appendArc(QPointF(0, 0), 10, 0, 90, /*clockwise=*/true);
    EXPECT_TRUE(near(clockwise.currentPoint(), QPointF(0, 10)));
    // QRectF's top is its smallest y, so this shows the arc passing near (0, -10).
    EXPECT_LT(clockwise.bounds().top(), -9.9) << "three quarters, through negative y";
}

TEST(BezierPath, RoundedRectRadiiAreClampedAndAttributesCompare) {
    const BezierPath round = BezierPath::withRoundedRect(QRectF(0, 0, 10, 4), 50, 50);
    EXPECT_EQ(round.bounds(), QRectF(0, 0, 10, 4));
    // Even at a radius of 2, half the height, the corner's centre (2, 2) is about 2.55 away from
    // this point.
    EXPECT_FALSE(round.containsPoint(QPointF(0.2, 0.2)));
    EXPECT_EQ(BezierPath::withRoundedRect(QRectF(0, 0, 10, 4), 0, 0).bounds(), QRectF(0, 0, 10, 4));

    BezierPath a = BezierPath::withRect(QRectF(0, 0, 1, 1));
    BezierPath b = a;
    EXPECT_EQ(a, b);
    b.setLineDash({4, 2}, 1);
    EXPECT_FALSE(a == b);
}
