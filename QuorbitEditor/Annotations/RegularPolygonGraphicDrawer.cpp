#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"

#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Utilities/ShadowEstimation.h"

#include <cmath>

QString RegularPolygonGraphicDrawer::drawerClassName() const {
    return QStringLiteral("RegularPolygonGraphicDrawer");
}

void RegularPolygonGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto shape = std::dynamic_pointer_cast<RegularPolygonGraphic>(graphic());
    if (!context || !shape)
        return;
    auto path = shape->drawStyle().value(QStringLiteral("bodyPath")).value<Platform::BezierPath>();
    const Platform::Color stroke = shape->strokeColor().value_or(Platform::Color::clear());
    const Platform::Color fill = shape->fillColor().value_or(Platform::Color::clear());
    float width = shape->strokeWidth();
    const bool hidden = width == 0 || stroke.resolved().alpha() == 0 || shape->lineStyle() == -1;
    // A polygon being started without an outline shows as a thin line in its fill colour
    // until it has an area to fill.
    const bool forced =
        shape->style() == RegularPolygonGraphic::Polygon && hidden && shape->points().size() <= 3;
    context->saveGState();
    context->setStrokeColor(forced ? fill : stroke);
    context->setFillColor(fill);
    if (forced) {
        path.setLineWidth(1);
        path.setLineDash({}, 0);
        width = 1;
    }
    context->setShadow(shape->shadow());
    context->clipToRect(shape->dirtyRect());
    context->concat(shape->rotationTransformAroundCenterPoint());
    context->saveGState();
    context->beginTransparencyLayer(shape->opacity());
    context->concat(AffineTransformAdditions::transformWithStrokeWidth(width));
    if (fill.resolved().alpha() != 0)
        context->fillPath(path);
    if (forced || (shape->lineStyle() != -1 && width > 0))
        context->strokePath(path);
    context->endTransparencyLayer();
    context->restoreGState();
    context->restoreGState();
}

void RegularPolygonGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    const auto own = graphic();
    const auto shape = std::dynamic_pointer_cast<RegularPolygonGraphic>(own);
    if (!shape)
        return;
    const auto copy = std::dynamic_pointer_cast<RegularPolygonGraphic>(galleryCopyGraphic(*shape));
    DrawingContext* context = DrawingContext::current();
    if (!copy || !context)
        return;
    copy->setPointsToDefaultFreeformShape();
    const double w = rect.width(), h = rect.height();
    // How far the shadows are estimated to reach, signed as their offsets.
    auto extents = [](const std::optional<Platform::Shadow>& shadow) {
        return shadow ? QPointF(ShadowEstimation::estimatedXExtent(*shadow),
                                ShadowEstimation::estimatedYExtent(*shadow))
                      : QPointF();
    };
    const QPointF s = extents(copy->shadow());
    const double sx = std::fabs(s.x()), sy = std::fabs(s.y());
    const double k = constrainStrokeOfGraphic(*copy, 30);
    QRectF box = copy->boundingBox();
    if (box.width() > 0 && box.height() > 0)
        copy->scaleByXbyY(float(w / (sx + k + 1 + box.width())),
                          float(h / (sy + k + 1 + box.height())));
    const double k2 = constrainStrokeOfGraphic(*copy, 0.2 * w);
    copy->setShadow(constrainedShadowForGraphic(*copy));
    const QPointF e = extents(copy->shadow());
    box = copy->boundingBox();
    copy->moveBy(-box.topLeft());
    auto extra = [](double v) { return v < 0 ? std::fabs(v / 2) : 0.0; };
    copy->moveBy(QPointF(k2 / 2 + 0.5 + extra(e.x()) +
                             std::floor((w - (std::fabs(e.x()) + box.width() + k2)) * 0.5),
                         std::floor((h - (std::fabs(e.y()) + box.height() + k2)) * 0.5) + k2 / 2 +
                             0.5 + extra(e.y())));
    context->saveGState();
    setGraphic(copy);
    drawWithContextInfo({});
    setGraphic(own);
    context->restoreGState();
}
