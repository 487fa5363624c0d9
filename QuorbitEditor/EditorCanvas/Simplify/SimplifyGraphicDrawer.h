#pragma once

#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"

class SimplifyGraphic;

// Paints a placeholder in flat colour: plain shapes as one fill, text kinds as their
// background and line rectangles, image kinds as an optional backdrop under the recoloured
// icon. Every fill takes the object's rotation, its clip and its effective opacity.
class SimplifyGraphicDrawer : public ImageGraphicDrawer {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    static void registerDrawerFactory();

    // Unmirrored for a finished object in its normal point order; mirrored once a resize has
    // carried one corner past the other. Objects being drawn out are never mirrored.
    static QPointF drawingScale(const SimplifyGraphic& graphic);
    static void drawPath(const Platform::BezierPath& path, const Platform::Color& color,
                         const SimplifyGraphic& graphic);

private:
    static void drawTextShape(SimplifyGraphic& graphic, const Platform::Color& color);
    static void drawImageType(SimplifyGraphic& graphic, const Platform::Color& color);
};
