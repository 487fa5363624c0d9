#include "CanvasTestSupport.h"

#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"

#include <cmath>

using RKC = ResizableKnobControl;
using CanvasModifierFlags::Shift;

TEST(KnobMovers, UnrotatedMoves) {
    struct Case {
        const char* name;
        RKC::KnobMover mover;
        QPointF mouse;
        quint32 flags;
        QPointF first, second;
        float lockedRatio;
    };
    // All on (0, 0)-(100, 50) with an original aspect ratio of 2.
    const Case cases[] = {
        // 200 / 60 is wider than 2: the height follows the width.
        {"4 shift wide", &RKC::moveSecondPointTo, {200, 60}, Shift, {0, 0}, {200, 100}, 2},
        {"4 plain", &RKC::moveSecondPointTo, {200, 60}, 0, {0, 0}, {200, 60}, 1},
        // 110 / 100 is narrower than 2: the width follows the height.
        {"4 shift tall", &RKC::moveSecondPointTo, {110, 100}, Shift, {0, 0}, {200, 100}, 2},
        {"4 shift to the lower left",
         &RKC::moveSecondPointTo,
         {-200, -60},
         Shift,
         {0, 0},
         {-200, -100},
         2},
        // No movement away from the fixed corner at all.
        {"4 shift onto the fixed corner",
         &RKC::moveSecondPointTo,
         {0, 0},
         Shift,
         {0, 0},
         {0, 0},
         2},
        {"0 plain", &RKC::moveFirstPointTo, {-5, -5}, 0, {-5, -5}, {100, 50}, 1},
        {"0 shift", &RKC::moveFirstPointTo, {-100, 20}, Shift, {-100, -50}, {100, 50}, 2},
        {"2 plain",
         &RKC::moveFirstPointHorizontallyAndSecondPointVertically,
         {-10, 70},
         0,
         {-10, 0},
         {100, 70},
         1},
        {"6 plain",
         &RKC::moveFirstPointVerticallyAndSecondPointHorizontally,
         {120, -10},
         0,
         {0, -10},
         {120, 50},
         1},
        {"1 shift", &RKC::moveFirstPointHorizontally, {10, 999}, Shift, {10, 0}, {100, 50}, 0},
        {"3 shift", &RKC::moveSecondPointVertically, {7, 80}, Shift, {0, 0}, {100, 80}, 0},
        {"5 shift", &RKC::moveSecondPointHorizontally, {150, 80}, Shift, {0, 0}, {150, 50}, 0},
        {"7 plain", &RKC::moveFirstPointVertically, {3, -4}, 0, {0, -4}, {100, 50}, 0},
    };
    for (const Case& c : cases) {
        auto control = makeControl({0, 0}, {100, 50});
        control->setOriginalAspectRatio(2);
        ((*control).*c.mover)(c.mouse, c.flags);
        ASSERT_EQ(control->points().size(), 2) << c.name;
        EXPECT_TRUE(near(control->points()[0], c.first)) << c.name;
        EXPECT_TRUE(near(control->points()[1], c.second)) << c.name;
        // Side knobs leave the lock alone.
        EXPECT_EQ(control->aspectRatioToLockTo(), c.lockedRatio) << c.name;
    }
}

TEST(KnobMovers, ExtraPointsAreKept) {
    auto control = std::make_shared<RKC>(QList<QPointF>{{0, 0}, {100, 50}, {30, 30}});
    control->moveSecondPointTo(QPointF(80, 40), 0);
    EXPECT_EQ(control->points(), (QList<QPointF>{{0, 0}, {80, 40}, {30, 30}}));
}

TEST(KnobMovers, AspectRatioOperations) {
    auto control = makeControl({0, 0}, {100, 50});
    control->lockToCurrentAspectRatio();
    EXPECT_EQ(control->aspectRatioToLockTo(), 2.0f);
    control->setOriginalAspectRatio(3);
    control->lockToOriginalAspectRatio();
    EXPECT_EQ(control->aspectRatioToLockTo(), 3.0f);
    control->setOriginalAspectRatioWithGraphic(*makeControl({0, 0}, {10, 40}));
    EXPECT_EQ(control->originalAspectRatio(), 0.25f);

    // Without width or height the ratio is 1, whatever is asked.
    auto flat = makeControl({0, 0}, {100, 0});
    flat->setOriginalAspectRatio(3);
    EXPECT_EQ(flat->originalAspectRatio(), 1.0f);
    flat->lockToCurrentAspectRatio();
    EXPECT_EQ(flat->aspectRatioToLockTo(), 1.0f);
    flat->setAspectRatioToLockTo(5);
    flat->lockToOriginalAspectRatio();
    EXPECT_EQ(flat->aspectRatioToLockTo(), 1.0f);
    // A zero-size control takes the other object's fixed proportions.
    flat->setOriginalAspectRatioWithGraphic(*control);
    EXPECT_EQ(flat->originalAspectRatio(), 1.0f);

    // Taking over a flat object's proportions would lock to infinity; the lock falls back
    // to 1 and the dragged corner stays finite.
    control->setOriginalAspectRatioWithGraphic(*flat);
    control->moveSecondPointTo(QPointF(200, 60), Shift);
    EXPECT_EQ(control->aspectRatioToLockTo(), 1.0f);
    EXPECT_TRUE(std::isfinite(control->points()[1].x()) && std::isfinite(control->points()[1].y()));

    EXPECT_TRUE(control->shouldConstrainAspectRatio(Shift | CanvasModifierFlags::Option));
    EXPECT_FALSE(control->shouldConstrainAspectRatio(CanvasModifierFlags::Control));
    // With r given apart from m, the direction is taken from r.
    control->setAspectRatioToLockTo(2);
    EXPECT_EQ(control->destPointForAspectMoveWithNewPoint({2, 10}, {0, 0}, {20, 0}),
              QPointF(-20, 10));
}

TEST(KnobMovers, RotatedMoveKeepsTheOppositeCornerOnScreen) {
    for (float degrees : {30.0f, -75.0f, 90.0f, 180.0f, 233.5f}) {
        auto control = makeControl({0, 0}, {100, 50});
        control->setRotation(degrees);
        const QPointF fixedOnScreen = control->knobs()[0];
        const QPointF mouse = control->rotatePoint(QPointF(150, 80));
        control->moveSecondPointTo(mouse, 0);
        EXPECT_TRUE(near(control->knobs()[0], fixedOnScreen, 1e-4)) << degrees;
        EXPECT_TRUE(near(control->knobs()[4], mouse, 1e-4)) << degrees;
        // The size is what the drag made in the object's own frame.
        EXPECT_NEAR(control->boundingBox().width(), 150, 1e-4) << degrees;
        EXPECT_NEAR(control->boundingBox().height(), 80, 1e-4) << degrees;

        // A side knob: knob 1 drags the left side, the right side stays on screen.
        const QPointF rightOnScreen = control->knobs()[5];
        control->moveFirstPointHorizontally(control->rotatePoint(QPointF(20, 0)), 0);
        EXPECT_TRUE(near(control->knobs()[5], rightOnScreen, 1e-4)) << degrees;
    }

    // Unrotated, the new points are taken as they are.
    auto plain = makeControl({0, 0}, {100, 50});
    const QList<QPointF> moved = {{0.1, 0.2}, {10.3, 20.7}};
    EXPECT_EQ(plain->readjustNewPoints(moved), moved);
}

TEST(KnobMovers, RotationKnobAngles) {
    // Centre (50, 25).
    auto at = [](double degreesFromUp) {
        const double a = degreesFromUp * M_PI / 180;
        return QPointF(50 - 100 * std::sin(a), 25 + 100 * std::cos(a));
    };
    struct Case {
        QPointF mouse;
        quint32 flags;
        float expected;
    };
    const Case cases[] = {
        {{50, 200}, 0, 0},    // straight above
        {{150, 25}, 0, -90},  // to the right
        {{-50, 25}, 0, 90},   // to the left
        {{50, -100}, 0, 180}, // straight below
        {at(179.5), 0, 180},  // pulled to the right angle
        {at(-179.5), 0, 180}, // 180, not -180
        {at(45.5), 0, 45.5f}, // outside the bands
        {at(0.7), 0, 0},
        {at(-90.8), 0, -90},
        {at(89.3), 0, 90},
        // Shift: slightly off each diagonal gives the diagonal.
        {{150, 128}, Shift, -45},  // upper right
        {{-48, 126}, Shift, 45},   // upper left
        {{-52, -73}, Shift, 135},  // lower left
        {{153, -76}, Shift, -135}, // lower right
    };
    for (const Case& c : cases) {
        auto control = makeControl({0, 0}, {100, 50});
        control->moveRotationPointToPoint(c.mouse, c.flags);
        EXPECT_NEAR(control->rotation(), c.expected, 1e-3)
            << c.mouse.x() << ", " << c.mouse.y() << " flags " << c.flags;
    }
    // Dragging the rotation knob leaves the points alone.
    auto control = makeControl({0, 0}, {100, 50});
    control->moveRotationPointToPoint(QPointF(150, 25), 0);
    EXPECT_EQ(control->points(), (QList<QPointF>{{0, 0}, {100, 50}}));
    EXPECT_TRUE(near(control->rotateKnob(), QPointF(50 + 50, 25)));
}

TEST(KnobMovers, RoundOffBands) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {
        {0.5f, 0},    {-0.99f, 0},    {1, 1},         {-1, -1},      {89.01f, 90},
        {90.99f, 90}, {89, 89},       {91, 91},       {179.5f, 180}, {179, 179},
        {180, 180},   {-179.5f, 180}, {-180, -180},   {-179, -179},  {-90.5f, -90},
        {-89, -89},   {-91, -91},     {45.5f, 45.5f}, {270, 270},    {360, 360},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RKC::roundOffRotationDegrees(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(RKC::roundOffRotationDegrees(NAN)));
}

TEST(KnobMovers, GrowVertically) {
    struct Case {
        QPointF first, second;
        double delta;
        bool upwards;
        QPointF firstAfter, secondAfter;
    };
    const Case cases[] = {
        {{0, 0}, {50, 20}, 0, true, {0, 0}, {50, 20}},
        {{0, 0}, {50, 20}, -5, true, {0, 0}, {50, 20}},
        {{0, 0}, {50, 20}, 10, true, {0, 0}, {50, 30}},
        {{0, 0}, {50, 20}, 10, false, {0, -10}, {50, 20}},
        {{0, 20}, {50, 0}, 10, true, {0, 30}, {50, 0}},
        // Equal heights: the second point is the upper one.
        {{0, 5}, {50, 5}, 10, true, {0, 5}, {50, 15}},
        {{0, 5}, {50, 5}, 10, false, {0, -5}, {50, 5}},
    };
    for (const Case& c : cases) {
        auto control = makeControl(c.first, c.second);
        control->growVerticallyByYDelta(c.delta, c.upwards);
        EXPECT_EQ(control->points(), (QList<QPointF>{c.firstAfter, c.secondAfter}))
            << c.delta << " " << c.upwards;
    }
    // No correction for rotation: the points change as they are.
    auto rotated = makeControl({0, 0}, {50, 20});
    rotated->setRotation(45);
    rotated->growVerticallyByYDelta(10, true);
    EXPECT_EQ(rotated->points(), (QList<QPointF>{{0, 0}, {50, 30}}));
}
