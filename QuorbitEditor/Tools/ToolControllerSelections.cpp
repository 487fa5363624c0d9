// The tool controller's part in pixel selections: lifting their pixels into image objects when
// they move, filling the holes they leave, and Invert.

#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/Tools/BaseSelectionTool.h"
#include "QuorbitEditor/Tools/ToolController.h"
#include "QuorbitEditor/Tools/ToolGestures.h"
#include "QuorbitEditor/Tools/VectorSelectionTool.h"

using Platform::ObjectRef;

// Returns the objects to move, with each selection replaced by the image lifted from it. Given A,
// a selection S and B, the result is A, B and then the image of S; if no image could be made, just
// A and B. With an empty list or no canvas the input comes back untouched.
QList<ObjectRef> ToolController::addAndReturnImageGraphicsCreatedFromMovingSelections(
    const QList<ObjectRef>& objects) {
    const auto canvas = imageController();
    if (objects.isEmpty() || !canvas)
        return objects;
    // A gesture keeps registration off while it runs; the lift is registered all the same,
    // or undo could not bring the selection back.
    Platform::UndoManager* undo = canvas->undoManager();
    // Remembers whether registration was off, so that the end of the method switches it off again
    // only if it was switched on here. Without an undo manager this is false and both steps are
    // skipped.
    const bool wasOff = undo && !undo->isUndoRegistrationEnabled();
    if (wasOff)
        undo->enableUndoRegistration();
    QList<ObjectRef> result = objects;
    QList<ObjectRef> lifted;
    for (const ObjectRef& object : objects) {
        if (const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object)) {
            lifted.append(object);
            if (const auto image = movableImageGraphicFromSelectionGraphic(*selection)) {
                addConvertedImageGraphicToDocument(image);
                result.append(image);
            }
            // Must follow the lift: the pixels have to be taken before the hole is filled, or the
            // moved image would show the fill. It also runs when no image could be made.
            autoFillTheGraphicForSelection(object);
        } else if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object)) {
            // Ordinary objects are not converted; their own tool is merely told that a change
            // begins.
            if (BaseTool* tool = baseToolForGraphic(object))
                tool->startModifyingGraphic(shape);
        }
    }
    result.removeIf([&](const ObjectRef& object) { return lifted.contains(object); });
    if (!lifted.isEmpty())
        canvas->removeSelectionGraphics(lifted);
    // Set after the additions and the removal, so the selection ends up as this list whatever
    // those calls did to it.
    canvas->graphicsArrayController().setSelectedObjects(result);
    if (wasOff)
        undo->disableUndoRegistration();
    return result;
}

// Null only without a canvas or document. If rendering gives no pixels, the image object is still
// returned, without a picture set from the render.
std::shared_ptr<ImageGraphic>
ToolController::movableImageGraphicFromSelectionGraphic(SelectionGraphic& selection) {
    const auto canvas = imageController();
    const auto document = canvas ? canvas->document() : nullptr;
    if (!document)
        return nullptr;
    auto image = ImageGraphic::graphicWithSelectionGraphic(selection);
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
    const Platform::Bitmap pixels = renderer->renderFlatBitmapForSelectionGraphic(selection, selection.path());
    if (!pixels.isNull())
        image->setImage(AnnotationImage::fromBitmap(pixels.image(), pixels.size()));
    if (auto* piece = dynamic_cast<SmartMoveGraphic*>(&selection)) {
        // A piece lying on a parent image takes its pixels from that parent, replacing the flat
        // render set above. If the parent yields nothing, the render stays.
        if (piece->parentGraphic())
            if (const auto own = piece->createNewImageFromParent(); own && !own->isNull())
                image->setImage(AnnotationImage::fromBitmap(own->image(), own->size()));
        // The new image object carries the detected objects inside the piece, which leave
        // the list they were in.
        auto handler = image->smartMoveHandler();
        if (!handler) {
            handler = std::make_shared<SmartMoveObjectHandler>();
            image->setSmartMoveHandler(handler);
        }
        // The objects are collected and handed to the image's handler before removeEUIObjects()
        // takes them off the canvas. Without a parent list the handler gets an empty one.
        const auto parentList = canvas->smartMoveManager().parentListOfObjectsForGraphic(*piece);
        const QList<EUIObjectRef> inside = parentList ? piece->euiObjectsOnGraphic(*parentList) : QList<EUIObjectRef>();
        handler->setListOfObjects(inside);
        handler->setMainObject(piece->euiObject());
        // shared_from_this() needs the piece to be owned by a shared_ptr already, although the
        // method takes a plain reference; a selection on the stack would throw here.
        const auto shared = std::static_pointer_cast<SmartMoveGraphic>(piece->shared_from_this());
        canvas->removeEUIObjects(inside, shared);
    }
    return image;
}

void ToolController::addConvertedImageGraphicToDocument(const std::shared_ptr<ImageGraphic>& image) {
    const auto canvas = imageController();
    if (!canvas || !image)
        return;
    // With the vector selection tool active, the image goes in at the stacking position the canvas
    // finds for it; with other tools the canvas adds it in its usual way.
    if (dynamic_cast<VectorSelectionTool*>(currentBaseTool()))
        canvas->insertGraphicAndAddToSelected(image, canvas->findGraphicZOrderPosition(image));
    else
        canvas->addGraphicAndAddToSelected(image);
}

void ToolController::autoFillTheGraphicForSelection(const ObjectRef& object) {
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
    const auto canvas = imageController();
    if (!selection || !canvas)
        return;
    // Worked out before the destination is chosen. Null means that no fill is wanted or none could
    // be made, and the hole then stays as it is.
    const auto fill = fillImageGraphicForSelection(selection);
    if (const auto* piece = dynamic_cast<SmartMoveGraphic*>(selection.get())) {
        if (const auto parent = piece->parentGraphic()) {
            // The hole is filled inside the image the piece lies on.
            if (fill && fill->image()) {
                parent->setImage(fill->image());
                canvas->objectChanged(parent);
            }
            // Returns even when there is no fill, so a piece with a parent never adds a separate
            // fill object to the canvas.
            return;
        }
    }
    if (fill && fill->isValid())
        canvas->addFlatGraphic(fill);
}

std::shared_ptr<ImageGraphic>
ToolController::fillImageGraphicForSelection(const std::shared_ptr<SelectionGraphic>& object) {
    // Dereferenced without a test, so the caller must pass a non-null selection.
    SelectionGraphic& selection = *object;
    // The fill chosen now wins over the one the selection was drawn with.
    if (const auto* tool = dynamic_cast<BaseSelectionTool*>(currentBaseTool());
        tool && !dynamic_cast<SmartMoveGraphic*>(&selection)) {
        const auto* own = dynamic_cast<BaseSelectionTool*>(baseToolForGraphic(object));
        // The tool belonging to the selection is preferred to the active one. This overwrites the
        // selection's stored type, and the switch below reads the new value. Smart-move pieces are
        // excluded above and keep their own type.
        selection.setAutoFillType((own ? own : tool)->autoFillType());
    }
    switch (selection.autoFillType()) {
    case SelectionGraphic::TransparentFill:
        return transparentFillImageGraphicFromSelectionGraphic(selection);
    case SelectionGraphic::ContentAwareFill:
        return autoFillImageGraphicFromSelectionGraphic(selection);
    default:
        return nullptr;
    }
}

std::shared_ptr<ImageGraphic>
ToolController::transparentFillImageGraphicFromSelectionGraphic(const SelectionGraphic& selection) {
    auto fill = ImageGraphic::graphicWithSelectionGraphic(selection);
    // No picture is set here; the fill carries only the selection's path as its transparent area.
    fill->setTransparentPath(selection.path());
    return fill;
}

std::shared_ptr<ImageGraphic>
ToolController::autoFillImageGraphicFromSelectionGraphic(SelectionGraphic& selection) {
    auto fill = ImageGraphic::graphicWithSelectionGraphic(selection);
    // The selection tools share the fill; whichever of them is at hand makes it.
    auto* tool = dynamic_cast<BaseSelectionTool*>(listOfTools().value(ShapeGraphic::ToolSelection).get());
    // Taken from the tool list rather than from the active tool. If it is missing, the empty
    // bitmap leads to the same branch as a failed fill.
    const Platform::Bitmap image = tool ? tool->generateContentAwareFill(selection) : Platform::Bitmap();
    fill->setPoints(selection.flippedSelectionBoundingBox());
    // Without pixels the object is still of use if it already carries a transparent path;
    // otherwise the caller gets null and adds nothing.
    if (image.isNull() || image.image().isNull())
        return fill->transparentPath() ? fill : nullptr;
    if (ImageAdditions::isTransparent(image.image()))
        fill->setTransparentPath(selection.path());
    fill->setImage(AnnotationImage::fromBitmap(image.image(), image.size()));
    return fill;
}

void ToolController::createFreeHandSelectionGraphic(const ObjectRef& object, const QPointF& point) {
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
    // A running gesture is left alone, since assigning m_gesture would destroy it midway.
    if (!selection || m_gesture)
        return;
    m_gesture = std::make_unique<LassoGesture>(*this, selection, point, nullptr);
}

void ToolController::invertSelectionPressed() {
    const auto canvas = imageController();
    if (!canvas || canvas->selectionsArray().isEmpty())
        return;
    const QList<ObjectRef> selections = canvas->selectionsArray();
    const auto first = std::dynamic_pointer_cast<SelectionGraphic>(selections.first());
    // The first selection is the one that survives and holds the result, so nothing is changed if
    // it has another type.
    if (!first)
        return;
    // The union, not the joined outlines: where two selections overlap, an even-odd path of
    // both would leave the overlap out.
    QPainterPath joined = first->path().value_or(Platform::BezierPath()).path();
    QList<ObjectRef> others;
    for (qsizetype i = 1; i < selections.size(); ++i) {
        const auto other = std::dynamic_pointer_cast<SelectionGraphic>(selections[i]);
        if (!other)
            continue;
        // For selections spanning 0 to 50 and 25 to 75 across, the union spans 0 to 75 and
        // includes the shared strip from 25 to 50. A selection without a path adds nothing, but is
        // still removed with the others.
        if (const auto path = other->path())
            joined = joined.united(path->path());
        others.append(selections[i]);
    }
    // A single selection skips this and is inverted from its own path, without a pass through
    // simplified().
    if (!others.isEmpty())
        first->setPath(Platform::BezierPath(joined.simplified()));
    first->invertPath(canvas->canvasRect());
    if (!others.isEmpty())
        canvas->removeSelectionGraphics(others);
    // Announced last, when the path is final and the merged selections are gone from the canvas.
    canvas->objectChanged(first);
}
