#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/TextBaseTool.h"

class CalloutGraphic;

// The Callout tool (type 1): text in a body shape with tails. While a callout is drawn its
// extra tails fan out 20 degrees apart from the first; tails that end inside the body go when
// a change ends; the last tail count is the style's for the next callout.
class CalloutTool : public TextBaseTool {
public:
    CalloutTool();

    int pixelThreshold() const override { return 20; }
    // With a drawn body; the outline too unless its line style is none (−1).
    bool allowsShape() const override;
    bool allowsOutline() const override;

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                       ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                       const CanvasInputEvent& event) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    void setSetting(const QVariant& value, const QString& key) override;
    QList<ContextMenuEntry> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                       const QPointF& point,
                                                       float tolerance) override;

    void checkDeadTailsForGraphic(CalloutGraphic& callout);
    void addTailToGraphic(CalloutGraphic& callout);
    void removeTailFromGraphic(CalloutGraphic& callout, qsizetype index);

private:
    // Keeps every tail after the first fanned out from it.
    static void recreateTails(CalloutGraphic& callout);
    void rememberTailCount(const CalloutGraphic& callout);
};
