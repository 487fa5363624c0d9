#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"

#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Canvas/ResizableKnobControl.h"

#include <algorithm>

namespace {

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

void SmartMoveManager::overwriteCanvasObjectsWithArray(const std::optional<QList<EUIObjectRef>>& objects) {
    if (!objects) {
        m_canvas.reset();
        return;
    }
    QList<EUIObjectRef> sorted;
    for (const EUIObjectRef& object : *objects)
        if (object)
            sorted.append(object);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EUIObjectRef& a, const EUIObjectRef& b) { return areaOf(*a) < areaOf(*b); });
    m_canvas = sorted;
}

void SmartMoveManager::addToCanvasObjectsFromArray(const QList<EUIObjectRef>& objects) {
    if (!m_canvas)
        return;
    for (const EUIObjectRef& object : objects) {
        if (!object)
            continue;
        const double area = areaOf(*object);
        const auto at = std::lower_bound(m_canvas->begin(), m_canvas->end(), area,
                                         [](const EUIObjectRef& a, double value) { return areaOf(*a) < value; });
        m_canvas->insert(at, object);
    }
}

void SmartMoveManager::removeCanvasObjectsFromArray(const QList<EUIObjectRef>& objects) {
    if (m_canvas)
        removeByIdentity(*m_canvas, objects);
}

void SmartMoveManager::shiftCanvasByVector(const QPointF& vector) {
    if (!m_canvas)
        return;
    for (const EUIObjectRef& object : *m_canvas)
        object->movedBy(vector);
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
    if (rect.isNull())
        return nullptr;
    return SmartMoveGraphic::pieceWithRect(rect, m_current && m_current->containsText());
}

QRectF SmartMoveManager::findSmallestRectAtPoint(const QPointF& point, const QList<EUIObjectRef>& list) {
    EUIObjectRef best;
    for (const EUIObjectRef& object : list) {
        if (!object || !containsPoint(object->rect(), point))
            continue;
        if (!best || areaOf(*object) <= areaOf(*best)) {
            best = object;
            m_current = object;
        }
    }
    return best ? best->rect() : QRectF();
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
    if (const auto* piece = dynamic_cast<const SmartMoveGraphic*>(&graphic))
        if (const auto parent = piece->parentGraphic())
            return parent->smartMoveHandler() ? std::optional(parent->smartMoveHandler()->listOfObjects())
                                              : std::nullopt;
    return m_canvas;
}

void SmartMoveManager::handleUndoEUIObjectTransfer(const std::shared_ptr<ShapeGraphic>& graphic,
                                                   const QList<EUIObjectRef>& objects, bool shouldRemove,
                                                   Platform::UndoManager* undoManager) {
    if (!graphic)
        return;
    const auto* piece = dynamic_cast<const SmartMoveGraphic*>(graphic.get());
    const auto parent = piece ? piece->parentGraphic() : nullptr;
    const auto handler = parent ? parent->smartMoveHandler() : nullptr;
    if (handler) {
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
    if (!undoManager)
        return;
    // The manager lives as long as its canvas controller, which owns the undo manager's
    // document: the target is the manager itself.
    undoManager->registerUndo(this, [this, graphic, objects, shouldRemove, undoManager] {
        handleUndoEUIObjectTransfer(graphic, objects, !shouldRemove, undoManager);
    });
}
