/*
 * Keeps the canvas's detected objects in area order and answers which of them lies under a point.
 * Hit tests read a parallel array of rectangles rather than the objects, so each method that
 * changes or moves the list ends by rebuilding that array. A successful hit test also records the
 * object it found, and the temporary piece is then built from that record. Transfers change either
 * the canvas list or the list held by a piece's parent, then register a step so that the change
 * can be undone.
 */
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"

#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"
#include "QuorbitEditor/EditorCanvas/Undo/CanvasUndoSteps.h"

#include <algorithm>

namespace {

// Unlike QRectF::contains, the far edges are outside: with x 0 and width 10, x 0 hits and x 10
// misses. A rectangle with no width or no height therefore contains no point.
bool containsPoint(const QRectF& rect, const QPointF& point) {
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
           point.y() < rect.y() + rect.height();
}

void removeByIdentity(QList<EUIObjectRef>& list, const QList<EUIObjectRef>& objects) {
    list.removeIf([&objects](const EUIObjectRef& object) { return objects.contains(object); });
}

} // namespace

double SmartMoveManager::areaOf(const EUIObject& object) {
    const QRectF rect = object.rect();
    return rect.width() * rect.height();
}

// Null entries are dropped here, which lets the sort and the later loops over m_canvas dereference
// without checking. The current object is left as it was.
void SmartMoveManager::overwriteCanvasObjectsWithArray(
    const std::optional<QList<EUIObjectRef>>& objects) {
    if (!objects) {
        m_canvas.reset();
        m_rects.clear();
        return;
    }
    QList<EUIObjectRef> sorted;
    for (const EUIObjectRef& object : *objects)
        if (object)
            sorted.append(object);
    // Stability matters for ties: equal areas keep the caller's order, and the hit test prefers
    // the later one.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const EUIObjectRef& a, const EUIObjectRef& b) { return areaOf(*a) < areaOf(*b); });
    m_canvas = sorted;
    refreshRects();
}

void SmartMoveManager::addToCanvasObjectsFromArray(const QList<EUIObjectRef>& objects) {
    if (!m_canvas)
        return;
    for (const EUIObjectRef& object : objects) {
        if (!object)
            continue;
        const double area = areaOf(*object);
        // The search runs again for each object because the previous insertion moved the
        // positions. lower_bound stops before equal areas: adding 9 to areas 4, 9, 9, 16 inserts
        // at index 1, so the newcomer loses a tie with the two already there.
        const auto at = std::lower_bound(
            m_canvas->begin(), m_canvas->end(), area,
            [](const EUIObjectRef& a, double value) { return areaOf(*a) < value; });
        m_canvas->insert(at, object);
    }
    refreshRects();
}

void SmartMoveManager::removeCanvasObjectsFromArray(const QList<EUIObjectRef>& objects) {
    if (m_canvas)
        removeByIdentity(*m_canvas, objects);
    refreshRects();
}

void SmartMoveManager::shiftCanvasByVector(const QPointF& vector) {
    if (!m_canvas)
        return;
    // The objects themselves are moved, which leaves m_rects stale until the refresh below.
    for (const EUIObjectRef& object : *m_canvas)
        object->movedBy(vector);
    refreshRects();
}

std::shared_ptr<SmartMoveGraphic>
SmartMoveManager::generateTemporaryGraphicFromCanvasEUIObjectsAtPoint(const QPointF& point) {
    return generateTemporaryGraphicAtPoint(point, m_canvas);
}

std::shared_ptr<SmartMoveGraphic>
SmartMoveManager::generateTemporaryGraphicAtPoint(const QPointF& point,
                                                  const std::optional<QList<EUIObjectRef>>& list) {
    if (!list)
        return nullptr;
    const QRectF rect = findSmallestRectAtPoint(point, *list);
    // A hit has a positive width and height, so a null rectangle can only mean that nothing was
    // found.
    if (rect.isNull())
        return nullptr;
    // Must follow findSmallestRectAtPoint, which has just set m_current to the object whose text
    // flag is read here.
    return SmartMoveGraphic::pieceWithRect(rect, m_current && m_current->containsText());
}

void SmartMoveManager::refreshRects() {
    m_rects.clear();
    if (!m_canvas)
        return;
    m_rects.reserve(m_canvas->size());
    for (const EUIObjectRef& object : *m_canvas)
        m_rects.append(object->rect());
}

QRectF SmartMoveManager::findSmallestRectAtPoint(const QPointF& point,
                                                 const QList<EUIObjectRef>& list) {
    // Qt lists share their data when copied, so equal data pointers recognise the canvas list even
    // when it arrives as a copy. The size check keeps the indexes of list and m_rects in step.
    if (m_canvas && list.constData() == m_canvas->constData() && list.size() == m_rects.size())
        return smallestAmong(point, list, m_rects);
    QVector<QRectF> rects;
    rects.reserve(list.size());
    // A null object still gets a placeholder, so that rects[i] stays the rectangle of list[i].
    for (const EUIObjectRef& object : list)
        rects.append(object ? object->rect() : QRectF());
    return smallestAmong(point, list, rects);
}

QRectF SmartMoveManager::smallestAmong(const QPointF& point, const QList<EUIObjectRef>& list,
                                       const QVector<QRectF>& rects) {
    qsizetype best = -1;
    double bestArea = 0;
    // The whole list is scanned because a list passed in need not be sorted.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QRectF& rect = rects[i];
        if (!list[i] || !containsPoint(rect, point))
            continue;
        const double area = rect.width() * rect.height();
        if (best < 0 || area <= bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best < 0)
        return QRectF();
    m_current = list[best];
    return rects[best];
}

QList<std::shared_ptr<ResizableKnobControl>> SmartMoveManager::snappableObjects() const {
    QList<std::shared_ptr<ResizableKnobControl>> controls;
    if (m_canvas)
        for (const EUIObjectRef& object : *m_canvas)
            controls.append(ResizableKnobControl::controlWithBoundingBox(object->rect()));
    return controls;
}

std::optional<QList<EUIObjectRef>>
SmartMoveManager::parentListOfObjectsForGraphic(const ShapeGraphic& graphic) const {
    // A piece whose parent has no handler yields none rather than the canvas list; only graphics
    // without a parent fall through to m_canvas.
    if (const auto* piece = dynamic_cast<const SmartMoveGraphic*>(&graphic))
        if (const auto parent = piece->parentGraphic())
            return parent->smartMoveHandler()
                       ? std::optional(parent->smartMoveHandler()->listOfObjects())
                       : std::nullopt;
    return m_canvas;
}

void SmartMoveManager::handleUndoEUIObjectTransfer(const std::shared_ptr<ShapeGraphic>& graphic,
                                                   const QList<EUIObjectRef>& objects,
                                                   bool shouldRemove,
                                                   Platform::UndoManager* undoManager) {
    if (!graphic)
        return;
    const auto* piece = dynamic_cast<const SmartMoveGraphic*>(graphic.get());
    const auto parent = piece ? piece->parentGraphic() : nullptr;
    const auto handler = parent ? parent->smartMoveHandler() : nullptr;
    if (handler) {
        // This is a local copy, so the change takes effect only through setListOfObjects below.
        // Objects put back go at the end, not in area order as on the canvas.
        QList<EUIObjectRef> list = handler->listOfObjects();
        if (shouldRemove)
            removeByIdentity(list, objects);
        else
            list += objects;
        handler->setListOfObjects(list);
    } else if (!parent) {
        if (shouldRemove)
            removeCanvasObjectsFromArray(objects);
        else
            addToCanvasObjectsFromArray(objects);
    }
    // The transfer has already happened by now; without an undo manager it simply cannot be
    // undone.
    if (!undoManager)
        return;
    // The manager lives as long as its canvas controller, which owns the undo manager's
    // document: the target is the manager itself.
    undoManager->registerStep(this, std::make_unique<TransferGraphicPiecesStep>(
                                        *this, graphic, objects, shouldRemove, undoManager));
}
