#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

// The tools that paint on the image: freehand pen strokes, the eraser (a pen whose strokes
// clear the flattened image) and the flood fill.

// The Pen tool: a freehand stroke, kept even for a click. "BrushCreateAsVectorKey" (registered
// YES) decides whether the stroke stays an object or is drawn into the image.
class BrushTool : public StyleObjectTool {
public:
    BrushTool();
    static void registerDefaults();

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    void endEditingGraphic(const Platform::ObjectRef& object) override;

protected:
    explicit BrushTool(Description description);
};

// The Eraser tool: strokes that always go into the image; "[" and "]" change its width within
// 1 … 100 and its cursor is a circle of that width at the canvas zoom.
class EraserTool : public BrushTool {
public:
    static constexpr int kMinimumWidth = 1;
    static constexpr int kMaximumWidth = 100;
    // Below this many screen pixels the circle gives way to the precision cross-hair.
    static constexpr float kSmallestCircle = 15.0f;

    EraserTool();

    float strokeWidth() const;
    // The zoom factor of the tool's document (1 without one).
    double zoomScale() const;
    void incrementBy(int amount) override;
    CanvasCursor cursor() const override;
    // The cursor for a width and a zoom factor, as `cursor` makes it.
    static CanvasCursor cursorForWidth(float width, double zoomScale);
    static QImage eraserCursorImageWithSize(const QSizeF& size, double zoomScale);
};

// The Fill tool: a click fills the flattened region under it; every click is kept, and a
// switch to it keeps the selection so that a selected region can be filled.
class FillTool : public StyleObjectTool {
public:
    FillTool();
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    bool shouldClearSelectionsOnSwitch() const override { return false; }
};
