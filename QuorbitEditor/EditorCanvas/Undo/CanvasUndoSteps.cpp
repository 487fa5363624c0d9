/*
 * Reverses recorded canvas edits by calling back into the ImageController with values saved when
 * each step was built. Most steps hold the canvas weakly and share one path: undo() locks it, then
 * hands it to the step's own undoOn(). Steps that saved a previous value pass it back as it is,
 * while moves, shifts and scales saved the change itself and apply its inverse.
 * ReplaceDocumentStep is the one step here that registers its own counterpart for redo.
 * TransferGraphicPiecesStep bypasses the canvas and works through a SmartMoveManager.
 */
#include "QuorbitEditor/EditorCanvas/Undo/CanvasUndoSteps.h"

#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"

using Platform::ObjectRef;

// The locked pointer keeps the controller alive until undoOn() returns, even if its last other
// owner lets go meanwhile. Once the controller is gone, the step does nothing.
void CanvasUndoStep::undo() {
    if (const auto controller = m_canvas.lock())
        undoOn(*controller);
}

InsertObjectsStep::InsertObjectsStep(std::weak_ptr<ImageController> canvas, CanvasList list,
                                     QList<ObjectRef> objects)
    : CanvasUndoStep(std::move(canvas)), m_list(list), m_objects(std::move(objects)) {}

void InsertObjectsStep::undoOn(ImageController& canvas) {
    switch (m_list) {
    case CanvasList::Objects:
        canvas.removeGraphics(m_objects);
        break;
    case CanvasList::Flat:
        for (const auto& object : m_objects)
            canvas.removeFlatGraphic(object);
        break;
    case CanvasList::Selections:
        canvas.removeSelectionGraphics(m_objects);
        break;
    case CanvasList::Effects:
        for (const auto& effect : m_objects)
            canvas.removeEffect(effect);
        break;
    }
}

// Objects and indexes are parallel lists: entry i of one belongs to entry i of the other. Nothing
// here sorts them, so the caller must supply them in ascending index order for the flat list.
RemoveObjectsStep::RemoveObjectsStep(std::weak_ptr<ImageController> canvas, CanvasList list,
                                     QList<ObjectRef> objects, QList<int> indexes)
    : CanvasUndoStep(std::move(canvas)), m_list(list), m_objects(std::move(objects)),
      m_indexes(std::move(indexes)) {}

void RemoveObjectsStep::undoOn(ImageController& canvas) {
    switch (m_list) {
    case CanvasList::Objects:
        canvas.insertGraphics(m_objects, m_indexes, false);
        break;
    // Taking A and C out of [A, B, C] records 0 and 2. A at 0 gives [A, B], then C at 2 restores
    // [A, B, C]; starting with C would ask for place 2 in a list holding only B.
    case CanvasList::Flat:
        // The places are those in the list the objects left, so the lowest goes back first.
        for (qsizetype i = 0; i < m_objects.size() && i < m_indexes.size(); ++i)
            canvas.insertFlatGraphic(m_objects[i], m_indexes[i]);
        break;
    // Selections and effects go back without their indexes, so any recorded for them are ignored.
    case CanvasList::Selections:
        canvas.addSelectionGraphics(m_objects);
        break;
    case CanvasList::Effects:
        for (const auto& effect : m_objects)
            canvas.addEffect(effect);
        break;
    }
}

RestackObjectStep::RestackObjectStep(std::weak_ptr<ImageController> canvas, ObjectRef object,
                                     int from)
    : CanvasUndoStep(std::move(canvas)), m_object(std::move(object)), m_from(from) {}

void RestackObjectStep::undoOn(ImageController& canvas) {
    canvas.moveFlatObject(m_object, m_from);
}

MoveObjectsStep::MoveObjectsStep(std::weak_ptr<ImageController> canvas, ObjectRef image,
                                 QPointF translation)
    : CanvasUndoStep(std::move(canvas)), m_image(std::move(image)), m_translation(translation) {}

// Folds a later move into this one, so that a single undo reverses both. Only a move of the same
// image on the same canvas qualifies; for anything else this step stays unchanged and false is
// returned.
bool MoveObjectsStep::absorbs(const Platform::UndoStep& later) {
    const auto* move = dynamic_cast<const MoveObjectsStep*>(&later);
    if (!move || move->m_image != m_image || move->canvas() != canvas())
        return false;
    // A move by (3, 0) followed by one of (2, 5) becomes (5, 5), which undoOn() reverses with (-5,
    // -5).
    m_translation += move->m_translation;
    return true;
}

void MoveObjectsStep::undoOn(ImageController& canvas) {
    canvas.translatePotentialSmartObjects(m_image, -m_translation);
}

ScaleObjectsStep::ScaleObjectsStep(std::weak_ptr<ImageController> canvas, QList<ObjectRef> objects,
                                   QPointF scale)
    : CanvasUndoStep(std::move(canvas)), m_objects(std::move(objects)), m_scale(scale) {}

// Each axis is inverted separately: a scale of (2, 0.5) is undone by (0.5, 2). Neither factor may
// be zero, since its reciprocal would not be finite.
void ScaleObjectsStep::undoOn(ImageController& canvas) {
    canvas.applyTransformWithScale(QPointF(1.0 / m_scale.x(), 1.0 / m_scale.y()), m_objects);
}

// Each factory sets only the fields that its Change reads in undoOn(), so a new kind of change
// needs both a factory and a matching case there.
std::unique_ptr<ReshapeCanvasStep> ReshapeCanvasStep::rect(std::weak_ptr<ImageController> canvas,
                                                           const QRectF& back) {
    std::unique_ptr<ReshapeCanvasStep> step(new ReshapeCanvasStep(std::move(canvas), Change::Rect));
    step->m_rect = back;
    return step;
}

std::unique_ptr<ReshapeCanvasStep> ReshapeCanvasStep::size(std::weak_ptr<ImageController> canvas,
                                                           const QSizeF& old, bool moveOrigin) {
    std::unique_ptr<ReshapeCanvasStep> step(new ReshapeCanvasStep(std::move(canvas), Change::Size));
    step->m_size = old;
    step->m_moveOrigin = moveOrigin;
    return step;
}

std::unique_ptr<ReshapeCanvasStep> ReshapeCanvasStep::resize(std::weak_ptr<ImageController> canvas,
                                                             const QSizeF& old) {
    std::unique_ptr<ReshapeCanvasStep> step(
        new ReshapeCanvasStep(std::move(canvas), Change::Resize));
    step->m_size = old;
    return step;
}

// Takes the shift that was applied, not the earlier position: undoOn() negates it, turning (10,
// -4) into (-10, 4).
std::unique_ptr<ReshapeCanvasStep> ReshapeCanvasStep::shift(std::weak_ptr<ImageController> canvas,
                                                            const QPointF& vector) {
    std::unique_ptr<ReshapeCanvasStep> step(
        new ReshapeCanvasStep(std::move(canvas), Change::Shift));
    step->m_vector = vector;
    return step;
}

std::unique_ptr<ReshapeCanvasStep>
ReshapeCanvasStep::backgroundColor(std::weak_ptr<ImageController> canvas,
                                   const Platform::Color& old) {
    std::unique_ptr<ReshapeCanvasStep> step(
        new ReshapeCanvasStep(std::move(canvas), Change::BackgroundColor));
    step->m_color = old;
    return step;
}

void ReshapeCanvasStep::undoOn(ImageController& canvas) {
    switch (m_change) {
    case Change::Rect:
        canvas.setCanvasRect(m_rect);
        break;
    case Change::Size:
        canvas.setCanvasSize(m_size, m_moveOrigin);
        break;
    case Change::Resize:
        canvas.resizeTo(m_size);
        break;
    case Change::Shift:
        canvas.shiftCanvasByVector(-m_vector);
        break;
    case Change::BackgroundColor:
        canvas.setDocumentBackgroundColor(m_color);
        break;
    }
}

// Leaves m_cutout unset, which is how undoOn() later tells a rotation from a cutout.
std::unique_ptr<ReplaceDocumentStep>
ReplaceDocumentStep::rotation(std::weak_ptr<ImageController> canvas,
                              std::shared_ptr<ImageDocument> snapshot, double degrees) {
    std::unique_ptr<ReplaceDocumentStep> step(
        new ReplaceDocumentStep(std::move(canvas), std::move(snapshot)));
    step->m_degrees = degrees;
    return step;
}

// The cutout must not be null, or the redo would take the rotation branch.
std::unique_ptr<ReplaceDocumentStep>
ReplaceDocumentStep::cutout(std::weak_ptr<ImageController> canvas,
                            std::shared_ptr<ImageDocument> snapshot,
                            std::shared_ptr<Cutout> cutout) {
    std::unique_ptr<ReplaceDocumentStep> step(
        new ReplaceDocumentStep(std::move(canvas), std::move(snapshot)));
    step->m_cutout = std::move(cutout);
    return step;
}

// Plays two roles, told apart by the snapshot: with one it restores the old document, without one
// it repeats the replacement.
void ReplaceDocumentStep::undoOn(ImageController& canvas) {
    if (!m_snapshot) {
        // The redo: the replacement made again records a fresh snapshot.
        if (m_cutout)
            canvas.doCutout(m_cutout);
        else
            canvas.rotateImageByDegrees(m_degrees);
        return;
    }
    // The counterpart carries only what is needed to repeat the edit, and its null snapshot sends
    // it into the branch above. For a 90 degree rotation it keeps 90 and later calls
    // rotateImageByDegrees(90). The parameter hides the canvas() accessor, hence this->.
    std::unique_ptr<ReplaceDocumentStep> again(new ReplaceDocumentStep(this->canvas(), nullptr));
    again->m_degrees = m_degrees;
    again->m_cutout = m_cutout;
    canvas.registerStep(std::move(again));
    canvas.restoreDocumentFromDocument(*m_snapshot);
    // Read after the restore, so that the mask view gets the rectangle of the document just put
    // back.
    if (m_cutout && canvas.m_cutoutMaskView)
        canvas.m_cutoutMaskView->setCanvasRect(canvas.canvasRect());
    if (canvas.m_view)
        canvas.m_view->zoomToFitIfNecessary();
}

TransferPiecesStep::TransferPiecesStep(std::weak_ptr<ImageController> canvas,
                                       QList<EUIObjectRef> pieces, bool added)
    : CanvasUndoStep(std::move(canvas)), m_pieces(std::move(pieces)), m_added(added) {}

// The flag is passed on as recorded, whereas TransferGraphicPiecesStep below inverts its own
// before the call.
void TransferPiecesStep::undoOn(ImageController& canvas) {
    canvas.undoFlattenEUIObjectTransfer(m_pieces, m_added);
}

TransferGraphicPiecesStep::TransferGraphicPiecesStep(SmartMoveManager& manager,
                                                     std::shared_ptr<ShapeGraphic> graphic,
                                                     QList<EUIObjectRef> pieces, bool removed,
                                                     Platform::UndoManager* undoManager)
    : m_manager(manager), m_graphic(std::move(graphic)), m_pieces(std::move(pieces)),
      m_removed(removed), m_undoManager(undoManager) {}

// No weak pointer guards this path: the manager and the undo manager must both outlive the step,
// while the graphic is kept alive by shared ownership. A step recorded with removed set to true
// passes false here.
void TransferGraphicPiecesStep::undo() {
    m_manager.handleUndoEUIObjectTransfer(m_graphic, m_pieces, !m_removed, m_undoManager);
}
