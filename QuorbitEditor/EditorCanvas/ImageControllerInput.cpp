// The canvas controller's mouse and key handling: what a press means, clicks, drags that
// create or pan, polygons drawn click by click, nudges, deleting and Escape.
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ReplaceTextProtocol.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QHash>

#include <chrono>

using Platform::ObjectRef;

namespace {

// mouseDown arms a timer with this interval that calls setThisIsAMouseClickToNO, and mouseUp
// cancels it. A release after 150 ms therefore still counts as a click, while one after 250 ms
// comes when the timer has already fired.
constexpr std::chrono::milliseconds kClickInterval(200);
constexpr int kMoveToolType = 6;
constexpr int kFillToolType = 10;
constexpr int kFavoritesToolType = 20;

// Null and objects that are not shapes both give null, so callers test the result once and need no
// check of the object before.
std::shared_ptr<ShapeGraphic> shapeOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

bool isSelectionArea(const ObjectRef& object) {
    return object && object->isKindOfClass(QStringLiteral("SelectionGraphic"));
}

// Null and objects that are not shapes come back unchanged. rootGraphic hands out a pointer to
// const, and the cast gives callers an object that the selection calls can change.
ObjectRef rootOf(const ObjectRef& object) {
    const auto shape = shapeOf(object);
    if (!shape)
        return object;
    return std::const_pointer_cast<ShapeGraphic>(shape->rootGraphic());
}

} // namespace

void ImageController::passOn(const CanvasInputEvent& event) {
    if (m_nextResponder)
        m_nextResponder(event);
}

// The mode has no flag of its own: it lasts as long as m_lastGraphicAdded is a shape that takes
// its points click by click. Setting that field to null, as endAppendPointsMode does, is what ends
// it.
bool ImageController::isInAppendPointsMode() const {
    const auto shape = shapeOf(m_lastGraphicAdded);
    return shape && shape->shouldAppendPointsWhenDrawing();
}

// No active tool counts as one that does not draw on click, so with something selected the answer
// is then true. Both the move and the create gestures get this value when they start.
bool ImageController::mustDragToCreate() {
    const auto tool = activeTool();
    return !m_graphics->selectedObjects().isEmpty() && !(tool && tool->shouldDrawOnClick());
}

bool ImageController::wandOrLassoExists() const {
    // A click still being computed counts as the selection it will be, so that the next press
    // does the same whether or not it has arrived.
    if (m_toolController && m_toolController->hasPendingSelections())
        return true;
    // Polygon areas without snapping do not count. A list that holds only those gives false, and a
    // press on empty canvas in singleMouseDown then goes on to create after clearing them.
    for (const auto& object : m_selections) {
        const auto* area = dynamic_cast<const SelectionGraphic*>(object.get());
        if (area && (!area->isPolygonShape() || area->snappingEnabled()))
            return true;
    }
    return false;
}

// A null object is allowed: the cast gives null and the answer is false.
bool ImageController::shouldReplaceTextFrom(const ObjectRef& object) const {
    const auto* replaceable = dynamic_cast<const ReplaceTextProtocol*>(object.get());
    return replaceable && replaceable->canReplaceEntireGraphic();
}

// Ends editing on every selected object but the one under the pointer, so a press inside the text
// being edited does not close it. The comparison is by identity: a hit on a child does not spare
// its selected root, and a null hit ends all editing.
void ImageController::updateGraphicStateWithHitGraphic(const ObjectRef& hit) {
    const ObjectRef data = m_document ? m_document->docData() : nullptr;
    for (const auto& object : m_graphics->selectedObjects()) {
        if (object != hit)
            m_toolController->endEditingGraphic(object);
        if (const auto shape = shapeOf(object))
            shape->setDocumentData(data);
    }
}

// A child is moved alone, out of step with its siblings, while anything else takes the whole
// selection along, selection areas included. moveGraphic calls this after selecting, so the list
// already reflects the press.
QList<ObjectRef> ImageController::graphicsToMoveWhenSelectingGraphic(const ObjectRef& g) const {
    if (const auto shape = shapeOf(g); shape && shape->parent())
        return {g};
    return selectedObjectsAndSelectionGraphics();
}

// A child is never handed to selectGraphic itself; its root stands in for it.
void ImageController::selectRootGraphic(const ObjectRef& graphic, const CanvasInputEvent& event) {
    const auto shape = shapeOf(graphic);
    selectGraphic(shape && shape->parent() ? rootOf(graphic) : graphic, event);
}

// Presses.

void ImageController::mouseDown(const CanvasInputEvent& event) {
    // Holding space wins over the overlays and tools. The press returns before the click timer is
    // armed, and mouseDragged and mouseUp skip the overlays too while m_isPanning is set.
    if (m_isSpaceBarDown) {
        m_isPanning = true;
        setCursor(currentCursor());
        return;
    }
    // A press elsewhere in the window that reached the canvas is not the canvas's.
    if (!event.insideScrollView)
        return;
    if (m_view)
        m_view->reassignFirstResponder();
    // Crop mode's overlay takes every press on the canvas.
    if (m_cropViewController) {
        m_cropViewController->mouseDown(event);
        return;
    }
    // The cut-out overlay takes the canvas mask's place while a cut-out is tracked.
    if (m_isTrackingCutout && m_cutoutMaskView) {
        m_cutoutMaskView->mouseDown(event);
        return;
    }
    // Then the canvas resize overlay, whatever the tool: a press on its knobs or edges
    // resizes the canvas.
    if (CanvasMaskView* mask = canvasMaskView(); mask && !m_toolController->isTrackingGesture()) {
        mask->setCanvasRect(canvasRect());
        if (m_view)
            mask->setZoomLevel(m_view->zoomLevel());
        // Zero is a valid knob; only a negative number means that the point is on none.
        if (const int knob = mask->knobForPoint(event.location); knob >= 0) {
            m_toolController->startCanvasResizeAtPoint(
                event.location, *mask, knob, [weak = weakSelf()](bool changed) {
                    // The gesture can end long after this press has returned, so the callback
                    // holds the controller weakly and does nothing if it has gone.
                    if (const auto c = weak.lock(); c && changed)
                        c->clearSelection();
                });
            // When the call did not leave a gesture running, the press falls through and is
            // handled as an ordinary one below.
            if (m_toolController->isTrackingGesture())
                return;
        }
    }
    // Only a first press arms the click flag and its timer. A double click that ends up in
    // singleMouseDown does not arm them again.
    if (event.clickCount == 1) {
        m_thisIsAMouseClick = true;
        Platform::Clock& clock = m_clock ? *m_clock : Platform::Clock::system();
        m_isThisJustAMouseClickTimer = clock.schedule(kClickInterval, [weak = weakSelf()] {
            if (const auto controller = weak.lock())
                controller->setThisIsAMouseClickToNO();
        });
        singleMouseDown(event);
    } else if (event.clickCount == 2) {
        // The order matters: doubleMouseDown may begin the editing whose text editor
        // textViewMouseDown then looks up and forwards the press to.
        doubleMouseDown(event);
        textViewMouseDown(event);
    } else if (event.clickCount > 2) {
        textViewMouseDown(event);
    }
}

// Decides what a press means. A knob grab comes first, then the hit object may be swapped for a
// smart-move piece, then the selection may be cleared. After that the flags are tested in a fixed
// order: polygon point, ignore, create, move, fill. The first that holds wins, so reordering the
// tests changes what a press does.
void ImageController::singleMouseDown(const CanvasInputEvent& event) {
    invalidateCursorRects();
    m_isPanning = false;
    const QPointF p = event.location;
    const ObjectRef h0 = hitGraphicForMousePoint(p);
    updateGraphicStateWithHitGraphic(h0);
    // Read before clearSelection further down can empty the list. A press on empty canvas that
    // dismisses a wand or lasso area stops there instead of also creating an object.
    const bool w = wandOrLassoExists();
    ObjectRef h = childGraphicForKnobUnderPoint(p, h0);
    const auto hs = shapeOf(h);

    // A knob is grabbed only on an object that is already selected, without Alt, and when the
    // shape is not one that ignores resizing at this zoom. Without a view no knob can be grabbed.
    bool grabsKnob = false;
    if (!event.isAlternatePressed() && hs && selectedObjectsAndSelectionGraphics().contains(h) &&
        hs->grabKnobModifierUnderPoint(p, float(calculateKnobTolerance())) && m_view &&
        !hs->shouldIgnoreResizeWithZoom(m_view->zoomLevel(), m_view->knobRadiusTolerance()))
        grabsKnob = true;
    // While a polygon is being drawn, a press on empty canvas or on the polygon itself places a
    // point, even if it lies on one of the polygon's knobs. A press on another object is handled
    // as usual.
    const bool polygonClick = isInAppendPointsMode() && (!h || h == m_lastGraphicAdded);
    if (grabsKnob && !polygonClick) {
        // An object remembered by an earlier press must not be selected by this one's release.
        m_lastGraphicHit = nullptr;
        modifyKnobAtPoint(p, h);
        return;
    }
    const bool a = event.isAppending();
    // A press on a detected object turns it into a piece of its own.
    if (smartMoveGhostExistsWithHitGraphic(h)) {
        // Without an appending modifier the earlier selection goes first, so that the new piece
        // does not join it.
        if (!a)
            removeGraphicsFromSelection(m_graphics->selectedObjects());
        // From here on the press is about the new piece, no longer about the object it was taken
        // from.
        h = createSmartMoveGraphicWithParent(h);
    } else if (const auto piece = std::dynamic_pointer_cast<SmartMoveGraphic>(h);
               piece && dynamic_cast<SmartMoveGraphic*>(m_hoverObject.get()))
        h = swapHitGraphicForTopMostEUIObject(piece);
    clearHoverObject();
    // The release selects this object if the press stays a click. Storing the root means that a
    // click on a child selects the whole it belongs to.
    m_lastGraphicHit = rootOf(h);
    const bool alt = event.isAlternatePressed();
    const auto tool = activeTool();
    const bool d = tool && tool->shouldDrawOnClick();
    const bool anySelected = !m_graphics->selectedObjects().isEmpty();
    // With a tool that draws on click, a plain press on empty canvas only deselects while
    // something is selected. The next such press finds nothing selected and creates.
    if (d && anySelected && !alt && !a && !h) {
        clearSelection();
        return;
    }
    if (!h && !a) {
        clearSelection();
        if (w)
            return;
    }
    // Taken afresh because h may have been replaced since hs was read.
    const auto shape = shapeOf(h);
    const int toolType = m_toolController->toolType();
    // An object made by the tool in hand can be moved with it. The favorites tool type passes this
    // test whatever was hit, even with no shape at all.
    const bool sameTool =
        (shape && shape->toolType() == toolType) || toolType == kFavoritesToolType;
    // This lifts the ignore rule below. With a draw-on-click tool, nothing selected and empty
    // canvas under the pointer, veto is true, so ignore is false and create holds.
    const bool veto = d && !anySelected && !(shape && shape->shouldCreateOnClick());
    const bool selectionTool = (tool && tool->isSelectionTool()) || toolType == kMoveToolType;
    // A draw-on-click tool does not react to a plain press on an object of another type while
    // something is selected. An appending modifier or Alt lifts this.
    const bool ignore = d && !veto && !a && !alt && !sameTool;
    // Alt creates even on top of an existing object, because create is tested before move. With an
    // appending modifier, empty canvas creates only for selection tools and the Move tool.
    const bool create = (!h && !a) || (selectionTool && a && !h) || alt;
    // The last case lets a group be dragged with any tool: once two or more objects are selected,
    // a press on an object that is not a selection area moves them.
    const bool move =
        h && (sameTool || selectionTool || m_toolController->isOnFavoritesTool() || a ||
              (m_graphics->selectedObjects().size() >= 2 && !isSelectionArea(h)));
    const bool fill = isSelectionArea(h) && toolType == kFillToolType;

    // Stays true when the press starts nothing, for example on an object of another tool with
    // nothing selected. The first drag event then creates a new object in mouseDragged, while a
    // release without a drag selects the object that was hit.
    m_shouldDrawWhileDragging = true;
    if (polygonClick) {
        appendFreeformPoint(p);
        m_shouldDrawWhileDragging = false;
        return;
    }
    if (ignore) {
        m_shouldDrawWhileDragging = false;
    } else if (create) {
        // Created below.
    } else if (move) {
        // The move is tracked until the release; a press that did not move goes on as a click.
        moveGraphic(h, event);
        return;
    } else if (fill) {
        if (!fillSelectionWithGraphic(h, p))
            return;
    }
    if (!a)
        clearSmartMoveGraphicsOutsideOfPoint(p);
    // mouseDown sends only first presses here directly; a count of two arrives through
    // doubleMouseDown when it found nothing to edit.
    if (shouldReplaceTextFrom(h) && event.clickCount == 2)
        m_toolController->beginEditingTextGraphic(m_toolController->convertToTextFrom(h, true));
    if (create && !ignore)
        createNewGraphicAtPoint(p);
}

// Turns a finished knob change into one undo step. Each pair holds a shape and its values from
// before the change, and the shape registers how to get back to them.
void ImageController::registerKnobsUndoStep(
    const QList<std::pair<std::shared_ptr<ShapeGraphic>, QVariantMap>>& knobs) {
    Platform::UndoManager* undo = undoManager();
    if (!undo || !m_document || knobs.isEmpty())
        return;
    // The undo stack keeps the closure, so it refers to the document weakly. Once the document is
    // gone, running the step changes nothing.
    const std::weak_ptr<ImageDocument> document = m_document;
    const auto changeKeyPath = [document](const QString& keyPath,
                                          const std::shared_ptr<ShapeGraphic>& object,
                                          const QVariant& value) {
        if (const auto doc = document.lock())
            doc->changeKeyPath(keyPath, object, value);
    };
    // One group, whatever the undo manager's grouping by event does around it.
    undo->beginUndoGrouping();
    // Shapes that are no longer among the document's objects are left out, since a step for them
    // would alter something that is not on the canvas.
    for (const auto& [object, before] : knobs)
        if (object && m_document->objects().contains(object))
            object->setupUndoableKnobs(before, *undo, m_document.get(), changeKeyPath);
    undo->endUndoGrouping();
}

void ImageController::modifyKnobAtPoint(const QPointF& point, const ObjectRef& graphic) {
    const auto shape = shapeOf(graphic);
    if (!shape)
        return;
    // Some shapes cannot be resized while they are edited, so their editing ends before the
    // gesture starts.
    if (shape->shouldEndEditingOnResize())
        m_toolController->endEditingGraphic(graphic);
    // The gesture keeps undo registration off while it runs and registers its one step.
    m_toolController->startModifyGraphicLoopAtPoint(point, graphic,
                                                    shape->needsTempDrawerOnKnobModification(),
                                                    [weak = weakSelf()](bool changed) {
                                                        const auto controller = weak.lock();
                                                        // A press on a knob that changed nothing must not
                                                        // make the canvas grow.
                                                        if (controller && changed)
                                                            controller->autoExpandCanvas();
                                                    });
}

// Selects the pressed object's root, then starts a move of the selection or, for a child, of the
// child alone. Whether the press was a move or a click is known only when the gesture calls back.
void ImageController::moveGraphic(const ObjectRef& graphic, const CanvasInputEvent& event) {
    m_shouldDrawWhileDragging = false;
    Platform::UndoManager* undo = undoManager();
    const bool groupsByEvent = undo && undo->groupsByEvent();
    // Grouping by event is off only while editing ends. The old setting is put back afterwards, as
    // it may have been off already.
    if (undo)
        undo->setGroupsByEvent(false);
    endEditingOnSelectedObjects();
    if (undo)
        undo->setGroupsByEvent(groupsByEvent);
    selectRootGraphic(graphic, event);
    // The object has just been selected, so the release must not select it a second time.
    m_lastGraphicHit = nullptr;
    const QList<ObjectRef> list = graphicsToMoveWhenSelectingGraphic(graphic);
    // The event is a reference that ends with this call, so the values the callback needs later
    // are copied out.
    const QPointF point = event.location;
    const bool appending = event.isAppending();
    const int clickCount = event.clickCount;
    // The gesture keeps undo registration off while it runs and registers its one step.
    m_toolController->startMoveGraphicLoopAtPoint(
        point, list, false, mustDragToCreate(),
        [weak = weakSelf(), graphic, point, appending, clickCount](bool moved) {
            const auto controller = weak.lock();
            if (!controller)
                return;
            if (moved) {
                controller->autoExpandCanvas();
                return;
            }
            // A press that did not move: the rest of the press decision.
            if (!appending)
                controller->clearSmartMoveGraphicsOutsideOfPoint(point);
            if (controller->shouldReplaceTextFrom(graphic) && clickCount == 2)
                controller->m_toolController->beginEditingTextGraphic(
                    controller->m_toolController->convertToTextFrom(graphic, true));
        });
}

// Starts creation for the active tool. The object may arrive later, so all that happens to it is
// done in the callback, which sorts it into the selection areas, the selected objects or just the
// objects.
void ImageController::createNewGraphicAtPoint(const QPointF& point) {
    m_shouldDrawWhileDragging = false;
    m_lastGraphicHit = nullptr;
    m_toolController->createGraphicForActiveToolAtPoint(
        point, mustDragToCreate(), [weak = weakSelf(), point](const ObjectRef& created) {
            const auto controller = weak.lock();
            const auto shape = shapeOf(created);
            if (!controller || !created)
                return;
            const auto tool = controller->m_toolController->toolForGraphic(created);
            // Areas are tested first because they are kept in a list of their own and do not
            // belong among the document's objects.
            if (isSelectionArea(created))
                controller->addSelectionGraphic(created);
            else if (tool && tool->selectOnCreation())
                controller->addGraphicAndAddToSelected(created);
            else
                controller->addGraphic(created);
            if (!shape)
                return;
            // Shapes drawn click by click stay marked as being created until endAppendPointsMode;
            // others are complete at once.
            shape->setIsBeingCreated(shape->shouldAppendPointsWhenDrawing());
            const QList<QPointF> points = shape->points();
            // The last point of an unfinished polygon is loose and follows the mouse. Two equal
            // points, such as (10,10) and (10,10), already provide one. Two different points, such
            // as (10,10) and (50,10), are both fixed, so the press point is added as the loose
            // third.
            if (shape->shouldAppendPointsWhenDrawing() && points.size() >= 2 &&
                points[0] != points[1])
                shape->addPoint(point);
        });
}

bool ImageController::fillSelectionWithGraphic(const ObjectRef& selection, const QPointF& point) {
    const auto* area = dynamic_cast<SelectionGraphic*>(selection.get());
    if (!area)
        return !dynamic_cast<ImageGraphic*>(selection.get());
    const auto tool = activeTool();
    // With no active tool, or one that does not produce a FillGraphic, the area stays as it is and
    // the press goes on.
    const auto fill =
        std::dynamic_pointer_cast<FillGraphic>(tool ? tool->createGraphicAtPoint(point) : nullptr);
    if (!fill)
        return true;
    if (m_document)
        fill->setDocumentData(m_document->docData());
    // The fill takes over the area's outline, so the path is read before the area is removed.
    fill->setFillPath(area->path());
    addGraphic(fill);
    removeSelectionGraphics({selection});
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Filled Selection Graphic"),
                                                      QStringLiteral("Editor"));
    // The release of this press must not count as a click, or it would act on the area remembered
    // in m_lastGraphicHit, which is gone.
    m_thisIsAMouseClick = false;
    return true;
}

void ImageController::doubleMouseDown(const CanvasInputEvent& event) {
    const ObjectRef r = graphicUnderPoint(event.location);
    // The first press of the double click has already placed its point, so the second only ends
    // the polygon and adds nothing.
    if (isInAppendPointsMode()) {
        cancelPolygonDrawing();
    } else if (shouldReplaceTextFrom(r)) {
        m_toolController->beginEditingTextGraphic(m_toolController->convertToTextFrom(r, true));
    } else if (r && selectedObjectsIncludingChildren().contains(r)) {
        m_shouldDrawWhileDragging = true;
        const ObjectRef root = rootOf(r);
        // Only the root of the edited object stays selected. The object itself can be a child, so
        // the root is what has to be taken off the list of those to deselect.
        QList<ObjectRef> others = m_graphics->selectedObjects();
        others.removeAll(root);
        if (!others.isEmpty())
            removeGraphicsFromSelection(others);
        m_toolController->beginEditingGraphic(r);
        redrawObject(r);
    } else {
        singleMouseDown(event);
    }
}

void ImageController::textViewMouseDown(const CanvasInputEvent& event) {
    const ObjectRef r = graphicUnderPoint(event.location);
    const auto tool = r ? m_toolController->toolForGraphic(r) : nullptr;
    CanvasMouseResponder* editor = tool ? tool->textEditor() : nullptr;
    if (!editor)
        return;
    // The editor sees a double click as a single one and a triple click as a double one.
    CanvasInputEvent forwarded = event;
    forwarded.clickCount = event.clickCount - 1;
    editor->mouseDown(forwarded);
}

// Drags and releases.

void ImageController::mouseDragged(const CanvasInputEvent& event) {
    // The tests run from the most specific owner of the drag to the least: overlays, a running
    // gesture, an unfinished polygon, a new object, and last scrolling. Panning passes by the
    // overlays.
    if (m_isTrackingCutout && m_cutoutMaskView && !m_isPanning) {
        m_cutoutMaskView->mouseDragged(event);
        return;
    }
    if (m_cropViewController && !m_isPanning) {
        m_cropViewController->mouseDragged(event);
        return;
    }
    if (m_toolController->isTrackingGesture()) {
        m_toolController->mouseDragged(event);
        return;
    }
    if (isInAppendPointsMode()) {
        adjustLatestPolygonPointWithEvent(event);
        return;
    }
    if (m_shouldDrawWhileDragging) {
        if (!event.isAppending())
            clearSelection();
        // Cleared before the creation starts, so only the first drag event of a press creates an
        // object; later ones go to the gesture or further down.
        m_shouldDrawWhileDragging = false;
        m_lastGraphicHit = nullptr;
        // The second argument is true here because this is already a drag, whereas a press passes
        // mustDragToCreate.
        m_toolController->createGraphicForActiveToolAtPoint(
            event.location, true, [weak = weakSelf()](const ObjectRef& created) {
                const auto controller = weak.lock();
                if (!controller || !created)
                    return;
                const auto tool = controller->m_toolController->toolForGraphic(created);
                if (tool && tool->selectOnCreation())
                    controller->addGraphicAndAddToSelected(created);
                else
                    controller->addGraphic(created);
            });
        return;
    }
    if (!event.insideScrollView || !m_view)
        return;
    if (m_isPanning) {
        // Cursor rectangles are off during a pan so that crossing one does not replace the panning
        // cursor. mouseUp and keyUp turn them on again.
        m_view->setCursorRectsEnabled(false);
        setCursor(currentCursor());
    } else {
        m_view->setCursorRectsEnabled(true);
        invalidateCursorRects();
    }
    // Any drag that nothing above has taken scrolls the view by the event's delta, with space held
    // or without.
    m_view->setScrollSize(QSizeF(event.delta.x(), event.delta.y()));
}

void ImageController::mouseUp(const CanvasInputEvent& event) {
    if (m_isTrackingCutout && m_cutoutMaskView && !m_isPanning) {
        m_cutoutMaskView->mouseUp(event);
        return;
    }
    if (m_cropViewController && !m_isPanning) {
        m_cropViewController->mouseUp(event);
        return;
    }
    // A gesture ends first; its tracking hands the release on to the press handling below.
    if (m_toolController->isTrackingGesture())
        m_toolController->mouseUp(event);
    m_isThisJustAMouseClickTimer.cancel();
    // Selecting waits for the release, so that a press that turns into a drag or lasts too long
    // leaves the selection alone.
    if (m_thisIsAMouseClick && m_lastGraphicHit && !event.isAppending()) {
        // While selection areas exist, a click on an object only dismisses them and selects
        // nothing.
        if (!m_selections.isEmpty()) {
            clearSelection();
        } else if (!isInAppendPointsMode()) {
            selectGraphic(m_lastGraphicHit, event);
            m_lastGraphicHit = nullptr;
        }
    }
    m_thisIsAMouseClick = false;
    m_shouldDrawWhileDragging = false;
    invalidateCursorRects();
    if (m_isPanning) {
        m_isPanning = false;
        if (m_view)
            m_view->setCursorRectsEnabled(true);
        invalidateCursorRects();
    } else {
        // The release that ends a pan stops here; other releases go on to the next responder.
        passOn(event);
    }
}

// Append-points mode.

void ImageController::appendFreeformPoint(const QPointF& point) {
    const auto shape = shapeOf(m_lastGraphicAdded);
    if (!shape)
        return;
    // Without a view a tolerance of 5 stands in for the knob radius.
    const QList<QRectF> rects =
        shape->hotKnobRectsWithTolerance(float(m_view ? m_view->knobRadiusTolerance() : 5.0));
    // A press on the first point closes the polygon, and one on the point placed last ends it
    // there. The very last rectangle belongs to the loose point, so with four rectangles the one
    // tested is index 2.
    if ((!rects.isEmpty() && rects.first().contains(point)) ||
        (rects.size() >= 2 && rects[rects.size() - 2].contains(point))) {
        cancelPolygonDrawing();
        return;
    }
    // The new point becomes the loose one, and the point that was loose until now stays where it
    // is.
    shape->addPoint(point);
}

void ImageController::adjustLatestPolygonPointWithEvent(const CanvasInputEvent& event) {
    const auto shape = shapeOf(m_lastGraphicAdded);
    if (!shape)
        return;
    const QList<QPointF> points = shape->points();
    // One point alone has no fixed neighbour to measure from.
    if (points.size() < 2)
        return;
    // The fixed point next to the loose one is the anchor, and Shift decides how the new position
    // is held relative to it.
    QPointF q = VistrelHelpers::adjustCurrentPoint(event.location, points[points.size() - 2],
                                                   event.isShiftPressed());
    // The polygon is left out as a snap target because its loose point would attract itself. A
    // copy without that point takes its place, so the polygon can still snap to its own fixed
    // points.
    QList<ObjectRef> targets = snappableObjectsMinus({m_lastGraphicAdded});
    if (const auto fixed = shape->copy()) {
        fixed->setStrokeWidth(0);
        QList<QPointF> fixedPoints = points;
        fixedPoints.removeLast();
        fixed->setPoints(fixedPoints);
        targets.append(fixed);
    }
    m_toolController->setCurrentShapeGraphic(m_lastGraphicAdded);
    q = m_toolController->adjustCurrentPointForSnapping(q, points.last(), targets);
    moveLatestPointTo(q);
    if (const auto tool = activeTool())
        setCursor(tool->cursor());
}

void ImageController::moveLatestPointTo(const QPointF& point) {
    const auto shape = shapeOf(m_lastGraphicAdded);
    if (!shape)
        return;
    QList<QPointF> points = shape->points();
    if (points.isEmpty())
        return;
    // Each drag event comes through here, and none of these passing positions may become an undo
    // step. Disabling and enabling must stay paired, so there is no return between them.
    Platform::UndoManager* undo = undoManager();
    if (undo)
        undo->disableUndoRegistration();
    points.last() = VistrelHelpers::integralPoint(point);
    shape->setPoints(points);
    if (undo)
        undo->enableUndoRegistration();
}

// The shape stays on the canvas and only its loose last point is dropped: four points become
// three. Escape, which removes the shape altogether, goes through cancelOperation.
void ImageController::cancelPolygonDrawing() {
    const auto shape = shapeOf(m_lastGraphicAdded);
    if (!isInAppendPointsMode() || !shape)
        return;
    QList<QPointF> points = shape->points();
    if (!points.isEmpty())
        points.removeLast();
    shape->setPoints(points);
    endAppendPointsMode();
}

// Finishes the polygon with the points it has, the last one included. Callers that do not want the
// loose point drop it first.
void ImageController::endAppendPointsMode() {
    // This copy keeps the shape alive and reachable after m_lastGraphicAdded is cleared below.
    const ObjectRef added = m_lastGraphicAdded;
    const auto shape = shapeOf(added);
    if (!shape)
        return;
    autoExpandCanvas();
    // Taken before the path is snapped, so the area the shape covered until now is the one
    // redrawn.
    const QList<QRectF> rects = shape->dirtyRects();
    if (const auto tool = m_toolController->toolForGraphic(added))
        tool->snapPathToGraphic(added);
    shape->setIsBeingMovedOrResized(false);
    m_toolController->turnOffSnapLines();
    shape->setIsBeingCreated(false);
    m_lastGraphicHit = nullptr;
    // This is what actually leaves the mode, so it comes after every step that still needs the
    // shape.
    m_lastGraphicAdded = nullptr;
    redraw(rects);
}

// Keys.

bool ImageController::isSpaceBarInEvent(const CanvasInputEvent& event) {
    return event.characters.size() == 1 && event.characters.at(0) == QChar(u' ');
}

void ImageController::keyDown(const CanvasInputEvent& event) {
    if (m_toolController->isTrackingGesture()) {
        m_toolController->keyDown(event);
        return;
    }
    if (isSpaceBarInEvent(event)) {
        // Repeats of a held space are swallowed too. Since space returns here, it never starts
        // text editing.
        if (!event.isRepeat) {
            m_isSpaceBarDown = true;
            setCursor(currentCursor());
        }
        return;
    }
    // A key without characters is read no further.
    if (event.characters.isEmpty()) {
        passOn(event);
        return;
    }
    const char16_t c = event.characters.at(0).unicode();
    // Escape during a cut-out drag drops the strip; outside a drag it ends the cut-out.
    if (m_isTrackingCutout && m_cutoutMaskView && c == CanvasInputEvent::kEscape) {
        if (!m_cutoutMaskView->keyDown(event))
            m_cutoutMaskView->cancelCutout();
        return;
    }
    // In crop mode Return crops (the pop-over's default button) and Escape leaves for the
    // Move tool, which cancels the crop.
    if (m_cropViewController &&
        (c == CanvasInputEvent::kReturn || c == CanvasInputEvent::kEscape)) {
        if (c == CanvasInputEvent::kReturn)
            m_cropViewController->cropAuxViewControllerApplyDestructiveCrop();
        else
            m_toolController->clearSelectionAndSetToolType(6);
        return;
    }
    switch (c) {
    case CanvasInputEvent::kForwardDelete:
    case CanvasInputEvent::kBackspace:
        deleteSelection();
        return;
    case u'[':
    case u']':
        if (const auto tool = activeTool())
            tool->incrementBy(c == u'[' ? -1 : 1);
        // The cursor shows the new size once the key is handled.
        (m_clock ? *m_clock : Platform::Clock::system())
            .after(std::chrono::milliseconds(0), [weak = weakSelf(), event] {
                if (const auto controller = weak.lock()) {
                    // The event is captured by value and relabelled, because the original is gone
                    // when the task runs.
                    CanvasInputEvent moved = event;
                    moved.type = CanvasInputEvent::Type::MouseMoved;
                    controller->mouseMoved(moved);
                }
            });
        return;
    case CanvasInputEvent::kReturn:
        // Return keeps the loose point as a real one, unlike a double click, which drops it.
        if (isInAppendPointsMode())
            endAppendPointsMode();
        return;
    case CanvasInputEvent::kEscape:
        cancelOperation();
        return;
    case CanvasInputEvent::kUpArrow:
        // The canvas's y axis points up, so the up arrow adds to y.
        nudgeSelection(QPointF(0, 1), event);
        return;
    case CanvasInputEvent::kDownArrow:
        nudgeSelection(QPointF(0, -1), event);
        return;
    case CanvasInputEvent::kLeftArrow:
        nudgeSelection(QPointF(-1, 0), event);
        return;
    case CanvasInputEvent::kRightArrow:
        nudgeSelection(QPointF(1, 0), event);
        return;
    default:
        // Any other key may start typing into the selected text object; if it does not, the next
        // responder gets it.
        if (!beginEditingTextObjectWithKeyEvent(event))
            passOn(event);
    }
}

void ImageController::nudgeSelection(const QPointF& direction, const CanvasInputEvent& event) {
    if (event.isCommandPressed()) {
        ControlFormatterErrorHandler::beep();
        return;
    }
    const double scale = m_document ? m_document->scale() : 1.0;
    // A plain nudge is one pixel and a Shift nudge one point. At scale 2 the plain step is 0.5 and
    // the Shift step 1. A scale that is not positive counts as 1, which avoids dividing by zero.
    const double divisor = event.isShiftPressed() || !(scale > 0) ? 1.0 : scale;
    const QPointF vector = direction / divisor;
    // Selection areas are turned into image graphics before the selected objects are read for
    // moving.
    if (!m_selections.isEmpty())
        m_toolController->addAndReturnImageGraphicsCreatedFromMovingSelections(m_selections);
    const ObjectRef data = m_document ? m_document->docData() : nullptr;
    for (const auto& object : m_graphics->selectedObjects()) {
        const auto shape = shapeOf(object);
        if (!shape)
            continue;
        shape->setDocumentData(data);
        shape->moveBy(vector);
        showSnapLinesForObj(object);
    }
    autoExpandCanvas();
}

bool ImageController::beginEditingTextObjectWithKeyEvent(const CanvasInputEvent& event) {
    // A chord with Ctrl or Meta is a command (a menu key whose item is disabled), no typing.
    if (event.isCommandPressed() || (event.modifierFlags & CanvasModifierFlags::Control))
        return false;
    const QList<ObjectRef> selected = m_graphics->selectedObjects();
    // Typing needs one clear target, so no selection or several objects leave the key alone.
    if (selected.size() != 1)
        return false;
    const auto shape = shapeOf(selected.first());
    if (!shape || !shape->allowsTypeToEditText())
        return false;
    m_toolController->beginEditingGraphic(selected.first());
    // The key goes to the editor that has just started, within the program (never posted
    // into the system's event stream).
    if (m_view)
        m_view->redeliverKeyEvent();
    return true;
}

void ImageController::keyUp(const CanvasInputEvent& event) {
    if (isSpaceBarInEvent(event)) {
        m_isSpaceBarDown = false;
        // Letting go of space ends the pan even if the mouse button is still down.
        m_isPanning = false;
        invalidateCursorRects();
        if (m_view)
            m_view->setCursorRectsEnabled(true);
        return;
    }
    passOn(event);
}

// Each Escape backs out of one thing only, the innermost first: cut-out, unfinished polygon, text
// editing, selection, field editing, a tool other than Move, and finally full screen.
void ImageController::cancelOperation() {
    if (m_isTrackingCutout && m_cutoutMaskView) {
        m_cutoutMaskView->cancelCutout();
        return;
    }
    if (isInAppendPointsMode()) {
        const ObjectRef unfinished = m_lastGraphicAdded;
        if (isSelectionArea(unfinished))
            removeSelectionGraphics({unfinished});
        else
            removeGraphic(unfinished);
        // endAppendPointsMode works on this field, so it is set again after the removal, whatever
        // the removal did to it.
        m_lastGraphicAdded = unfinished;
        endAppendPointsMode();
        return;
    }
    bool endedEditing = false;
    // The loop does not stop at the first hit, so all the selected shapes being edited are closed
    // by one Escape.
    for (const auto& object : m_graphics->selectedObjects())
        if (const auto shape = shapeOf(object); shape && shape->isBeingEdited()) {
            m_toolController->endEditingGraphic(object);
            endedEditing = true;
        }
    if (endedEditing) {
        if (m_view)
            m_view->reassignFirstResponder();
    } else if (!selectedObjectsAndSelectionGraphics().isEmpty()) {
        clearSelection();
    } else if (m_view && m_view->endFieldEditing()) {
        m_view->reassignFirstResponder();
    } else if (m_toolController->toolType() != kMoveToolType) {
        m_toolController->setToolType(kMoveToolType);
    } else if (m_view) {
        m_view->leaveFullScreen();
    }
}
