// Gestures fed event by event as the canvas hands them on: creating objects with each drawing
// tool and its threshold, knob drags, moves with friction, Shift and snapping (Alt inverting
// it, a held snap released by a long step either way), the Move tool's rubber band, and one
// undo step per gesture while the document records key-path changes of its objects.
#include "ToolTestSupport.h"

#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"

using Platform::ObjectRef;

namespace {

// Builds one canvas event. The Qt modifiers go through EditorImageView's own conversion, so a
// gesture under test reads the same flags it would get from the view. Fields not set here keep the
// defaults of CanvasInputEvent.
CanvasInputEvent gestureEvent(CanvasInputEvent::Type type, const QPointF& p,
                              Qt::KeyboardModifiers modifiers) {
    CanvasInputEvent event;
    event.type = type;
    event.location = p;
    event.modifierFlags = EditorImageView::canvasModifierFlags(modifiers);
    return event;
}

CanvasInputEvent drag(const QPointF& p, Qt::KeyboardModifiers modifiers = {}) {
    return gestureEvent(CanvasInputEvent::Type::MouseDragged, p, modifiers);
}

CanvasInputEvent up(const QPointF& p, Qt::KeyboardModifiers modifiers = {}) {
    return gestureEvent(CanvasInputEvent::Type::MouseUp, p, modifiers);
}

// A shape whose bounding box the tests compare with exact numbers. The stroke is set to zero first
// so that no outline width enters into the box: {20, 20, 40, 30} is expected back as just that.
std::shared_ptr<RegularPolygonGraphic> rectangle(const QRectF& rect) {
    auto shape = std::make_shared<RegularPolygonGraphic>(rect.topLeft());
    shape->setStrokeWidth(0);
    shape->updatePointsForRect(rect);
    return shape;
}

class Gestures : public ToolCanvas {
protected:
    // Snapping is off for these tests, so an object ends exactly as far from its start as the
    // pointer does. The setting lives in the shared user defaults, so it is written before each
    // test instead of relying on what an earlier one left.
    void SetUp() override {
        ToolCanvas::SetUp();
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, ObjectSnap::canvasSnappingEnabledKey());
    }

    // Feeds the steps from `from` to `to` (the last one as the release).
    void feed(const QPointF& from, const QPointF& to, int steps,
              Qt::KeyboardModifiers modifiers = {}) {
        // Positions are evenly spaced and the start itself is not sent, since the press already
        // gave it. From x 100 to 102 in 4 steps: drags at 100.5, 101 and 101.5, then the release
        // at 102. With one step there is only a release; with none the gesture would stay open.
        for (int i = 1; i <= steps; ++i) {
            const QPointF p = from + (to - from) * (double(i) / steps);
            if (i < steps)
                tools().mouseDragged(drag(p, modifiers));
            else
                tools().mouseUp(up(p, modifiers));
        }
    }

    // A press with the active tool, a drag and the release, adding what the tool answers as
    // the canvas does.
    ObjectRef create(const QPointF& from, const QPointF& to, int steps = 10) {
        ObjectRef created;
        // Kept apart from `created` because a null answer is a valid end: the tool finished and
        // kept nothing.
        bool ended = false;
        // The completion captures locals by reference, so it has to run before this function
        // returns. The checks below make sure that it did and that no gesture is left open. No
        // modifiers can be passed here; tests that need Shift start the tool themselves and call
        // feed().
        tools().createGraphicForActiveToolAtPoint(from, false, [&](const ObjectRef& object) {
            created = object;
            ended = true;
            if (object) {
                // As the canvas adds it: within the event's undo group.
                undo().beginUndoGrouping();
                canvas->addGraphic(object);
                undo().endUndoGrouping();
            }
        });
        // A tool may answer during the press. Feeding events after that would send them to no
        // gesture.
        if (!ended)
            feed(from, to, steps);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(tools().isTrackingGesture());
        return created;
    }

    bool move(const QList<ObjectRef>& objects, const QPointF& from, const QPointF& to,
              int steps = 10, Qt::KeyboardModifiers modifiers = {}) {
        // Empty until the completion runs, which tells "answered that nothing moved" from "never
        // answered". The second records a failure and then returns false like the first.
        std::optional<bool> moved;
        tools().startMoveGraphicLoopAtPoint(from, objects, false, false,
                                            [&](bool m) { moved = m; });
        feed(from, to, steps, modifiers);
        EXPECT_TRUE(moved.has_value());
        return moved.value_or(false);
    }
};

// The line rows fit a limit of 2 on the straight distance: (101.4, 101.4) is about 1.98 away and
// is dropped, while (102, 100) is exactly 2 away and is kept. The highlighter is measured on each
// side instead: (300, 101) is dropped for its height of 1 although it is 200 wide, and (300, 102)
// is kept.
TEST_F(Gestures, EachDrawingToolKeepsAnObjectOnlyWhenTheDragReachesItsThreshold) {
    struct Case {
        int tool;
        const char* className;
        QPointF to; // from (100, 100)
        bool kept;
    };
    const Case cases[] = {
        {2, "LineGraphic", {101, 101}, false},
        {2, "LineGraphic", {102, 100}, true},
        {2, "LineGraphic", {100, 102}, true},
        {2, "LineGraphic", {101.4, 101.4}, false},
        {9, "RegularPolygonGraphic", {101, 101}, false},
        {9, "RegularPolygonGraphic", {102, 101}, true},
        {7, "FilterGraphic", {101, 100}, false},
        {7, "FilterGraphic", {100, 130}, true},
        {5, "HighlightGraphic", {101, 101}, false},
        {5, "HighlightGraphic", {140, 120}, true},
        // A highlighter is its area alone: one without height or width would show nothing.
        {5, "HighlightGraphic", {300, 100}, false},
        {5, "HighlightGraphic", {300, 101}, false},
        {5, "HighlightGraphic", {100, 300}, false},
        {5, "HighlightGraphic", {300, 102}, true},
        {5, "HighlightGraphic", {102, 300}, true},
        // A shape keeps its outline: a flat drag still draws a line.
        {9, "RegularPolygonGraphic", {300, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " to " + std::to_string(c.to.x()) + "," +
                     std::to_string(c.to.y()));
        tools().setToolType(c.tool);
        // Read anew for each row, because kept objects stay in the document and the count grows
        // from row to row.
        const qsizetype before = document->objects().size();
        const ObjectRef object = create({100, 100}, c.to, 4);
        EXPECT_EQ(bool(object), c.kept);
        EXPECT_EQ(document->objects().size(), before + (c.kept ? 1 : 0));
        if (object) {
            EXPECT_EQ(object->className(), QLatin1String(c.className));
        }
    }
}

// The pointer ends 40 across and 6 along y, an angle of about 8.5 degrees. The nearest of the
// eight directions, 45 degrees apart, is the horizontal one, so the dragged end keeps y at 100.
TEST_F(Gestures, ShiftKeepsANewArrowOnOneOfEightDirections) {
    tools().setToolType(2);
    ObjectRef created;
    tools().createGraphicForActiveToolAtPoint({100, 100}, false,
                                              [&](const ObjectRef& o) { created = o; });
    feed({100, 100}, {140, 106}, 6, Qt::ShiftModifier);
    const auto line = std::dynamic_pointer_cast<LineGraphic>(created);
    ASSERT_TRUE(line);
    // Point 0 is the dragged end and point 1 the place of the press. value() gives (0, 0) for a
    // missing point, so a line that is too short fails the check instead of reading past the list.
    EXPECT_EQ(line->points().value(0).y(), 100);
    EXPECT_EQ(line->points().value(1), QPointF(100, 100));
}

TEST_F(Gestures, AnArrowDraggedFromAToBSpansAToBAndIsOneUndoStep) {
    tools().setToolType(2);
    const QPointF a(50.3, 60.2);
    const QPointF b(210.6, 140.4);
    const auto line = std::dynamic_pointer_cast<LineGraphic>(create(a, b, 12));
    ASSERT_TRUE(line);
    // The dragged knob is the line's first point: it ends at B, the other stays at A.
    const QList<QPointF> points = line->points();
    ASSERT_EQ(points.size(), 2);
    EXPECT_NEAR(points[1].x(), a.x(), 0.5);
    EXPECT_NEAR(points[1].y(), a.y(), 0.5);
    EXPECT_NEAR(points[0].x(), b.x(), 0.5);
    EXPECT_NEAR(points[0].y(), b.y(), 0.5);
    // The release has to clear the marks of an ongoing gesture, on the object as well as on the
    // controller, which must let go of its temporary drawer.
    EXPECT_FALSE(line->isBeingCreated());
    EXPECT_FALSE(line->isBeingMovedOrResized());
    EXPECT_EQ(tools().tempGraphicDrawer(), nullptr);
    EXPECT_EQ(undoAll(), 1);
    EXPECT_TRUE(document->objects().isEmpty());
    undo().redo();
    // The list compares pointers: redo has to bring back the very same object, not an equal copy.
    EXPECT_EQ(document->objects(), QList<ObjectRef>{line});
}

TEST_F(Gestures, MovingTwoObjectsFortyPointsIsOneUndoStepThatRestoresBoth) {
    const auto first = rectangle({20, 20, 40, 30});
    const auto second = rectangle({200, 150, 30, 30});
    canvas->addGraphic(first);
    canvas->addGraphic(second);
    // Adding the shapes registered undo steps of its own. They are dropped so that undoAll()
    // counts the move alone.
    undo().removeAllActions();
    const QList<QPointF> firstBefore = first->points();
    const QList<QPointF> secondBefore = second->points();

    // The press lies inside the first shape only, yet both move by the full 40: left edges go from
    // 20 to 60 and from 200 to 240.
    EXPECT_TRUE(move({first, second}, {30, 30}, {70, 30}, 10));
    EXPECT_EQ(first->boundingBox(), QRectF(60, 20, 40, 30));
    EXPECT_EQ(second->boundingBox(), QRectF(240, 150, 30, 30));
    EXPECT_EQ(undoAll(), 1);
    EXPECT_EQ(first->points(), firstBefore);
    EXPECT_EQ(second->points(), secondBefore);
    undo().redo();
    EXPECT_EQ(first->boundingBox(), QRectF(60, 20, 40, 30));
    EXPECT_EQ(second->boundingBox(), QRectF(240, 150, 30, 30));
}

// The pointer ends 0.4 away on each axis. The completion must say false, the box must stay as it
// was, and no undo step may be left, not even an empty one.
TEST_F(Gestures, AMoveWithinTheFrictionMovesNothingAndRegistersNothing) {
    const auto shape = rectangle({20, 20, 40, 30});
    canvas->addGraphic(shape);
    undo().removeAllActions();
    EXPECT_FALSE(move({shape}, {30, 30}, {30.4, 29.6}, 3));
    EXPECT_EQ(shape->boundingBox(), QRectF(20, 20, 40, 30));
    EXPECT_FALSE(undo().canUndo());
    // An empty list answers at once, leaving registration alone.
    bool answered = false;
    // With no objects the completion runs before the call returns, so there is no event to feed.
    // Undo registration is off during a gesture, and this early way out must not leave it off.
    tools().startMoveGraphicLoopAtPoint({1, 1}, {}, false, false, [&](bool m) { answered = !m; });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(tools().isTrackingGesture());
    EXPECT_TRUE(undo().isUndoRegistrationEnabled());
}

// The completion runs inside the handling of the release. The controller must have let go of the
// first gesture before calling it; clearing its state afterwards would wipe out the gesture
// started here.
TEST_F(Gestures, AGesturesCompletionMayStartTheNextGesture) {
    const auto shape = rectangle({20, 20, 40, 30});
    canvas->addGraphic(shape);
    bool secondStarted = false;
    tools().startMoveGraphicLoopAtPoint({30, 30}, {shape}, false, false, [&](bool) {
        EXPECT_FALSE(tools().isTrackingGesture());
        tools().startMoveGraphicLoopAtPoint({50, 30}, {shape}, false, false, [](bool) {});
        secondStarted = tools().isTrackingGesture();
    });
    feed({30, 30}, {50, 30}, 4);
    EXPECT_TRUE(secondStarted);
    feed({50, 30}, {60, 30}, 2);
    EXPECT_FALSE(tools().isTrackingGesture());
    // Both moves count: 20 from the first gesture and 10 from the second take the left edge from
    // 20 to 50.
    EXPECT_EQ(shape->boundingBox(), QRectF(50, 20, 40, 30));
}

// The pointer goes 20 across and 6 along y. The larger part wins, so x moves from 20 to 40 and y
// stays at 20.
TEST_F(Gestures, ShiftKeepsAShortMoveHorizontal) {
    const auto shape = rectangle({20, 20, 40, 30});
    canvas->addGraphic(shape);
    EXPECT_TRUE(move({shape}, {30, 30}, {50, 36}, 5, Qt::ShiftModifier));
    EXPECT_EQ(shape->boundingBox(), QRectF(40, 20, 40, 30));
}

// Snapping: `other`'s left edge at 100; the dragged object's left edge starts at 60.
class Snapping : public Gestures {
protected:
    // The base class switches snapping off, so each test has to switch it on through snapping().
    // The two shapes are far apart in y (20 to 50 against 200 to 250), which leaves the x edges as
    // the ones that come close.
    void SetUp() override {
        Gestures::SetUp();
        other = rectangle({100, 200, 50, 50});
        dragged = rectangle({60, 20, 30, 30});
        canvas->addGraphic(other);
        canvas->addGraphic(dragged);
    }
    void snapping(bool on) {
        Platform::UserDefaults::standardUserDefaults().setBool(
            on, ObjectSnap::canvasSnappingEnabledKey());
    }
    std::shared_ptr<RegularPolygonGraphic> other;
    std::shared_ptr<RegularPolygonGraphic> dragged;
};

TEST_F(Snapping, AltInvertsTheSnappingSetting) {
    struct Case {
        bool setting;
        Qt::KeyboardModifiers modifiers;
        double expectedLeft;
    };
    // Dragged by 38 in small steps, the left edge ends at 98: within the pull of 100.
    const Case cases[] = {{true, {}, 100},
                          {true, Qt::AltModifier, 98},
                          {false, {}, 98},
                          {false, Qt::AltModifier, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " alt " + std::to_string(int(c.modifiers)));
        // The same object serves every row, so it goes back to 60 before each move; otherwise a
        // row would start where the last one ended.
        dragged->updatePointsForRect({60, 20, 30, 30});
        snapping(c.setting);
        // 19 steps over 38 points make 2 points each. The steps must be small, because a long one
        // lets go of a held snap, as the next test shows.
        move({dragged}, {70, 30}, {108, 30}, 19, c.modifiers);
        EXPECT_EQ(dragged->boundingBox().left(), c.expectedLeft);
        // The snap position belongs to the gesture and must be gone after the release, also in the
        // rows that snapped.
        EXPECT_FALSE(tools().xSnap().has_value());
    }
}

// While held, the edge is at 100 although the pointer's 38 points would put it at 98. Letting go
// must return to the pointer's own distance: a step of +12 ends at x 120 and left edge 110, not
// 112; a step of -12 ends at x 96 and left edge 86.
TEST_F(Snapping, ALongStepReleasesAHeldSnapInEitherDirection) {
    for (const double direction : {1.0, -1.0}) {
        SCOPED_TRACE(direction);
        dragged->updatePointsForRect({60, 20, 30, 30});
        snapping(true);
        std::optional<bool> moved;
        tools().startMoveGraphicLoopAtPoint({70, 30}, {dragged}, false, false,
                                            [&](bool m) { moved = m; });
        // Small steps to 98: held at 100.
        for (int x = 72; x <= 108; x += 2)
            tools().mouseDragged(drag({double(x), 30}));
        // The hold is a precondition of the rest: without it the long step would have nothing to
        // release.
        ASSERT_EQ(dragged->boundingBox().left(), 100);
        ASSERT_TRUE(tools().xSnap().has_value());
        // One step of 12 in either direction lets go, with what the snap held back.
        const double x = 108 + 12 * direction;
        // The release itself is the long step, so mouseUp has to apply its own position and not
        // just end the gesture at the last drag.
        tools().mouseUp(up({x, 30}));
        EXPECT_EQ(dragged->boundingBox().left(), 60 + (x - 70));
        EXPECT_TRUE(moved.value_or(false));
    }
}

TEST_F(Gestures, AKnobDragResizesAndIsOneUndoStep) {
    const auto shape = rectangle({20, 20, 40, 30});
    canvas->addGraphic(shape);
    undo().removeAllActions();
    const QList<QPointF> before = shape->points();
    // A press beside every knob grabs nothing and edits nothing.
    bool answered = false;
    tools().startModifyGraphicLoopAtPoint({200, 200}, shape, false, [&](bool c) { answered = !c; });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(tools().isTrackingGesture());

    std::optional<bool> changed;
    // Takes the knob at index 4 if there are that many, otherwise the first. The press is exactly
    // on the knob, so the grab does not depend on the tolerance.
    const QPointF corner = shape->knobs().value(shape->knobs().size() > 4 ? 4 : 0);
    tools().startModifyGraphicLoopAtPoint(corner, shape, false, [&](bool c) { changed = c; });
    ASSERT_TRUE(tools().isTrackingGesture());
    // Registration is off while the knob is dragged, so the point changes in between leave no
    // steps. It has to be on again once the completion has run, and the whole drag then counts as
    // one step.
    EXPECT_FALSE(undo().isUndoRegistrationEnabled());
    feed(corner, corner + QPointF(25, 15), 10);
    ASSERT_TRUE(changed.value_or(false));
    EXPECT_TRUE(undo().isUndoRegistrationEnabled());
    EXPECT_NE(shape->points(), before);
    EXPECT_EQ(undoAll(), 1);
    EXPECT_EQ(shape->points(), before);
}

// The knob radius is 5 screen points (5 ÷ zoom canvas points) times the document's scale.
TEST_F(Gestures, AKnobIsGrabbedWithinTheToleranceAtZoomAndScale) {
    struct Case {
        double zoom;
        double scale;
        double offset; // from the knob, along x
        bool grabbed;
    };
    // Worked out from 5 ÷ zoom × scale: zoom 2 at scale 1 reaches 2.5, so 2 grabs and 3 misses;
    // zoom 2 at scale 2 reaches 5; zoom 1 at scale 2 reaches 10, so 9 grabs and 11 misses.
    const Case cases[] = {
        {1, 1, 4, true}, {1, 1, 6, false}, {2, 1, 2, true}, {2, 1, 3, false},
        {2, 2, 4, true}, {2, 2, 6, false}, {1, 2, 9, true}, {1, 2, 11, false},
    };
    const auto shape = rectangle({100, 100, 80, 60});
    canvas->addGraphic(shape);
    const QPointF knob = shape->knobs().value(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.scale) + " " +
                     std::to_string(c.offset));
        view.zoom = c.zoom;
        document->docData()->setScale(c.scale);
        std::optional<bool> changed;
        tools().startModifyGraphicLoopAtPoint(knob + QPointF(-c.offset, 0), shape, false,
                                              [&](bool m) { changed = m; });
        EXPECT_EQ(tools().isTrackingGesture(), c.grabbed);
        // Releases where it pressed, so the drag has no length. `knob` is read once before the
        // loop and has to stay right for all the rows.
        if (tools().isTrackingGesture())
            tools().mouseUp(up(knob + QPointF(-c.offset, 0)));
        // Both ways must answer: a miss at once, a grab on the release.
        EXPECT_TRUE(changed.has_value());
    }
    view.zoom = 1;
    document->docData()->setScale(1);
}

TEST_F(Gestures, TheMoveToolsRubberBandSelectsWhatItTouchesAndShiftAdds) {
    const auto a = rectangle({20, 20, 30, 30});
    const auto b = rectangle({100, 20, 30, 30});
    const auto c = rectangle({300, 200, 30, 30});
    for (const auto& shape : {a, b, c})
        canvas->addGraphic(shape);
    undo().removeAllActions();
    tools().setToolType(6);
    // The band spans x 10 to 110, so it covers `a` but only the first 10 points of `b`: touching
    // is enough. The tool answers null, as a band makes no object, and the document still holds
    // three.
    EXPECT_EQ(create({10, 10}, {110, 60}, 8), nullptr);
    EXPECT_EQ(canvas->selectedObjects(), (QList<ObjectRef>{a, b}));
    EXPECT_EQ(document->objects().size(), 3);

    // Shift or Ctrl adds to the selection.
    for (const Qt::KeyboardModifiers adding : {Qt::ShiftModifier, Qt::ControlModifier}) {
        // Passing false replaces the selection, so both passes start from the same two objects,
        // whatever the pass before selected.
        canvas->selectGraphicsInRect({10, 10, 100, 50}, false);
        ASSERT_EQ(canvas->selectedObjects().size(), 2);
        bool ended = false;
        tools().createGraphicForActiveToolAtPoint({290, 190}, false,
                                                  [&](const ObjectRef& o) { ended = !o; });
        // The modifier comes only with the drags and the release; the press call above carries
        // none.
        feed({290, 190}, {310, 210}, 4, adding);
        EXPECT_TRUE(ended);
        EXPECT_EQ(canvas->selectedObjects().size(), 3);
    }
    // Selecting is no step of its own.
    EXPECT_FALSE(undo().canUndo());
    // A plain band replaces the selection.
    create({290, 190}, {310, 210}, 4);
    EXPECT_EQ(canvas->selectedObjects(), QList<ObjectRef>{c});
}

TEST_F(Gestures, EveryGestureKindIsOneStepWhileTheDocumentRecordsKeyPathChanges) {
    // The document observes the objects it holds: every point change during a gesture would
    // otherwise be a step of its own.
    tools().setToolType(9);
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(create({40, 40}, {120, 100}, 10));
    ASSERT_TRUE(shape);
    EXPECT_EQ(undoAll(), 1);
    // undoAll() took the new object out of the document. Redo puts it back so that the document
    // observes it during the next gesture, and clearing the history lets the next count start from
    // zero.
    undo().redo();
    undo().removeAllActions();

    ASSERT_TRUE(move({shape}, {60, 60}, {90, 80}, 10));
    EXPECT_EQ(undoAll(), 1);
    undo().redo();
    undo().removeAllActions();

    const QPointF knob = shape->knobs().value(0);
    std::optional<bool> changed;
    tools().startModifyGraphicLoopAtPoint(knob, shape, true, [&](bool c) { changed = c; });
    feed(knob, knob - QPointF(15, 10), 10);
    ASSERT_TRUE(changed.value_or(false));
    EXPECT_EQ(undoAll(), 1);
}

} // namespace
