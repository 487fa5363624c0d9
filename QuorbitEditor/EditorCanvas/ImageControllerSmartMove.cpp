// The canvas's way into the vision algorithms: its one facade, the flattened picture the
// selections and detection work on, and Smart Move's lists of detected objects.

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/EUIObjectCanvas.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveCanvas.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/DetectionProgressProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Undo/CanvasUndoSteps.h"
#include "QuorbitEditor/Utilities/BezierPathBuilder.h"

#include <cmath>

using Platform::ObjectRef;

namespace {

// Compared with the tool controller's type, so a Smart Move ghost counts only while that tool is
// chosen.
constexpr qint64 kMoveToolType = 6;

QString localized(const char* english) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(english));
}

// Gives null both for a null object and for one that is not an image, so callers test the result
// once.
std::shared_ptr<ImageGraphic> imageOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ImageGraphic>(object);
}

} // namespace

// What the pieces and image objects ask of the canvas. It holds the canvas weakly: a piece's
// background work may outlive it.
class CanvasSmartMoveBridge final : public SmartMoveCanvas, public EUIObjectCanvas {
public:
    // The vision facade is held strongly, so visorix() still answers a piece after the controller
    // has gone.
    CanvasSmartMoveBridge(std::weak_ptr<ImageController> controller,
                          std::shared_ptr<KRVVision> vision)
        : m_controller(std::move(controller)), m_vision(std::move(vision)) {}

    std::shared_ptr<KRVVision> visorix() override { return m_vision; }
    // Locking keeps the controller alive for the length of the call. A canvas that has gone and a
    // piece without a parent list both give an empty list.
    QList<EUIObjectRef> parentListOfObjectsForGraphic(const SmartMoveGraphic& piece) override {
        const auto controller = m_controller.lock();
        return controller
                   ? controller->smartMoveManager().parentListOfObjectsForGraphic(piece).value_or(
                         QList<EUIObjectRef>())
                   : QList<EUIObjectRef>();
    }
    std::optional<Platform::BezierPath>
    imagePathForCurrentEUIObject(const QImage& mask) const override {
        const auto controller = m_controller.lock();
        return controller ? controller->imagePathForCurrentEUIObject(mask) : std::nullopt;
    }

    // The second point is left unnamed because only the location and the candidate list decide the
    // result.
    std::shared_ptr<ShapeGraphic> hoverObjectAtLocation(const QPointF& location, const QPointF&,
                                                        const QList<EUIObjectRef>& list) override {
        const auto controller = m_controller.lock();
        return controller
                   ? controller->smartMoveManager().generateTemporaryGraphicAtPoint(location, list)
                   : nullptr;
    }
    void removeGraphic(const std::shared_ptr<ShapeGraphic>& graphic) override {
        if (const auto controller = m_controller.lock())
            controller->removeGraphic(graphic);
    }
    void
    autoFillTheGraphicForSelection(const std::shared_ptr<SelectionGraphic>& selection) override {
        if (const auto controller = m_controller.lock())
            controller->toolController().autoFillTheGraphicForSelection(selection);
    }
    void removeEUIObjectsFromSmartGraphic(const std::shared_ptr<SmartMoveGraphic>& piece) override {
        if (const auto controller = m_controller.lock())
            controller->removeEUIObjectsFromSmartGraphic(piece);
    }
    void
    removeSelectionGraphics(const QList<std::shared_ptr<SelectionGraphic>>& selections) override {
        const auto controller = m_controller.lock();
        if (!controller)
            return;
        // QList of a derived pointer does not convert to QList of ObjectRef, so the entries are
        // copied across one by one.
        QList<ObjectRef> objects;
        for (const auto& selection : selections)
            objects.append(selection);
        controller->removeSelectionGraphics(objects);
    }

private:
    std::weak_ptr<ImageController> m_controller;
    std::shared_ptr<KRVVision> m_vision;
};

KRVVision& ImageController::visorix() {
    return *sharedVisorix();
}

// Made on first use, so m_visorix stays null on a canvas that never needed vision. Anyone who gets
// the pointer shares the one instance.
std::shared_ptr<KRVVision> ImageController::sharedVisorix() {
    if (!m_visorix)
        m_visorix = std::make_shared<KRVVision>();
    return m_visorix;
}

// The flattened picture is kept until the document changes, because a full render is needed to
// make it. Without a document there is none.
std::optional<Platform::Image> ImageController::renderFlatCanvasImage() const {
    if (!m_document)
        return std::nullopt;
    const std::shared_ptr<ImageDocumentData>& data = m_document->docData();
    // The revision alone is not enough: two documents could both stand at revision 5. The data is
    // remembered weakly, so the cache does not keep a closed document alive, and an expired
    // pointer never matches the current data.
    if (m_flatPicture && m_flatPictureRevision == data->revision() &&
        m_flatPictureData.lock() == data)
        return m_flatPicture;
    m_flatPicture = ImageDocumentRenderer::pointsRenderForDocumentData(data)->imageOfFlatDocument();
    m_flatPictureData = data;
    m_flatPictureRevision = data->revision();
    return m_flatPicture;
}

std::shared_ptr<SmartMoveCanvas> ImageController::smartMoveCanvas() {
    if (!m_smartMoveCanvas) {
        // One bridge serves both interfaces, so the two members share it and are filled together.
        auto bridge = std::make_shared<CanvasSmartMoveBridge>(weakSelf(), sharedVisorix());
        m_smartMoveCanvas = bridge;
        m_euiObjectCanvas = bridge;
    }
    return m_smartMoveCanvas;
}

EUIObjectCanvas& ImageController::euiObjectCanvas() {
    // Called for its effect: it fills m_euiObjectCanvas, which would otherwise be null on the
    // first use.
    smartMoveCanvas();
    return *m_euiObjectCanvas;
}

// Turns the algorithm's 0 to 30 range around into 0 to 100: a real 30 becomes 0, 15 becomes 50 and
// 0 becomes 100.
double ImageController::convertValueFromRealToAdjusted(double real) {
    return (30.0 - real) * 100.0 / 30.0;
}

// The inverse of the conversion above, except at the top end: adjusted 50 gives 15, but 100 gives
// 0, which is raised to 0.01 so the algorithm never gets a zero or negative tolerance.
double ImageController::convertValueFromAdjustedToReal(double adjusted) {
    const double real = 30.0 - adjusted * 30.0 / 100.0;
    return real <= 0.01 ? 0.01 : real;
}

// The result is on the adjusted scale, the one Detection::calculateEUIObjectsWithImage expects and
// converts back.
double ImageController::calculateBestSmartMoveTolerance(const Platform::Image& image) {
    const double scale = m_document ? m_document->scale() : 1.0;
    return convertValueFromRealToAdjusted(visorix().smartMoveAutoToleranceForImage(image, scale));
}

// Copies what a run needs out of the controller, so that the run itself reads neither the canvas
// nor the document.
ImageController::Detection
ImageController::detection(const std::shared_ptr<DetectionProgressProtocol>& progress) {
    Detection run;
    run.vision = sharedVisorix();
    // The return value is dropped; the call comes first so that m_ocrCommands is as ready as it
    // can be before it is copied. A run copes with a null one.
    ocrCommands();
    run.ocr = m_ocrCommands;
    run.progress = progress;
    run.scale = m_document ? m_document->scale() : 1.0;
    return run;
}

// Works in two stages: text regions first, then objects, with the regions passed in to the vision
// call. No value means a null image, no facade or a cancelled run, and is distinct from an empty
// list.
std::optional<QList<EUIObjectRef>> ImageController::Detection::calculateEUIObjectsWithImage(
    const Platform::Image& given, const QSizeF& scaledSize, double tolerance,
    const std::function<void()>& cancel) const {
    if (given.bestRepresentation().isNull() || !vision)
        return std::nullopt;
    // A run cancelled before this image starts no recognition on it.
    if (progress && progress->wasCancelled()) {
        if (cancel)
            cancel();
        return std::nullopt;
    }
    const QList<EUIObjectRef> regions =
        ocr ? ocr->textRegionsForDetection(given, scale, progress) : QList<EUIObjectRef>();
    // Moves the sheet on even when there was no recogniser, so the stages stay in step.
    if (progress)
        progress->nextStage();
    // Asked again because recognition may have taken long enough for the user to cancel meanwhile.
    if (progress && progress->wasCancelled()) {
        if (cancel)
            cancel();
        return std::nullopt;
    }
    // The callbacks hold the sheet weakly, so a late report finds nothing instead of keeping a
    // closed sheet alive.
    const std::weak_ptr<DetectionProgressProtocol> weakProgress = progress;
    const auto onProgress = [weakProgress](unsigned, unsigned, float percent) {
        if (const auto sheet = weakProgress.lock()) {
            sheet->progressReport(int(percent));
            // The message depends on the sheet's overall progress, not on the percentage just
            // reported, which covers this stage alone.
            if (sheet->calcReportedProgress() >= 50)
                sheet->setMessage(localized("Searching for Text"));
        }
    };
    const auto onFinish = [weakProgress](EFinishState) {
        if (const auto sheet = weakProgress.lock()) {
            sheet->progressReport(100);
            sheet->nextStage();
        }
    };
    Platform::Image image = given;
    const bool scaled = !scaledSize.isEmpty();
    // Above one pixel per point the full image is kept for detection and only the results are
    // scaled. If resizing fails, the given image is used in the same way.
    if (scaled && scale <= 1)
        if (auto resized = ImageAdditions::newImageWithPixelDimensions(
                given, QSize(int(scaledSize.width()), int(scaledSize.height()))))
            image = *resized;
    QList<EUIObjectRef> found = vision->generateEUIObjectsFromImage(
        image, scale, regions, convertValueFromAdjustedToReal(tolerance), {}, onProgress, onFinish);
    // Maps results from the image actually searched to the wanted size. A 400 by 200 image and a
    // 200 by 100 target halve each rectangle; after an exact resize the factors are 1.
    if (scaled)
        updateTextOfEUIObjects(found, scaledSize, image.size());
    return found;
}

void ImageController::Detection::cancelOnSheet() const {
    if (!progress)
        return;
    // The sheet keeps this action, so it captures the facade weakly: cancelling after the facade
    // has gone does nothing.
    progress->setOnCancelAction([weakVision = std::weak_ptr<KRVVision>(vision)] {
        if (const auto facade = weakVision.lock())
            facade->cancelKRVVOperation();
    });
}

void ImageController::Detection::updateTextOfEUIObjects(const QList<EUIObjectRef>& objects,
                                                        const QSizeF& target,
                                                        const QSizeF& source) {
    // Written as a negated test so that NaN is turned away along with zero and negative sizes,
    // before the division.
    if (!(source.width() > 0) || !(source.height() > 0))
        return;
    const float fx = float(target.width()) / float(source.width());
    const float fy = float(target.height()) / float(source.height());
    for (const EUIObjectRef& object : objects) {
        if (!object)
            continue;
        const QRectF r = object->rect();
        object->setRect(QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy));
        const auto text = object->attributedText();
        if (!text)
            continue;
        Platform::AttributedString resized;
        // Runs carry only their length, so this offset finds their text: runs of 5 and 3
        // characters take positions 0 to 4 and 5 to 7.
        qsizetype at = 0;
        for (const auto& run : text->runs()) {
            QVariantMap attributes = run.attributes;
            const auto font = attributes.value(QStringLiteral("NSFont"));
            // Only the font size changes, and by the horizontal factor alone: 12 points at 0.5
            // become 6. A run without a font descriptor keeps its attributes as they are.
            if (font.canConvert<Platform::FontDescriptor>()) {
                const auto descriptor = font.value<Platform::FontDescriptor>();
                attributes.insert(QStringLiteral("NSFont"),
                                  QVariant::fromValue(Platform::FontDescriptor(
                                      descriptor.name(), descriptor.pointSize() * fx)));
            }
            resized.append(text->string().mid(at, run.length), attributes);
            at += run.length;
        }
        object->setAttributedText(resized);
    }
}

void ImageController::installCanvasEUIObjects(const std::optional<QList<EUIObjectRef>>& objects) {
    m_smartMoveManager->overwriteCanvasObjectsWithArray(objects);
}

// Takes objects placed relative to the image and puts them in canvas coordinates. An image that
// already has a handler keeps it and gets a new list.
void ImageController::installEUIObjectsOnGraphic(const std::shared_ptr<ImageGraphic>& graphic,
                                                 QList<EUIObjectRef> objects) {
    if (!graphic)
        return;
    auto handler = graphic->smartMoveHandler();
    if (!handler) {
        handler = std::make_shared<SmartMoveObjectHandler>();
        graphic->setSmartMoveHandler(handler);
    }
    handler->setListOfObjects(objects);
    const QRectF box = graphic->boundingBox();
    // Must follow setListOfObjects, since it shifts the list the handler holds: an object at x 10
    // on an image starting at x 100 ends at 110.
    handler->moveObjectsBy(box.topLeft());
}

Platform::BezierPath
ImageController::combinePathForEUIObjectArray(const QList<EUIObjectRef>& objects, int maxCount) {
    Platform::BezierPath path;
    int count = 0;
    // Walks from the end, so when the limit bites the last objects in the list win. Null entries
    // are skipped without using up the limit.
    for (auto it = objects.rbegin(); it != objects.rend() && count < maxCount; ++it) {
        if (!*it)
            continue;
        path.appendRect((*it)->rect());
        ++count;
    }
    return path;
}

QList<Platform::BezierPath> ImageController::smartMovePathsPerObject() const {
    QList<Platform::BezierPath> paths;
    if (!m_document)
        return paths;
    const auto images = m_document->objectsThatSupportSmartMove();
    // Shares about 1000 rectangles between the canvas list and the images: three images give 1000
    // / 4 = 250 for each list. Images without a handler still count in the division.
    const int limit = int(1000 / (images.size() + 1));
    const auto add = [&paths, limit](const QList<EUIObjectRef>& list) {
        const Platform::BezierPath path = combinePathForEUIObjectArray(list, limit);
        if (!path.isEmpty())
            paths.append(path);
    };
    add(m_smartMoveManager->canvasEuiObjects().value_or(QList<EUIObjectRef>()));
    for (const auto& object : images)
        if (const auto image = imageOf(object); image && image->smartMoveHandler())
            add(image->smartMoveHandler()->listOfObjects());
    return paths;
}

// Empties the lists but leaves the images their handlers, so later detections can fill them again.
void ImageController::clearSmartMoveLists() {
    clearSmartMoveGraphicsFromSelection();
    if (m_document)
        for (const auto& object : m_document->objectsThatSupportSmartMove())
            if (const auto image = imageOf(object); image && image->smartMoveHandler())
                image->smartMoveHandler()->setListOfObjects({});
    m_smartMoveManager->overwriteCanvasObjectsWithArray(std::nullopt);
    // A hover object of another kind does not come from these lists and stays.
    if (m_hoverObject && dynamic_cast<SmartMoveGraphic*>(m_hoverObject.get()))
        clearHoverObject();
}

void ImageController::clearAllSmartMoveGraphics() {
    clearSmartMoveLists();
    // Tests the member instead of calling visorix(), which would create a facade just to clear it.
    if (m_visorix)
        m_visorix->clearInternalObjects();
}

// Keeps an image's detected objects on top of it when it moves. A zero translation leaves early,
// so it records no empty undo step.
void ImageController::translatePotentialSmartObjects(const ObjectRef& graphic,
                                                     const QPointF& translation) {
    const auto image = imageOf(graphic);
    if (!image || !image->supportsSmartMove() || translation.isNull() || !image->smartMoveHandler())
        return;
    image->smartMoveHandler()->moveObjectsBy(translation);
    Platform::UndoManager* undo = undoManager();
    if (!undo)
        return;
    // The step is recorded even if the caller has registration switched off; the earlier state is
    // put back afterwards. Without an undo manager the objects have still moved.
    const bool wasOff = !undo->isUndoRegistrationEnabled();
    if (wasOff)
        undo->enableUndoRegistration();
    registerStep(std::make_unique<MoveObjectsStep>(weakSelf(), image, translation));
    if (wasOff)
        undo->disableUndoRegistration();
}

void ImageController::addEUIObjectsToCanvasListFromFlattened(const ObjectRef& graphic) {
    const auto image = imageOf(graphic);
    const auto handler = image ? image->smartMoveHandler() : nullptr;
    if (!handler)
        return;
    QList<EUIObjectRef> objects = handler->listOfObjects();
    // The main object is kept apart from the list, so it has to be added by hand or it would be
    // lost with the flattened image.
    if (handler->mainObject())
        objects.append(handler->mainObject());
    if (objects.isEmpty())
        return;
    m_smartMoveManager->addToCanvasObjectsFromArray(objects);
    // True means that undoing takes the objects off the canvas list again.
    registerStep(std::make_unique<TransferPiecesStep>(weakSelf(), objects, true));
}

// Serves undo and redo alike by registering the opposite step each time: after flattening, undo
// removes the objects and records an add, and redo adds them and records a removal.
void ImageController::undoFlattenEUIObjectTransfer(const QList<EUIObjectRef>& objects,
                                                   bool shouldRemove) {
    if (shouldRemove)
        m_smartMoveManager->removeCanvasObjectsFromArray(objects);
    else
        m_smartMoveManager->addToCanvasObjectsFromArray(objects);
    registerStep(std::make_unique<TransferPiecesStep>(weakSelf(), objects, !shouldRemove));
}

void ImageController::removeEUIObjectsFromSmartGraphic(
    const std::shared_ptr<SmartMoveGraphic>& piece) {
    if (!piece)
        return;
    const auto parentList = m_smartMoveManager->parentListOfObjectsForGraphic(*piece);
    // Without a parent list nothing is removed, not even the piece's own object.
    if (!parentList)
        return;
    removeEUIObjects(piece->euiObjectsOnGraphic(*parentList), piece);
}

void ImageController::removeEUIObjects(const QList<EUIObjectRef>& objects,
                                       const std::shared_ptr<SmartMoveGraphic>& piece) {
    if (!piece)
        return;
    // The piece's own object joins the list before both the removal and the step, so undo brings
    // back the same set that was taken.
    QList<EUIObjectRef> removed = objects;
    if (piece->euiObject())
        removed.append(piece->euiObject());
    m_smartMoveManager->handleUndoEUIObjectTransfer(piece, removed, true, nullptr);
    if (auto* undo = undoManager())
        undo->registerStep(m_smartMoveManager.get(),
                           std::make_unique<TransferGraphicPiecesStep>(*m_smartMoveManager, piece,
                                                                       removed, true, undo));
}

std::optional<Platform::BezierPath>
ImageController::imagePathForCurrentEUIObject(const QImage& mask) const {
    // No value tells the caller there was no mask, as opposed to a mask with an empty outline.
    if (mask.isNull())
        return std::nullopt;
    Platform::BezierPath path = BezierPathBuilder::pathFromMask(mask);
    const double scale = m_document ? m_document->scale() : 1.0;
    // The outline is traced in mask pixels and returned in points: at scale 2, 100 pixels become
    // 50 points. A scale of zero is left out to avoid dividing by it.
    if (scale > 0 && scale != 1)
        path.transform(QTransform::fromScale(1 / scale, 1 / scale));
    return path;
}

// True when a press should act on the hovering ghost: either nothing was hit, or the hit is
// another shape that supports Smart Move. A null hover object fails the cast and gives false.
bool ImageController::smartMoveGhostExistsWithHitGraphic(const ObjectRef& hit) {
    const auto tool = activeTool();
    if (m_toolController->toolType() != kMoveToolType || !tool || !tool->smartMoveEnabled() ||
        !dynamic_cast<SmartMoveGraphic*>(m_hoverObject.get()))
        return false;
    if (!hit)
        return true;
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(hit);
    return shape && shape->supportsSmartMove() && hit != m_hoverObject;
}

std::shared_ptr<SmartMoveGraphic>
ImageController::createSmartMoveGraphicWithParent(const ObjectRef& parent) {
    // The hover object supplies the outline, so without one no piece can be made.
    const auto hover = std::dynamic_pointer_cast<ShapeGraphic>(m_hoverObject);
    if (!hover)
        return nullptr;
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("EUI Object Clicked or Moved"),
                                                      QStringLiteral("Editor"));
    auto piece = std::make_shared<SmartMoveGraphic>(imageOf(parent), hover->points(),
                                                    m_smartMoveManager->currentEUIObject());
    // The piece gets its canvas and document data before it joins the selection, so nothing there
    // meets it half set up.
    piece->setUpGraphicWithImageController(smartMoveCanvas());
    if (const auto tool = activeTool())
        tool->hideAnts();
    if (m_document)
        piece->setDocumentData(m_document->docData());
    addSelectionGraphic(piece);
    return piece;
}

std::shared_ptr<SmartMoveGraphic>
ImageController::swapHitGraphicForTopMostEUIObject(const std::shared_ptr<SmartMoveGraphic>& piece) {
    if (!piece)
        return nullptr;
    removeSelectionGraphics({piece});
    // Only the parent carries over from the old piece; outline and detected object come from the
    // current hover state.
    return createSmartMoveGraphicWithParent(piece->parentGraphic());
}
