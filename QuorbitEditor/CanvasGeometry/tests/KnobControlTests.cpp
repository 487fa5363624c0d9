/*
 * Checks the control's geometry at rest and how a press finds the operation that drags it. Two
 * points define an unrotated frame; knob positions, the rotation knob, hit squares and cursor
 * names are derived from them and then turned about the centre. A press is matched against the hit
 * squares and yields a member-function pointer, which the caller runs on the control with a mouse
 * position and modifier flags. The later tests cover controls with too few points, change
 * notification and subclasses that override the movers. Coordinates have y pointing up, so the top
 * of a box is its larger y.
 */
#include "CanvasTestSupport.h"

#include "Platform/Core/KeyValueChange.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"

#include <cmath>

using RKC = ResizableKnobControl;

// A lock ratio of 0 means that no drag has set one yet, while the original ratio starts at a
// usable 1.
TEST(KnobControl, NewControlDefaults) {
    RKC control;
    EXPECT_TRUE(control.points().isEmpty());
    EXPECT_EQ(control.rotation(), 0.0f);
    EXPECT_TRUE(control.rotatable());
    EXPECT_EQ(control.originalAspectRatio(), 1.0f);
    EXPECT_EQ(control.aspectRatioToLockTo(), 0.0f);
    EXPECT_EQ(control.snappingOffset(), QPointF(0, 0));
    EXPECT_FALSE(control.leadingObject());
    EXPECT_FALSE(control.trailingObject());
}

TEST(KnobControl, KnobLayoutFollowsTheFirstTwoPoints) {
    // The knobs start at the first point, run up its side, across to the second point and back.
    // Even indexes are therefore corners and odd ones side midpoints, with the second point at
    // index 4.
    const QList<QPointF> expected = {{10, 10}, {10, 30}, {10, 50}, {20, 50},
                                     {30, 50}, {30, 30}, {30, 10}, {20, 10}};
    auto control = makeControl({10, 10}, {30, 50});
    EXPECT_EQ(control->knobs(), expected);
    EXPECT_EQ(control->centerPoint(), QPointF(20, 30));
    // Height 40 is not below 25: the gap above the top is 25.
    EXPECT_EQ(control->rotationPoint(), QPointF(20, 75));
    EXPECT_EQ(control->boundingBox(), QRectF(10, 10, 20, 40));
    EXPECT_EQ(control->areaOfGraphic(), 800);

    // Given the other way round, the frame is the same but knob 0 is still the first point.
    auto reversed = makeControl({30, 50}, {10, 10});
    // The box is normalised to a positive size, but the knobs are not reordered, so a mover for
    // index 0 still edits the first point.
    EXPECT_EQ(reversed->boundingBox(), QRectF(10, 10, 20, 40));
    EXPECT_EQ(reversed->knobs().first(), QPointF(30, 50));
    EXPECT_EQ(reversed->knobs()[4], QPointF(10, 10));

    // Height 20 is below 25: 10 + 10 + 15.
    EXPECT_EQ(makeControl({0, 0}, {40, 20})->rotationPoint(), QPointF(20, 35));
}

TEST(KnobControl, ControlWithBoundingBoxSpansTheRect) {
    auto control = RKC::controlWithBoundingBox(QRectF(5, 6, 30, 40));
    EXPECT_EQ(control->points(), (QList<QPointF>{{5, 6}, {35, 46}}));
    // A rect without size still yields two points, both at (800, 600), so its position is not
    // lost.
    auto edge = RKC::controlWithBoundingBox(QRectF(800, 600, 0, 0));
    EXPECT_EQ(edge->boundingBox(), QRectF(800, 600, 0, 0));
}

TEST(KnobControl, RotatedGeometry) {
    auto control = makeControl({0, 0}, {40, 20});
    control->setRotation(90);
    // A quarter turn swaps the sides about the centre (20, 10): x starts at 20 - 20/2 = 10 and y
    // at 10 - 40/2 = -10.
    EXPECT_TRUE(near(control->rotatedBoundingBox(), QRectF(10, -10, 20, 40)));
    // The bounding box itself stays in the unrotated frame.
    EXPECT_EQ(control->boundingBox(), QRectF(0, 0, 40, 20));
    // Counter-clockwise about the centre (20, 10).
    EXPECT_TRUE(near(control->knobs()[0], QPointF(30, -10)));
    // The second point is (20, 10) from the centre; the turn makes that (-10, 20), which gives
    // (10, 30).
    EXPECT_TRUE(near(control->knobs()[4], QPointF(10, 30)));
    // rotationPoint() stays in the unrotated frame at (20, 35), and rotateKnob() is that point
    // after the turn: the offset (0, 25) becomes (-25, 0).
    EXPECT_TRUE(near(control->rotateKnob(), QPointF(-5, 10)));
    EXPECT_TRUE(near(control->rotatePoint(QPointF(40, 10)), QPointF(20, 30)));
    EXPECT_TRUE(near(control->unrotatePoint(QPointF(20, 30)), QPointF(40, 10)));
    // The second argument replaces the centre as the pivot.
    EXPECT_TRUE(near(control->rotatePoint(QPointF(1, 0), QPointF(0, 0)), QPointF(0, 1)));
    EXPECT_TRUE(
        near(control->rotationTransformAroundCenterPoint().map(QPointF(20, 10)), QPointF(20, 10)));

    control->setRotation(30);
    const QPointF p(3, 7);
    EXPECT_TRUE(near(control->unrotatePoint(control->rotatePoint(p)), p, 1e-12));
    const double a = 30 * M_PI / 180, w = 40, h = 20;
    // The extent of a turned w x h box, here about 44.6 x 37.3. The formula needs sine and cosine
    // to be non-negative, so it holds for angles from 0 to 90 degrees.
    const double rw = w * std::cos(a) + h * std::sin(a), rh = w * std::sin(a) + h * std::cos(a);
    EXPECT_TRUE(
        near(control->rotatedBoundingBox(), QRectF(20 - rw / 2, 10 - rh / 2, rw, rh), 1e-9));
}

TEST(KnobControl, NegativeZeroIsUnrotated) {
    auto control = makeControl({0, 0}, {40, 20});
    // Negative zero compares equal to zero but differs in its sign bit, so a test on the bits
    // would take it for a rotation.
    control->setRotation(-0.0f);
    EXPECT_FALSE(control->isRotated());
    EXPECT_EQ(control->rotatedBoundingBox(), QRectF(0, 0, 40, 20));
    EXPECT_EQ(control->rotatePoint(QPointF(1, 2)), QPointF(1, 2));
    EXPECT_EQ(control->knobs()[0], QPointF(0, 0));
}

TEST(KnobControl, KnobRects) {
    // The half side is the tolerance plus 2, rounded: 5 + 2 = 7, so the square runs from 3 to 17.
    EXPECT_EQ(RKC::knobRectForPoint(QPointF(10, 10), 5), QRectF(3, 3, 14, 14));
    // roundf(2.4 + 2) = 4, roundf(2.5 + 2) = 5.
    EXPECT_EQ(RKC::knobRectForPoint(QPointF(0, 0), 2.4f), QRectF(-4, -4, 8, 8));
    // roundf takes halves away from zero, so 4.5 becomes 5 and not the even 4.
    EXPECT_EQ(RKC::knobRectForPoint(QPointF(0, 0), 2.5f), QRectF(-5, -5, 10, 10));
    // Here the tolerance itself is the half side, with no padding or rounding.
    EXPECT_EQ(RKC::legitimateKnobRectForPoint(QPointF(10, 10), 5), QRectF(5, 5, 10, 10));
    auto control = makeControl({0, 0}, {40, 20});
    const QList<QRectF> rects = control->knobRectsWithTolerance(2);
    ASSERT_EQ(rects.size(), 8);
    // Knob 3 is the top middle at (20, 20). A half side of 2 shows that this list uses the
    // unpadded squares.
    EXPECT_EQ(rects[3], QRectF(18, 18, 4, 4));
    EXPECT_TRUE(control->hotKnobs().isEmpty());
    EXPECT_TRUE(control->hotKnobRectsWithTolerance(5).isEmpty());
}

TEST(KnobControl, GrabOrder) {
    using RKC = ResizableKnobControl;
    // This list runs parallel to knobs(): entry i drags knob i. Reordering one without the other
    // would make a press move the wrong side.
    const QList<RKC::KnobMover>& movers = RKC::knobMoverSelectors();
    ASSERT_EQ(movers.size(), 8);
    EXPECT_EQ(movers[0], &RKC::moveFirstPointTo);
    EXPECT_EQ(movers[1], &RKC::moveFirstPointHorizontally);
    EXPECT_EQ(movers[2], &RKC::moveFirstPointHorizontallyAndSecondPointVertically);
    EXPECT_EQ(movers[3], &RKC::moveSecondPointVertically);
    EXPECT_EQ(movers[4], &RKC::moveSecondPointTo);
    EXPECT_EQ(movers[5], &RKC::moveSecondPointHorizontally);
    EXPECT_EQ(movers[6], &RKC::moveFirstPointVerticallyAndSecondPointHorizontally);
    EXPECT_EQ(movers[7], &RKC::moveFirstPointVertically);

    // (0, 0)-(40, 20): each knob grabbed at its own position.
    auto control = makeControl({0, 0}, {40, 20});
    const QList<QPointF> knobs = control->knobs();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(control->grabKnobModifierUnderPoint(knobs[i], 5), movers[i]) << "knob " << i;
    EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(20, 35), 5),
              &RKC::moveRotationPointToPoint);
    EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(20, 10), 5), nullptr);
    // A hit square holds its lower and left edges, not its upper and right ones.
    EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(-5, -5), 5), movers[0]);
    // The square of knob 0 spans -5 to 5, so y = -5 is inside but x = 5 is already out.
    EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(5, -5), 5), nullptr);

    // A tiny object: every square holds the press, the lowest index wins.
    auto tiny = makeControl({0, 0}, {2, 2});
    EXPECT_EQ(tiny->grabKnobModifierUnderPoint(QPointF(1, 1), 5), movers[0]);
    // Knobs 0 to 2 reach x = 5, and knob 3 ends at x = 6, which is excluded. Knob 4 reaches 7, so
    // it is the lowest index left.
    EXPECT_EQ(tiny->grabKnobModifierUnderPoint(QPointF(6, 1), 5), movers[4]);

    // (0, 0)-(20, 10), rotation knob at (10, 25): at tolerance 10 knob 3's square and the
    // rotation knob's square overlap; the knob wins.
    auto small = makeControl({0, 0}, {20, 10});
    EXPECT_EQ(small->rotationPoint(), QPointF(10, 25));
    // Knob 3's square covers y 0 to 20 and the rotation knob's 15 to 35, so 17 lies in both.
    EXPECT_EQ(small->grabKnobModifierUnderPoint(QPointF(10, 17), 10), movers[3]);
    EXPECT_EQ(small->grabKnobModifierUnderPoint(QPointF(10, 28), 10),
              &RKC::moveRotationPointToPoint);
    EXPECT_FALSE(small->isSnappingSupportedForKnobUnderPoint(QPointF(10, 28), 10));
    // Snapping is refused although the press grabs knob 3: the rotation knob's square decides
    // this, not the mover that wins.
    EXPECT_FALSE(small->isSnappingSupportedForKnobUnderPoint(QPointF(10, 17), 10));
    EXPECT_TRUE(small->isSnappingSupportedForKnobUnderPoint(QPointF(10, 5), 10));

    small->setRotatable(false);
    EXPECT_EQ(small->grabKnobModifierUnderPoint(QPointF(10, 28), 10), nullptr);
    // With rotation off, the rotation knob neither takes the press nor blocks snapping.
    EXPECT_TRUE(small->isSnappingSupportedForKnobUnderPoint(QPointF(10, 28), 10));

    // A rotated object is grabbed where its knobs are on screen.
    control->setRotation(90);
    EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(30, -10), 3), movers[0]);
    EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(-5, 10), 3),
              &RKC::moveRotationPointToPoint);
}

TEST(KnobControl, GrabbedMoverRunsOnTheControl) {
    auto control = makeControl({0, 0}, {40, 20});
    const RKC::KnobMover mover = control->grabKnobModifierUnderPoint(QPointF(40, 20), 5);
    // Calling through a null member pointer is undefined, so the test has to stop here if no knob
    // was hit.
    ASSERT_NE(mover, nullptr);
    ((*control).*mover)(QPointF(50, 30), 0);
    EXPECT_EQ(control->points(), (QList<QPointF>{{0, 0}, {50, 30}}));
}

TEST(KnobControl, CursorImagesFollowTheKnobRole) {
    auto control = makeControl({0, 0}, {40, 20});
    struct Case {
        QPointF knob;
        const char* image;
    };
    // The names follow y pointing up: (0, 0) and (40, 20) are lower left and upper right, hence
    // nesw. The centre is no knob and gives an empty name.
    const Case cases[] = {
        {{0, 0}, "resize_nesw"},  {{40, 20}, "resize_nesw"}, {{0, 20}, "resize_nwse"},
        {{40, 0}, "resize_nwse"}, {{0, 10}, "resize_we"},    {{40, 10}, "resize_we"},
        {{20, 0}, "resize_ns"},   {{20, 20}, "resize_ns"},   {{20, 10}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(control->cursorImageNameForKnob(RKC::legitimateKnobRectForPoint(c.knob, 3)),
                  QString::fromLatin1(c.image))
            << c.knob.x() << ", " << c.knob.y();
    EXPECT_EQ(RKC::knobCursorHotSpot(), QPoint(8, 8));

    // Turned a quarter, knob 0 lies at (30, -10) on screen and keeps its image.
    control->setRotation(90);
    EXPECT_EQ(control->cursorImageNameForKnob(RKC::legitimateKnobRectForPoint({30, -10}, 3)),
              QStringLiteral("resize_nesw"));
    // This is knob 5, the right side. It now lies straight above the centre, yet keeps the
    // horizontal image because the name follows the knob's index and not its place on screen.
    EXPECT_EQ(control->cursorImageNameForKnob(RKC::legitimateKnobRectForPoint({20, 30}, 3)),
              QStringLiteral("resize_we"));
    EXPECT_EQ(control->cursorImageNameForKnob(RKC::legitimateKnobRectForPoint({30, 30}, 3)),
              QStringLiteral("resize_nwse"));
}

TEST(KnobControl, FewerThanTwoPointsHaveNoKnobs) {
    for (const QList<QPointF>& points : {QList<QPointF>{}, QList<QPointF>{{7, 9}}}) {
        auto control = std::make_shared<RKC>(points);
        control->setRotation(30);
        EXPECT_TRUE(control->knobs().isEmpty());
        EXPECT_TRUE(control->knobRectsWithTolerance(5).isEmpty());
        // The rotation knob still has a position, but without a frame it cannot be grabbed.
        EXPECT_EQ(control->grabKnobModifierUnderPoint(control->rotateKnob(), 5), nullptr);
        EXPECT_EQ(control->grabKnobModifierUnderPoint(QPointF(7, 9), 5), nullptr);
        // The movers are called directly, past the hit test, so each one must itself cope with
        // missing points and leave the list as it was.
        for (RKC::KnobMover mover : RKC::knobMoverSelectors())
            ((*control).*mover)(QPointF(100, 100), CanvasModifierFlags::Shift);
        control->growVerticallyByYDelta(10, true);
        EXPECT_EQ(control->points(), points);
        EXPECT_EQ(control->readjustNewPoints(points), points);
        // The results of these two calls are not compared; they need to return without reading a
        // second point.
        control->rotatedBoundingBox();
        control->cursorImageNameForKnob(QRectF(0, 0, 10, 10));
    }
    RKC empty;
    EXPECT_EQ(empty.boundingBox(), QRectF());
    EXPECT_EQ(empty.centerPoint(), QPointF(0, 0));
    // The height is 0, which is below 25, so the gap of 15 is added to a centre at y = 0.
    EXPECT_EQ(empty.rotationPoint(), QPointF(0, 15));
}

TEST(KnobControl, PointAndRotationChangesAreObserved) {
    auto control = makeControl({0, 0}, {40, 20});
    // Declared before the observations because their callbacks capture it by reference, so it is
    // destroyed after them.
    QStringList heard;
    auto points = control->observe(QStringLiteral("points"), Platform::KeyValueObservingNew,
                                   [&](const Platform::KeyValueChange&) { heard << "points"; });
    auto knobs = control->observe(QStringLiteral("knobs"), Platform::KeyValueObservingNew,
                                  [&](const Platform::KeyValueChange&) { heard << "knobs"; });
    auto rotation = control->observe(QStringLiteral("rotation"), Platform::KeyValueObservingNew,
                                     [&](const Platform::KeyValueChange&) { heard << "rotation"; });
    control->moveSecondPointTo(QPointF(50, 30), 0);
    // After the first drag the centre is (25, 15), so the mouse is level with it on the right,
    // which is -90 degrees.
    control->moveRotationPointToPoint(QPointF(100, 15), 0);
    // Each change once, and the knobs, which follow both.
    EXPECT_EQ(heard.count("points"), 1);
    EXPECT_EQ(heard.count("rotation"), 1);
    // One notification comes from the points and one from the rotation, though neither operation
    // sets the knobs directly.
    EXPECT_EQ(heard.count("knobs"), 2);
    EXPECT_EQ(control->valueForKey(QStringLiteral("rotation")).toFloat(), -90.0f);
    EXPECT_TRUE(control->setValue(QVariant::fromValue(QList<QPointF>{{1, 2}, {3, 4}}),
                                  QStringLiteral("points")));
    EXPECT_EQ(control->boundingBox(), QRectF(1, 2, 2, 2));
}

namespace {

// An object that always keeps its proportions and counts drags of its first point, as the
// annotation objects replace these operations.
class FixedShape : public ResizableKnobControl {
public:
    using ResizableKnobControl::ResizableKnobControl;
    // Ignoring the flags makes the lock apply to drags without Shift as well.
    bool shouldConstrainAspectRatio(quint32) const override { return true; }
    void moveFirstPointTo(const QPointF& point, quint32 flags) override {
        ++firstPointDrags;
        ResizableKnobControl::moveFirstPointTo(point, flags);
    }
    int firstPointDrags = 0;
};

} // namespace

TEST(KnobControl, SubclassesReplaceMoversAndTheLock) {
    auto shape = std::make_shared<FixedShape>(QList<QPointF>{{0, 0}, {100, 50}});
    // The drag takes its lock from the original ratio, so this has to be set first.
    shape->setOriginalAspectRatio(2);
    const RKC::KnobMover mover = shape->grabKnobModifierUnderPoint(QPointF(0, 0), 5);
    // The pointer names the base function, but the call through it is virtual and reaches the
    // override, as the counter shows.
    ASSERT_EQ(mover, &RKC::moveFirstPointTo);
    ((*shape).*mover)(QPointF(-100, -20), 0);
    EXPECT_EQ(shape->firstPointDrags, 1);
    // Kept at 2 : 1 without Shift: 200 / 70 is wider than 2, so the height follows.
    EXPECT_EQ(shape->points(), (QList<QPointF>{{-100, -50}, {100, 50}}));
    EXPECT_EQ(shape->aspectRatioToLockTo(), 2.0f);

    // The factory builds the type given as template argument, so the override answers true even
    // with no flags.
    auto made = RKC::controlWithBoundingBox<FixedShape>(QRectF(0, 0, 10, 10));
    EXPECT_TRUE(made->shouldConstrainAspectRatio(0));
}
