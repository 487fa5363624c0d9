#include "Common/Math/ConvexPoly.h"
#include "Common/Math/Line2D.h"
#include "Common/Math/SortByDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace KRVVectorMath;

namespace {

ConvexPoly poly(std::initializer_list<XY> points) {
    ConvexPoly p;
    for (const XY& point : points)
        p << point;
    return p;
}

std::vector<XY> vertices(const ConvexPoly& p) {
    std::vector<XY> out;
    for (int i = 0; i < p.NumPoints(); ++i)
        out.push_back(p.Pt(i));
    return out;
}

} // namespace

TEST(Line2D, IntersectsSegmentsAndWritesTheCrossingOfTheLines) {
    XY out;
    EXPECT_TRUE(Line2D(XY(0, 0), XY(2, 2)).Intersect(Line2D(XY(0, 2), XY(2, 0)), out));
    EXPECT_EQ(out, XY(1, 1));

    // They would meet at (3, 3) only when extended.
    EXPECT_FALSE(Line2D(XY(0, 0), XY(1, 1)).Intersect(Line2D(XY(0, 6), XY(1, 5)), out));
    EXPECT_NEAR(out.x, 3, 1e-12);
    EXPECT_NEAR(out.y, 3, 1e-12);
    // Crossing of the lines inside this segment but beyond the other one.
    EXPECT_FALSE(Line2D(XY(0, 0), XY(4, 4)).Intersect(Line2D(XY(0, 4), XY(1, 3)), out));
    EXPECT_EQ(out, XY(2, 2));

    // Parallel and zero-length segments never cross and leave a finite point.
    for (const Line2D& other : {Line2D(XY(0, 1), XY(2, 3)), Line2D(XY(5, 5), XY(5, 5))}) {
        out = XY(-7, -7);
        EXPECT_FALSE(Line2D(XY(0, 0), XY(2, 2)).Intersect(other, out));
        EXPECT_EQ(out, XY(0, 0));
    }
}

TEST(Line2D, RowsSpannedAndArithmetic) {
    const Line2D line(XY(0, 2.5), XY(4, 7.2));
    EXPECT_EQ(line.TopY(), 3);
    EXPECT_EQ(line.BottomY(), 8);
    EXPECT_EQ(Line2D(XY(0, 7.2), XY(4, 2.5)).TopY(), 3) << "the order of the ends does not matter";
    EXPECT_EQ(Line2D(XY(0, -1.5), XY(1, -1.5)).BottomY(), -1);
    EXPECT_EQ(line.v(), XY(4, 4.7));

    EXPECT_EQ(XY(1, 2) ^ XY(3, 4), -2);
    EXPECT_EQ(XY(3, 6) / 3, XY(1, 2));
    EXPECT_DOUBLE_EQ(XY(-1, 0).Angle(), M_PI) << "the half-open range ends at +pi";
    XY p(1, 1);
    EXPECT_EQ(&(p += XY(1, 2)), &p);
    EXPECT_EQ(p, XY(2, 3));
}

TEST(SortByDistance, OrdersByAngleFromMinusPi) {
    std::vector<XY> points{XY(1, 0), XY(0, 1), XY(-1, 0), XY(0, -1)};
    std::sort(points.begin(), points.end(), SortByDistance(XY(0, 0)));
    EXPECT_EQ(points, (std::vector<XY>{XY(0, -1), XY(1, 0), XY(0, 1), XY(-1, 0)}));
}

TEST(ConvexPoly, NormalisesToCounterClockwise) {
    const ConvexPoly clockwise = poly({XY(0, 0), XY(0, 1), XY(1, 1), XY(1, 0)});
    EXPECT_FALSE(clockwise.IsNormalized());
    EXPECT_EQ(vertices(clockwise.Normalized()),
              (std::vector<XY>{XY(1, 0), XY(1, 1), XY(0, 1), XY(0, 0)}));
    EXPECT_TRUE(clockwise.Normalized().IsNormalized());

    const ConvexPoly collinear = poly({XY(0, 0), XY(1, 1), XY(2, 2)});
    EXPECT_FALSE(collinear.IsNormalized());
    EXPECT_EQ(vertices(collinear.Normalized()), vertices(collinear));
    EXPECT_TRUE(poly({XY(0, 0), XY(1, 0)}).IsNormalized());
}

TEST(ConvexPoly, ContainmentAverageAndEdges) {
    const ConvexPoly square = poly({XY(0, 0), XY(2, 0), XY(2, 2), XY(0, 2)});
    EXPECT_TRUE(square.Contains(XY(1, 1)));
    EXPECT_TRUE(square.Contains(XY(2, 1))) << "a point on an edge";
    EXPECT_TRUE(square.Contains(XY(0, 0))) << "a vertex";
    EXPECT_FALSE(square.Contains(XY(2.0001, 1)));
    EXPECT_TRUE(ConvexPoly().Contains(XY(1e9, -1e9)));
    EXPECT_EQ(square.Average(), XY(1, 1));
    EXPECT_EQ(ConvexPoly().Average(), XY(0, 0));
    EXPECT_EQ(square.GetLine(3).p2, XY(0, 0)) << "the last edge closes the polygon";
    ConvexPoly copy = square;
    copy[0] = XY(-1, -1);
    EXPECT_EQ(copy.Pt(0), XY(-1, -1));
}

TEST(ConvexPoly, IntersectionOfOverlappingSquares) {
    const ConvexPoly a = poly({XY(0, 0), XY(2, 0), XY(2, 2), XY(0, 2)});
    const ConvexPoly b = poly({XY(1, 1), XY(3, 1), XY(3, 3), XY(1, 3)});
    EXPECT_EQ(vertices(a.IntersectWith(b)),
              (std::vector<XY>{XY(1, 1), XY(2, 1), XY(2, 2), XY(1, 2)}));

    // A clockwise operand is normalised first; disjoint polygons have nothing in common.
    const ConvexPoly clockwiseB = poly({XY(1, 1), XY(1, 3), XY(3, 3), XY(3, 1)});
    EXPECT_EQ(vertices(a.IntersectWith(clockwiseB)),
              (std::vector<XY>{XY(1, 1), XY(2, 1), XY(2, 2), XY(1, 2)}));
    const ConvexPoly far = poly({XY(10, 10), XY(11, 10), XY(11, 11)});
    EXPECT_EQ(a.IntersectWith(far).NumPoints(), 0);
}
