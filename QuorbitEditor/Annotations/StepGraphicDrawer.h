#pragma once

#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

#include <QString>

class StepGraphic;

// Draws a step badge: its shape (the image) with the badge's shadow, then its text over it,
// upright and, in a mirrored badge, mirrored back so that it reads normally.
class StepGraphicDrawer : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawForGalleryInRect(const QRectF& rect) override;
    // Draws the badge with the document's current value of its sequence. The value is taken
    // when the badge is dropped (StepUtil::incrementStepForGraphic), not here: a drag image
    // may be drawn many times or the drag cancelled.
    void drawForDragImageInRect(const QRectF& rect) override;

    static void drawText(const StepGraphic& step);
    static void drawGalleryImage(StepGraphic& step, const QString& text, const QRectF& rect);
};
