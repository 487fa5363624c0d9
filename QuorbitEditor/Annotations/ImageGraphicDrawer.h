#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

#include <QPointF>
#include <QRectF>

class ImageGraphic;

// Draws image and stamp objects: the picture in the bounding box, mirrored where the points
// are swapped, or the transparent hole an object leaves behind.
class ImageGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;

    // The picture; with `maintainShape` it keeps the object's smallest original aspect ratio
    // inside the box. The caller saves and restores the state around it.
    static void internalDrawImage(const ImageGraphic& graphic, bool maintainShape);
    // The same mirrored by `factors` (each 1 or -1) in place of drawingScale's.
    static void internalDrawImage(const ImageGraphic& graphic, bool maintainShape, QPointF factors);
    // (-1 when the first point's x is greater than the last's, else 1; -1 when the first
    // point's y is less than the last's, else 1).
    static QPointF drawingScale(const ImageGraphic& graphic);
    // The largest rectangle of the smallest original aspect ratio centred in the box.
    static QRectF calculateCenteredBoundsForImage(const ImageGraphic& graphic);
};
