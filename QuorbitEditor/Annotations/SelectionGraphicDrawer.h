#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// A selection draws no pixels (the canvas draws its marching ants); its drawer draws only
// the knobs, and none while the selection stands in for an empty low-tolerance outline.
class SelectionGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap&) override {}
    void drawSpecialKnobsInRect(const QRectF&) override {}
    void drawKnobsInRect(const QRectF& rect) override;
};
