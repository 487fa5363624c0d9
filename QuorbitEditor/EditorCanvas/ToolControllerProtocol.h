#pragma once

#include "Platform/Core/Object.h"

#include <QCursor>
#include <QList>
#include <QPointF>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class BaseTool;
class QAction;
class QObject;

// One mouse or key event of a gesture, as the canvas hands it on: the location in canvas
// points (y up, not yet made whole) and the modifiers held.
struct ToolGestureEvent {
    enum class Kind { Drag, Up, Key };
    Kind kind = Kind::Drag;
    QPointF location;
    Qt::KeyboardModifiers modifiers;
    int key = 0; // Qt::Key of a Key event
};

// What the canvas asks of the tool controller. Creating an object, dragging a knob and moving
// objects are gestures: the canvas starts one on a press and then hands every later drag,
// release and key event to mouseDragged/mouseUp/keyDown until the gesture reports its end
// through the completion it was started with. No gesture runs an event loop of its own.
class ToolControllerProtocol {
public:
    virtual ~ToolControllerProtocol() = default;

    // Selection and key-path changes of the canvas.
    // While set, selection notifications do not copy the selected object's style into its tool.
    virtual void setModifyingArrayButNotSelection(bool on) = 0;
    virtual void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) = 0;
    // The object's tool ends / begins in-place editing of it.
    virtual void endEditingGraphic(const Platform::ObjectRef& object) = 0;
    virtual void beginEditingGraphic(const Platform::ObjectRef& object) { (void)object; }

    // The active tool.
    virtual BaseTool* currentTool() = 0;
    virtual int toolType() const = 0;
    virtual int currentToolType() const { return toolType(); }
    virtual void setToolType(int type) = 0;
    virtual void clearSelectionAndSetToolType(int type) = 0;
    virtual void loadCurrentToolType() = 0;
    // Nothing when the selection's tool is a selection tool.
    virtual BaseTool* toolForCurrentSelection() = 0;
    virtual BaseTool* toolForGraphic(const Platform::ObjectRef& object) = 0;

    // Gestures. `done` gets the new object for the caller to add (none when the tool already
    // added it or dropped it), or whether the knob drag / move changed anything.
    using CreateCompletion = std::function<void(const Platform::ObjectRef& created)>;
    using LoopCompletion = std::function<void(bool changed)>;
    virtual void createGraphicForActiveToolAtPoint(const QPointF& point, bool mustDrag,
                                                   CreateCompletion done) = 0;
    virtual void startModifyGraphicLoopAtPoint(const QPointF& point,
                                               const Platform::ObjectRef& object, bool needsDrawer,
                                               LoopCompletion done) = 0;
    virtual void startMoveGraphicLoopAtPoint(const QPointF& point,
                                             const QList<Platform::ObjectRef>& objects,
                                             bool needsDrawer, bool mustDrag,
                                             LoopCompletion done) = 0;
    // A gesture is running: the canvas hands it its events.
    virtual bool isTrackingGesture() const = 0;
    virtual void mouseDragged(const ToolGestureEvent& event) = 0;
    virtual void mouseUp(const ToolGestureEvent& event) = 0;
    virtual void keyDown(const ToolGestureEvent& event) = 0;

    // Snapping of a dragged point against objects; the snap lines go away with turnOffSnapLines.
    virtual bool shouldSnapObjects() const = 0;
    virtual QPointF adjustCurrentPointForSnapping(const QPointF& point, const QPointF& lastPoint,
                                                  const QList<Platform::ObjectRef>& objects) = 0;
    virtual void turnOffSnapLines() = 0;

    // The object being drawn or modified, and the object drawn live over the cached canvas.
    virtual Platform::ObjectRef currentShapeGraphic() const = 0;
    virtual void setCurrentShapeGraphic(const Platform::ObjectRef& object) = 0;
    virtual Platform::ObjectRef tempGraphicDrawer() const = 0;

    // Cursor over an object (none: over empty canvas) and the tool's own menu items for it.
    virtual QCursor cursorForGraphic(const Platform::ObjectRef& object) = 0;
    virtual QList<QAction*> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                       const QPointF& point, float tolerance,
                                                       QObject* parent) = 0;
};
