#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

// Fills and outlines a shape as one translucent, shadowed picture, and draws its gallery
// sample.
class RegularPolygonGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawForGalleryInRect(const QRectF& rect) override;
};
