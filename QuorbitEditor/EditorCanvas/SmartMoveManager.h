#pragma once

#include "Libraries/Visorix/EUIObject.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <memory>
#include <optional>

class ResizableKnobControl;
class ShapeGraphic;
class SmartMoveGraphic;
namespace Platform {
class UndoManager;
}

// The detected objects of the flattened canvas, smallest first: which one lies under the
// pointer, the temporary piece shown while hovering over it, the rectangles offered to
// snapping, and the undoable transfers of a piece's objects out of and back into the list
// they belong to. Main thread only: the lists are read on every pointer movement.
class SmartMoveManager {
public:
    // None until the first overwrite and after an overwrite with none.
    const std::optional<QList<EUIObjectRef>>& canvasEuiObjects() const { return m_canvas; }
    EUIObjectRef currentEUIObject() const { return m_current; }
    void setCurrentEUIObject(const EUIObjectRef& object) { m_current = object; }

    // The list becomes a copy sorted by increasing area (none stays none).
    void overwriteCanvasObjectsWithArray(const std::optional<QList<EUIObjectRef>>& objects);
    // Each object goes where the area order wants it (binary search); nothing without a list.
    void addToCanvasObjectsFromArray(const QList<EUIObjectRef>& objects);
    void removeCanvasObjectsFromArray(const QList<EUIObjectRef>& objects);
    void shiftCanvasByVector(const QPointF& vector);

    std::shared_ptr<SmartMoveGraphic>
    generateTemporaryGraphicFromCanvasEUIObjectsAtPoint(const QPointF& point);
    // The piece of the smallest object of the list containing the point; none without a
    // list or without such an object.
    std::shared_ptr<SmartMoveGraphic>
    generateTemporaryGraphicAtPoint(const QPointF& point,
                                    const std::optional<QList<EUIObjectRef>>& list);
    // Origin edges inside, far edges outside; of equal areas the later object wins. The zero
    // rectangle when none contains the point (the current object is then kept).
    QRectF findSmallestRectAtPoint(const QPointF& point, const QList<EUIObjectRef>& list);
    // One control per canvas object, in list order, for objects to snap to.
    QList<std::shared_ptr<ResizableKnobControl>> snappableObjects() const;

    // A piece's parent image's objects, or the canvas list.
    std::optional<QList<EUIObjectRef>>
    parentListOfObjectsForGraphic(const ShapeGraphic& graphic) const;
    // Takes the objects out of (or puts them back into) the graphic's parent list and
    // registers the opposite with the undo manager, so undo and redo alternate.
    void handleUndoEUIObjectTransfer(const std::shared_ptr<ShapeGraphic>& graphic,
                                     const QList<EUIObjectRef>& objects, bool shouldRemove,
                                     Platform::UndoManager* undoManager);

    static double areaOf(const EUIObject& object);

private:
    // The canvas objects' rectangles, read once after each change of the list: the hit test
    // runs on every pointer movement, and each object's own rectangle is behind its lock.
    // Canvas objects move only through this manager (shiftCanvasByVector).
    void refreshRects();
    QRectF smallestAmong(const QPointF& point, const QList<EUIObjectRef>& list,
                         const QVector<QRectF>& rects);

    std::optional<QList<EUIObjectRef>> m_canvas;
    QVector<QRectF> m_rects;
    EUIObjectRef m_current;
};
