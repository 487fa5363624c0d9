#include "QuorbitEditor/EditorCanvas/Tools/HighlightTool.h"

#include "QuorbitEditor/Annotations/HighlightGraphic.h"

HighlightTool::HighlightTool()
    : StyleObjectTool({ShapeGraphic::ToolHighlight, QStringLiteral("Highlight"),
                       QStringLiteral("Highlighter"), QStringLiteral("Highlight Tool"),
                       QStringLiteral("HighlightToolSettingKey"),
                       QStringLiteral("HighlightGraphic"), QStringLiteral("editor-highlighterTool"),
                       QStringLiteral("HELP_HIGHLIGHTER"),
                       QStringLiteral("Highlight a rectangular area in an image."),
                       QStringLiteral("HighlightCursor"), QPointF(9, 9), 2,
                       [](const QPointF& p) { return std::make_shared<HighlightGraphic>(p); }}) {
    setClassName(QStringLiteral("HighlightTool"));
    m_isThemeable = true;
    m_allowsFill = true;
    m_canAddGalleryItem = true;
}
