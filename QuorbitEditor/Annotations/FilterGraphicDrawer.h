#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

#include <QImage>
#include <QRect>

class FilterGraphic;

// Draws a blur region: the pixels composed below it are read from the main layer, blurred
// or pixelated and written back inside the region's outline. It never leaves what the
// region hides visible: when the layer cannot be read the region is filled opaque.
class FilterGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawForGalleryInRect(const QRectF& rect) override;

    // The filtered pixels of `region` (device pixels of `layer`, y-down) at a strength of
    // `radius` device pixels, reading no further than `limit`; the result covers the part of
    // `region` within `limit` and the layer. Pixel cells start at the region's top-left corner, so
    // every redraw of the region shows the same cells.
    static QImage filteredRegion(const QImage& layer, const QRect& region, const QRect& limit,
                                 bool pixelate, int radius);

    // The colour a region shows when there is nothing to filter.
    static QColor opaqueFallbackColor() { return QColor(128, 128, 128); }
};
