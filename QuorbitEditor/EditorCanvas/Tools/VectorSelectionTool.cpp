/*
 * Implements the move tool: a rubber band that selects objects, and Smart Move, which detects
 * movable parts in the flattened canvas and in its image objects. Switching Smart Move on or
 * changing the tolerance leads to one detection routine, which works on the vision queue and
 * installs its results on the main queue, or does both in place when m_async is off. The shared
 * counter m_generation guards the late callbacks: its lifetime tells them whether the tool still
 * exists, its value whether their detection is still the latest. A tool or document change resets
 * all of this.
 */
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/DetectionProgressProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Utilities/EventAdditions.h"

#include <atomic>
#include <cmath>

namespace {

QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

} // namespace

VectorSelectionTool::VectorSelectionTool()
    : BaseTool(ShapeGraphic::ToolMove, QStringLiteral("Vector Selection"),
               localized(QStringLiteral("Move")), localized(QStringLiteral("Move Tool"))) {
    m_hasUniqueToolCapabilityKeys = true;
    m_shouldSetValueOnToolWithSelections = true;
    m_selectOnCreation = true;
    m_showsPropertiesFromOtherTools = true;
    setCursorBuilder(ToolCursorBuilder::objectSelectCursor());
    // Any change of the tool (also to this one) and any switch of the document end Smart Move.
    auto& center = Platform::NotificationCenter::defaultCenter();
    // A weak reference to the counter serves as a sign of life: it expires with the tool, and the
    // callback then leaves this untouched.
    const std::weak_ptr<int> alive = m_generation;
    const auto reset = [this, alive](const Platform::Notification&) {
        if (!alive.expired())
            resetEUIObjectsProperty();
    };
    m_toolChangeObservation = center.addObserver(
        QString::fromLatin1(ToolController::kToolTypeChangedNotification), nullptr, reset);
    m_documentChangeObservation =
        center.addObserver(QStringLiteral("documentChangedNotification"), nullptr, reset);
}

VectorSelectionTool::~VectorSelectionTool() = default;

// Brackets the change with will and did notifications for the key. The change runs even when there
// is no tool controller to notify.
void VectorSelectionTool::notifyChange(const char* key, const std::function<void()>& change) {
    ToolController* tools = toolController();
    const QString name = QString::fromLatin1(key);
    if (tools)
        tools->willChangeValueForKey(name);
    change();
    if (tools)
        tools->didChangeValueForKey(name);
}

void VectorSelectionTool::setSmartMoveEnabled(bool on) {
    notifyChange("smartMoveEnabled", [&] {
        m_smartMoveEnabled = on;
        m_smartMoveToleranceHidden = !on;
    });
    const auto canvas = imageController();
    // Runs for on and off alike, so a new detection does not start with the old one's objects.
    if (canvas)
        canvas->clearAllSmartMoveGraphics();
    if (!on) {
        hideAnts();
        return;
    }
    const auto doc = document();
    // The best tolerance is worked out once per document; later switches keep the tolerance in
    // use.
    if (doc && !doc->previouslyCalculatedOptimalTolerance()) {
        const double tolerance = calculatedDefaultEUITolerance();
        doc->setPreviouslyCalculatedOptimalTolerance(true);
        // Exactly one detection follows: the tolerance change's, or this one.
        if (std::isfinite(tolerance) && std::abs(tolerance - m_euiTolerance) >= 1) {
            setEuiTolerance(tolerance);
            return;
        }
    }
    generateAndSetEUIObjects();
}

void VectorSelectionTool::setEuiTolerance(double tolerance) {
    // A dead band of 1 keeps a dragged slider from starting a detection per step.
    if (!std::isfinite(tolerance) || std::abs(tolerance - m_euiTolerance) < 1)
        return;
    notifyChange("euiTolerance", [&] { m_euiTolerance = tolerance; });
    if (m_smartMoveEnabled && m_async) {
        Platform::Clock& clock = m_clock ? *m_clock : Platform::Clock::system();
        const std::weak_ptr<int> alive = m_generation;
        // Waits 250 ms before detecting. The token covers a tool destroyed meanwhile, and the
        // detection itself checks again that Smart Move is on.
        m_toleranceTimer = clock.schedule(std::chrono::milliseconds(250), [this, alive] {
            if (!alive.expired())
                generateAndSetEUIObjects();
        });
        return;
    }
    // Reached with Smart Move off, where the call returns at once, or without m_async, where it
    // detects in place.
    generateAndSetEUIObjects();
}

void VectorSelectionTool::resetEUITolerance() {
    setEuiTolerance(calculatedDefaultEUITolerance());
}

double VectorSelectionTool::calculatedDefaultEUITolerance() {
    const auto canvas = imageController();
    // Answering the present tolerance makes the callers see a difference of 0, so they change
    // nothing.
    if (!canvas)
        return m_euiTolerance;
    // Kept for the detection that follows, which then need not render the canvas a second time.
    m_preparedCanvasImage = canvas->renderFlatCanvasImage();
    if (!m_preparedCanvasImage)
        return m_euiTolerance;
    return canvas->calculateBestSmartMoveTolerance(*m_preparedCanvasImage);
}

void VectorSelectionTool::hideAnts() {
    if (const auto canvas = imageController(); canvas && canvas->editorImageView())
        canvas->editorImageView()->hideSmartMoveOutline();
}

void VectorSelectionTool::showOutline() {
    const auto canvas = imageController();
    if (canvas && canvas->editorImageView())
        canvas->editorImageView()->showSmartMoveOutline(canvas->smartMovePathsPerObject());
}

void VectorSelectionTool::resetEUIObjectsProperty() {
    // Raised first, so a detection still running finds its number outdated and installs nothing.
    ++*m_generation;
    m_toleranceTimer.cancel();
    if (m_progress) {
        m_progress->close();
        m_progress.reset();
    }
    // Switching the mode off clears the graphics and hides the outline as well. It returns before
    // the detection, so this cannot start a new one.
    if (m_smartMoveEnabled)
        setSmartMoveEnabled(false);
    else if (const auto canvas = imageController())
        canvas->clearAllSmartMoveGraphics();
}

namespace {

// An image object's picture at the size it is shown, for detection inside it.
struct ImageToDetect {
    // Weak because the object may be deleted while the detection runs; the worker reads the
    // picture and size stored here and not the object.
    std::weak_ptr<ImageGraphic> graphic;
    Platform::Image image;
    QSizeF size;
};

} // namespace

void VectorSelectionTool::generateAndSetEUIObjects() {
    const auto canvas = imageController();
    const auto doc = document();
    if (!m_smartMoveEnabled || ignoreKVOEvents() || !canvas || !doc)
        return;
    ++m_detectionsStarted;
    hideAnts();
    // Takes a new number, which outdates a detection still under way: if that one holds 4 and this
    // one gets 5, the result of 4 is dropped on arrival.
    const int generation = ++*m_generation;
    if (m_progress)
        m_progress->close();
    m_progress.reset();

    QList<ImageToDetect> images;
    for (const auto& object : doc->objectsThatSupportSmartMove()) {
        const auto graphic = std::dynamic_pointer_cast<ImageGraphic>(object);
        if (!graphic || !graphic->image())
            continue;
        // A PDF has to be rendered to pixels at its own size first; other images supply their
        // bitmap directly.
        const QImage bitmap = graphic->image()->isPdf()
                                  ? graphic->image()->render(graphic->image()->size().toSize())
                                  : graphic->image()->bitmap();
        images.append({graphic, Platform::Image(Platform::Bitmap(bitmap, graphic->image()->size())),
                       graphic->boundingBox().size()});
    }
    if (OCRCommandsProtocol* ocr = canvas->ocrCommands()) {
        m_progress = ocr->makeDetectionProgress(
            localized(QStringLiteral("Identifying Moveable Objects")), true);
        // Two stages for the canvas and two for each image object: three objects give 8.
        m_progress->setNumStages(2 * int(images.size()) + 2);
    }
    const std::optional<Platform::Image> image =
        m_preparedCanvasImage ? m_preparedCanvasImage : canvas->renderFlatCanvasImage();
    // Used once and dropped, so the next detection renders the canvas as it is then.
    m_preparedCanvasImage.reset();
    const ImageController::Detection run = canvas->detection(m_progress);
    const double tolerance = m_euiTolerance;

    if (!m_async) {
        canvas->clearAllSmartMoveGraphics();
        bool cancelled = false;
        const auto cancel = [&cancelled] { cancelled = true; };
        canvas->installCanvasEUIObjects(
            image ? run.calculateEUIObjectsWithImage(*image, {}, tolerance, cancel) : std::nullopt);
        for (const ImageToDetect& each : images)
            if (const auto list =
                    run.calculateEUIObjectsWithImage(each.image, each.size, tolerance, cancel))
                canvas->installEUIObjectsOnGraphic(each.graphic.lock(), *list);
        m_progress.reset();
        // Looked at after installing, so a cancelled run may have installed part of its results;
        // the reset clears them and switches Smart Move off.
        if (cancelled)
            resetEUIObjectsProperty();
        return;
    }

    if (m_progress) {
        run.cancelOnSheet();
        m_progress->show();
    }
    canvas->clearSmartMoveLists();
    // The canvas is held weakly, so a queued detection does not keep a closed document's
    // controller alive.
    const std::weak_ptr<ImageController> weakCanvas = canvas;
    const std::weak_ptr<int> alive = m_generation;
    canvas->visionQueue()->async(
        [this, run, image, images, tolerance, weakCanvas, alive, generation] {
            run.vision->clearInternalObjects();
            // The cancel callback refers to this local, so it is valid only until this block ends.
            // Being atomic, the flag may be set from another thread.
            std::atomic<bool> cancelled{false};
            const auto cancel = [&cancelled] { cancelled = true; };
            std::optional<QList<EUIObjectRef>> found;
            if (image)
                found = run.calculateEUIObjectsWithImage(*image, {}, tolerance, cancel);
            QList<std::pair<std::weak_ptr<ImageGraphic>, QList<EUIObjectRef>>> inside;
            for (const ImageToDetect& each : images)
                if (const auto list =
                        run.calculateEUIObjectsWithImage(each.image, each.size, tolerance, cancel))
                    inside.append({each.graphic, *list});
            // A stop can come through the callback or from the progress display; either one
            // discards the results.
            const bool stopped = cancelled || (run.progress && run.progress->wasCancelled());
            Platform::DispatchQueue::main()->async(
                [this, run, found, inside, stopped, weakCanvas, alive, generation] {
                    const auto token = alive.lock();
                    const auto target = weakCanvas.lock();
                    // Closes the progress of this run before the check below, since an outdated
                    // run must also take its own display away. m_progress may by then belong to a
                    // newer detection, so it is reset only after the check.
                    if (run.progress)
                        run.progress->close();
                    // A newer detection or a reset took over: this one installs nothing.
                    if (!token || *token != generation || !target)
                        return;
                    m_progress.reset();
                    // Stopping the detection ends Smart Move altogether, not just this run.
                    if (stopped) {
                        resetEUIObjectsProperty();
                        return;
                    }
                    // Without a picture or a result an empty list is installed.
                    target->installCanvasEUIObjects(found.value_or(QList<EUIObjectRef>()));
                    for (const auto& [graphic, list] : inside)
                        target->installEUIObjectsOnGraphic(graphic.lock(), list);
                    showOutline();
                });
        });
}

std::shared_ptr<ShapeGraphic> VectorSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    // The rubber band is a selection object marked with the move tool's type.
    auto band = std::make_shared<SelectionGraphic>(point);
    band->setToolType(ShapeGraphic::ToolMove);
    return band;
}

void VectorSelectionTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    BaseTool::startModifyingGraphic(object);
    // The base class is called even for null; the steps of this tool need an object.
    if (!object)
        return;
    object->setIsBeingMovedOrResized(true);
    object->lockToCurrentAspectRatio();
}

bool VectorSelectionTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                        ResizableKnobControl::KnobMover mover,
                                        const QPointF& newPoint, const CanvasInputEvent& event) {
    const bool answer = BaseTool::modifyGraphic(object, mover, newPoint, event);
    // Follows the base call, so the band's box already includes the new point and the selection
    // keeps up with the drag. An appending event is passed on as such.
    if (const auto controller = imageController(); controller && object)
        controller->selectGraphicsInRect(object->boundingBox(), event.isAppending());
    return answer;
}

void VectorSelectionTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                              const CanvasInputEvent* event) {
    BaseTool::endModifyingGraphic(object, event);
    // Undoes the flag set in startModifyingGraphic, so the two calls must come in pairs.
    if (object)
        object->setIsBeingMovedOrResized(false);
}

bool VectorSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)object;
    (void)mustDrag;
    // Counts the use and answers false whatever the object and however it was made.
    countUseOnce();
    return false;
}

std::optional<CanvasCursor> VectorSelectionTool::instanceHoverCursor() const {
    return m_smartMoveEnabled ? ToolCursors::namedCursor(QStringLiteral("SmartMoveCursor"), {0, 0})
                              : ToolCursors::namedCursor(QStringLiteral("MoveCursor"), {12, 13});
}

CanvasCursor VectorSelectionTool::addToSelectionCursor() const {
    return m_smartMoveEnabled
               ? ToolCursors::namedCursor(QStringLiteral("SmartMoveAddCursor"), {0, 0})
               : ToolCursors::namedCursor(QStringLiteral("MoveCursor"), {12, 13});
}

CanvasCursor VectorSelectionTool::doubleClickCursor() const {
    return ToolCursors::namedCursor(QStringLiteral("TextReplaceCursor"), {0, 0});
}

QImage VectorSelectionTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(QStringLiteral("editor-moveTool"), size);
}

QString VectorSelectionTool::tooltip() const {
    // Ctrl-click is this desktop's Command-click.
    return localized(QStringLiteral(
        "Move objects on the canvas. Ctrl-click to select multiple objects. Toggle on Smart Move "
        "to move, resize, or delete identified objects."));
}

bool VectorSelectionTool::canBeFavorited() const {
    const auto controller = imageController();
    auto* tools =
        controller ? dynamic_cast<ToolController*>(&controller->toolController()) : nullptr;
    BaseTool* tool = tools ? tools->trueToolForCurrentSelection() : nullptr;
    // This tool answers for the tool behind the current selection. When that is this tool itself,
    // asking it would call this method again without end.
    if (!tool || tool == this)
        return false;
    return tool->canBeFavorited();
}

QSet<QString> VectorSelectionTool::setOfToolCapabilityKeys() const {
    QSet<QString> keys = BaseTool::setOfToolCapabilityKeys();
    // setSetting ignores keys outside this set, so without this line the tolerance could not be
    // set by key.
    keys << QStringLiteral("euiTolerance");
    return keys;
}

void VectorSelectionTool::setSetting(const QVariant& value, const QString& key) {
    if (!setOfToolCapabilityKeys().contains(key))
        return;
    // Goes through the setter, so its dead band applies here too: from 40, a value of 40.5 is
    // ignored.
    if (key == QLatin1String("euiTolerance"))
        setEuiTolerance(value.toDouble());
}

QVariant VectorSelectionTool::settingForKey(const QString& key) const {
    if (key == QLatin1String("euiTolerance"))
        return m_euiTolerance;
    if (key == QLatin1String("smartMoveEnabled"))
        return m_smartMoveEnabled;
    // Other keys give an invalid QVariant, and the base class is not asked.
    return {};
}
