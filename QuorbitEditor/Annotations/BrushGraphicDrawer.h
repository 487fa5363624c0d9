#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Strokes pen strokes; eraser strokes clear the pixels under them. Registers the eraser's
// drawer too.
class BrushGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawSpecialKnobsInRect(const QRectF&) override {}
    // A copy of the stroke bent from the top-right to the bottom-left corner of the cell,
    // fitted with its width and shadow.
    void drawForGalleryInRect(const QRectF& rect) override;
};
