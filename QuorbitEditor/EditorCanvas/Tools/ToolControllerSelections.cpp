// The tool controller's part in pixel selections: lifting their pixels into image objects when
// they move, filling the holes they leave, Invert, and wand clicks computed off the main thread.

#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolGestures.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

using Platform::ObjectRef;

// Replaces each pixel selection in the list by an image object holding its pixels, and tells the
// tools of ordinary shapes that modification begins. The returned list is also the new canvas
// selection; an empty list or a missing canvas returns the input unchanged.
QList<ObjectRef> ToolController::addAndReturnImageGraphicsCreatedFromMovingSelections(
    const QList<ObjectRef>& objects) {
    const auto canvas = imageController();
    if (objects.isEmpty() || !canvas)
        return objects;
    // A gesture keeps registration off while it runs; the lift is registered all the same,
    // or undo could not bring the selection back.
    Platform::UndoManager* undo = canvas->undoManager();
    // Remembered so that registration is switched off again at the end only if it was off on
    // entry.
    const bool wasOff = undo && !undo->isUndoRegistrationEnabled();
    if (wasOff)
        undo->enableUndoRegistration();
    // Images go to the end and the selections drop out afterwards: shape A, selection S, shape B
    // becomes A, S, B, image and then A, B, image.
    QList<ObjectRef> result = objects;
    QList<ObjectRef> lifted;
    for (const ObjectRef& object : objects) {
        if (const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object)) {
            lifted.append(object);
            // The pixels must be taken before the hole is filled below, or the moving image would
            // show the fill instead of the original content.
            if (const auto image = movableImageGraphicFromSelectionGraphic(*selection)) {
                addConvertedImageGraphicToDocument(image);
                result.append(image);
            }
            autoFillTheGraphicForSelection(object);
        } else if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object)) {
            if (BaseTool* tool = baseToolForGraphic(object))
                tool->startModifyingGraphic(shape);
        }
    }
    result.removeIf([&](const ObjectRef& object) { return lifted.contains(object); });
    if (!lifted.isEmpty())
        canvas->removeSelectionGraphics(lifted);
    // Sets the final selection in one go, replacing whatever the insertions above selected along
    // the way.
    canvas->graphicsArrayController().setSelectedObjects(result);
    if (wasOff)
        undo->disableUndoRegistration();
    return result;
}

std::shared_ptr<ImageGraphic>
ToolController::movableImageGraphicFromSelectionGraphic(SelectionGraphic& selection) {
    const auto canvas = imageController();
    const auto document = canvas ? canvas->document() : nullptr;
    // Without document data there is nothing to render from; the caller then adds no image for
    // this selection.
    if (!document)
        return nullptr;
    auto image = ImageGraphic::graphicWithSelectionGraphic(selection);
    // Renders the document flattened, cut to the selection's path, so the lifted image holds what
    // is visible there and not a single layer.
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
    const Platform::Bitmap pixels =
        renderer->renderFlatBitmapForSelectionGraphic(selection, selection.path());
    if (!pixels.isNull())
        image->setImage(AnnotationImage::fromBitmap(pixels.image(), pixels.size()));
    // A piece lying on a parent image takes its pixels from that parent, replacing the flattened
    // rendering. If the parent yields nothing, the rendering above stays.
    if (auto* piece = dynamic_cast<SmartMoveGraphic*>(&selection)) {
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
        // The list may be missing, which counts as no objects inside. It is read before
        // removeEUIObjects runs, since the objects could not be found there afterwards.
        const auto parentList = canvas->smartMoveManager().parentListOfObjectsForGraphic(*piece);
        const QList<EUIObjectRef> inside =
            parentList ? piece->euiObjectsOnGraphic(*parentList) : QList<EUIObjectRef>();
        handler->setListOfObjects(inside);
        handler->setMainObject(piece->euiObject());
        // The canvas wants a shared pointer while this method has a reference, so the piece must
        // already be owned by one; shared_from_this throws otherwise.
        const auto shared = std::static_pointer_cast<SmartMoveGraphic>(piece->shared_from_this());
        canvas->removeEUIObjects(inside, shared);
    }
    return image;
}

void ToolController::addConvertedImageGraphicToDocument(
    const std::shared_ptr<ImageGraphic>& image) {
    const auto canvas = imageController();
    if (!canvas || !image)
        return;
    // With the vector selection tool active, the image goes in at the depth the canvas finds for
    // it; with other tools it is simply added.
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
    // Made first because both branches below need it; null means that the selection's fill type
    // leaves the pixels as they are.
    const auto fill = fillImageGraphicForSelection(selection);
    if (const auto* piece = dynamic_cast<SmartMoveGraphic*>(selection.get())) {
        // A piece with a parent ends here even when there is no fill, so no separate flat object
        // is laid over the parent. A piece without a parent is treated like an ordinary selection.
        if (const auto parent = piece->parentGraphic()) {
            // The hole is filled inside the image the piece lies on.
            if (fill && fill->image()) {
                parent->setImage(fill->image());
                canvas->objectChanged(parent);
            }
            return;
        }
    }
    // A flat graphic is added for a valid fill and skipped otherwise.
    if (fill && fill->isValid())
        canvas->addFlatGraphic(fill);
}

std::shared_ptr<ImageGraphic>
ToolController::fillImageGraphicForSelection(const std::shared_ptr<SelectionGraphic>& object) {
    // The object must not be null; autoFillTheGraphicForSelection has checked it.
    SelectionGraphic& selection = *object;
    // The fill chosen now wins over the one the selection was drawn with.
    if (const auto* tool = dynamic_cast<BaseSelectionTool*>(currentBaseTool());
        tool && !dynamic_cast<SmartMoveGraphic*>(&selection)) {
        // The tool matching the selection's kind has the first say, the active tool the second.
        // The choice is stored in the selection, where the switch below reads it. Smart move
        // pieces keep the type they carry.
        const auto* own = dynamic_cast<BaseSelectionTool*>(baseToolForGraphic(object));
        selection.setAutoFillType((own ? own : tool)->autoFillType());
    }
    switch (selection.autoFillType()) {
    case SelectionGraphic::TransparentFill:
        return transparentFillImageGraphicFromSelectionGraphic(selection);
    case SelectionGraphic::ContentAwareFill:
        return autoFillImageGraphicFromSelectionGraphic(selection);
    // Any other fill type makes no fill object, so nothing is laid over the old place.
    default:
        return nullptr;
    }
}

std::shared_ptr<ImageGraphic>
ToolController::transparentFillImageGraphicFromSelectionGraphic(const SelectionGraphic& selection) {
    // The result carries a transparent path and no fill pixels, which is what makes it a hole.
    auto fill = ImageGraphic::graphicWithSelectionGraphic(selection);
    fill->setTransparentPath(selection.path());
    return fill;
}

std::shared_ptr<ImageGraphic>
ToolController::autoFillImageGraphicFromSelectionGraphic(SelectionGraphic& selection) {
    auto fill = ImageGraphic::graphicWithSelectionGraphic(selection);
    // The selection tools share the fill; whichever of them is at hand makes it.
    auto* tool =
        dynamic_cast<BaseSelectionTool*>(listOfTools().value(ShapeGraphic::ToolSelection).get());
    if (const auto canvas = imageController();
        canvas && tool && tool->fillsOffMainThread(selection)) {
        // No request means the work cannot be handed over, and control falls through to computing
        // the fill right here.
        if (auto request = tool->contentAwareFillRequest(selection)) {
            // The hole shows until its fill arrives.
            fill->setPoints(selection.flippedSelectionBoundingBox());
            fill->setTransparentPath(selection.path());
            // The background job keeps this same object and later puts the pixels into it, so the
            // caller can add it to the document at once.
            fillOffMainThread(fill, std::move(*request));
            return fill;
        }
    }
    // Computed on the calling thread, which waits for it. Without a selection tool the bitmap is
    // null and takes the path for a missing image below.
    const Platform::Bitmap image =
        tool ? tool->generateContentAwareFill(selection) : Platform::Bitmap();
    fill->setPoints(selection.flippedSelectionBoundingBox());
    // Without pixels the object is worth returning only if it already carries a transparent path;
    // otherwise null keeps an empty object out of the document.
    if (image.isNull() || image.image().isNull())
        return fill->transparentPath() ? fill : nullptr;
    // A fully transparent result would cover nothing, so the path is needed to make the hole
    // visible.
    if (ImageAdditions::isTransparent(image.image()))
        fill->setTransparentPath(selection.path());
    fill->setImage(AnnotationImage::fromBitmap(image.image(), image.size()));
    return fill;
}

void ToolController::createFreeHandSelectionGraphic(const ObjectRef& object, const QPointF& point) {
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
    // A gesture already running is kept; replacing it here would destroy it half done.
    if (!selection || m_gesture)
        return;
    m_gesture = std::make_unique<LassoGesture>(*this, selection, point, nullptr);
}

void ToolController::invertSelectionPressed() {
    // Clicks still being computed are applied first, so that their outlines take part in the
    // inversion.
    finishPendingSelections();
    const auto canvas = imageController();
    if (!canvas || canvas->selectionsArray().isEmpty())
        return;
    const QList<ObjectRef> selections = canvas->selectionsArray();
    // The first selection receives the result, so nothing happens if it is of another type. Among
    // the rest, objects of another type are skipped and stay on the canvas.
    const auto first = std::dynamic_pointer_cast<SelectionGraphic>(selections.first());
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
        // A selection without a path adds nothing to the union but is still removed with the
        // others.
        if (const auto path = other->path())
            joined = joined.united(path->path());
        others.append(selections[i]);
    }
    // A lone selection keeps its outline exactly as drawn; merging and simplifying are for
    // several.
    if (!others.isEmpty())
        first->setPath(Platform::BezierPath(joined.simplified()));
    // Inverted in place against the canvas rectangle: what lay outside the joined outline on the
    // canvas becomes selected.
    first->invertPath(canvas->canvasRect());
    if (!others.isEmpty())
        canvas->removeSelectionGraphics(others);
    canvas->objectChanged(first);
}

// One wand click computed on the vision queue. The job writes the outline and `finished`
// under the lock; everything else is the main thread's.
struct ToolController::WandRun {
    std::shared_ptr<SelectionGraphic> selection;
    // Moved out before it is called, so it runs at most once for a click.
    CreateCompletion done;
    // Touched on the main thread alone. applyWandRun and dropPendingSelections both set it, and
    // whichever comes first settles the click.
    bool applied = false;
    // Atomic because the job reads it without taking the lock.
    std::atomic<bool> dropped{false};
    std::mutex mutex;
    std::condition_variable ended;
    // The condition that finishPendingSelections waits for. It is set together with the outline,
    // so a waiter that sees it true also sees the result.
    bool finished = false;
    Platform::BezierPath outline;
};

void ToolController::createWandSelectionOffMainThread(WandSelectionTool& wand, const QPointF& point,
                                                      CreateCompletion done) {
    const auto canvas = imageController();
    const auto selection = canvas ? wand.createPendingSelectionAtPoint(point) : nullptr;
    // A click that cannot start a selection is answered immediately with null, so the caller does
    // not wait for a job that never begins.
    if (!selection) {
        if (done)
            done(nullptr);
        return;
    }
    if (canvas->document())
        selection->setDocumentData(canvas->document()->docData());
    // The request wants y counted from the opposite edge: on a canvas 100 high, a click at y 30 is
    // sent as 70.
    const QPointF clicked = selection->currentPoint();
    // Gathered now: the job reads nothing of the document.
    auto request = std::make_shared<const WandSelectionTool::RegionRequest>(
        wand.regionRequestAtPoint(QPointF(clicked.x(), wand.canvasSize().height() - clicked.y())));
    auto run = std::make_shared<WandRun>();
    run->selection = selection;
    run->done = std::move(done);
    // Registered before the job is queued, so finishPendingSelections and dropPendingSelections
    // can find the run from the start.
    m_wandRuns.append(run);
    // Weak, so that a queued job does not keep the controller alive; if the controller is gone
    // when the result arrives, nothing is applied.
    const std::weak_ptr<Platform::Object> weak = weak_from_this();
    canvas->visionQueue()->async([run, request, vision = canvas->sharedVisorix(), weak] {
        // A superseded click is not computed at all.
        Platform::BezierPath outline;
        // The slow computation runs outside the lock. A dropped click skips it but still reports
        // itself finished with an empty outline, so a waiter is released either way.
        if (!run->dropped)
            outline = WandSelectionTool::regionForRequest(vision.get(), *request);
        {
            const std::lock_guard lock(run->mutex);
            run->outline = std::move(outline);
            run->finished = true;
        }
        run->ended.notify_all();
        // Changes to selections belong to the main thread. The block is queued for dropped or
        // already applied runs as well, and applyWandRun returns at once for those.
        Platform::DispatchQueue::main()->async([run, weak] {
            if (const auto self = std::static_pointer_cast<ToolController>(weak.lock()))
                self->applyWandRun(run);
        });
    });
}

// Reached from the job's main-queue block and from finishPendingSelections. Whichever comes second
// finds the run applied and leaves it alone.
void ToolController::applyWandRun(const std::shared_ptr<WandRun>& run) {
    if (run->applied)
        return;
    run->applied = true;
    m_wandRuns.removeOne(run);
    // Taken out of the run before the call, which also lets go of whatever the callback captured
    // once this method ends.
    CreateCompletion done = std::exchange(run->done, {});
    Platform::BezierPath outline;
    {
        const std::lock_guard lock(run->mutex);
        outline = run->outline;
    }
    WandSelectionTool::applyRegion(*run->selection, outline);
    // Looked up afresh instead of being kept in the run, since the tool may have changed while the
    // job was working.
    auto* wand = dynamic_cast<WandSelectionTool*>(m_tools.value(ShapeGraphic::ToolMagicWand).get());
    // If the tool is gone or finalize declines the selection, the caller gets null, the same
    // answer as for a click that found no start.
    const bool kept = wand && wand->finalize(run->selection, false);
    if (done)
        done(kept ? run->selection : nullptr);
}

void ToolController::finishPendingSelections() {
    // Works on a copy, because applyWandRun removes each run from m_wandRuns during the loop.
    const QList<std::shared_ptr<WandRun>> runs = m_wandRuns;
    for (const auto& run : runs) {
        {
            std::unique_lock lock(run->mutex);
            // Blocks the main thread until the job is done. The job sets finished before it queues
            // anything to the main thread, so the two do not wait for each other. A job that has
            // already ended passes the condition at once.
            run->ended.wait(lock, [&] { return run->finished; });
        }
        applyWandRun(run);
    }
}

void ToolController::dropPendingSelections() {
    // The member list is emptied before any callback runs, so a click started from inside a
    // callback is not dropped with the old ones.
    const QList<std::shared_ptr<WandRun>> runs = std::exchange(m_wandRuns, {});
    for (const auto& run : runs) {
        // Spares a job that has not started its computation; one already computing runs on, and
        // the applied flag set below keeps its outline from being used.
        run->dropped = true;
        if (run->applied)
            continue;
        run->applied = true;
        if (CreateCompletion done = std::exchange(run->done, {}))
            done(nullptr);
    }
}

void ToolController::fillOffMainThread(const std::shared_ptr<ImageGraphic>& fill,
                                       BaseSelectionTool::FillRequest request) {
    const auto canvas = imageController();
    // Without a canvas there is no queue to compute on, and the fill stays the transparent hole it
    // was set up as.
    if (!canvas)
        return;
    auto shared = std::make_shared<const BaseSelectionTool::FillRequest>(std::move(request));
    // The canvas is held weakly but the fill strongly: the job may outlast the editor, while the
    // object it completes must still exist.
    const std::weak_ptr<ImageController> weakCanvas = canvas;
    canvas->visionQueue()->async([shared, fill, weakCanvas, vision = canvas->sharedVisorix()] {
        const Platform::Bitmap pixels =
            BaseSelectionTool::contentAwareFillForRequest(*vision, *shared);
        Platform::DispatchQueue::main()->async([fill, pixels, weakCanvas] {
            // Nothing to fill from leaves the hole transparent, as on a small canvas.
            if (pixels.isNull() || pixels.image().isNull())
                return;
            // Real pixels replace the hole, so its path has to go or it would go on cutting them
            // out. A fully transparent result keeps the path.
            if (!ImageAdditions::isTransparent(pixels.image()))
                fill->setTransparentPath(std::nullopt);
            fill->setImage(AnnotationImage::fromBitmap(pixels.image(), pixels.size()));
            // The pixels are stored in the fill even if the canvas has gone; the notification and
            // the change count need a canvas.
            const auto owner = weakCanvas.lock();
            if (!owner)
                return;
            // Announced whether or not the fill is still in the document. The change count below
            // moves only while flattenedObjects holds the fill, so a fill taken out in the
            // meantime does not mark the document as changed.
            owner->objectChanged(fill);
            // The fill completes the change already counted; a save since then wrote the hole.
            if (const auto document = owner->document();
                document && document->flattenedObjects().contains(fill))
                document->updateChangeCount(Platform::Document::ChangeDone);
        });
    });
}
