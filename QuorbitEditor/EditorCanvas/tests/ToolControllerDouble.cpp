/*
 * Opens an editing gesture on a press and finishes it on the release, with no real dragging in
 * between. A start method records the kind, point and callback; mouseUp then runs the test's body
 * and answers that callback. Modify and move also save the shapes' knobs and turn undo
 * registration off at the start, and the release turns it on again before the answer goes out.
 */
#include "QuorbitEditor/EditorCanvas/tests/ToolControllerDouble.h"

#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <utility>

std::shared_ptr<ToolDouble> ToolControllerDouble::tool(int type) {
    for (const auto& tool : m_tools)
        if (tool->toolType() == type)
            return tool;
    // Later calls with this type find the same object, so the answers a test sets on it stay in
    // force.
    m_tools.append(std::make_shared<ToolDouble>(type));
    return m_tools.last();
}

std::shared_ptr<ToolProtocol>
ToolControllerDouble::toolForGraphic(const Platform::ObjectRef& object) {
    // A null object, or one that is not a ShapeGraphic, fails the cast and gets no tool.
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
    return shape ? tool(int(shape->toolType())) : nullptr;
}

void ToolControllerDouble::begin(Gesture gesture, const QPointF& point) {
    m_gesture = m_lastGesture = gesture;
    m_gesturePoint = point;
}

void ToolControllerDouble::suspendUndo(const QList<Platform::ObjectRef>& graphics) {
    // The knobs are read before anything can change, as they are the state an undo goes back to.
    // Objects that are not shapes are left out.
    m_knobsBefore.clear();
    for (const auto& object : graphics)
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            m_knobsBefore.append({shape, shape->undoableKnobs()});
    const auto canvas = m_canvas.lock();
    // The flag is set only when registration was really turned off, so resumeUndo does not make an
    // unpaired enable call when there was no canvas or undo manager.
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr) {
        undo->disableUndoRegistration();
        m_undoSuspended = true;
    }
}

void ToolControllerDouble::resumeUndo(bool changed) {
    const auto canvas = m_canvas.lock();
    if (std::exchange(m_undoSuspended, false))
        if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr)
            undo->enableUndoRegistration();
    // Comes after the enable call, so the step is registered with undo registration back on.
    if (changed && canvas)
        canvas->registerKnobsUndoStep(m_knobsBefore);
    m_knobsBefore.clear();
}

void ToolControllerDouble::createGraphicForActiveToolAtPoint(const QPointF& point, bool mustDrag,
                                                             CreateCompletion done) {
    begin(Gesture::Create, point);
    m_mustDrag = mustDrag;
    m_createDone = std::move(done);
}

void ToolControllerDouble::startModifyGraphicLoopAtPoint(const QPointF& point,
                                                         const Platform::ObjectRef& graphic, bool,
                                                         LoopCompletion done) {
    begin(Gesture::Modify, point);
    m_gestureGraphics = {graphic};
    m_boolDone = std::move(done);
    suspendUndo(m_gestureGraphics);
}

void ToolControllerDouble::startMoveGraphicLoopAtPoint(const QPointF& point,
                                                       const QList<Platform::ObjectRef>& graphics,
                                                       bool, bool mustDrag, LoopCompletion done) {
    // With nothing to move the answer is false at once, and no gesture is opened or undo state
    // touched.
    if (graphics.isEmpty()) {
        done(false);
        return;
    }
    begin(Gesture::Move, point);
    m_mustDrag = mustDrag;
    m_gestureGraphics = graphics;
    m_boolDone = std::move(done);
    suspendUndo(m_gestureGraphics);
}

void ToolControllerDouble::mouseUp(const CanvasInputEvent&) {
    // The kind is copied and the state reset first, so the body and the callback both see no
    // gesture in progress.
    const Gesture ended = m_gesture;
    m_gesture = Gesture::None;
    if (gestureBody)
        gestureBody();
    if (ended == Gesture::Create) {
        if (auto done = std::move(m_createDone))
            done(createResult);
    } else if (ended != Gesture::None) {
        // With moveResult true and modifyResult false, a move reports a change and a modify does
        // not.
        const bool changed = ended == Gesture::Move ? moveResult : modifyResult;
        resumeUndo(changed);
        // Taken out of the member before the call, so a callback that starts another gesture can
        // store its own completion there.
        if (auto done = std::move(m_boolDone))
            done(changed);
    }
}
