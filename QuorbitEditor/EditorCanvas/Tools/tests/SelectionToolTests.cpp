// The pixel-selection tools and the tool controller's lift: which drawn selections are kept,
// the settings the Selection tool keeps in the defaults, the fill-type transformer, a dragged
// selection becoming an image object over a filled hole as one undo step, Delete leaving a
// transparent hole, and Invert of overlapping selections.
#include "QuorbitEditor/EditorCanvas/tests/ImageControllerTestAccess.h"
#include "ToolTestSupport.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Model/ValueTransformer.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/Tools/ShapeSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <future>

using Platform::ObjectRef;

namespace {

// Fills in the type and location and leaves the other fields at their defaults; callers that need
// a modifier, a timestamp or a key set it on the result. The location is in canvas points, y up.
CanvasInputEvent event(CanvasInputEvent::Type type, const QPointF& p) {
    CanvasInputEvent e;
    e.type = type;
    e.location = p;
    return e;
}

// These defaults belong to the whole process, so a value one test writes is still there for the
// next. SetUp therefore removes the keys the tools read before a test starts.
Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// A 400 × 300 white canvas with opaque red blocks at (100, 180) 60 × 40 and (250, 70) 40 × 30
// in canvas points, whose y axis points up.
class SelectionTools : public ToolCanvas {
protected:
    // In image pixels, y down, so the canvas position has to be derived: 300 − 80 − 40 = 180 is
    // the block's lower edge in canvas points, and 220 its upper one.
    static constexpr QRect kBlockInImage{100, 80, 60, 40};
    // By the same flip, 300 − 200 − 30 = 70: the second block spans y 70 to 100 on the canvas.
    static constexpr QRect kSecondBlockInImage{250, 200, 40, 30};

    // The base SetUp runs first because the lines after it use the document and the tool
    // controller. The picture is one pixel per canvas point, which pixelAt and the expected
    // rectangles count on.
    void SetUp() override {
        ToolCanvas::SetUp();
        // The keys are removed rather than set to zero, so that a reading falls back to its
        // default: the tolerance then reads 80, not 0.
        for (const char* key :
             {ShapeSelectionTool::kSelectionShapeKey, ShapeSelectionTool::kAutoFillTypeKey,
              ShapeSelectionTool::kSnapToleranceKey, ShapeSelectionTool::kSnappingEnabledKey,
              WandSelectionTool::kGlobalColorKey, WandSelectionTool::kToleranceKey})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        // Object snapping on the canvas is off so that a drag ends exactly at the point given; the
        // tests compare rectangles for equality. It is a different switch from the edge snapping
        // of ShapeSelectionTool.
        defaults().setBool(false, ObjectSnap::canvasSnappingEnabledKey());
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(kBlockInImage, Qt::red);
        painter.fillRect(kSecondBlockInImage, Qt::red);
        // Painting is finished before the bitmap takes the image, so no painter is still at work
        // on the picture the document holds.
        painter.end();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(400, 300)));
        // draw() works with whichever tool is active, so the Selection tool has to be the one in
        // force when a test begins.
        tools().setToolType(ShapeGraphic::ToolSelection);
    }

    // The cast is unchecked: it relies on the list holding a WandSelectionTool under the Magic
    // Wand's type. The list comes from a static call, so this is the same tool the controller
    // uses, not a copy for the test.
    WandSelectionTool& wand() {
        return static_cast<WandSelectionTool&>(
            *ToolController::listOfTools().value(ShapeGraphic::ToolMagicWand));
    }
    // A click with the Magic Wand, the selection kept as the canvas keeps it.
    std::shared_ptr<SelectionGraphic> click(const QPointF& at) {
        // The Magic Wand stays active afterwards, so a test that wants draw() after a click has to
        // switch back to the Selection tool.
        tools().setToolType(ShapeGraphic::ToolMagicWand);
        ObjectRef created;
        // The callback writes to a local of click(), so it has to run before the call returns.
        // That holds on this small canvas, where a click needs neither drag nor release; the large
        // canvas, whose regions arrive later, is clicked through clickAt instead.
        tools().createGraphicForActiveToolAtPoint(at, false, [&](const ObjectRef& object) {
            created = object;
            if (object)
                canvas->addSelectionGraphic(object);
        });
        EXPECT_FALSE(tools().isTrackingGesture());
        // Null both when the tool made nothing, as for a click beyond the canvas, and when it made
        // something other than a selection.
        return std::dynamic_pointer_cast<SelectionGraphic>(created);
    }

    // Changes made through this reference reach the tool that draw() uses, so a test sets shape,
    // tolerance or fill type here and then draws.
    ShapeSelectionTool& tool() {
        return static_cast<ShapeSelectionTool&>(
            *ToolController::listOfTools().value(ShapeGraphic::ToolSelection));
    }

    // A press, a drag in steps and the release with the Selection tool; the kept selection is
    // added as the canvas adds it.
    std::shared_ptr<SelectionGraphic> draw(const QPointF& from, const QPointF& to) {
        ObjectRef created;
        // Tells a refused selection from a callback that never came: a refusal calls back with a
        // null object and still sets this.
        bool ended = false;
        tools().createGraphicForActiveToolAtPoint(from, false, [&](const ObjectRef& object) {
            created = object;
            ended = true;
            if (object) {
                // The group makes the drawing one undo step of its own, which tests that count
                // steps rely on: a drawing followed by a delete counts as 2.
                undo().beginUndoGrouping();
                canvas->addSelectionGraphic(object);
                undo().endUndoGrouping();
            }
        });
        // Nine drags and a release. From (100, 180) to (160, 220) the first drag is at (106, 184),
        // and the tenth step has the factor 1, so the release falls exactly on the end point. The
        // loop stops early if the press alone has already ended the gesture.
        for (int i = 1; i <= 10 && !ended; ++i) {
            const QPointF p = from + (to - from) * (i / 10.0);
            if (i < 10)
                tools().mouseDragged(event(CanvasInputEvent::Type::MouseDragged, p));
            else
                tools().mouseUp(event(CanvasInputEvent::Type::MouseUp, p));
        }
        EXPECT_TRUE(ended);
        // Null when the tool refused the selection; tests of tiny drags expect that.
        return std::dynamic_pointer_cast<SelectionGraphic>(created);
    }

    // Drags the given objects with the controller's move loop, in the same ten steps as draw().
    // Only the difference between the two points matters to the expected result: (130, 200) to
    // (180, 200) shifts by 50 to the right.
    void move(const QList<ObjectRef>& objects, const QPointF& from, const QPointF& to) {
        // Empty until the callback runs, so the check at the end fails both when the loop never
        // ended and when it ended without a move.
        std::optional<bool> moved;
        tools().startMoveGraphicLoopAtPoint(from, objects, false, false,
                                            [&](bool m) { moved = m; });
        for (int i = 1; i <= 10; ++i) {
            const QPointF p = from + (to - from) * (i / 10.0);
            if (i < 10)
                tools().mouseDragged(event(CanvasInputEvent::Type::MouseDragged, p));
            else
                tools().mouseUp(event(CanvasInputEvent::Type::MouseUp, p));
        }
        EXPECT_TRUE(moved.value_or(false));
    }

    // The whole document's pixel at a canvas point.
    QRgb pixelAt(const QPointF& point) const {
        // The document is rendered anew at each call, so the pixel shows its present state and no
        // earlier result has to be discarded. Conversion to ARGB32 undoes premultiplied alpha,
        // which lets the colours be compared directly.
        const QImage image =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false)
                ->renderWholeDocument()
                .image()
                .convertToFormat(QImage::Format_ARGB32);
        // Flips y from canvas to image: canvas y 200 in a picture 300 high reads row 100, inside
        // the red block's rows 80 to 119. A point needs y above 0, since y = 0 would name the row
        // after the last.
        return image.pixel(int(point.x()), int(image.height() - point.y()));
    }

    // Looks among the document's live objects, where a lifted selection arrives. The holes and
    // fills left behind are kept in a separate list, so they do not disturb this count.
    QList<std::shared_ptr<ImageGraphic>> images() const {
        QList<std::shared_ptr<ImageGraphic>> list;
        for (const auto& object : document->objects())
            if (auto image = std::dynamic_pointer_cast<ImageGraphic>(object))
                list.append(image);
        return list;
    }
    // What a delete or a lift leaves in the flattened objects. An entry carries either a
    // transparent path, for a hole, or an image, for a content-aware fill; the tests tell the two
    // apart by which one is set.
    QList<std::shared_ptr<ImageGraphic>> flatFills() const {
        QList<std::shared_ptr<ImageGraphic>> list;
        for (const auto& object : document->flattenedObjects())
            if (auto image = std::dynamic_pointer_cast<ImageGraphic>(object))
                list.append(image);
        return list;
    }
};

// The least size depends on the shape. Rectangles and ellipses need 2 points along at least one
// side: 1 × 1 and 1.5 × 1.5 are refused, while a line of 2 × 0 is kept. For a lasso or a wand
// region 1 × 0 or 0 × 1 is enough, and just a single point, 0 × 0, is refused.
TEST_F(SelectionTools, ADrawnSelectionIsKeptByItsShapeAndSize) {
    struct Case {
        quint32 shape;
        QPointF from, to;
        bool kept;
    } cases[] = {
        {SelectionGraphic::RectangleShape, {50, 50}, {51, 51}, false},
        {SelectionGraphic::RectangleShape, {50, 50}, {52, 50}, true},
        {SelectionGraphic::RectangleShape, {50, 50}, {50, 52}, true},
        {SelectionGraphic::EllipseShape, {50, 50}, {51.5, 51.5}, false},
        {SelectionGraphic::EllipseShape, {50, 50}, {90, 70}, true},
        {SelectionGraphic::LassoShape, {50, 50}, {51, 50}, true},
        {SelectionGraphic::MagicWandShape, {50, 50}, {50, 51}, true},
        {SelectionGraphic::LassoShape, {50, 50}, {50, 50}, false},
        // Wholly beyond the canvas: nothing is left once clipped.
        {SelectionGraphic::RectangleShape, {420, 320}, {480, 380}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.to.x() << "," << c.to.y());
        auto selection = std::make_shared<SelectionGraphic>(c.from);
        selection->setSelectionShape(c.shape);
        selection->setPoints({c.from, c.to});
        // Shapes that count as polygons are handed over with their points alone; the others also
        // need a source path, here the rectangle between the two points, whatever shape the case
        // names.
        if (!selection->isPolygonShape())
            selection->setSrcPath(Platform::BezierPath::withRect(QRectF(c.from, c.to)));
        // The qualified name calls the base class's finalize itself, so the case measures the
        // common size and clipping rule without what ShapeSelectionTool adds to it.
        EXPECT_EQ(tool().BaseSelectionTool::finalize(selection, false), c.kept);
    }
    // A polygon is kept whatever its size: the canvas finishes it corner by corner.
    tool().setSelectionShape(SelectionGraphic::PolygonShape);
    auto polygon = std::make_shared<SelectionGraphic>(QPointF(50, 50));
    polygon->setSelectionShape(SelectionGraphic::PolygonShape);
    polygon->setPoints({{50, 50}, {51, 50}});
    // Drawing on the click is what lets a polygon begin from a press without a drag, so a size
    // limit at this moment would refuse it at its first corner.
    EXPECT_TRUE(tool().shouldDrawOnClick());
    // Called through the tool itself this time. The points span 1 × 0, a size at which a rectangle
    // would be refused.
    EXPECT_TRUE(tool().finalize(polygon, false));
}

// The drag covers 100 × 100 points with its far corner at (450, 350). On a 400 × 300 canvas x 350
// to 400 and y 250 to 300 remain, so the result is 50 × 50.
TEST_F(SelectionTools, ARectangleDrawnAcrossTheCanvasEdgeIsClippedToIt) {
    const auto selection = draw({350, 250}, {450, 350});
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->boundingBox(), QRectF(350, 250, 50, 50));
    // The path is checked as well as the box, because a clipped box around an unclipped path would
    // let a later fill or mask reach beyond the canvas.
    EXPECT_EQ(selection->path()->bounds(), QRectF(350, 250, 50, 50));
    EXPECT_EQ(canvas->selectionsArray().size(), 1);
}

// The stroke is driven by hand, since draw() follows a straight line and a lasso needs an area.
// The selection is not added to the canvas; the callback just hands it over.
TEST_F(SelectionTools, ALassoStrokeLeavingTheCanvasIsKeptOnItsEdgeAndSpansItsBounds) {
    tool().setSelectionShape(SelectionGraphic::LassoShape);
    ObjectRef created;
    bool ended = false;
    tools().createGraphicForActiveToolAtPoint({300, 200}, false, [&](const ObjectRef& object) {
        created = object;
        ended = true;
    });
    ASSERT_TRUE(tools().isTrackingGesture());
    // The second point lies beyond the corner and is brought back to (400, 300). With the start at
    // x 300 and the lowest point at y 120, the bounds become x 300 to 400 and y 120 to 300, which
    // is 100 × 180.
    for (const QPointF& p : {QPointF(350, 250), QPointF(450, 350), QPointF(350, 120)})
        tools().mouseDragged(event(CanvasInputEvent::Type::MouseDragged, p));
    tools().mouseUp(event(CanvasInputEvent::Type::MouseUp, {300, 150}));
    ASSERT_TRUE(ended);
    const auto lasso = std::dynamic_pointer_cast<SelectionGraphic>(created);
    ASSERT_TRUE(lasso);
    EXPECT_EQ(lasso->selectionShape(), SelectionGraphic::LassoShape);
    EXPECT_EQ(lasso->path()->bounds(), QRectF(300, 120, 100, 180))
        << "the stroke beyond the canvas lies on its edge";
    // For a finished lasso points() holds two opposite corners of the bounds, not the stroke; the
    // stroke itself is in the path.
    EXPECT_EQ(lasso->points(), (QList<QPointF>{{300, 120}, {400, 300}}));
    EXPECT_EQ(lasso->path()->windingRule(), Platform::BezierPath::WindingRule::EvenOdd);
    EXPECT_TRUE(lasso->path()->path().contains(QPointF(360, 200)));
}

// The setting names differ from the names they are stored under: autoFillType goes to
// SelectionAutoFillTypeKey, selectionShape to SelectionShapeKey and visibleTolerance to
// SnapToleranceKey. Renaming a stored key would lose what users have saved, so both sides are
// spelt out here instead of using the constants.
TEST_F(SelectionTools, TheSettingsLiveInTheDefaultsAndOnlyTheToolsKeysAreAnswered) {
    // SetUp removed the stored values, so these two readings are the defaults: fill type 0 and
    // tolerance 80.
    EXPECT_EQ(tool().settingForKey(QStringLiteral("autoFillType")).toUInt(), 0u);
    EXPECT_EQ(tool().settingForKey(QStringLiteral("visibleTolerance")).toDouble(), 80.0);
    tool().setSetting(1, QStringLiteral("autoFillType"));
    tool().setSetting(1, QStringLiteral("selectionShape"));
    tool().setSetting(25.0, QStringLiteral("visibleTolerance"));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("SelectionAutoFillTypeKey")), 1);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("SelectionShapeKey")), 1);
    EXPECT_EQ(defaults().floatForKey(QStringLiteral("SnapToleranceKey")), 25.0f);
    // Read through the tool's own accessor, to show that a value set by key and one read by method
    // come from the same place.
    EXPECT_EQ(tool().selectionShape(), 1u);
    // Other keys are neither answered nor stored.
    tool().setSetting(3, QStringLiteral("strokeWidth"));
    EXPECT_FALSE(tool().settingForKey(QStringLiteral("strokeWidth")).isValid());
    for (const char* key : {"visibleTolerance", "autoFillType", "showLowToleranceWarning",
                            "selectionShape", "allowsFill"})
        EXPECT_TRUE(tool().setOfToolCapabilityKeys().contains(QLatin1String(key))) << key;
    // The switch for snapping has to be observable, because turning it changes selections that
    // already exist on the canvas.
    EXPECT_TRUE(tool().observableKeyPaths().contains(QStringLiteral("snappingEnabled")));
}

// Shapes are given as plain numbers, which also fixes the values that are stored in the defaults.
// Shape 2 has the same cursor whether or not it adds to a selection.
TEST_F(SelectionTools, EachShapeHasItsCursorAndItsAddingCursor) {
    struct Case {
        quint32 shape;
        const char* cursor;
        const char* adding;
    } cases[] = {
        {0, "RectangleSelectionCursor", "RectangleAddSelectionCursor"},
        {1, "EllipseSelectionCursor", "EllipseAddSelectionCursor"},
        {3, "LassoSelectionCursor", "LassoAddSelectionCursor"},
        {4, "PolygonSelectionCursor", "PolygonAddSelectionCursor"},
        {2, "PrecisionSelectCursor", "PrecisionSelectCursor"},
    };
    for (const Case& c : cases) {
        tool().setSelectionShape(c.shape);
        EXPECT_TRUE(sameCursor(tool().cursor(), named(c.cursor, 9, 9))) << c.cursor;
        EXPECT_TRUE(sameCursor(tool().addToSelectionCursor(), named(c.adding, 9, 9))) << c.adding;
        // Checked separately, so that a match between two cursors without an image would not go
        // unnoticed.
        EXPECT_FALSE(tool().cursor().image.isNull());
    }
}

// The answer is inverted: 1, the content-aware type, gives 0, and the others tried give 1. The
// unknown type 7 counts as solid, so an unexpected stored value does not pass for content-aware.
TEST_F(SelectionTools, TheFillTypeTransformerTellsContentAwareFromTheRest) {
    const auto transformer =
        Platform::ValueTransformer::named(QStringLiteral("IsSolidAutoFillTypeTransformer"));
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->transformedValue(1).toInt(), 0);
    EXPECT_EQ(transformer->transformedValue(0).toInt(), 1);
    EXPECT_EQ(transformer->transformedValue(7).toInt(), 1);
}

TEST_F(SelectionTools, DraggingASelectionLiftsItsPixelsOverATransparentHoleAsOneUndoStep) {
    const auto selection = draw({100, 180}, {160, 220});
    ASSERT_TRUE(selection);
    // Forgets the drawing, so that the count taken at the end belongs to the drag alone.
    undo().removeAllActions();
    // Moves by 50 points, less than the block's width of 60. The new place, x 150 to 210,
    // therefore overlaps the old one from 150 to 160, and the hole is probed at x 110, clear of
    // the overlap.
    move({selection}, {130, 200}, {180, 200});

    ASSERT_EQ(images().size(), 1);
    const auto lifted = images().first();
    EXPECT_EQ(lifted->boundingBox(), QRectF(150, 180, 60, 40));
    // The image takes the selection's place: the selection leaves the canvas and the lifted image
    // becomes the selected object, so a further drag moves the pixels.
    EXPECT_TRUE(canvas->selectionsArray().isEmpty());
    EXPECT_EQ(canvas->graphicsArrayController().selectedObjects(), QList<ObjectRef>{lifted});
    ASSERT_EQ(flatFills().size(), 1);
    // Fill type 0 leaves a hole, which is stored as a path to be made transparent rather than as a
    // picture.
    EXPECT_TRUE(flatFills().first()->transparentPath().has_value());

    EXPECT_EQ(qAlpha(pixelAt({110, 200})), 0) << "the hole";
    EXPECT_EQ(QColor(pixelAt({190, 200})), QColor(Qt::red)) << "the block at its new place";
    EXPECT_EQ(QColor(pixelAt({205, 215})), QColor(Qt::red));
    EXPECT_EQ(QColor(pixelAt({215, 200})), QColor(Qt::white)) << "beyond the block";

    // The lift, though the gesture registers nothing while it runs, and the move are one step.
    EXPECT_EQ(undoAll(), 1);
    // One undo has to bring back three things together: the image goes, the hole closes and the
    // very same selection object returns to the canvas.
    EXPECT_TRUE(images().isEmpty());
    EXPECT_TRUE(flatFills().isEmpty());
    EXPECT_EQ(canvas->selectionsArray(), QList<ObjectRef>{selection});
    EXPECT_EQ(QColor(pixelAt({110, 200})), QColor(Qt::red));
}

// The selection is drawn while the type is 0, and the tool is then switched to 7. The move copies
// the tool's present type to the selection before it lifts, so 7 is what the selection reports
// afterwards. The pixels are still lifted for an unknown type, but no hole or fill is left under
// them.
TEST_F(SelectionTools, TheFillTypeAtTheMomentOfTheMoveWinsAndAnUnknownOneFillsNothing) {
    const auto selection = draw({100, 180}, {160, 220});
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->autoFillType(), 0u);
    tool().setAutoFillType(7);
    move({selection}, {130, 200}, {180, 200});
    EXPECT_EQ(selection->autoFillType(), 7u);
    EXPECT_EQ(images().size(), 1);
    EXPECT_TRUE(flatFills().isEmpty());
}

// The ellipse has its centre at (130, 200) and radii of 30 and 20. For the corner point (101, 181)
// the sum is (29/30)² + (19/20)², about 1.84, which is above 1 and so outside; a hole cut from the
// bounding box would have erased that pixel.
TEST_F(SelectionTools, DeleteLeavesATransparentHoleOfTheSelectionsShape) {
    tool().setSelectionShape(SelectionGraphic::EllipseShape);
    const auto selection = draw({100, 180}, {160, 220});
    ASSERT_TRUE(selection);
    // deleteSelection runs inside a group opened by the test, so that whatever it registers counts
    // as one step.
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    EXPECT_TRUE(canvas->selectionsArray().isEmpty());
    EXPECT_EQ(qAlpha(pixelAt({130, 200})), 0) << "inside the ellipse";
    EXPECT_EQ(QColor(pixelAt({101, 181})), QColor(Qt::red)) << "the block's corner is outside it";
    EXPECT_EQ(QColor(pixelAt({300, 100})), QColor(Qt::white));
    // The drawing and the deletion.
    EXPECT_EQ(undoAll(), 2);
    EXPECT_EQ(QColor(pixelAt({130, 200})), QColor(Qt::red));
}

TEST_F(SelectionTools, ContentAwareFillPaintsTheHoleFromWhatSurroundsIt) {
    tool().setAutoFillType(SelectionGraphic::ContentAwareFill);
    // Around the block, so that only white surrounds the outline.
    const auto selection = draw({90, 170}, {170, 230});
    ASSERT_TRUE(selection);
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    ASSERT_EQ(flatFills().size(), 1);
    const auto fill = flatFills().first();
    ASSERT_TRUE(fill->image().has_value());
    // An entry with an image must not keep a transparent path as well; the path is the mark of a
    // plain hole.
    EXPECT_FALSE(fill->transparentPath().has_value());
    EXPECT_EQ(fill->boundingBox(), QRectF(90, 170, 80, 60));
    // The centre and two points one inside opposite corners of the red block. Values above 240 are
    // accepted instead of pure white, since a fill is computed and need not give 255 exactly, but
    // leftover red would show as a low green.
    for (const QPointF& p : {QPointF(130, 200), QPointF(101, 181), QPointF(159, 219)}) {
        const QColor colour(pixelAt(p));
        EXPECT_GT(colour.red(), 240) << p.x() << "," << p.y();
        EXPECT_GT(colour.green(), 240) << p.x() << "," << p.y();
        EXPECT_EQ(colour.alpha(), 255);
    }
    EXPECT_TRUE(canvas->krvVision()) << "the canvas's facade made the fill";
}

// The fill reads only the pixels around the hole; wherever the hole lies, on the canvas's edges
// and corners too, it is what the facade makes of the whole picture.
TEST_F(SelectionTools, AContentAwareFillIsTheWholePicturesFillWhereverTheHoleLies) {
    // No two neighbours alike, so that a fill read or written a pixel off shows.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // Red and green rise slowly, by less than one level a pixel, but blue steps by 7 per column
    // and 13 per row. A fill shifted by one pixel thus differs far beyond the single level the
    // comparison tolerates.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 299, (x * 7 + y * 13) % 256));
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(400, 300)));
    tool().setAutoFillType(SelectionGraphic::ContentAwareFill);
    struct Case {
        const char* where;
        QRectF drawn; // canvas points, y up
        quint32 shape;
    };
    // The rectangles are chosen by how much surrounding picture they have: on all sides, on three
    // sides at the left edge, on two in the corner, and only left and right for the strip over the
    // full height. An area read around the hole has to be cut off differently in each.
    const Case cases[] = {
        {"inside", {120, 100, 80, 60}, SelectionGraphic::RectangleShape},
        {"an ellipse inside", {220, 40, 90, 70}, SelectionGraphic::EllipseShape},
        {"on the left edge", {0, 100, 50, 60}, SelectionGraphic::RectangleShape},
        {"in the top right corner", {340, 250, 60, 50}, SelectionGraphic::RectangleShape},
        {"across the whole height", {150, 0, 30, 300}, SelectionGraphic::RectangleShape},
    };
    const QRectF whole(0, 0, 400, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        tool().setSelectionShape(c.shape);
        // QRectF's topLeft is the corner with the smallest x and y, which is the lower left on a
        // canvas with y up. The drag runs from there to the upper right.
        const auto selection = draw(c.drawn.topLeft(), c.drawn.bottomRight());
        ASSERT_TRUE(selection && selection->path());
        // The mask is made from the selection's own path before the delete, over the whole canvas,
        // so the reference fill gets the same outline as the one under test.
        const QImage mask = BaseSelectionTool::selectionMask(*selection->path(), whole, 1);
        // A facade of the test's own, given the whole picture, so the expected result does not
        // pass through the canvas's code that picks the surrounding pixels.
        KRVVision reference;
        const QImage expected = reference
                                    .filledImageWithExpandedLingo(
                                        Platform::Image(Platform::Bitmap(image, whole.size())),
                                        Platform::Image(Platform::Bitmap(mask, whole.size())), 1)
                                    .bestRepresentation()
                                    .image()
                                    .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(expected.size(), image.size());
        undo().beginUndoGrouping();
        canvas->deleteSelection();
        undo().endUndoGrouping();
        const QImage picture =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false)
                ->renderWholeDocument()
                .image()
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), image.size());
        // Pixels inside the outline, away from its edge, where both cut the same way.
        const auto inside = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (!mask.rect().contains(x + dx, y + dy) ||
                        qAlpha(mask.pixel(x + dx, y + dy)) == 0)
                        return false;
            return true;
        };
        int compared = 0, wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (inside(x, y)) {
                    ++compared;
                    const QColor got = picture.pixelColor(x, y), want = expected.pixelColor(x, y);
                    // Alpha has to be fully opaque, while each colour may be off by one level,
                    // which leaves room for rounding on the way through the renderer.
                    wrong += got.alpha() != 255 || qAbs(got.red() - want.red()) > 1 ||
                             qAbs(got.green() - want.green()) > 1 ||
                             qAbs(got.blue() - want.blue()) > 1;
                }
        // Without this a mask that came out empty would compare nothing and pass. Half the box is
        // a bound the ellipse meets as well, since it covers about 0.785 of its box before its rim
        // is left out.
        EXPECT_GT(compared, int(c.drawn.width() * c.drawn.height() / 2));
        EXPECT_EQ(wrong, 0) << "of " << compared << " pixels of the hole";
        // Takes back both the delete and the drawing, so the next case starts from the untouched
        // picture that the reference is computed from.
        undoAll();
    }
}

// The first two squares overlap from 100 to 150 in both directions, and the tall strip crosses
// both. Combining them by parity would turn some overlaps inside out, so the overlaps are what the
// test is after.
TEST_F(SelectionTools, InvertOfOverlappingSelectionsOutlinesEverythingOutsideTheirUnion) {
    undo().beginUndoGrouping();
    for (const QRectF& rect :
         {QRectF(50, 50, 100, 100), QRectF(100, 100, 100, 100), QRectF(120, 60, 40, 200)}) {
        auto selection = std::make_shared<SelectionGraphic>(rect.topLeft());
        // The points are two opposite corners and the source path is the same rectangle; both are
        // set because these selections are built directly, without the tool.
        selection->setPoints({rect.topLeft(), rect.bottomRight()});
        selection->setSrcPath(Platform::BezierPath::withRect(rect));
        canvas->addSelectionGraphic(selection);
    }
    undo().endUndoGrouping();
    tools().invertSelectionPressed();
    // The inversion replaces the three selections by a single one instead of inverting them one by
    // one.
    ASSERT_EQ(canvas->selectionsArray().size(), 1);
    const auto inverted =
        std::dynamic_pointer_cast<SelectionGraphic>(canvas->selectionsArray().first());
    const QPainterPath outline = inverted->path()->path();
    EXPECT_TRUE(inverted->inverted());
    // The point (60, 190) lies within the box around the three rectangles, x 50 to 200 and y 50 to
    // 260, yet in none of them. An outline made from that box would fail here.
    for (const QPointF& outside : {QPointF(10, 10), QPointF(390, 290), QPointF(60, 190)})
        EXPECT_TRUE(outline.contains(outside)) << outside.x() << "," << outside.y();
    // Inside each, and where two or three overlap.
    for (const QPointF& inside : {QPointF(60, 60), QPointF(190, 190), QPointF(125, 125),
                                  QPointF(140, 110), QPointF(130, 250)})
        EXPECT_FALSE(outline.contains(inside)) << inside.x() << "," << inside.y();
}

TEST_F(SelectionTools, AWandClickSelectsTheFlatRegionUnderItAndGlobalColourEveryRegionOfItsColour) {
    // White and red are much further apart than a tolerance of 20, so the region ends at the
    // block's edge.
    wand().setWandTolerance(20);
    const auto local = click({130, 200});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->selectionShape(), SelectionGraphic::MagicWandShape);
    EXPECT_EQ(local->path()->bounds(), QRectF(100, 180, 60, 40));
    EXPECT_EQ(local->boundingBox(), QRectF(100, 180, 60, 40));
    // One point inside the edge and one outside it, which catches a region that is a pixel too
    // wide or shifted.
    EXPECT_TRUE(local->path()->path().contains(QPointF(101, 181)));
    EXPECT_FALSE(local->path()->path().contains(QPointF(99, 181)));

    // The switch recomputes it from its clicked point, without an undo entry.
    undo().removeAllActions();
    defaults().setBool(true, QString::fromLatin1(WandSelectionTool::kGlobalColorKey));
    // Now both blocks are covered, from x 100 to 290 and from y 70 to 220, hence 190 × 150. The
    // object is the same as before, changed in place. The white point (200, 150) lies within these
    // bounds but outside the path.
    EXPECT_EQ(local->path()->bounds(), QRectF(100, 70, 190, 150));
    EXPECT_TRUE(local->path()->path().contains(QPointF(270, 85)));
    EXPECT_FALSE(local->path()->path().contains(QPointF(200, 150)));
    EXPECT_FALSE(undo().canUndo());
}

// The flat picture the wand and the fills read is kept while the document shows the same:
// made again after an edit, its undo and its redo, and after nothing else.
TEST_F(SelectionTools, TheFlatPictureIsMadeAgainAfterAnEditItsUndoAndItsRedoOnly) {
    // A live object, needed later to show that a change made on the object itself, and not through
    // a canvas command, also makes the picture anew.
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->updatePointsForRect(QRectF(300, 20, 40, 30));
    canvas->addGraphic(shape);
    const auto picture = [&] {
        return canvas->renderFlatCanvasImage()->bestRepresentation().image();
    };
    // The image has y down, so canvas y 200 is row 100; (130, 200) is the red block's centre.
    const auto blockIsRed = [&] { return picture().pixelColor(130, 300 - 200) == QColor(Qt::red); };
    // QImage copies share their cacheKey until one is modified, so an equal key means that the
    // kept picture was handed out again, not merely one that looks the same.
    qint64 kept = picture().cacheKey();
    // Compares with the key from the previous call and then remembers the present one. It
    // therefore reports changes since it was last asked, and has to be called once after each
    // action for the message to name the right one.
    const auto fresh = [&] {
        const qint64 now = picture().cacheKey();
        const bool changed = now != kept;
        kept = now;
        return changed;
    };
    EXPECT_FALSE(fresh()) << "made again without a change";
    // Selecting, hovering, a selection drawn over the canvas and a save show nothing new.
    canvas->graphicsArrayController().setSelectedObjects({shape});
    EXPECT_FALSE(fresh()) << "selecting";
    canvas->setHoverObject(shape);
    canvas->clearHoverObject();
    EXPECT_FALSE(fresh()) << "hovering";
    canvas->clearSelection();
    EXPECT_FALSE(fresh()) << "deselecting";
    // The click is a good probe because the wand itself reads the flat picture and then adds a
    // selection, which is drawn over the canvas but is no part of the picture.
    const auto selection = click({130, 200});
    ASSERT_TRUE(selection);
    EXPECT_FALSE(fresh()) << "a selection";
    QTemporaryDir dir;
    Platform::Error error;
    ASSERT_TRUE(document->writeToURL(dir.filePath(QStringLiteral("Kept.vistproj")),
                                     DocumentFileTypes::kProjectType, &error));
    // Clears the change count, as goes with a save, to show that a document's being marked
    // unchanged is not taken for an edit.
    document->updateChangeCount(Platform::Document::ChangeCleared);
    EXPECT_FALSE(fresh()) << "a save";
    EXPECT_TRUE(blockIsRed());

    // Drops what was registered before, so the undo and the redo below act on the delete.
    undo().removeAllActions();
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    EXPECT_TRUE(fresh()) << "the delete";
    EXPECT_FALSE(blockIsRed());
    undo().undo();
    EXPECT_TRUE(fresh()) << "its undo";
    EXPECT_TRUE(blockIsRed());
    undo().redo();
    EXPECT_TRUE(fresh()) << "its redo";
    EXPECT_FALSE(blockIsRed());
    // A live object's move is a change of the document too; the picture stays until one.
    EXPECT_FALSE(fresh());
    // No undo entry and no canvas method is involved; the graphic is told its new rectangle
    // directly.
    shape->updatePointsForRect(QRectF(310, 20, 40, 30));
    EXPECT_TRUE(fresh()) << "a moved object";
}

TEST_F(SelectionTools, TheWandsToleranceAndEdges) {
    // Zero becomes 0.01, while other values go through as they are, as 35 does.
    EXPECT_EQ(WandSelectionTool::facadeTolerance(0), 0.01);
    EXPECT_EQ(WandSelectionTool::facadeTolerance(35), 35.0);
    // 100 is the whole canvas.
    wand().setWandTolerance(100);
    const auto whole = click({130, 200});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->path()->bounds(), QRectF(0, 0, 400, 300));
    wand().setWandTolerance(20);
    // The canvas's edges are inside it; beyond them nothing is made.
    EXPECT_TRUE(click({400, 300}));
    EXPECT_FALSE(click({400.5, 10}));
    EXPECT_FALSE(click({10, -1}));
}

} // namespace

// Edge snapping: the crop and tolerance a refinement is given, the job behind its sheet, Cancel,
// the low-tolerance square and the switch.
TEST(EdgeSnapping, TheCropAndTheVisionToleranceOfARefinement) {
    // The crop starts one point before the bounds and is one point larger, so its far edge stays
    // put: 100 becomes 99, 60 becomes 61, and both end at 160. The start does not go below 0, and
    // the size does not exceed the canvas: 399.5 + 1 is held at 400.
    const QSizeF canvas(400, 300);
    struct Case {
        QRectF bounds, crop;
    } cases[] = {
        {{100, 80, 60, 40}, {99, 79, 61, 41}},
        {{0.5, 0.2, 60, 40}, {0, 0, 61, 41}},       // less than a point from the edge
        {{10, 10, 399.5, 299.5}, {9, 9, 400, 300}}, // wider and higher than the canvas
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShapeSelectionTool::snapCropRect(c.bounds, canvas), c.crop) << c.bounds.x();
    // The scale is turned round: a higher setting gives a smaller tolerance. The values fit half
    // the distance to 100, so 80 gives (100 − 80) / 2 = 10, with 0.01 in place of 0 at the end.
    EXPECT_DOUBLE_EQ(ShapeSelectionTool::visionTolerance(0), 50);
    EXPECT_DOUBLE_EQ(ShapeSelectionTool::visionTolerance(80), 10);
    EXPECT_DOUBLE_EQ(ShapeSelectionTool::visionTolerance(100), 0.01);
}

TEST(EdgeSnapping, ARefinementThatFindsNothingLeavesATwoByTwoSquareAtTheCentre) {
    bool low = false;
    Platform::BezierPath drawn = Platform::BezierPath::withRect(QRectF(100, 100, 40, 20));
    // An empty result makes the outline fall back to a mark at the centre of what was drawn: the
    // centre of (100, 100) 40 × 20 is (120, 110), so the square runs from (119, 109) to (121,
    // 111).
    const Platform::BezierPath square =
        ShapeSelectionTool::checkForValidSelectionPath({}, drawn, &low);
    EXPECT_TRUE(low);
    EXPECT_EQ(square.bounds(), QRectF(119, 109, 2, 2));
    // The flag is still true from the first call, so this also shows that a usable path sets it
    // back to false and is returned unchanged.
    const Platform::BezierPath found =
        ShapeSelectionTool::checkForValidSelectionPath(drawn, drawn, &low);
    EXPECT_FALSE(low);
    EXPECT_EQ(found.bounds(), drawn.bounds());
}

// Edge snapping and Smart Move detection reach the canvas's one vision facade: both queue on
// the canvas's one serial queue, so a job queued after them finds both done.
TEST_F(SelectionTools, SnappingAndSmartMoveDetectionQueueOneAfterTheOtherOnTheCanvas) {
    auto& move = static_cast<VectorSelectionTool&>(
        *ToolController::listOfTools().value(ShapeGraphic::ToolMove));
    document->setPreviouslyCalculatedOptimalTolerance(true);
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    // Both jobs are queued while the queue is held.
    std::promise<void> gate;
    // Opens the gate when it is destroyed, so the queue is released on an early return from an
    // ASSERT as well. It is declared after the gate and thus goes before it.
    struct Release {
        std::promise<void>& gate;
        ~Release() { gate.set_value(); }
    };
    // Held in an optional so that the gate can be opened ahead of the end of the test. It is
    // constructed in place because the destructor of a temporary would open the gate at once, and
    // the promise can be set just one time.
    std::optional<Release> release(std::in_place, gate);
    // A shared_future can be copied along with the closure, which a plain future could not. The
    // job occupies the serial queue until the gate opens, so what is queued next has to wait.
    canvas->visionQueue()->async([held = gate.get_future().share()] { held.wait(); });
    // draw() returns while the queue is blocked, which shows that the refinement is handed to the
    // queue and not awaited by the gesture.
    const auto selection = draw({92, 172}, {168, 228});
    ASSERT_TRUE(selection);
    move.setSmartMoveEnabled(true);
    EXPECT_FALSE(canvas->smartMoveManager().canvasEuiObjects())
        << "the detection waits behind the held queue";
    release.reset();
    // The queue is serial, so an empty job run synchronously returns after the two queued before
    // it have finished. Their results are then delivered to the main thread by processing events;
    // without that step the selection would not have its snapped path yet.
    canvas->visionQueue()->sync([] {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(selection->snapPath().has_value()) << "the snapping job ran and was applied";
    EXPECT_TRUE(canvas->smartMoveManager().canvasEuiObjects())
        << "the detection ran on the same queue";
    EXPECT_FALSE(ShapeSelectionTool::snappingProgressWindow());
    // Both switches are put back because the tool and the defaults outlive this test.
    move.setSmartMoveEnabled(false);
    defaults().setBool(false, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
}

TEST_F(SelectionTools, WithSnappingOnADrawnOutlineTightensToTheBlockBehindOneSheet) {
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    // Taken before the drawing, so the final count can show that refining and switching add no
    // steps of their own.
    const int before = undo().undoCount();
    // A little larger than the block at (100, 180) 60 × 40.
    const auto selection = draw({92, 172}, {168, 228});
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->snappingEnabled());
    ASSERT_TRUE(ShapeSelectionTool::snappingProgressWindow())
        << "the sheet shows while the job runs";
    // Waits for the sheet to go, up to 20 seconds. Waiting this way is needed because the job runs
    // off the main thread and its result is applied on it.
    ASSERT_TRUE(TestSupport::waitUntil([] { return !ShapeSelectionTool::snappingProgressWindow(); },
                                       std::chrono::seconds(20)));
    ASSERT_TRUE(selection->snapPath().has_value());
    EXPECT_FALSE(selection->lowTolerancePath());
    const QRectF snapped = selection->snapPath()->bounds();
    // A refined edge may lie up to 1.5 points off the block's; the drawn outline was 8 points off
    // on each side, so it could not pass. QRectF's top is the smaller y, hence 180.
    EXPECT_NEAR(snapped.left(), 100, 1.5);
    EXPECT_NEAR(snapped.right(), 160, 1.5);
    EXPECT_NEAR(snapped.top(), 180, 1.5);
    EXPECT_NEAR(snapped.bottom(), 220, 1.5);
    // path() is the outline in effect and follows the switch, while srcPath() keeps the one drawn:
    // 168 − 92 = 76 wide and 228 − 172 = 56 high.
    EXPECT_EQ(selection->path()->bounds(), snapped);
    EXPECT_EQ(selection->srcPath()->bounds(), QRectF(92, 172, 76, 56))
        << "the drawn outline is kept";

    // Switching snapping off gives the drawn outline back, without undo entries.
    selection->setInverted(true);
    selection->setStoredCAFImage(QImage(4, 4, QImage::Format_ARGB32));
    defaults().setBool(false, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    EXPECT_FALSE(selection->snappingEnabled());
    EXPECT_EQ(selection->path()->bounds(), QRectF(92, 172, 76, 56));
    EXPECT_FALSE(selection->inverted());
    EXPECT_TRUE(selection->storedCAFImage().isNull());
    // On again: the kept snapped outline returns at once, with no new sheet.
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    EXPECT_FALSE(ShapeSelectionTool::snappingProgressWindow());
    EXPECT_EQ(selection->path()->bounds(), snapped);
    EXPECT_EQ(undo().undoCount(), before + 1) << "only the drawing is an undo step";
}

// At 100 the snapped path is the drawn one and is there as soon as draw() returns, with no job and
// no wait. Other tests set 100 for that reason, where they need a snapped selection but not a
// refined one.
TEST_F(SelectionTools, AtToleranceHundredTheDrawnOutlineIsTheSnappedOneAndNoSheetShows) {
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    tool().setSnapTolerance(100);
    const auto selection = draw({92, 172}, {168, 228});
    ASSERT_TRUE(selection);
    EXPECT_FALSE(ShapeSelectionTool::snappingProgressWindow());
    ASSERT_TRUE(selection->snapPath().has_value());
    EXPECT_EQ(selection->snapPath()->bounds(), QRectF(92, 172, 76, 56));
    // A rectangle dragged less than 2 points never reaches snapping.
    tool().setSnapTolerance(80);
    EXPECT_FALSE(draw({50, 50}, {51, 51}));
    EXPECT_FALSE(ShapeSelectionTool::snappingProgressWindow());
}

TEST_F(SelectionTools, CancelRemovesTheSelectionBeingRefinedAndTheNextRefinementShowsANewSheet) {
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    const auto selection = draw({92, 172}, {168, 228});
    ASSERT_TRUE(selection);
    const auto sheet = ShapeSelectionTool::snappingProgressWindow();
    ASSERT_TRUE(sheet);
    sheet->cancelPressed();
    // The removal is waited for, since Cancel does not promise that the selection is gone when the
    // call returns.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !canvas->selectionsArray().contains(selection); }, std::chrono::seconds(20)))
        << "the cancelled selection stays on the canvas";
    EXPECT_FALSE(ShapeSelectionTool::snappingProgressWindow());
    EXPECT_EQ(tool().graphicsToSnap(), 1u);

    // The same outline again, so the difference lies in the earlier cancel alone: the new
    // refinement must get its own sheet and finish, with no trace of the old request to stop.
    const auto next = draw({92, 172}, {168, 228});
    ASSERT_TRUE(next);
    const auto second = ShapeSelectionTool::snappingProgressWindow();
    EXPECT_TRUE(second && second != sheet);
    ASSERT_TRUE(TestSupport::waitUntil([] { return !ShapeSelectionTool::snappingProgressWindow(); },
                                       std::chrono::seconds(20)));
    EXPECT_TRUE(canvas->selectionsArray().contains(next));
    EXPECT_TRUE(next->snapPath().has_value());
}

TEST_F(SelectionTools, APolygonIsSnappedWhenTheCanvasFinishesItNotAtItsFirstCorner) {
    // Tolerance 100 makes snapping immediate. A path found too early would then be visible
    // straight after a corner, instead of being hidden by a job still running.
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    tool().setSnapTolerance(100);
    tool().setSelectionShape(SelectionGraphic::PolygonShape);
    // Clicks are stamped two seconds apart, too long for two of them to be taken as a double
    // click.
    qint64 time = 0;
    const auto click = [&](const QPointF& p) {
        // The trailing corner follows the pointer; the click sets it.
        if (canvas->isInAppendPointsMode())
            canvas->mouseMoved(event(CanvasInputEvent::Type::MouseMoved, p));
        undo().beginUndoGrouping();
        CanvasInputEvent e = event(CanvasInputEvent::Type::MouseDown, p);
        e.timestampMs = time += 2000;
        canvas->mouseDown(e);
        e.type = CanvasInputEvent::Type::MouseUp;
        canvas->mouseUp(e);
        undo().endUndoGrouping();
    };
    click({60, 60});
    ASSERT_TRUE(canvas->isInAppendPointsMode());
    click({160, 60});
    click({110, 140});
    // A polygon is on the canvas from the time it is being drawn, so it is fetched from there; no
    // callback hands it over in this flow.
    std::shared_ptr<SelectionGraphic> polygon;
    for (const auto& object : canvas->selectionsArray())
        if (auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object))
            polygon = selection;
    ASSERT_TRUE(polygon) << "the polygon is not on the canvas while drawn";
    EXPECT_FALSE(polygon->snapPath().has_value()) << "snapped before it was finished";
    CanvasInputEvent enter;
    enter.type = CanvasInputEvent::Type::KeyDown;
    enter.characters = QString(QChar(CanvasInputEvent::kReturn));
    // Return ends the mode in which clicks append corners, and that is the moment the outline is
    // complete enough to be snapped.
    canvas->keyDown(enter);
    EXPECT_FALSE(canvas->isInAppendPointsMode());
    ASSERT_TRUE(polygon->snapPath().has_value());
    EXPECT_TRUE(polygon->snappingEnabled());
    const QRectF bounds = polygon->snapPath()->bounds();
    // The corners were (60, 60), (160, 60) and (110, 140). The bounds are those of the triangle
    // and show that the pointer's trailing corner left nothing behind.
    EXPECT_NEAR(bounds.left(), 60, 1);
    EXPECT_NEAR(bounds.right(), 160, 1);
    EXPECT_NEAR(bounds.top(), 60, 1);
    EXPECT_NEAR(bounds.bottom(), 140, 1);
}

// Snapped outlines run tight along the object, so the fill widens them a little first. The
// selection's own path changes with it, which is why the growth has to be part of the undo step.
TEST_F(SelectionTools, AContentAwareFillOfASnappedSelectionGrowsItsOutlineUndoably) {
    tool().setAutoFillType(SelectionGraphic::ContentAwareFill);
    tool().setSnapTolerance(100);
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    const auto snapped = draw({90, 170}, {170, 230});
    ASSERT_TRUE(snapped);
    ASSERT_TRUE(snapped->snappingEnabled());
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    const QRectF grown = snapped->path()->bounds();
    EXPECT_LT(grown.left(), 90);
    EXPECT_GT(grown.right(), 170);
    EXPECT_LT(grown.top(), 170);
    EXPECT_GT(grown.bottom(), 230);
    // Less than 88 wide for a drawn width of 80, so under 4 points a side on average.
    EXPECT_LT(grown.width(), 80 + 8) << "grown by the facade's few pixels only";
    ASSERT_EQ(flatFills().size(), 1);
    EXPECT_GT(flatFills().first()->boundingBox().width(), 80)
        << "the fill is cut with the grown outline";
    undo().undo();
    EXPECT_EQ(snapped->path()->bounds(), QRectF(90, 170, 80, 60)) << "undo keeps the grown outline";

    // Without snapping the outline stays as drawn.
    defaults().setBool(false, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    const auto plain = draw({90, 170}, {170, 230});
    ASSERT_TRUE(plain);
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    EXPECT_EQ(plain->path()->bounds(), QRectF(90, 170, 80, 60));
}

// A canvas whose clicks hold the main thread too long: a white 2000 × 1100 picture with a red
// block at (400, 300) 200 × 100 and a blue one at (1200, 600) 150 × 150, in picture pixels.
class LargeCanvasWand : public SelectionTools {
protected:
    // Both blocks are in picture pixels, y down. QRect's right and bottom are the last pixels
    // inside, so the red block's centre is (499, 349).
    static constexpr QRect kRed{400, 300, 200, 100};
    static constexpr QRect kBlue{1200, 600, 150, 150};

    // The base SetUp builds its small document first; the picture and then the canvas size are
    // replaced here. The wand's own fill type key is not among those the base clears, so it is
    // removed here.
    void SetUp() override {
        SelectionTools::SetUp();
        QImage image(2000, 1100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(kRed, Qt::red);
        painter.fillRect(kBlue, Qt::blue);
        painter.end();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2000, 1100)));
        document->setCanvasSize({2000, 1100});
        wand().setWandTolerance(20);
        defaults().removeObjectForKey(QString::fromLatin1(WandSelectionTool::kAutoFillTypeKey));
        tools().setToolType(ShapeGraphic::ToolMagicWand);
        // Guards the premise of these tests: the canvas must be large enough for the wand to work
        // off the main thread. A fatal failure in SetUp keeps the test body from running, so a
        // changed limit is reported here and not as a puzzling count.
        ASSERT_TRUE(wand().computesRegionOffMainThread());
    }
    // Removes the wand's fill type again, because the base fixture would leave a content-aware
    // setting in place for later tests.
    void TearDown() override {
        defaults().removeObjectForKey(QString::fromLatin1(WandSelectionTool::kAutoFillTypeKey));
        SelectionTools::TearDown();
    }
    // The y given is flipped here and flipped back in pixelAt, so picture row 349 becomes canvas y
    // 751 and then row 349 again.
    QRgb pixelOfPicture(const QPoint& pixel) const {
        return pixelAt(QPointF(pixel.x(), 1100 - pixel.y()));
    }
    // A click as the canvas takes it (a press and its release), at a point of the picture.
    void clickAt(const QPoint& pixel, quint32 modifiers = 0) {
        CanvasInputEvent press =
            event(CanvasInputEvent::Type::MouseDown, QPointF(pixel.x(), 1100 - pixel.y()));
        press.modifierFlags = modifiers;
        canvas->mouseDown(press);
        CanvasInputEvent release = press;
        release.type = CanvasInputEvent::Type::MouseUp;
        canvas->mouseUp(release);
    }
    // Bounds in the order of the canvas's array, so an expected list also checks the order.
    // Selections without a path are passed over.
    QList<QRectF> selectedAreas() const {
        QList<QRectF> areas;
        for (const auto& object : canvas->selectionsArray())
            if (const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
                selection && selection->path())
                areas.append(selection->path()->bounds());
        return areas;
    }
    // For the red block 1100 − 300 − 100 = 700, so the expected area is (400, 700) 200 × 100.
    static QRectF inCanvas(const QRect& pixels) {
        return QRectF(pixels.x(), 1100 - pixels.y() - pixels.height(), pixels.width(),
                      pixels.height());
    }
    // Returns false after 20 seconds instead of hanging, and callers assert it, so a lost result
    // ends the test with a clear failure.
    bool waitForSettledClicks() {
        return TestSupport::waitUntil([&] { return tools().pendingSelectionCount() == 0; },
                                      std::chrono::seconds(20));
    }
};

TEST_F(LargeCanvasWand, AClickReturnsAtOnceAndItsSelectionArrivesOnTheMainThread) {
    clickAt(kRed.center());
    EXPECT_EQ(tools().pendingSelectionCount(), 1);
    EXPECT_TRUE(canvas->selectionsArray().isEmpty())
        << "the region is not computed on the main thread";
    ASSERT_TRUE(waitForSettledClicks());
    EXPECT_EQ(selectedAreas(), QList<QRectF>{inCanvas(kRed)});
}

TEST_F(LargeCanvasWand, ANewerClickCancelsAnOlderOneAsItWouldHaveClearedItAndAShiftClickAdds) {
    // The second click clears what the first selects, arrived or not, and selects nothing.
    clickAt(kRed.center());
    clickAt(kBlue.center());
    EXPECT_EQ(tools().pendingSelectionCount(), 0) << "the older click is still being computed";
    ASSERT_TRUE(waitForSettledClicks());
    // Delivers whatever a worker had already posted when its click was cancelled; a late region
    // would turn up at this point.
    QCoreApplication::processEvents();
    EXPECT_TRUE(selectedAreas().isEmpty())
        << "the older click's region arrived after the newer click";

    clickAt(kBlue.center());
    // Shift keeps the earlier click alive, so two regions are pending together. They have to land
    // in click order, blue before red, whichever computation ends first.
    clickAt(kRed.center(), CanvasModifierFlags::Shift);
    EXPECT_EQ(tools().pendingSelectionCount(), 2);
    ASSERT_TRUE(waitForSettledClicks());
    EXPECT_EQ(selectedAreas(), (QList<QRectF>{inCanvas(kBlue), inCanvas(kRed)}))
        << "in the order of the clicks";
}

TEST_F(LargeCanvasWand, DeleteRightAfterAClickDeletesTheClickedRegion) {
    clickAt(kRed.center());
    ASSERT_EQ(tools().pendingSelectionCount(), 1);
    // The delete comes while the region is unknown. It has to bring the pending click to its end
    // itself, which is why the count is 0 directly afterwards without any wait.
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    EXPECT_EQ(tools().pendingSelectionCount(), 0);
    EXPECT_TRUE(canvas->selectionsArray().isEmpty());
    EXPECT_EQ(qAlpha(pixelAt(QPointF(kRed.center().x(), 1100 - kRed.center().y()))), 0)
        << "the block's hole";
    // Three pixels left of the block: white here shows that the hole follows the region's edge.
    EXPECT_EQ(QColor(pixelAt(QPointF(kRed.left() - 3, 1100 - kRed.center().y()))),
              QColor(Qt::white));
    EXPECT_EQ(QColor(pixelAt(QPointF(kBlue.center().x(), 1100 - kBlue.center().y()))),
              QColor(Qt::blue));
    // The result that is still posted to the main thread changes nothing more.
    QCoreApplication::processEvents();
    EXPECT_TRUE(canvas->selectionsArray().isEmpty());
}

// Each command that acts on a selection, given right after a click whose region is still being
// computed: enabled at once, and acting on the clicked region rather than on nothing or on the
// whole picture.
TEST_F(LargeCanvasWand, CommandsRightAfterAClickAreEnabledAndActOnTheClickedRegion) {
    // A pasteboard in memory keeps the test off the system's clipboard and lets it look at what
    // was written.
    Platform::MemoryPasteboard pasteboard;
    ImageControllerTestAccess::setPasteboard(&pasteboard);
    // Pairs an action with what must hold right after it. The checks capture by reference and run
    // inside the loop, and an ASSERT in one of them leaves that check alone, not the test.
    struct Case {
        const char* action;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"copy:",
         [&] {
             EXPECT_EQ(selectedAreas(), QList<QRectF>{inCanvas(kRed)})
                 << "the copy was made without the region";
             EXPECT_FALSE(pasteboard.types().isEmpty());
         }},
        {"cut:",
         [&] {
             EXPECT_TRUE(canvas->selectionsArray().isEmpty());
             EXPECT_EQ(qAlpha(pixelOfPicture(kRed.center())), 0) << "the block's hole";
             EXPECT_EQ(QColor(pixelOfPicture(kBlue.center())), QColor(Qt::blue));
         }},
        {"invertSelectionPath:",
         [&] {
             ASSERT_EQ(canvas->selectionsArray().size(), 1);
             const auto inverted =
                 std::dynamic_pointer_cast<SelectionGraphic>(canvas->selectionsArray().first());
             ASSERT_TRUE(inverted && inverted->path());
             EXPECT_FALSE(inverted->path()->path().contains(inCanvas(kRed).center()))
                 << "the clicked region stays selected";
             EXPECT_TRUE(inverted->path()->path().contains(QPointF(20, 20)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString action = QString::fromLatin1(c.action);
        // A plain click while something is selected merely clears it, so each round has to start
        // with nothing selected and nothing pending, or the click would give no region to act on.
        canvas->clearSelection();
        ASSERT_TRUE(waitForSettledClicks());
        QCoreApplication::processEvents();
        clickAt(kRed.center());
        ASSERT_EQ(tools().pendingSelectionCount(), 1);
        // Validation is asked before the region exists; a pending click has to count as a
        // selection, or the menu command would be greyed out for a moment.
        EXPECT_TRUE(canvas->validateUserInterfaceItem(action))
            << "disabled while the region is computed";
        undo().beginUndoGrouping();
        // Inverting goes through the tool controller, the other two through the canvas's clipboard
        // handling, so both routes have to settle the pending click.
        if (action == QLatin1String("invertSelectionPath:"))
            tools().invertSelectionPressed();
        else
            ASSERT_TRUE(canvas->performClipboardAction(action));
        undo().endUndoGrouping();
        EXPECT_EQ(tools().pendingSelectionCount(), 0);
        c.check();
        // The result still posted to the main thread changes nothing more.
        QCoreApplication::processEvents();
        // Puts back what the command changed, above all the hole left by the cut, so that the next
        // round finds the red block to click on.
        if (undo().canUndo())
            undo().undo();
    }
    // The pasteboard is a local, so the controller is given null before it goes out of scope.
    ImageControllerTestAccess::setPasteboard(nullptr);
}

TEST_F(LargeCanvasWand, AContentAwareDeleteShowsTheHoleAtOnceAndItsFillWhenItArrives) {
    wand().setAutoFillType(SelectionGraphic::ContentAwareFill);
    clickAt(kRed.center());
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    ASSERT_EQ(flatFills().size(), 1);
    // The same object is watched throughout: it begins as a hole with a path and no image, and the
    // fill is later put into it in place, so no second entry appears in the flattened objects.
    const auto fill = flatFills().first();
    EXPECT_FALSE(fill->image().has_value()) << "the fill was made on the main thread";
    EXPECT_EQ(qAlpha(pixelOfPicture(kRed.center())), 0) << "the hole meanwhile";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fill->image().has_value(); },
                                       std::chrono::seconds(20)));
    EXPECT_FALSE(fill->transparentPath().has_value());
    // The centre and two opposite corners, two pixels in: the bottom right one is (597, 397), as
    // QRect's last pixel is (599, 399). Corners are where a fill placed slightly off would leave
    // red showing or a gap.
    for (const QPoint& p :
         {kRed.center(), kRed.topLeft() + QPoint(2, 2), kRed.bottomRight() - QPoint(2, 2)}) {
        const QColor colour(pixelOfPicture(p));
        EXPECT_GT(colour.red(), 240) << p.x() << "," << p.y();
        EXPECT_GT(colour.blue(), 240) << p.x() << "," << p.y();
        EXPECT_EQ(colour.alpha(), 255);
    }
    EXPECT_EQ(QColor(pixelOfPicture(kBlue.center())), QColor(Qt::blue));
    // Undone, the block is back.
    EXPECT_GE(undoAll(), 1);
    EXPECT_EQ(QColor(pixelOfPicture(kRed.center())), QColor(Qt::red));
}
