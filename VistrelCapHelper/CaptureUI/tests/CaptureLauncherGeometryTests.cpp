#include "VistrelCapHelper/CaptureUI/CaptureLauncherController.h"
#include "VistrelCapHelper/CaptureUI/CaptureLauncherGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace CaptureLauncherGeometry;

// A 1440 × 900 screen with a 25-point panel at its top, and one beside it whose right edge a
// 70-point dock takes.
const Screen kFirst{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)};
const Screen kSecond{QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1850, 1080)};

TEST(CaptureLauncherGeometry, ANewWindowSitsAtTheRightEdge225PointsBelowTheTopAndTheSideFollowsIt) {
    EXPECT_EQ(defaultLocation(kFirst), QPointF(1352, 650));
    EXPECT_EQ(orientationForPoint(defaultLocation(kFirst), kFirst), Right);
    // A panel down the right edge: the left edge instead.
    const Screen narrowed{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1400, 875)};
    EXPECT_EQ(defaultLocation(narrowed), QPointF(0, 650));
    EXPECT_EQ(orientationForPoint(defaultLocation(narrowed), narrowed), Left);
}

TEST(CaptureLauncherGeometry,
     ValidationDocksAtTheSidesEdgeSwitchesSidesForAPanelAndResetsAnOffScreenWindow) {
    struct Case {
        QRectF frame;
        Orientation orientation;
        QRectF expected;
        Orientation expectedOrientation;
        bool reset;
    };
    const QList<Screen> screens{kFirst, kSecond};
    const Case cases[] = {
        {QRectF(1000, 300, 88, 240), Right, QRectF(1352, 300, 88, 240), Right, false},
        {QRectF(300, 300, 88, 240), Left, QRectF(0, 300, 88, 240), Left, false},
        {QRectF(300, 300, 88, 240), Unset, QRectF(1352, 300, 88, 240), Unset, false},
        // The second screen's right edge is a dock's: the window goes to its left edge.
        {QRectF(3000, 300, 88, 240), Right, QRectF(1440, 300, 88, 240), Left, false},
        // Once on no screen (a monitor unplugged): the default place, its top no higher than
        // the visible frame's (875 - 240).
        {QRectF(5000, 300, 88, 200), Left, QRectF(1352, 650, 88, 200), Right, true},
        {QRectF(5000, 300, 88, 240), Left, QRectF(1352, 635, 88, 240), Right, true},
        {QRectF(-50, 300, 88, 240), Left, QRectF(1352, 635, 88, 240), Right, true},
        // Folded to the tab, or with the other-captures menu open, it still ends at the edge.
        {QRectF(5000, 300, 10, 240), Right, QRectF(1430, 635, 10, 240), Right, true},
        {QRectF(5000, 300, 246, 240), Right, QRectF(1194, 635, 246, 240), Right, true},
    };
    for (const Case& c : cases) {
        const Validated v = validate(c.frame, c.orientation, screens);
        EXPECT_EQ(v.frame, c.expected) << c.frame.x();
        EXPECT_EQ(v.orientation, c.expectedOrientation) << c.frame.x();
        EXPECT_EQ(v.reset, c.reset) << c.frame.x();
    }
}

TEST(CaptureLauncherGeometry, DraggingDocksWithinOnePercentOfTheEdgeOfThePointersHalf) {
    const QRectF visible = kFirst.visibleFrame; // 1 % is 14.4 points
    struct Case {
        QRectF frame;
        QPointF pointer;
        Orientation current;
        Orientation expected;
    };
    const Case cases[] = {
        {QRectF(14, 300, 110, 240), {60, 400}, Floating, Left},
        {QRectF(15, 300, 110, 240), {60, 400}, Floating, Floating},
        {QRectF(-30, 300, 110, 240), {20, 400}, Floating, Left},
        // The right edge: a floating frame counts 18 points further left.
        {QRectF(1344, 300, 110, 240), {1400, 400}, Floating, Right},
        {QRectF(1330, 300, 110, 240), {1400, 400}, Floating, Floating},
        {QRectF(1352, 300, 88, 240), {1400, 400}, Right, Right},
        {QRectF(700, 300, 110, 240), {800, 400}, Right, Floating},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orientationForDrag(c.frame, c.pointer, visible, c.current), c.expected)
            << c.frame.x();
    EXPECT_EQ(orientationForRelease({719, 10}, visible), Left);
    EXPECT_EQ(orientationForRelease({720, 10}, visible), Right);
}

TEST(CaptureLauncherGeometry, FramesKeepTheirEdgeWidenForTheMenuAndStayInsideTheVisibleFrame) {
    const QRectF visible = kFirst.visibleFrame;
    // Docked right with the other-captures menu open: 246 points, still ending at the edge.
    EXPECT_EQ(frameOnScreen(QRectF(1352, 300, 88, 240), Right, visible, true, kOtherCapturesWidth),
              QRectF(1194, 300, 246, 240));
    EXPECT_EQ(frameOnScreen(QRectF(500, 300, 88, 240), Left, visible, true, 0),
              QRectF(0, 300, 88, 240));
    // Floating takes the floating width; a y past the top comes back inside.
    EXPECT_EQ(frameOnScreen(QRectF(500.4, 800, 88, 240), Floating, visible, false, 0),
              QRectF(500, 635, 110, 240));
    EXPECT_EQ(frameOnScreen(QRectF(500, -40, 88, 240), Left, visible, false, 0),
              QRectF(0, 0, 88, 240));

    // A collapse to the tab keeps the edge; the tab shows late in a collapse, hides early in
    // an expansion, and never shows while floating.
    EXPECT_EQ(resizedFrame(QRectF(1352, 300, 88, 240), kCollapsedWidth, Right, visible),
              QRectF(1430, 300, 10, 240));
    EXPECT_EQ(resizedFrame(QRectF(0, 300, 88, 240), kCollapsedWidth, Left, visible),
              QRectF(0, 300, 10, 240));
    EXPECT_FALSE(tabHidden(Collapsed, Right, 26));
    EXPECT_TRUE(tabHidden(Collapsed, Right, 27));
    EXPECT_FALSE(tabHidden(Expanded, Left, 15));
    EXPECT_TRUE(tabHidden(Expanded, Left, 16));
    EXPECT_TRUE(tabHidden(Collapsed, Floating, 10));
}

TEST(CaptureLauncherGeometry, TheStoredOriginReadsBackAndDamagedTextCountsAsNone) {
    EXPECT_EQ(CaptureLauncherController::stringFromPoint({1352, 650.5}), "{1352, 650.5}");
    struct Case {
        QString text;
        std::optional<QPointF> point;
    };
    const Case cases[] = {
        {"{1352, 650.5}", QPointF(1352, 650.5)},
        {" {-20,4} ", QPointF(-20, 4)},
        {"", std::nullopt},
        {"{12}", std::nullopt},
        {"{a, b}", std::nullopt},
        {"1352, 650", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureLauncherController::pointFromString(c.text), c.point)
            << c.text.toStdString();
}

} // namespace
