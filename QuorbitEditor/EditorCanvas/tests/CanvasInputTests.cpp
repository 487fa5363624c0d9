// What presses, drags, releases and keys do on the canvas: the press decisions, clicks
// against holds, hit order and tolerances, cursors, stacking, nudges, deleting, Escape,
// snapping of the canvas's objects and the size readout.
#include "CanvasTestSupport.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/EditorCanvas/CanvasHostWindow.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/PixelInfoController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/tests/ToolControllerDouble.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using Platform::ObjectRef;
using Gesture = ToolControllerDouble::Gesture;

namespace {

// Tests that choose no tool rely on the double starting with kArrowTool; kMoveTool is the tool
// Escape falls back to.
constexpr int kArrowTool = 2;
constexpr int kShapeTool = 3;
constexpr int kMoveTool = 6;

// An object with a child object, as a callout holds its tail parts.
class ParentShape : public ShapeGraphic {
public:
    // The link has two ends: a test that fills kids must also call setParent on the child, as
    // HitOrderAndChildKnobs does.
    QList<std::shared_ptr<ShapeGraphic>> children() const override { return kids; }
    QList<std::shared_ptr<ShapeGraphic>> kids;
};

// An object that takes typing, as text and step objects do.
class TypingShape : public ShapeGraphic {
public:
    // With this answer a typed letter starts an edit, provided the object is the only one
    // selected.
    bool allowsTypeToEditText() const override { return true; }
};

// The press rules compare an object's tool type with the current tool, so toolType decides whether
// the object counts as the tool's own.
std::shared_ptr<ShapeGraphic> objectOfTool(const QRectF& rect, int toolType) {
    auto shape = rectangleAt(rect);
    shape->setToolType(toolType);
    return shape;
}

// Also the base for drags and pointer moves, which the tests get by changing the type afterwards.
// The event is given no time here: how long a press lasted is measured with the fixture's clock.
CanvasInputEvent press(QPointF at, quint32 modifiers = 0, int clicks = 1) {
    CanvasInputEvent e;
    e.type = CanvasInputEvent::Type::MouseDown;
    e.location = at;
    e.modifierFlags = modifiers;
    e.clickCount = clicks;
    return e;
}

CanvasInputEvent release(QPointF at, quint32 modifiers = 0) {
    CanvasInputEvent e = press(at, modifiers);
    e.type = CanvasInputEvent::Type::MouseUp;
    return e;
}

// The canvas reads keys as characters, so arrows, Return and Escape are passed here as their
// character constants, just like letters.
CanvasInputEvent key(char16_t c, quint32 modifiers = 0) {
    CanvasInputEvent e;
    e.type = CanvasInputEvent::Type::KeyDown;
    e.characters = QString(QChar(c));
    e.modifierFlags = modifiers;
    return e;
}

// Runs a real canvas controller against a recording view, a double for the tool controller and a
// clock that moves only when told. Tests feed events straight to the controller and read the
// result from the document, the double or the view. Table tests call SetUp again for each case:
// document, tools and controller are then new, while view, clock and passedOn carry on with what
// they hold.
class CanvasInput : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitEditorCanvas::registerAll();
        // A value stored by an earlier run or test would otherwise decide how the canvas behaves
        // here.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey));
        document = whiteCanvasDocument();
        tools = std::make_shared<ToolControllerDouble>();
        // The maker is shared by all controllers and this one captures the fixture, so it is
        // installed for a single create call and the previous one is put back at once. Left in
        // place, it would be called for controllers made after the fixture is gone.
        const auto previousMaker = ImageController::setToolControllerMaker(
            [this](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
                // The double needs a way back to its canvas. shared_from_this requires that a
                // shared pointer already owns the controller when the maker is called.
                tools->setImageController(
                    std::static_pointer_cast<ImageController>(canvas.shared_from_this()));
                return tools;
            });
        controller = ImageController::create(&view, nullptr, document);
        ImageController::setToolControllerMaker(previousMaker);
        // With a manual clock the difference between a click and a hold does not depend on how
        // fast the test runs.
        controller->setClock(&clock);
        controller->setNextResponder([this](const CanvasInputEvent& e) { passedOn.append(e); });
        // Groups are opened and closed by step instead, since these tests do not send their events
        // through an event loop.
        undo().setGroupsByEvent(false);
    }

    Platform::UndoManager& undo() { return *document->undoManager(); }
    // One input event's undo group.
    template <typename F> void step(F&& change) {
        // What the change records is bounded by this pair, and one undo takes the whole group
        // back. Two changes that have to be undone separately need two calls.
        undo().beginUndoGrouping();
        change();
        undo().endUndoGrouping();
    }
    // The addition is an undo step itself. Tests that count steps have to allow for it or clear
    // the stack first. The shape comes back as an ObjectRef so that it compares directly with the
    // lists of the document.
    ObjectRef add(const std::shared_ptr<ShapeGraphic>& shape) {
        step([&] { controller->addGraphic(shape); });
        return shape;
    }
    void select(const QList<ObjectRef>& objects) {
        controller->graphicsArrayController().setSelectedObjects(objects);
    }
    QList<ObjectRef> selected() const { return controller->selectedObjects(); }
    // The clock stands still between the two events, so this is a quick click however slow the
    // machine is. Press and release each have an undo group, as separate events do.
    void click(QPointF at, quint32 modifiers = 0) {
        step([&] { controller->mouseDown(press(at, modifiers)); });
        step([&] { controller->mouseUp(release(at, modifiers)); });
    }

    Platform::ManualClock clock;
    RecordingCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> controller;
    std::shared_ptr<ToolControllerDouble> tools;
    QList<CanvasInputEvent> passedOn;
};

// The press decisions.

struct PressCase {
    const char* name;
    int toolType;
    bool toolDrawsOnClick;
    bool objectSelected; // the arrow object A is selected before the press
    bool onObject;       // the press lands on A's body
    quint32 modifiers;
    Gesture gesture; // what the press starts
    // Checked only in rows with objectSelected; in the others it has no effect.
    bool keepsSelection;
    bool drawsWhileDragging;
};

// What a press starts depends on the tool, on what lies under the pointer, on the selection and on
// the modifiers. A press that starts nothing may still leave drawing to a following drag, which is
// what shouldDrawWhileDragging tells; so each row states both answers, and a change to one rule
// shows up in the rows that share its conditions.
TEST_F(CanvasInput, PressDecisions) {
    using namespace CanvasModifierFlags;
    // The third and fourth rows differ only in the selection: with A selected, a press at (20, 20)
    // by a tool that draws on click is spent on deselecting; with nothing selected, the same press
    // creates.
    const PressCase cases[] = {
        {"empty canvas creates", kArrowTool, false, false, false, 0, Gesture::Create, true, false},
        {"own tool's object moves", kArrowTool, false, false, true, 0, Gesture::Move, true, false},
        {"click tool with a selection only clears", kShapeTool, true, true, false, 0, Gesture::None,
         false, false},
        {"click tool without a selection creates", kShapeTool, true, false, false, 0,
         Gesture::Create, true, false},
        {"Alt over an object creates", kArrowTool, false, false, true, Option, Gesture::Create,
         true, false},
        {"Shift on empty canvas with Move starts at once", kMoveTool, false, true, false, Shift,
         Gesture::Create, true, false},
        {"Ctrl on empty canvas with a drawing tool waits for a drag", kArrowTool, false, true,
         false, Command, Gesture::None, true, true},
        {"object of another tool under a click tool", kShapeTool, true, false, true, 0,
         Gesture::None, true, true},
        {"Move tool moves any object", kMoveTool, false, false, true, 0, Gesture::Move, true,
         false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh document, or the objects, selection and gesture of the row before
        // would take part in the decision.
        SetUp();
        const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
        tools->setToolType(c.toolType);
        tools->tool(c.toolType)->shouldDrawOnClickAnswer = c.toolDrawsOnClick;
        tools->tool(c.toolType)->selectionTool = false;
        if (c.objectSelected)
            select({a});
        // A covers x 100 to 180 and y 100 to 160, so (140, 130) is its centre, well away from its
        // knobs, and (20, 20) is empty canvas.
        const QPointF at = c.onObject ? QPointF(140, 130) : QPointF(20, 20);
        step([&] { controller->mouseDown(press(at, c.modifiers)); });
        EXPECT_EQ(tools->gesture(), c.gesture);
        // The double has a start point to compare only if the press began a gesture.
        if (c.gesture != Gesture::None) {
            EXPECT_EQ(tools->gesturePoint(), at);
        }
        if (c.objectSelected) {
            EXPECT_EQ(selected().contains(a), c.keepsSelection);
        }
        EXPECT_EQ(controller->shouldDrawWhileDragging(), c.drawsWhileDragging);
    }
}

TEST_F(CanvasInput, AKnobOfASelectedObjectResizesUnlessTheObjectIsTooSmall) {
    const auto big = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto tiny = add(objectOfTool(QRectF(300, 100, 4, 4), kArrowTool));
    select({big, tiny});
    // (180, 160) is a corner of big. Both objects are selected, yet the gesture gets big alone: a
    // resize acts on the owner of the knob and not on the whole selection.
    step([&] { controller->mouseDown(press(QPointF(180, 160))); });
    EXPECT_EQ(tools->gesture(), Gesture::Modify);
    EXPECT_EQ(tools->gestureGraphics(), QList<ObjectRef>{big});
    EXPECT_FALSE(undo().isUndoRegistrationEnabled()) << "off while the knob is dragged";
    step([&] { controller->mouseUp(release(QPointF(180, 160))); });
    EXPECT_TRUE(undo().isUndoRegistrationEnabled());
    // The tiny object's corner: its knobs are ignored, the press moves it.
    step([&] { controller->mouseDown(press(QPointF(304, 104))); });
    EXPECT_EQ(tools->gesture(), Gesture::Move);
}

// A press on an object of another tool is remembered so that a quick release can select it. Here
// the press is held for 300 ms and selects nothing. If the memory outlived it, the quick click on
// a knob that follows would select the wrong object in place of keeping mine.
TEST_F(CanvasInput, AQuickKnobClickSelectsNothingAnEarlierPressRemembered) {
    tools->setToolType(kShapeTool);
    tools->tool(kShapeTool)->shouldDrawOnClickAnswer = true;
    const auto other = add(objectOfTool(QRectF(250, 100, 80, 60), kArrowTool));
    const auto mine = add(objectOfTool(QRectF(100, 100, 80, 60), kShapeTool));
    // Held too long to be a click: the object of the other tool stays unselected.
    step([&] { controller->mouseDown(press(QPointF(290, 130))); });
    clock.advance(std::chrono::milliseconds(300));
    step([&] { controller->mouseUp(release(QPointF(290, 130))); });
    select({mine});
    click(QPointF(180, 160));
    EXPECT_EQ(tools->lastGesture(), Gesture::Modify);
    EXPECT_EQ(selected(), QList<ObjectRef>{mine});
    (void)other;
}

// The press has to be dropped before it touches anything: the selection stays, no gesture starts,
// and it does not count as the start of a click either.
TEST_F(CanvasInput, APressOutsideTheScrollViewIsIgnored) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    select({a});
    CanvasInputEvent e = press(QPointF(20, 20));
    e.insideScrollView = false;
    controller->mouseDown(e);
    EXPECT_EQ(tools->lastGesture(), Gesture::None);
    EXPECT_EQ(selected(), QList<ObjectRef>{a});
    EXPECT_FALSE(controller->thisIsAMouseClick());
}

// The same press is released after 150 ms and after 200 ms. The first still counts as a click and
// selects the object; the second is a hold and selects nothing, so the limit is above 150 and 200
// is already beyond it.
TEST_F(CanvasInput, AQuickReleaseSelectsWhatAHoldDoesNot) {
    // A click-creating tool and an object of another tool: the press only remembers it.
    tools->setToolType(kShapeTool);
    tools->tool(kShapeTool)->shouldDrawOnClickAnswer = true;
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    step([&] { controller->mouseDown(press(QPointF(140, 130))); });
    clock.advance(std::chrono::milliseconds(150));
    step([&] { controller->mouseUp(release(QPointF(140, 130))); });
    EXPECT_EQ(selected(), QList<ObjectRef>{a});

    // The clock is not reset by this and stands at 150 ms. That does no harm, because only the
    // time since the press matters.
    SetUp();
    tools->setToolType(kShapeTool);
    tools->tool(kShapeTool)->shouldDrawOnClickAnswer = true;
    add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    step([&] { controller->mouseDown(press(QPointF(140, 130))); });
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(controller->thisIsAMouseClick());
    step([&] { controller->mouseUp(release(QPointF(140, 130))); });
    EXPECT_TRUE(selected().isEmpty());
}

// The press at (300, 250) lies outside the area, which ends at (50, 50). It is used up by clearing
// the area: the arrow tool would create on an empty canvas, but here no gesture may start.
TEST_F(CanvasInput, APressWithAMagicWandSelectionOnlyClearsIt) {
    auto wand = std::make_shared<SelectionGraphic>();
    wand->setPoints({{10, 10}, {50, 50}});
    wand->setSnappingEnabled(true);
    step([&] { controller->addSelectionGraphic(wand); });
    step([&] { controller->mouseDown(press(QPointF(300, 250))); });
    EXPECT_TRUE(controller->selectionsArray().isEmpty());
    EXPECT_EQ(tools->lastGesture(), Gesture::None);
}

TEST_F(CanvasInput, AMoveIsOneUndoStepWhateverTheDragDid) {
    const auto a = std::static_pointer_cast<ShapeGraphic>(
        add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool)));
    const QList<QPointF> before = a->points();
    tools->moveResult = true;
    // The double runs this as the work of the gesture. Ten moves of 4 points make the 40 that is
    // expected of the first point below; the drag events are collected in tools->drags and add no
    // movement of their own.
    tools->gestureBody = [&] {
        // The tracking moves the object once per drag event.
        for (int i = 1; i <= 10; ++i)
            a->moveBy(QPointF(4, 0));
    };
    step([&] { controller->mouseDown(press(QPointF(140, 130))); });
    EXPECT_EQ(tools->gesture(), Gesture::Move);
    for (int i = 0; i < 10; ++i) {
        CanvasInputEvent drag = press(QPointF(144 + 4 * i, 130));
        drag.type = CanvasInputEvent::Type::MouseDragged;
        step([&] { controller->mouseDragged(drag); });
    }
    EXPECT_EQ(tools->drags.size(), 10) << "the gesture is fed the drag events";
    step([&] { controller->mouseUp(release(QPointF(180, 130))); });
    EXPECT_EQ(a->points().first(), before.first() + QPointF(40, 0));
    EXPECT_EQ(selected(), QList<ObjectRef>{a});
    // Had each moveBy left its own step, this would take back only the last 4 points. The press,
    // the ten drags and the release each had an undo group, but just one of them may count as a
    // step, or the second undo would not reach the addition.
    undo().undo();
    EXPECT_EQ(a->points(), before) << "one step for the whole move";
    undo().undo();
    EXPECT_TRUE(document->objects().isEmpty()) << "the step before it is the addition";
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(CanvasInput, AMoveThatDidNotMoveRegistersNothing) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    tools->moveResult = false;
    // The addition of the object is undoable too, so it is cleared away; canUndo can then only
    // answer for the click. The click still selects the object although nothing moved.
    undo().removeAllActions();
    click(QPointF(140, 130));
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(selected(), QList<ObjectRef>{a});
}

TEST_F(CanvasInput, ACreatedObjectIsAddedAndSelected) {
    const auto made = objectOfTool(QRectF(20, 20, 50, 50), kArrowTool);
    tools->createResult = made;
    // The object made by the gesture is placed in the document and becomes the whole selection
    // once the button is up.
    step([&] { controller->mouseDown(press(QPointF(20, 20))); });
    step([&] { controller->mouseUp(release(QPointF(70, 70))); });
    EXPECT_EQ(document->objects(), QList<ObjectRef>{made});
    EXPECT_EQ(selected(), QList<ObjectRef>{made});
    // A dropped creation adds nothing.
    tools->createResult = nullptr;
    step([&] { controller->mouseDown(press(QPointF(300, 20))); });
    step([&] { controller->mouseUp(release(QPointF(300, 20))); });
    EXPECT_EQ(document->objects().size(), 1);
}

TEST_F(CanvasInput, TheFillToolFillsAPressedSelectionArea) {
    constexpr int kFillTool = 10;
    tools->setToolType(kFillTool);
    tools->tool(kFillTool)->makeGraphic = [](const QPointF&) -> ObjectRef {
        return std::make_shared<FillGraphic>();
    };
    auto area = std::make_shared<SelectionGraphic>();
    area->setPoints({{10, 10}, {60, 60}});
    // The rectangle is given by origin and size, so it covers 10 to 60 both ways, the same as the
    // two points above; the press at (30, 30) falls inside.
    area->setSrcPath(area->pathForRect(QRectF(10, 10, 50, 50)));
    step([&] { controller->addSelectionGraphic(area); });
    step([&] { controller->mouseDown(press(QPointF(30, 30))); });
    // A fill is a raster stroke: it goes to the flat list.
    const QList<ObjectRef> all = document->objects() + document->flattenedObjects();
    ASSERT_EQ(all.size(), 1);
    const auto fill = std::dynamic_pointer_cast<FillGraphic>(all.first());
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->fillPath().has_value());
    EXPECT_TRUE(controller->selectionsArray().isEmpty()) << "the area is used up";
    // The press has done its work with the fill, so its release must not be handled as a click as
    // well.
    EXPECT_FALSE(controller->thisIsAMouseClick());
}

// Clicks.

TEST(ClickCounting, PressesWithinTheIntervalAndNearCountUp) {
    // One counter runs through all the rows, so their order matters: each press is judged against
    // those before it.
    ClickCounter counter;
    struct Press {
        QPointF at;
        qint64 ms;
        int count;
    };
    // The count goes up while presses stay near in place and time: 100 ms and one point apart give
    // 2, then 3. The gap of 1800 ms before the fourth press starts again at 1, and so does the
    // last press, which comes in time but far away.
    const Press presses[] = {{{10, 10}, 1000, 1}, {{11, 10}, 1100, 2}, {{11, 11}, 1200, 3},
                             {{11, 11}, 3000, 1}, {{11, 11}, 3100, 2}, {{80, 80}, 3200, 1}};
    for (const Press& p : presses)
        EXPECT_EQ(counter.press(p.at, p.ms), p.count) << p.ms;
}

class RecordingEditor : public CanvasMouseResponder {
public:
    // Keeps just the click count, the one thing the canvas changes in the event before it passes
    // the press on.
    void mouseDown(const CanvasInputEvent& event) override { clickCounts.append(event.clickCount); }
    QList<int> clickCounts;
};

// The event itself carries the count of 2, so no first click is needed. Editing takes the place of
// the move a single press would start, and the selection shrinks from both objects to the one
// being edited.
TEST_F(CanvasInput, ADoubleClickOnASelectedObjectEditsItAlone) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto b = add(objectOfTool(QRectF(250, 100, 80, 60), kArrowTool));
    select({a, b});
    step([&] { controller->mouseDown(press(QPointF(140, 130), 0, 2)); });
    EXPECT_EQ(tools->beganEditing, QList<ObjectRef>{a});
    EXPECT_EQ(selected(), QList<ObjectRef>{a});
    EXPECT_TRUE(controller->shouldDrawWhileDragging());
    EXPECT_EQ(tools->lastGesture(), Gesture::None);
}

// The canvas uses up one click of the press for itself, so a count of 2 reaches the editor as 1
// and a count of 3 as 2. Passed on unchanged, the double click that opens the editor would also be
// a double click inside its text.
TEST_F(CanvasInput, TheTextEditorSeesOneClickFewer) {
    RecordingEditor editor;
    tools->tool(kArrowTool)->editor = &editor;
    add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    step([&] { controller->mouseDown(press(QPointF(140, 130), 0, 2)); });
    step([&] { controller->mouseDown(press(QPointF(140, 130), 0, 3)); });
    EXPECT_EQ(editor.clickCounts, (QList<int>{1, 2}));
}

TEST(ViewEvents, KeysAndModifiersAsTheCanvasReadsThem) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString characters;
        quint32 flags;
    };
    using namespace CanvasModifierFlags;
    // The canvas compares characters, so keys that come without text need one of their own, such
    // as 0xF700 for Up. With Ctrl held, A arrives as the control character 1 and has to become "a"
    // again for shortcuts to match. Ctrl is read as Command, Alt as Option and Meta as Control.
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, {}, QString(QChar(0xF700)), 0},
        {Qt::Key_Right, Qt::ShiftModifier, {}, QString(QChar(0xF703)), Shift},
        {Qt::Key_Delete, Qt::NoModifier, {}, QString(QChar(0xF728)), 0},
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), QString(QChar(0x7F)), 0},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), QStringLiteral("\r"), 0},
        {Qt::Key_Escape, Qt::NoModifier, {}, QString(QChar(0x1B)), 0},
        {Qt::Key_F1, Qt::NoModifier, {}, QString(QChar(0xF704)), 0},
        {Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), QStringLiteral("a"), Command},
        {Qt::Key_A, Qt::AltModifier | Qt::MetaModifier, QStringLiteral("a"), QStringLiteral("a"),
         Option | Control},
        {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), QStringLiteral(" "), 0},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const CanvasInputEvent e =
            EditorImageView::canvasEventForKey(event, CanvasInputEvent::Type::KeyDown);
        EXPECT_EQ(e.characters, c.characters) << c.key;
        EXPECT_EQ(e.modifierFlags, c.flags) << c.key;
    }
}

TEST(ViewEvents, PressesAndKeysReachTheControllerAtCanvasPoints) {
    QuorbitEditorCanvas::registerAll();
    auto document = whiteCanvasDocument();
    auto tools = std::make_shared<ToolControllerDouble>();
    // The window creates its own controller, so the double can only get in through the maker. The
    // lambda holds tools by value, and the previous maker returns as soon as the window exists.
    const auto previousMaker = ImageController::setToolControllerMaker(
        [tools](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
            tools->setImageController(
                std::static_pointer_cast<ImageController>(canvas.shared_from_this()));
            return tools;
        });
    CanvasHostWindow window(document, QSize(700, 500));
    ImageController::setToolControllerMaker(previousMaker);
    window.show();
    EditorImageView* view = window.view();
    view->zoomToActualSize();
    const auto a = objectOfTool(QRectF(100, 100, 80, 60), kArrowTool);
    window.controller().addGraphic(a);
    // The object's centre, through the view's own mapping (y up on the canvas).
    const QPoint centre = view->widgetPointForViewPoint(QPointF(140, 130)).toPoint();
    // The way back from widget to canvas must undo the way there. The widget point was rounded to
    // whole pixels, which at actual size still has to give the exact canvas point.
    EXPECT_EQ(view->pointForEvent(QPointF(centre)), QPointF(140, 130));
    // From here on nothing calls the controller directly: Qt delivers the click to the view, which
    // has to turn it into canvas events for a press and a release.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(tools->lastGesture(), ToolControllerDouble::Gesture::Move);
    EXPECT_EQ(tools->gesturePoint(), QPointF(140, 130));
    EXPECT_EQ(window.controller().selectedObjects(), QList<ObjectRef>{a});
    EXPECT_FALSE(tools->isTrackingGesture()) << "the release ended the gesture";
    // Keys reach the canvas through the scroll area, which has the focus for its view.
    QTest::keyClick(window.scrollView(), Qt::Key_Delete);
    EXPECT_TRUE(document->objects().isEmpty());
    // Escape with nothing selected switches to the Move tool.
    QTest::keyClick(window.scrollView(), Qt::Key_Escape);
    EXPECT_EQ(tools->toolType(), kMoveTool);
}

TEST(ViewEvents, ADragOfObjectsReachesTheViewThroughTheScrollAreaAndDropsWhereReleased) {
    QuorbitEditorCanvas::registerAll();
    auto document = whiteCanvasDocument();
    CanvasHostWindow window(document, QSize(700, 500));
    window.show();
    EditorImageView* view = window.view();
    view->zoomToActualSize();
    QMimeData data;
    // The archived object is centred on (30, 25), far from the drop point. Its position in the
    // archive must therefore give way to the place where it is dropped.
    data.setData(
        PasteboardManager::objectsType(),
        PasteboardManager::archivedObjects({objectOfTool(QRectF(10, 10, 40, 30), kShapeTool)}));
    const QPoint at = view->widgetPointForViewPoint(QPointF(300, 200)).toPoint();
    // As the window delivers them: to the widget under the pointer, the view.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event starts out ignored, so that isAccepted can only be true because a handler accepted
    // it. The move and the drop below are prepared the same way.
    enter.ignore();
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the view takes copied objects";
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QApplication::sendEvent(view, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(document->objects().size(), 1) << "the dropped object is placed";
    const QRectF box = GraphicsHelpers::boundingBoxOfObjects(document->objects());
    // A tolerance of one point is allowed because the drop point went through whole widget pixels.
    EXPECT_NEAR(box.center().x(), 300, 1);
    EXPECT_NEAR(box.center().y(), 200, 1);
}

TEST(ViewEvents, TheGuideLineIsDrawnAcrossTheCanvasInTheAccentColour) {
    QuorbitEditorCanvas::registerAll();
    auto document = whiteCanvasDocument();
    CanvasHostWindow window(document, QSize(700, 500));
    window.show();
    EditorImageView* view = window.view();
    view->zoomToActualSize();
    // Neither object is added to the document; they only serve to build the snap. The canvas stays
    // white apart from the guide, which the white checks below depend on.
    const auto a = objectOfTool(QRectF(100, 100, 80, 60), kArrowTool);
    const auto b = objectOfTool(QRectF(150, 200, 80, 60), kArrowTool);
    view->setXSnap(ObjectSnap(*b, *a, 150, 200, true));
    const QImage shot = view->grab().toImage();
    const QColor accent = KRKThemeManager::sharedInstance().vistrelBlueColor();
    // Near the bottom, in the middle and near the top of a canvas 300 points high, so a guide that
    // spans only the two objects would fail.
    for (double y : {10.0, 150.0, 290.0}) {
        const QPoint at = view->widgetPointForViewPoint(QPointF(200, y)).toPoint();
        // The grabbed image is in device pixels while the point is in widget pixels, hence the
        // factor.
        const QColor seen = shot.pixelColor(at * shot.devicePixelRatio());
        // The differences of the three channels are added up, so blending at the edges of the line
        // may shift the colour a little, by 20 in each channel for example.
        EXPECT_LE(std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                      std::abs(seen.blue() - accent.blue()),
                  60)
            << "at canvas y " << y << ": " << seen.name().toStdString();
    }
    const QPoint beside = view->widgetPointForViewPoint(QPointF(210, 150)).toPoint();
    EXPECT_EQ(shot.pixelColor(beside * shot.devicePixelRatio()), QColor(Qt::white));
    // Taking the snap away must also repaint: the point that showed the guide is white in the next
    // grab.
    view->setXSnap(std::nullopt);
    const QImage cleared = view->grab().toImage();
    const QPoint on = view->widgetPointForViewPoint(QPointF(200, 150)).toPoint();
    EXPECT_EQ(cleared.pixelColor(on * cleared.devicePixelRatio()), QColor(Qt::white));
}

// Hit testing.

TEST_F(CanvasInput, TolerancesAtZoomTwoAndScaleTwo) {
    view.zoom = 2;
    document->docData()->setScale(2);
    EXPECT_DOUBLE_EQ(view.knobRadiusTolerance(), 2.5);
    // The knob tolerance is the view's radius times the document's scale: 2.5 × 2 = 5.
    EXPECT_DOUBLE_EQ(controller->calculateKnobTolerance(), 5);
    // A spans 100 to 180 across and 100 to 160 up. For the body the limit is 2.5: x = 98 is 2
    // outside and hits, 97.4 is 2.6 outside and misses, 182.4 is 2.4 outside and hits, and y = 163
    // is 3 outside and misses.
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    struct Case {
        QPointF at;
        bool hit;
    };
    // Objects are hit within the knob radius of their edges.
    for (const Case& c : {Case{{98, 130}, true}, Case{{97.4, 130}, false}, Case{{182.4, 130}, true},
                          Case{{140, 163}, false}})
        EXPECT_EQ(controller->graphicUnderPoint(c.at) == a, c.hit) << c.at.x() << "," << c.at.y();
    // Knobs are grabbed within the radius times the scale.
    select({a});
    // The point is 4.5 from the corner (180, 160) along each axis, which makes about 6.4 in a
    // straight line. It still hits, so the limit of 5 holds for each axis and not as a circle. The
    // next point is 5.5 off in x and misses.
    EXPECT_EQ(controller->childGraphicForKnobUnderPoint(QPointF(184.5, 164.5), nullptr), a);
    EXPECT_EQ(controller->childGraphicForKnobUnderPoint(QPointF(185.5, 160), nullptr), nullptr);
}

TEST_F(CanvasInput, HitOrderAndChildKnobs) {
    // The two overlap from (150, 120) to (180, 160). The point (160, 130) lies in both and gives
    // the one added later, while (110, 110) lies in back alone.
    const auto back = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto front = add(objectOfTool(QRectF(150, 120, 80, 60), kArrowTool));
    EXPECT_EQ(controller->graphicUnderPoint(QPointF(160, 130)), front);
    EXPECT_EQ(controller->graphicUnderPoint(QPointF(110, 110)), back);
    EXPECT_EQ(controller->graphicUnderPoint(QPointF(300, 250)), nullptr);

    auto parent = std::make_shared<ParentShape>();
    parent->setStrokeWidth(0);
    // The parent spans 20 to 80 and 200 to 260, so its corner (80, 260) is also the first corner
    // of the child; a press there could mean either.
    parent->updatePointsForRect(QRectF(20, 200, 60, 60));
    auto child = rectangleAt(QRectF(80, 260, 20, 20));
    child->setParent(parent);
    parent->kids = {child};
    add(parent);
    select({parent});
    // The child's corner knob lies on the parent's corner knob: the child is answered.
    EXPECT_EQ(controller->childGraphicForKnobUnderPoint(QPointF(80, 260), nullptr), child);
    EXPECT_EQ(controller->childGraphicForKnobUnderPoint(QPointF(20, 200), nullptr), parent);
}

// The point (140, 130) lies in both the object and the area. The object wins as long as the tool
// can select; otherwise it is passed over and the area behind the choice is answered. Hovering
// follows the same rule, so the object is not marked under the pointer.
TEST_F(CanvasInput, ToolsThatCannotSelectFindOnlySelectionAreas) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    auto area = std::make_shared<SelectionGraphic>();
    area->setPoints({{90, 90}, {200, 200}});
    step([&] { controller->addSelectionGraphic(area); });
    EXPECT_EQ(controller->hitGraphicForMousePoint(QPointF(140, 130)), a);
    tools->tool(kArrowTool)->canBeSelectedAnswer = false;
    EXPECT_EQ(controller->hitGraphicForMousePoint(QPointF(140, 130)), area);
    CanvasInputEvent move = press(QPointF(140, 130));
    move.type = CanvasInputEvent::Type::MouseMoved;
    controller->mouseMoved(move);
    EXPECT_EQ(controller->hoverObject(), nullptr);
}

// Cursors.

TEST_F(CanvasInput, CursorChoices) {
    const auto mine = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto other = add(objectOfTool(QRectF(250, 100, 80, 60), kShapeTool));
    select({mine});
    // A name of its own makes the cursor for adding distinguishable from the tool's ordinary
    // cursor in the rows below.
    tools->tool(kArrowTool)->appendCursor = {QStringLiteral("AddCursor"), QPoint(3, 3)};
    const CanvasCursor toolCursor = tools->tool(kArrowTool)->cursor();
    struct Case {
        const char* name;
        QPointF at;
        quint32 modifiers;
        bool visible;
        QString cursor;
    };
    // Knobs come before bodies, and Shift changes what a knob shows, since the press would then
    // add to the drawing instead of resizing. The last two rows use the same point: outside the
    // visible area the arrow is shown whatever lies there.
    const Case cases[] = {
        {"corner knob", {180, 160}, 0, true, QStringLiteral("resize_nesw")},
        {"side knob", {180, 130}, 0, true, QStringLiteral("resize_we")},
        {"Shift over a knob adds",
         {180, 160},
         CanvasModifierFlags::Shift,
         true,
         QStringLiteral("AddCursor")},
        {"over its own tool's object", {140, 130}, 0, true, QStringLiteral("ObjectCursor")},
        {"over another tool's object", {290, 130}, 0, true, toolCursor.name},
        {"empty canvas", {50, 250}, 0, true, toolCursor.name},
        {"outside the visible area", {50, 250}, 0, false, QStringLiteral("arrow")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasInputEvent move = press(c.at, c.modifiers);
        move.type = CanvasInputEvent::Type::MouseMoved;
        move.insideVisibleArea = c.visible;
        controller->mouseMoved(move);
        EXPECT_EQ(view.cursor.name, c.cursor);
    }
    (void)other;
    // The space bar: open hand, then the closed hand while panning.
    CanvasInputEvent space = key(u' ');
    controller->keyDown(space);
    EXPECT_EQ(view.cursor, CanvasCursor::openHand());
    // With the space bar held the press starts a pan and not the creation an empty spot would
    // otherwise get; the cursor shows which of the two it is.
    controller->mouseDown(press(QPointF(50, 50)));
    EXPECT_EQ(view.cursor, CanvasCursor::closedHand());
}

// Panning.

TEST_F(CanvasInput, ASpaceDragPansAndCreatesNothing) {
    controller->keyDown(key(u' '));
    EXPECT_TRUE(controller->isSpaceBarDown());
    CanvasInputEvent repeat = key(u' ');
    repeat.isRepeat = true;
    // Emptied by hand, so that a cursor set by the repeated key event would be seen.
    view.cursor = {};
    controller->keyDown(repeat);
    EXPECT_TRUE(view.cursor.isNull()) << "repeats do not set the cursor again";
    controller->mouseDown(press(QPointF(50, 50)));
    EXPECT_TRUE(controller->isPanning());
    CanvasInputEvent drag = press(QPointF(60, 50));
    drag.type = CanvasInputEvent::Type::MouseDragged;
    drag.delta = QPointF(10, -4);
    controller->mouseDragged(drag);
    // The scroll takes the event's own delta unchanged; the difference between the two locations
    // is (10, 0) and would lose the vertical part.
    EXPECT_EQ(view.scrolls, QList<QSizeF>{QSizeF(10, -4)});
    EXPECT_FALSE(view.cursorRectsEnabled);
    // There is no mouse release in this test: letting go of the key alone has to end the pan, even
    // with the button still down.
    CanvasInputEvent up = key(u' ');
    up.type = CanvasInputEvent::Type::KeyUp;
    controller->keyUp(up);
    EXPECT_FALSE(controller->isPanning()) << "releasing the space bar ends the pan";
    EXPECT_EQ(tools->lastGesture(), Gesture::None);
    EXPECT_TRUE(document->objects().isEmpty());
}

// Keys.

TEST_F(CanvasInput, NudgesMoveByADocumentPixelOrWithShiftAPoint) {
    document->docData()->setScale(2);
    const auto a = std::static_pointer_cast<ShapeGraphic>(
        add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool)));
    select({a});
    int beeps = 0;
    // The handler is shared by the whole process and refers to the local counter, so it has to be
    // removed before the test returns.
    ControlFormatterErrorHandler::setBeepHandler([&] { ++beeps; });
    struct Case {
        char16_t key;
        quint32 modifiers;
        QPointF moved;
    };
    using namespace CanvasModifierFlags;
    // At scale 2 one document pixel is 1 / 2 = 0.5 points, the plain step; Shift makes it a full
    // point. Up is positive because y grows upwards on the canvas. With Command the object stays
    // where it is and the beep is the only answer.
    const Case cases[] = {{CanvasInputEvent::kRightArrow, 0, {0.5, 0}},
                          {CanvasInputEvent::kUpArrow, 0, {0, 0.5}},
                          {CanvasInputEvent::kLeftArrow, Shift, {-1, 0}},
                          {CanvasInputEvent::kDownArrow, Shift, {0, -1}},
                          {CanvasInputEvent::kRightArrow, Command, {0, 0}}};
    for (const Case& c : cases) {
        const QPointF before = a->points().first();
        step([&] { controller->keyDown(key(c.key, c.modifiers)); });
        EXPECT_EQ(a->points().first() - before, c.moved) << int(c.key) << " " << c.modifiers;
    }
    EXPECT_EQ(beeps, 1) << "Ctrl with an arrow beeps";
    ControlFormatterErrorHandler::setBeepHandler(nullptr);
}

// No object is selected, so the arrow key applies to the area. It is not shifted as it is but
// handed to the tool controller, where the double notes it.
TEST_F(CanvasInput, ANudgeOfASelectionAreaFirstMakesItAnImage) {
    auto area = std::make_shared<SelectionGraphic>();
    area->setPoints({{10, 10}, {50, 50}});
    step([&] { controller->addSelectionGraphic(area); });
    controller->keyDown(key(CanvasInputEvent::kRightArrow));
    EXPECT_EQ(tools->movedSelections, QList<ObjectRef>{area});
}

TEST_F(CanvasInput, DeleteAndBackspaceRemoveTheSelection) {
    // Both keys have to give the same result, so the whole case runs once for each on a fresh
    // document.
    for (char16_t c : {CanvasInputEvent::kForwardDelete, CanvasInputEvent::kBackspace}) {
        SetUp();
        const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
        const auto b = add(objectOfTool(QRectF(200, 100, 80, 60), kArrowTool));
        auto area = std::make_shared<SelectionGraphic>();
        area->setPoints({{10, 10}, {50, 50}});
        step([&] { controller->addSelectionGraphic(area); });
        select({a});
        step([&] { controller->keyDown(key(c)); });
        EXPECT_EQ(document->objects(), QList<ObjectRef>{b});
        EXPECT_TRUE(controller->selectionsArray().isEmpty());
        EXPECT_EQ(tools->autoFilled, QList<ObjectRef>{area}) << "the area is filled";
        // The object and the area were removed within one group, so a single undo returns both.
        // The object must also be back in its old place behind b, which the order of the list
        // checks.
        undo().undo();
        EXPECT_EQ(document->objects(), (QList<ObjectRef>{a, b}));
        EXPECT_EQ(controller->selectionsArray(), QList<ObjectRef>{area});
    }
}

TEST_F(CanvasInput, KeysThatGoOnAndKeysThatStop) {
    controller->keyDown(key(CanvasInputEvent::kReturn));
    EXPECT_TRUE(passedOn.isEmpty()) << "Return stops at the canvas";
    CanvasInputEvent none;
    none.type = CanvasInputEvent::Type::KeyDown;
    controller->keyDown(none);
    EXPECT_EQ(passedOn.size(), 1) << "a key without characters goes on";
    controller->keyDown(key(u'a'));
    EXPECT_EQ(passedOn.size(), 2) << "nothing takes typing";

    auto text = std::make_shared<TypingShape>();
    text->updatePointsForRect(QRectF(10, 10, 100, 30));
    const auto other = add(objectOfTool(QRectF(200, 100, 80, 60), kArrowTool));
    add(text);
    // Although text accepts typing, a second selected object makes it unclear where the letter
    // belongs, so the key is passed on.
    select({text, other});
    controller->keyDown(key(u'a'));
    EXPECT_EQ(passedOn.size(), 3) << "two objects selected: typing goes on";
    select({text});
    controller->keyDown(key(u'a'));
    EXPECT_EQ(passedOn.size(), 3);
    EXPECT_EQ(tools->beganEditing, QList<ObjectRef>{text});
    EXPECT_EQ(view.redeliveredKeys, 1) << "the letter goes to the new editor";

    // The text object is still selected, yet the brackets are not taken as typing: they step the
    // current tool up and down by one.
    controller->keyDown(key(u']'));
    controller->keyDown(key(u'['));
    EXPECT_EQ(tools->tool(kArrowTool)->increments, (QList<int>{1, -1}));
}

// Each Escape undoes only the innermost state. The first ends the edit and keeps the selection,
// the next clears the selection and keeps the tool, and the last switches to the Move tool.
// Skipping a level would cost the user a selection or a tool that was still wanted.
TEST_F(CanvasInput, EscapeBacksOutOneStepAtATime) {
    tools->setToolType(kArrowTool);
    const auto a = std::static_pointer_cast<ShapeGraphic>(
        add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool)));
    select({a});
    a->setIsBeingEdited(true);
    controller->keyDown(key(CanvasInputEvent::kEscape));
    EXPECT_EQ(tools->endedEditing(), QList<ObjectRef>{a});
    EXPECT_EQ(selected(), QList<ObjectRef>{a});
    a->setIsBeingEdited(false);
    step([&] { controller->cancelOperation(); });
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(tools->toolType(), kArrowTool);
    controller->cancelOperation();
    EXPECT_EQ(tools->toolType(), kMoveTool);
}

TEST_F(CanvasInput, APolygonDrawnClickByClick) {
    auto polygon = std::make_shared<RegularPolygonGraphic>();
    polygon->setStyle(RegularPolygonGraphic::Polygon);
    // The two points start out equal: the first is the corner that was placed, and the last is the
    // one that goes along with the pointer until the next click.
    polygon->setPoints({{50, 50}, {50, 50}});
    ASSERT_TRUE(polygon->shouldAppendPointsWhenDrawing());
    tools->createResult = polygon;
    step([&] { controller->mouseDown(press(QPointF(50, 50))); });
    step([&] { controller->mouseUp(release(QPointF(50, 50))); });
    ASSERT_TRUE(controller->isInAppendPointsMode());
    // The unfinished polygon is left out of hit testing; otherwise the next click would land on it
    // and not add a corner.
    EXPECT_EQ(controller->graphicUnderPoint(QPointF(50, 50)), nullptr);
    // The trailing point follows the pointer, on whole points.
    CanvasInputEvent move = press(QPointF(120.4, 60.6));
    move.type = CanvasInputEvent::Type::MouseMoved;
    controller->mouseMoved(move);
    EXPECT_EQ(polygon->points().last(), QPointF(120, 61));
    step([&] { controller->mouseDown(press(QPointF(120, 61))); });
    step([&] { controller->mouseUp(release(QPointF(120, 61))); });
    // The second click fixes the trailing point at (120, 61) and adds a new one after it, so two
    // points become three.
    EXPECT_EQ(polygon->points().size(), 3);
    clock.advance(std::chrono::seconds(1));
    // Return finishes it; Escape on another removes it.
    controller->keyDown(key(CanvasInputEvent::kReturn));
    EXPECT_FALSE(controller->isInAppendPointsMode());
    EXPECT_TRUE(document->objects().contains(polygon));

    // The ending is the only difference to the first polygon: Escape leaves append mode as well,
    // but takes the object out of the document where Return keeps it.
    auto second = std::make_shared<RegularPolygonGraphic>();
    second->setStyle(RegularPolygonGraphic::Polygon);
    second->setPoints({{200, 50}, {200, 50}});
    tools->createResult = second;
    step([&] { controller->mouseDown(press(QPointF(200, 50))); });
    step([&] { controller->mouseUp(release(QPointF(200, 50))); });
    ASSERT_TRUE(controller->isInAppendPointsMode());
    step([&] { controller->keyDown(key(CanvasInputEvent::kEscape)); });
    EXPECT_FALSE(document->objects().contains(second));
    EXPECT_FALSE(controller->isInAppendPointsMode());
}

// Selection and stacking.

TEST_F(CanvasInput, ClicksSelect) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto b = add(objectOfTool(QRectF(250, 100, 80, 60), kArrowTool));
    select({a, b});
    // The object is passed in directly, so of the event only the modifiers matter here and its
    // location can stay empty.
    controller->selectGraphic(a, press(QPointF()));
    EXPECT_EQ(selected(), (QList<ObjectRef>{a, b}))
        << "a plain click on a selected object keeps all";
    controller->selectGraphic(a, press(QPointF(), CanvasModifierFlags::Shift));
    EXPECT_EQ(selected(), QList<ObjectRef>{b});
    controller->selectGraphic(a, press(QPointF(), CanvasModifierFlags::Command));
    // Shift took a out and Command puts it back. It was selected last but is listed first, so the
    // selection follows the order of the document and not that of the clicks.
    EXPECT_EQ(selected(), (QList<ObjectRef>{a, b}));
    // A null object stands for a click on empty canvas, which without modifiers drops the
    // selection.
    controller->selectGraphic(nullptr, press(QPointF()));
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(CanvasInput, StackingOrder) {
    struct Case {
        const char* name;
        QList<int> selectedIndexes;
        void (ImageController::*action)();
        QList<int> order; // the original indexes, back to front
    };
    // Objects move past unselected neighbours only. In the first row 1 changes places with 2,
    // while 3 is already in front and stays; in the second both are in front, so nothing moves.
    // Going all the way to one end keeps the order among the moved ones: 1 stays behind 3, and 0
    // behind 2.
    const Case cases[] = {
        {"Bring Forward", {1, 3}, &ImageController::moveGraphicUp, {0, 2, 1, 3}},
        {"Bring Forward at the front", {2, 3}, &ImageController::moveGraphicUp, {0, 1, 2, 3}},
        {"Send to Back", {1, 3}, &ImageController::moveGraphicToBottom, {1, 3, 0, 2}},
        {"Bring to Front", {0, 2}, &ImageController::moveGraphicToTop, {1, 3, 0, 2}},
        {"Send Backward", {1, 3}, &ImageController::moveGraphicDown, {1, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QList<ObjectRef> objects, chosen;
        for (int i = 0; i < 4; ++i)
            objects.append(add(objectOfTool(QRectF(20 + 30 * i, 20, 20, 20), kArrowTool)));
        for (int i : c.selectedIndexes)
            chosen.append(objects[i]);
        select(chosen);
        step([&] { (controller.get()->*c.action)(); });
        QList<ObjectRef> expected;
        for (int i : c.order)
            expected.append(objects[i]);
        EXPECT_EQ(document->objects(), expected);
        const QList<ObjectRef> now = selected();
        // Compared as sets, because only which objects remain selected matters here, not the order
        // they are listed in.
        EXPECT_EQ(QSet<ObjectRef>(now.begin(), now.end()),
                  QSet<ObjectRef>(chosen.begin(), chosen.end()));
        // In the row that changes nothing, the latest step is still the addition of the last
        // object, and undoing it would remove that object.
        if (expected != objects) {
            EXPECT_EQ(undo().undoActionName(), QStringLiteral("New Graphic"));
            undo().undo();
            EXPECT_EQ(document->objects(), objects);
        }
    }
}

TEST_F(CanvasInput, NewObjectsGoInFrontOfTheFrontmostLargerOne) {
    for (const QRectF& r : {QRectF(0, 0, 100, 50), QRectF(0, 0, 10, 10), QRectF(0, 0, 30, 30)})
        add(objectOfTool(r, kArrowTool));
    // The three objects cover 5000, 100 and 900 square points. A new one of 400 goes in front of
    // the last, at index 2, and so to position 3; the one of 6000 finds nothing larger and goes to
    // the back, position 0.
    EXPECT_EQ(controller->findGraphicZOrderPosition(rectangleAt(QRectF(0, 0, 20, 20))), 3);
    EXPECT_EQ(controller->findGraphicZOrderPosition(rectangleAt(QRectF(0, 0, 100, 60))), 0);
}

// Snapping on the canvas.

TEST_F(CanvasInput, SnapLinesAfterANudgeShowOnlyWhereTheObjectSits) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto b = std::static_pointer_cast<ShapeGraphic>(
        add(objectOfTool(QRectF(300.5, 200, 30, 50), kArrowTool)));
    (void)a;
    // The object is placed by hand several times outside any undo group, and these placements are
    // not what is tested.
    undo().disableUndoRegistration();
    // B's left edge half a point left of A's right edge: the snap's delta is 0.5.
    b->setPointsByBoundingBox(QRectF(179.5, 200, 30, 50));
    controller->showSnapLinesForObj(b);
    ASSERT_TRUE(view.xSnap) << "a delta of 0.5 still counts as sitting on the snap";
    EXPECT_DOUBLE_EQ(view.xSnap->snapDelta(), 0.5);
    EXPECT_FALSE(view.ySnap);
    // Half a point right of it: -0.5.
    b->setPointsByBoundingBox(QRectF(180.5, 200, 30, 50));
    controller->showSnapLinesForObj(b);
    EXPECT_FALSE(view.xSnap) << "a delta of -0.5 does not";
    // With snapping off no line may appear, even though b is then placed exactly on the edge of a
    // at x = 180, where the line would otherwise show.
    tools->snapObjects = false;
    b->setPointsByBoundingBox(QRectF(180, 200, 30, 50));
    controller->showSnapLinesForObj(b);
    EXPECT_FALSE(view.xSnap);
    EXPECT_FALSE(view.ySnap);
}

TEST_F(CanvasInput, SnappableObjects) {
    const auto a = add(objectOfTool(QRectF(100, 100, 80, 60), kArrowTool));
    const auto b = add(objectOfTool(QRectF(200, 100, 80, 60), kArrowTool));
    auto area = std::make_shared<SelectionGraphic>();
    area->setPoints({{10, 10}, {50, 50}});
    step([&] { controller->addSelectionGraphic(area); });
    // The order is fixed: first the document's objects without those passed in, then the selection
    // areas, and last the canvas.
    const QList<ObjectRef> list = controller->snappableObjectsMinus({a});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], area);
    // The canvas takes part as an object of its own size, 400 by 300, so that things can snap to
    // its edges like to those of any other object.
    EXPECT_EQ(std::static_pointer_cast<ResizableKnobControl>(list[2])->boundingBox(),
              QRectF(0, 0, 400, 300));
}

TEST_F(CanvasInput, TogglingSnappingTwiceRestoresItAndCountsBoth) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // The setting lives in the shared defaults, so it is given a known value first; the second
    // toggle brings it back to that value.
    defaults.setBool(true, ObjectSnap::canvasSnappingEnabledKey());
    controller->toggleCanvasSnapping();
    EXPECT_FALSE(defaults.boolForKey(ObjectSnap::canvasSnappingEnabledKey()));
    controller->toggleCanvasSnapping();
    EXPECT_TRUE(defaults.boolForKey(ObjectSnap::canvasSnappingEnabledKey()));
}

// The size readout.

TEST(PixelReadout, TextsArePixelsOfTheDocument) {
    struct Case {
        double points, scale;
        const char* text;
    };
    // The points are multiplied by the scale and the fraction is cut towards zero: 617.4 × 2 =
    // 1234.8 shows as 1,234, and -3.7 as -3 where rounding down would give -4. Thousands are
    // separated by commas.
    const Case cases[] = {{1234.9, 1, "1,234 px"},     {20.2, 1, "20 px"},
                          {-3.7, 1, "-3 px"},          {0, 1, "0 px"},
                          {100, 2, "200 px"},          {617.4, 2, "1,234 px"},
                          {1234567, 1, "1,234,567 px"}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelInfoController::textForPoints(c.points, c.scale), QString::fromUtf8(c.text))
            << c.points << " x " << c.scale;
}

TEST(PixelReadout, ShowsBesideThePointerOnlyForASize) {
    QWidget area;
    area.resize(800, 600);
    area.show();
    auto readout = PixelInfoController::controllerWithParentWindow(&area, 2);
    // A fixed pointer makes the position predictable: 500 + 20 = 520 across and 300 - 20 = 280
    // down. QRect's bottom is top + height - 1, which is why the check below adds one pixel.
    readout->setPointerSource([] { return QPoint(500, 300); });
    ASSERT_TRUE(readout->window());
    EXPECT_EQ(readout->window()->parentWidget(), &area) << "a child of the canvas area";
    readout->showWithSize(QSizeF(0, 0));
    EXPECT_FALSE(readout->window()->isVisible());
    // One side other than zero is enough to show the readout. At scale 2 the height of 5 points
    // reads 10 px, and the width is shown as 0 px.
    readout->showWithSize(QSizeF(0, 5));
    EXPECT_TRUE(readout->window()->isVisible());
    EXPECT_EQ(readout->widthLabel()->text(), QStringLiteral("0 px"));
    EXPECT_EQ(readout->heightLabel()->text(), QStringLiteral("10 px"));
    // Its lower left corner 20 pixels right of and above the pointer.
    EXPECT_EQ(readout->window()->geometry().bottomLeft() + QPoint(0, 1), QPoint(520, 280));

    auto strip = PixelInfoController::controllerWithParentWindow(&area, 1);
    strip->setPointerSource([] { return QPoint(100, 100); });
    // A single length needs no second line, so the height label and both captions are hidden and
    // the window has a small size of its own.
    strip->showWithPixels(42);
    EXPECT_EQ(strip->window()->size(), QSize(60, 26));
    EXPECT_EQ(strip->widthLabel()->text(), QStringLiteral("42 px"));
    EXPECT_TRUE(strip->heightLabel()->isHidden());
    EXPECT_TRUE(strip->wLabel()->isHidden());
    EXPECT_TRUE(strip->hLabel()->isHidden());
    // Closing gives the window up altogether, so window() is null afterwards and must not be used
    // without a check.
    strip->close();
    EXPECT_EQ(strip->window(), nullptr);
}

} // namespace
