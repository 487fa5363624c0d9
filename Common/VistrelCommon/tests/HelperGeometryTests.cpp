/*
 * Pins down the geometry helpers with worked numbers: snapping a drag to fixed directions, zoom
 * and rounding, fitting sizes into boxes, hit tests and flipping. The helpers are called as plain
 * functions that return new values, so nearly every test is a list of inputs and expected results.
 * Empty rectangles, equal points and zero sizes are included, since those are the inputs where a
 * division or a direction has no meaning. Only the flipping test depends on its surroundings, as
 * it needs a screen.
 */
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "PathTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

// Horizontal and vertical snaps drop the other coordinate, so (10, 40) becomes (0, 40) and gets
// shorter. Diagonal snaps keep the length: (40, 38) is about 55.17 long and becomes about (39.01,
// 39.01). Near the origin the diagonals are not offered: (10, 5) lies at about 26.6 degrees,
// nearer to 45 than to 0, yet goes to (10, 0).
TEST(HelperGeometry, ShiftDragSnapsToEightOrFourDirections) {
    struct Case {
        QPointF current, expected;
    } cases[] = {
        {QPointF(10, 40), QPointF(0, 40)},  // |dy| > 30: eight directions, near 76 degrees
        {QPointF(10, 5), QPointF(10, 0)},   // close by: horizontal or vertical
        {QPointF(5, 20), QPointF(0, 20)},   // close by, steep: vertical
        {QPointF(-40, 2), QPointF(-40, 0)}, // far, to the left
        {QPointF(40, 38),
         QPointF(std::sqrt((1600.0f + 1444.0f) * 0.5f), std::sqrt((1600.0f + 1444.0f) * 0.5f))},
        {QPointF(-35, -33),
         QPointF(-std::sqrt((1225.0f + 1089.0f) * 0.5f), -std::sqrt((1225.0f + 1089.0f) * 0.5f))},
    };
    for (const Case& c : cases) {
        // The tolerance of 1e-4 leaves room for single-precision arithmetic, which the expected
        // diagonals use as well.
        const QPointF got = VistrelHelpers::adjustCurrentPoint(c.current, QPointF(0, 0), true);
        EXPECT_TRUE(PathTestSupport::near(got, c.expected, 1e-4))
            << c.current.x() << ", " << c.current.y() << " -> " << got.x() << ", " << got.y();
    }
    // Without the last argument set, the point comes back unchanged, although the same point snaps
    // to (0, 40) above.
    EXPECT_EQ(VistrelHelpers::adjustCurrentPoint(QPointF(10, 40), QPointF(0, 0), false),
              QPointF(10, 40));
    const QPointF diagonal = VistrelHelpers::constrainPointTo8Directions(QPointF(10, 9), QPointF());
    // The squared length is 100 + 81 = 181, and the square root of half of it is about 9.513.
    EXPECT_NEAR(diagonal.x(), 9.513, 1e-3);
    EXPECT_EQ(diagonal.x(), diagonal.y());
    // Relative to an origin elsewhere, and onto the lower-right diagonal.
    const QPointF lowerRight =
        VistrelHelpers::constrainPointTo8Directions(QPointF(110, 91), QPointF(100, 100));
    // The offset from the origin is (10, -9). It is snapped on its own and then added back to 100,
    // which gives about (109.513, 90.487).
    EXPECT_NEAR(lowerRight.x(), 100 + 9.513, 1e-3);
    EXPECT_NEAR(lowerRight.y(), 100 - 9.513, 1e-3);
    // No drag at all: the angle 0 is horizontal and keeps the point.
    EXPECT_EQ(VistrelHelpers::constrainPointTo8Directions(QPointF(3, 3), QPointF(3, 3)),
              QPointF(3, 3));
}

TEST(HelperGeometry, ZoomScalingAndRounding) {
    for (const auto& [amount, zoom] :
         {std::pair{-1.0, 0.1}, std::pair{-0.5, 0.55}, std::pair{0.0, 1.0}, std::pair{0.5, 4.5},
          std::pair{1.0, 8.0}})
        EXPECT_NEAR(VistrelHelpers::zoomForInternalZoomAmount(amount), zoom, 1e-12) << amount;

    // Position and size are rounded separately, not the edges. The right edge at 0.5 + 2.5 = 3
    // therefore moves to 1 + 3 = 4.
    EXPECT_EQ(VistrelHelpers::integralRect(QRectF(0.5, 1.5, 2.5, 3.49)), QRectF(1, 2, 3, 3));
    // Halves round away from zero, so -2.5 becomes -3 and not -2.
    EXPECT_EQ(VistrelHelpers::integralPoint(QPointF(-2.5, -0.4)), QPointF(-3, 0));
    // 2.4999999 is 2.5 once in single precision, and rounds up.
    EXPECT_EQ(VistrelHelpers::integralPoint(QPointF(2.49999999, 0)), QPointF(3, 0));
    EXPECT_EQ(VistrelHelpers::scaleRect(QRectF(1, 2, 3, 4), 2), QRectF(2, 4, 6, 8));
    // With two factors the first scales x and width and the second y and height. The origin is
    // scaled along with the size.
    EXPECT_EQ(VistrelHelpers::scaleRect(QRectF(1, 2, 3, 4), 2, 3), QRectF(2, 6, 6, 12));
    EXPECT_EQ(VistrelHelpers::scaleRects({QRectF(1, 1, 1, 1), QRectF(0, 2, 4, 4)}, 0.5),
              (QVector<QRectF>{QRectF(0.5, 0.5, 0.5, 0.5), QRectF(0, 1, 2, 2)}));
    EXPECT_EQ(VistrelHelpers::scaleSize(QSizeF(3, 4), 2), QSizeF(6, 8));
    EXPECT_EQ(VistrelHelpers::scalePoint(QPointF(3, 4), -1), QPointF(-3, -4));
    EXPECT_EQ(VistrelHelpers::movePoints({QPointF(0, 0), QPointF(1, 2)}, QPointF(5, -5)),
              (QVector<QPointF>{QPointF(5, -5), QPointF(6, -3)}));
}

TEST(HelperGeometry, FittingSizesIntoRectangles) {
    const QRectF box(0, 0, 400, 400);
    struct Case {
        QSizeF size;
        QRectF expected;
    } cases[] = {
        {QSizeF(100, 50), QRectF(150, 175, 100, 50)}, // smaller: kept, centred
        {QSizeF(800, 400), QRectF(0, 100, 400, 200)}, // wider: shrunk to the width
        {QSizeF(200, 800), QRectF(150, 0, 100, 400)}, // taller: shrunk to the height
        {QSizeF(0, 50), QRectF(200, 175, 0, 50)},     // no area: no aspect to keep
        {QSizeF(600, 0), QRectF(0, 200, 400, 0)},     {QSizeF(0, 0), QRectF(200, 200, 0, 0)},
    };
    // Sizes are only ever shrunk, with the aspect kept, and then centred. 800 by 400 needs the
    // factor 0.5, becomes 400 by 200 and leaves 100 above and below. With a zero side there is no
    // ratio to use, so each side is limited by itself: 600 by 0 becomes 400 by 0.
    for (const Case& c : cases)
        EXPECT_EQ(VistrelHelpers::constrainSize(c.size, box), c.expected)
            << c.size.width() << "x" << c.size.height();
    // A box without area must give a zero size and not an infinity or NaN from dividing by its
    // sides.
    const QRectF intoNothing = VistrelHelpers::constrainSize(QSizeF(100, 50), QRectF(5, 5, 0, 0));
    EXPECT_TRUE(std::isfinite(intoNothing.width()) && std::isfinite(intoNothing.height()));
    EXPECT_EQ(intoNothing.size(), QSizeF(0, 0));
    EXPECT_EQ(VistrelHelpers::constrainSize(QSizeF(800, 400), QSizeF(400, 400)), QSizeF(400, 200));
}

TEST(HelperGeometry, PointsRectanglesAndPolygons) {
    const QVector<QRectF> rects{QRectF(0, 0, 10, 10), QRectF(20, 20, 5, 5)};
    EXPECT_TRUE(VistrelHelpers::isPointInAnyRect(QPointF(0, 0), rects)) << "minimum edge inside";
    EXPECT_FALSE(VistrelHelpers::isPointInAnyRect(QPointF(10, 5), rects)) << "maximum outside";
    EXPECT_TRUE(VistrelHelpers::isPointInAnyRect(QPointF(24.9, 20), rects));
    // An empty rectangle contains nothing, not even its own corner, because the minimum and the
    // excluded maximum coincide.
    EXPECT_FALSE(VistrelHelpers::isPointInAnyRect(QPointF(5, 5), {QRectF(5, 5, 0, 0)}));
    EXPECT_FALSE(VistrelHelpers::isPointInAnyRect(QPointF(5, 5), {}));

    EXPECT_EQ(VistrelHelpers::midpointBetween(QPointF(0, 0), QPointF(4, -2)), QPointF(2, -1));
    // The difference is (3, 4) with length 5, and dividing by it gives (0.6, 0.8).
    EXPECT_EQ(VistrelHelpers::parallelUnitVectorFrom(QPointF(1, 1), QPointF(4, 5)),
              QPointF(0.6, 0.8));
    EXPECT_EQ(VistrelHelpers::parallelUnitVectorFrom(QPointF(1, 1), QPointF(1, 1)), QPointF(0, 0))
        << "equal points have no direction";

    // The corners are fixed fractions of the rectangle: 75 is three quarters of the width, 50 half
    // of it, and 20 half the height. A zero or negative side gives no points at all.
    EXPECT_EQ(VistrelHelpers::polygonPointsInRect(QRectF(0, 0, 100, 40)),
              (QVector<QPointF>{QPointF(0, 0), QPointF(75, 0), QPointF(75, 20), QPointF(100, 20),
                                QPointF(100, 40), QPointF(50, 40)}));
    EXPECT_TRUE(VistrelHelpers::polygonPointsInRect(QRectF(0, 0, 0, 40)).isEmpty());
    EXPECT_TRUE(VistrelHelpers::polygonPointsInRect(QRectF(0, 0, 10, -1)).isEmpty());

    // The size grows by 2 while the top left corner stays, and the result is cut to the bounds.
    // The right edge would reach 32 but stops at 31, giving a width of 21, while the bottom has
    // room for the full 22.
    EXPECT_EQ(VistrelHelpers::expandRectToIncludeBottomRightPoint(QRectF(10, 10, 20, 20),
                                                                  QRectF(0, 0, 31, 100), 2),
              QRectF(10, 10, 21, 22));
    // A rectangle wholly outside the bounds has nothing left after the cut and comes back empty.
    EXPECT_TRUE(VistrelHelpers::expandRectToIncludeBottomRightPoint(QRectF(200, 200, 5, 5),
                                                                    QRectF(0, 0, 100, 100), 2)
                    .isEmpty());
}

TEST(HelperGeometry, FlippingUsesTheFirstScreensHeight) {
    // Must stop the test when there is no screen, since first() on an empty list is not allowed.
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    const double H = std::trunc(QGuiApplication::screens().first()->geometry().height());
    // The new top is the screen height less the old bottom edge, 10 + 30 = 40. The x position and
    // the size do not change.
    EXPECT_EQ(VistrelHelpers::flippedRect(QRectF(0, 10, 20, 30)), QRectF(0, H - 40, 20, 30));
}
