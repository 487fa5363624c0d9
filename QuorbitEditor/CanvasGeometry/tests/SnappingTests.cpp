/*
 * Checks how one box snaps to another along a single axis: the points it offers, the
 * zoom-dependent tolerance, alignment of edges and centres, copied gaps, and the choice among
 * several candidates. A test places boxes with numbers that leave one intended match, asks for a
 * snap and compares its source, target and delta. The zoom level is shared through ObjectSnap, so
 * a test changes it only for the life of a scope object. Neighbours set on the other box are used
 * up by the spacing search and must be set again before the next one.
 */
#include "CanvasTestSupport.h"

#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/CanvasGeometry/SnapPoints.h"

#include <limits>

using RKC = ResizableKnobControl;

namespace {

// Runs a test at a canvas zoom level.
class ZoomScope {
public:
    explicit ZoomScope(double zoom)
        : m_token(ObjectSnap::installZoomLevelSource([zoom] { return zoom; })) {}

private:
    // Keeps the zoom source installed; once the scope ends and the token is destroyed, the
    // tolerance is back at 5.
    Platform::ObserverToken m_token;
};

} // namespace

TEST(SnapPointsTest, GathersExtentsAndCentres) {
    // With no points the extents are inverted, leading at the largest double and trailing at its
    // negative, so whichever point comes first can replace both. The centre still has to come out
    // as 0.
    SnapPoints empty;
    EXPECT_EQ(empty.leadingX(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty.trailingY(), -std::numeric_limits<double>::max());
    EXPECT_EQ(empty.centerX(), 0);

    SnapPoints points;
    points.addPoint(QPointF(10, 5));
    points.addPoint(QPointF(30, -15));
    // The order is centre, leading, trailing: x values 10 and 30 give 20, 10, 30. On y the leading
    // side is the lower value, so 5 and -15 give -5, -15, 5.
    EXPECT_EQ(points.points(true), (QList<double>{20, 10, 30}));
    EXPECT_EQ(points.points(false), (QList<double>{-5, -15, 5}));
    EXPECT_EQ(points.leading(false), -15);
    EXPECT_EQ(points.trailing(true), 30);
    // A fixed point takes the place of the gathered extents: each axis now offers one value
    // instead of three.
    points.addFixedPoint(QPointF(7, 8));
    EXPECT_EQ(points.points(true), (QList<double>{7}));
    EXPECT_EQ(points.points(false), (QList<double>{8}));
}

TEST(SnapTolerance, FollowsTheZoomAboveOne) {
    struct Case {
        double zoom, tolerance;
    };
    // The tolerance is 5 divided by the zoom, with zooms below 1 counted as 1: 5 / 4 = 1.25, but 5
    // at both 0.5 and 0.1.
    for (const Case c : {Case{1, 5}, Case{0.5, 5}, Case{0.1, 5}, Case{2, 2.5}, Case{4, 1.25}})
        EXPECT_EQ(ObjectSnap::snappingToleranceForZoom(c.zoom), c.tolerance) << c.zoom;
    EXPECT_EQ(ObjectSnap::snappingTolerance(), 5);
    {
        ZoomScope zoom(2);
        EXPECT_EQ(ObjectSnap::snappingTolerance(), 2.5);
    }
    EXPECT_EQ(ObjectSnap::snappingTolerance(), 5);
    EXPECT_EQ(ObjectSnap::canvasSnappingEnabledKey(), QStringLiteral("canvasSnappingEnabled"));
}

// A difference equal to the tolerance does not snap: 105 - 100 is exactly 5 at zoom 1. The other
// box is 10 wider than the dragged one, so the centres lie 5 further apart than the left edges and
// the right edges 10 further, which leaves the left edges as the only pair that can match.
TEST(EdgeSnap, ToleranceIsStrictAndFollowsTheZoom) {
    struct Case {
        double otherLeft;
        double zoom;
        bool snaps;
    };
    // Dragged: 100..140 (centre 120). Other: otherLeft..otherLeft + 50.
    const Case cases[] = {{103, 1, true},   {103, 2, false}, {105, 1, false},
                          {104.5, 1, true}, {101, 4, true},  {102, 4, false}};
    for (const Case& c : cases) {
        ZoomScope zoom(c.zoom);
        auto dragged = makeBox(100, 140);
        auto other = makeBox(c.otherLeft, c.otherLeft + 50, 50, 90);
        const auto snap = dragged->bestSnapRelativeTo(*other, true);
        ASSERT_EQ(snap.has_value(), c.snaps) << c.otherLeft << " at zoom " << c.zoom;
        if (snap) {
            EXPECT_EQ(snap->sourcePoint(), 100);
            EXPECT_EQ(snap->targetPoint(), c.otherLeft);
            EXPECT_EQ(snap->location(), c.otherLeft);
            // The delta is signed, target minus source: 103 - 100 = 3.
            EXPECT_EQ(snap->snapDelta(), c.otherLeft - 100);
            EXPECT_FALSE(snap->isSpacingSnap());
            EXPECT_TRUE(snap->isX());
            EXPECT_EQ(snap->sourceObject(), dragged);
            EXPECT_EQ(snap->targetObject(), other);
            EXPECT_DOUBLE_EQ(snap->objectDistance(),
                             QLineF(dragged->centerPoint(), other->centerPoint()).length());
        }
    }
}

TEST(EdgeSnap, CentresAreTriedFirst) {
    // Centres 120 and 121, left edges 100 and 102: both within the tolerance.
    auto dragged = makeBox(100, 140);
    // The right edges coincide at 140, yet the centres win with a difference of 1. The first pair
    // within the tolerance is taken, not the closest one.
    auto other = makeBox(102, 140, 40, 60);
    const auto snap = dragged->bestSnapRelativeTo(*other, true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourcePoint(), 120);
    EXPECT_EQ(snap->targetPoint(), 121);
}

TEST(EdgeSnap, SnappingOffsetCounts) {
    // Left edges 100 and 106: 6 apart, but the object lags the drag by 4.
    auto dragged = makeBox(100, 160);
    auto other = makeBox(106, 300, 50, 90);
    EXPECT_FALSE(dragged->bestSnapRelativeTo(*other, true));
    // The offset is added to the object's edge before comparing: 106 - (100 + 4) = 2, within 5.
    // The reported source and delta leave it out, so the delta is the full 6.
    dragged->setSnappingOffset(QPointF(4, 0));
    const auto snap = dragged->bestSnapRelativeTo(*other, true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourcePoint(), 100);
    EXPECT_EQ(snap->targetPoint(), 106);
    EXPECT_EQ(snap->snapDelta(), 6);

    // The y axis reads the offset's y: bottoms 0 and 7 with an offset of 3 upwards.
    auto low = makeBox(0, 10, 0, 100);
    // 7 - 0 is out of reach, while 7 - (0 + 3) = 4 is within it.
    auto high = makeBox(200, 210, 7, 300);
    EXPECT_FALSE(low->bestSnapRelativeTo(*high, false));
    low->setSnappingOffset(QPointF(0, 3));
    const auto vertical = low->bestSnapRelativeTo(*high, false);
    ASSERT_TRUE(vertical);
    EXPECT_FALSE(vertical->isX());
    EXPECT_EQ(vertical->sourcePoint(), 0);
    EXPECT_EQ(vertical->targetPoint(), 7);
}

TEST(EdgeSnap, RotatedObjectSnapsWithItsRotatedBox) {
    // (0, 0)-(40, 20) turned a quarter spans x 10..30.
    auto dragged = makeControl({0, 0}, {40, 20});
    // The unrotated left edge at 0 would be 13 away from the target; the turned box starts at 10,
    // 3 away.
    dragged->setRotation(90);
    auto other = makeBox(13, 100, 100, 120);
    const auto snap = dragged->bestSnapRelativeTo(*other, true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourcePoint(), 10);
    EXPECT_EQ(snap->targetPoint(), 13);

    // The turn is about the centre (20, 10), so the 40-unit side now runs along y, 20 to each side
    // of 10.
    const SnapPoints points = dragged->snapReferencePoints();
    EXPECT_NEAR(points.leadingY(), -10, 1e-12);
    EXPECT_NEAR(points.trailingY(), 30, 1e-12);
    EXPECT_NEAR(points.centerX(), 20, 1e-12);
}

TEST(EdgeSnap, SinglePoint) {
    auto other = makeBox(103, 153, 50, 90);
    RKC dragged;
    // The point passed in stands for the dragged object, so the control needs no geometry of its
    // own.
    auto snap = dragged.bestSnapRelativeTo(*other, QPointF(101, 0), true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourcePoint(), 101);
    EXPECT_EQ(snap->targetPoint(), 103);
    // Not owned by a shared pointer: the snap keeps no reference to it.
    EXPECT_FALSE(snap->sourceObject());
    // 103 - 97 = 6 misses; the offset of 2 set next brings it to 4. The delta is still counted
    // from 97.
    EXPECT_FALSE(dragged.bestSnapRelativeTo(*other, QPointF(97, 0), true));
    dragged.setSnappingOffset(QPointF(2, 0));
    snap = dragged.bestSnapRelativeTo(*other, QPointF(97, 0), true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->snapDelta(), 6);
    // The centre (128) is tried before the edges.
    snap = dragged.bestSnapRelativeTo(*other, QPointF(125, 0), true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->targetPoint(), 128);
}

TEST(SpacingSnap, CopiesTheGapToTheTrailingNeighbour) {
    // Other 100..150, its trailing neighbour 200..250: a gap of 50, so a dragged object
    // ending near 50 snaps there.
    auto other = makeBox(100, 150);
    auto next = makeBox(200, 250);
    other->setTrailingObject(next);
    // No edge or centre lies near one of the other box's, so only spacing can match. The target is
    // 100 - (200 - 150) = 50, 2 beyond the right edge at 48.
    auto dragged = makeBox(18, 48, 60, 80);
    const auto snap = dragged->bestSnapRelativeTo(*other, true);
    ASSERT_TRUE(snap);
    EXPECT_TRUE(snap->isSpacingSnap());
    EXPECT_EQ(snap->sourcePoint(), 48);
    EXPECT_EQ(snap->targetPoint(), 50);
    // The reference pair is the existing gap being copied, 150 to 200; the current pair is the gap
    // being adjusted, from the dragged edge at 48 to the other box at 100.
    EXPECT_EQ(snap->referenceSourcePoint(), 150);
    EXPECT_EQ(snap->referenceTargetPoint(), 200);
    EXPECT_EQ(snap->currentSourcePoint(), 48);
    EXPECT_EQ(snap->currentTargetPoint(), 100);
    // The search clears the neighbour it was given, so it cannot carry over into a later search.
    EXPECT_FALSE(other->trailingObject());
}

TEST(SpacingSnap, CopiesTheGapToTheLeadingNeighbour) {
    // Its leading neighbour 0..40: a gap of 60, so a dragged object starting near 210 snaps.
    auto other = makeBox(100, 150);
    // Nothing else owns this neighbour, so the other box has to keep it alive until the search
    // reads it.
    other->setLeadingObject(makeBox(0, 40));
    auto dragged = makeBox(208, 238, 60, 80);
    const auto snap = dragged->bestSnapRelativeTo(*other, true);
    ASSERT_TRUE(snap);
    EXPECT_TRUE(snap->isSpacingSnap());
    EXPECT_EQ(snap->sourcePoint(), 208);
    EXPECT_EQ(snap->targetPoint(), 210);
    // On this side the pairs run towards lower values, from the other box's left edge at 100 to
    // the neighbour's right edge at 40.
    EXPECT_EQ(snap->referenceSourcePoint(), 100);
    EXPECT_EQ(snap->referenceTargetPoint(), 40);
    EXPECT_EQ(snap->currentSourcePoint(), 208);
    EXPECT_EQ(snap->currentTargetPoint(), 150);
    EXPECT_FALSE(other->leadingObject());

    // Gaps to the canvas edges count through zero-size edge controls.
    auto first = makeBox(30, 80);
    // An edge at 0 leaves a gap of 30 before the first box, so the target is 80 + 30 = 110, 2 from
    // the left edge at 112.
    first->setLeadingObject(RKC::controlWithBoundingBox(QRectF(0, 0, 0, 0)));
    auto beside = makeBox(112, 150, 60, 80);
    const auto edgeSnap = beside->bestSnapRelativeTo(*first, true);
    ASSERT_TRUE(edgeSnap);
    EXPECT_EQ(edgeSnap->targetPoint(), 110);
}

TEST(SpacingSnap, VerticalGaps) {
    // Other 100..150 in y, its neighbour above at 180..200: a gap of 30 below it too.
    auto other = makeBox(0, 10, 100, 150);
    other->setTrailingObject(makeBox(0, 10, 180, 200));
    auto dragged = makeBox(300, 310, 40, 68);
    // The upper edge at 68 goes to 100 - 30 = 70. The boxes are far apart in x, which does not
    // matter for a gap in y.
    const auto snap = dragged->calculateSpacingSnapForObject(*other, false);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->targetPoint(), 70);
    EXPECT_EQ(snap->referenceTargetPoint(), 180);
}

TEST(SpacingSnap, LeadingSideWinsAndNeighboursAreCleared) {
    // Overlapping neighbours make both gaps match: trailing target 130, leading target 90.
    auto other = makeBox(100, 150);
    // Overlaps give negative gaps: 120 - 150 = -30 puts the trailing target at 100 + 30 = 130, and
    // 100 - 160 = -60 puts the leading one at 150 - 60 = 90. Both are 1 away from the dragged
    // edges, so distance cannot decide between them.
    other->setTrailingObject(makeBox(120, 250));
    other->setLeadingObject(makeBox(0, 160));
    auto dragged = makeBox(91, 129, 60, 80);
    const auto snap = dragged->calculateSpacingSnapForObject(*other, true);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourcePoint(), 91);
    EXPECT_EQ(snap->targetPoint(), 90);
    EXPECT_FALSE(other->leadingObject());
    EXPECT_FALSE(other->trailingObject());

    // Cleared even when nothing snaps.
    other->setTrailingObject(makeBox(500, 600));
    other->setLeadingObject(makeBox(-600, -500));
    // The targets would be 100 - 350 = -250 and 150 + 600 = 750, far from the dragged box.
    EXPECT_FALSE(dragged->calculateSpacingSnapForObject(*other, true));
    EXPECT_FALSE(other->leadingObject());
    EXPECT_FALSE(other->trailingObject());
}

TEST(SpacingSnap, Gaps) {
    auto mine = makeBox(100, 150, 100, 150);
    auto left = makeBox(0, 40, 0, 30);
    auto right = makeBox(170, 200, 190, 220);
    // Each gap is measured between facing edges: 100 - 40, 170 - 150, 100 - 30 and 190 - 150.
    EXPECT_EQ(mine->leftSpacingRelativeTo(left.get()), 60);
    EXPECT_EQ(mine->rightSpacingRelativeTo(right.get()), 20);
    EXPECT_EQ(mine->bottomSpacingRelativeTo(left.get()), 70);
    EXPECT_EQ(mine->topSpacingRelativeTo(right.get()), 40);
    // No object is the zero rect.
    EXPECT_EQ(mine->leftSpacingRelativeTo(nullptr), 100);
    // The signs follow the same subtraction, so a missing object above gives 0 - 150 = -150 rather
    // than a distance.
    EXPECT_EQ(mine->topSpacingRelativeTo(nullptr), -150);
}

TEST(SnapAmong, ClosestObjectWins) {
    auto dragged = makeBox(100, 140);
    auto far = makeBox(102, 300, 500, 600);
    auto close = makeBox(103, 200, 30, 40);
    auto none = makeBox(400, 500);
    // The list holds the dragged object itself, which would match with a difference of 0, and a
    // null entry; the search has to pass over both.
    const QList<std::shared_ptr<RKC>> candidates = {far, dragged, none, close, nullptr};
    const auto snap = dragged->bestSnapAmong(candidates, true);
    ASSERT_TRUE(snap);
    // The far box would need the smaller move, 2 against 3, but how near the objects are decides,
    // not the size of the move.
    EXPECT_EQ(snap->targetObject(), close);
    EXPECT_EQ(snap->targetPoint(), 103);
    EXPECT_FALSE(dragged->bestSnapAmong({none, dragged}, true));
}
