#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "QuorbitEditor/Annotations/SelectionObjectProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

using Platform::ObjectRef;

void ImageController::flattenObjects(const QList<ObjectRef>& objects) {
    if (objects.isEmpty() || !m_document)
        return;
    QList<ObjectRef> selectionGraphics;
    QList<ObjectRef> flattened;
    for (const auto& object : objects) {
        if (!object)
            continue;
        if (dynamic_cast<SelectionObjectProtocol*>(object.get()) && m_selections.contains(object)) {
            selectionGraphics.append(object);
            continue;
        }
        if (!m_document->objects().contains(object))
            continue;
        flattened.append(object);
    }
    removeSelectionGraphics(selectionGraphics);
    // Out of the object list before joining the flat list, so the document keeps observing
    // each of them once; appended back to front, they paint in the order they stacked in.
    removeGraphics(flattened);
    for (const auto& object : flattened) {
        // Detected objects of a flattened image object join the canvas's.
        addEUIObjectsToCanvasListFromFlattened(object);
        addFlatGraphic(object);
    }
    flatPictureChanged();
}

void ImageController::flatten() {
    flattenObjects(selectedObjects());
}

void ImageController::flattenAll() {
    if (!m_document)
        return;
    clearSelection();
    flattenObjects(m_document->objects());
    if (const auto tool = m_toolController->currentTool())
        tool->objectsHaveBeenFlattened();
}

bool ImageController::canFlattenAll() const {
    return !objectsIntersectingRect(canvasRect()).isEmpty();
}

qint64 ImageController::annotationObjectCount() const {
    return m_document ? m_document->objects().size() : 0;
}
