/*
 * Turns a clicked point into a selection outline: the flattened canvas and the click form a
 * request, the vision facade answers with a mask of matching pixels, and the traced mask becomes
 * the selection's path. Gathering the request and computing the region are separate steps, because
 * the second reads no tool or canvas state and can run on another thread. Each wand selection
 * keeps its clicked point, from which a later change of tolerance or colour mode computes it
 * again. The tolerance lives in a member and in the user defaults, while the colour mode is read
 * from the defaults for each request. Tolerance 100 bypasses picture and facade and takes the
 * whole canvas.
 */
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/Masks/MaskImages.h"

#include <algorithm>
#include <cmath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

} // namespace

WandSelectionTool::WandSelectionTool()
    : BaseSelectionTool(ShapeGraphic::ToolMagicWand, QStringLiteral("Wand"),
                        localized("Magic Wand"), localized("Wand Selection Tool")) {
    // Registration has to come before the read below, so that a tolerance never stored comes back
    // as 20.
    registerDefaults();
    m_wandTolerance = defaults().floatForKey(QString::fromLatin1(kToleranceKey));
    // The observer fires for a change of the key from anywhere, so whoever switches the colour
    // mode need not call the tool. The callback captures this, and the token member ties the
    // observation to the tool's lifetime.
    m_globalColorObserver = defaults().addObserver(
        QString::fromLatin1(kGlobalColorKey),
        [this](const Platform::UserDefaults::Change&) { toggleGlobalColorForCurrentSelection(); });
}

WandSelectionTool::~WandSelectionTool() = default;

void WandSelectionTool::registerDefaults() {
    // The initialiser of a function-local static runs once per process, however many wand tools
    // are constructed.
    static const bool registered = [] {
        defaults().registerDefaults({{QString::fromLatin1(kToleranceKey), 20},
                                     {QString::fromLatin1(kGlobalColorKey), false},
                                     {QString::fromLatin1(kAutoFillTypeKey), 0}});
        return true;
    }();
    (void)registered;
}

quint32 WandSelectionTool::autoFillType() const {
    return quint32(defaults().integerForKey(QString::fromLatin1(kAutoFillTypeKey)));
}

void WandSelectionTool::setAutoFillType(quint32 type) {
    defaults().setInteger(type, QString::fromLatin1(kAutoFillTypeKey));
}

void WandSelectionTool::setWandTolerance(double tolerance) {
    m_wandTolerance = tolerance;
    // The value is narrowed to float before it is stored because the constructor reads it back as
    // a float. The member keeps full precision until then.
    defaults().setDouble(double(float(tolerance)), QString::fromLatin1(kToleranceKey));
}

std::shared_ptr<SelectionGraphic>
WandSelectionTool::createPendingSelectionAtPoint(const QPointF& point) {
    const auto canvas = imageController();
    if (!canvas)
        return nullptr;
    const QRectF area = canvas->canvasRect();
    // The comparisons are strict, so a point exactly on an edge passes; regionRequestAtPoint later
    // moves it onto the last pixel.
    if (point.x() < area.left() || point.y() < area.top() || point.x() > area.right() ||
        point.y() > area.bottom())
        return nullptr;
    // The cast is unchecked and relies on the base class creating a SelectionGraphic for this
    // tool.
    auto selection = std::static_pointer_cast<SelectionGraphic>(
        BaseSelectionTool::createShapeGraphicAtPoint(point));
    // The clicked point has to stay with the selection: setupWandSelectionGraphic reads it now and
    // again at each recomputation.
    selection->setCurrentPoint(point);
    return selection;
}

std::shared_ptr<ShapeGraphic> WandSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    auto selection = createPendingSelectionAtPoint(point);
    if (selection)
        setupWandSelectionGraphic(*selection);
    return selection;
}

// Compares the canvas's pixel count with the limit. A canvas of 1000 by 1000 points at scale 2 has
// 4,000,000 pixels and goes to the queue; at scale 1 it has 1,000,000 and stays. The product is
// formed in 64 bits so that large canvases do not overflow.
bool WandSelectionTool::computesRegionOffMainThread() const {
    // The whole canvas is a plain rectangle that needs no picture, so its size does not matter.
    if (m_wandTolerance == 100)
        return false;
    const QSizeF pixels = canvasSize() * documentScale();
    return qint64(pixels.width()) * qint64(pixels.height()) >= kPixelsOffMainThread;
}

bool WandSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    const bool accepted = BaseSelectionTool::finalize(object, mustDrag);
    if (accepted)
        countUseOnce();
    return accepted;
}

void WandSelectionTool::applyRegion(SelectionGraphic& selection,
                                    const Platform::BezierPath& outline) {
    const QRectF bounds = outline.bounds();
    selection.setSrcPath(outline);
    // Two opposite corners of the bounds stand for the selection's box, in place of the single
    // clicked point.
    selection.setPoints({bounds.bottomLeft(), bounds.topRight()});
    selection.setSrcRect(bounds);
    selection.determineIfAntsShouldMarch();
}

// The clicked point has y counted from the bottom, but the request wants it from the top: on a
// canvas 300 high, y 290 becomes 10.
void WandSelectionTool::setupWandSelectionGraphic(SelectionGraphic& selection) {
    const QPointF clicked = selection.currentPoint();
    applyRegion(selection, createMagicWandPathAtPoint(
                               QPointF(clicked.x(), canvasSize().height() - clicked.y())));
}

WandSelectionTool::RegionRequest
WandSelectionTool::regionRequestAtPoint(const QPointF& pointFromTop) {
    RegionRequest request;
    request.canvasSize = canvasRect().size();
    request.scale = documentScale();
    request.tolerance = facadeTolerance(m_wandTolerance);
    request.global = defaults().boolForKey(QString::fromLatin1(kGlobalColorKey));
    request.wholeCanvas = m_wandTolerance == 100;
    // Returning here saves the rendering of the flat canvas, since regionForRequest then reads
    // only canvasSize.
    if (request.wholeCanvas)
        return request;
    const auto canvas = imageController();
    request.flat = canvas ? canvas->renderFlatCanvasImage() : std::nullopt;
    if (!request.flat)
        return request;
    // A click on the canvas's right or bottom edge reads the last pixel there.
    const QSizeF pixels = request.flat->size() * request.scale;
    // With a picture 400 points wide at scale 2, a click at x 400 gives 800 and is clamped to 799.
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    request.pixel = QPointF(std::clamp(pointFromTop.x() * request.scale, 0.0,
                                       std::max(0.0, std::floor(pixels.width()) - 1)),
                            std::clamp(pointFromTop.y() * request.scale, 0.0,
                                       std::max(0.0, std::floor(pixels.height()) - 1)));
    return request;
}

// Gives an empty path when the picture, the facade or the mask is missing. The whole-canvas case
// is tested first because it arrives with neither picture nor facade.
Platform::BezierPath WandSelectionTool::regionForRequest(KRVVision* vision,
                                                         const RegionRequest& request) {
    if (request.wholeCanvas)
        return Platform::BezierPath::withRect(QRectF(QPointF(), request.canvasSize));
    if (!request.flat || !vision)
        return {};
    const QImage mask = request.global
                            ? vision->selectionMaskForGlobalColorAtPoint(
                                  request.pixel, *request.flat, request.scale, request.tolerance)
                            : vision->selectionMaskForLocalColorAtPoint(
                                  request.pixel, *request.flat, request.scale, request.tolerance);
    if (mask.isNull())
        return {};
    // The tracer's outline already counts rows from the bottom, as the canvas does.
    Platform::BezierPath path = MaskImages::tracedPath(MaskImages::maskFromImage(mask));
    // Under the even-odd rule an outline inside another one is a hole, whichever way the tracer
    // ran round it, so enclosed areas of other colours stay unselected.
    path.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    // The mask has one cell per pixel, so the path is scaled back to canvas points: at scale 2,
    // pixel 200 becomes point 100.
    path.transform(QTransform::fromScale(1 / request.scale, 1 / request.scale));
    return path;
}

Platform::BezierPath WandSelectionTool::createMagicWandPathAtPoint(const QPointF& pointFromTop) {
    const RegionRequest request = regionRequestAtPoint(pointFromTop);
    const auto canvas = imageController();
    return regionForRequest(canvas && request.flat ? &canvas->visorix() : nullptr, request);
}

// Undo registration is switched off for the whole loop and on again afterwards. The two calls must
// stay paired, so the loop skips objects with continue and must not return early.
void WandSelectionTool::recomputeWandSelections(bool onlyUpdatable) {
    const auto canvas = imageController();
    if (!canvas)
        return;
    Platform::UndoManager* undo = canvas->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    for (const auto& object : canvas->selectionsArray()) {
        const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
        if (!selection || selection->selectionShape() != SelectionGraphic::MagicWandShape)
            continue;
        if (onlyUpdatable && !selection->canUpdateTolerance())
            continue;
        // The change is reported on both sides of the recomputation, once while the selection
        // still has its old outline and once with the new one.
        canvas->objectChanged(selection);
        setupWandSelectionGraphic(*selection);
        canvas->objectChanged(selection);
    }
    if (undo)
        undo->enableUndoRegistration();
}

// A new colour mode applies to every wand selection, including those whose tolerance can no longer
// be updated.
void WandSelectionTool::toggleGlobalColorForCurrentSelection() {
    recomputeWandSelections(false);
}

void WandSelectionTool::updateToleranceForCurrentSelection() {
    recomputeWandSelections(true);
}

QImage WandSelectionTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(QStringLiteral("editor-wand"), size);
}

QString WandSelectionTool::tooltip() const {
    return localized("Select an object, area, or background on the canvas to edit.");
}

CanvasCursor WandSelectionTool::cursor() const {
    return ToolCursors::namedCursor(QStringLiteral("MagicWandSelectionCursor"), {9, 9});
}

CanvasCursor WandSelectionTool::addToSelectionCursor() const {
    return ToolCursors::namedCursor(QStringLiteral("MagicWandAddSelectionCursor"), {9, 9});
}
