/*
 * Turns a drag into a selection: a SelectionGraphic is created at the press point, marked as being
 * resized, and after each step its current box is handed to the image controller, which holds the
 * resulting selection. Ending the drag clears the mark, and finalize then declines to accept the
 * band. Apart from dragging, the tool keeps one adjustable setting, a tolerance reached through
 * setSetting and settingForKey. Questions about favourites are passed on to the tool that the
 * current selection really belongs to.
 */
#include "QuorbitEditor/Tools/VectorSelectionTool.h"

#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/Tools/ToolController.h"
#include "QuorbitEditor/Tools/ToolCursors.h"
#include "QuorbitEditor/Utilities/EventAdditions.h"

#include <cmath>

namespace {

QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

} // namespace

VectorSelectionTool::VectorSelectionTool()
    : BaseTool(ShapeGraphic::ToolMove, QStringLiteral("Vector Selection"), localized(QStringLiteral("Move")),
               localized(QStringLiteral("Move Tool"))) {
    m_hasUniqueToolCapabilityKeys = true;
    m_shouldSetValueOnToolWithSelections = true;
    m_selectOnCreation = true;
    // The tool controller asks for this when it reads a style key: with Move active, the panels
    // show the values of the selected objects instead of a setting of this tool.
    m_showsPropertiesFromOtherTools = true;
    setCursorBuilder(ToolCursorBuilder::objectSelectCursor());
}

std::shared_ptr<ShapeGraphic> VectorSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    auto band = std::make_shared<SelectionGraphic>(point);
    band->setToolType(ShapeGraphic::ToolMove);
    return band;
}

// The base class sees the object first, null included; only the band's own state needs a real
// object. The moved-or-resized mark set here stays on until endModifyingGraphic clears it.
void VectorSelectionTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    BaseTool::startModifyingGraphic(object);
    if (!object)
        return;
    object->setIsBeingMovedOrResized(true);
    object->lockToCurrentAspectRatio();
}

// The base call must come first because it applies the new point to the band; selecting before it
// would use the box of the previous step. The selection is recomputed on each step, and the result
// is the base class's answer, whatever was selected.
bool VectorSelectionTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                        ResizableKnobControl::KnobMover mover,
                                        const QPointF& newPoint, const CanvasInputEvent& event) {
    const bool answer = BaseTool::modifyGraphic(object, mover, newPoint, event);
    if (const auto controller = imageController(); controller && object)
        controller->selectGraphicsInRect(object->boundingBox(),
                                         event.isAppending());
    return answer;
}

void VectorSelectionTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                              const CanvasInputEvent* event) {
    BaseTool::endModifyingGraphic(object, event);
    if (object)
        object->setIsBeingMovedOrResized(false);
}

// Answers false for any object, dragged or not, so the band is not accepted as a finished graphic.
// The use is counted all the same, unlike in WandSelectionTool, which counts only accepted
// selections.
bool VectorSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)object;
    (void)mustDrag;
    countUseOnce();
    return false;
}

std::optional<CanvasCursor> VectorSelectionTool::instanceHoverCursor() const {
    return m_smartMoveEnabled ? ToolCursors::namedCursor(QStringLiteral("SmartMoveCursor"), {0, 0})
                              : ToolCursors::namedCursor(QStringLiteral("MoveCursor"), {12, 13});
}

CanvasCursor VectorSelectionTool::addToSelectionCursor() const {
    return m_smartMoveEnabled ? ToolCursors::namedCursor(QStringLiteral("SmartMoveAddCursor"), {0, 0})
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
    auto* tools = controller ? dynamic_cast<ToolController*>(&controller->toolController()) : nullptr;
    BaseTool* tool = tools ? tools->trueToolForCurrentSelection() : nullptr;
    // The comparison with this prevents endless recursion: if the true tool were the Move tool
    // itself, the call below would come straight back here. A missing controller or tool also
    // means no.
    if (!tool || tool == this)
        return false;
    return tool->canBeFavorited();
}

// Adds to the base class's keys instead of replacing them. The same set decides what setSetting
// lets through and what observableKeyPaths reports, so a new setting has to be listed here.
QSet<QString> VectorSelectionTool::setOfToolCapabilityKeys() const {
    QSet<QString> keys = BaseTool::setOfToolCapabilityKeys();
    keys << QStringLiteral("euiTolerance");
    return keys;
}

// Keys outside the capability set are dropped silently. The tool controller may therefore pass a
// style value such as strokeWidth to this tool without any effect.
void VectorSelectionTool::setSetting(const QVariant& value, const QString& key) {
    if (!setOfToolCapabilityKeys().contains(key))
        return;
    if (key == QLatin1String("euiTolerance")) {
        // The distance is measured from the last stored value, so small steps add up. From 0, a
        // move to 0.6 is ignored, 1.2 is stored, 2 is ignored and 2.5 is stored. Infinite and NaN
        // values are rejected.
        const double tolerance = value.toDouble();
        // A dead band of 1 keeps a dragged slider from counting every step.
        if (std::isfinite(tolerance) && std::abs(tolerance - m_euiTolerance) >= 1)
            m_euiTolerance = tolerance;
    }
}

// Style keys give an invalid value here. With nothing selected, the tool controller turns that
// into opaque black for a colour key.
QVariant VectorSelectionTool::settingForKey(const QString& key) const {
    if (key == QLatin1String("euiTolerance"))
        return m_euiTolerance;
    if (key == QLatin1String("smartMoveEnabled"))
        return m_smartMoveEnabled;
    return {};
}
