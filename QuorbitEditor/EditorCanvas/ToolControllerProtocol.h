#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/EditorCanvas/CanvasCursor.h"
#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class CanvasMaskView;
class CanvasViewProtocol;
class QAction;
class QObject;

// What takes the mouse-down events the canvas forwards to a tool's text editor.
class CanvasMouseResponder {
public:
    virtual ~CanvasMouseResponder() = default;
    virtual void mouseDown(const CanvasInputEvent& event) = 0;
};

// What the canvas asks of one editing tool.
class ToolProtocol {
public:
    virtual ~ToolProtocol() = default;

    virtual int toolType() const = 0;
    virtual void setIgnoreKVOEvents(bool ignore) = 0;
    virtual void documentWasReverted() = 0;
    virtual void objectsHaveBeenFlattened() = 0;
    // The Move and Favorites tools show the properties of objects of other tools.
    virtual bool showsPropertiesFromOtherTools() const = 0;
    virtual void setSelected(bool selected) = 0;
    // False for the Crop and Cut Out tools: nothing is selected or hovered with them.
    virtual bool canBeSelected() const = 0;
    // The tool creates its object on a plain click.
    virtual bool shouldDrawOnClick() const = 0;
    virtual bool selectOnCreation() const = 0;
    virtual Platform::ObjectRef createGraphicAtPoint(const QPointF& point) = 0;
    virtual CanvasCursor cursor() const = 0;
    virtual CanvasCursor addToSelectionCursor() const = 0;
    virtual CanvasMouseResponder* textEditor() = 0;
    virtual void incrementBy(int amount) = 0;
    // Snaps a finished path (selection areas to edges).
    virtual void snapPathToGraphic(const Platform::ObjectRef& object) = 0;
    virtual bool hasProperties() const = 0;
    // The Move tool's Smart Move setting ("smartMoveEnabled"); false for other tools.
    virtual bool smartMoveEnabled() const = 0;
    virtual void hideAnts() = 0;
    // The selection tools.
    virtual bool isSelectionTool() const = 0;
    virtual bool showLowToleranceWarning() const = 0;
    virtual void setShowLowToleranceWarning(bool show) = 0;
};

// What the canvas controller asks of its tool controller. The tracking of a drag is a gesture
// fed the events that follow the press (no nested event loop): the operations that start one
// return at once and report their outcome at the release through `done`; undo registration
// is off while it runs and the canvas registers one step at its end.
class ToolControllerProtocol {
public:
    virtual ~ToolControllerProtocol() = default;

    // While set, selection notifications do not copy the selected object's style into its tool.
    virtual void setModifyingArrayButNotSelection(bool on) = 0;
    // For a selected object, its tool takes the tool-modifiable keys.
    virtual void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) = 0;
    // The object's tool ends in-place editing of it, then the canvas redraws it.
    virtual void endEditingGraphic(const Platform::ObjectRef& object) = 0;
    virtual void beginEditingGraphic(const Platform::ObjectRef& object) = 0;
    // None when the selection's tool is a selection tool.
    virtual std::shared_ptr<ToolProtocol> toolForCurrentSelection() = 0;
    virtual std::shared_ptr<ToolProtocol> currentTool() = 0;
    virtual int toolType() const = 0;
    virtual int currentToolType() const { return toolType(); }
    virtual void setToolType(int type) = 0;
    virtual std::shared_ptr<ToolProtocol> toolForGraphic(const Platform::ObjectRef& object) = 0;
    virtual void loadCurrentToolType() = 0;
    // A selection's fill image goes into the flat list (or a Smart Move piece's parent image).
    virtual void autoFillTheGraphicForSelection(const Platform::ObjectRef& selection) = 0;
    // Switches to the tool (nothing when it is active), clearing the selection where it asks.
    virtual void clearSelectionAndSetToolType(int type) = 0;
    // The Favorites tool (20) is active.
    virtual bool isOnFavoritesTool() const = 0;

    // The active tool creates its object at the point and tracks the drag that follows;
    // `done` gets the new object for the canvas to add, or none when the tool added it
    // itself or dropped it.
    using CreateCompletion = std::function<void(const Platform::ObjectRef& created)>;
    // Whether the knob drag or the move changed anything.
    using LoopCompletion = std::function<void(bool changed)>;
    virtual void createGraphicForActiveToolAtPoint(const QPointF& point, bool mustDrag,
                                                   CreateCompletion done) = 0;
    virtual void startModifyGraphicLoopAtPoint(const QPointF& point,
                                               const Platform::ObjectRef& graphic, bool needsDrawer,
                                               LoopCompletion done) = 0;
    // False at once for an empty list.
    virtual void startMoveGraphicLoopAtPoint(const QPointF& point,
                                             const QList<Platform::ObjectRef>& graphics,
                                             bool needsDrawer, bool mustDrag,
                                             LoopCompletion done) = 0;
    // Resizes the canvas by the knob of its overlay under the point until the release.
    virtual void startCanvasResizeAtPoint(const QPointF& point, CanvasMaskView& mask, int knob,
                                          LoopCompletion done) {
        (void)point;
        (void)mask;
        (void)knob;
        if (done)
            done(false);
    }
    // A gesture is running: the canvas hands it the events after the press.
    virtual bool isTrackingGesture() const = 0;
    virtual void mouseDragged(const CanvasInputEvent& event) = 0;
    virtual void mouseUp(const CanvasInputEvent& event) = 0;
    virtual void keyDown(const CanvasInputEvent& event) = 0;

    virtual Platform::ObjectRef convertToTextFrom(const Platform::ObjectRef& object,
                                                  bool shouldUndo) = 0;
    virtual void beginEditingTextGraphic(const Platform::ObjectRef& text) = 0;
    virtual CanvasCursor cursorForGraphic(const Platform::ObjectRef& object) = 0;
    virtual QList<QAction*> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                       const QPointF& point, float tolerance,
                                                       QObject* parent) = 0;
    // The object being drawn: the snapping reference and the size readout's subject.
    virtual void setCurrentShapeGraphic(const Platform::ObjectRef& object) = 0;
    virtual Platform::ObjectRef currentShapeGraphic() const = 0;
    virtual Platform::ObjectRef tempGraphicDrawer() const = 0;
    // With snapping on, the point snapped to the objects with the guide lines shown.
    virtual QPointF adjustCurrentPointForSnapping(const QPointF& point, const QPointF& lastPoint,
                                                  const QList<Platform::ObjectRef>& graphics) = 0;
    virtual QPointF adjustCurrentDeltaForSnapping(const QPointF& delta,
                                                  const CanvasInputEvent& event,
                                                  const QList<Platform::ObjectRef>& graphics) = 0;
    // Resets the current object's snapping offset and clears both guide lines.
    virtual void turnOffSnapLines() = 0;
    // Alt inverts the "canvasSnappingEnabled" setting.
    virtual bool shouldSnapObjects() const = 0;
    // Selection areas become image objects carrying their pixels (with undo).
    virtual QList<Platform::ObjectRef> addAndReturnImageGraphicsCreatedFromMovingSelections(
        const QList<Platform::ObjectRef>& areas) = 0;
    virtual void invertSelectionPressed() = 0;
    // Clicks whose selection is still being computed off the main thread: finished (waited
    // for and added, in the order of the clicks) before a command acts on the selections, or
    // dropped when the selections are cleared, so a newer click supersedes them.
    virtual void finishPendingSelections() {}
    virtual void dropPendingSelections() {}
    virtual bool hasPendingSelections() const { return false; }
    virtual void createFreeHandSelectionGraphic(const Platform::ObjectRef& selection,
                                                const QPointF& point) = 0;
    virtual CanvasViewProtocol* editorImageView() const = 0;
    // The object list's selection changed (the canvas controller observes it for the tool
    // controller).
    virtual void selectionDidChange() {}
};
