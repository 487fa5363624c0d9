/*
 * Changes the document as a whole: flips, Undo All, rotation, crop, trim and cut-out. Named
 * actions enter through performReshapeCommand and cut-outs through cutoutFromMenu. Rotation and
 * cut-out render everything into one picture, give a clone of the document to an undo step, and
 * then install the picture through updateDocumentWithNewBackground, which registers no undo
 * itself. Crop and trim set a new canvas rectangle and add a flat CropGraphic. The canvas is
 * measured in points and pictures in pixels, with the document's scale between them.
 */
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/Cutout.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/SelectionObjectProtocol.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/EffectProxy.h"
#include "QuorbitEditor/Document/EffectRendererProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/FlattenWarningDialog.h"
#include "QuorbitEditor/EditorCanvas/ReshapeDialogs.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Trim.h"
#include "QuorbitEditor/EditorCanvas/Undo/CanvasUndoSteps.h"
#include "QuorbitEditor/EditorCanvas/UndoRegistrationOff.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>

using Platform::ObjectRef;

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

// Objects that are not shapes answer false, so undoAll removes them.
bool ignoresUndoAll(const ObjectRef& object) {
    const auto* shape = dynamic_cast<const ShapeGraphic*>(object.get());
    return shape && shape->ignoresUndoAll();
}

// The canvas with everything on it in pixels at the document's scale. A bare picture that is
// the canvas is that picture: nothing needs drawing.
QImage renderedCanvas(const ImageDocument& document) {
    // The shortcut needs a background that fills the canvas exactly, in points and in pixels. A
    // 400 by 300 canvas at scale 2 needs a picture of 800 by 600; at any other size the renderer
    // draws it.
    const auto& data = *document.docData();
    const auto& background = document.backgroundImageRep();
    if (document.objects().isEmpty() && document.flattenedObjects().isEmpty() && !data.shadow() &&
        background && data.backgroundPosition().isNull() &&
        data.backgroundSize() == document.canvasSize() &&
        background->image().size() == (document.canvasSize() * document.scale()).toSize() &&
        // Under clear pixels the canvas colour would show.
        (!background->image().hasAlphaChannel() || data.backgroundColor().toQColor().alpha() == 0))
        return background->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(document.docData());
    // Without a renderer the result is a null image, which callers have to test for.
    return renderer ? renderer->renderArea(document.canvasRect(), true).image() : QImage();
}

} // namespace

// Flips.

void ImageController::applyTransformWithScale(const QPointF& scale,
                                              const QList<ObjectRef>& objects) {
    // A factor of zero would flatten the objects to nothing, and no opposite factor could bring
    // them back on undo.
    if (objects.isEmpty() || scale.x() == 0 || scale.y() == 0)
        return;
    QList<ObjectRef> changed;
    for (const auto& object : objects) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        if (!shape)
            continue;
        // Editing ends before the shape changes, so the editor does not go on working over the old
        // outline.
        if (shape->isBeingEdited())
            m_toolController->endEditingGraphic(object);
        // Called on both sides of the transform, because the object can cover a different area
        // before and after it.
        objectChanged(object);
        shape->applyTransformWithScale(scale);
        objectChanged(object);
        changed.append(object);
    }
    if (changed.isEmpty())
        return;
    // All the changed objects share one step, and those skipped above are not in it.
    registerStep(std::make_unique<ScaleObjectsStep>(weakSelf(), changed, scale));
}

QList<ObjectRef> ImageController::filterGraphicsWithPredicate(
    const std::function<bool(const ObjectRef&)>& predicate) const {
    // The matches keep the order they have in the document; without a document the list is empty.
    QList<ObjectRef> found;
    if (m_document)
        for (const auto& object : m_document->objects())
            if (predicate(object))
                found.append(object);
    return found;
}

void ImageController::flipHorizontally() {
    // Minus one on x mirrors left and right and leaves y as it is.
    applyTransformWithScale(QPointF(-1, 1), selectedObjects());
}

void ImageController::flipVertically() {
    applyTransformWithScale(QPointF(1, -1), selectedObjects());
}

// Undo All.

bool ImageController::canUndoAll() const {
    if (!m_document)
        return false;
    const auto& data = *m_document->docData();
    if (!data.originalGraphics().isEmpty())
        return true;
    if (!m_document->objects().isEmpty() || !m_document->flattenedObjects().isEmpty())
        return true;
    // A canvas that no longer matches its background also counts as a change: a background of 800
    // by 600 under a canvas cropped to 400 by 300 gives true. A background without any size does
    // not.
    const QRectF background(data.backgroundPosition(), data.backgroundSize());
    return !background.isNull() && background != canvasRect();
}

void ImageController::undoAll() {
    Platform::UndoManager* undo = undoManager();
    if (!m_document || !undo)
        return;
    // Held in a local so that the same tool is silenced here and woken at the end, whatever
    // happens to the current tool in between.
    const auto tool = m_toolController->currentTool();
    if (tool)
        tool->setIgnoreKVOEvents(true);
    // The earlier history refers to a state that is about to vanish, so it goes first. The revert
    // is then the only step left to undo.
    undo->removeAllActions();
    // Everything below is one step: undoing it brings back the objects, the flat objects,
    // the selection areas and the effects.
    const bool grouping = undo->groupsByEvent();
    // An explicit group needs the automatic one out of the way; the old setting is restored after
    // the group is closed.
    undo->setGroupsByEvent(false);
    undo->beginUndoGrouping();
    const QList<ObjectRef> effects = appliedEffects();
    if (!effects.isEmpty()) {
        QList<ObjectRef> kept;
        for (const auto& effect : effects)
            if (ignoresUndoAll(effect))
                kept.append(effect);
        if (m_effects) {
            // The panel takes them off and registers their return in this step.
            m_effects->setAppliedEffectObjects(kept);
        } else {
            for (const auto& effect : effects) {
                if (kept.contains(effect))
                    continue;
                // Without a panel nothing else records the removal, so each effect taken off
                // registers its own return within the group.
                removeEffect(effect);
                registerStep(std::make_unique<RemoveObjectsStep>(weakSelf(), CanvasList::Effects,
                                                                 QList<ObjectRef>{effect}));
            }
        }
    }
    // Collected first and removed afterwards, so the document's list does not change while it is
    // being walked.
    QList<ObjectRef> removed;
    for (const auto& object : m_document->objects())
        if (!ignoresUndoAll(object))
            removed.append(object);
    removeGraphics(removed);
    removeSelectionGraphics(m_selections);
    // A copy of the list, since removing flat objects changes the document's own.
    const QList<ObjectRef> flat = m_document->flattenedObjects();
    for (const auto& object : flat)
        // The effects' own entries came off with the effects.
        if (object && !ignoresUndoAll(object) && !dynamic_cast<EffectProxy*>(object.get()) &&
            !dynamic_cast<EffectRendererProtocol*>(object.get()))
            removeFlatGraphic(object);
    // Copies go on the canvas and the stored originals stay untouched, so later edits do not alter
    // them and another Undo All can start from them again.
    for (const auto& original : m_document->docData()->originalGraphics())
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(original))
            addGraphic(shape->copy());
    m_document->updateChangeCount(Platform::Document::ChangeDone);
    const auto& data = *m_document->docData();
    // The canvas returns to the background's rectangle, but only if that has an area; otherwise it
    // would shrink to nothing.
    if (data.backgroundSize().width() > 0 && data.backgroundSize().height() > 0)
        setCanvasRect(QRectF(data.backgroundPosition(), data.backgroundSize()));
    undo->setActionName(localized("Revert to Original"));
    undo->endUndoGrouping();
    undo->setGroupsByEvent(grouping);
    flatPictureChanged();
    if (tool) {
        // Notices are turned on again before the tool hears of the revert, so it can respond to
        // what follows.
        tool->setIgnoreKVOEvents(false);
        tool->documentWasReverted();
    }
    if (m_view)
        m_view->zoomToFitIfNecessary();
}

// Whole-document snapshots.

void ImageController::updateDocumentWithNewBackground(const Platform::Bitmap& bitmap,
                                                      const QRectF& rect,
                                                      const Platform::Color& backgroundColor) {
    if (!m_document)
        return;
    // Nothing in this method may register undo, as long as this object lives. The caller registers
    // its ReplaceDocumentStep beforehand, and without that the change could not be undone.
    UndoRegistrationOff off(undoManager());
    // The selection goes while its objects are still in the document, so it is not left pointing
    // at objects that have been dropped.
    clearSelectionIncludingSelectionGraphics(true);
    m_document->setObjects({});
    m_document->setFlattenedObjects({});
    m_document->setBackgroundImageRep(bitmap);
    const auto& data = m_document->docData();
    // The background sits at the origin and, with the canvas size set below, fills the canvas
    // exactly.
    data->setBackgroundPosition(QPointF());
    data->setBackgroundSize(rect.size());
    data->setBackgroundColor(backgroundColor);
    m_document->setCanvasSize(rect.size());
    syncGraphicsContent();
    // The step's own undo and redo count the change.
    m_document->markThumbnailDirty();
    flatPictureChanged();
    canvasGeometryChanged();
}

// Puts a snapshot back in place of the current content. The snapshot is cloned and not handed
// over, so the same step can restore it again later.
void ImageController::restoreDocumentFromDocument(const ImageDocument& snapshot) {
    if (!m_document)
        return;
    UndoRegistrationOff off(undoManager());
    clearSelectionIncludingSelectionGraphics(true);
    snapshot.cloneToDocument(*m_document, false);
    // The clone brings in new document data, so the links between effect proxies and their
    // renderers have to be made again after it.
    m_document->docData()->rehookProxyWithEffectRenderer();
    syncGraphicsContent();
    // The step's own undo and redo count the change.
    m_document->markThumbnailDirty();
    flatPictureChanged();
    canvasGeometryChanged();
}

// Rotation.

double ImageController::normalizedDegrees(double degrees) {
    if (!std::isfinite(degrees))
        return 0;
    // fmod keeps the sign of its input, hence the correction for negative results.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which has to count as no turn.
    return a >= 360.0 ? 0.0 : a;
}

// Returns a null image for a null input, a size over the limit or a failed allocation. The rotate
// dialog asks for fill, to show the background behind the turned picture, while the real rotation
// leaves the corners clear.
QImage ImageController::createRotatedImage(const QImage& image, double degrees, bool fill,
                                           const Platform::Color& background) {
    if (image.isNull())
        return {};
    const double a = normalizedDegrees(degrees);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Counter-clockwise on the y-up canvas is clockwise-negative on the y-down picture.
    const bool quarter = a == 0 || a == 90 || a == 180 || a == 270;
    // The new size is the box around the turned picture. For 400 by 300 at 30 degrees the width is
    // 400 x 0.866 + 300 x 0.5, rounded to 496, and the height is 400 x 0.5 + 300 x 0.866, rounded
    // to 460.
    const double radians = a * M_PI / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // Quarter turns take their sizes directly, swapped at 90 and 270, because the computed cosine
    // of 90 degrees is not exactly zero. The 64-bit values let the limit be checked before
    // anything is narrowed to int.
    const qint64 w = quarter ? ((a == 90 || a == 270) ? source.height() : source.width())
                             : std::llround(source.width() * c + source.height() * s);
    const qint64 h = quarter ? ((a == 90 || a == 270) ? source.width() : source.height())
                             : std::llround(source.width() * s + source.height() * c);
    if (!Platform::Limits::imageSizeAllowed(w, h))
        return {};
    if (quarter && !fill) {
        // Whole pixels move to whole pixels: no resampling at all.
        QImage turned = source.transformed(QTransform().rotate(-a));
        return turned.size() == QSize(int(w), int(h)) ? turned : QImage();
    }
    QImage out(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(Qt::transparent);
    QPainter painter(&out);
    if (fill) {
        const QColor colour = background.toQColor();
        if (colour.alpha() == 0) {
            // The checkerboard of clear canvases, in 10-pixel cells.
            for (int y = 0; y < h; y += 10)
                for (int x = 0; x < w; x += 10)
                    painter.fillRect(QRect(x, y, 10, 10), ((x / 10 + y / 10) % 2)
                                                              ? QColor(204, 204, 204)
                                                              : QColor(255, 255, 255));
        } else {
            painter.fillRect(out.rect(), colour);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Smoothing would only blur a quarter turn, whose pixels land on whole pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !quarter);
    // The origin moves to the middle of the output and the picture is drawn centred on it, so it
    // turns about its own centre.
    painter.translate(w * 0.5, h * 0.5);
    painter.rotate(-a);
    painter.drawImage(QPointF(-0.5 * source.width(), -0.5 * source.height()), source);
    painter.end();
    return out;
}

// True also means that there was nothing to turn; false means no document, or a picture that could
// not be made.
bool ImageController::rotateImageByDegrees(double degrees) {
    if (!m_document)
        return false;
    const double a = normalizedDegrees(degrees);
    // A full turn, or none, leaves the picture and its objects as they are.
    if (a == 0)
        return true;
    const QImage turned = createRotatedImage(renderedCanvas(*m_document), a, false);
    if (turned.isNull()) {
        Platform::Alert alert;
        alert.messageText = localized("Unable to Rotate image");
        alert.informativeText = localized("The resulting image was too large.");
        alert.buttons = {localized("OK")};
        alert.beginSheet(QApplication::activeWindow(), [](int, bool) {});
        Platform::log("Refused a rotation by %.1f degrees: the result is too large", a);
        return false;
    }
    // The snapshot is taken and its step registered before the document is overwritten, since
    // afterwards the old content could no longer be cloned.
    auto snapshot = std::make_shared<ImageDocument>();
    m_document->cloneToDocument(*snapshot, false);
    registerStep(ReplaceDocumentStep::rotation(weakSelf(), snapshot, a));
    const double scale = snapshot->scale() > 0 ? snapshot->scale() : 1.0;
    // Back from pixels to points: a turned picture of 992 by 920 at scale 2 becomes a canvas of
    // 496 by 460. A scale that is not positive counts as 1.
    const QSizeF size(turned.width() / scale, turned.height() / scale);
    updateDocumentWithNewBackground(Platform::Bitmap(turned, size), QRectF(QPointF(), size),
                                    snapshot->docData()->backgroundColor());
    if (m_view)
        m_view->zoomToFitIfNecessary();
    return true;
}

// Destructive crop and trim.

QRectF
ImageController::selectionRectIntersectingCropWithSelection(const ObjectRef& selection) const {
    const auto* shape = dynamic_cast<const ShapeGraphic*>(selection.get());
    if (!shape || !m_document)
        return {};
    const auto& data = *m_document->docData();
    // The background may reach beyond the canvas after an earlier crop. Joining both rectangles
    // lets a selection bring hidden parts of it back, though nothing outside the two.
    const QRectF area =
        canvasRect().united(QRectF(data.backgroundPosition(), data.backgroundSize()));
    return shape->boundingBox().intersected(area);
}

void ImageController::destructiveCrop() {
    if (!m_document)
        return;
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Crop Used"),
                                                      QStringLiteral("Editor"));
    QRectF r;
    // Only a single selection area defines the crop. With none or several, the current canvas
    // rectangle is used.
    if (m_selections.size() == 1) {
        r = selectionRectIntersectingCropWithSelection(m_selections.first());
        // An area that lies wholly outside the canvas and background leaves nothing to keep, so
        // nothing changes.
        if (r.width() <= 0 || r.height() <= 0)
            return;
    } else {
        r = canvasRect();
    }
    doDestructiveCropWithRect(r);
}

// Shared by the crop command and trim, with the rectangle in points. The size test is written as a
// negated comparison, so an undefined width or height is refused as well.
void ImageController::doDestructiveCropWithRect(const QRectF& rect) {
    // Under two points there is nothing a person meant to keep.
    if (!m_document || !(rect.width() >= 2 && rect.height() >= 2))
        return;
    removeSelectionGraphics(m_selections);
    const auto& data = *m_document->docData();
    // The offset that brings the background onto whole points. If x is 10.25 and its integral
    // value 10, the shift is -0.25; a background already on whole points gives zero and no step.
    const QPointF v =
        VistrelHelpers::integralPoint(data.backgroundPosition()) - data.backgroundPosition();
    if (!v.isNull()) {
        shiftCanvasByVector(v);
        registerStep(ReshapeCanvasStep::shift(weakSelf(), v));
    }
    setCanvasRect(rect);
    const QRectF kept = VistrelHelpers::integralRect(rect);
    auto crop = std::make_shared<CropGraphic>();
    const double W = kept.width(), H = kept.height();
    // The corners are relative to the kept area's own origin, in the order origin, along x, along
    // y, opposite corner. The path below covers the same rectangle.
    crop->setPoints({QPointF(0, 0), QPointF(W, 0), QPointF(0, H), QPointF(W, H)});
    crop->setCropPath(Platform::BezierPath::withRect(QRectF(0, 0, W, H)));
    addFlatGraphic(crop);
    flatPictureChanged();
    if (m_view)
        m_view->zoomToFitIfNecessary();
}

void ImageController::trim() {
    if (!m_document)
        return;
    const auto renderer =
        ImageDocumentRenderer::pixelRenderForDocumentData(m_document->docData(), false);
    if (!renderer)
        return;
    const QRectF canvas = canvasRect();
    const QImage picture = renderer->renderArea(canvas, true).image();
    const double scale = m_document->scale() > 0 ? m_document->scale() : 1.0;
    // The trimming works in pixels, so the canvas rectangle is scaled to match the picture just
    // rendered.
    const QRectF inPixels(canvas.x() * scale, canvas.y() * scale, canvas.width() * scale,
                          canvas.height() * scale);
    // A null rectangle means that there is nothing to trim. Editing ends only after this test, so
    // a trim without effect does not disturb it.
    const QRectF t = Trim::trimCanvasRectInPixels(inPixels, picture);
    if (t.isNull())
        return;
    endEditingOnSelectedObjects();
    // Back to points: at scale 2 a result of (20, 40) with 700 by 500 pixels becomes (10, 20) with
    // 350 by 250.
    doDestructiveCropWithRect(
        QRectF(t.x() / scale, t.y() / scale, t.width() / scale, t.height() / scale));
}

// The commands.

bool ImageController::performReshapeCommand(const QString& action) {
    // The keys carry a trailing colon and must match exactly. The table is built once, on the
    // first call.
    static const QHash<QString, void (ImageController::*)()> commands = {
        {QStringLiteral("flatten:"), &ImageController::flatten},
        {QStringLiteral("flipHorizontally:"), &ImageController::flipHorizontally},
        {QStringLiteral("flipVertically:"), &ImageController::flipVertically},
        {QStringLiteral("undoAll:"), &ImageController::undoAll},
        {QStringLiteral("destructiveCrop:"), &ImageController::destructiveCrop},
        {QStringLiteral("trim:"), &ImageController::trim},
        {QStringLiteral("rotateImage:"), &ImageController::rotateImage},
        {QStringLiteral("changeBackgroundColor:"), &ImageController::changeBackgroundColor},
    };
    const auto command = commands.constFind(action);
    if (command == commands.cend())
        return false;
    // A click just before acts on what it selects.
    if (action == QLatin1String("flatten:") || action.startsWith(QLatin1String("flip")))
        m_toolController->finishPendingSelections();
    (this->*(*command))();
    // True says that the action was recognised, not that it changed anything; the commands
    // themselves may return early.
    return true;
}

// The sheets.

void ImageController::rotateImage() {
    if (!m_document)
        return;
    // Rendered once for the dialog, which turns this same picture for each preview. Without a
    // picture no dialog opens.
    const QImage picture = renderedCanvas(*m_document);
    if (picture.isNull())
        return;
    // Copied into the preview closure, so the preview does not depend on the controller still
    // being there.
    const Platform::Color background = backgroundColor();
    auto* dialog = new RotateDialogController(
        picture,
        [background](const QImage& image, double degrees) {
            return createRotatedImage(image, degrees, true, background);
        },
        QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog does not block, so by the time it finishes the controller or its document may be
    // gone; both are checked again.
    QObject::connect(dialog, &QDialog::finished, dialog, [weak = weakSelf(), dialog](int result) {
        const auto controller = weak.lock();
        if (!controller || result != QDialog::Accepted || !controller->m_document)
            return;
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Rotate Used"),
                                                          QStringLiteral("Editor"));
        // Read while the dialog still exists. The warning's callback takes the number and not the
        // dialog, which deletes itself once closed.
        const double degrees = dialog->degrees();
        // A turn by nothing paints nothing in: it does not ask.
        const qint64 count =
            normalizedDegrees(degrees) == 0 ? 0 : controller->m_document->objects().size();
        FlattenWarningDialog(count).showWarningDialogWithCompletion([weak, degrees](bool proceed) {
            if (const auto c = weak.lock(); c && proceed)
                c->rotateImageByDegrees(degrees);
        });
    });
    dialog->open();
}

void ImageController::changeBackgroundColor() {
    if (!m_document)
        return;
    // The selection is dropped before the dialog opens, even if the dialog is then cancelled.
    clearSelection();
    auto* dialog = new CanvasColorDialogController(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSelectedColor(backgroundColor());
    QObject::connect(dialog, &QDialog::finished, dialog, [weak = weakSelf(), dialog](int result) {
        // The colour is applied only when the dialog is accepted; until then the document keeps
        // its old one.
        if (const auto controller = weak.lock(); controller && result == QDialog::Accepted)
            controller->setDocumentBackgroundColor(dialog->selectedColor());
    });
    dialog->open();
}

// Cut-out.

std::shared_ptr<CutoutStyle> ImageController::cutoutStyleForTag(const QString& tag) {
    bool ok = false;
    const int index = tag.toInt(&ok);
    const auto styles = CutoutStyle::defaultCutoutStyles();
    if (!ok || index < 0 || index >= styles.size())
        return nullptr;
    return styles.at(index);
}

bool ImageController::cutoutFromMenu(int tag) {
    // Goes through the text form so that the range check stays in one place.
    const auto style = cutoutStyleForTag(QString::number(tag));
    if (!style) {
        Platform::log("Refused the cut-out style %d: there are eight", tag);
        return false;
    }
    return cutoutWithStyle(style);
}

bool ImageController::canCutOut() const {
    return m_document && !m_isCropping;
}

// Made on first use. With a real widget as the view, the mask is created for that widget and only
// pointed to here. With any other view the controller owns it through m_ownedCutoutMaskView.
CutoutMaskView* ImageController::cutoutMaskView() {
    if (m_cutoutMaskView)
        return m_cutoutMaskView;
    if (auto* widget = dynamic_cast<EditorImageView*>(m_view)) {
        m_ownedCutoutMaskView.reset();
        m_cutoutMaskView = new CutoutMaskView(widget, *this);
    } else {
        if (!m_ownedCutoutMaskView)
            m_ownedCutoutMaskView = std::make_unique<CutoutMaskView>(nullptr, *this);
        m_cutoutMaskView = m_ownedCutoutMaskView.get();
    }
    return m_cutoutMaskView;
}

// Starts tracking a cut-out; the picture is not touched until finishCutoutWithCutoutRect. Crop
// mode is left first, because both overlays would want the same presses.
bool ImageController::cutoutWithStyle(const std::shared_ptr<CutoutStyle>& style) {
    if (!style || !m_document)
        return false;
    resetCropController();
    // Choosing another style during a cut-out first undoes the set-up of the running one, so the
    // tool observer is removed before it is added again.
    if (m_isTrackingCutout)
        restoreCanvasMaskView();
    addToolChangedObserver();
    CutoutMaskView* mask = cutoutMaskView();
    if (m_view)
        mask->setZoomLevel(m_view->zoomLevel());
    mask->setCanvasRect(canvasRect());
    mask->setTrackingDir(style->direction());
    mask->setState(CutoutMaskView::State::GuideLine);
    if (m_canvasMaskView)
        m_canvasMaskView->hide();
    // The mouse and key handlers send events to the mask once this is set, so it comes after the
    // mask is ready.
    m_isTrackingCutout = true;
    m_cutoutStyle = style;
    return true;
}

// The counterpart of cutoutWithStyle: it removes the observer, cleans the cut-out mask and shows
// the canvas mask again. The mask object and the chosen style are kept.
void ImageController::restoreCanvasMaskView() {
    removeToolChangedObserver();
    if (m_cutoutMaskView)
        m_cutoutMaskView->cleanup();
    if (m_canvasMaskView)
        m_canvasMaskView->show();
    m_isTrackingCutout = false;
}

void ImageController::cancelCutout() {
    if (m_toolController->currentToolType() != 15)
        return;
    removeCutoutMaskView();
    // Set only around the tool switch below, so that a change made here can be told from one made
    // by the user. It has to be cleared again, or later changes would be ignored too.
    m_ignoreToolChanges = true;
    const qint64 previous = Platform::UserDefaults::standardUserDefaults().integerForKey(
        QStringLiteral("previousUsedTool"));
    // A remembered type of 12 or 15 is replaced by 6. Without this, a remembered 15 would lead
    // straight back to the tool being left.
    m_toolController->clearSelectionAndSetToolType(
        previous == 12 || previous == 15 ? 6 : int(previous));
    m_ignoreToolChanges = false;
}

void ImageController::finishCutoutWithCutoutRect(const QRectF& given) {
    if (!m_document || !m_cutoutStyle)
        return;
    // The closure writes to this local by reference, so the warning has to call back before it
    // returns. A dialog that answers later would need captured values, as in rotateImage.
    bool proceed = false;
    FlattenWarningDialog(m_document->objects().size())
        .showWarningDialogWithCompletion([&](bool yes) { proceed = yes; });
    // A refusal only clears the marked strip. Tracking goes on and another strip can be drawn.
    if (!proceed) {
        if (m_cutoutMaskView)
            m_cutoutMaskView->clearCutoutRect();
        return;
    }
    // Measured before the effects come off, since removing them can change the canvas size.
    const QRectF c0 = canvasRect();
    const QList<ObjectRef> effects = appliedEffects();
    // The cut is made on the picture without its effects; they go back on over the new one.
    if (m_effects && !effects.isEmpty()) {
        // The user has just agreed to flatten, so the effects panel must not ask again while
        // effects are taken off and put back.
        m_effects->setSuppressFlattenWarning(true);
        m_effects->setAppliedEffectObjects({});
    }
    const QRectF c1 = canvasRect();
    // The strip was marked on the canvas with effects. If that was 440 by 340 and is 400 by 300
    // without them, a strip at (100, 100) moves to (60, 60).
    const QRectF r = given.translated(c1.width() - c0.width(), c1.height() - c0.height());
    const auto renderer =
        ImageDocumentRenderer::pixelRenderForDocumentData(m_document->docData(), false);
    const QImage picture = renderer ? renderer->renderArea(c1, true).image() : QImage();
    const double scale = m_document->scale() > 0 ? m_document->scale() : 1.0;
    // A copy is scaled to pixels, so the stored style stays in points for the next cut-out.
    auto style = m_cutoutStyle->copy();
    // The gap is cut down to whole pixels: 5 at scale 1.5 is 7.5 and becomes 7.
    style->setCutoutGap(qint64(std::trunc(double(m_cutoutStyle->cutoutGap()) * scale)));
    style->setSize(m_cutoutStyle->size() * scale);
    if (!picture.isNull())
        doCutout(std::make_shared<Cutout>(
            picture, QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale),
            *style));
    // The effects return even when no picture could be rendered, so a cut that did not happen does
    // not lose them.
    if (m_effects && !effects.isEmpty()) {
        m_effects->setAppliedEffectObjects(effects);
        m_effects->setSuppressFlattenWarning(false);
    }
    // The mask stays in use after the cut and needs the new canvas rectangle for the next strip.
    if (m_cutoutMaskView)
        m_cutoutMaskView->setCanvasRect(canvasRect());
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Cutout Used"),
                                                      QStringLiteral("Editor"));
}

// Replaces the document with the picture the cut-out produces, in the same way as
// rotateImageByDegrees does with a turned one. The size in points comes from the snapshot's scale,
// and the snapshot's background colour is carried over.
void ImageController::doCutout(const std::shared_ptr<Cutout>& cutout) {
    if (!m_document || !cutout)
        return;
    auto snapshot = std::make_shared<ImageDocument>();
    m_document->cloneToDocument(*snapshot, false);
    registerStep(ReplaceDocumentStep::cutout(weakSelf(), snapshot, cutout));
    const QImage cut = cutout->doCutout();
    if (cut.isNull())
        return;
    const double scale = snapshot->scale() > 0 ? snapshot->scale() : 1.0;
    const QSizeF size(cut.width() / scale, cut.height() / scale);
    updateDocumentWithNewBackground(Platform::Bitmap(cut, size), QRectF(QPointF(), size),
                                    snapshot->docData()->backgroundColor());
    if (m_view)
        m_view->zoomToFitIfNecessary();
}
