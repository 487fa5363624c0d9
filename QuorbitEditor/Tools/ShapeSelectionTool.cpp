/*
 * Draws pixel selections on top of BaseSelectionTool and keeps the tool's choices in the user
 * defaults. The shape and auto-fill type are read from the defaults at every call, so a change
 * reaches the cursor, the settings and the finishing rules at once. The snap tolerance is instead
 * cached in a member, loaded by the constructor and written through by its setter. The drag
 * overrides add their own handling for SelectionGraphic objects, and the polygon shape gets
 * different treatment when a drag ends and when the object is finalized.
 */
#include "QuorbitEditor/Tools/ShapeSelectionTool.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Tools/ToolCursors.h"

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// The key used by the settings methods below. The value itself is stored in the defaults under
// kSelectionShapeKey, so the two strings are not interchangeable.
const QString kSelectionShape = QStringLiteral("selectionShape");

} // namespace

ShapeSelectionTool::ShapeSelectionTool()
    : BaseSelectionTool(ShapeGraphic::ToolSelection, QStringLiteral("Selection"), localized("Selection"),
                        localized("Selection Tool")) {
    // Registered before the read on the next line, so that a profile with no saved tolerance has
    // 80 to fall back on.
    registerDefaults();
    m_snapTolerance = defaults().floatForKey(QString::fromLatin1(kSnapToleranceKey));
}

void ShapeSelectionTool::registerDefaults() {
    // The function-local static runs the lambda on the first call only; constructing further tools
    // finds it initialised and registers nothing again.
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

// The member keeps the full double while the defaults get it rounded to float precision, matching
// the floatForKey read in the constructor. Another tool object that already exists keeps its own
// cached value.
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
    // toUInt() gives 0 for a value that cannot be converted, so such a value selects shape 0,
    // which is also the registered default.
    if (key == kSelectionShape)
        setSelectionShape(quint32(value.toUInt()));
    else
        BaseSelectionTool::setSetting(value, key);
}

std::shared_ptr<ShapeGraphic> ShapeSelectionTool::createShapeGraphicAtPoint(const QPointF& point) {
    return BaseSelectionTool::createShapeGraphicAtPoint(point);
}

bool ShapeSelectionTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                       ResizableKnobControl::KnobMover mover,
                                       const QPointF& newPoint, const CanvasInputEvent& event) {
    // The base step runs first, so the bounding box used below already reflects the new point. Its
    // answer is returned unchanged, whether or not the outline is rebuilt.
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
    // The shape tested is the tool's current choice, not the object's own. With polygon chosen, or
    // with an object that is not a SelectionGraphic, the base ending is skipped altogether.
    if (std::dynamic_pointer_cast<SelectionGraphic>(object) &&
        selectionShape() != SelectionGraphic::PolygonShape)
        BaseSelectionTool::endModifyingGraphic(object, event);
}

bool ShapeSelectionTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    // The base test runs even when its answer is about to be overruled, so whatever else it does
    // still happens.
    bool accepted = BaseSelectionTool::finalize(object, mustDrag);
    if (shouldDrawOnClick())
        accepted = true;
    // Counted after the override: a polygon the base refused is accepted and counts as a use,
    // while a refused rectangle does not.
    if (accepted)
        countUseOnce();
    return accepted;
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
        return {QStringLiteral("RectangleSelectionCursor"), QStringLiteral("RectangleAddSelectionCursor")};
    case SelectionGraphic::EllipseShape:
        return {QStringLiteral("EllipseSelectionCursor"), QStringLiteral("EllipseAddSelectionCursor")};
    case SelectionGraphic::LassoShape:
        return {QStringLiteral("LassoSelectionCursor"), QStringLiteral("LassoAddSelectionCursor")};
    case SelectionGraphic::PolygonShape:
        return {QStringLiteral("PolygonSelectionCursor"), QStringLiteral("PolygonAddSelectionCursor")};
    default:
        // A stored number that matches no known shape lands here, and plain and adding cursors are
        // then the same.
        return {QStringLiteral("PrecisionSelectCursor"), QStringLiteral("PrecisionSelectCursor")};
    }
}

CanvasCursor ShapeSelectionTool::cursor() const {
    return ToolCursors::namedCursor(cursorNamesForShape(selectionShape()).first, {9, 9});
}

CanvasCursor ShapeSelectionTool::addToSelectionCursor() const {
    return ToolCursors::namedCursor(cursorNamesForShape(selectionShape()).second, {9, 9});
}
