// What lies under a point of the canvas, the object the pointer hovers over and the cursor.
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"

#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

using Platform::ObjectRef;

namespace {

// Null for a null object as well as for one that is not a shape, so callers need just one check.
std::shared_ptr<ShapeGraphic> shapeOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

bool supportsSmartMove(const ObjectRef& object) {
    const auto shape = shapeOf(object);
    return shape && shape->supportsSmartMove();
}

} // namespace

std::shared_ptr<ToolProtocol> ImageController::activeTool() {
    return m_toolController->currentTool();
}

// Scales the view's radius by the document: radius 5 at scale 2 gives 10. The hit tests below use
// the radius unscaled.
double ImageController::calculateKnobTolerance() const {
    const double radius = m_view ? m_view->knobRadiusTolerance() : 5.0;
    return radius * (m_document ? m_document->scale() : 1.0);
}

// Walks the list from its end, so where shapes overlap the later one wins. A child at the point is
// returned in place of its parent. While polygon points are being appended nothing is hit.
ObjectRef ImageController::graphicUnderPoint(const QPointF& point) const {
    if (isInAppendPointsMode())
        return nullptr;
    const float tolerance = float(m_view ? m_view->knobRadiusTolerance() : 5.0);
    const QList<ObjectRef> list = m_graphics->arrangedObjects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const auto shape = shapeOf(*it);
        if (!shape || !shape->hitTest(point, tolerance))
            continue;
        if (auto child = shape->childAtPoint(point, tolerance))
            return child;
        return *it;
    }
    return nullptr;
}

// Also searches from the end, but has no check for append mode and does not look into children.
ObjectRef ImageController::selectionUnderPoint(const QPointF& point) const {
    const float tolerance = float(m_view ? m_view->knobRadiusTolerance() : 5.0);
    for (auto it = m_selections.rbegin(); it != m_selections.rend(); ++it)
        if (const auto shape = shapeOf(*it); shape && shape->hitTest(point, tolerance))
            return *it;
    return nullptr;
}

// Graphics win over selection graphics, unless the tool does not let objects be selected; then a
// selection graphic is found even where an object lies at the same point.
ObjectRef ImageController::hitGraphicForMousePoint(const QPointF& point) {
    const auto tool = activeTool();
    if (!tool || tool->canBeSelected())
        if (auto hit = graphicUnderPoint(point))
            return hit;
    return selectionUnderPoint(point);
}

// Does not ask the tool, unlike hitGraphicForMousePoint. selectGraphic is called even when nothing
// was hit, with null, so it decides what a click on empty canvas does to the selection.
ObjectRef ImageController::mouseDownHitTestAndSelect(const CanvasInputEvent& event) {
    ObjectRef hit = graphicUnderPoint(event.location);
    if (!hit)
        hit = selectionUnderPoint(event.location);
    selectGraphic(hit, event);
    return hit;
}

// Knobs of selected shapes are tried before the hit object counts, so a knob can be grabbed even
// where another object lies under the pointer. Within a shape the children come before the shape
// itself. With no knob at the point the hit is passed on, possibly swapped for a smart move piece.
ObjectRef ImageController::childGraphicForKnobUnderPoint(const QPointF& point,
                                                         const ObjectRef& hit) const {
    const float tolerance = knobTolerance();
    for (const auto& object : m_graphics->selectedObjects()) {
        const auto shape = shapeOf(object);
        if (!shape)
            continue;
        for (const auto& child : shape->children())
            if (child->grabKnobModifierUnderPoint(point, tolerance))
                return child;
        if (shape->grabKnobModifierUnderPoint(point, tolerance))
            return object;
    }
    return findChildSmartGraphicOn(hit, point);
}

// A piece among the selections replaces the hit only if the hit supports smart move and the
// piece's bounding box holds the point, without tolerance. Otherwise the hit comes back unchanged,
// null included.
ObjectRef ImageController::findChildSmartGraphicOn(const ObjectRef& hit,
                                                   const QPointF& point) const {
    if (supportsSmartMove(hit))
        for (const auto& object : m_selections)
            if (const auto* piece = dynamic_cast<SmartMoveGraphic*>(object.get());
                piece && piece->boundingBox().contains(point))
                return object;
    return hit;
}

// An unselected shape belonging to another tool is ignored: with tool type 6 active, a shape of
// type 3 is passed over until it is selected. A tool that shows properties of other tools ignores
// nothing.
bool ImageController::shouldIgnoreGraphic(const ObjectRef& object) {
    if (!object || m_graphics->selectedObjects().contains(object))
        return false;
    if (const auto tool = activeTool(); tool && tool->showsPropertiesFromOtherTools())
        return false;
    const auto shape = shapeOf(object);
    return shape && shape->toolType() != m_toolController->toolType();
}

// Outside tool type 6 with smart move enabled the object comes back untouched. Over empty canvas a
// temporary piece may be made from the canvas's detected objects; over an image that supports
// smart move, the image's own answer replaces it. Any other object covering the point is returned
// as it is.
ObjectRef ImageController::checkForSmartMoveEUIObject(const ObjectRef& object,
                                                      const QPointF& point) const {
    const auto tool = m_toolController->currentTool();
    if (m_toolController->toolType() != 6 || !tool || !tool->smartMoveEnabled())
        return object;
    auto* self = const_cast<ImageController*>(this);
    if (!object) {
        if (auto piece =
                m_smartMoveManager->generateTemporaryGraphicFromCanvasEUIObjectsAtPoint(point))
            return piece;
        return object;
    }
    if (const auto image = std::dynamic_pointer_cast<ImageGraphic>(object);
        image && image->supportsSmartMove())
        return image->checkForAvailableEUIObjects(point, self->euiObjectCanvas());
    return object;
}

void ImageController::refreshDisplayForMouseLocation(const QPointF& point) {
    // Done before anything else, while m_hoverObject still names the object whose knobs are out of
    // date.
    if (const auto hover = shapeOf(m_hoverObject); hover && hover->needsKnobRefresh())
        redrawKnobs(m_hoverObject);
    const QRectF bounds = m_view ? m_view->viewBounds() : QRectF();
    // Outside the view no hit test is made, and the hover ends.
    if (!bounds.contains(point)) {
        clearHoverObject();
        return;
    }
    ObjectRef object = graphicUnderPoint(point);
    if (!object)
        object = selectionUnderPoint(point);
    if (shouldIgnoreGraphic(object))
        clearHoverObject();
    if (object != m_hoverObject)
        redrawKnobs(object);
    const ObjectRef candidate = checkForSmartMoveEUIObject(object, point);
    // What becomes the hover object may be a detected piece rather than the graphic under the
    // pointer. A tool that does not let objects be selected sets no new one.
    if (const auto tool = activeTool(); !tool || tool->canBeSelected())
        setHoverObject(candidate);
}

// Cursors.

void ImageController::setCursor(const CanvasCursor& cursor) {
    if (m_view)
        m_view->setCanvasCursor(cursor);
}

// The order is the priority: a running pan beats the held space bar, which beats crop mode, which
// beats the tool's own cursor.
CanvasCursor ImageController::currentCursor() {
    if (m_isPanning)
        return CanvasCursor::closedHand();
    if (m_isSpaceBarDown)
        return CanvasCursor::openHand();
    // After the first crop rectangle the image can be moved under it.
    if (m_isCropping)
        return m_cropViewController && m_cropViewController->canPan() ? CanvasCursor::openHand()
                                                                      : CanvasCursor::arrow();
    const auto tool = activeTool();
    return tool ? tool->cursor() : CanvasCursor::arrow();
}

// A null cursor means that no knob is at the point, and the caller goes on to its next choice.
// Knobs of a merely hovered object count only for tool type 6 with smart move on.
CanvasCursor ImageController::knobCursorForMouseLocation(const QPointF& point) {
    CanvasCursor cursor = mouseCursorForSelectedObjectsAtPoint(point);
    if (!cursor.isNull())
        return cursor;
    const auto tool = activeTool();
    if (m_toolController->toolType() == 6 && tool && tool->smartMoveEnabled() && m_hoverObject)
        return cursorForKnobsOfGraphic(m_hoverObject, point);
    return {};
}

// There is no early exit, so the last match wins: within a shape a hot knob overrides a resize
// knob, which overrides the rotate knob, and a later object overrides an earlier one.
CanvasCursor ImageController::mouseCursorForSelectedObjectsAtPoint(const QPointF& point) const {
    const double tolerance = calculateKnobTolerance();
    CanvasCursor cursor;
    for (const auto& object : selectedObjectsAndSelectionGraphics()) {
        const auto shape = shapeOf(object);
        if (!shape)
            continue;
        if (shape->rotatable() &&
            ResizableKnobControl::legitimateKnobRectForPoint(shape->rotateKnob(), float(tolerance))
                .contains(point))
            cursor = CanvasCursor::rotateKnob();
        if (const CanvasCursor knob = cursorForKnobsOfGraphic(object, point); !knob.isNull())
            cursor = knob;
        if (const CanvasCursor hot = cursorForHotKnobsOfGraphic(object, point); !hot.isNull())
            cursor = hot;
    }
    return cursor;
}

CanvasCursor ImageController::cursorForKnobsOfGraphic(const ObjectRef& object,
                                                      const QPointF& point) const {
    const auto shape = shapeOf(object);
    if (!shape || !m_view)
        return {};
    for (const QPointF& knob : shape->knobs()) {
        // If the shape is not to be resized at this zoom, none of its knobs gives a cursor.
        if (shape->shouldIgnoreResizeWithZoom(m_view->zoomLevel(), m_view->knobRadiusTolerance()))
            return {};
        const QRectF rect = ResizableKnobControl::legitimateKnobRectForPoint(knob, knobTolerance());
        // The first knob that matches ends the search.
        if (rect.contains(point))
            return {shape->cursorImageNameForKnob(rect), ResizableKnobControl::knobCursorHotSpot()};
    }
    return {};
}

// Here the last matching hot knob is the one kept, though the cursor is the same for each knob of
// the shape.
CanvasCursor ImageController::cursorForHotKnobsOfGraphic(const ObjectRef& object,
                                                         const QPointF& point) const {
    const auto shape = shapeOf(object);
    if (!shape)
        return {};
    CanvasCursor cursor;
    for (const QPointF& knob : shape->hotKnobs())
        if (ResizableKnobControl::legitimateKnobRectForPoint(knob, knobTolerance()).contains(point))
            cursor = {shape->cursorForHotKnobs(), ResizableKnobControl::hotKnobCursorHotSpot()};
    return cursor;
}

void ImageController::invalidateCursorRects() {
    if (!isInAppendPointsMode() && m_view)
        m_view->invalidateCursorRects();
}

// Each stage that settles the cursor returns, so the order of the blocks ranks them: appending
// points, the hand cursors, leaving the visible area, the cut-out, the canvas edges, and then
// knobs and objects.
void ImageController::mouseMoved(const CanvasInputEvent& event) {
    passOn(event);
    if (isInAppendPointsMode()) {
        adjustLatestPolygonPointWithEvent(event);
        return;
    }
    // Returns before the hover refresh, so the hover object stays as it was during a pan.
    if (m_isSpaceBarDown || m_isPanning || event.isAlternatePressed()) {
        setCursor(currentCursor());
        return;
    }
    const QPointF p = event.location;
    // Runs before the visibility check, so the hover is brought up to date even when the pointer
    // has left the visible area, and before the knob lookup, which reads m_hoverObject.
    refreshDisplayForMouseLocation(p);
    if (!event.insideVisibleArea) {
        setCursor(CanvasCursor::arrow());
        return;
    }
    if (m_isTrackingCutout && m_cutoutMaskView) {
        m_cutoutMaskView->mouseMoved(event);
        setCursor(CanvasCursor{QStringLiteral("cross"), QPoint(8, 8)});
        return;
    }
    // The canvas edges' resize cursors come before every other.
    if (CanvasMaskView* mask = m_cropViewController ? nullptr : canvasMaskView()) {
        // Rectangle and zoom are handed over ahead of the question, so that the edges are judged
        // for the canvas as it is now. While a crop controller exists the mask is not asked.
        mask->setCanvasRect(canvasRect());
        if (m_view)
            mask->setZoomLevel(m_view->zoomLevel());
        if (const CanvasCursor edge = mask->cursorForLocation(p); !edge.isNull()) {
            setCursor(edge);
            return;
        }
    }
    CanvasCursor cursor = knobCursorForMouseLocation(p);
    if (cursor.isNull() && m_hoverObject && !shouldIgnoreGraphic(m_hoverObject))
        cursor = m_toolController->cursorForGraphic(m_hoverObject);
    const auto tool = activeTool();
    // Adding to the selection replaces even a knob's cursor found above.
    if (event.isAppending() && tool)
        cursor = tool->addToSelectionCursor();
    // Last resort when neither knob, hover object nor append mode gave a cursor.
    if (cursor.isNull())
        cursor = tool ? tool->cursor() : CanvasCursor::arrow();
    setCursor(cursor);
}
