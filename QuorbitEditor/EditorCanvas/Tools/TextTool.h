#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/TextBaseTool.h"

// The Text tool (type 16): plain text objects, made by dragging a box (edited at once) or by a
// click (a one-line object at the click that grows sideways while the user types).
class TextTool : public TextBaseTool {
public:
    TextTool();

    bool allowsShape() const override { return true; }
    std::optional<QColor>
    rotatedTextBackgroundColorForGraphic(const TextGraphicBase&) const override {
        return std::nullopt;
    }
    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    // "Replace with Text": a text object covering `source` exactly, holding `text`.
    std::shared_ptr<ShapeGraphic> createTextGraphicFrom(const ShapeGraphic& source,
                                                        const Platform::AttributedString& text);

protected:
    bool keyPathEndsEditing(const QString& keyPath) const override;
};
