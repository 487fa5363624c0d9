#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

class LineGraphic;

// Draws a line's shaft and heads as one picture (one opacity, one shadow), its bend handles
// as special knobs, and its gallery sample.
class LineGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawForGalleryInRect(const QRectF& rect) override;
    void drawSpecialKnobsInRect(const QRectF& rect) override;
    // The widest stroke a gallery sample keeps: 5 with a T-bar, 6 with arrowheads at both
    // ends, else 20.
    static float maxStrokeForInputGraphic(const LineGraphic& line);
};
