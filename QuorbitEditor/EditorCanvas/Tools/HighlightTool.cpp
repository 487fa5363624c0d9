/*
 * Describes the highlighter to StyleObjectTool and adds a size test of its own before the base
 * class decides whether a drawn object is kept.
 */
#include "QuorbitEditor/EditorCanvas/Tools/HighlightTool.h"

#include "QuorbitEditor/Annotations/HighlightGraphic.h"

#include <cmath>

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

bool HighlightTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    if (!object)
        return false;
    const QList<QPointF> points = object->points();
    const int threshold = pixelThreshold();
    // One short side is enough to refuse the object, as the test is made on each axis separately.
    // With a threshold of 5, a drag of 40 by 3 is refused, while 40 by 5 goes on to the base
    // class. An object with fewer than two points skips this test.
    if (points.size() >= 2 && (std::abs(points[0].x() - points[1].x()) < threshold ||
                               std::abs(points[0].y() - points[1].y()) < threshold))
        return false;
    return StyleObjectTool::finalize(object, mustDrag);
}
