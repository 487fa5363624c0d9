// Style values through the tool controller: where a key is answered from, where a written
// value goes, the outline width that follows a transparent or opaque colour, the tool a new
// selection switches to, and one undo step for a colour picker's session.
#include "ToolTestSupport.h"

#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Model/KeyValueMarker.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Tools/StyleObjectTool.h"

using Platform::Color;
using Platform::ObjectRef;

namespace {

const QString kStrokeColor = QStringLiteral("strokeColor");
const QString kStrokeWidth = QStringLiteral("strokeWidth");

QVariant colour(const Color& c) {
    return QVariant::fromValue(c);
}

std::shared_ptr<LineGraphic> line(const Color& c, QPointF at = {20, 20}) {
    auto l = std::make_shared<LineGraphic>(at);
    l->setPoints({at, at + QPointF(60, 30)});
    l->setStrokeColor(c);
    return l;
}

std::shared_ptr<RegularPolygonGraphic> shape(const Color& c) {
    auto s = std::make_shared<RegularPolygonGraphic>(QPointF(100, 100));
    s->updatePointsForRect(QRectF(100, 100, 50, 40));
    s->setStrokeColor(c);
    return s;
}

class StyleRouting : public ToolCanvas {
protected:
    void SetUp() override {
        ToolCanvas::SetUp();
        for (const char* key : {"LineToolSettingsKey", "PolygonToolSettingsKey"})
            Platform::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        for (const auto& tool : ToolController::listOfTools())
            tool->loadSettings();
        tools().setToolType(ShapeGraphic::ToolArrow);
    }
    void add(const ObjectRef& object) { canvas->addGraphic(object); }
    // The objects become the selection in one change, as a rubber band makes it.
    void select(const QList<ObjectRef>& objects) {
        canvas->clearSelection();
        canvas->graphicsArrayController().setSelectedObjects(objects);
    }
    BaseTool* tool(qint64 type) { return ToolController::listOfTools().value(type).get(); }
};

TEST_F(StyleRouting, AStyleKeyIsAnsweredFromTheSelectionOrTheActiveTool) {
    const Color red = Color::rgb(1, 0, 0), blue = Color::rgb(0, 0, 1), green = Color::rgb(0, 1, 0);
    tool(ShapeGraphic::ToolArrow)->setSetting(colour(green), kStrokeColor);
    const auto redLine = line(red), blueLine = line(blue, {40, 200});
    const auto blueShape = shape(blue);
    for (const ObjectRef& o : QList<ObjectRef>{redLine, blueLine, blueShape})
        add(o);
    struct Row {
        const char* what;
        QList<ObjectRef> selection;
        QVariant expected;
    } rows[] = {
        {"nothing selected: the Arrow tool's setting", {}, colour(green)},
        {"one arrow: its colour", {redLine}, colour(red)},
        {"two arrows of two colours: mixed", {redLine, blueLine},
         Platform::markerValue(Platform::KeyValueMarker::MultipleValues)},
        // The arrow selected alone before made its red the Arrow tool's style.
        {"a shape while Arrow is active: the Arrow tool's own", {blueShape}, colour(red)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        select(row.selection);
        // A single shape selected switches the tool; the question is asked with Arrow active.
        tools().setToolTypeCircumventKVO(ShapeGraphic::ToolArrow);
        EXPECT_EQ(tools().valueForKey(kStrokeColor), row.expected);
    }
    // Without a colour a colour key reads as opaque black; capability keys come from the tool.
    canvas->clearSelection();
    EXPECT_EQ(tools().valueForKey(QStringLiteral("allowsOutline")), QVariant(true));
}

TEST_F(StyleRouting, AWrittenValueReachesTheSelectedObjectsAndTheirToolOnce) {
    const auto a = line(Color::rgb(1, 0, 0)), b = line(Color::rgb(0, 0, 1), {40, 200});
    add(a);
    add(b);
    select({a, b});
    undo().removeAllActions();
    const float before = tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat();
    undo().beginUndoGrouping();
    ASSERT_TRUE(tools().setValue(QVariant(float(8)), kStrokeWidth));
    undo().endUndoGrouping();
    EXPECT_EQ(a->strokeWidth(), 8.0f);
    EXPECT_EQ(b->strokeWidth(), 8.0f);
    EXPECT_EQ(tools().valueForKey(kStrokeWidth).toFloat(), 8.0f);
    // The objects' tool takes the value (it is the selection's tool).
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat(), 8.0f);
    EXPECT_NE(before, 8.0f);
    // The mixed marker written back (an untouched control) changes nothing.
    ASSERT_TRUE(tools().setValue(Platform::markerValue(Platform::KeyValueMarker::MultipleValues),
                                 kStrokeWidth));
    EXPECT_EQ(a->strokeWidth(), 8.0f);
    // One step undoes the change on both.
    EXPECT_EQ(undoAll(), 1);
    EXPECT_NE(a->strokeWidth(), 8.0f);
    EXPECT_NE(b->strokeWidth(), 8.0f);
}

TEST_F(StyleRouting, AnOutlineColourTakesItsWidthToZeroAndBack) {
    const auto l = line(Color::rgb(0, 0, 0));
    add(l);
    select({l});
    struct Row {
        const char* what;
        float widthBefore;
        Color color;
        float widthAfter;
    } rows[] = {
        {"transparent at 3 gives 0", 3, Color::clear(), 0},
        {"red at 0 gives 4", 0, Color::rgb(1, 0, 0), 4},
        {"red at 2 stays 2", 2, Color::rgb(1, 0, 0), 2},
        {"transparent at 0 stays 0", 0, Color::clear(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tools().setValue(QVariant(row.widthBefore), kStrokeWidth);
        tools().setValue(colour(row.color), kStrokeColor);
        EXPECT_EQ(l->strokeWidth(), row.widthAfter);
        EXPECT_EQ(tools().valueForKey(kStrokeWidth).toFloat(), row.widthAfter);
    }
}

TEST_F(StyleRouting, ASingleSelectedObjectSwitchesToItsToolUnlessMoveIsActive) {
    const auto s = shape(Color::rgb(0.2, 0.4, 0.6));
    s->setStrokeWidth(13);
    const auto l = line(Color::rgb(1, 0, 0));
    add(s);
    add(l);
    struct Row {
        const char* what;
        qint64 active;
        QList<ObjectRef> selection;
        qint64 expectedTool;
    } rows[] = {
        {"a shape under Arrow switches to Shape", ShapeGraphic::ToolArrow, {s}, ShapeGraphic::ToolShape},
        {"a shape under Move stays Move", ShapeGraphic::ToolMove, {s}, ShapeGraphic::ToolMove},
        {"two objects switch nothing", ShapeGraphic::ToolBlur, {s, l}, ShapeGraphic::ToolBlur},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        canvas->clearSelection();
        tools().setToolTypeCircumventKVO(row.active);
        select(row.selection);
        EXPECT_EQ(tools().toolType(), row.expectedTool);
    }
    // The selected shape's style became the Shape tool's style for new shapes.
    EXPECT_EQ(tool(ShapeGraphic::ToolShape)->settingForKey(kStrokeWidth).toFloat(), 13.0f);
    // Under Move the shape's values show, since Move has no properties of its own.
    canvas->clearSelection();
    tools().setToolTypeCircumventKVO(ShapeGraphic::ToolMove);
    select({s});
    EXPECT_EQ(tools().valueForKey(kStrokeWidth).toFloat(), 13.0f);
}

TEST_F(StyleRouting, TenColourChangesInOnePickerSessionAreOneUndoStep) {
    const Color red = Color::rgb(1, 0, 0);
    const auto l = line(red);
    add(l);
    undo().removeAllActions();
    const auto session = [&] {
        tools().colorWellWillChangeColor();
        for (int i = 1; i <= 10; ++i) {
            tools().colorWellWillChangeColor();
            tools().controlValueChanged(ToolController::contextForKey(kStrokeColor),
                                        tools().valueForKey(kStrokeColor),
                                        colour(Color::rgb(0, i / 10.0, 0)));
        }
        tools().colorWellDidClose();
        EXPECT_EQ(undo().groupingLevel(), 0);
        EXPECT_FALSE(undo().groupsByEvent()) << "grouping by event is as it was before";
    };
    // Nothing selected: only the tool's default changes, no step of the document.
    session();
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeColor), colour(Color::rgb(0, 1, 0)));
    // The arrow selected: ten changes, one step.
    select({l});
    session();
    EXPECT_EQ(l->strokeColor(), Color::rgb(0, 1, 0));
    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_EQ(l->strokeColor(), red);
    EXPECT_FALSE(undo().canUndo());
    // An unchanged value reported by a control is not written.
    tools().controlValueChanged(ToolController::contextForKey(kStrokeColor), colour(red), colour(red));
    EXPECT_FALSE(undo().canUndo());
}

} // namespace
