/*
 * Checks the outlines that the shape builders return, element by element: kind, end point and
 * control points, with bounds and hit tests added for rounded shapes. Many expectations are
 * fractions of a rectangle, which at() turns into points and expectPolygon() compares in drawing
 * order, so a different start point or direction fails even when the drawn shape looks the same.
 * Exact comparison is used where the arithmetic must agree to the last bit, near() where rounding
 * is allowed. The PathGeometry tests at the end cover the path operations themselves: reversal,
 * appending, mirroring, scaling and tangent arcs.
 */
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Common/VistrelCommon/Geometry/BezierPathGeometry.h"
#include "Common/VistrelCommon/Geometry/TextArrowPaths.h"
#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathAdditions;
using namespace BezierPathVistrelCommon;
using namespace PathTestSupport;
using Platform::BezierPath;

namespace {

// The origin is not zero and the sides differ, so a builder that forgot the offset or swapped
// width and height would give wrong points. The fraction (0.6, 0.7) becomes (130, 90).
const QRectF box(10, 20, 200, 100);

// Fractions are not clamped: 1.07 in y gives 127 in `box`, below 0 gives a point before the
// origin. The cloud test relies on this.
QPointF at(const QRectF& r, double a, double b) {
    return QPointF(r.x() + a * r.width(), r.y() + b * r.height());
}

// Compares the end points of a closed polygon with fractions of the rectangle; the closing
// line back to the start is checked too.
void expectPolygon(const BezierPath& path, const QRectF& r,
                   const std::vector<std::pair<double, double>>& fractions, bool closed) {
    const std::vector<QPointF> ends = points(path);
    // A closed path reports one end point more than it has corners, the return to the start. The
    // size is asserted before the loop indexes `ends`; a failure leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(ends.size(), fractions.size() + (closed ? 1 : 0));
    for (std::size_t i = 0; i < fractions.size(); ++i)
        EXPECT_TRUE(near(ends[i], at(r, fractions[i].first, fractions[i].second)))
            << "point " << i << ": " << ends[i].x() << ", " << ends[i].y();
    if (closed) {
        // Exact on purpose, unlike the corners above: closing has to come back to the very same
        // point, not to one computed again.
        EXPECT_EQ(ends.back(), ends.front());
    }
    EXPECT_EQ(elements(path).front().kind, Element::Move);
}

} // namespace

TEST(ShapeBuilders, ArrowsFollowTheirControlPoint) {
    // One control point sets both the neck's x and the shaft's half thickness. Its y is mirrored
    // about the middle, so 0.7 also gives 0.3 = 1 - 0.7 on the other edge.
    const QPointF cp(0.6, 0.7);
    const std::vector<std::pair<double, double>> head{
        {0.6, 0.7}, {0.6, 1}, {1, 0.5}, {0.6, 0}, {0.6, 0.3}};
    expectPolygon(bezierPathWithArrowHeadInRect(box, cp), box, head, false);
    // Without a control point the head uses (0.76, 0.81), whose mirrored edge is 0.19.
    expectPolygon(bezierPathWithArrowHeadInRect(box), box,
                  {{0.76, 0.81}, {0.76, 1}, {1, 0.5}, {0.76, 0}, {0.76, 0.19}}, false);

    // The tails differ while the head stays the same. The plain arrow keeps the shaft edges 0.3
    // and 0.7, the indented one adds a notch at x 0.08, and the narrowing one is 0.6 of the height
    // at the tail against 0.4 at the neck.
    struct Case {
        const char* name;
        BezierPath path;
        std::vector<std::pair<double, double>> tail;
    } cases[] = {
        {"arrow", bezierPathWithArrowInRect(box, cp), {{0, 0.3}, {0, 0.7}}},
        {"indented", bezierPathWithIndentedArrowInRect(box, cp), {{0, 0.3}, {0.08, 0.5}, {0, 0.7}}},
        {"narrowing", bezierPathWithNarrowingArrowInRect(box, cp), {{0, 0.2}, {0, 0.8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> all = head;
        // The outline runs through the head first and ends it at (0.6, 0.3), so the tail has to
        // follow from the 0.3 side round to the other edge for the closing line to reach (0.6,
        // 0.7).
        all.insert(all.end(), c.tail.begin(), c.tail.end());
        expectPolygon(c.path, box, all, true);
    }
}

TEST(ShapeBuilders, PolygonShapesRoundTheRectangleToSinglePrecisionFirst) {
    // 0.1 has no exact float: the points carry float(0.1), not 0.1.
    const QRectF odd(0.1, 0.3, 100.7, 50.9);
    // Only the rectangle is rounded to float; the fractions and the sums stay in double. That is
    // why the expected values below widen the floats before they multiply.
    const BezierPath pow = bezierPathWithPowInRect(odd);
    const double fx = 0.1f, fy = 0.3f, fw = 100.7f, fh = 50.9f;
    const QPointF first = points(pow).front();
    EXPECT_EQ(first.x(), fx + 0.40 * fw);
    EXPECT_EQ(first.y(), fy + 0.75 * fh);
    // Proves that the two equalities above mean something. The float width is about 3e-6 less than
    // 100.7, so the two results differ by about 1.2e-6, which a comparison with a tolerance could
    // miss.
    EXPECT_NE(first.x(), 0.1 + 0.40 * 100.7);
    // The note computes in double precision.
    EXPECT_EQ(points(bezierPathWithNoteInRect(odd, QPointF(0.8, 0.8))).front().x(),
              0.1 + 1 * 100.7);
}

TEST(ShapeBuilders, PowIsATwentyFourPointBurst) {
    // The order is part of the expectation: the burst starts at (0.40, 0.75), which is (90, 95) in
    // `box`, and alternates between tips and notches from there.
    const std::vector<std::pair<double, double>> burst{
        {0.40, 0.75}, {0.42, 0.92}, {0.57, 0.74}, {0.76, 1},    {0.73, 0.76}, {0.96, 0.80},
        {0.79, 0.59}, {0.99, 0.52}, {0.81, 0.44}, {0.90, 0.31}, {0.75, 0.30}, {0.86, 0.11},
        {0.62, 0.25}, {0.56, 0.18}, {0.50, 0.25}, {0.27, 0},    {0.30, 0.30}, {0.15, 0.31},
        {0.19, 0.41}, {0, 0.48},    {0.17, 0.56}, {0.09, 0.66}, {0.20, 0.67}, {0.05, 0.92}};
    expectPolygon(bezierPathWithPowInRect(box), box, burst, true);
    // The left tip lies at x 0 and the right one at 0.99, so the width is 0.99 * 200 = 198, while
    // tips at y 0 and y 1 give the full 100.
    EXPECT_EQ(bezierPathWithPowInRect(box).bounds(), QRectF(10, 20, 198, 100))
        << "it spans the height; its widest point is 0.99";
}

TEST(ShapeBuilders, CloudBumpsReachOutsideTheRectangle) {
    const BezierPath cloud = bezierPathWithCloudInRect(box);
    const std::vector<Element> e = elements(cloud);
    // Asserted, because the checks below index up to e[10]. Eleven elements also mean that no
    // separate closing line was added after the last curve.
    ASSERT_EQ(e.size(), 11u) << "move and ten curves; the last ends at the start";
    EXPECT_TRUE(near(e[0].end, at(box, 0.5, 0.2)));
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(e[i].kind, Element::Curve) << i;
    EXPECT_TRUE(near(e[1].end, at(box, 0.31, 0.2)));
    // Both control points of this bump sit at y 0.01 while its ends are at 0.2, so the curve bows
    // towards the rectangle's y origin.
    EXPECT_TRUE(near(e[1].c1, at(box, 0.45, 0.01)));
    EXPECT_TRUE(near(e[1].c2, at(box, 0.35, 0.01)));
    EXPECT_TRUE(near(e[6].c1, at(box, 0.527, 1.07)));
    EXPECT_TRUE(near(e[10].end, at(box, 0.5, 0.2)));
    // The fraction -0.019 gives y = 20 - 1.9 = 18.1, just before the rectangle's edge at 20. The
    // 1.07 of the sixth curve gives 127, past the edge at 120.
    EXPECT_TRUE(near(e[10].c2, at(box, 0.57, -0.019)));
    // These are bounds of the control points. The drawn curve stays within them but need not reach
    // them, so they must not be taken for the painted extent.
    EXPECT_LT(cloud.controlPointBounds().y(), box.y()) << "the last control point dips below";
    EXPECT_GT(cloud.controlPointBounds().bottom(), box.bottom());
    // The join style travels with the path, so the builder has to set it on the path it returns.
    EXPECT_EQ(cloud.lineJoinStyle(), BezierPath::LineJoin::Round);
}

TEST(ShapeBuilders, ThoughtBubbleComputesInSinglePrecision) {
    // Here the products and sums are in float as well, unlike the burst, where only the rectangle
    // is. The lambda below repeats the same steps in the same order, since another order or double
    // arithmetic could change the last bit and break the exact comparisons.
    const QRectF odd(0.1, 0.3, 100.7, 50.9);
    const BezierPath bubble = bezierPathWithBasicThoughtBubbleInRect(odd);
    const std::vector<Element> e = elements(bubble);
    // At least twelve rather than exactly twelve: the checks need e[0] to e[11] and leave open
    // whether a closing element follows.
    ASSERT_GE(e.size(), 12u);
    const float x = 0.1f, y = 0.3f, w = 100.7f, h = 50.9f;
    auto f = [&](float a, float b) { return QPointF(x + a * w, y + b * h); };
    EXPECT_EQ(e[0].end, f(0.8295388f, 0.5352887f));
    // The table lists end, control 1, control 2.
    EXPECT_EQ(e[1].end, f(0.6906012f, 0.7534372f));
    EXPECT_EQ(e[1].c1, f(0.8295388f, 0.6553621f));
    EXPECT_EQ(e[1].c2, f(0.7676591f, 0.7534372f));
    // Elements 8 and 9 are the two straight sides of the pointer, which meet at (0.5148861, 0) on
    // the rectangle's edge. The elements around them are curves.
    EXPECT_EQ(e[8].kind, Element::Line);
    EXPECT_EQ(e[8].end, f(0.5148861f, 0));
    EXPECT_EQ(e[9].kind, Element::Line);
    // The last curve ends on the same table entry as the opening move, so the outline is closed
    // without a gap.
    EXPECT_EQ(e[11].end, f(0.8295388f, 0.5352887f));
    EXPECT_EQ(e[11].c2, f(0.9235259f, 0.5352887f));
    for (int i : {1, 2, 3, 4, 5, 6, 7, 10, 11})
        EXPECT_EQ(e[i].kind, Element::Curve) << i;
    // The control points span the full width. The tolerance covers float rounding of the sums,
    // which exact comparison of a difference would not survive.
    EXPECT_NEAR(bubble.controlPointBounds().width(), w, 1e-4);
}

TEST(ShapeBuilders, NoteFoldsItsTopLeftCorner) {
    // The fold is part of the same outline: (0.8, 1) and (0, 0.75) are each visited twice, so the
    // fold's diagonal is drawn and then walked again on the way to the last corner. In `box` these
    // two points are (170, 120) and (10, 95).
    expectPolygon(bezierPathWithNoteInRect(box, QPointF(0.8, 0.75)), box,
                  {{1, 0}, {1, 1}, {0.8, 1}, {0, 0.75}, {0.8, 0.75}, {0.8, 1}, {0, 0.75}, {0, 0}},
                  true);
}

TEST(ShapeBuilders, DoubleEndedArrowMirrorsTheHead) {
    // Both coordinates are mirrored: x 0.7 gives the left neck at 0.3 and y 0.65 the other shaft
    // edge at 0.35. In `box` the necks are at x 150 and x 70.
    const QPointF cp(0.7, 0.65);
    expectPolygon(bezierPathWithDoubleEndedArrowInRect(box, cp), box,
                  {{0.3, 0.65},
                   {0.3, 1},
                   {0, 0.5},
                   {0.3, 0},
                   {0.3, 0.35},
                   {0.7, 0.35},
                   {0.7, 0},
                   {1, 0.5},
                   {0.7, 1},
                   {0.7, 0.65}},
                  true);
}

TEST(ShapeBuilders, CurvyArrowHasAHalfSizeHeadAndTwoCurves) {
    const BezierPath arrow = bezierPathWithCurvyArrowInRect(box, QPointF(0.1, 0.1));
    // Two very different control points have to give equal paths, which shows that the parameter
    // has no influence.
    EXPECT_EQ(arrow, bezierPathWithCurvyArrowInRect(box, QPointF(0.9, 0.9)))
        << "the control point is not used";
    const std::vector<Element> e = elements(arrow);
    // Five points of the head, the first being the move, then two curves that form the bent shaft.
    ASSERT_EQ(e.size(), 7u);
    // The fixed head spans x 0.76...1, y 0...1; halved about its centre (0.88, 0.5) and
    // lifted by a quarter of the height.
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    // Works out to x = 10 + 0.82 * 200 = 174 and y = 20 + 0.905 * 100 = 110.5.
    const QPointF first(x + (0.88 + (0.76 - 0.88) / 2) * w,
                        y + (0.5 + (0.81 - 0.5) / 2 + 0.25) * h);
    EXPECT_TRUE(near(e[0].end, first, 1e-4));
    // The head's last point, at (174, 79.5). The first curve starts here, so its control points
    // below are given relative to this y.
    const QPointF q = e[4].end;
    EXPECT_TRUE(near(q, QPointF(first.x(), y + (0.5 + (0.19 - 0.5) / 2 + 0.25) * h), 1e-4));
    EXPECT_EQ(e[5].kind, Element::Curve);
    // The tail's tip is (190, 20), where the two curves meet. The first control point shares the y
    // of `q`, so the shaft leaves the head horizontally.
    EXPECT_TRUE(near(e[5].end, QPointF(x + 0.9 * w, y)));
    EXPECT_TRUE(near(e[5].c1, QPointF(x + 0.25 * w, q.y())));
    EXPECT_TRUE(near(e[5].c2, QPointF(x + 0.25 * w, y + 0.4 * h)));
    EXPECT_TRUE(near(e[6].end, first));
    // This curve's control points lie at x = 10 - 50 = -40, well outside the rectangle. The second
    // one shares the y of `first`, so the shaft comes back to the head horizontally.
    EXPECT_TRUE(near(e[6].c1, QPointF(x - 0.25 * w, y + 0.2 * h)));
    EXPECT_TRUE(near(e[6].c2, QPointF(x - 0.25 * w, first.y())));
}

TEST(ShapeBuilders, RoundedRectAndPolygonStyles) {
    // Radius (1 - 0.9) * 200 = 20 in both directions.
    const BezierPath rounded = bezierPathWithRoundedRect(box, QPointF(0.9, 0.5));
    EXPECT_EQ(rounded.bounds(), box);
    // The corner's circle has its centre at (30, 40). The point (13, 23) is about 24 away and so
    // cut off, while (18, 28) below is about 17 away and inside the radius of 20.
    EXPECT_FALSE(rounded.containsPoint(at(box, 0, 0) + QPointF(3, 3)));
    EXPECT_TRUE(rounded.containsPoint(at(box, 0, 0) + QPointF(8, 8)));
    EXPECT_TRUE(bezierPathWithRoundedRect(box, QPointF(1, 0))
                    .containsPoint(at(box, 0, 0) + QPointF(0.5, 0.5)))
        << "no radius is a plain rectangle";

    EXPECT_EQ(pathForPolygonStyle(0, box, 5, 5), BezierPath::withRect(box));
    // Different radii for x and y, so that swapping them would show.
    EXPECT_EQ(pathForPolygonStyle(1, box, 5, 7), BezierPath::withRoundedRect(box, 5, 7));
    EXPECT_EQ(pathForPolygonStyle(2, box, 5, 5), BezierPath::withOvalInRect(box));
    // A style number without a shape of its own, such as 9, falls back to the plain rectangle
    // instead of an empty path.
    EXPECT_EQ(pathForPolygonStyle(9, box, 5, 5), BezierPath::withRect(box));
}

TEST(ShapeBuilders, SpeechBubbleTwoPullsItsLowerCornersIn) {
    // For 160 x 80 the expected corner radius is 10 and the lower inset 3. The outline begins at
    // the middle of the upper edge.
    const QRectF r(0, 0, 160, 80);
    const BezierPath bubble = bezierPathWithBasicSpeechBubble2InRect(r);
    const double radius = 10, inset = 3.0;
    EXPECT_TRUE(near(points(bubble).front(), QPointF(80, 80)));
    const QRectF b = bubble.bounds();
    EXPECT_NEAR(b.left(), 0, 1e-6);
    EXPECT_NEAR(b.right(), 160, 1e-6);
    EXPECT_NEAR(b.top(), 0, 1e-6);
    EXPECT_NEAR(b.bottom(), 80, 1e-6);
    // The lower edge runs from x = s + r to 160 - s - r; the upper corners are tangent arcs.
    EXPECT_TRUE(bubble.containsPoint(QPointF(inset + radius + 0.5, 0.2)));
    EXPECT_FALSE(bubble.containsPoint(QPointF(1, 1)));
    // An upper corner arc of radius 10 has its centre at (150, 70). This point is about 13.4 from
    // it and cut off, while (150, 79.5) lies where the arc joins the straight edge.
    EXPECT_FALSE(bubble.containsPoint(QPointF(159.5, 79.5)));
    EXPECT_TRUE(bubble.containsPoint(QPointF(150, 79.5)));
    EXPECT_TRUE(allFinite(bezierPathWithBasicSpeechBubble2InRect(QRectF(5, 5, 0, 0))));
}

TEST(ShapeBuilders, TextArrowsPointRightWithAThickShaft) {
    const QRectF r(0, 0, 300, 100);
    // Head length 70 (0.7H is within 2W/3), shaft 55 thick from y 22.5 to 77.5.
    for (const BezierPath& arrow :
         {bezierPathWithBasicTextArrow1InRect(r), bezierPathWithBasicTextArrow2InRect(r)}) {
        // 300 - 70 = 230 is where the head meets the shaft, and 50 + 55 / 2 = 77.5 is the shaft's
        // edge.
        EXPECT_TRUE(near(points(arrow).front(), QPointF(230, 77.5)));
        const QRectF b = arrow.bounds();
        EXPECT_NEAR(b.left(), 0, 1e-6);
        // The sharp tip rounded with radius E/30 = 3.3 loses about 2.9 points.
        EXPECT_NEAR(b.right(), 297.1, 0.1);
        EXPECT_TRUE(arrow.containsPoint(QPointF(150, 50)));
        // This point is behind the neck at 230 and beyond the shaft's edge at 77.5, yet inside:
        // the head's barbs reach back past the neck. Nearer the tail, (150, 80) is outside.
        EXPECT_TRUE(arrow.containsPoint(QPointF(228, 88)));
        EXPECT_FALSE(arrow.containsPoint(QPointF(150, 80)));
        EXPECT_TRUE(allFinite(arrow));
    }
    // Tail 1 is a half round: its corner at the shaft edge is cut away.
    EXPECT_FALSE(bezierPathWithBasicTextArrow1InRect(r).containsPoint(QPointF(2, 24)));
    // The second tail is narrowed by 0.05 * 55 = 2.75, which puts its edge at y 25.25. So 26 is
    // inside even close to the end, and 23.5 in the next check is outside although the shaft
    // proper starts at 22.5.
    EXPECT_TRUE(bezierPathWithBasicTextArrow2InRect(r).containsPoint(QPointF(2, 26)));
    // Tail 2 is narrowed by 0.05t on each side.
    EXPECT_FALSE(bezierPathWithBasicTextArrow2InRect(r).containsPoint(QPointF(20, 23.5)));

    // A short arrow caps the head at two thirds of its length.
    const BezierPath stubby = bezierPathWithBasicTextArrow1InRect(QRectF(0, 0, 60, 100));
    // 0.7 * 100 = 70 would be longer than the whole arrow. The limit 2 * 60 / 3 = 40 applies, and
    // the neck is at 60 - 40 = 20.
    EXPECT_TRUE(near(points(stubby).front(), QPointF(20, 77.5)));
}

TEST(ShapeBuilders, LinesThroughPointsComeBackReversed) {
    const QVector<QPointF> pts{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(20, 10)};
    EXPECT_EQ(
        points(bezierPathWithStraightLineFromPoints(pts)),
        (std::vector<QPointF>{QPointF(20, 10), QPointF(10, 10), QPointF(10, 0), QPointF(0, 0)}));
    // No points give an empty path, not one with a move to the origin.
    EXPECT_TRUE(bezierPathWithStraightLineFromPoints({}).isEmpty());

    // Two points have no neighbours to take a direction from, so the result is a straight line,
    // still reversed. A single point leaves only the move.
    const std::vector<Element> two =
        elements(bezierPathWithSmoothedLineFromPoints({QPointF(1, 2), QPointF(5, 7)}, 0.2f));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].kind, Element::Line);
    EXPECT_EQ(two[0].end, QPointF(5, 7));
    EXPECT_EQ(two[1].end, QPointF(1, 2));
    EXPECT_EQ(elements(bezierPathWithSmoothedLineFromPoints({QPointF(3, 4)}, 0.2f)).size(), 1u);
    EXPECT_TRUE(bezierPathWithSmoothedLineFromPoints({}, 0.2f).isEmpty());

    // Three points, k = 0.25. Forward: segment 0 has c1 = P0 + k(P1 - P0) = (2.5, 0) -> (3, 0)
    // and c2 = P1 - k(P2 - P0) = (5, -0.5) -> (5, -1), halves away from zero; segment 1 has
    // c1 = P1 + k(P2 - P0) = (15, 0.5) -> (15, 1) and c2 = P2 - k(P2 - P1) = (17.5, 1.5) ->
    // (18, 2). Reversed, each segment's control points swap.
    const std::vector<QPointF> three{QPointF(0, 0), QPointF(10, 0), QPointF(20, 2)};
    const std::vector<Element> smooth = elements(
        bezierPathWithSmoothedLineFromPoints(QVector<QPointF>(three.begin(), three.end()), 0.25f));
    ASSERT_EQ(smooth.size(), 3u);
    EXPECT_EQ(smooth[0].end, QPointF(20, 2));
    EXPECT_EQ(smooth[1].end, QPointF(10, 0));
    // The old segment 1 now comes first and runs from (20, 2) to (10, 0), so its c2 of (18, 2) has
    // become c1.
    EXPECT_EQ(smooth[1].c1, QPointF(18, 2));
    EXPECT_EQ(smooth[1].c2, QPointF(15, 1));
    EXPECT_EQ(smooth[2].end, QPointF(0, 0));
    // The sign matters here: -0.5 has to become -1. Rounding with floor(v + 0.5) would give 0 and
    // only show up for negative coordinates.
    EXPECT_EQ(smooth[2].c1, QPointF(5, -1));
    EXPECT_EQ(smooth[2].c2, QPointF(3, 0));
}

TEST(ShapeBuilders, ZeroAreaRectanglesGiveFiniteDegeneratePaths) {
    // Width and height are zero together and one at a time, so that a division by either one, or
    // by a length derived from it, would surface as a value that is not finite.
    for (const QRectF& r : {QRectF(5, 5, 0, 0), QRectF(5, 5, 0, 40), QRectF(5, 5, 40, 0)}) {
        const QPointF cp(0.7, 0.7);
        for (const BezierPath& p :
             {bezierPathWithRoundedRect(r, cp), bezierPathWithArrowInRect(r, cp),
              bezierPathWithDoubleEndedArrowInRect(r, cp), bezierPathWithCurvyArrowInRect(r, cp),
              bezierPathWithNoteInRect(r, cp), bezierPathWithPowInRect(r),
              bezierPathWithCloudInRect(r), bezierPathWithBasicThoughtBubbleInRect(r),
              bezierPathWithBasicSpeechBubble2InRect(r), bezierPathWithBasicTextArrow1InRect(r),
              bezierPathWithBasicTextArrow2InRect(r)}) {
            EXPECT_TRUE(allFinite(p)) << r.width() << "x" << r.height();
            // QRectF::isNull() holds only when both sides are zero. A rectangle with one side left
            // can still give a path with some extent, so the size check is limited to the first
            // case.
            if (r.isNull()) {
                EXPECT_FALSE(hasNonZeroSize(p));
            }
        }
    }
}

TEST(PathGeometry, ReversalAppendAndMirrors) {
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    path.lineTo(QPointF(10, 0));
    // curveTo() takes the end point first and then the two control points, unlike
    // QPainterPath::cubicTo(), which takes the end last.
    path.curveTo(QPointF(20, 10), QPointF(15, 0), QPointF(20, 5));
    path.moveTo(QPointF(50, 50));
    path.lineTo(QPointF(60, 50));
    path.setLineWidth(3);
    const BezierPath back = path.reversed();
    EXPECT_EQ(back.lineWidth(), 3);
    const std::vector<Element> e = elements(back);
    ASSERT_EQ(e.size(), 5u);
    // Each subpath is reversed on its own and their order is kept: the first now starts at (20,
    // 10), the second at (60, 50).
    EXPECT_EQ(e[0].end, QPointF(20, 10));
    EXPECT_EQ(e[1].kind, Element::Curve);
    EXPECT_EQ(e[1].end, QPointF(10, 0));
    EXPECT_EQ(e[1].c1, QPointF(20, 5));
    EXPECT_EQ(e[1].c2, QPointF(15, 0));
    EXPECT_EQ(e[2].end, QPointF(0, 0));
    EXPECT_EQ(e[3].kind, Element::Move);
    EXPECT_EQ(e[3].end, QPointF(60, 50));
    EXPECT_EQ(back.reversed(), path);

    BezierPath target;
    target.moveTo(QPointF(-5, -5));
    // With its first move gone, the appended path continues from the target's current point, so
    // its first line runs from (-5, -5) to (10, 0).
    BezierPathGeometry::appendWithoutInitialMove(target, path);
    EXPECT_EQ(elements(target).size(), 5u) << "the first move is dropped, the second kept";
    EXPECT_EQ(elements(target)[1].end, QPointF(10, 0));

    // An empty path also answers (0, 0), so callers cannot tell it from a path that really starts
    // at the origin, as `path` does.
    EXPECT_EQ(BezierPathGeometry::firstPoint(BezierPath()), QPointF(0, 0));
    EXPECT_EQ(BezierPathGeometry::firstPoint(path), QPointF(0, 0));
    // Mirrors about x = 5, so 10 becomes 0. The centre's y of 99 must have no effect.
    const BezierPath mirrored = BezierPathGeometry::mirroredLeftRight(path, QPointF(5, 99));
    EXPECT_EQ(points(mirrored)[1], QPointF(0, 0));
    const BezierPath flipped = BezierPathGeometry::mirroredTopToBottom(path);
    EXPECT_EQ(points(flipped)[0], QPointF(0, 50)) << "bounds 0...50 in y";
    // The centre of `box` is (110, 70). Half the size is 100 x 50, which puts the origin at (60,
    // 45).
    const BezierPath half = BezierPathGeometry::scaledAboutCentre(BezierPath::withRect(box), 0.5);
    EXPECT_EQ(half.bounds(), QRectF(60, 45, 100, 50));
}

TEST(PathGeometry, TangentArcsBetweenTwoLines) {
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    // The first point is the corner and the second only gives the direction after it. The path
    // ends where the arc touches the second line, not at that second point.
    path.appendArcFromPoint(QPointF(10, 0), QPointF(10, 10), 4);
    // Tangent to y = 0 at (6, 0) and to x = 10 at (10, 4), turning left (counter-clockwise).
    EXPECT_TRUE(near(points(path)[1], QPointF(6, 0)));
    EXPECT_TRUE(near(path.currentPoint(), QPointF(10, 4), 1e-9));
    EXPECT_NEAR(path.bounds().bottom(), 4, 1e-9);
    EXPECT_NEAR(path.bounds().right(), 10, 1e-9);
    // The arc bulges towards the corner: its midpoint is 4 - 4/sqrt(2) from each line.
    EXPECT_TRUE(path.path().intersects(QRectF(8.7, 1.1, 0.2, 0.2)));

    BezierPath right;
    right.moveTo(QPointF(0, 0));
    right.appendArcFromPoint(QPointF(10, 0), QPointF(10, -10), 4);
    EXPECT_TRUE(near(right.currentPoint(), QPointF(10, -4), 1e-9)) << "turning right";

    // Collinear points and a zero radius give the line to the corner.
    for (const auto& [toward, radius] :
         {std::pair{QPointF(20, 0), 4.0}, std::pair{QPointF(10, 10), 0.0},
          std::pair{QPointF(10, 0), 4.0}}) {
        BezierPath p;
        p.moveTo(QPointF(0, 0));
        // In the third case the target is the corner itself, so the second line has no direction.
        // The comparison is exact: just the corner, without a zero-length arc after it.
        p.appendArcFromPoint(QPointF(10, 0), toward, radius);
        EXPECT_EQ(points(p), (std::vector<QPointF>{QPointF(0, 0), QPointF(10, 0)}));
    }
}
