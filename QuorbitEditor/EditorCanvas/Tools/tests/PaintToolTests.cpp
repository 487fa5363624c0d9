// The tools that paint or place: pen strokes kept as objects or drawn into the image, eraser
// strokes always drawn in, its width keys and cursors, fills that every click keeps, stamps
// placed centred at their own size and kept in proportion, and magnifiers that need both
// extents of their drag.
#include "ToolTestSupport.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/Tools/PaintTools.h"
#include "QuorbitEditor/EditorCanvas/Tools/StampTool.h"

using Platform::ObjectRef;

namespace {

// An event without modifiers: none of the tests here depend on a held key.
CanvasInputEvent event(CanvasInputEvent::Type type, const QPointF& p) {
    CanvasInputEvent e;
    e.type = type;
    e.location = p;
    return e;
}

class PaintTools : public ToolCanvas {
protected:
    // Both keys are stored in the shared user defaults. Removing them before each test lets the
    // registered defaults apply, and removing them again afterwards keeps a value set here from
    // reaching other tests.
    void SetUp() override {
        ToolCanvas::SetUp();
        defaults().setBool(false, ObjectSnap::canvasSnappingEnabledKey());
        defaults().removeObjectForKey(QStringLiteral("BrushCreateAsVectorKey"));
        defaults().removeObjectForKey(QStringLiteral("EraserToolSettingKey"));
    }
    void TearDown() override {
        defaults().removeObjectForKey(QStringLiteral("BrushCreateAsVectorKey"));
        defaults().removeObjectForKey(QStringLiteral("EraserToolSettingKey"));
        ToolCanvas::TearDown();
    }
    static Platform::UserDefaults& defaults() {
        return Platform::UserDefaults::standardUserDefaults();
    }

    // A press, a drag in `steps` motions and the release, adding what the tool answers.
    ObjectRef create(const QPointF& from, const QPointF& to, int steps = 4) {
        // Unlike a null `created`, which may mean that the tool kept nothing, `ended` says that
        // the completion has run.
        ObjectRef created;
        bool ended = false;
        tools().createGraphicForActiveToolAtPoint(from, false, [&](const ObjectRef& object) {
            created = object;
            ended = true;
            if (object)
                canvas->addGraphic(object);
        });
        // Stops as soon as the tool has answered, since some may do so on the press. With one step
        // there are no drags, just a release, which makes it a click when `from` equals `to`.
        for (int i = 1; i <= steps && !ended; ++i) {
            const QPointF p = from + (to - from) * (double(i) / steps);
            if (i < steps)
                tools().mouseDragged(event(CanvasInputEvent::Type::MouseDragged, p));
            else
                tools().mouseUp(event(CanvasInputEvent::Type::MouseUp, p));
        }
        EXPECT_FALSE(tools().isTrackingGesture());
        return created;
    }
    // Gives null when the type has no tool or its tool is of another class, so a test can assert
    // on the result before using it.
    template <typename T> std::shared_ptr<T> tool(qint64 type) {
        return std::dynamic_pointer_cast<T>(ToolController::listOfTools().value(type));
    }
};

} // namespace

// Each side is measured by itself: a drag of 9 by 200 is dropped however long it is, and 10 by 10
// is kept, so the limit itself counts as enough.
TEST_F(PaintTools, MagnifiersNeedBothExtentsOfTenPoints) {
    struct Row {
        QPointF to; // from (100, 100)
        bool kept;
    };
    const Row rows[] = {
        {{109, 300}, false}, {{300, 109}, false}, {{100, 100}, false}, {{110, 110}, true}};
    tools().setToolType(ShapeGraphic::ToolMagnify);
    for (const Row& row : rows) {
        const qsizetype before = document->objects().size();
        const ObjectRef object = create({100, 100}, row.to);
        EXPECT_EQ(bool(object), row.kept) << row.to.x() << "," << row.to.y();
        EXPECT_EQ(document->objects().size(), before + (row.kept ? 1 : 0));
        if (object) {
            EXPECT_TRUE(std::dynamic_pointer_cast<MagnifyGraphic>(object));
        }
    }
    // Only a magnifier is the Magnify tool's style.
    auto magnify = tool<MagnifyTool>(ShapeGraphic::ToolMagnify);
    const auto style = magnify->storedObject();
    // A style of another class must be ignored. The comparison is by pointer, so the stored style
    // has to remain the same object.
    magnify->setStoredObject(std::make_shared<BrushGraphic>(QPointF()));
    EXPECT_EQ(magnify->storedObject(), style);
}

TEST_F(PaintTools, PenStrokesStayObjectsUnlessVectorPensAreOffAndEraserStrokesAlwaysGoIn) {
    struct Row {
        qint64 tool;
        // A variant because there are three cases: on, off, and not set at all.
        QVariant vector; // "BrushCreateAsVectorKey"; invalid: the registered default
        bool flattened;
    };
    // The order matters: the key is not removed between rows, so the row that relies on the
    // registered default has to come before those that write it. The eraser row sets the key to
    // true to show that the eraser goes into the image even then.
    const Row rows[] = {{ShapeGraphic::ToolPen, QVariant(), false},
                        {ShapeGraphic::ToolPen, false, true},
                        {ShapeGraphic::ToolEraser, true, true}};
    for (const Row& row : rows) {
        if (row.vector.isValid())
            defaults().setBool(row.vector.toBool(), QStringLiteral("BrushCreateAsVectorKey"));
        tools().setToolType(int(row.tool));
        const qsizetype objects = document->objects().size();
        const qsizetype flat = document->flattenedObjects().size();
        // A click without movement is a stroke too.
        const ObjectRef stroke = create({50, 50}, {50, 50}, 1);
        ASSERT_TRUE(stroke) << row.tool;
        // The cast result is used for the eraser row too, so an eraser stroke has to be a
        // BrushGraphic as well. Once the release is handled it must no longer count as being
        // drawn.
        EXPECT_FALSE(std::dynamic_pointer_cast<BrushGraphic>(stroke)->isBeingDrawn());
        // Exactly one of the two lists grows by one: the stroke either stays an object or is
        // flattened, never both and never neither.
        EXPECT_EQ(document->objects().size(), objects + (row.flattened ? 0 : 1)) << row.tool;
        EXPECT_EQ(document->flattenedObjects().size(), flat + (row.flattened ? 1 : 0)) << row.tool;
    }
}

TEST_F(PaintTools, EraserWidthKeysClampAndTheCursorFollowsWidthAndZoom) {
    auto eraser = tool<EraserTool>(ShapeGraphic::ToolEraser);
    ASSERT_TRUE(eraser);
    struct Step {
        float start;
        int step;
        float result;
    };
    // Width 100 stays at 100 on a step up and 1 stays at 1 on a step down, while 20 moves freely
    // to 21 or 19. The last row leaves the eraser at 19, the value that the pen's width is
    // compared with below, so that row has to stay last or the number there has to change with it.
    for (const Step& s : {Step{100, 1, 100}, Step{1, -1, 1}, Step{20, 1, 21}, Step{20, -1, 19}}) {
        eraser->setSetting(double(s.start), QStringLiteral("strokeWidth"));
        eraser->incrementBy(s.step);
        EXPECT_FLOAT_EQ(eraser->strokeWidth(), s.result) << s.start << " " << s.step;
    }
    // The pen keeps its own width.
    EXPECT_NE(tool<BrushTool>(ShapeGraphic::ToolPen)->settingForKey("strokeWidth").toFloat(),
              19.0f);

    struct Cursor {
        float width;
        // An internal zoom amount, not a factor: 0 is a valid entry here, and the helper turns it
        // into the factor that the cursor is made for.
        double zoomAmount;
        QSize image;
        QPoint hotSpot;
    };
    const Cursor cursors[] = {
        {20, 0, {21, 21}, {10, 10}}, {10, 0.25, {30, 30}, {13, 13}}, {14, 0, {15, 17}, {8, 8}}};
    for (const Cursor& c : cursors) {
        const double factor = VistrelHelpers::zoomForInternalZoomAmount(c.zoomAmount);
        const CanvasCursor cursor = EraserTool::cursorForWidth(c.width, factor);
        EXPECT_EQ(cursor.image.size(), c.image) << c.width << " at " << c.zoomAmount;
        EXPECT_EQ(cursor.hotSpot, c.hotSpot) << c.width << " at " << c.zoomAmount;
    }
    // Width 10 gets the named precision cursor at factor 1, while the same width at zoom amount
    // 0.25 got an image of 30 by 30 above. The choice therefore depends on the zoom as well as on
    // the width.
    const CanvasCursor precise = EraserTool::cursorForWidth(10, 1);
    EXPECT_TRUE(sameCursor(precise, named("PrecisionSelectCursor", 8, 8)));
}

TEST_F(PaintTools, EveryFillClickIsKeptAndTheSwitchKeepsTheSelection) {
    auto fill = tool<FillTool>(ShapeGraphic::ToolFill);
    ASSERT_TRUE(fill);
    EXPECT_FALSE(fill->shouldClearSelectionsOnSwitch());
    // With a threshold of 0 a drag of no length is long enough, which is why the click below,
    // pressed and released at (20, 20), gives an object.
    EXPECT_EQ(fill->pixelThreshold(), 0);
    tools().setToolType(ShapeGraphic::ToolFill);
    const ObjectRef object = create({20, 20}, {20, 20}, 1);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->className(), QLatin1String("FillGraphic"));
}

TEST_F(PaintTools, AStampClickPlacesTheBuiltInStampCentredAndUnselected) {
    auto stamp = tool<StampTool>(ShapeGraphic::ToolStamp);
    ASSERT_TRUE(stamp);
    const auto image = StampTool::defaultStampImage();
    // Asserted and not just expected, because the image's size is read below and an empty optional
    // must not be dereferenced.
    ASSERT_TRUE(image.has_value()) << "the built-in stamp is missing from the resources";
    tools().setToolType(ShapeGraphic::ToolStamp);
    const qsizetype before = document->objects().size();
    create({200, 150}, {200, 150}, 1);
    // The answer of create() is not used; the stamp is looked up in the document. A growth of
    // exactly one shows that it was added once and not twice.
    ASSERT_EQ(document->objects().size(), before + 1);
    const auto placed = std::dynamic_pointer_cast<StampImageGraphic>(document->objects().last());
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->boundingBox().size(), image->size());
    // The click point is the centre of the stamp and not a corner; the centre may be off by up to
    // one point.
    EXPECT_NEAR(placed->boundingBox().center().x(), 200, 1);
    EXPECT_NEAR(placed->boundingBox().center().y(), 150, 1);
    EXPECT_FALSE(canvas->selectedObjects().contains(placed));
    EXPECT_FALSE(placed->shadow().has_value());

    // Each resize keeps the proportions the stamp has when it begins.
    placed->setPoints({QPointF(0, 100), QPointF(200, 0)});
    stamp->startModifyingGraphic(placed);
    EXPECT_FLOAT_EQ(placed->aspectRatioToLockTo(), 2.0f);
}
