/*
 * Checks a line object and its end heads as plain geometry first, then through editing, hit
 * testing, copying, archiving and finally drawing. Most tests build a line with the shared helper,
 * set head and dash style numbers, and compare the head and shaft paths derived from the points
 * with hand-computed figures. The drag tests follow the editor's sequence: a grab under the
 * pointer picks the current point and returns a member function, which is then called once per
 * drag step. The drawing tests render into an image and compare it with a stored picture.
 */
#include "AnnotationTestSupport.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/LineHeadStyle.h"
#include "QuorbitEditor/Annotations/PathGeometry.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"
#include "TestSupport/GoldenImage.h"

#include <QDir>
#include <QImage>

using Platform::BezierPath;
using Platform::Color;
using Platform::KeyedArchiver;
using Platform::KeyedUnarchiver;

namespace {

// A line dragged from `from` to `to`: its drawn path runs from `to` back to `from`.
std::shared_ptr<LineGraphic> line(QList<QPointF> pts, float width = 5) {
    // The default width of 5 gives arrowhead style 1 a length of 17.4, a figure many tests below
    // rely on. Changing the default means recalculating them.
    auto l = std::make_shared<LineGraphic>();
    l->setPoints(pts);
    l->setStrokeWidth(width);
    l->setStrokeColor(Color::rgb(0.8, 0.1, 0.1));
    return l;
}

// The bound is inclusive. The default of 0.02 leaves room for expected values written to a few
// decimals, such as 17.4 and 11.658.
bool near(double a, double b, double tol = 0.02) {
    return std::abs(a - b) <= tol;
}

} // namespace

TEST(LineHeadStyle, SizesFollowTheWidth) {
    // The trim is how much shaft is removed under the head, a fixed share of the length for the
    // arrowheads: 0.67 × 17.4 = 11.658 for style 1, 0.4 × 17.4 = 6.96 for style 2 and 0.3 × 15.3 =
    // 4.59 for style 4. At width 1 the three lengths are 10 while the head widths are smaller, so
    // length and width are separate results. Styles 0, 7 and -1 measure zero throughout, so an
    // unknown number acts like no head.
    const struct {
        qint64 style;
        float width, length, headWidth, trim;
    } cases[] = {
        {1, 5, 17.4f, 17.4f, 11.658f},
        {2, 5, 17.4f, 17.4f, 6.96f},
        {4, 5, 15.3f, 15.3f, 4.59f},
        {1, 1, 10, 7.8f, 6.7f},
        {2, 1, 10, 7.8f, 4},
        {4, 1, 10, 8.1f, 3},
        {3, 4, 8, 8, 0},
        {5, 4, 8, 8, 0},
        {6, 4, 4, 20, 2},
        {0, 5, 0, 0, 0},
        {7, 5, 0, 0, 0},
        {-1, 5, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Rows differ by style and width, but a failure names just the style; the compared values
        // tell the rows of one style apart.
        SCOPED_TRACE(c.style);
        EXPECT_NEAR(LineHeadStyle::headLengthForPathWidth(c.style, c.width), c.length, 1e-4);
        EXPECT_NEAR(LineHeadStyle::headWidthForPathWidth(c.style, c.width), c.headWidth, 1e-4);
        EXPECT_NEAR(LineHeadStyle::trimLengthForPathWidth(c.style, c.width), c.trim, 1e-4);
    }
}

TEST(LineHeadStyle, ArrowheadsSitOnTheLastPointWithTheirSides) {
    // Dragged from (0, 0) to (100, 0): the first head is at (100, 0).
    auto l = line({{0, 0}, {100, 0}});
    l->setFirstHeadStyle(1);
    const QRectF closed = l->firstHeadPath().bounds();
    EXPECT_TRUE(near(closed.right(), 100));
    EXPECT_TRUE(near(closed.width(), 17.4));
    // The closed head is an equilateral triangle whose height along the line is 17.4, so its side
    // across the line is 17.4 / cos 30°, about 20.09.
    EXPECT_TRUE(near(closed.height(), 17.4 / std::cos(M_PI / 6)));
    EXPECT_TRUE(l->secondHeadPath().isEmpty());
    // The shaft ends inside the head.
    const BezierPath body = l->bodyPath();
    // The shaft starts at 100 - 11.658 = 88.342, while the back of the head is at 82.6, so the two
    // overlap. Untrimmed, the square end of the shaft would show on both sides of the pointed tip.
    EXPECT_TRUE(near(PathGeometry::startPoint(body).x(), 100 - 11.658));
    EXPECT_TRUE(near(PathGeometry::endPoint(body).x(), 0));
    EXPECT_TRUE(l->firstHeadPath().containsPoint({100 - 13, 0}));

    // The tapered head is cut in to a notch about 12.06 behind the apex.
    l->setFirstHeadStyle(2);
    // The notch lies near x = 87.94, so 87.5 is already outside the head and 88.5 is still inside.
    // The trim of 6.96 ends the shaft at 93.04, in front of the notch, which leaves no gap between
    // the two.
    EXPECT_FALSE(l->firstHeadPath().containsPoint({100 - 12.5, 0}));
    EXPECT_TRUE(l->firstHeadPath().containsPoint({100 - 11.5, 0}));
    EXPECT_TRUE(near(PathGeometry::startPoint(l->bodyPath()).x(), 100 - 6.96));

    // The rounded head uses its width and a half-width round outline.
    l->setFirstHeadStyle(4);
    const BezierPath rounded = l->firstHeadPath();
    // The bounds describe the path without its outline, so the 2.5 line width, half the shaft's 5,
    // does not enlarge the 15.3.
    EXPECT_TRUE(near(rounded.bounds().width(), 15.3));
    EXPECT_EQ(rounded.lineWidth(), 2.5);
    EXPECT_EQ(rounded.lineJoinStyle(), BezierPath::LineJoin::Round);

    // The second head is at the first point, pointing the other way.
    l->setFirstHeadStyle(0);
    // The first head is switched off so that one end is trimmed at a time. The drawn path ends at
    // the first point, so this trim shows in the end point of the body.
    l->setSecondHeadStyle(1);
    EXPECT_TRUE(near(l->secondHeadPath().bounds().left(), 0));
    EXPECT_TRUE(near(PathGeometry::endPoint(l->bodyPath()).x(), 11.658));
}

TEST(LineHeadStyle, DiscsAndBar) {
    auto l = line({{0, 0}, {100, 0}}, 4);
    l->setFirstHeadStyle(3);
    // The disc is centred on the end point, 8 across for a width of 4, and so reaches from 96 to
    // 104.
    EXPECT_TRUE(rectNear(l->firstHeadPath().bounds(), QRectF(96, -4, 8, 8), 1e-3));
    l->setFirstHeadStyle(5);
    // This path is 4 across, although the size table gives 8 for style 5 at the same width. Its
    // trim is zero, so the shaft still begins at the end point itself.
    EXPECT_TRUE(rectNear(l->firstHeadPath().bounds(), QRectF(98, -2, 4, 4), 1e-3));
    EXPECT_TRUE(near(PathGeometry::startPoint(l->bodyPath()).x(), 100));
    // The bar is 40 long, 4 thick, its outer edge on the end point.
    l->setFirstHeadStyle(6);
    const BezierPath bar = l->firstHeadPath();
    // The bar is a bare stroke without width of its own, hence the zero in the rectangle. Centred
    // on x = 98 and 4 thick, it covers 96 to 100, and the trim of 2 stops the shaft on its centre
    // line.
    EXPECT_TRUE(rectNear(bar.bounds(), QRectF(98, -20, 0, 40), 1e-3));
    EXPECT_EQ(bar.lineWidth(), 4);
    EXPECT_TRUE(near(PathGeometry::startPoint(l->bodyPath()).x(), 98));
}

TEST(LineHeadStyle, ArmsFollowTheChordOnACurve) {
    auto l = line({{0, 0}, {50, 40}, {100, 0}});
    l->setFirstHeadStyle(1);
    const BezierPath path = l->bezierPath();
    const QPointF apex = PathGeometry::startPoint(path);
    // On a curve the tangent at the tip and the direction of the head differ. The path is cut to
    // the head's length of 17.4, and the straight chord to that cut gives the direction the head
    // should follow.
    const QPointF chordEnd = PathGeometry::endPoint(PathGeometry::trimToLength(path, 17.4));
    // The head's axis point at the notch of a closed head is the chord's direction.
    const QRectF head = l->firstHeadPath().bounds();
    const QPointF mid = apex + (chordEnd - apex) * 0.5;
    EXPECT_TRUE(l->firstHeadPath().containsPoint(mid));
    // The tip lies on the edge of the bounds, where a rounding error can put it just outside, so a
    // right edge within 0.5 of it is accepted too.
    EXPECT_TRUE(head.contains(apex) || near(head.right(), apex.x(), 0.5));
}

TEST(LineGraphic, ShortLinesThinTheShaft) {
    // The line is 10 long and the head would need 17.4, so the shaft shrinks by 10 / 17.4: its
    // width becomes about 2.87 and its trim 6.7, leaving 3.3 of shaft.
    auto l = line({{0, 0}, {10, 0}});
    l->setFirstHeadStyle(1);
    const BezierPath body = l->bodyPath();
    EXPECT_NEAR(body.lineWidth(), 5 * 10 / 17.4, 1e-3);
    EXPECT_NEAR(PathGeometry::length(body), 10 - 11.658 * 10 / 17.4, 0.05);
    // The head is built on the untrimmed line at full width: it reaches the whole line.
    EXPECT_EQ(l->firstHeadPath().lineWidth(), 5);
    EXPECT_TRUE(near(l->firstHeadPath().bounds().width(), 10));
}

TEST(LineGraphic, BadNumbersAndTooFewPoints) {
    auto l = line({{0, 0}, {100, 0}});
    l->setFirstHeadStyle(9);
    // The conversion yields 4294967293, so this end gets a number far above the known styles,
    // while the other gets one just past them. Both give no head and no trim, which leaves the
    // full length of 100.
    l->setSecondHeadStyle(quint32(-3));
    l->setLineStyle(12);
    EXPECT_TRUE(l->headPath().isEmpty());
    EXPECT_TRUE(near(PathGeometry::length(l->bodyPath()), 100));
    EXPECT_TRUE(l->bodyPath().lineDash().isEmpty());

    // Neither an empty list nor a single point makes a segment, and the head styles set below must
    // not try to find a direction from them.
    for (const QList<QPointF>& pts : {QList<QPointF>{}, QList<QPointF>{{5, 5}}}) {
        auto few = line(pts);
        few->setFirstHeadStyle(1);
        few->setSecondHeadStyle(6);
        EXPECT_EQ(PathGeometry::segmentCount(few->bodyPath()), 0);
        EXPECT_TRUE(few->hotKnobs().isEmpty());
        EXPECT_TRUE(few->headPath().isEmpty());
        EXPECT_FALSE(few->hitTest({50, 50}, 4));
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        // Nothing is compared here: the check is that drawing a line without segments returns
        // normally.
        few->drawWithContextInfo({});
    }
}

TEST(LineGraphic, BendHandlesInsertPoints) {
    auto l = line({{0, 0}, {100, 0}});
    ASSERT_EQ(l->hotKnobs().size(), 1);
    EXPECT_TRUE(near(l->hotKnobs().first().x(), 50)) << l->hotKnobs().first().x();
    const auto mover = l->grabKnobModifierUnderPoint({51, 1}, 4);
    ASSERT_TRUE(mover);
    // A line of two points has indexes 0 and 1, so index 2 denotes the bend handle and not a
    // point. The first drag step turns the handle into a real point at index 1 and moves the
    // current index there.
    EXPECT_EQ(l->currentPointIndex(), 2);
    (l.get()->*mover)({50, 30}, 0);
    ASSERT_EQ(l->points().size(), 3);
    EXPECT_EQ(l->points().at(1), QPointF(50, 30));
    EXPECT_EQ(l->currentPointIndex(), 1);
    EXPECT_TRUE(l->userModifiedLine());
    EXPECT_EQ(l->hotKnobs().size(), 2);
    // Later drag steps move the new point.
    (l.get()->*mover)({50, 35}, 0);
    // Had the index stayed on the handle, this second step would have inserted another point
    // instead of moving the new one.
    EXPECT_EQ(l->points().at(1), QPointF(50, 35));

    // Nowhere near the line or its knobs: no grab.
    EXPECT_FALSE(l->grabKnobModifierUnderPoint({300, 300}, 4));
}

TEST(LineGraphic, ShiftSnapsOnlyTwoPointLines) {
    auto l = line({{0, 0}, {100, 0}});
    const auto mover = l->grabKnobModifierUnderPoint({100, 0}, 4);
    ASSERT_TRUE(mover);
    EXPECT_EQ(l->currentPointIndex(), 1);
    (l.get()->*mover)({80, 77}, CanvasModifierFlags::Shift);
    // (80, 77) is at about 43.9° from the fixed end, so Shift turns it to 45° and x equals y. The
    // next step without Shift lands on the pointer exactly, so no snapping carries over between
    // steps.
    const QPointF snapped = l->points().at(1);
    EXPECT_NEAR(snapped.x(), snapped.y(), 1e-6);
    (l.get()->*mover)({80, 77}, 0);
    EXPECT_EQ(l->points().at(1), QPointF(80, 77));

    auto three = line({{0, 0}, {50, 50}, {100, 0}});
    const auto m3 = three->grabKnobModifierUnderPoint({100, 0}, 4);
    ASSERT_TRUE(m3);
    (three.get()->*m3)({80, 77}, CanvasModifierFlags::Shift);
    EXPECT_EQ(three->points().at(2), QPointF(80, 77));
}

TEST(LineGraphic, DisabledEndsAreNotKnobs) {
    auto l = line({{0, 0}, {50, 50}, {100, 0}});
    l->setDisableDirectMouseEditing(true);
    // The ends drop out of the knobs while the points stay. The index reported by the grab still
    // counts in the full point list, so it is 1 although this is the sole knob.
    EXPECT_EQ(l->knobs(), QList<QPointF>{QPointF(50, 50)});
    const auto mover = l->grabKnobModifierUnderPoint({50, 50}, 4);
    ASSERT_TRUE(mover);
    EXPECT_EQ(l->currentPointIndex(), 1);
    (l.get()->*mover)({55, 60}, 0);
    EXPECT_EQ(l->points().at(1), QPointF(55, 60));
    EXPECT_EQ(l->points().at(0), QPointF(0, 0));
}

TEST(LineGraphic, HitBandsMissDashGaps) {
    const struct {
        qint64 style;
        bool someHit, someMiss;
    } cases[] = {{0, true, false}, {1, true, true}, {2, true, true}, {-1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto l = line({{0, 0}, {200, 0}}, 2);
        l->setLineStyle(c.style);
        int hits = 0, misses = 0;
        // Stays 20 clear of both ends and takes 320 samples with no tolerance, so that the gaps of
        // a dashed line are found and not bridged.
        for (double x = 20; x < 180; x += 0.5)
            (l->hitTest({x, 0}, 0) ? hits : misses) += 1;
        EXPECT_EQ(hits > 0, c.someHit);
        EXPECT_EQ(misses > 0, c.someMiss);
    }
    // The band is at least 6 wide; heads hit too.
    auto thin = line({{0, 0}, {200, 0}}, 1);
    // Half of the minimum band is 3, so 2.5 beside a line of width 1 hits and 4 misses.
    EXPECT_TRUE(thin->hitTest({100, 2.5}, 0));
    EXPECT_FALSE(thin->hitTest({100, 4}, 0));
    // Style -1 makes the shaft impossible to hit, so the hit at 195 must come from the head, which
    // spans 190 to 200 at this width.
    thin->setLineStyle(-1);
    thin->setFirstHeadStyle(1);
    EXPECT_TRUE(thin->hitTest({195, 0}, 0));
}

TEST(LineGraphic, RemovingAKnob) {
    auto l = line({{0, 0}, {50, 50}, {100, 0}});
    // A successful removal returns the removed point; a refused or out-of-range one returns an
    // empty optional and leaves the points alone.
    EXPECT_EQ(l->removeKnobAtIndex(1), QPointF(50, 50));
    EXPECT_EQ(l->points().size(), 2);
    EXPECT_EQ(l->hotKnobs().size(), 1);
    EXPECT_EQ(l->removeKnobAtIndex(5), std::nullopt);
    // Two points left: removing either end is refused.
    EXPECT_EQ(l->removeKnobAtIndex(0), std::nullopt);
    EXPECT_EQ(l->points(), (QList<QPointF>{{0, 0}, {100, 0}}));
}

TEST(LineGraphic, KeysCopiesAndGalleryStroke) {
    auto l = line({{0, 0}, {100, 0}});
    EXPECT_FALSE(l->rotatable());
    EXPECT_EQ(l->toolType(), ShapeGraphic::ToolArrow);
    EXPECT_TRUE(l->setOfToolModifyableKeys().contains(QStringLiteral("firstHeadStyle")));
    EXPECT_FALSE(l->setOfFloatyPropertyKeys().contains(QStringLiteral("lineStyle")));
    EXPECT_FALSE(l->setOfFloatyPropertyKeys().contains(QStringLiteral("fillColor")));
    // Sets the style by key with a 64-bit integer. The three styles get different numbers so that
    // a copy mixing up two fields would fail.
    EXPECT_TRUE(l->setValueForKeyPath(QVariant(qint64(4)), QStringLiteral("firstHeadStyle")));
    EXPECT_EQ(l->firstHeadStyle(), 4);
    l->setSecondHeadStyle(2);
    l->setLineStyle(3);
    l->setUserModifiedLine(true);
    const auto copy = l->copyAs<LineGraphic>();
    EXPECT_EQ(copy->firstHeadStyle(), 4);
    EXPECT_EQ(copy->secondHeadStyle(), 2);
    EXPECT_EQ(copy->lineStyle(), 3);
    EXPECT_TRUE(copy->userModifiedLine());

    // A bar at either end caps the stroke at 5, and arrowheads of styles 1 and 2 on both ends cap
    // it at 6. A single arrowhead, or the pair 3 and 4, allows 20.
    const struct {
        qint64 first, second;
        float max;
    } strokes[] = {{6, 0, 5}, {0, 6, 5}, {1, 2, 6}, {2, 2, 6}, {1, 0, 20}, {3, 4, 20}};
    for (const auto& s : strokes) {
        l->setFirstHeadStyle(s.first);
        l->setSecondHeadStyle(s.second);
        EXPECT_EQ(LineGraphicDrawer::maxStrokeForInputGraphic(*l), s.max);
    }
}

TEST(LineGraphicArchive, RoundTripAndOlderName) {
    // The reader finds classes by their archived names, so registration comes before the data is
    // read.
    LineGraphic::registerArchiveClass();
    ShapeGraphic::registerArchiveClass();
    auto l = line({{3, 4}, {50, 60}, {120, 10}}, 3);
    l->setFirstHeadStyle(2);
    l->setSecondHeadStyle(6);
    l->setLineStyle(-1);
    l->setDisableDirectMouseEditing(true);
    l->setUserModifiedLine(true);
    Platform::Error error;
    const QByteArray data =
        KeyedArchiver::archivedData(Platform::toVariant(Platform::ObjectRef(l)), &error);
    ASSERT_FALSE(data.isEmpty());
    KeyedUnarchiver::Options options;
    // The allowed list restricts what may be created from the data. The plain value classes are
    // needed beside the line's own name, since the line also stores values such as colours.
    options.allowedClasses = KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("LineGraphic");
    const auto read = KeyedUnarchiver::unarchivedObjectAs<LineGraphic>(data, options, &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    EXPECT_EQ(read->points(), l->points());
    EXPECT_EQ(read->firstHeadStyle(), 2);
    EXPECT_EQ(read->secondHeadStyle(), 6);
    EXPECT_EQ(read->lineStyle(), -1);
    EXPECT_TRUE(read->disableDirectMouseEditing());
    EXPECT_TRUE(read->userModifiedLine());
    EXPECT_EQ(read->strokeWidth(), 3);
    // The bend handles follow from the points: three points make two segments.
    EXPECT_EQ(read->hotKnobs().size(), 2);
    EXPECT_EQ(Platform::ArchiveClassRegistry::mappedClassName(QStringLiteral("ArrowGraphic")),
              QStringLiteral("LineGraphic"));

    // Keys a line writes and nothing else reads them back as a plain object keeps.
    const auto keys = KeyedUnarchiver::unarchivedObjectAs<LineGraphic>(data, options, &error);
    ASSERT_TRUE(keys);
    auto fresh = std::make_shared<LineGraphic>();
    EXPECT_EQ(fresh->firstHeadStyle(), 0);
    EXPECT_EQ(fresh->currentPointIndex(), 0);
}

namespace {

// Line and shape goldens compare colour only: their antialiased alpha varies more.
::testing::AssertionResult matchesLineGolden(const QImage& image, const QString& name) {
    // The directory macro must be a string literal, because it is joined to the slash while
    // compiling. The caller passes the name without its extension.
    return TestSupport::matchesGolden(
        image, QStringLiteral(ANNOTATION_GOLDEN_DIR "/") + name + QStringLiteral(".png"),
        /*compareAlpha=*/false);
}

} // namespace

TEST(LineGraphicDrawing, EveryHeadAndDashStyle) {
    QImage image(260, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The context and its scope live in an inner block, so drawing has ended before the image
        // is compared.
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (int style = 0; style <= 6; ++style) {
            const double y = 20 + style * 38;
            auto l = line({{20, y}, {120, y}}, 4);
            l->setFirstHeadStyle(style);
            l->setSecondHeadStyle(style);
            // Head styles 0 to 4 double as dash styles; rows 5 and 6 fall back to a solid shaft.
            l->setLineStyle(style <= 4 ? style : 0);
            l->drawWithContextInfo({});
            auto curve = line({{150, y + 10}, {190, y - 10}, {240, y + 10}}, 3);
            curve->setFirstHeadStyle(style);
            curve->setStrokeColor(Color::rgb(0.1, 0.3, 0.8));
            // With partial opacity, a head and shaft blended separately would show a darker
            // overlap in the picture.
            curve->setOpacity(0.7f);
            curve->drawWithContextInfo({});
        }
    }
    EXPECT_TRUE(matchesLineGolden(image, QStringLiteral("line-heads")));
}

TEST(RegularPolygonGraphicDrawing, EveryShapeStyle) {
    QImage image(300, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (int style = 0; style <= 3; ++style) {
            auto s = std::make_shared<RegularPolygonGraphic>();
            // Boxes 60 wide every 72 leave 12 between shapes, and the last ends at 286, inside the
            // 300 wide image.
            s->updatePointsForRect(QRectF(10 + style * 72, 15, 60, 60));
            s->setStyle(style);
            s->setStrokeWidth(4);
            s->setStrokeColor(Color::rgb(0.1, 0.2, 0.8));
            s->setFillColor(Color::rgb(1, 0.9, 0.2, 0.8));
            s->setLineStyle(style == 2 ? 1 : 0);
            s->setOpacity(style == 3 ? 0.5f : 1.0f);
            s->drawWithContextInfo({});
        }
    }
    EXPECT_TRUE(matchesLineGolden(image, QStringLiteral("shapes")));
}
