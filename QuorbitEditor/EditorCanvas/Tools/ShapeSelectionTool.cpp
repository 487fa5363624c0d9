#include "QuorbitEditor/EditorCanvas/Tools/ShapeSelectionTool.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/EditorCanvas/CanvasInAppTriggers.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Masks/MaskImages.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

const QString kSelectionShape = QStringLiteral("selectionShape");

bool snappingEnabled() {
    return defaults().boolForKey(QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
}

// The sheet every refinement requested while it shows shares, and the share of it already
// done. Main thread only: the jobs post what they report to the main queue.
std::shared_ptr<ProgressWindow> s_progress;
float s_accumulatedPercentage = 0;

// The refinements whose results are not applied yet, oldest first, each with its cancel
// flag: Cancel stops the oldest (the running one, or the one whose result is on its way).
struct SnapJobs {
    std::mutex mutex;
    std::deque<std::shared_ptr<std::atomic<bool>>> flags;
};
SnapJobs& snapJobs() {
    static SnapJobs jobs;
    return jobs;
}

} // namespace

ShapeSelectionTool::ShapeSelectionTool()
    : BaseSelectionTool(ShapeGraphic::ToolSelection, QStringLiteral("Selection"),
                        localized("Selection"), localized("Selection Tool")) {
    registerDefaults();
    m_snapTolerance = defaults().floatForKey(QString::fromLatin1(kSnapToleranceKey));
    m_snappingObserver = defaults().addObserver(
        QString::fromLatin1(kSnappingEnabledKey),
        [this](const Platform::UserDefaults::Change&) { toggleSnappingForCurrentSelection(); });
}

ShapeSelectionTool::~ShapeSelectionTool() {
    *m_alive = false;
}

void ShapeSelectionTool::registerDefaults() {
    static const bool registered = [] {
        defaults().registerDefaults({{QString::fromLatin1(kSelectionShapeKey), 0},
                                     {QString::fromLatin1(kSnapToleranceKey), 80},
                                     {QString::fromLatin1(kAutoFillTypeKey), 0}});
        return true;
    }();
    (void)registered;
}

quint32 ShapeSelectionTool::autoFillType() const {
    return quint32(defaults().integerForKey(QString::fromLatin1(kAutoFillTypeKey)));
}

void ShapeSelectionTool::setAutoFillType(quint32 type) {
    defaults().setInteger(type, QString::fromLatin1(kAutoFillTypeKey));
}

quint32 ShapeSelectionTool::selectionShape() const {
    return quint32(defaults().integerForKey(QString::fromLatin1(kSelectionShapeKey)));
}

void ShapeSelectionTool::setSelectionShape(quint32 shape) {
    defaults().setInteger(shape, QString::fromLatin1(kSelectionShapeKey));
}

void ShapeSelectionTool::setSnapTolerance(double tolerance) {
    m_snapTolerance = tolerance;
    defaults().setDouble(double(float(tolerance)), QString::fromLatin1(kSnapToleranceKey));
}

QSet<QString> ShapeSelectionTool::setOfToolCapabilityKeys() const {
    QSet<QString> keys = BaseSelectionTool::setOfToolCapabilityKeys();
    keys.insert(kSelectionShape);
    return keys;
}

QVariant ShapeSelectionTool::settingForKey(const QString& key) const {
    if (key == kSelectionShape)
        return selectionShape();
    return BaseSelectionTool::settingForKey(key);
}

void ShapeSelectionTool::setSetting(const QVariant& value, const QString& key) {
    if (key == kSelectionShape)
        setSelectionShape(quint32(value.toUInt()));
    else
        BaseSelectionTool::setSetting(value, key);
}

std::shared_ptr<ShapeGraphic> ShapeSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    CanvasInAppTriggers::report(QStringLiteral("Editor: Normal Selection"));
    return BaseSelectionTool::createShapeGraphicAtPoint(point);
}

bool ShapeSelectionTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                       ResizableKnobControl::KnobMover mover,
                                       const QPointF& newPoint, const CanvasInputEvent& event) {
    const bool answer = BaseSelectionTool::modifyGraphic(object, mover, newPoint, event);
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
    if (selection && selection->isBeingCreated() && selection->isPolygonShape())
        selection->setSrcPath(selection->pathForRect(selection->boundingBox()));
    return answer;
}

void ShapeSelectionTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    BaseSelectionTool::startModifyingGraphic(object);
    // Resizing a selection gives up its snapped outline.
    if (auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
        selection && selection->shouldSnapBoundsAfterResize())
        selection->setSnappingEnabled(false);
}

void ShapeSelectionTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                             const CanvasInputEvent* event) {
    if (std::dynamic_pointer_cast<SelectionGraphic>(object) &&
        selectionShape() != SelectionGraphic::PolygonShape)
        BaseSelectionTool::endModifyingGraphic(object, event);
}

bool ShapeSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    bool accepted = BaseSelectionTool::finalize(object, mustDrag);
    if (shouldDrawOnClick())
        accepted = true;
    // A polygon is refined when the canvas finishes it.
    if (accepted && !shouldDrawOnClick())
        snapPathToGraphic(object);
    if (accepted)
        countUseOnce();
    return accepted;
}

void ShapeSelectionTool::snapPathToGraphic(const Platform::ObjectRef& object) {
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
    if (!selection || !snappingEnabled() || !selection->canSnapToPath())
        return;
    selection->setSnappingEnabled(true);
    generateSnapPathForGraphic(selection, selection->srcPath().value_or(Platform::BezierPath()));
}

QRectF ShapeSelectionTool::snapCropRect(const QRectF& bounds, const QSizeF& canvas) {
    const double x = std::max(0.0, bounds.x() - 1);
    const double y = std::max(0.0, bounds.y() - 1);
    const double width = bounds.width() + 1 > canvas.width() ? canvas.width() : bounds.width() + 1;
    const double height =
        bounds.height() + 1 > canvas.height() ? canvas.height() : bounds.height() + 1;
    return QRectF(x, y, width, height);
}

double ShapeSelectionTool::visionTolerance(double snapTolerance) {
    const double tolerance = 100 - (snapTolerance * 0.5 + 50);
    return tolerance == 0 ? 0.01 : tolerance;
}

std::shared_ptr<ProgressWindow> ShapeSelectionTool::snappingProgressWindow() {
    return s_progress;
}

void ShapeSelectionTool::generateSnapPathForGraphic(
    const std::shared_ptr<SelectionGraphic>& selection, const Platform::BezierPath& path) {
    if (!selection)
        return;
    if (m_snapTolerance == 100) {
        selection->setSnapPath(path);
        selection->setLowTolerancePath(false);
        recalculateGraphicProperties(*selection, path, true);
        return;
    }
    const auto canvas = imageController();
    if (!canvas || path.isEmpty())
        return;
    // What the job works on is read from the document here, on the main thread.
    const QSizeF canvasPoints = canvasSize();
    const double scale = documentScale();
    const QRectF crop = snapCropRect(path.bounds(), canvasPoints);
    const std::optional<Platform::Image> flat = canvas->renderFlatCanvasImage();
    if (!flat || crop.isEmpty())
        return;
    const QImage whole = flat->bestRepresentation().image();
    const QRect pixels =
        QRectF(crop.x() * scale, (canvasPoints.height() - crop.y() - crop.height()) * scale,
               crop.width() * scale, crop.height() * scale)
            .toRect();
    const Platform::Image cropImage(Platform::Bitmap(whole.copy(pixels), crop.size()));
    const Platform::Image mask(Platform::Bitmap(selectionMask(path, crop, scale), crop.size()));
    const double tolerance = visionTolerance(m_snapTolerance);

    if (!s_progress) {
        // A sheet still up at quit goes with the application, not after it.
        static const bool forgetAtQuit = [] {
            if (QCoreApplication* application = QCoreApplication::instance())
                QObject::connect(application, &QCoreApplication::aboutToQuit,
                                 [] { s_progress.reset(); });
            return true;
        }();
        (void)forgetAtQuit;
        s_progress = ProgressWindow::showDeterminateWindowWithMessage(
            localized(m_graphicsToSnap == 1 ? "Snapping Selection" : "Snapping Selections"), true);
        s_progress->percentageCompleted(0);
        const std::weak_ptr<KRVVision> vision = canvas->sharedVisorix();
        s_progress->setOnCancelAction([vision] {
            {
                std::lock_guard lock(snapJobs().mutex);
                if (!snapJobs().flags.empty())
                    snapJobs().flags.front()->store(true);
            }
            if (const auto facade = vision.lock())
                facade->cancelKRVVOperation();
        });
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(snapJobs().mutex);
        snapJobs().flags.push_back(cancelled);
    }
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<SelectionGraphic> weakSelection = selection;
    const std::weak_ptr<ImageController> weakCanvas = canvas;
    const std::shared_ptr<ProgressWindow> window = s_progress;
    const std::shared_ptr<KRVVision> vision = canvas->sharedVisorix();
    const unsigned covered = std::max(1u, m_graphicsToSnap);
    canvas->visionQueue()->async([=, this] {
        const auto postProgress = [window, covered](float percent) {
            Platform::DispatchQueue::main()->async([window, covered, percent] {
                if (s_progress == window)
                    window->percentageCompleted(s_accumulatedPercentage + percent / float(covered));
            });
        };
        bool stopped = cancelled->load();
        QImage result;
        if (!stopped)
            result = vision->selectionMaskForLocalColorAroundLassoSelectionMask(
                mask, cropImage, tolerance, {},
                [postProgress](unsigned, unsigned, float percent) { postProgress(percent); },
                [&stopped](EFinishState state) {
                    if (state == EFinishState::Cancelled)
                        stopped = true;
                });
        Platform::DispatchQueue::main()->async([=, this] {
            // Cancel and this run on the main thread: a job whose result is not applied yet
            // is still the one Cancel drops.
            const bool dropped = stopped || cancelled->load();
            {
                std::lock_guard lock(snapJobs().mutex);
                auto& flags = snapJobs().flags;
                flags.erase(std::remove(flags.begin(), flags.end(), cancelled), flags.end());
            }
            const float share = 100.0f / float(covered);
            const auto finishShare = [&] {
                if (s_progress != window)
                    return;
                if (s_accumulatedPercentage + 1 >= (1 - 1.0f / float(covered)) * 100) {
                    window->percentageCompleted(100);
                    window->closeWindow();
                    s_progress.reset();
                    s_accumulatedPercentage = 0;
                    if (alive.lock() && *alive.lock())
                        m_graphicsToSnap = 1;
                } else {
                    s_accumulatedPercentage += share;
                }
            };
            const auto canvasNow = weakCanvas.lock();
            const auto selectionNow = weakSelection.lock();
            if (dropped) {
                if (s_progress == window)
                    s_accumulatedPercentage += share;
                finishShare();
                if (canvasNow && selectionNow)
                    canvasNow->removeSelectionGraphics({selectionNow});
                return;
            }
            finishShare();
            const auto tool = alive.lock();
            if (!tool || !*tool || !canvasNow || !selectionNow)
                return;
            Platform::BezierPath refined =
                MaskImages::tracedPath(MaskImages::maskFromImage(result));
            refined.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
            refined.transform(QTransform::fromScale(1 / scale, 1 / scale) *
                              QTransform::fromTranslate(crop.x(), crop.y()));
            bool lowTolerance = false;
            const Platform::BezierPath valid =
                checkForValidSelectionPath(refined, path, &lowTolerance);
            canvasNow->objectChanged(selectionNow);
            selectionNow->setLowTolerancePath(lowTolerance);
            selectionNow->setSnapPath(valid);
            recalculateGraphicProperties(*selectionNow, valid, true);
            canvasNow->objectChanged(selectionNow);
        });
    });
}

Platform::BezierPath
ShapeSelectionTool::checkForValidSelectionPath(const Platform::BezierPath& generated,
                                               const Platform::BezierPath& original,
                                               bool* lowTolerance) {
    if (!generated.isEmpty()) {
        *lowTolerance = false;
        return generated;
    }
    Platform::BezierPath square = generated;
    square.path().addRect(QRectF(original.bounds().center() - QPointF(1, 1), QSizeF(2, 2)));
    *lowTolerance = true;
    return square;
}

void ShapeSelectionTool::recalculateGraphicProperties(SelectionGraphic& selection,
                                                      const Platform::BezierPath& path, bool snap) {
    selection.setSrcRect(path.bounds());
    selection.setSnappingEnabled(snappingEnabled());
    selection.resetPointsForSnapping();
    if (snap)
        selection.setSnapPath(path);
    else
        selection.lockToCurrentAspectRatio();
    selection.determineIfAntsShouldMarch();
}

void ShapeSelectionTool::toggleSnappingForCurrentSelection() {
    const auto canvas = imageController();
    if (!canvas)
        return;
    QList<std::shared_ptr<SelectionGraphic>> selections;
    for (const auto& object : canvas->selectionsArray())
        if (auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object))
            selections.append(selection);
    m_graphicsToSnap = 0;
    for (const auto& selection : selections)
        m_graphicsToSnap += selection->snapPath() ? 0 : 1;
    m_graphicsToSnap = std::max(1u, m_graphicsToSnap);
    for (const auto& selection : selections)
        toggleSnapForGraphic(selection);
}

void ShapeSelectionTool::toggleSnapForGraphic(const std::shared_ptr<SelectionGraphic>& selection) {
    const auto canvas = imageController();
    Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
    if (undo)
        undo->disableUndoRegistration();
    if (canvas)
        canvas->objectChanged(selection);
    const Platform::BezierPath drawn = selection->srcPath().value_or(Platform::BezierPath());
    if (snappingEnabled()) {
        if (const auto snapped = selection->snapPath())
            recalculateGraphicProperties(*selection, *snapped, true);
        else
            generateSnapPathForGraphic(selection, drawn);
    } else {
        recalculateGraphicProperties(*selection, drawn, false);
    }
    selection->setStoredCAFImage({});
    if (undo)
        undo->enableUndoRegistration();
    selection->setInverted(false);
    if (canvas)
        canvas->objectChanged(selection);
}

void ShapeSelectionTool::updateToleranceForCurrentSelection() {
    const auto canvas = imageController();
    if (!canvas)
        return;
    for (const auto& object : canvas->selectionsArray()) {
        const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
        if (selection && selection->canUpdateTolerance() && selection->snappingEnabled())
            generateSnapPathForGraphic(selection,
                                       selection->srcPath().value_or(Platform::BezierPath()));
    }
}

void ShapeSelectionTool::resetProgressBar() {
    if (s_progress)
        s_progress->closeWindow();
    s_progress.reset();
    m_graphicsToSnap = 1;
    s_accumulatedPercentage = 0;
}

bool ShapeSelectionTool::shouldDrawOnClick() const {
    return selectionShape() == SelectionGraphic::PolygonShape;
}

QImage ShapeSelectionTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(QStringLiteral("editor-selectionTool"), size);
}

QString ShapeSelectionTool::tooltip() const {
    return localized("Select an object, area, or background on the canvas to edit.");
}

std::pair<QString, QString> ShapeSelectionTool::cursorNamesForShape(quint32 shape) {
    switch (shape) {
    case SelectionGraphic::RectangleShape:
        return {QStringLiteral("RectangleSelectionCursor"),
                QStringLiteral("RectangleAddSelectionCursor")};
    case SelectionGraphic::EllipseShape:
        return {QStringLiteral("EllipseSelectionCursor"),
                QStringLiteral("EllipseAddSelectionCursor")};
    case SelectionGraphic::LassoShape:
        return {QStringLiteral("LassoSelectionCursor"), QStringLiteral("LassoAddSelectionCursor")};
    case SelectionGraphic::PolygonShape:
        return {QStringLiteral("PolygonSelectionCursor"),
                QStringLiteral("PolygonAddSelectionCursor")};
    default:
        return {QStringLiteral("PrecisionSelectCursor"), QStringLiteral("PrecisionSelectCursor")};
    }
}

CanvasCursor ShapeSelectionTool::cursor() const {
    return ToolCursors::namedCursor(cursorNamesForShape(selectionShape()).first, {9, 9});
}

CanvasCursor ShapeSelectionTool::addToSelectionCursor() const {
    return ToolCursors::namedCursor(cursorNamesForShape(selectionShape()).second, {9, 9});
}
