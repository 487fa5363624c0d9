/*
 * Hands out one tool object per type and records canvas gestures without running them. Starting a
 * create, modify or move stores its point, its graphics and its completion; mouseUp then ends the
 * gesture and calls that completion with a result set beforehand. The answer to a started gesture
 * therefore comes with the release, while a move of no graphics is answered at once and starts
 * nothing.
 */
#include "QuorbitEditor/EditorCanvas/CanvasStandIns.h"

#include "QuorbitEditor/Annotations/ShapeGraphic.h"

std::shared_ptr<ToolStandIn> ToolControllerStandIn::tool(int type) {
    for (const auto& tool : m_tools)
        if (tool->toolType() == type)
            return tool;
    m_tools.append(std::make_shared<ToolStandIn>(type));
    return m_tools.last();
}

std::shared_ptr<ToolProtocol> ToolControllerStandIn::toolForGraphic(const Platform::ObjectRef& object) {
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
    return shape ? tool(int(shape->toolType())) : nullptr;
}

void ToolControllerStandIn::begin(Gesture gesture, const QPointF& point) {
    m_gesture = m_lastGesture = gesture;
    m_gesturePoint = point;
}

void ToolControllerStandIn::createGraphicForActiveToolAtPoint(
    const QPointF& point, bool mustDrag, CreateCompletion done) {
    begin(Gesture::Create, point);
    m_mustDrag = mustDrag;
    m_createDone = std::move(done);
}

void ToolControllerStandIn::startModifyGraphicLoopAtPoint(const QPointF& point,
                                                          const Platform::ObjectRef& graphic,
                                                          bool, LoopCompletion done) {
    begin(Gesture::Modify, point);
    m_gestureGraphics = {graphic};
    m_boolDone = std::move(done);
}

void ToolControllerStandIn::startMoveGraphicLoopAtPoint(const QPointF& point,
                                                        const QList<Platform::ObjectRef>& graphics,
                                                        bool, bool mustDrag,
                                                        LoopCompletion done) {
    if (graphics.isEmpty()) {
        done(false);
        return;
    }
    begin(Gesture::Move, point);
    m_mustDrag = mustDrag;
    m_gestureGraphics = graphics;
    m_boolDone = std::move(done);
}

void ToolControllerStandIn::mouseUp(const CanvasInputEvent&) {
    const Gesture ended = m_gesture;
    // Cleared before any callback runs, so that a completion which begins the next gesture does
    // not have it wiped here.
    m_gesture = Gesture::None;
    if (gestureBody)
        gestureBody();
    if (ended == Gesture::Create) {
        // Moved into a local first: the completion may start another gesture, which stores its own
        // callback in the member while this one still runs.
        if (auto done = std::move(m_createDone))
            done(createResult);
    } else if (ended != Gesture::None) {
        if (auto done = std::move(m_boolDone))
            done(ended == Gesture::Move ? moveResult : modifyResult);
    }
}
