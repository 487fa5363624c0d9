/*
 * Paints either the picture or the transparent hole of one graphic into the current
 * DrawingContext. drawWithContextInfo picks the branch and brackets it in a saved graphics state.
 * internalDrawImage relies on such a bracket, because the shadow, clip and transform it sets are
 * still in force when it returns.
 */
#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"

#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"

#include <QTransform>

#include <cmath>

QString ImageGraphicDrawer::drawerClassName() const {
    return QStringLiteral("ImageGraphicDrawer");
}

QPointF ImageGraphicDrawer::drawingScale(const ImageGraphic& graphic) {
    const QList<QPointF> points = graphic.points();
    if (points.size() < 2)
        return QPointF(1, 1);
    const QPointF first = points.first(), last = points.last();
    // With y pointing up, an unmirrored object has its first point higher: (10, 50) to (60, 20)
    // gives (1, 1), while (60, 50) to (10, 20) gives (-1, 1). Equal coordinates count as
    // unmirrored.
    return QPointF(first.x() > last.x() ? -1 : 1, first.y() < last.y() ? -1 : 1);
}

QRectF ImageGraphicDrawer::calculateCenteredBoundsForImage(const ImageGraphic& graphic) {
    const QRectF box = graphic.boundingBox();
    const double ratio = graphic.minOriginalAspectRatio();
    if (!(ratio > 0) || box.isEmpty())
        return box;
    // Full width is tried first, then full height if that overflows: a 200 by 100 box at ratio 1
    // gives 200 by 200, replaced by 100 by 100.
    QSizeF size(box.width(), box.width() / ratio);
    if (size.height() > box.height())
        size = QSizeF(box.height() * ratio, box.height());
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

void ImageGraphicDrawer::internalDrawImage(const ImageGraphic& graphic, bool maintainShape) {
    internalDrawImage(graphic, maintainShape, drawingScale(graphic));
}

void ImageGraphicDrawer::internalDrawImage(const ImageGraphic& graphic, bool maintainShape,
                                           QPointF factors) {
    DrawingContext* context = DrawingContext::current();
    if (!context || !graphic.image())
        return;
    if (factors.x() == 0 || factors.y() == 0)
        factors = QPointF(1, 1);
    context->setShadow(graphic.shadow());
    context->clipToRect(graphic.dirtyRect());
    const QPointF c = graphic.centerPoint();
    // QTransform applies the last call first: the centre goes to the origin, then come mirroring,
    // rotation and the move back. Mirroring thus follows the object's own axes, whatever its
    // rotation.
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(graphic.rotation());
    t.scale(factors.x(), factors.y());
    t.translate(-c.x(), -c.y());
    context->concat(t);
    context->saveGState();
    const QRectF target =
        maintainShape ? calculateCenteredBoundsForImage(graphic) : graphic.boundingBox();
    // Rendered at the device size it covers, so a PDF stays sharp at every zoom.
    const QRectF device = context->deviceRectForRect(target);
    const QSize pixels(std::max(1, int(std::ceil(device.width()))),
                       std::max(1, int(std::ceil(device.height()))));
    // The shadow is in force when the layer begins and cleared inside it, so drawImage itself
    // casts none.
    context->beginTransparencyLayer();
    context->setShadow(std::nullopt);
    context->setCompositeOperation(DrawingContext::CompositeOperation::SourceOver);
    context->drawImage(graphic.image()->render(pixels), target, graphic.opacity());
    context->endTransparencyLayer();
    context->restoreGState();
}

void ImageGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto image = std::dynamic_pointer_cast<ImageGraphic>(graphic());
    if (!context || !image)
        return;
    context->saveGState();
    // A hole takes precedence even when an image is set. Its path is moved, not scaled, until its
    // bounds start at the bounding box's corner.
    if (const auto& hole = image->transparentPath()) {
        Platform::BezierPath path = *hole;
        const QPointF shift = image->boundingBox().topLeft() - path.bounds().topLeft();
        path.transform(QTransform::fromTranslate(shift.x(), shift.y()));
        context->setShadow(std::nullopt);
        context->setCompositeOperation(DrawingContext::CompositeOperation::Clear);
        context->fillPath(path);
        context->setCompositeOperation(DrawingContext::CompositeOperation::SourceOver);
    } else {
        internalDrawImage(*image, false);
    }
    context->restoreGState();
}
