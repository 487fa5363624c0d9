#pragma once

#include "QuorbitEditor/Annotations/TextGraphicDrawerBase.h"

#include <QPainterPath>
#include <QPen>
#include <QSizeF>

#include <optional>

class CalloutGraphic;

// The callout's drawer: body and tails as one outline, filled and stroked as one layer with
// the callout's opacity and shadow, then the text (through the base), and the callout's
// gallery sample.
class CalloutGraphicDrawer : public TextGraphicDrawerBase {
public:
    QString drawerClassName() const override;

    void drawGraphic(TextGraphicBase& graphic) override;
    // The canvas size is not used.
    void drawGraphicWithCanvasSize(CalloutGraphic& graphic, const QSizeF& canvasSize);
    // The body box enlarged to every tail tip.
    QRectF boundsOfGraphic(const TextGraphicBase& graphic) const override;
    // Also scales the tail width ratio by the mean factor.
    void scaleGraphic(TextGraphicBase& graphic, double sx, double sy) override;
    // 15 wider for the text arrows (17 and 18), whose text runs into the head.
    static QRectF scaleTextBoundsOfGraphic(const CalloutGraphic& graphic, const QRectF& bounds);
    // The sample letter of a callout: "A" at 16 points, centred in its text rectangle.
    void drawTextForGraphic(CalloutGraphic& graphic);
    void drawForGalleryInRect(const QRectF& rect) override;

private:
    // The outline's stroke as a filled shape, kept while the outline and the pen stay: filling
    // it costs half of stroking the united outline anew on every frame.
    struct StrokedBody {
        QPainterPath body;
        QPen pen;
        QPainterPath outline;
    };
    std::optional<StrokedBody> m_stroked;
};
