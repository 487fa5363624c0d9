// The object selection, stacking order, alignment and deleting of the canvas controller.
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ObjectAlignmentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Undo/CanvasUndoSteps.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

using Platform::ObjectRef;

namespace {

// Gives null for a null object and for anything that is not a ShapeGraphic, so callers test the
// result instead of the type.
std::shared_ptr<ShapeGraphic> shapeOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

// Keeps the order of the input and drops objects that are not ResizableKnobControl, so the result
// can be shorter than the selection or empty.
ObjectAlignmentController::Objects controlsOf(const QList<ObjectRef>& objects) {
    ObjectAlignmentController::Objects controls;
    for (const auto& object : objects)
        if (auto control = std::dynamic_pointer_cast<ResizableKnobControl>(object))
            controls.append(std::move(control));
    return controls;
}

} // namespace

// Asks for a redraw of the knob areas, not of the object itself. Without a view there is no knob
// radius to measure with, and the call does nothing; the same holds for a null object.
void ImageController::redrawKnobs(const ObjectRef& object) {
    if (const auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get()); entry && m_view)
        redraw(entry->dirtyKnobRectsWithTolerance(float(m_view->knobRadiusTolerance())));
}

// Each child follows its parent directly. The walk goes one level deep, and a child that is itself
// selected appears twice, so callers must tolerate duplicates.
QList<ObjectRef> ImageController::selectedObjectsIncludingChildren() const {
    QList<ObjectRef> out;
    for (const auto& object : m_graphics->selectedObjects()) {
        out.append(object);
        if (const auto shape = shapeOf(object))
            for (const auto& child : shape->children())
                out.append(child);
    }
    return out;
}

QList<ObjectRef> ImageController::selectedObjectsAndSelectionGraphics() const {
    return selectedObjectsIncludingChildren() + m_selections;
}

// While points are being appended, the graphic added last gets handles even if it is not in the
// selection.
QList<ObjectRef> ImageController::objectsToRenderSelectionHandlesOn() const {
    QList<ObjectRef> out = m_graphics->selectedObjects();
    if (isInAppendPointsMode())
        out.append(m_lastGraphicAdded);
    return out;
}

QList<ObjectRef> ImageController::objectsIntersectingRect(const QRectF& rect) const {
    QList<ObjectRef> out;
    for (const auto& object : m_graphics->arrangedObjects())
        if (GraphicsHelpers::doesObjectIntersectBox(object, rect))
            out.append(object);
    return out;
}

// The pieces are gathered into their own list first, so the removal does not run while
// m_selections is being walked.
void ImageController::clearSmartMoveGraphicsFromSelection() {
    QList<ObjectRef> pieces;
    for (const auto& object : m_selections)
        if (dynamic_cast<SmartMoveGraphic*>(object.get()))
            pieces.append(object);
    if (!pieces.isEmpty())
        removeSelectionGraphics(pieces);
}

void ImageController::clearSmartMoveGraphicsOutsideOfPoint(const QPointF& point) {
    QList<ObjectRef> pieces;
    for (const auto& object : m_selections)
        if (const auto* piece = dynamic_cast<SmartMoveGraphic*>(object.get());
            piece && !piece->boundingBox().contains(point))
            pieces.append(object);
    if (!pieces.isEmpty())
        removeSelectionGraphics(pieces);
}

// Appending points blocks the whole call, so the graphic under construction is not deselected
// halfway through.
void ImageController::clearSelection() {
    if (isInAppendPointsMode())
        return;
    clearSmartMoveGraphicsFromSelection();
    clearSelectionIncludingSelectionGraphics(true);
}

// With false, the selection graphics and the pending selections stay, but the selected objects are
// still deselected.
void ImageController::clearSelectionIncludingSelectionGraphics(bool includingSelectionGraphics) {
    if (const auto tool = activeTool(); tool && tool->isSelectionTool())
        tool->setShowLowToleranceWarning(false);
    clearHoverObject();
    if (includingSelectionGraphics)
        m_toolController->dropPendingSelections();
    if (includingSelectionGraphics && !m_selections.isEmpty())
        removeSelectionGraphics(m_selections);
    // Children are passed along with their parents so that their editing ends too, and so that a
    // child whose deselect behaviour is 2 is removed.
    deselectAndRemoveGraphics(selectedObjectsIncludingChildren(), std::nullopt);
}

void ImageController::removeGraphicsFromSelection(const QList<ObjectRef>& objects) {
    deselectAndRemoveGraphics(objects, std::nullopt);
}

void ImageController::replaceSelectedGraphics(const QList<ObjectRef>& objects,
                                              const QList<ObjectRef>& selection) {
    deselectAndRemoveGraphics(objects, selection);
}

// The shared path for deselecting. A missing selection means that objects are taken out of the
// current one; a given list replaces it, and a given but empty list selects nothing. In both cases
// editing ends on every entry of objects, and shapes among them with deselect behaviour 2 leave
// the canvas.
void ImageController::deselectAndRemoveGraphics(const QList<ObjectRef>& objects,
                                                const std::optional<QList<ObjectRef>>& selection) {
    // The old selection has to be taken before the change, since the comparison below finds what
    // dropped out. With A and B selected before and B after, A alone is redrawn.
    const QList<ObjectRef> before = m_graphics->selectedObjects();
    if (selection)
        m_graphics->setSelectedObjects(*selection);
    else if (!objects.isEmpty())
        m_graphics->removeSelectedObjects(objects);
    // The knobs of what is no longer selected go.
    for (const auto& object : before)
        if (!m_graphics->selectedObjects().contains(object))
            redrawObject(object);
    // Shapes to remove are collected and removed in one call after the loop, once editing has
    // ended on all the objects.
    QList<ObjectRef> leaving;
    for (const auto& object : objects) {
        m_toolController->endEditingGraphic(object);
        if (const auto shape = shapeOf(object); shape && shape->deselectBehavior() == 2)
            leaving.append(object);
    }
    if (!leaving.isEmpty())
        removeGraphics(leaving);
}

void ImageController::addGraphicToSelection(const ObjectRef& object) {
    if (!object)
        return;
    // Works on a copy and adds the object if it is not there yet, so a repeated call leaves no
    // duplicate.
    QList<ObjectRef> selected = m_graphics->selectedObjects();
    if (!selected.contains(object))
        selected.append(object);
    m_graphics->setSelectedObjects(selected);
    invalidateCursorRects();
    redrawKnobs(object);
}

void ImageController::selectGraphic(const ObjectRef& object, const CanvasInputEvent& event) {
    // An appending event toggles the object. On empty canvas it changes nothing, so a missed click
    // does not lose a selection built up step by step.
    if (event.isAppending()) {
        if (!object)
            return;
        if (m_graphics->selectedObjects().contains(object))
            removeGraphicsFromSelection({object});
        else
            addGraphicToSelection(object);
        return;
    }
    // Pressing something already selected, a child of a selected shape or a selection graphic
    // leaves everything as it is, so a group of selected objects stays together.
    if (object && selectedObjectsAndSelectionGraphics().contains(object))
        return;
    clearSmartMoveGraphicsFromSelection();
    if (!m_selections.isEmpty())
        removeSelectionGraphics(m_selections);
    QList<ObjectRef> others = m_graphics->selectedObjects();
    // Objects in this list have their editing ended and may be removed from the canvas, so the one
    // about to be selected must not be among them.
    others.removeAll(object);
    // With A and B selected and C pressed, A and B are deselected and C becomes the selection. A
    // null object passes an empty list and so clears it.
    replaceSelectedGraphics(others, object ? QList<ObjectRef>{object} : QList<ObjectRef>{});
    if (!object)
        return;
    if (const auto tool = m_toolController->toolForGraphic(object))
        tool->setSelected(true);
    redrawKnobs(object);
}

// Sets the selection directly, without ending edits or removing shapes on deselect. Returns true
// if the rectangle meets an object, even one that was selected before.
bool ImageController::selectGraphicsInRect(const QRectF& rect, bool addToCurrentSelection) {
    const QList<ObjectRef> hits = objectsIntersectingRect(rect);
    // The knobs of the old selection are redrawn before it changes, because afterwards the list no
    // longer names the objects that dropped out.
    for (const auto& object : m_graphics->selectedObjects())
        redrawKnobs(object);
    if (addToCurrentSelection) {
        QList<ObjectRef> selected = m_graphics->selectedObjects();
        for (const auto& hit : hits)
            if (!selected.contains(hit))
                selected.append(hit);
        m_graphics->setSelectedObjects(selected);
    } else {
        m_graphics->setSelectedObjects(hits);
    }
    for (const auto& hit : hits)
        redrawKnobs(hit);
    return !hits.isEmpty();
}

void ImageController::selectAll() {
    clearSelection();
    if (!m_document)
        return;
    const QSizeF size = canvasSize();
    auto area = std::make_shared<SelectionGraphic>();
    // Two opposite corners describe the area: an 800 by 600 canvas gives (0, 0) and (800, 600).
    area->setPoints({QPointF(0, 0), QPointF(size.width(), size.height())});
    area->setSrcRect(canvasRect());
    area->setSrcPath(area->pathForRect(canvasRect()));
    addGraphicAndAddToSelected(area);
    // Runs last and replaces the object selection, which therefore ends as exactly the objects
    // meeting the canvas.
    selectGraphicsInRect(canvasRect(), false);
}

void ImageController::endEditingOnSelectedObjects() {
    for (const auto& object : m_graphics->selectedObjects())
        m_toolController->endEditingGraphic(object);
}

void ImageController::deleteSelection() {
    // A click just before acts on what it selects.
    m_toolController->finishPendingSelections();
    clearHoverObject();
    endEditingOnSelectedObjects();
    removeGraphics(m_graphics->selectedObjects());
    // addImageGraphicsCreatedFromDeletingSelections: each hole filled, a piece's detected
    // objects leaving their list.
    const QList<ObjectRef> areas = m_selections;
    // The loop runs over a copy, so it stays valid if filling an area changes m_selections. The
    // areas are filled before they are removed below.
    for (const auto& area : areas) {
        m_toolController->autoFillTheGraphicForSelection(area);
        if (const auto piece = std::dynamic_pointer_cast<SmartMoveGraphic>(area))
            removeEUIObjectsFromSmartGraphic(piece);
    }
    if (!m_selections.isEmpty())
        removeSelectionGraphics(m_selections);
    m_selectionModified = false;
    invalidateCursorRects();
}

// Stacking order.

void ImageController::arrangeGraphic(const ObjectRef& object, int index) {
    // The index counts positions in the list without the object, as it is taken out first. Moving
    // A in A, B, C to index 1 gives B, A, C.
    removeGraphic(object);
    insertGraphic(object, index);
}

// The end of the arranged list is the top. The limit is the lowest position still blocked: an
// object that cannot rise sets it to its own place, so selected neighbours do not swap.
void ImageController::moveUpInZOrderToTop(bool toTop) {
    const QList<ObjectRef> selection = m_graphics->selectedObjects();
    const int count = int(m_graphics->arrangedObjects().size());
    int limit = count;
    QList<ObjectRef> order = selection;
    // For single steps the last selected goes first. In A, B, C, D with B and C selected, C moves
    // to 3, then B to 2, giving A, D, B, C. With C and D selected, D is stopped at 3, which stops
    // C too.
    if (!toTop)
        std::reverse(order.begin(), order.end());
    for (const auto& object : order) {
        const int current = int(m_graphics->arrangedObjects().indexOf(object));
        const int target = toTop ? count - 1 : current + 1;
        if (target < limit)
            arrangeGraphic(object, target);
        else
            limit = current;
    }
    // Arranging removes and reinserts objects, so the selection taken at the start is set again.
    m_graphics->setSelectedObjects(selection);
}

void ImageController::moveDownInZOrderToBottom(bool toBottom) {
    const QList<ObjectRef> selection = m_graphics->selectedObjects();
    int limit = -1;
    QList<ObjectRef> order = selection;
    // Each object goes to index 0 and pushes the earlier ones up, so the reversed order keeps the
    // selection's own order. With C and D selected in A, B, C, D, D goes first and the result is
    // C, D, A, B.
    if (toBottom)
        std::reverse(order.begin(), order.end());
    for (const auto& object : order) {
        const int current = int(m_graphics->arrangedObjects().indexOf(object));
        const int target = toBottom ? 0 : current - 1;
        if (limit < target)
            arrangeGraphic(object, target);
        else
            limit = current;
    }
    m_graphics->setSelectedObjects(selection);
}

// Finds a place just above the topmost object with a larger bounding box, so that smaller objects
// are not covered by larger ones. Areas of 900, 400 and 100 from the bottom up put an object of
// 200 at index 2. Equal areas do not count as larger, and 0 is returned if none is.
int ImageController::findGraphicZOrderPosition(const ObjectRef& object) const {
    auto area = [](const ObjectRef& o) -> quint64 {
        const auto shape = shapeOf(o);
        if (!shape)
            return 0;
        const QRectF box = shape->boundingBox();
        const double a = box.width() * box.height();
        // The fraction is cut off, so areas below 1 count as 0, like objects that are not shapes.
        return a > 0 ? quint64(a) : 0;
    };
    const quint64 mine = area(object);
    const QList<ObjectRef> list = m_graphics->arrangedObjects();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (area(list[i]) > mine)
            return int(i + 1);
    return 0;
}

void ImageController::moveFlatObject(const ObjectRef& object, int position) {
    if (!m_document)
        return;
    QList<ObjectRef> flat = m_document->flattenedObjects();
    const qsizetype from = flat.indexOf(object);
    // A position outside the list or an object that is not in it ends the call before anything
    // changes or an undo step is registered.
    if (position < 0 || position >= flat.size() || from < 0)
        return;
    flat.move(from, position);
    m_document->setFlattenedObjects(flat);
    syncGraphicsContent();
    // The undo step gets the old index, which is what it takes to put the object back.
    registerStep(std::make_unique<RestackObjectStep>(weakSelf(), object, int(from)));
}

// True means that the action was known and its method ran, not that anything changed. The names
// must match exactly, including the closing colon.
bool ImageController::performObjectCommand(const QString& action) {
    static const QHash<QString, void (ImageController::*)()> commands = {
        {QStringLiteral("delete:"), &ImageController::deleteSelection},
        {QStringLiteral("moveGraphicToTop:"), &ImageController::moveGraphicToTop},
        {QStringLiteral("moveGraphicUp:"), &ImageController::moveGraphicUp},
        {QStringLiteral("moveGraphicDown:"), &ImageController::moveGraphicDown},
        {QStringLiteral("moveGraphicToBottom:"), &ImageController::moveGraphicToBottom},
        {QStringLiteral("alignHorizontalLeft:"), &ImageController::alignHorizontalLeft},
        {QStringLiteral("alignHorizontalCenter:"), &ImageController::alignHorizontalCenter},
        {QStringLiteral("alignHorizontalRight:"), &ImageController::alignHorizontalRight},
        {QStringLiteral("alignHorizontalEvenly:"), &ImageController::alignHorizontalEvenly},
        {QStringLiteral("alignVerticalTop:"), &ImageController::alignVerticalTop},
        {QStringLiteral("alignVerticalMiddle:"), &ImageController::alignVerticalMiddle},
        {QStringLiteral("alignVerticalBottom:"), &ImageController::alignVerticalBottom},
        {QStringLiteral("alignVerticalEvenly:"), &ImageController::alignVerticalEvenly},
        {QStringLiteral("clearSelection:"), &ImageController::clearSelection},
        {QStringLiteral("toggleCanvasSnapping:"), &ImageController::toggleCanvasSnapping},
        {QStringLiteral("flattenAll:"), &ImageController::flattenAll},
        {QStringLiteral("selectAll:"), &ImageController::selectAll},
    };
    const auto command = commands.constFind(action);
    if (command == commands.cend())
        return false;
    (this->*(*command))();
    return true;
}

// Alignment.

#define VISTREL_ALIGN(name)                                                                        \
    void ImageController::name() {                                                                 \
        endEditingOnSelectedObjects();                                                             \
        ObjectAlignmentController::name(controlsOf(m_graphics->selectedObjects()), canvasRect());  \
    }
// Each of these methods ends editing on the selected objects before it passes them and the canvas
// rectangle on, so alignment starts from finished edits.
VISTREL_ALIGN(alignHorizontalLeft)
VISTREL_ALIGN(alignHorizontalCenter)
VISTREL_ALIGN(alignHorizontalRight)
VISTREL_ALIGN(alignHorizontalEvenly)
VISTREL_ALIGN(alignVerticalTop)
VISTREL_ALIGN(alignVerticalMiddle)
VISTREL_ALIGN(alignVerticalBottom)
VISTREL_ALIGN(alignVerticalEvenly)
#undef VISTREL_ALIGN

std::shared_ptr<Platform::DispatchQueue> ImageController::visionQueue() {
    // The queue and its quit handler are set up together on the first call, so later calls do not
    // connect a second handler.
    if (!m_visionQueue) {
        m_visionQueue = Platform::DispatchQueue::makeSerial(QStringLiteral("selectionQueue"));
        // A job still running when the editor quits is cancelled and waited for while the
        // application lives: finishing later, it would report to a main queue that is gone
        // and run on in the program's teardown.
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit,
                             [queue = std::weak_ptr<Platform::DispatchQueue>(m_visionQueue),
                              vision = std::weak_ptr<KRVVision>(sharedVisorix())] {
                                 // Cancelling comes before waiting, so the wait below need not
                                 // last for the full length of a running job. The weak pointers
                                 // let the handler outlive this controller without keeping the
                                 // queue or the vision object alive.
                                 if (const auto facade = vision.lock())
                                     facade->cancelKRVVOperation();
                                 // A serial queue runs its blocks in order, so this empty one
                                 // returns after the jobs queued before it have ended.
                                 if (const auto serial = queue.lock())
                                     serial->sync([] {});
                             });
    }
    return m_visionQueue;
}
