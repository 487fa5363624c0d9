#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

#include <QPointF>
#include <QRectF>

// Draws a magnifier: what the main layer holds below the box, enlarged about the box's
// centre (kept inside the document near its edges), on the document's background colour,
// then the outline. Registered as "Vistrel.MagnifyGraphicDrawer".
class MagnifyGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawForGalleryInRect(const QRectF& rect) override;

    // The three translations of the magnification, in layer pixels at `scaleFactor`.
    static QPointF dirtyRectTranslationFix(const QRectF& dirtyRect, const QRectF& boundingBox,
                                           double scaleFactor);
    static QPointF edgeOfDocumentTranslationFix(const QRectF& boundingBox,
                                                const QRectF& scaledTargetRect, double magnifyScale,
                                                double scaleFactor);
    static QPointF magnificationTranslationFix(const QRectF& boundingBox, double magnifyScale);
};
