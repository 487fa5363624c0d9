/*
 * Covers what the annotation objects have in common: default values, access by key, copying and
 * comparison, change notices, geometry, knob undo, and the link between an object and its drawer.
 * Most tests use a plain base object, with small local subclasses where a virtual answer has to
 * differ. The comparison and style-copying tests work from sets of key names, so a property's key
 * matters as much as its setter. The knob scale and the list of objects to avoid are shared by the
 * whole process, and the test that changes them puts them back.
 */
#include "AnnotationTestSupport.h"

#include "Platform/Archive/NullValue.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/CropGraphicDrawer.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"
#include "QuorbitEditor/Annotations/KnobDrawer.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"
#include "TestSupport/TestSupport.h"

using Platform::Color;
using Platform::Shadow;

namespace {

// A kind of object with a key of its own that comparisons leave out.
class IgnoringGraphic : public ShapeGraphic {
public:
    QString className() const override { return QStringLiteral("IgnoringGraphic"); }
    // Comparison skips the keys in this set, here the stroke width.
    QSet<QString> setOfIgnoredToolModifyableKeys() const override {
        return {QStringLiteral("strokeWidth")};
    }
};

// A subclass that the drawer table does not list.
class UnlistedGraphic : public ShapeGraphic {
public:
    // The new name alone separates it from its base, which shows that the drawer lookup does not
    // fall back to the parent class.
    QString className() const override { return QStringLiteral("UnlistedGraphic"); }
};

} // namespace

TEST(ShapeGraphicModel, DefaultsAndDerivedValues) {
    ShapeGraphic g;
    EXPECT_EQ(g.zOrder(), 0);
    EXPECT_EQ(g.opacity(), 1.0f);
    EXPECT_EQ(g.strokeWidth(), 5.0f);
    EXPECT_EQ(g.strokeColor(), Color::rgb(1, 0, 0));
    EXPECT_EQ(g.fillColor(), Color::white(1));
    ASSERT_TRUE(g.shadow());
    EXPECT_EQ(g.shadow()->offset(), QPointF(3, -3));
    EXPECT_EQ(g.shadow()->blurRadius(), 2);
    EXPECT_EQ(g.toolType(), ShapeGraphic::ToolMove);
    EXPECT_EQ(g.lineStyle(), 0);
    EXPECT_EQ(g.aspectRatioToLockTo(), 1.0f);
    EXPECT_TRUE(g.rotatable());
    EXPECT_FALSE(g.guid().isEmpty());
    // Each new object gets its own identifier, even when it is otherwise identical.
    EXPECT_NE(g.guid(), ShapeGraphic().guid());
    EXPECT_EQ(g.getVersion(), 1.1f);
    EXPECT_TRUE(g.points().isEmpty());
    // A single starting point is stored twice, which gives an object of zero size that still has
    // two opposite corners.
    EXPECT_EQ(ShapeGraphic(QPointF(4, 5)).points(), (QList<QPointF>{{4, 5}, {4, 5}}));

    g.setOpacity(0.25f);
    // The same value under two scales: opacity runs from 0 to 1, visible opacity is a percentage.
    // Writing 40 by key stores 0.4.
    EXPECT_EQ(g.visibleOpacity(), 25.0f);
    g.setValue(40, QStringLiteral("visibleOpacity"));
    EXPECT_FLOAT_EQ(g.opacity(), 0.4f);
}

TEST(ShapeGraphicModel, ClearedBindingsAndUnknownKeys) {
    ShapeGraphic g;
    g.setStrokeWidth(9);
    g.setOpacity(0.3f);
    // An empty value resets to 1 for the stroke and 100 for the opacity. The stroke does not
    // return to the 5 of a new object.
    EXPECT_TRUE(g.setValue(QVariant(), QStringLiteral("strokeWidth")));
    EXPECT_TRUE(g.setValue(QVariant(), QStringLiteral("visibleOpacity")));
    EXPECT_EQ(g.strokeWidth(), 1.0f);
    EXPECT_EQ(g.visibleOpacity(), 100.0f);
    // Any key may be addressed on any object without failing.
    Platform::Error error;
    EXPECT_FALSE(g.valueForKey(QStringLiteral("fontName"), &error).isValid());
    // Writing an unknown key reports success and reading it gives an invalid value, so a style
    // panel can address mixed objects alike.
    EXPECT_TRUE(g.setValue(12, QStringLiteral("fontName"), &error));
    // A value of another kind leaves a typed style key as it was.
    g.setValue(QStringLiteral("wide"), QStringLiteral("strokeWidth"));
    EXPECT_EQ(g.strokeWidth(), 1.0f);
    // A value of the wrong kind is ignored, unlike the null value further down, which does clear
    // the shadow. Code that wants to remove a shadow must pass a null and not something arbitrary.
    g.setValue(QStringLiteral("soft"), QStringLiteral("shadow"));
    g.setValue(12, QStringLiteral("strokeColor"));
    EXPECT_TRUE(g.shadow());
    EXPECT_EQ(g.strokeColor(), Color::rgb(1, 0, 0));
    g.setValue(QVariant::fromValue(Platform::NullValue()), QStringLiteral("shadow"));
    EXPECT_FALSE(g.shadow());
    g.setValue(QVariant(), QStringLiteral("fillColor"));
    EXPECT_FALSE(g.fillColor());
}

TEST(ShapeGraphicModel, ToolTypeNamesAndParents) {
    EXPECT_EQ(ShapeGraphic::toolTypeNames().size(), 18);
    // Numbers without a tool, such as 12, 15 and 20, give an empty name.
    const struct {
        qint64 type;
        const char* name;
    } cases[] = {{-1, "Preferences"},
                 {0, "Selection"},
                 {2, "Line"},
                 {6, "VectorSelection"},
                 {7, "Filter"},
                 {9, "RegularPolygon"},
                 {16, "Text"},
                 {18, "Wand"},
                 {12, ""},
                 {15, ""},
                 {20, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ShapeGraphic::nameForToolType(c.type), QString::fromLatin1(c.name)) << c.type;
    // Two names lead to type 2, but the type gives back just Line, so a name does not always
    // survive the round trip. An unknown name gives 0, the same as the selection tool.
    EXPECT_EQ(ShapeGraphic::toolTypeForName(QStringLiteral("Arrow")), 2);
    EXPECT_EQ(ShapeGraphic::toolTypeForName(QStringLiteral("Line")), 2);
    EXPECT_EQ(ShapeGraphic::toolTypeForName(QStringLiteral("Nonsense")), 0);

    auto parent = std::make_shared<ShapeGraphic>();
    parent->setToolType(ShapeGraphic::ToolMagicWand);
    auto child = std::make_shared<ShapeGraphic>();
    child->setToolType(ShapeGraphic::ToolStamp);
    child->setParent(parent);
    // While it has a parent, the child reports the parent's type, 18. Its own type, 3, stays
    // stored and can be read separately.
    EXPECT_EQ(child->toolType(), 18);
    EXPECT_EQ(child->toolTypeForChild(), 3);
    EXPECT_EQ(child->rootGraphic(), parent);
    // A copy takes the tool type as read and has no parent.
    const auto copy = child->copy();
    // The copy stores the 18 that was read through the parent as its own type, and keeps it
    // without a parent.
    EXPECT_EQ(copy->toolTypeForChild(), 18);
    EXPECT_FALSE(copy->parent());
}

TEST(ShapeGraphicModel, CopyHasANewIdentifierAndComparesEqual) {
    auto g = makeGraphic(QRectF(10, 20, 30, 40));
    // Sets values that differ from the defaults, so that a property left out of the copy shows up
    // as a mismatch.
    g->setRotation(30);
    g->setStrokeColor(Color::rgb(0, 0.5, 1));
    g->setFillColor(Color::rgb(0.2, 0.3, 0.4, 0.5));
    g->setStrokeWidth(7);
    g->setOpacity(0.6f);
    g->setLineStyle(2);
    g->setZOrder(4);
    g->setShadow(Shadow(QPointF(1, 2), 3));
    g->setRasterfarian(true);
    g->setIsBeingEdited(true);
    g->setIgnoresUndoAll(true);
    g->setControlPoint(QPointF(0.7, 1));
    const auto copy = g->copy();
    EXPECT_EQ(copy->className(), QStringLiteral("ShapeGraphic"));
    EXPECT_NE(copy->guid(), g->guid());
    EXPECT_FALSE(copy->guid().isEmpty());
    EXPECT_EQ(copy->points(), g->points());
    EXPECT_EQ(copy->rotation(), 30.0f);
    EXPECT_EQ(copy->strokeColor(), g->strokeColor());
    EXPECT_EQ(copy->fillColor(), g->fillColor());
    EXPECT_EQ(copy->shadow(), g->shadow());
    EXPECT_EQ(copy->zOrder(), 4);
    EXPECT_TRUE(copy->rasterfarian());
    EXPECT_TRUE(copy->isBeingEdited());
    // What a copy does not take.
    EXPECT_FALSE(copy->ignoresUndoAll());
    EXPECT_EQ(copy->controlPoint(), QPointF());
    // Compared in both directions, since either object could decide which keys count. The
    // differing identifier does not make the two unequal.
    EXPECT_TRUE(copy->isEqualTo(*g));
    EXPECT_TRUE(g->isEqualTo(*copy));

    copy->setStrokeColor(Color::rgb(0, 0.5, 0.9));
    EXPECT_FALSE(copy->isEqualTo(*g));
    // The colour is restored first, so that the tool type is the one difference left to detect.
    copy->setStrokeColor(g->strokeColor());
    copy->setToolType(ShapeGraphic::ToolText);
    EXPECT_FALSE(copy->isEqualTo(*g));

    // Differences only in ignored keys compare equal.
    IgnoringGraphic a, b;
    // Stroke width is ignored by this class, so 40 against 5 still compares equal. The line style
    // is not ignored, and changing it breaks the equality.
    b.setStrokeWidth(40);
    EXPECT_TRUE(a.isEqualTo(b));
    b.setLineStyle(3);
    EXPECT_FALSE(a.isEqualTo(b));
}

TEST(ShapeGraphicModel, ColoursCompareByComponents) {
    // White given as a grey level and white given as red, green and blue are equal, because the
    // components are compared and not the way the colour was made.
    EXPECT_TRUE(ShapeGraphic::isEqualToColor(Color::white(1), Color::rgb(1, 1, 1)));
    EXPECT_FALSE(ShapeGraphic::isEqualToColor(Color::white(1), Color::rgb(1, 1, 0.99)));
    // Two missing values are equal; a missing value and a present one are not.
    EXPECT_TRUE(ShapeGraphic::isPropertyEqual({}, {}, QStringLiteral("shadow")));
    EXPECT_FALSE(ShapeGraphic::isPropertyEqual({}, 1, QStringLiteral("strokeWidth")));
}

TEST(ShapeGraphicModel, ToolKeysCopyAndKeySets) {
    ShapeGraphic g;
    // Opacity takes part as the percentage key, so copying a style goes through the conversion
    // shown earlier.
    EXPECT_EQ(g.setOfToolModifyableKeys(),
              (QSet<QString>{"visibleOpacity", "strokeWidth", "strokeColor", "fillColor", "shadow",
                             "lineStyle"}));
    EXPECT_TRUE(g.setOfIgnoredToolModifyableKeys().isEmpty());
    EXPECT_EQ(g.setOfFloatyPropertyKeys(),
              (QSet<QString>{"strokeWidth", "strokeColor", "fillColor"}));

    ShapeGraphic style;
    style.setStrokeWidth(12);
    style.setOpacity(0.5f);
    style.setStrokeColor(Color::rgb(0, 1, 0));
    // The target starts with the default shadow, so this checks that the absence of a shadow is
    // copied too and not skipped as an empty value.
    style.setShadow(std::nullopt);
    style.setLineStyle(-1);
    g.copyToolModifyableKeysFrom(style);
    EXPECT_EQ(g.strokeWidth(), 12.0f);
    EXPECT_EQ(g.opacity(), 0.5f);
    EXPECT_EQ(g.strokeColor(), Color::rgb(0, 1, 0));
    EXPECT_FALSE(g.shadow());
    EXPECT_EQ(g.lineStyle(), -1);
}

TEST(ShapeGraphicModel, ObservationOfPointsStyleAndRotation) {
    auto g = makeGraphic(QRectF(0, 0, 10, 10));
    QStringList seen;
    int priors = 0;
    // The address of this variable is the observer's identity; its value is never used. The same
    // address has to be passed to stop observing.
    const int observer = 0;
    g->startObservingWithObserver(&observer, [&](const Platform::KeyValueChange& change) {
        // A change is reported twice, before and after it happens. Counting the first and
        // collecting the second lets the test check below that they come in pairs.
        if (change.isPrior)
            ++priors;
        else
            seen.append(change.keyPath);
    });
    g->setValue(3, QStringLiteral("strokeWidth"));
    // Plain setters and moves have to announce themselves just as access by key does.
    g->setRotation(10);
    g->moveBy(QPointF(1, 1));
    g->setValue(50, QStringLiteral("visibleOpacity"));
    EXPECT_TRUE(seen.contains(QStringLiteral("strokeWidth")));
    EXPECT_TRUE(seen.contains(QStringLiteral("rotation")));
    EXPECT_TRUE(seen.contains(QStringLiteral("points")));
    EXPECT_TRUE(seen.contains(QStringLiteral("visibleOpacity")));
    EXPECT_EQ(priors, seen.size());
    // The callback refers to local variables, so it must be removed before they go out of scope.
    g->stopObservingWithObserver(&observer);
    seen.clear();
    g->setValue(4, QStringLiteral("strokeWidth"));
    EXPECT_TRUE(seen.isEmpty());
    // Stopping again only logs.
    TestSupport::LogCapture log;
    g->stopObservingWithObserver(&observer);
    EXPECT_FALSE(log.messages().isEmpty());
}

TEST(ShapeGraphicGeometry, StrokeAllowanceByRotation) {
    // At multiples of 90° the allowance is half the stroke width. In between it is the angle / 90
    // × 1.42 × 0.5, so 45° gives 0.355 and 30° about 0.237. 45.9° gives the same as 45° because
    // the fraction of the angle is dropped, and the sign does not matter.
    const struct {
        float rotation;
        float allowance;
    } cases[] = {{0, 0.5f},    {90, 0.5f},      {180, 0.5f},   {-270, 0.5f},
                 {45, 0.355f}, {45.9f, 0.355f}, {-45, 0.355f}, {30, float(30.0 / 90 * 1.42 * 0.5)}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ShapeGraphic::strokeAllowance(1, c.rotation), c.allowance) << c.rotation;

    auto g = makeGraphic(QRectF(0, 0, 20, 10));
    g->setStrokeWidth(4);
    // A stroke of 4 adds 2 on each side, so 20 × 10 becomes 24 × 14.
    EXPECT_TRUE(rectNear(g->rotatedBoundingBox(), QRectF(-2, -2, 24, 14)));
}

TEST(ShapeGraphicGeometry, DirtyRectsWithAndWithoutShadow) {
    ShapeGraphic empty;
    empty.setShadow(std::nullopt);
    // The default stroke of 5 contributes its half twice, and 1.01 is added, for a margin of 6.01.
    // Without points the area is centred on the origin.
    const double m = 2.5 + 2.5 + 1.01;
    EXPECT_TRUE(rectNear(empty.dirtyRects().value(0), QRectF(-m, -m, 2 * m, 2 * m)));

    auto g = makeGraphic(QRectF(0, 0, 20, 10));
    g->setStrokeWidth(2);
    // Shadow (3, -3) blur 2: 5 more each way.
    const double a = 1 + 1 + 1.01;
    // The shadow's 5 is its offset of 3 plus its blur of 2, applied to each side whichever way the
    // shadow falls. Together with 3.01 that is a margin of 8.01 and an area of 36.02 × 26.02.
    EXPECT_TRUE(rectNear(g->dirtyRect(), QRectF(-a - 5, -a - 5, 20 + 2 * a + 10, 10 + 2 * a + 10)));
}

TEST(ShapeGraphicGeometry, MovingScalingAndFlipping) {
    auto g = makeGraphic(QRectF(10, 10, 20, 10));
    g->setStrokeWidth(4);
    // Points are scaled about the origin. The stroke grows by the mean of the two factors, 1.5,
    // which takes 4 to 6.
    g->scaleByXbyY(2, 1);
    EXPECT_EQ(g->points(), (QList<QPointF>{{20, 10}, {60, 20}}));
    EXPECT_EQ(g->strokeWidth(), 6.0f);
    g->canvasShiftedBy(QPointF(-20, -10));
    EXPECT_EQ(g->points(), (QList<QPointF>{{0, 0}, {40, 10}}));
    // Mirrors inside the object's own box, so x becomes 40 - x and the object stays in place. The
    // first point is now on the right, so code must not assume that it is the left one.
    g->applyTransformWithScale(QPointF(-1, 1));
    EXPECT_EQ(g->points(), (QList<QPointF>{{40, 0}, {0, 10}}));
    g->addPoint(QPointF(5, 5));
    EXPECT_EQ(g->points().size(), 3);
}

TEST(ShapeGraphicGeometry, ControlPointStaysOnTheTopEdge) {
    auto g = makeGraphic(QRectF(0, 0, 100, 50));
    // The position is kept as a share of the width, held between 0.55 and 0.95, and the pointer's
    // height is ignored. At -40 it would be negative and becomes 0.55; at 400 it would be 4 and
    // becomes 0.95.
    g->moveControlPointToPoint(QPointF(-40, 10), 0);
    EXPECT_EQ(g->controlPoint(), QPointF(0.55, 1));
    g->moveControlPointToPoint(QPointF(400, 10), 0);
    EXPECT_EQ(g->controlPoint(), QPointF(0.95, 1));
    g->moveControlPointToPoint(QPointF(70, 10), 0);
    EXPECT_NEAR(g->controlPoint().x(), 0.7, 1e-12);
    // The radius grows as the point moves away from the right end: 1 - 0.7 = 0.3, times 75, gives
    // 22.5.
    EXPECT_NEAR(g->cornerRadius(), 0.3 * 75, 1e-4);
    EXPECT_EQ(g->controlPointHotKnobs().value(0), QPointF(70, 50));
}

TEST(ShapeGraphicGeometry, FreeformPointWithShiftFollowsThePreviousPoint) {
    ShapeGraphic g(QList<QPointF>{{0, 0}, {50, 0}, {50, 50}, {0, 40}});
    // The first point has no predecessor in the list, so the last one takes that role, as in a
    // closed polygon.
    g.setSelectedPointIndex(0);
    // Against the last point (0, 40): a near-vertical move stays on its x.
    g.moveFreeformPointTo(QPointF(3.4, 10.6), CanvasModifierFlags::Shift);
    // Coordinates are rounded to whole numbers: 10.6 becomes 11 in both cases, while 3.4 becomes 3
    // without Shift and is replaced by the neighbour's 0 with it.
    EXPECT_EQ(g.points().value(0), QPointF(0, 11));
    g.moveFreeformPointTo(QPointF(3.4, 10.6), 0);
    EXPECT_EQ(g.points().value(0), QPointF(3, 11));
    const auto path = g.generatePolygonPath();
    EXPECT_EQ(path.lineJoinStyle(), Platform::BezierPath::LineJoin::Round);
    // One move and four lines, the last one returning to the start.
    EXPECT_EQ(path.path().elementCount(), 5);
}

TEST(ShapeGraphicGeometry, HitTestingAndChildren) {
    auto g = makeGraphic(QRectF(0, 0, 20, 20));
    EXPECT_TRUE(g->hitTest(QPointF(10, 10), 3));
    // Outside the box but within the corner knob's square.
    EXPECT_TRUE(g->hitTest(QPointF(-2, -2), 3));
    EXPECT_FALSE(g->hitTest(QPointF(-5, 10), 3));

    class Parent : public ShapeGraphic {
    public:
        QList<std::shared_ptr<ShapeGraphic>> kids;
        QList<std::shared_ptr<ShapeGraphic>> children() const override { return kids; }
    } parent;
    parent.kids = {makeGraphic(QRectF(0, 0, 10, 10)), makeGraphic(QRectF(5, 5, 10, 10))};
    // (7, 7) is inside both children and the later one wins, so the search has to run from the end
    // of the list.
    EXPECT_EQ(parent.childAtPoint(QPointF(7, 7), 1), parent.kids.at(1));
    EXPECT_EQ(parent.childAtPoint(QPointF(1, 1), 1), parent.kids.at(0));
    EXPECT_FALSE(parent.childAtPoint(QPointF(50, 50), 1));
}

TEST(ShapeGraphicGeometry, ResizeIsIgnoredWhenKnobsCoverTheObject) {
    auto g = makeGraphic(QRectF(0, 0, 4, 4));
    // The object's area times the zoom is compared with 72 for knobs of size 3. The zoom counts
    // once and not squared: 16 × 8 = 128.
    EXPECT_TRUE(g->shouldIgnoreResizeWithZoom(1, 3));  // 16 <= 72
    EXPECT_FALSE(g->shouldIgnoreResizeWithZoom(8, 3)); // 128 > 72
    EXPECT_EQ(g->moveGraphicFriction(), 0.75);
    EXPECT_TRUE(g->isValid());
    EXPECT_TRUE(g->isVector());
    EXPECT_EQ(g->deselectBehavior(), 0u);
}

TEST(ShapeGraphicGeometry, UndoOfAKnobDragRegistersRotationOnlyWhenItChanged) {
    auto g = makeGraphic(QRectF(0, 0, 10, 10));
    Platform::UndoManager undo;
    // Grouping by event is turned off, so the groups have to be opened and closed by hand around
    // the registration below.
    undo.setGroupsByEvent(false);
    QStringList changed;
    // Runs when an undo is performed: it notes the key and writes the old value back through
    // access by key.
    const auto record = [&](const QString& keyPath, const std::shared_ptr<ShapeGraphic>& object,
                            const QVariant& value) {
        changed.append(keyPath);
        object->setValue(value, keyPath);
    };
    const int document = 0;

    // The snapshot must be taken before the change, because registration compares it with the
    // object's present state.
    QVariantMap before = g->undoableKnobs();
    g->moveBy(QPointF(5, 0));
    undo.beginUndoGrouping();
    g->setupUndoableKnobs(before, undo, &document, record);
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(changed, QStringList{QStringLiteral("points")});
    EXPECT_EQ(g->boundingBox(), QRectF(0, 0, 10, 10));

    changed.clear();
    before = g->undoableKnobs();
    g->setRotation(20);
    undo.beginUndoGrouping();
    g->setupUndoableKnobs(before, undo, &document, record);
    undo.endUndoGrouping();
    undo.undo();
    // Points are registered even when just the angle changed, so a rotation produces two entries
    // and a move one.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(changed.contains(QStringLiteral("rotation")));
    EXPECT_EQ(g->rotation(), 0.0f);
}

TEST(GraphicDrawers, LookupByExactClass) {
    EXPECT_EQ(GraphicDrawerLookup::objectClassNames().size(), 18);
    // Drawer names cannot be built from the object's class name: one class shares the image
    // drawer, and another has a prefix in front.
    EXPECT_EQ(GraphicDrawerLookup::drawerClassNameForClassName(QStringLiteral("StampImageGraphic")),
              QStringLiteral("ImageGraphicDrawer"));
    EXPECT_EQ(GraphicDrawerLookup::drawerClassNameForClassName(QStringLiteral("EraserGraphic")),
              QStringLiteral("Vistrel.EraserGraphicDrawer"));

    auto shape = std::make_shared<ShapeGraphic>();
    ASSERT_TRUE(shape->drawer());
    EXPECT_EQ(shape->drawer()->drawerClassName(), QStringLiteral("GraphicDrawerBase"));
    // The drawer refers back to its object, so the object has to be held by a shared pointer for
    // this to work.
    EXPECT_EQ(shape->drawer()->graphic(), shape);
    auto crop = std::make_shared<CropGraphic>();
    ASSERT_TRUE(crop->drawer());
    EXPECT_EQ(crop->drawer()->drawerClassName(), QStringLiteral("CropGraphicDrawer"));
    auto unlisted = std::make_shared<UnlistedGraphic>();
    EXPECT_EQ(unlisted->drawer(), nullptr);
    unlisted->drawWithContextInfo({}); // draws nothing, without failing

    // A copy makes its own drawer.
    const auto copy = shape->copy();
    // A shared drawer would point back at the original, so drawing the copy would draw the wrong
    // object.
    EXPECT_NE(copy->drawer(), shape->drawer());
    EXPECT_EQ(copy->drawer()->graphic(), copy);

    // The flag is set after the drawer was made and is still seen through it.
    shape->setRasterfarian(true);
    EXPECT_TRUE(shape->drawer()->isRasterfarian());
}

TEST(GraphicDrawers, DrawerWithoutItsObject) {
    GraphicDrawerBase drawer;
    {
        auto g = makeGraphic(QRectF(0, 0, 10, 10));
        // The drawer does not keep the object alive: once the inner block ends the object is gone,
        // and the drawer answers with empty results.
        drawer.setGraphic(g);
        EXPECT_FALSE(drawer.cacheRect().isNull());
    }
    EXPECT_TRUE(drawer.cacheRect().isNull());
    EXPECT_TRUE(drawer.dirtyRects().isEmpty());
    drawer.drawKnobsInRect(QRectF());
}

TEST(GraphicDrawers, GalleryHelpers) {
    auto g = makeGraphic(QRectF(10, 10, 40, 20));
    const auto constrained = GraphicDrawerBase::constrainedShadowForGraphic(*g);
    ASSERT_TRUE(constrained);
    // The gallery shadow is reduced in the returned value alone; the object keeps its own, as
    // checked below.
    EXPECT_EQ(constrained->offset(), QPointF(1, -1));
    EXPECT_EQ(constrained->blurRadius(), 1);
    EXPECT_EQ(g->shadow()->offset(), QPointF(3, -3));
    g->setShadow(std::nullopt);
    EXPECT_FALSE(GraphicDrawerBase::constrainedShadowForGraphic(*g));

    // Unlike the shadow helper, this one changes the object itself, from 5 to 3, and also returns
    // the width.
    EXPECT_EQ(GraphicDrawerBase::constrainStrokeOfGraphic(*g, 3), 3.0f);
    EXPECT_EQ(g->strokeWidth(), 3.0f);
    // The copy keeps its size and moves to the origin.
    EXPECT_EQ(GraphicDrawerBase::galleryCopyGraphic(*g)->boundingBox(), QRectF(0, 0, 40, 20));

    g->prepareForGallery();
    EXPECT_EQ(g->points(), ShapeGraphic::galleryItemTemplatePoints());
    EXPECT_TRUE(g->isInGallery());
    // The object dragged out of the gallery has a size of its own, 141 × 111, and does not use the
    // template points.
    EXPECT_EQ(g->draggableGalleryObject()->points(), (QList<QPointF>{{15, 36}, {156, 147}}));
}

TEST(KnobSizes, FollowTheZoom) {
    // Sizes are divided by the scale, so knobs look the same at any zoom: 3 / 2 = 1.5. A scale of
    // 0 acts like 1, which avoids dividing by zero.
    KnobDrawer::setKnobScale(2);
    EXPECT_EQ(KnobDrawer::knobSize(), 1.5f);
    EXPECT_EQ(KnobDrawer::knobStrokeWidth(), 0.5f);
    KnobDrawer::setKnobScale(0);
    EXPECT_EQ(KnobDrawer::knobSize(), 3.0f);
    KnobDrawer::setKnobScale(1);

    KnobDrawer::setAvoidObjects({makeGraphic(QRectF(0, 0, 10, 10))});
    EXPECT_TRUE(KnobDrawer::pointIsInsideAvoidObjects(QPointF(5, 5)));
    EXPECT_FALSE(KnobDrawer::pointIsInsideAvoidObjects(QPointF(30, 5)));
    // The list outlives the test, so it is emptied to keep these objects from affecting later
    // ones.
    KnobDrawer::setAvoidObjects({});
}

TEST(CropObject, NeverHitNeverRedrawnAndFollowsTheCanvas) {
    CropGraphic crop;
    crop.setPoints({{0, 0}, {40, 0}, {0, 30}, {40, 30}});
    crop.setCropPath(Platform::BezierPath::withRect(QRectF(0, 0, 40, 30)));
    EXPECT_EQ(crop.toolType(), 0);
    EXPECT_TRUE(crop.dirtyRects().isEmpty());
    EXPECT_FALSE(crop.hitTest(QPointF(10, 10), 3));
    EXPECT_FALSE(crop.includeWhenPasting());

    // The path and the points are stored separately and have to move together, otherwise the crop
    // outline would leave its knobs behind.
    crop.canvasShiftedBy(QPointF(10, -5));
    EXPECT_EQ(crop.cropPath()->bounds(), QRectF(10, -5, 40, 30));
    EXPECT_EQ(crop.points().value(3), QPointF(50, 25));
    // Scaling works from the canvas origin, so the corner (10, -5) doubles along with the size.
    crop.scaleByXbyY(2, 2);
    EXPECT_EQ(crop.cropPath()->bounds(), QRectF(20, -10, 80, 60));

    const auto copy = crop.copyAs<CropGraphic>();
    EXPECT_EQ(copy->className(), QStringLiteral("CropGraphic"));
    EXPECT_EQ(copy->cropPath(), crop.cropPath());
}

TEST(ShapeGraphicModel, NullShadowsLeaveStyledText) {
    Platform::AttributedString text;
    const QString shadow = QStringLiteral("NSShadow");
    text.append(QStringLiteral("plain "), {{shadow, QVariant::fromValue(Platform::NullValue())}});
    text.append(QStringLiteral("shaded"),
                {{shadow, QVariant::fromValue(Shadow(QPointF(1, -1), 2))},
                 {QStringLiteral("NSColor"), QVariant::fromValue(Color::rgb(0, 0, 1))}});
    // The text is changed in place and its characters stay. Index 0 is in the first run, whose
    // null shadow goes, and index 8 in the second, whose real shadow remains.
    ShapeGraphic::removeShadowPropertyIfNull(text);
    EXPECT_EQ(text.string(), QStringLiteral("plain shaded"));
    EXPECT_FALSE(text.attributesAt(0).contains(shadow));
    EXPECT_TRUE(text.attributesAt(8).contains(shadow));
}
