#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Paints a fill's outline in its stroke colour with copy compositing, so the fill replaces
// the pixels below it, alpha included: a clear fill makes the area clear. No knobs.
class FillGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    // The paint-bucket icon tinted with the colour, a checkerboard for the clear colour.
    void drawForGalleryInRect(const QRectF& rect) override;
    void drawKnobsInRect(const QRectF&) override {}
    void drawSpecialKnobsInRect(const QRectF&) override {}
    void drawHoveredKnobsInRect(const QRectF&) override {}
};
