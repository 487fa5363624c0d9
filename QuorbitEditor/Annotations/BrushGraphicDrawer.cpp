#include "QuorbitEditor/Annotations/BrushGraphicDrawer.h"

#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/EraserGraphicDrawer.h"
#include "QuorbitEditor/Utilities/ShadowEstimation.h"

#include <cmath>

QString BrushGraphicDrawer::drawerClassName() const {
    return QStringLiteral("BrushGraphicDrawer");
}

void BrushGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto brush = std::dynamic_pointer_cast<BrushGraphic>(graphic());
    if (!context || !brush)
        return;
    context->saveGState();
    const bool eraser = brush->isEraser();
    if (eraser)
        context->setCompositeOperation(DrawingContext::CompositeOperation::Clear);
    context->concat(AffineTransformAdditions::transformWithStrokeWidth(brush->strokeWidth()));
    if (!eraser)
        context->setShadow(brush->shadow());
    context->setAlpha(brush->opacity());
    context->setStrokeColor(eraser ? Platform::Color::white(1)
                                   : brush->strokeColor().value_or(Platform::Color::white(0)));
    context->strokePath(brush->bezierPath());
    context->restoreGState();
}

void BrushGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto brush = std::dynamic_pointer_cast<BrushGraphic>(graphic());
    if (!context || !brush)
        return;
    const auto copy = std::dynamic_pointer_cast<BrushGraphic>(galleryCopyGraphic(*brush));
    if (!copy)
        return;
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // The mouse-down point twice, as a drawn stroke has it.
    copy->setPoints({{x + w, y + h},
                     {x + w, y + h},
                     {x + 0.85 * w, y + 0.15 * h},
                     {x + 0.15 * w, y + 0.85 * h},
                     {x, y}});
    auto extents = [](const std::optional<Platform::Shadow>& shadow) {
        return shadow ? QPointF(ShadowEstimation::estimatedXExtent(*shadow),
                                ShadowEstimation::estimatedYExtent(*shadow))
                      : QPointF();
    };
    const QPointF s = extents(copy->shadow());
    const double k = constrainStrokeOfGraphic(*copy, 15);
    QRectF box = copy->boundingBox();
    if (box.width() > 0 && box.height() > 0)
        copy->scaleByXbyY(float(w / (std::fabs(s.x()) + k + 1 + box.width())),
                          float(h / (std::fabs(s.y()) + k + 1 + box.height())));
    const double k2 = constrainStrokeOfGraphic(*copy, 15);
    const std::optional<Platform::Shadow> shadow = constrainedShadowForGraphic(*copy);
    const QPointF e = extents(shadow);
    box = copy->boundingBox();
    copy->moveBy(-box.topLeft());
    auto extra = [](double v) { return v < 0 ? std::fabs(v / 2) : 0.0; };
    copy->moveBy(QPointF(k2 / 2 + 0.5 + extra(e.x()) +
                             std::floor((w - (std::fabs(e.x()) + box.width() + k2)) * 0.5),
                         std::floor((h - (std::fabs(e.y()) + box.height() + k2)) * 0.5) + k2 / 2 +
                             0.5 + extra(e.y())));
    context->saveGState();
    if (shadow && !copy->isEraser())
        context->setShadow(shadow);
    context->setAlpha(copy->opacity());
    context->setStrokeColor(copy->isEraser()
                                ? Platform::Color::white(1)
                                : copy->strokeColor().value_or(Platform::Color::white(0)));
    context->strokePath(copy->bezierPath());
    context->restoreGState();
}
