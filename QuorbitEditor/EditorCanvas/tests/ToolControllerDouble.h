/*
 * Gives image controller tests a scriptable set of tools and a tool controller that records calls.
 * A test sets the public answer fields first, lets the canvas code call the protocol methods, then
 * reads the recorded lists and the gesture getters. The controller hands out its tools through a
 * lookup by type, so the tool a test configures is the one the canvas receives. Gestures span two
 * calls, a start method and mouseUp, and the completion callback waits in a member between them.
 */
#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// Forward declarations are enough here, as the header holds both types only through smart
// pointers.
class ImageController;
class ShapeGraphic;

// A double of an editing tool: answers what it is told.
class ToolDouble : public ToolProtocol {
public:
    explicit ToolDouble(int type = 2) : m_type(type) {}

    int toolType() const override { return m_type; }
    void setIgnoreKVOEvents(bool) override {}
    void documentWasReverted() override {}
    void objectsHaveBeenFlattened() override {}
    // Types 6 and 20 answer true; the default type 2 answers false.
    bool showsPropertiesFromOtherTools() const override { return m_type == 6 || m_type == 20; }
    void setSelected(bool selected) override { m_selected = selected; }
    bool canBeSelected() const override { return canBeSelectedAnswer; }
    bool shouldDrawOnClick() const override { return shouldDrawOnClickAnswer; }
    bool selectOnCreation() const override { return selectOnCreationAnswer; }
    // Without a makeGraphic function the tool creates nothing and returns null, which lets a test
    // play a failed creation.
    Platform::ObjectRef createGraphicAtPoint(const QPointF& point) override {
        return makeGraphic ? makeGraphic(point) : nullptr;
    }
    CanvasCursor cursor() const override { return toolCursor; }
    CanvasCursor addToSelectionCursor() const override {
        // Until a test sets appendCursor, adding to a selection shows the same cursor as the tool
        // itself.
        return appendCursor.isNull() ? toolCursor : appendCursor;
    }
    CanvasMouseResponder* textEditor() override { return editor; }
    // Amounts are kept in call order: incrementBy(1) and then incrementBy(-10) leave the list 1,
    // -10.
    void incrementBy(int amount) override { increments.append(amount); }
    void snapPathToGraphic(const Platform::ObjectRef& object) override { snapped.append(object); }
    bool hasProperties() const override { return true; }
    bool smartMoveEnabled() const override { return smartMove; }
    void hideAnts() override {}
    bool isSelectionTool() const override { return selectionTool; }
    bool showLowToleranceWarning() const override { return m_lowToleranceWarning; }
    void setShowLowToleranceWarning(bool show) override { m_lowToleranceWarning = show; }
    bool isSelected() const { return m_selected; }

    // The fields from here on are the script: a test may change them at any time, and the next
    // call gives the new answer.
    bool canBeSelectedAnswer = true;
    bool shouldDrawOnClickAnswer = false;
    bool selectOnCreationAnswer = true;
    bool smartMove = false;
    bool selectionTool = false;
    CanvasCursor toolCursor{QStringLiteral("ToolCursor"), QPoint(1, 1)};
    CanvasCursor appendCursor;
    // Not owned. Whoever sets it must keep the responder alive for as long as the tool can hand it
    // out.
    CanvasMouseResponder* editor = nullptr;
    std::function<Platform::ObjectRef(const QPointF&)> makeGraphic;
    QList<int> increments;
    QList<Platform::ObjectRef> snapped;

private:
    int m_type;
    bool m_selected = false;
    bool m_lowToleranceWarning = false;
};

// Stand-in of the tool controller, still what the image controller makes when no maker is
// installed; the real ToolController becomes that default and this moves to the tests.
// One tool object per tool type, made on first use. A
// gesture started by a press stays open until the release, when `gestureBody` (what the
// test's drag does) runs and `done` gets the answer set for that kind of gesture. Like the
// real one, a knob drag or move keeps undo registration off while it runs and registers one
// step at its end when it changed something.
class ToolControllerDouble : public ToolControllerProtocol {
public:
    // None means no gesture is open. Modify and Move share one completion type and the undo
    // handling; Create has its own completion and leaves undo alone.
    enum class Gesture { None, Create, Modify, Move };

    void setModifyingArrayButNotSelection(bool on) override { m_modifyingArray = on; }
    bool modifyingArrayButNotSelection() const { return m_modifyingArray; }
    void keypathChanged(const QString&, const Platform::ObjectRef&) override {}
    void endEditingGraphic(const Platform::ObjectRef& object) override {
        m_endedEditing.append(object);
    }
    void beginEditingGraphic(const Platform::ObjectRef& object) override {
        beganEditing.append(object);
    }
    std::shared_ptr<ToolProtocol> toolForCurrentSelection() override { return nullptr; }
    // Goes through the lookup by type, so it is never null and makes the tool if the current type
    // has none yet.
    std::shared_ptr<ToolProtocol> currentTool() override { return tool(m_toolType); }
    int toolType() const override { return m_toolType; }
    void setToolType(int type) override { m_toolType = type; }
    std::shared_ptr<ToolProtocol> toolForGraphic(const Platform::ObjectRef& object) override;
    void loadCurrentToolType() override {}
    void autoFillTheGraphicForSelection(const Platform::ObjectRef& selection) override {
        autoFilled.append(selection);
    }
    // Only the type changes; the double holds no selection to clear.
    void clearSelectionAndSetToolType(int type) override { setToolType(type); }
    // Type 20 is also one of the two for which ToolDouble shows properties from other tools.
    bool isOnFavoritesTool() const override { return m_toolType == 20; }

    // The callback is stored, not called, until mouseUp passes it createResult.
    void createGraphicForActiveToolAtPoint(const QPointF& point, bool mustDrag,
                                           CreateCompletion done) override;
    void startModifyGraphicLoopAtPoint(const QPointF& point, const Platform::ObjectRef& graphic,
                                       bool needsDrawer, LoopCompletion done) override;
    void startMoveGraphicLoopAtPoint(const QPointF& point,
                                     const QList<Platform::ObjectRef>& graphics, bool needsDrawer,
                                     bool mustDrag, LoopCompletion done) override;
    // Turns false at the start of mouseUp, before gestureBody runs.
    bool isTrackingGesture() const override { return m_gesture != Gesture::None; }
    // Drags are only recorded, whether or not a gesture is open, and the list is not emptied
    // between gestures.
    void mouseDragged(const CanvasInputEvent& event) override { drags.append(event); }
    void mouseUp(const CanvasInputEvent& event) override;
    void keyDown(const CanvasInputEvent&) override {}

    // Returns the object it was given, so the caller goes on with the same reference as its text
    // graphic.
    Platform::ObjectRef convertToTextFrom(const Platform::ObjectRef& object, bool) override {
        converted.append(object);
        return object;
    }
    void beginEditingTextGraphic(const Platform::ObjectRef& text) override {
        beganEditingText.append(text);
    }
    CanvasCursor cursorForGraphic(const Platform::ObjectRef&) override { return objectCursor; }
    QList<QAction*> contextMenuItemsForGraphic(const Platform::ObjectRef&, const QPointF&, float,
                                               QObject*) override {
        return {};
    }
    void setCurrentShapeGraphic(const Platform::ObjectRef& object) override {
        m_currentShape = object;
    }
    Platform::ObjectRef currentShapeGraphic() const override { return m_currentShape; }
    Platform::ObjectRef tempGraphicDrawer() const override { return nullptr; }
    // Points and deltas come back unchanged, so a test can count on exact coordinates: (10, 4)
    // stays (10, 4) even while snapObjects is true.
    QPointF adjustCurrentPointForSnapping(const QPointF& point, const QPointF&,
                                          const QList<Platform::ObjectRef>&) override {
        return point;
    }
    QPointF adjustCurrentDeltaForSnapping(const QPointF& delta, const CanvasInputEvent&,
                                          const QList<Platform::ObjectRef>&) override {
        return delta;
    }
    void turnOffSnapLines() override { ++snapLinesTurnedOff; }
    bool shouldSnapObjects() const override { return snapObjects; }
    QList<Platform::ObjectRef> addAndReturnImageGraphicsCreatedFromMovingSelections(
        const QList<Platform::ObjectRef>& areas) override {
        // Appending a list adds its elements, so calls with two areas and then one leave three
        // entries, with no mark of where each call ended.
        movedSelections.append(areas);
        return areas;
    }
    void invertSelectionPressed() override {}
    void createFreeHandSelectionGraphic(const Platform::ObjectRef&, const QPointF&) override {}
    CanvasViewProtocol* editorImageView() const override { return nullptr; }

    // The tool object of a type, made on first use.
    std::shared_ptr<ToolDouble> tool(int type);
    // The canvas whose undo manager the gestures use.
    void setImageController(const std::shared_ptr<ImageController>& canvas) { m_canvas = canvas; }
    const QList<Platform::ObjectRef>& endedEditing() const { return m_endedEditing; }
    Gesture gesture() const { return m_gesture; }
    // The last gesture started, kept after it ends.
    Gesture lastGesture() const { return m_lastGesture; }
    QPointF gesturePoint() const { return m_gesturePoint; }
    // Written by create and move only; during a modify gesture it still holds the earlier value.
    bool gestureMustDrag() const { return m_mustDrag; }
    // Still readable after the release. A modify stores one graphic, a move the whole list, and a
    // create leaves the previous contents.
    const QList<Platform::ObjectRef>& gestureGraphics() const { return m_gestureGraphics; }

    // Runs on each mouseUp, even with no gesture open, and stays set afterwards. It runs before
    // the results below are read, so the body may set them itself.
    std::function<void()> gestureBody;
    // The double moves nothing itself, so by default nothing changed.
    bool modifyResult = false;
    // When true, the release also asks the canvas to register an undo step from the knobs saved at
    // the start.
    bool moveResult = false;
    // What a create gesture's callback receives; while unset, the callback gets null, as if
    // nothing was made.
    Platform::ObjectRef createResult;
    bool snapObjects = true;
    CanvasCursor objectCursor{QStringLiteral("ObjectCursor"), QPoint(2, 2)};
    QList<Platform::ObjectRef> beganEditing, beganEditingText, converted, autoFilled,
        movedSelections;
    QList<CanvasInputEvent> drags;
    int snapLinesTurnedOff = 0;

private:
    void begin(Gesture gesture, const QPointF& point);
    void suspendUndo(const QList<Platform::ObjectRef>& graphics);
    void resumeUndo(bool changed);

    bool m_modifyingArray = false;
    int m_toolType = 2;
    QList<Platform::ObjectRef> m_endedEditing;
    // Searched from the front by type, with at most one entry per type. Ownership is shared with
    // callers.
    QList<std::shared_ptr<ToolDouble>> m_tools;
    Platform::ObjectRef m_currentShape;
    Gesture m_gesture = Gesture::None;
    Gesture m_lastGesture = Gesture::None;
    QPointF m_gesturePoint;
    bool m_mustDrag = false;
    QList<Platform::ObjectRef> m_gestureGraphics;
    // One slot serves both modify and move, as only one gesture is tracked at a time.
    LoopCompletion m_boolDone;
    CreateCompletion m_createDone;
    // Weak, so this controller does not keep the canvas alive. Each use locks it and leaves out
    // the undo work if the canvas is gone.
    std::weak_ptr<ImageController> m_canvas;
    // Shapes paired with their knobs from before the gesture. The shared pointers keep the shapes
    // alive until resumeUndo clears the list.
    QList<std::pair<std::shared_ptr<ShapeGraphic>, QVariantMap>> m_knobsBefore;
    // True only between a disable call and the release that pairs it with an enable.
    bool m_undoSuspended = false;
};
