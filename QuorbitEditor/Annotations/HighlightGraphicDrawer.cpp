#include "QuorbitEditor/Annotations/HighlightGraphicDrawer.h"

#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"

#include <cmath>

QString HighlightGraphicDrawer::drawerClassName() const {
    return QStringLiteral("HighlightGraphicDrawer");
}

void HighlightGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto highlight = std::dynamic_pointer_cast<HighlightGraphic>(graphic());
    if (!context || !highlight || !highlight->fillColor())
        return;
    const Platform::Color color = *highlight->fillColor();
    double alpha = highlight->opacity();
    context->saveGState();
    if (ShapeGraphic::isEqualToColor(color, Platform::Color::white(1)) ||
        ShapeGraphic::isEqualToColor(color, Platform::Color::white(0))) {
        alpha /= 2;
        context->setCompositeOperation(DrawingContext::CompositeOperation::SourceOver);
    } else {
        context->setCompositeOperation(DrawingContext::CompositeOperation::Multiply);
    }
    context->concat(highlight->rotationTransformAroundCenterPoint());
    context->setFillColor(color);
    context->setAlpha(alpha);
    context->fillRect(highlight->boundingBox());
    context->restoreGState();
}

void HighlightGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto highlight = std::dynamic_pointer_cast<HighlightGraphic>(graphic());
    if (!context || !highlight)
        return;
    const double w = std::round(0.8 * rect.width()), h = std::round(0.8 * rect.height());
    const QRectF sample(rect.x() + std::floor((rect.width() - w) * 0.5) + 0.5,
                        rect.y() + std::floor((rect.height() - h) * 0.5) + 0.5, w, h);
    context->fillRectWithCheckerboard(sample, 5);
    if (!highlight->fillColor())
        return;
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Multiply);
    context->setFillColor(*highlight->fillColor());
    context->setAlpha(highlight->opacity());
    context->fillRect(sample);
    context->restoreGState();
}
