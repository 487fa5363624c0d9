// The canvas's snapping search over many objects: neighbours level with the moving object,
// equal spacing against them and the canvas edges, the guides' geometry, and the steps a
// drag takes while snaps hold it.
#include "CanvasTestSupport.h"

#include "QuorbitEditor/CanvasGeometry/DragSnapping.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/CanvasGeometry/SnapTargets.h"

#include <random>

namespace {

using Objects = QList<std::shared_ptr<ResizableKnobControl>>;
const QSizeF kCanvas(1000, 500);

TEST(NeighbourSnap, EqualSpacingToTheNeighboursGap) {
    // A and B in one row, 50 apart; C, 100 wide, comes from the right.
    const auto a = makeBox(0, 100), b = makeBox(150, 250), c = makeBox(302, 402);
    const auto snap = c->bestSnapWithObjects(Objects{a, b}, true, kCanvas);
    ASSERT_TRUE(snap);
    EXPECT_TRUE(snap->isSpacingSnap());
    EXPECT_EQ(snap->location(), 300);
    EXPECT_EQ(snap->snapDelta(), -2);
    // Two 50-unit lines 10 below B, each with its end bars.
    const auto lines = snap->snapIndicatorPathInRect(QRectF(0, 0, 1000, 500), 1);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0].line, QLineF(100, -10, 150, -10));
    EXPECT_EQ(lines[3].line, QLineF(250, -10, 300, -10));
    EXPECT_EQ(lines[1].line, QLineF(100.5, -2, 100.5, -18)) << "a bar half a unit inside";
    EXPECT_EQ(lines[2].line, QLineF(149.5, -18, 149.5, -2));
    for (int i : {1, 2, 4, 5}) {
        EXPECT_EQ(lines[i].line.length(), 16);
        EXPECT_EQ(lines[i].width, 1);
    }
}

TEST(NeighbourSnap, TheCanvasEdgeStandsInForAMissingNeighbour) {
    const auto b = makeBox(150, 250), c = makeBox(402, 502);
    const auto snap = c->bestSnapWithObjects(Objects{b}, true, kCanvas);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->location(), 400);
    // And from the other side: the far edge at the canvas width.
    const auto d = makeBox(800, 900), e = makeBox(598, 698);
    const auto before = e->bestSnapWithObjects(Objects{d}, true, kCanvas);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->location(), 700) << "d's gap to the edge at 1000 is 100";
}

TEST(NeighbourSnap, EqualDistancesKeepTheEarlierObject) {
    const auto c = makeBox(100, 120), left = makeBox(57, 97), right = makeBox(123, 163);
    const auto first = c->bestSnapWithObjects(Objects{left, right}, true, kCanvas);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->location(), 97);
    const auto second = c->bestSnapWithObjects(Objects{right, left}, true, kCanvas);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->location(), 123);
}

TEST(NeighbourSnap, OnlyObjectsLevelWithItAndApartAreNeighbours) {
    const auto c = makeBox(100, 200, 50, 80);
    const auto touching = makeBox(0, 40, 80, 120); // its bottom is c's top
    const auto overlapping = makeBox(60, 150, 50, 80);
    const auto above = makeBox(10, 90, 100, 120);
    c->findLeadingObject(Objects{above, overlapping, touching}, true);
    EXPECT_EQ(c->leadingObject(), touching);
    c->findLeadingObject(Objects{overlapping, above}, true);
    EXPECT_EQ(c->leadingObject(), nullptr);
    EXPECT_TRUE(c->isInHorizontalShadow(*touching));
    EXPECT_FALSE(c->isInHorizontalShadow(*above));
    EXPECT_TRUE(c->isInVerticalShadow(*overlapping));
}

// The targets gathered once for a drag answer what the search over the whole list answers,
// on a screenshot's grid of like objects (alignment and equal spacing everywhere) and strays,
// for a moved object anywhere, held back by a snap or not.
TEST(NeighbourSnap, TargetsGatheredOnceAnswerAsTheWholeListDoes) {
    std::minstd_rand next(68);
    Objects objects;
    // All of them in the lower left quarter, so that a box moved far from them snaps to nothing.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 6; ++column) {
            const double x = 20 + column * 80 + (column % 5 == 4 ? 3 : 0), y = 10 + row * 45;
            objects.append(makeBox(x, x + 50, y, y + 25));
        }
    for (int i = 0; i < 40; ++i) {
        const double x = next() % 440, y = next() % 200;
        objects.append(makeBox(x, x + 4 + next() % 50, y, y + 4 + next() % 30));
    }
    const SnapTargets targets(objects);
    int aligned = 0, spaced = 0, none = 0;
    for (int i = 0; i < 800; ++i) {
        // Every other box as a grid object just beside its place or beyond the last column.
        const bool inGrid = i % 2 == 1;
        const double x =
            inGrid ? 20 + double(next() % 8) * 80 + double(int(next() % 9) - 4) : next() % 980;
        const double y =
            inGrid ? 10 + double(next() % 5) * 45 + double(int(next() % 5) - 2) : next() % 490;
        const double w = inGrid ? 50 : 10 + next() % 60, h = inGrid ? 25 : 10 + next() % 30;
        const QPointF offset(double(int(next() % 9) - 4), double(int(next() % 9) - 4));
        const auto whole = makeBox(x, x + w, y, y + h), gathered = makeBox(x, x + w, y, y + h);
        whole->setSnappingOffset(offset);
        gathered->setSnappingOffset(offset);
        for (const bool isX : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "box " << x << "," << y << " " << w << "x" << h << (isX ? " x" : " y"));
            const auto expected = whole->bestSnapWithObjects(objects, isX, kCanvas);
            const auto got = targets.bestSnap(*gathered, isX, kCanvas);
            ASSERT_EQ(got.has_value(), expected.has_value());
            if (!expected) {
                ++none;
                continue;
            }
            EXPECT_EQ(got->targetObject(), expected->targetObject());
            EXPECT_EQ(got->location(), expected->location());
            EXPECT_EQ(got->snapDelta(), expected->snapDelta());
            EXPECT_EQ(got->isSpacingSnap(), expected->isSpacingSnap());
            ++(expected->isSpacingSnap() ? spaced : aligned);
        }
    }
    // Every kind of answer came up.
    EXPECT_GT(aligned, 100);
    EXPECT_GT(spaced, 10);
    EXPECT_GT(none, 100);
}

TEST(SnapGuides, WidthsOnTheEdgeAndInTheMiddle) {
    const QRectF canvas(0, 0, 400, 300);
    const auto object = makeBox(0, 10), edge = makeBox(0, 5);
    struct Case {
        double target, zoom, width;
    };
    for (const Case& c : {Case{0, 1, 2}, Case{0, 0.5, 4}, Case{400, 2, 2}, Case{120, 1, 1},
                          Case{120, 0.5, 2}, Case{120, 4, 1}}) {
        const ObjectSnap snap(*object, *edge, 3, c.target, true);
        const auto lines = snap.snapIndicatorPathInRect(canvas, c.zoom);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].width, c.width) << c.target << " at " << c.zoom;
        EXPECT_EQ(lines[0].line, QLineF(c.target, 0, c.target, 300)) << "across the canvas";
    }
    const ObjectSnap horizontal(*object, *edge, 3, 300, false);
    EXPECT_EQ(horizontal.snapIndicatorPathInRect(canvas, 1).first().line, QLineF(0, 300, 400, 300));
}

TEST(DragSnapStep, ALongStepReleasesAHeldSnapInEitherDirection) {
    struct Case {
        QPointF step, moved;
    };
    // The snap holds back 3 units on x; the targets are far away.
    const Objects far{makeBox(900, 950, 900, 950)};
    for (const Case& c : {Case{{12, 0}, {15, 0}}, Case{{-12, 0}, {-9, 0}}, Case{{0, -12}, {3, -12}},
                          Case{{0, 10}, {3, 10}}}) {
        auto proxy = makeBox(0, 20);
        proxy->setSnappingOffset(QPointF(3, 0));
        const auto out =
            DragSnapping::adjustDelta(*proxy, QRectF(0, 0, 20, 20), c.step, far, true, kCanvas);
        EXPECT_EQ(out.value, c.moved) << c.step.x() << "," << c.step.y();
        EXPECT_TRUE(out.snapLinesOff);
        EXPECT_EQ(proxy->snappingOffset(), QPointF());
    }
}

TEST(DragSnapStep, ASnapHoldsBackTheMotionUntilItLetsGo) {
    const Objects targets{makeBox(22, 40, 300, 320)};
    auto proxy = makeBox(0, 20, 0, 20);
    // 2 units short of the target's left edge: a step of 1 goes the whole way.
    auto out = DragSnapping::adjustDelta(*proxy, QRectF(0, 0, 20, 20), QPointF(1, 0), targets, true,
                                         kCanvas);
    ASSERT_TRUE(out.xSnap);
    EXPECT_EQ(out.value, QPointF(2, 0));
    EXPECT_EQ(proxy->snappingOffset(), QPointF(-1, 0));
    // Sitting on the edge, a step of 2 more is held back.
    out = DragSnapping::adjustDelta(*proxy, QRectF(2, 0, 20, 20), QPointF(2, 0), targets, true,
                                    kCanvas);
    ASSERT_TRUE(out.xSnap);
    EXPECT_EQ(out.value, QPointF(0, 0));
    EXPECT_EQ(proxy->snappingOffset(), QPointF(1, 0));
    // Without snapping the step is taken as it is and the held-back motion dropped.
    out = DragSnapping::adjustDelta(*proxy, QRectF(2, 0, 20, 20), QPointF(2, 0), targets, false,
                                    kCanvas);
    EXPECT_EQ(out.value, QPointF(2, 0));
    EXPECT_TRUE(out.snapLinesOff);
}

TEST(DragSnapStep, ADraggedPointLandsOnTheSnapAndKeepsTheRest) {
    const Objects targets{makeBox(50, 80, 200, 260)};
    auto object = makeBox(0, 10, 0, 10);
    auto out =
        DragSnapping::adjustPoint(*object, QPointF(52, 120), QPointF(51, 118), targets, true);
    ASSERT_TRUE(out.xSnap);
    EXPECT_FALSE(out.ySnap);
    EXPECT_EQ(out.value, QPointF(50, 120));
    EXPECT_EQ(object->snappingOffset(), QPointF(2, 0));
    out = DragSnapping::adjustPoint(*object, QPointF(52, 120), QPointF(51, 118), targets, false);
    EXPECT_EQ(out.value, QPointF(52, 120));
    EXPECT_EQ(object->snappingOffset(), QPointF());
}

} // namespace
