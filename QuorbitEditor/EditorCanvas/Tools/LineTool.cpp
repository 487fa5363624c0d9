#include "QuorbitEditor/EditorCanvas/Tools/LineTool.h"

#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"

LineTool::LineTool()
    : StyleObjectTool({ShapeGraphic::ToolArrow, QStringLiteral("Arrow"), QStringLiteral("Arrow"),
                       QStringLiteral("Line & Arrow Tool"), QStringLiteral("LineToolSettingsKey"),
                       QStringLiteral("LineGraphic"), QStringLiteral("editor-arrowTool"),
                       QStringLiteral("HELP_ARROW"),
                       QStringLiteral("Add arrows and lines to an image."),
                       QStringLiteral("ArrowCursor"), QPointF(9, 9), 2,
                       [](const QPointF& p) { return std::make_shared<LineGraphic>(p); }}) {
    setClassName(QStringLiteral("LineTool"));
    m_isThemeable = true;
    m_canAddGalleryItem = true;
}

QList<BaseTool::ContextMenuEntry>
LineTool::contextMenuItemsForGraphic(const Platform::ObjectRef& object, const QPointF& point,
                                     float tolerance) {
    const auto line = std::dynamic_pointer_cast<LineGraphic>(object);
    if (!line || line->points().size() <= 2)
        return {};
    const QList<QRectF> rects = line->knobRectsWithTolerance(tolerance);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (!rects[i].contains(point))
            continue;
        ContextMenuEntry entry;
        entry.title = Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Remove Handle"));
        entry.keyEquivalent = QString();
        entry.argument2 = QVariant(qint64(i));
        entry.toolOperation = [](BaseTool& tool, const Platform::ObjectRef& target,
                                 const QVariant& index) {
            static_cast<LineTool&>(tool).removeKnobFromGraphic(target, index.toLongLong());
        };
        return {entry};
    }
    return {};
}

void LineTool::removeKnobFromGraphic(const Platform::ObjectRef& object, qint64 index) {
    if (const auto line = std::dynamic_pointer_cast<LineGraphic>(object))
        if (const auto removed = line->removeKnobAtIndex(index))
            poofWithPoint(*removed);
}
