/*
 * Turns a click into a selection of similarly coloured canvas area. The click is converted to an
 * image pixel, the vision library makes a mask from the flattened canvas, and the traced mask
 * becomes the outline of a SelectionGraphic. The graphic keeps the clicked point, so the same path
 * can be run again when the tolerance or the global colour option changes. Tolerance, colour
 * option and fill type live in the user defaults, with the tolerance also cached in the tool.
 */
#include "QuorbitEditor/Tools/WandSelectionTool.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Masks/MaskImages.h"
#include "QuorbitEditor/Tools/ToolCursors.h"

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
    : BaseSelectionTool(ShapeGraphic::ToolMagicWand, QStringLiteral("Wand"), localized("Magic Wand"),
                        localized("Wand Selection Tool")) {
    // Has to run before the read below, so that a user without a stored tolerance starts with the
    // registered 20.
    registerDefaults();
    m_wandTolerance = defaults().floatForKey(QString::fromLatin1(kToleranceKey));
    // The callback uses this, so the registration held in the member must not outlive the tool. A
    // change of the option from anywhere in the program recomputes the selected wand selections.
    m_globalColorObserver = defaults().addObserver(QString::fromLatin1(kGlobalColorKey),
                                                   [this](const Platform::UserDefaults::Change&) {
                                                       toggleGlobalColorForCurrentSelection();
                                                   });
}

WandSelectionTool::~WandSelectionTool() = default;

void WandSelectionTool::registerDefaults() {
    // The static initializer runs once per process, however many wand tools are constructed.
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

// Changes the value for later clicks only; existing selections follow when
// updateToleranceForCurrentSelection is called. The default is rounded to float because the
// constructor reads it back as one.
void WandSelectionTool::setWandTolerance(double tolerance) {
    m_wandTolerance = tolerance;
    defaults().setDouble(double(float(tolerance)), QString::fromLatin1(kToleranceKey));
}

std::shared_ptr<ShapeGraphic> WandSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    const auto canvas = imageController();
    if (!canvas)
        return nullptr;
    const QRectF area = canvas->canvasRect();
    // All four edges count as inside. A click exactly on the right or bottom edge gets through and
    // is moved onto a real pixel in createMagicWandPathAtPoint. A point outside gives null before
    // any graphic is made.
    if (point.x() < area.left() || point.y() < area.top() || point.x() > area.right() ||
        point.y() > area.bottom())
        return nullptr;
    // The unchecked cast relies on the base class creating a SelectionGraphic. The current point
    // must be set before the setup call, which reads the clicked position from it.
    auto selection = std::static_pointer_cast<SelectionGraphic>(BaseSelectionTool::createShapeGraphicAtPoint(point));
    selection->setCurrentPoint(point);
    setupWandSelectionGraphic(*selection);
    return selection;
}

// A use is counted only after the base class has accepted the selection, so a rejected click
// leaves the count alone.
bool WandSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    const bool accepted = BaseSelectionTool::finalize(object, mustDrag);
    if (accepted)
        countUseOnce();
    return accepted;
}

void WandSelectionTool::setupWandSelectionGraphic(SelectionGraphic& selection) {
    const QPointF clicked = selection.currentPoint();
    // Canvas points count up from the bottom while image rows count down from the top. On a canvas
    // 600 high, a click at y 450 is looked up 150 from the top.
    const Platform::BezierPath outline =
        createMagicWandPathAtPoint(QPointF(clicked.x(), canvasSize().height() - clicked.y()));
    const QRectF bounds = outline.bounds();
    selection.setSrcPath(outline);
    selection.setPoints({bounds.bottomLeft(), bounds.topRight()});
    selection.setSrcRect(bounds);
    selection.determineIfAntsShouldMarch();
}

Platform::BezierPath WandSelectionTool::createMagicWandPathAtPoint(const QPointF& pointFromTop) {
    const auto canvas = imageController();
    const QRectF area = canvasRect();
    // Full tolerance matches everything, so the whole canvas is returned without rendering or
    // masking. The rectangle starts at the origin whatever the canvas rectangle's own corner is.
    if (m_wandTolerance == 100)
        return Platform::BezierPath::withRect(QRectF(QPointF(), area.size()));
    const std::optional<Platform::Image> flat = canvas ? canvas->renderFlatCanvasImage() : std::nullopt;
    if (!flat)
        return {};
    const double scale = documentScale();
    const double tolerance = facadeTolerance(m_wandTolerance);
    KRVVision& vision = canvas->visorix();
    // A click on the canvas's right or bottom edge reads the last pixel there.
    const QSizeF pixels = flat->size() * scale;
    // For an image 200 wide at scale 2 there are 400 pixels, so a click at x 200 gives 400 and is
    // clamped to 399. The inner max keeps the upper limit from going below 0 for an image under
    // one pixel, since std::clamp needs ordered limits.
    const QPointF pixel(std::clamp(pointFromTop.x() * scale, 0.0, std::max(0.0, std::floor(pixels.width()) - 1)),
                        std::clamp(pointFromTop.y() * scale, 0.0, std::max(0.0, std::floor(pixels.height()) - 1)));
    // The option is read afresh on each call, so a recomputation started by its observer already
    // uses the new choice.
    const QImage mask = defaults().boolForKey(QString::fromLatin1(kGlobalColorKey))
                            ? vision.selectionMaskForGlobalColorAtPoint(pixel, *flat, scale, tolerance)
                            : vision.selectionMaskForLocalColorAtPoint(pixel, *flat, scale, tolerance);
    if (mask.isNull())
        return {};
    // The tracer's outline already counts rows from the bottom, as the canvas does.
    Platform::BezierPath path = MaskImages::tracedPath(MaskImages::maskFromImage(mask));
    // Even-odd filling leaves a hole inside the matched area unselected, whichever way its contour
    // was traced.
    path.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    // The tracer works in pixels and the canvas in points: at scale 2, a corner at 300 pixels
    // lands at 150.
    path.transform(QTransform::fromScale(1 / scale, 1 / scale));
    return path;
}

void WandSelectionTool::recomputeWandSelections(bool onlyUpdatable) {
    const auto canvas = imageController();
    if (!canvas)
        return;
    Platform::UndoManager* undo = canvas->undoManager();
    // Recomputing follows a setting and must not add undo steps. Registration is switched back on
    // after the loop, so the loop may skip objects but must not return.
    if (undo)
        undo->disableUndoRegistration();
    for (const auto& object : canvas->selectionsArray()) {
        const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
        if (!selection || selection->selectionShape() != SelectionGraphic::MagicWandShape)
            continue;
        // A tolerance change touches only selections that still accept one; a change of the colour
        // option passes false and redoes every selected wand selection.
        if (onlyUpdatable && !selection->canUpdateTolerance())
            continue;
        // The canvas is notified on both sides of the setup, once while the graphic has its old
        // outline and once with the new one.
        canvas->objectChanged(selection);
        setupWandSelectionGraphic(*selection);
        canvas->objectChanged(selection);
    }
    if (undo)
        undo->enableUndoRegistration();
}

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
