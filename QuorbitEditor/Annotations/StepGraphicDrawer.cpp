#include "QuorbitEditor/Annotations/StepGraphicDrawer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/StepUtil.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

double mirrorSign(const StepGraphic& step) {
    const QList<QPointF> p = step.points();
    return p.size() >= 2 && p.first().x() > p.last().x() ? -1 : 1;
}

// The shape with the badge's shadow, in the current transform.
void drawShape(const StepGraphic& step) {
    DrawingContext* context = DrawingContext::current();
    if (!step.image())
        return;
    context->saveGState();
    context->setShadow(step.shadow());
    context->beginTransparencyLayer();
    context->setShadow(std::nullopt);
    const QRectF box = step.boundingBox();
    const QRectF device = context->deviceRectForRect(box);
    const QSize pixels(std::max(1, int(std::ceil(device.width()))),
                       std::max(1, int(std::ceil(device.height()))));
    context->drawImage(step.image()->render(pixels), box, step.opacity());
    context->endTransparencyLayer();
    context->restoreGState();
}

} // namespace

QString StepGraphicDrawer::drawerClassName() const {
    return QStringLiteral("StepGraphicDrawer");
}

void StepGraphicDrawer::drawWithContextInfo(const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::current();
    const auto step = std::dynamic_pointer_cast<StepGraphic>(graphic());
    if (!context || !step || step->points().size() < 2)
        return;
    const double m = mirrorSign(*step);
    context->saveGState();
    context->clipToRect(step->dirtyRect());
    const QPointF c = step->centerPoint();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(step->rotation());
    t.scale(m, 1);
    t.translate(-c.x(), -c.y());
    context->concat(t);
    drawShape(*step);
    context->setShadow(std::nullopt);
    const bool editing = step->isBeingEdited() &&
                         !contextInfo.contains(QLatin1String(Constants::kContextInfoRendering));
    if (!editing)
        drawText(*step);
    context->restoreGState();
}

void StepGraphicDrawer::drawText(const StepGraphic& step) {
    DrawingContext* context = DrawingContext::current();
    const QRectF r = StepGraphic::placeTextWithinRect(step.textBounds(), step.heightOfText());
    const std::unique_ptr<QTextDocument> document = step.textStorage();
    const double m = mirrorSign(step);
    context->saveGState();
    // Mirrored back about the text's centre line, so a mirrored badge's text reads normally.
    QTransform back;
    back.translate(r.center().x(), 0);
    back.scale(m, 1);
    back.translate(-r.center().x(), 0);
    context->concat(back);
    QPainter& painter = context->painter();
    painter.save();
    painter.setOpacity(painter.opacity() * step.opacity());
    painter.translate(r.left(), r.bottom());
    painter.scale(1, -1);
    document->drawContents(&painter);
    painter.restore();
    context->restoreGState();
}

void StepGraphicDrawer::drawGalleryImage(StepGraphic& step, const QString& text,
                                         const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    context->saveGState();
    context->setAlpha(step.opacity());
    context->beginTransparencyLayer();
    step.updateRectToFitInBounds(rect, rect.width() > 30 ? 10 : 3);
    step.setShadow(constrainedShadowForGraphic(step));
    drawShape(step);
    context->endTransparencyLayer();
    context->setShadow(std::nullopt);
    Platform::AttributedString sample(text, step.globalFontAttributes());
    step.setCurrentText(sample);
    step.resizeText();
    if (!step.currentText().string().isEmpty())
        drawText(step);
    context->restoreGState();
}

void StepGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    const auto step = std::dynamic_pointer_cast<StepGraphic>(graphic());
    if (!step)
        return;
    const auto sample = std::static_pointer_cast<StepGraphic>(galleryCopyGraphic(*step));
    drawGalleryImage(*sample, step->globalStylesAndGalleryText().string(), rect);
}

void StepGraphicDrawer::drawForDragImageInRect(const QRectF& rect) {
    const auto step = std::dynamic_pointer_cast<StepGraphic>(graphic());
    if (!step)
        return;
    const auto sample = std::static_pointer_cast<StepGraphic>(galleryCopyGraphic(*step));
    drawGalleryImage(*sample, StepUtil::currentStringForNumberStyle(step->numberingStyle()), rect);
}
