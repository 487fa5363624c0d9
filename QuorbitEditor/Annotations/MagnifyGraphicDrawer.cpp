#include "QuorbitEditor/Annotations/MagnifyGraphicDrawer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"

#include <QPainter>

#include <cmath>

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<QRectF> rectValue(const QVariantMap& info, const char* key) {
    const QVariant v = info.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QRectF || v.typeId() == QMetaType::QRect)
        return v.toRectF();
    return std::nullopt;
}

Platform::Color backgroundColor(const MagnifyGraphic& magnifier) {
    if (const auto document = magnifier.documentData()) {
        const QVariant v = document->valueForKey(QStringLiteral("backgroundColor"));
        if (v.metaType() == QMetaType::fromType<Platform::Color>()) {
            const auto color = v.value<Platform::Color>();
            if (color.resolved().alpha() != 0)
                return color;
        }
    }
    return Platform::Color::white(1);
}

void strokeOutline(DrawingContext& context, const MagnifyGraphic& magnifier, const QRectF& rect,
                   double width) {
    if (const auto color = magnifier.strokeColor())
        context.setStrokeColor(*color);
    const float radius = magnifier.shapeCornerRadius();
    Platform::BezierPath path = BezierPathAdditions::pathForPolygonStyle(
        int(magnifier.magnifyShape()), rect, radius, radius);
    path.setLineWidth(width);
    if (width > 0)
        context.strokePath(path);
}

} // namespace

QString MagnifyGraphicDrawer::drawerClassName() const {
    return QStringLiteral("Vistrel.MagnifyGraphicDrawer");
}

QPointF MagnifyGraphicDrawer::dirtyRectTranslationFix(const QRectF& dirtyRect,
                                                      const QRectF& boundingBox,
                                                      double scaleFactor) {
    return QPointF(dirtyRect.x() - scaleFactor * boundingBox.x(),
                   dirtyRect.y() - scaleFactor * boundingBox.y());
}

QPointF MagnifyGraphicDrawer::edgeOfDocumentTranslationFix(const QRectF& boundingBox,
                                                           const QRectF& target, double m,
                                                           double scaleFactor) {
    const auto part = [m](double c, double low, double high) {
        if (low > c)
            return c - c / m - low;
        if (high < c)
            return (c - high) - (c - high) / m;
        return 0.0;
    };
    const QPointF c = boundingBox.center();
    return QPointF(part(c.x(), target.left(), target.right()) * scaleFactor,
                   part(c.y(), target.top(), target.bottom()) * scaleFactor);
}

QPointF MagnifyGraphicDrawer::magnificationTranslationFix(const QRectF& boundingBox, double m) {
    return QPointF(boundingBox.width() * 0.5 - boundingBox.width() * m * 0.5,
                   boundingBox.height() * 0.5 - boundingBox.height() * m * 0.5);
}

void MagnifyGraphicDrawer::drawWithContextInfo(const QVariantMap& info) {
    DrawingContext* context = DrawingContext::current();
    const auto magnifier = std::dynamic_pointer_cast<MagnifyGraphic>(graphic());
    if (!context || !magnifier || info.isEmpty())
        return;
    const auto dirty = rectValue(info, Constants::kContextInfoDirtyRect);
    const QVariant scaleValue = info.value(QLatin1String(Constants::kContextInfoScaleFactor));
    DrawingContext* layer = DrawingContext::fromContextInfo(info);
    if (!dirty || !isNumber(scaleValue) || !layer)
        return;
    const double s = scaleValue.toDouble();
    if (!(s > 0))
        return;
    const QRectF box = magnifier->boundingBox();
    // The dirty and target rectangles are the layer's pixels; the layer's corner need not be
    // the canvas origin (the view composes a frame placed over what it shows), so they are
    // taken back through the context's transform, not only divided by the scale.
    const QTransform toModel = context->painter().worldTransform().inverted();
    const QRectF visible = toModel.mapRect(*dirty).intersected(box);
    if (visible.width() == 0 || visible.height() == 0)
        return;

    context->saveGState();
    context->setShadow(std::nullopt);
    const double w = magnifier->strokeWidth();
    const QRectF grown = box.adjusted(-w / 2, -w / 2, w / 2, w / 2);
    const float r = magnifier->shapeCornerRadius() + float(w / 2);
    const Platform::BezierPath clip =
        BezierPathAdditions::pathForPolygonStyle(int(magnifier->magnifyShape()), grown, r, r);
    if (!clip.isEmpty())
        context->clipToPath(clip);

    const auto target = rectValue(info, Constants::kEffectCurrentTargetRect);
    const QImage& pixels = layer->image();
    if (target && !pixels.isNull()) {
        const double m = double(magnifier->magnifyScale() / 100.0f);
        if (m > 0 && std::isfinite(m)) {
            const QRectF scaledTarget = toModel.mapRect(*target);
            const QPointF edge = edgeOfDocumentTranslationFix(box, scaledTarget, m, s) / s;
            const QPointF fix = magnificationTranslationFix(box, m);
            // A document point P shows at B.origin + fix + m·(P − B.origin + edge).
            QTransform magnify;
            magnify.translate(box.x() + fix.x() + m * (edge.x() - box.x()),
                              box.y() + fix.y() + m * (edge.y() - box.y()));
            magnify.scale(m, m);
            const QTransform toDevice = context->painter().worldTransform();
            // Only the part of the layer the box shows is copied.
            const QRect source = toDevice.mapRect(magnify.inverted().mapRect(box))
                                     .toAlignedRect()
                                     .intersected(pixels.rect());
            // Taken before the background covers the box in the same layer.
            const QImage part = source.isEmpty() ? QImage() : pixels.copy(source);
            context->setFillColor(backgroundColor(*magnifier));
            context->fillRect(box);
            if (!part.isNull()) {
                context->concat(magnify);
                context->drawImage(part, toDevice.inverted().mapRect(QRectF(source)));
                context->concat(magnify.inverted());
            }
        }
    }
    strokeOutline(*context, *magnifier, box, w);
    context->restoreGState();
}

void MagnifyGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto magnifier = std::dynamic_pointer_cast<MagnifyGraphic>(graphic());
    if (!context || !magnifier)
        return;
    context->saveGState();
    const QImage image = KRKImage::themedImageWithName(QStringLiteral("magnify-background"));
    const QRectF inner = rect.adjusted(13, 13, -13, -13);
    if (!image.isNull() && image.height() > 0) {
        const double ratio = double(image.width()) / image.height();
        const double h = rect.width() / ratio;
        context->drawImage(image,
                           QRectF(rect.x(), rect.y() + (rect.height() - h) / 2, rect.width(), h));
        context->saveGState();
        const float radius = magnifier->shapeCornerRadius();
        if (magnifier->magnifyShape() == MagnifyGraphic::Ellipse)
            context->clipToPath(Platform::BezierPath::withOvalInRect(inner));
        else if (magnifier->magnifyShape() == MagnifyGraphic::RoundedRectangle)
            context->clipToPath(Platform::BezierPath::withRoundedRect(inner, radius, radius));
        // The enlarged detail: image points (30, 15, 22, 22), y-up from the image's bottom.
        const QRect detail(30, image.height() - 15 - 22, 22, 22);
        context->drawImage(image.copy(detail), inner);
        context->restoreGState();
    }
    strokeOutline(*context, *magnifier, inner, magnifier->strokeWidth() / 5.0);
    context->restoreGState();
}
