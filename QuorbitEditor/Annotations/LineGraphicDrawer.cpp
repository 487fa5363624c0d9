#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"

#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/KnobDrawer.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineHeadStyle.h"
#include "QuorbitEditor/Utilities/ShadowEstimation.h"

#include <cmath>

namespace {

bool isArrowHead(qint64 style) {
    return style == LineHeadStyle::EquilateralArrow || style == LineHeadStyle::TaperedArrow;
}

// How far a shadow is estimated to reach beyond the object, signed as its offset.
QPointF shadowExtent(const std::optional<Platform::Shadow>& shadow) {
    if (!shadow)
        return QPointF();
    return QPointF(ShadowEstimation::estimatedXExtent(*shadow),
                   ShadowEstimation::estimatedYExtent(*shadow));
}

} // namespace

QString LineGraphicDrawer::drawerClassName() const {
    return QStringLiteral("LineGraphicDrawer");
}

void LineGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto line = std::dynamic_pointer_cast<LineGraphic>(graphic());
    if (!context || !line)
        return;
    const QVariantMap style = line->drawStyle();
    const auto body = style.value(QStringLiteral("linePath")).value<Platform::BezierPath>();
    const auto first = style.value(QStringLiteral("firstHeadPath")).value<Platform::BezierPath>();
    const auto second = style.value(QStringLiteral("secondHeadPath")).value<Platform::BezierPath>();

    const Platform::Color color = line->strokeColor().value_or(Platform::Color::white(0, 1));
    context->saveGState();
    context->setFillColor(color);
    context->setStrokeColor(color);
    context->setShadow(line->shadow());
    context->saveGState();
    context->clipToRect(line->dirtyRect());
    // Shaft and heads are composited, shadowed and made transparent as one picture.
    context->beginTransparencyLayer(line->opacity());
    context->concat(AffineTransformAdditions::transformWithStrokeWidth(line->strokeWidth()));
    context->strokePath(body);
    if (first.lineJoinStyle() == Platform::BezierPath::LineJoin::Round ||
        line->firstHeadStyle() == LineHeadStyle::TLine)
        context->strokePath(first);
    if (second.lineJoinStyle() == Platform::BezierPath::LineJoin::Round ||
        line->secondHeadStyle() == LineHeadStyle::TLine)
        context->strokePath(second);
    context->fillPath(first);
    context->fillPath(second);
    context->endTransparencyLayer();
    context->restoreGState();

    if (line->isBeingEdited()) {
        context->setShadow(std::nullopt);
        context->setStrokeColor(
            Platform::Color::rgb(0.57, 0.69, 0.94, 0.8, Platform::Color::Space::Device));
        Platform::BezierPath outline = Platform::BezierPath::withRect(line->boundingBox());
        outline.setLineWidth(1);
        context->strokePath(outline);
    }
    context->restoreGState();
}

float LineGraphicDrawer::maxStrokeForInputGraphic(const LineGraphic& line) {
    if (line.firstHeadStyle() == LineHeadStyle::TLine ||
        line.secondHeadStyle() == LineHeadStyle::TLine)
        return 5;
    if (isArrowHead(line.firstHeadStyle()) && isArrowHead(line.secondHeadStyle()))
        return 6;
    return 20;
}

void LineGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    const auto own = graphic();
    const auto line = std::dynamic_pointer_cast<LineGraphic>(own);
    if (!line)
        return;
    const auto copy = std::dynamic_pointer_cast<LineGraphic>(galleryCopyGraphic(*line));
    if (!copy)
        return;
    const double W = rect.width(), H = rect.height();
    const QPointF shadowSize = shadowExtent(copy->shadow());
    const double s = constrainStrokeOfGraphic(*copy, maxStrokeForInputGraphic(*copy));
    const QRectF box = copy->boundingBoxForGallery();
    const double sx = box.width() > 0 ? W / (std::fabs(shadowSize.x()) + s + 1 + box.width()) : 1;
    const double sy = box.height() > 0 ? H / (std::fabs(shadowSize.y()) + s + 1 + box.height()) : 1;
    copy->growByXbyY(float(sx), float(sy));
    const double s2 = constrainStrokeOfGraphic(*copy, 0.15 * W);
    copy->setShadow(constrainedShadowForGraphic(*copy));
    const QPointF extent = shadowExtent(copy->shadow());
    const double ex = extent.x(), ey = extent.y();
    const QRectF placed = copy->boundingBoxForGallery();
    copy->moveBy(-placed.topLeft());
    const double dx = 0.5 * s2 + 0.5 + (ex < 0 ? std::fabs(ex) / 2 : 0) +
                      std::floor((W - (std::fabs(ex) + placed.width() + s2)) / 2);
    const double dy = 0.5 * s2 + 0.5 + (ey < 0 ? std::fabs(ey) / 2 : 0) +
                      std::floor((H - (std::fabs(ey) + placed.height() + s2)) / 2);
    copy->moveBy(QPointF(dx, dy));
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    context->saveGState();
    setGraphic(copy);
    drawWithContextInfo({});
    setGraphic(own);
    context->restoreGState();
}

void LineGraphicDrawer::drawSpecialKnobsInRect(const QRectF&) {
    const auto line = std::dynamic_pointer_cast<LineGraphic>(graphic());
    if (!line || line->isBeingMovedOrResized())
        return;
    KnobDrawer::drawSpecialKnobs(line->hotKnobs());
}
