/*
 * Turns a press, its drags and its release into changes of an object's knobs, of whole objects, of
 * a freehand selection or of the canvas rectangle. The base class converts the event location and
 * passes it to the subclass's apply; a release applies its position too, marks the gesture
 * finished, tells the controller and then runs finish. Subclasses remember the last point they
 * acted on and skip steps that are too small. Knob drags and moves suspend undo registration in
 * their constructors, and their finish must resume it before it registers the old knobs. The
 * completion callback is the last thing finish runs.
 */
#include "QuorbitEditor/EditorCanvas/Tools/ToolGestures.h"

#include <algorithm>

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/PixelInfoController.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Utilities/EventAdditions.h"

#include <cmath>

namespace {

// Gives null for an object of another class, so callers test the result before using it.
std::shared_ptr<ShapeGraphic> shapeOf(const Platform::ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

// The whole-unit part of a movement, computed as the integers the loops compare.
qint64 wholeUnits(double from, double to) {
    // Truncates the difference towards zero, not the two coordinates: 10.2 to 11.1 gives 0 and
    // 10.2 to 8.9 gives -1, while 10.9 to 11.1 gives 0 although an integer lies between them.
    return qint64(std::trunc(to - from));
}

} // namespace

void ToolGesture::drag(const CanvasInputEvent& event) {
    if (m_finished)
        return;
    // Stored before apply, so that code reached from it which asks the controller for the
    // modifiers gets those of this event.
    m_controller.setCurrentModifierFlags(event.modifierFlags);
    apply(event, ToolController::getConvertedEventLocation(event.location));
    // A drag beyond the visible area brings the canvas along.
    if (const auto canvas = m_controller.imageController())
        canvas->autoscroll(event);
}

void ToolGesture::up(const CanvasInputEvent& event) {
    if (m_finished)
        return;
    m_controller.setCurrentModifierFlags(event.modifierFlags);
    apply(event, ToolController::getConvertedEventLocation(event.location));
    // Set before the two calls below, so a drag or release that arrives while they run returns at
    // once and nothing is applied or completed twice.
    m_finished = true;
    // Ended before its completion runs, so the completion may start the next gesture.
    m_controller.gestureEnded(this);
    // Still a member call that reads the gesture's fields, so the controller must keep this object
    // alive beyond gestureEnded, until up has returned.
    finish(&event);
}

void ToolGesture::suspendUndo() {
    const auto canvas = m_controller.imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr) {
        undo->disableUndoRegistration();
        // Set only when a manager was found and told to stop, so resumeUndo never enables
        // registration that this gesture did not disable.
        m_undoSuspended = true;
    }
}

void ToolGesture::resumeUndo() {
    if (!m_undoSuspended)
        return;
    // Cleared first, which makes a second call do nothing and keeps disable and enable paired.
    m_undoSuspended = false;
    const auto canvas = m_controller.imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr)
        undo->enableUndoRegistration();
}

// Call it after resumeUndo: while registration is disabled the step would not be recorded.
void ToolGesture::registerKnobsStep(
    const QList<std::pair<std::shared_ptr<ShapeGraphic>, QVariantMap>>& knobs) {
    if (const auto canvas = m_controller.imageController())
        canvas->registerKnobsUndoStep(knobs);
}

// Knob drags.

std::unique_ptr<ModifyGesture> ModifyGesture::start(ToolController& controller,
                                                    const QPointF& point,
                                                    const std::shared_ptr<ShapeGraphic>& object,
                                                    bool needsDrawer, bool registersUndo,
                                                    std::function<void(bool)> done) {
    if (!object)
        return nullptr;
    // The object is its own reference here, so its proportions at the press become the original
    // ratio before a knob moves.
    object->setOriginalAspectRatioWithGraphic(*object);
    const auto canvas = controller.imageController();
    const double knobTolerance =
        controller.editorImageView() ? controller.editorImageView()->knobRadiusTolerance() : 5.0;
    // The knob radius is multiplied by the document scale: a radius of 5 at scale 2 searches
    // within 10 around the point. Without a view the radius is 5, without a document the scale is
    // 1.
    const double scale = canvas && canvas->document() ? canvas->document()->scale() : 1.0;
    const float tolerance = float(knobTolerance * scale);
    const ResizableKnobControl::KnobMover knob =
        object->grabKnobModifierUnderPoint(point, tolerance);
    // A miss leaves before the constructor runs, so undo registration stays on and the callback is
    // never called; the caller can try another gesture with the same press.
    if (!knob)
        return nullptr;
    auto gesture = std::make_unique<ModifyGesture>(controller, point, object, knob, needsDrawer,
                                                   registersUndo, std::move(done));
    // Asked with the same point and tolerance as the hit test, so the answer concerns the knob
    // just grabbed. It is stored before the caller can feed the first drag.
    gesture->m_snapKnob = object->isSnappingSupportedForKnobUnderPoint(point, tolerance);
    return gesture;
}

// The object parameter is moved from in the initializer list, so the tool lookup reads m_object
// instead. That relies on m_object being declared before m_objectTool in the class.
ModifyGesture::ModifyGesture(ToolController& controller, const QPointF& point,
                             std::shared_ptr<ShapeGraphic> object,
                             ResizableKnobControl::KnobMover knob, bool needsDrawer,
                             bool registersUndo, std::function<void(bool)> done)
    : ToolGesture(controller), m_start(point), m_last(point), m_object(std::move(object)),
      m_knob(knob), m_drawTool(controller.currentBaseTool()),
      m_objectTool(controller.baseToolForGraphic(m_object)), m_needsDrawer(needsDrawer),
      m_registersUndo(registersUndo), m_done(std::move(done)) {
    // Recorded before the tool or a drag touches the object, so the undo step restores the state
    // at the press.
    m_knobsBefore = m_object->undoableKnobs();
    suspendUndo();
    controller.setCurrentShapeGraphic(m_object);
    if (m_objectTool)
        m_objectTool->startModifyingGraphic(m_object);
    // The dragged object is left out, since it would otherwise snap to its own edges.
    QList<Platform::ObjectRef> exclude{m_object};
    const auto canvas = controller.imageController();
    QList<Platform::ObjectRef> snapTo =
        canvas ? canvas->snappableObjectsMinus(exclude) : QList<Platform::ObjectRef>();
    // New points of a point-by-point object snap to its own earlier points.
    if (m_object->shouldAppendPointsWhenDrawing())
        snapTo.append(m_object->copy());
    controller.setGraphicsToSnapTo(std::move(snapTo));
}

void ModifyGesture::apply(const CanvasInputEvent& event, const QPointF& c) {
    // A step counts when at least one axis has moved a whole unit. m_last holds the snapped point,
    // so with the pointer at 103 and a snap to 100 the next event at 103 still differs by 3 and is
    // applied again.
    if (wholeUnits(m_last.x(), c.x()) == 0 && wholeUnits(m_last.y(), c.y()) == 0)
        return;
    const auto canvas = m_controller.imageController();
    const int threshold = m_drawTool ? m_drawTool->pixelThreshold() : 2;
    // Measured from the press, and one axis is enough: with a threshold of 2, a pointer 3 to the
    // right and 0 down qualifies.
    if (m_needsDrawer &&
        (std::abs(c.x() - m_start.x()) >= threshold || std::abs(c.y() - m_start.y()) >= threshold))
        m_controller.setupTempDrawerForGraphic(m_object);
    // Reported here with the old geometry and at the end with the new one, so both the area left
    // and the area entered can be redrawn.
    if (canvas)
        canvas->objectChanged(m_object);
    QPointF q = c;
    if (m_object->shouldSnapOnDraw() && m_snapKnob)
        q = m_controller.adjustCurrentPointForSnapping(c, m_last, m_controller.graphicsToSnapTo());
    m_last = q;
    if (m_objectTool)
        m_objectTool->modifyGraphic(m_object, m_knob, q, event);
    else
        ((*m_object).*m_knob)(q, event.modifierFlags);
    m_changed = true;
    showReadout();
    // The cast brings the ShapeGraphic method to the base's mover type, so that the two member
    // pointers can be compared.
    if (m_knob ==
            static_cast<ResizableKnobControl::KnobMover>(&ShapeGraphic::moveControlPointToPoint) &&
        m_objectTool) {
        // New objects of the tool keep the curvature.
        if (const auto stored = m_objectTool->storedObject()) {
            stored->setControlPoint(m_object->controlPoint());
            m_objectTool->saveSettings();
        }
    }
    if (canvas)
        canvas->objectChanged(m_object);
}

void ModifyGesture::showReadout() {
    const auto canvas = m_controller.imageController();
    auto* view = canvas ? dynamic_cast<EditorImageView*>(canvas->editorImageView()) : nullptr;
    if (!view)
        return;
    // Created at the first applied step, so a press and release on the same spot opens no readout.
    // A missing document or a scale of 0 or less counts as 1.
    if (!m_readout) {
        const double scale = canvas->document() && canvas->document()->scale() > 0
                                 ? canvas->document()->scale()
                                 : 1.0;
        m_readout = PixelInfoController::controllerWithParentWindow(view->window(), scale);
    }
    m_readout->showWithSize(m_object->boundingBox().size());
}

// Defined here, where PixelInfoController is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ModifyGesture::~ModifyGesture() = default;

void ModifyGesture::finish(const CanvasInputEvent* lastEvent) {
    if (m_readout) {
        m_readout->close();
        m_readout.reset();
    }
    m_controller.turnOffSnapLines();
    m_controller.setGraphicsToSnapTo({});
    bool answer = false;
    // A box still equal to the empty one at the origin means that nothing was drawn: the tool's
    // end call is skipped and the callback gets false. Position counts in the comparison, so an
    // empty box at (40, 30) passes.
    if (m_object->boundingBox() != QRectF(0, 0, 0, 0)) {
        if (m_objectTool)
            m_objectTool->endModifyingGraphic(m_object, lastEvent);
        m_controller.clearTempDrawer();
        answer = true;
    }
    // Must come before the step below, which needs registration to be on again.
    resumeUndo();
    if (answer && m_changed && m_registersUndo)
        registerKnobsStep({{m_object, m_knobsBefore}});
    if (m_done)
        m_done(answer);
}

// Moves.

MoveGesture::MoveGesture(ToolController& controller, const QPointF& point,
                         QList<Platform::ObjectRef> objects, bool needsDrawer, bool mustDrag,
                         bool registersUndo, std::function<void(bool)> done)
    : ToolGesture(controller), m_start(point), m_last(point), m_objects(std::move(objects)),
      m_drawTool(controller.currentBaseTool()), m_needsDrawer(needsDrawer),
      m_registersUndo(registersUndo), m_done(std::move(done)) {
    // Holds the positions at the press. liftSelections replaces these records when a selection is
    // among the objects.
    for (const auto& object : m_objects)
        if (const auto shape = shapeOf(object))
            m_knobsBefore.append({shape, shape->undoableKnobs()});
    suspendUndo();
    // value(0) gives a null reference for an empty list instead of failing. Until the first step
    // this object also supplies the friction that apply reads.
    controller.setCurrentShapeGraphic(m_objects.value(0));
    // With mustDrag the drawer waits until apply sees the pointer pass the threshold.
    if (needsDrawer && !mustDrag)
        controller.setupTempDrawerForGraphic(m_objects.value(0));
}

void MoveGesture::apply(const CanvasInputEvent& event, const QPointF& c) {
    const qint64 dx = wholeUnits(m_last.x(), c.x());
    const qint64 dy = wholeUnits(m_last.y(), c.y());
    const auto proxyOrFirst = shapeOf(m_controller.currentShapeGraphic());
    const double friction = proxyOrFirst ? proxyOrFirst->moveGraphicFriction() : 0.75;
    // Compares the squared distance with the friction: at 0.75 a single unit on one axis is enough
    // (1 > 0.75), while at 4 a step of (2, 0) is refused and (2, 1), giving 5, is taken.
    if (!(double(dx * dx + dy * dy) > friction))
        return;
    const auto canvas = m_controller.imageController();
    if (m_first) {
        // Comes first because it may replace m_objects: the snap list and the proxy's bounds below
        // must be built from the lifted objects.
        liftSelections();
        m_controller.setGraphicsToSnapTo(canvas ? canvas->snappableObjectsMinus(m_objects)
                                                : QList<Platform::ObjectRef>());
        // One shape spanning the union of all bounds stands in as the current graphic, and later
        // steps take their friction from it.
        auto proxy = ResizableKnobControl::controlWithBoundingBox<ShapeGraphic>(
            ToolController::unionOfGraphicsBounds(m_objects));
        proxy->setStrokeWidth(0);
        m_controller.setCurrentShapeGraphic(proxy);
    }
    const int threshold = m_drawTool ? m_drawTool->pixelThreshold() : 2;
    if (m_needsDrawer &&
        (std::abs(c.x() - m_start.x()) >= threshold || std::abs(c.y() - m_start.y()) >= threshold))
        m_controller.setupTempDrawerForGraphic(m_objects.value(0));
    // Constrained against the press and not the last point, so Shift holds the whole move to one
    // line even when it is pressed midway.
    const QPointF constrained =
        VistrelHelpers::adjustCurrentPoint(c, m_start, event.isShiftPressed());
    const QPointF step =
        m_controller.adjustCurrentDeltaForSnapping(constrained - m_last, event, m_objects);
    // Objects of the document are redrawn through its observation of their points.
    for (const auto& object : m_objects)
        if (const auto shape = shapeOf(object))
            shape->moveBy(step);
    // Sums what the objects really moved, while m_last keeps the pointer without the snap
    // correction: from 100 to 104 with a snapped step of 6, m_total grows by 6 and m_last becomes
    // 104.
    m_total += step;
    m_moved = true;
    m_first = false;
    m_last = constrained;
}

MoveGesture::~MoveGesture() {
    // A gesture destroyed before its release would otherwise leave the undo group open and event
    // grouping off. After finish this does nothing.
    closeLiftGroup();
}

void MoveGesture::liftSelections() {
    const bool hasSelection =
        std::any_of(m_objects.begin(), m_objects.end(), [](const Platform::ObjectRef& o) {
            return dynamic_cast<const SelectionGraphic*>(o.get()) != nullptr;
        });
    const auto canvas = m_controller.imageController();
    Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
    // Event grouping would close the lift's step with this drag event and leave the move
    // for a second step; an explicit group spans the gesture instead.
    if (hasSelection && m_registersUndo && undo && undo->groupingLevel() == 0) {
        m_restoreGroupsByEvent = undo->groupsByEvent();
        undo->setGroupsByEvent(false);
        undo->beginUndoGrouping();
        m_liftGroupOpen = true;
    }
    m_objects = m_controller.addAndReturnImageGraphicsCreatedFromMovingSelections(m_objects);
    if (!hasSelection)
        return;
    // The old records belong to the selections that were lifted. They are taken anew from the
    // image objects before the first moveBy, so they hold the positions before the move.
    m_knobsBefore.clear();
    for (const auto& object : m_objects)
        if (const auto shape = shapeOf(object))
            m_knobsBefore.append({shape, shape->undoableKnobs()});
}

void MoveGesture::closeLiftGroup() {
    if (!m_liftGroupOpen)
        return;
    m_liftGroupOpen = false;
    const auto canvas = m_controller.imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr) {
        // The explicit group is ended before event grouping returns to its earlier setting, the
        // reverse of the order in which it was opened.
        undo->endUndoGrouping();
        undo->setGroupsByEvent(m_restoreGroupsByEvent);
    }
}

void MoveGesture::finish(const CanvasInputEvent* lastEvent) {
    m_controller.turnOffSnapLines();
    m_controller.setGraphicsToSnapTo({});
    const auto canvas = m_controller.imageController();
    for (const auto& object : m_objects) {
        const auto shape = shapeOf(object);
        if (!shape)
            continue;
        if (shape->needsEndModfiyingGraphic())
            if (BaseTool* tool = m_controller.baseToolForGraphic(object))
                tool->endModifyingGraphic(shape, lastEvent);
        if (canvas)
            canvas->objectChanged(object);
    }
    m_controller.clearTempDrawer();
    resumeUndo();
    // Must run while the lift's group is still open, or the move would become a second undo step.
    if (m_moved && m_registersUndo)
        registerKnobsStep(m_knobsBefore);
    // Detected objects inside a moved image object go with it.
    if (m_moved && canvas)
        for (const auto& object : m_objects)
            canvas->translatePotentialSmartObjects(object, m_total);
    // Closed before the callback, which may start another gesture that needs its own grouping.
    closeLiftGroup();
    if (m_done)
        m_done(m_moved);
}

// Freehand selections.

LassoGesture::LassoGesture(ToolController& controller, std::shared_ptr<SelectionGraphic> selection,
                           const QPointF& point, std::function<void(bool)> done)
    : ToolGesture(controller), m_selection(std::move(selection)), m_done(std::move(done)) {
    const auto canvas = controller.imageController();
    m_last = canvas ? canvas->newPointConstrainedToCanvas(point) : point;
    // The path needs this starting point: a QPainterPath without one would draw its first line
    // from (0, 0).
    m_path.moveTo(m_last);
    m_selection->setSelectionShape(SelectionGraphic::LassoShape);
    m_selection->setSrcPath(Platform::BezierPath(m_path));
    controller.setCurrentShapeGraphic(m_selection);
    if (BaseTool* tool = controller.baseToolForGraphic(m_selection))
        tool->startModifyingGraphic(m_selection);
}

void LassoGesture::apply(const CanvasInputEvent& event, const QPointF& location) {
    (void)event;
    const auto canvas = m_controller.imageController();
    const QPointF c = canvas ? canvas->newPointConstrainedToCanvas(location) : location;
    // Both points are constrained, so while the pointer wanders outside and its constrained point
    // stands still, no points are added.
    if (wholeUnits(m_last.x(), c.x()) == 0 && wholeUnits(m_last.y(), c.y()) == 0)
        return;
    m_path.lineTo(c);
    m_selection->setSrcPath(Platform::BezierPath(m_path));
    if (canvas)
        canvas->objectChanged(m_selection);
    m_last = c;
}

void LassoGesture::finish(const CanvasInputEvent* lastEvent) {
    (void)lastEvent;
    m_path.closeSubpath();
    Platform::BezierPath outline(m_path);
    // Under this rule an area that the outline encloses twice lies outside the selection.
    outline.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    const QRectF bounds = outline.bounds();
    // Bounds at (10, 20) with size 30 by 40 give the points (10, 20) and (40, 60).
    m_selection->setPoints(
        {bounds.topLeft(), bounds.topLeft() + QPointF(bounds.width(), bounds.height())});
    m_selection->setSrcPath(outline);
    m_selection->setSrcRect(bounds);
    m_controller.clearTempDrawer();
    if (m_done)
        m_done(true);
}

// Canvas resizes.

CanvasResizeGesture::CanvasResizeGesture(ToolController& controller, CanvasMaskView& mask, int knob,
                                         const QPointF& point, std::function<void(bool)> done)
    : ToolGesture(controller), m_mask(mask), m_knob(knob), m_startRect(mask.boundingBox()),
      m_start(std::round(point.x()), std::round(point.y())), m_last(m_start),
      m_done(std::move(done)) {}

void CanvasResizeGesture::apply(const CanvasInputEvent& event, const QPointF& location) {
    (void)event;
    // The press was rounded the same way, so the offset is whole: a press at 10.4 and a pointer at
    // 13.6 give 14 - 10 = 4.
    const QPointF q(std::round(location.x()), std::round(location.y()));
    // Less than a whole point moved changes nothing.
    if (wholeUnits(m_last.x(), q.x()) == 0 && wholeUnits(m_last.y(), q.y()) == 0)
        return;
    m_last = q;
    // Computed from the rectangle at the press and the total offset, so steps do not add up errors
    // and returning to the press restores the first rectangle.
    m_rect = CanvasMaskView::resized(m_startRect, m_knob, q - m_start);
    m_mask.setLiveRect(m_rect, q);
}

void CanvasResizeGesture::finish(const CanvasInputEvent* lastEvent) {
    (void)lastEvent;
    m_mask.setLiveRect(std::nullopt);
    const auto canvas = m_controller.imageController();
    // m_rect is empty when no step was applied. Then, or when the drag ended on the present
    // rectangle, the canvas is not set and the callback gets false.
    const bool changed = canvas && m_rect && *m_rect != canvas->canvasRect();
    if (changed)
        canvas->setCanvasRect(*m_rect);
    if (m_done)
        m_done(changed);
}
