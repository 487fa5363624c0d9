/*
 * Checks aligning and evenly distributing objects by comparing their rotated bounding boxes with
 * worked-out positions. Several objects align to the union of their boxes, a single one to the
 * canvas. The calls move the objects in place, so the table-driven tests build new ones for every
 * row. Results are read back in list order, whatever order the objects have on the canvas.
 */
#include "CanvasTestSupport.h"

#include "QuorbitEditor/CanvasGeometry/ObjectAlignmentController.h"

using Align = ObjectAlignmentController;

namespace {

const QRectF canvas(0, 0, 800, 600);

QList<double> lefts(const Align::Objects& objects) {
    QList<double> out;
    for (const auto& o : objects)
        out << o->rotatedBoundingBox().x();
    return out;
}

// Rectangles grow upwards, so y() is the bottom edge.
QList<double> bottoms(const Align::Objects& objects) {
    QList<double> out;
    for (const auto& o : objects)
        out << o->rotatedBoundingBox().y();
    return out;
}

} // namespace

TEST(Alignment, ReferenceRectangle) {
    // No objects give an empty rectangle, not the canvas.
    EXPECT_EQ(Align::rotatedBoundingBoxOfObjects({}, canvas), QRectF());
    EXPECT_EQ(Align::rotatedBoundingBoxOfObjects({makeBox(10, 20)}, canvas), canvas);
    // A flat line still counts in the union.
    EXPECT_EQ(Align::rotatedBoundingBoxOfObjects({makeBox(10, 20, 5, 5), makeBox(30, 40, 50, 60)},
                                                 canvas),
              QRectF(10, 5, 30, 55));
}

TEST(Alignment, FractionalLeftEdgesEndEqual) {
    // Left edges 10.7, 20.2, 35.9: every object ends at the leftmost edge, the first stays.
    const Align::Objects objects = {makeBox(10.7, 20.7, 0, 10), makeBox(20.2, 50.2, 20, 30),
                                    makeBox(35.9, 40.9, 40, 50)};
    // The first object already sits at the reference edge and must not move. The others get there
    // by floating-point arithmetic, hence the small tolerance below.
    const QList<QPointF> firstBefore = objects[0]->points();
    Align::alignHorizontalLeft(objects, canvas);
    EXPECT_EQ(objects[0]->points(), firstBefore);
    for (double left : lefts(objects))
        EXPECT_NEAR(left, 10.7, 1e-12);
    // Only x changes.
    EXPECT_EQ(bottoms(objects), (QList<double>{0, 20, 40}));
}

TEST(Alignment, SeveralObjects) {
    auto make = [] {
        return Align::Objects{makeBox(10, 110, 0, 40), makeBox(50, 80, 100, 120),
                              makeBox(200, 260, 30, 90)};
    };
    // The axis that is not aligned repeats its starting values. For "center" the middle of the
    // union is (10 + 260) / 2 = 135, so widths 100, 30 and 60 start at 85, 120 and 105; for
    // "middle" it is 60, and heights 40, 20 and 60 start at 40, 50 and 30.
    struct Case {
        const char* name;
        void (*align)(const Align::Objects&, const QRectF&);
        QList<double> lefts, bottoms;
    };
    // The union is (10, 0)-(260, 120).
    const Case cases[] = {
        {"left", &Align::alignHorizontalLeft, {10, 10, 10}, {0, 100, 30}},
        {"center", &Align::alignHorizontalCenter, {85, 120, 105}, {0, 100, 30}},
        {"right", &Align::alignHorizontalRight, {160, 230, 200}, {0, 100, 30}},
        {"bottom", &Align::alignVerticalBottom, {10, 50, 200}, {0, 0, 0}},
        {"middle", &Align::alignVerticalMiddle, {10, 50, 200}, {40, 50, 30}},
        {"top", &Align::alignVerticalTop, {10, 50, 200}, {80, 100, 60}},
    };
    for (const Case& c : cases) {
        const Align::Objects objects = make();
        c.align(objects, canvas);
        EXPECT_EQ(lefts(objects), c.lefts) << c.name;
        EXPECT_EQ(bottoms(objects), c.bottoms) << c.name;
    }
}

TEST(Alignment, SingleObjectAgainstTheCanvas) {
    struct Case {
        const char* name;
        void (*align)(const Align::Objects&, const QRectF&);
        double left, right; // the object's x extent before
        double leftAfter;
    };
    // An object that already reaches past the edge it is aligned to stays put; otherwise it lands
    // on that edge, as a width of 50 does at 800 - 50 = 750. Centring has no such exception: a
    // width of 200 moves from 700 to 300.
    const Case cases[] = {
        // Sticking out on the left: aligning left does not pull it back out of the canvas.
        {"left, outside", &Align::alignHorizontalLeft, -20, 30, -20},
        {"left, inside", &Align::alignHorizontalLeft, 100, 150, 0},
        {"right, inside", &Align::alignHorizontalRight, -20, 30, 750},
        {"right, outside", &Align::alignHorizontalRight, 700, 900, 700},
        {"center", &Align::alignHorizontalCenter, 700, 900, 300},
    };
    for (const Case& c : cases) {
        const Align::Objects objects = {makeBox(c.left, c.right)};
        c.align(objects, canvas);
        EXPECT_EQ(lefts(objects).first(), c.leftAfter) << c.name;
    }
    // Without a document the canvas is the zero rect at the origin.
    const Align::Objects lone = {makeBox(10, 20, 30, 40)};
    // The middle of the zero rect is y = 0, so a height of 10 ends up at -5 to 5 and x is kept.
    Align::alignVerticalMiddle(lone, QRectF());
    EXPECT_EQ(lone.first()->boundingBox(), QRectF(10, -5, 10, 10));
}

TEST(Alignment, RotatedObjectsAlignByTheirRotatedBox) {
    // (0, 0)-(40, 20) turned a quarter spans x 10..30.
    auto rotated = makeControl({0, 0}, {40, 20});
    // The turn is about the centre (20, 10), so the box spans y -10 to 30. The group's left edge
    // is 5, which shifts the stored, unrotated points by -5 in x.
    rotated->setRotation(90);
    const Align::Objects objects = {rotated, makeBox(5, 50, 100, 120)};
    Align::alignHorizontalLeft(objects, canvas);
    EXPECT_TRUE(near(rotated->rotatedBoundingBox().topLeft(), QPointF(5, -10)));
    EXPECT_EQ(rotated->points(), (QList<QPointF>{{-5, 0}, {35, 20}}));
}

TEST(Distribution, EvenGapsAcrossTheCanvas) {
    // Widths 100, 50 and 50 on an 800-wide canvas, given out of order: gap 300.
    const Align::Objects objects = {makeBox(300, 350), makeBox(10, 110), makeBox(500, 550)};
    // The free width is 800 - 200 = 600, shared by two gaps. By left edge the second object comes
    // first, at 0, then the first at 100 + 300 = 400, then the third at 750.
    Align::alignHorizontalEvenly(objects, canvas);
    EXPECT_EQ(lefts(objects), (QList<double>{400, 0, 750}));

    // Too wide for the canvas: equal overlaps.
    const Align::Objects wide = {makeBox(0, 500), makeBox(10, 510)};
    // The single gap is 800 - 1000 = -200, so the second object starts at 500 - 200 = 300.
    Align::alignHorizontalEvenly(wide, QRectF(0, 0, 800, 600));
    EXPECT_EQ(lefts(wide), (QList<double>{0, 300}));

    // Heights on the y axis; equal bottom edges keep their order.
    const Align::Objects stacked = {makeBox(0, 10, 50, 150), makeBox(0, 10, 50, 100),
                                    makeBox(0, 10, 20, 70)};
    // Heights 100, 50 and 50 leave 400 for two gaps of 200. The third object is lowest and goes to
    // 0; the other two share the bottom edge 50 and follow in list order, at 250 and 550.
    Align::alignVerticalEvenly(stacked, canvas);
    EXPECT_EQ(bottoms(stacked), (QList<double>{250, 550, 0}));

    // A fractional edge lands exactly on its slot.
    const Align::Objects fractional = {makeBox(0.5, 100.5), makeBox(300.25, 400.25)};
    Align::alignHorizontalEvenly(fractional, canvas);
    EXPECT_EQ(lefts(fractional), (QList<double>{0, 700}));
}

TEST(Distribution, FewObjects) {
    // With nothing to distribute, the call only has to return.
    Align::alignHorizontalEvenly({}, canvas);
    const Align::Objects one = {makeBox(120, 170, 30, 40)};
    Align::alignHorizontalEvenly(one, canvas);
    EXPECT_EQ(one.first()->boundingBox(), QRectF(0, 30, 50, 10));
    // A lone object has no gaps to share and goes to the start of the axis. This call continues
    // from the previous result, which shows that each axis is handled on its own.
    Align::alignVerticalEvenly(one, canvas);
    EXPECT_EQ(one.first()->boundingBox(), QRectF(0, 0, 50, 10));
}
