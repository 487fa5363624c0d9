#pragma once

#include "QuorbitEditor/EditorCanvas/CanvasCursor.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

class BaseTool;

// The editor's cursor and tool pictures, by name. The pictures are drawn here (simple line
// art on a transparent ground); only their names and the hot spots that go with them are
// fixed. An unknown name gives a null image.
namespace ToolArtwork {
QImage imageNamed(const QString& name);
// The named tool picture ("editor-arrowTool", …) at the size asked.
QImage toolImageNamed(const QString& name, const QSizeF& size);
} // namespace ToolArtwork

// The fixed cursors; each call makes a new cursor.
namespace ToolCursors {
// A cursor of the named picture; the arrow when there is no picture.
CanvasCursor cursorFromImage(const QString& name, const QImage& image, const QPointF& hotSpot);
CanvasCursor namedCursor(const QString& imageName, const QPointF& hotSpot);
CanvasCursor vectorSelectionToolCursor();
// "StepCursor" with the label the Step tool places next drawn along its bottom edge.
CanvasCursor stepToolCursor(const QString& nextLabel);
CanvasCursor rotateKnobCursor();
CanvasCursor freeformPolygonCursor();
} // namespace ToolCursors

// Makes a tool's cursor on demand from a named image and a hot spot (from the image's top-left
// corner).
class ToolCursorBuilder {
public:
    ToolCursorBuilder(QString imageName, const QPointF& hotSpot);
    virtual ~ToolCursorBuilder() = default;

    const QString& imageName() const { return m_imageName; }
    QPointF hotSpot() const { return m_hotSpot; }
    void setHotSpot(const QPointF& hotSpot) { m_hotSpot = hotSpot; }
    virtual QImage buildCursorImage() const;
    CanvasCursor createCursor() const;

    static std::shared_ptr<ToolCursorBuilder> precisionSelectCursor();
    static std::shared_ptr<ToolCursorBuilder> cropCursor();
    static std::shared_ptr<ToolCursorBuilder> fillCursor();
    static std::shared_ptr<ToolCursorBuilder> blurCursor();
    static std::shared_ptr<ToolCursorBuilder> objectSelectCursor();

private:
    QString m_imageName;
    QPointF m_hotSpot;
};

// The precision cross-hair with the tool's own picture above and to its right; the picture is
// asked for each time the cursor is made, so it follows the tool's current style.
class AssetToolCursorBuilder : public ToolCursorBuilder {
public:
    using ToolImageBlock = std::function<QImage(const QSizeF&)>;
    AssetToolCursorBuilder(const QString& imageName, const QPointF& hotSpot, const BaseTool& tool);
    AssetToolCursorBuilder(const QString& imageName, ToolImageBlock block, const QPointF& hotSpot);

    QSizeF toolImageSize() const { return m_toolImageSize; }
    QSizeF totalCursorSize() const { return m_totalCursorSize; }
    QImage buildCursorImage() const override;

    static std::shared_ptr<AssetToolCursorBuilder> cursorBuilderForTool(const BaseTool& tool);

private:
    void layOut();

    ToolImageBlock m_toolImageBlock;
    QSizeF m_toolImageSize;
    QSizeF m_totalCursorSize;
    QSizeF m_baseSize;
};
