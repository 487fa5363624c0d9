#include "QuorbitEditor/EditorCanvas/Tools/RegularPolygonTool.h"

#include "QuorbitEditor/EditorCanvas/CanvasInAppTriggers.h"

#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"

RegularPolygonTool::RegularPolygonTool()
    : StyleObjectTool({ShapeGraphic::ToolShape, QStringLiteral("Polygon"), QStringLiteral("Shape"),
                       QStringLiteral("Shape Tool"), QStringLiteral("PolygonToolSettingsKey"),
                       QStringLiteral("RegularPolygonGraphic"), QStringLiteral("editor-shapeTool"),
                       QStringLiteral("HELP_SHAPE"), QStringLiteral("Add shapes to an image."),
                       QStringLiteral("ShapeCursor"), QPointF(9, 9), 2, [](const QPointF& p) {
                           return std::make_shared<RegularPolygonGraphic>(p);
                       }}) {
    setClassName(QStringLiteral("RegularPolygonTool"));
    m_isThemeable = true;
    m_allowsFill = true;
    m_allowsNoneColor = true;
    m_canAddGalleryItem = true;
}

bool RegularPolygonTool::shouldDrawOnClick() const {
    const auto style = std::dynamic_pointer_cast<RegularPolygonGraphic>(storedObject());
    return style && style->style() == 3;
}

bool RegularPolygonTool::allowsOutline() const {
    const auto style = storedObject();
    return !style || style->lineStyle() != -1;
}

void RegularPolygonTool::setSetting(const QVariant& value, const QString& key) {
    StyleObjectTool::setSetting(value, key);
    if (key == QLatin1String("lineStyle") && allowsOutlineChanged)
        allowsOutlineChanged();
}

bool RegularPolygonTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    if (!object || (!shouldDrawOnClick() && !passesDragTest(*object)))
        return false;
    countUseOnce();
    CanvasInAppTriggers::report(QStringLiteral("Editor: Shape Tool"));
    return true;
}
