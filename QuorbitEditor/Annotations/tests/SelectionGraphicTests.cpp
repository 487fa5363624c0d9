/*
 * Builds selections in memory and checks how their points, source rectangle and outline stay in
 * step through inverting, clipping, dragging, moving, scaling, copying and archiving. Two helpers
 * supply the starting state: one takes two opposite corners and derives rectangle and outline from
 * them, the other hands over a list of vertices. Most tests go on changing one object, so an
 * expectation depends on the calls above it and reordering them changes the numbers. The tolerance
 * query and the archive class registration belong to the class rather than to one selection, so
 * they outlive the object that a test works on.
 */
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Image.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphicDrawer.h"

#include <gtest/gtest.h>

using Platform::BezierPath;

namespace {

// The outlines in the inversion test stay left of x = 80, so (150, 50) is inside the canvas but
// outside each of them.
const QRectF kCanvas(0, 0, 200, 100);

// A selection as the tools finish one: points in order, clipped, source rectangle and
// outline set.
std::shared_ptr<SelectionGraphic> finished(quint32 shape, const QPointF& a, const QPointF& b) {
    auto s = std::make_shared<SelectionGraphic>();
    s->setSelectionShape(shape);
    s->setPoints({a, b});
    // The corners may come from any diagonal: (150, 60) and (260, -30) become (150, -30) and (260,
    // 60). This comes before the box is read, so that the rectangle is built from ordered corners.
    s->fixOrderOfFirstTwoPoints();
    s->setSrcRect(s->boundingBox());
    // The outline is made for the current shape and from the rectangle just stored, so both have
    // to be set by now.
    s->setSrcPath(s->pathForRect(s->srcRect()));
    return s;
}

// Sets no source rectangle or outline by hand: the polygon tests expect path() and srcPath() to
// follow from the vertices.
std::shared_ptr<SelectionGraphic> polygon(const QList<QPointF>& vertices) {
    auto s = std::make_shared<SelectionGraphic>();
    s->setSelectionShape(SelectionGraphic::PolygonShape);
    s->setPoints(vertices);
    return s;
}

// An older writer that kept the outline and the fill image with the selection.
class OlderSelection : public SelectionGraphic {
public:
    // The base writes its keys first and the older ones are added to the same coder. The class is
    // decoded with just "SelectionGraphic" on the allowed list beside the platform's value types,
    // so it must be archived under its base's name.
    void encodeWithCoder(Platform::KeyedArchiver& coder) const override {
        SelectionGraphic::encodeWithCoder(coder);
        coder.encodeRect(QRectF(1, 2, 30, 40), QStringLiteral("srcRect"));
        coder.encodeObject(QVariant::fromValue(BezierPath::withRect(QRectF(1, 2, 30, 40))),
                           QStringLiteral("srcPath"));
        // The size is what the archive test looks at after decoding, so a change here has to be
        // matched there.
        QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        coder.encodeObject(QVariant::fromValue(Platform::Image(Platform::Bitmap(image))),
                           QStringLiteral("storedCAFImage"));
    }
};

} // namespace

TEST(SelectionGraphic, InvertingTwiceGivesTheOutlineBack) {
    for (const bool snapping : {false, true}) {
        auto s = finished(SelectionGraphic::EllipseShape, QPointF(20, 10), QPointF(80, 60));
        if (snapping) {
            s->setSnappingEnabled(true);
            s->setSnapPath(BezierPath::withRect(QRectF(25, 15, 50, 40)));
        }
        // A copy, so the comparison after two inversions is with the outline as it was now and not
        // with what path() returns later.
        const BezierPath before = *s->path();
        s->invertPath(kCanvas);
        EXPECT_TRUE(s->inverted());
        EXPECT_EQ(s->srcRect(), kCanvas);
        ASSERT_TRUE(s->path());
        EXPECT_TRUE(s->path()->containsPoint(QPointF(150, 50))) << snapping;
        // (50, 35) is the centre of both the ellipse (20, 10, 60, 50) and the snap rectangle (25,
        // 15, 50, 40), so one point serves both rounds: inverting must turn it into a hole.
        EXPECT_FALSE(s->path()->containsPoint(QPointF(50, 35))) << snapping;
        if (!snapping) { // while snapping the source outline is the one from before
            EXPECT_EQ(s->pathForRect(s->srcRect())->bounds(), kCanvas);
        }
        s->invertPath(kCanvas);
        EXPECT_FALSE(s->inverted());
        EXPECT_EQ(*s->path(), before) << snapping;
        // The rectangle has to come back from the whole canvas to the outline's own bounds, (20,
        // 10, 60, 50) for the plain ellipse.
        EXPECT_EQ(s->srcRect(), before.bounds()) << snapping;
    }
    // A polygon keeps its inverted outline although its corners change.
    auto p = polygon({QPointF(10, 10), QPointF(60, 10), QPointF(30, 50)});
    p->invertPath(kCanvas);
    EXPECT_EQ(p->path()->bounds(), kCanvas);
    EXPECT_TRUE(p->path()->containsPoint(QPointF(150, 50)));
}

TEST(SelectionGraphic, ConstrainingClipsTheOutlineToTheCanvas) {
    auto s = finished(SelectionGraphic::RectangleShape, QPointF(150, 60), QPointF(260, -30));
    EXPECT_EQ(s->points(), (QList<QPointF>{QPointF(150, -30), QPointF(260, 60)}));
    // The box (150, -30, 110, 90) reaches 60 past the right edge and 30 past y = 0. What remains
    // is x from 150 to 200 and y from 0 to 60.
    s->constrainPath(kCanvas);
    EXPECT_TRUE(s->constrained());
    EXPECT_EQ(s->srcRect(), QRectF(150, 0, 50, 60));
    EXPECT_EQ(s->boundingBox(), QRectF(150, 0, 50, 60));
    // The outline is the clipped source path until the points change again.
    const auto clipped = s->pathForRect(QRectF(0, 0, 500, 500));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->bounds(), QRectF(150, 0, 50, 60));
    // New points drop the constrained state, and with it the clipped outline: the same request now
    // does follow its argument.
    s->setPoints({QPointF(0, 0), QPointF(10, 10)});
    EXPECT_FALSE(s->constrained());
    EXPECT_EQ(s->pathForRect(QRectF(0, 0, 500, 500))->bounds(), QRectF(0, 0, 500, 500));
}

TEST(SelectionGraphic, PolygonsKeepTheirVertices) {
    const QList<QPointF> vertices{QPointF(10, 10), QPointF(60, 10), QPointF(30, 50)};
    auto p = polygon(vertices);
    EXPECT_EQ(p->freeformPoints(), vertices);
    // These three calls reshape, reorder or clip a selection made of two corners. On a polygon
    // they must do nothing, since its vertices are the shape and their order is the order of the
    // edges.
    p->setPointsByBoundingBox(QRectF(0, 0, 5, 5));
    p->fixOrderOfFirstTwoPoints();
    p->constrainPath(QRectF(0, 0, 20, 20));
    EXPECT_EQ(p->points(), vertices);
    EXPECT_FALSE(p->constrained());
    EXPECT_EQ(p->srcPath()->bounds(), QRectF(10, 10, 50, 40));

    // Grabbing the second vertex's knob moves that vertex and regenerates the outline.
    EXPECT_EQ(p->knobs(), p->hotKnobs());
    // (61, 11) is about 1.4 away from the vertex (60, 10), well within the tolerance of 4. The
    // call returns a pointer to a member function and also records the vertex's index, counted
    // from zero, so the grab has to come before the move.
    const auto mover = p->grabKnobModifierUnderPoint(QPointF(61, 11), 4);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(p->selectedPointIndex(), 1);
    // Gives the move a snapped outline to discard; without it the check for an empty snap path
    // below would prove nothing.
    p->setSnapPath(BezierPath::withRect(QRectF(0, 0, 1, 1)));
    ((*p).*mover)(QPointF(90, 10), 0);
    EXPECT_EQ(p->points().at(1), QPointF(90, 10));
    // The rightmost vertex went from x = 60 to x = 90, so the width grows from 50 to 80 while the
    // height stays 40.
    EXPECT_EQ(p->srcPath()->bounds(), QRectF(10, 10, 80, 40));
    EXPECT_FALSE(p->snapPath());
    EXPECT_EQ(p->grabKnobModifierUnderPoint(QPointF(200, 200), 4), nullptr);
}

TEST(SelectionGraphic, LongOutlinesShowStillAnts) {
    // The limit is inclusive: four sides of 7500 make 30,000 and still march, while 2 × (7500 +
    // 7500.5) = 30,001 does not. An empty path has no length and marches.
    const struct {
        BezierPath path;
        bool marches;
    } cases[] = {
        {BezierPath::withRect(QRectF(0, 0, 7500, 7500)), true}, // exactly 30,000
        {BezierPath::withRect(QRectF(0, 0, 7500, 7500.5)), false},
        {BezierPath(), true},
    };
    for (const auto& c : cases) {
        auto s = std::make_shared<SelectionGraphic>();
        s->setSrcPath(c.path);
        s->determineIfAntsShouldMarch();
        EXPECT_EQ(s->antsShouldMarch(), c.marches) << c.path.bounds().height();
    }
    // Moves between sub-paths add no length.
    BezierPath two = BezierPath::withRect(QRectF(0, 0, 10, 10));
    two.appendRect(QRectF(1000, 1000, 10, 10));
    // Two outlines of 40 each. Counting the jump between the rectangles would add well over a
    // thousand.
    EXPECT_DOUBLE_EQ(SelectionGraphic::pathLength(two), 80);
}

TEST(SelectionGraphic, ShapesAndTools) {
    const struct {
        quint32 shape;
        bool clearedBySelectionTool, clearedByWand, polygonShape, knobs;
    } cases[] = {
        {SelectionGraphic::RectangleShape, false, true, true, true},
        {SelectionGraphic::EllipseShape, false, true, true, true},
        {SelectionGraphic::MagicWandShape, true, false, false, false},
        {SelectionGraphic::LassoShape, false, true, false, false},
    };
    // A wand selection gives way to the selection tool and the other shapes give way to the wand,
    // while the arrow tool clears none of them.
    for (const auto& c : cases) {
        auto s = finished(c.shape, QPointF(0, 0), QPointF(40, 30));
        EXPECT_EQ(s->shouldClearSelectionForToolType(ShapeGraphic::ToolSelection),
                  c.clearedBySelectionTool)
            << c.shape;
        EXPECT_EQ(s->shouldClearSelectionForToolType(ShapeGraphic::ToolMagicWand), c.clearedByWand)
            << c.shape;
        EXPECT_FALSE(s->shouldClearSelectionForToolType(ShapeGraphic::ToolArrow));
        EXPECT_EQ(s->isPolygonShape(), c.polygonShape) << c.shape;
        EXPECT_EQ(!s->knobs().isEmpty(), c.knobs) << c.shape;
        // Comes last in the loop because it changes the selection: snapping takes the knobs away
        // even from the shapes that had them.
        s->setSnappingEnabled(true);
        EXPECT_TRUE(s->knobs().isEmpty());
    }
    auto s = std::make_shared<SelectionGraphic>();
    EXPECT_EQ(s->toolType(), ShapeGraphic::ToolSelection);
    EXPECT_FALSE(s->shadow());
    EXPECT_FALSE(s->rotatable());
    EXPECT_EQ(s->deselectBehavior(), 2u);
    EXPECT_FALSE(s->isValid());
    EXPECT_FALSE(s->canUpdateTolerance());
    // The query is static and so applies to all selections, which is why it is reset to null below
    // before other tests can run into it.
    SelectionGraphic::setToleranceUpdateQuery([](const SelectionGraphic&) { return true; });
    EXPECT_TRUE(s->canUpdateTolerance());
    // A selection being dragged or resized refuses the update although the query still answers
    // true.
    s->setIsBeingMovedOrResized(true);
    EXPECT_FALSE(s->canUpdateTolerance());
    SelectionGraphic::setToleranceUpdateQuery(nullptr);
    EXPECT_TRUE(s->setOfToolModifyableKeys().contains(QStringLiteral("showLowToleranceWarning")));
    EXPECT_TRUE(s->setOfFloatyPropertyKeys().isEmpty());
}

TEST(SelectionGraphic, HitsMovesAndScales) {
    auto s = finished(SelectionGraphic::EllipseShape, QPointF(0, 0), QPointF(40, 20));
    EXPECT_TRUE(s->hitTest(QPointF(20, 10), 3));
    // With centre (20, 10) and radii 20 and 10 this point gives 0.5625 + 0.49 = 1.0525, just over
    // 1 and therefore just outside.
    EXPECT_FALSE(s->hitTest(QPointF(5, 17), 1));   // outside the oval, away from the knobs
    EXPECT_TRUE(s->hitTest(QPointF(0.5, 0.5), 3)); // on a corner knob

    s->moveBy(QPointF(5, 5));
    EXPECT_EQ(s->srcPath()->bounds(), QRectF(5, 5, 40, 20));
    EXPECT_EQ(s->srcRect(), QRectF(5, 5, 40, 20));
    // Points, rectangle and outline each shift once.
    s->canvasShiftedBy(QPointF(-5, 10));
    EXPECT_EQ(s->boundingBox(), QRectF(0, 15, 40, 20));
    EXPECT_EQ(s->srcRect(), QRectF(0, 15, 40, 20));
    EXPECT_EQ(s->srcPath()->bounds(), QRectF(0, 15, 40, 20));
    // Scaling is about the origin, so the position scales too: y = 15 becomes 7.5, and the size 40
    // × 20 becomes 80 × 10.
    s->scaleByXbyY(2, 0.5);
    EXPECT_EQ(s->srcRect(), QRectF(0, 7.5, 80, 10));
    EXPECT_EQ(s->srcPath()->bounds(), QRectF(0, 7.5, 80, 10));

    auto t = finished(SelectionGraphic::RectangleShape, QPointF(0, 0), QPointF(10, 10));
    // The scale is about the centre (5, 5), so the corner (0, 0) lands at (5 - 10, 5 - 15) = (-5,
    // -10). The second call multiplies the stored scale to (2 × 0.5, 3 × 2) = (1, 6).
    const QTransform transform = t->applyTransformWithScale(QPointF(2, 3));
    t->applyTransformWithScale(QPointF(0.5, 2));
    EXPECT_TRUE(t->transformed());
    EXPECT_EQ(t->transformedScale(), QPointF(1, 6));
    EXPECT_EQ(transform.map(QPointF(0, 0)), QPointF(-5, -10));
    EXPECT_EQ(SelectionGraphic::flippedPoints(QPointF(1, 2), QPointF(3, 4)),
              (QList<QPointF>{QPointF(1, 4), QPointF(3, 2)}));
    EXPECT_TRUE(t->dirtyRects().contains(t->srcRect()));
}

TEST(SelectionGraphic, CopiesAndArchives) {
    // The decoder further down finds the class by its registered name, so this has to run before
    // any archive is read.
    SelectionGraphic::registerArchiveClass();
    auto s = finished(SelectionGraphic::LassoShape, QPointF(0, 0), QPointF(40, 20));
    s->setSnappingEnabled(true);
    s->setSnapPath(BezierPath::withRect(QRectF(1, 1, 5, 5)));
    s->setAutoFillType(SelectionGraphic::ContentAwareFill);
    s->invertPath(kCanvas);
    s->setLowTolerancePath(true);
    // The source is inverted and marked low tolerance at this point, so the false flags on the
    // copy show that these states are left behind while outline and rectangle come along.
    const auto copy = s->copyAs<SelectionGraphic>();
    EXPECT_EQ(copy->selectionShape(), SelectionGraphic::LassoShape);
    EXPECT_TRUE(copy->snappingEnabled());
    EXPECT_EQ(copy->autoFillType(), SelectionGraphic::ContentAwareFill);
    EXPECT_EQ(copy->snapPath(), s->snapPath());
    EXPECT_EQ(copy->srcRect(), s->srcRect());
    EXPECT_FALSE(copy->inverted());
    EXPECT_FALSE(copy->lowTolerancePath());
    EXPECT_FALSE(copy->constrained());

    // Older files: the rectangle, the outline and the fill image, which means content-aware
    // fill.
    auto older = std::make_shared<OlderSelection>();
    older->setPoints({QPointF(1, 2), QPointF(31, 42)});
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(
        Platform::toVariant(Platform::ObjectRef(older)), &error);
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("SelectionGraphic");
    const auto read =
        Platform::KeyedUnarchiver::unarchivedObjectAs<SelectionGraphic>(data, options, &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    EXPECT_EQ(read->autoFillType(), SelectionGraphic::ContentAwareFill);
    EXPECT_EQ(read->srcRect(), QRectF(1, 2, 30, 40));
    EXPECT_EQ(read->srcPath()->bounds(), QRectF(1, 2, 30, 40));
    EXPECT_EQ(read->storedCAFImage().size(), QSize(2, 2));
}

TEST(SelectionGraphic, DrawerDrawsOnlyKnobsAndNoneForAPlaceholder) {
    auto draw = [](bool lowTolerance) {
        auto s = finished(SelectionGraphic::RectangleShape, QPointF(5, 5), QPointF(35, 25));
        s->setLowTolerancePath(lowTolerance);
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        DrawingContext context(image);
        // Makes the context current until the lambda returns; the drawing calls below are not
        // handed one.
        DrawingContext::Scope scope(context);
        s->drawWithContextInfo({});
        // Compared before the knobs are drawn, while anything visible could come from the
        // selection itself alone.
        const bool drewObject = image != [] {
            QImage empty(40, 30, QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            return empty;
        }();
        s->drawKnobsInRect(QRectF(0, 0, 40, 30));
        // The image started fully transparent, so a pixel with any alpha was touched by a knob.
        int touched = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                touched += qAlpha(image.pixel(x, y)) != 0;
        return std::pair{drewObject, touched};
    };
    const auto [drewObject, knobPixels] = draw(false);
    EXPECT_FALSE(drewObject);
    EXPECT_GT(knobPixels, 0);
    EXPECT_EQ(draw(true).second, 0);
}
