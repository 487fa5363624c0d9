#include "QuorbitEditor/Annotations/CalloutGraphicDrawer.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Utilities/ShadowEstimation.h"

#include <QPainterPathStroker>
#include <QTextDocument>

#include <cmath>

QString CalloutGraphicDrawer::drawerClassName() const {
    return QStringLiteral("CalloutGraphicDrawer");
}

void CalloutGraphicDrawer::drawGraphic(TextGraphicBase& graphic) {
    auto* callout = dynamic_cast<CalloutGraphic*>(&graphic);
    if (!callout)
        return;
    QSizeF canvas;
    if (const Platform::ObjectRef data = callout->documentData())
        canvas = data->valueForKey(QStringLiteral("canvasSize")).toSizeF();
    drawGraphicWithCanvasSize(*callout, canvas);
}

void CalloutGraphicDrawer::drawGraphicWithCanvasSize(CalloutGraphic& callout, const QSizeF&) {
    DrawingContext* context = DrawingContext::current();
    if (!context || !callout.shouldDrawBody())
        return;
    const Platform::BezierPath body =
        callout.drawStyle().value(QStringLiteral("body")).value<Platform::BezierPath>();
    context->saveGState();
    const auto fill = callout.fillColor();
    if (fill && fill->resolved().alpha() != 0) {
        context->setFillColor(*fill);
        context->fillPath(body);
    }
    const auto stroke = callout.strokeColor();
    if (callout.lineStyle() != -1 && callout.strokeWidth() > 0 && stroke) {
        const QPen pen = body.strokePen(Qt::black);
        if (pen.isCosmetic()) {
            context->setStrokeColor(*stroke);
            context->strokePath(body);
        } else if (pen.style() != Qt::NoPen) {
            if (!m_stroked || m_stroked->pen != pen || m_stroked->body != body.path()) {
                QPainterPathStroker stroker(pen);
                // Finer than the raster engine's own flattening at any zoom the editor offers.
                stroker.setCurveThreshold(0.02);
                m_stroked = StrokedBody{body.path(), pen, stroker.createStroke(body.path())};
            }
            context->setFillColor(*stroke);
            context->fillPath(Platform::BezierPath(m_stroked->outline));
        }
    }
    context->restoreGState();
}

QRectF CalloutGraphicDrawer::boundsOfGraphic(const TextGraphicBase& graphic) const {
    QRectF r = graphic.bodyBox();
    if (const auto* callout = dynamic_cast<const CalloutGraphic*>(&graphic))
        for (const QPointF& tip : callout->tailPoints())
            r = CalloutGraphic::expandRectToIncludePoint(r, tip);
    return r;
}

void CalloutGraphicDrawer::scaleGraphic(TextGraphicBase& graphic, double sx, double sy) {
    graphic.scaleByXbyY(float(sx), float(sy));
    if (auto* callout = dynamic_cast<CalloutGraphic*>(&graphic))
        callout->setTailWidthRatio(float(double(callout->tailWidthRatio()) * (sx + sy) / 2));
}

QRectF CalloutGraphicDrawer::scaleTextBoundsOfGraphic(const CalloutGraphic& graphic,
                                                      const QRectF& bounds) {
    const qint64 n = graphic.bodyStyleNum();
    if (n == 17 || n == 18)
        return bounds.adjusted(0, 0, 15, 0);
    return bounds;
}

void CalloutGraphicDrawer::drawTextForGraphic(CalloutGraphic& c) {
    QVariantMap attributes = c.currentTextAttributesFromGraphicProperties();
    const QVariant font = attributes.value(TextGraphicBase::kFontAttribute);
    // A style without a font (size 0) shows no letter.
    if (!font.isValid())
        return;
    attributes.insert(TextGraphicBase::kFontAttribute,
                      QVariant::fromValue(Platform::FontDescriptor(
                          font.value<Platform::FontDescriptor>().name(), 16)));
    c.setCurrentText(Platform::AttributedString(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("A")), attributes));
    QRectF t = scaleTextBoundsOfGraphic(c, c.textBounds());
    double h = c.heightOfText();
    if (!(h > 0))
        h = t.height();
    if (!(t.width() > 0))
        t = QRectF(t.x() + t.width() / 2 - 20, t.y(), t.width() + 40, t.height());
    if (h > t.height())
        t = QRectF(t.x(), t.y() - (h - t.height()) / 2, t.width(), h);
    c.setHorizontalTextAlignment(2);
    const QRectF r = TextGraphicBase::placeTextWithinRect(t, h, c.verticalAlignment());
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    const std::unique_ptr<QTextDocument> document =
        TextGraphicBase::makeDocument(c.currentText(), r.width());
    QPainter& painter = context->painter();
    painter.save();
    painter.translate(r.left(), r.bottom());
    painter.scale(1, -1);
    document->drawContents(&painter);
    painter.restore();
}

void CalloutGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto own = std::dynamic_pointer_cast<CalloutGraphic>(graphic());
    if (!context || !own)
        return;
    const double W = rect.width(), H = rect.height();
    QList<QPointF> p = own->points();
    if (p.size() < 2)
        return;
    if (own->bodyStyleNum() != 10 && p[1].x() > p[0].x())
        own->setPoints({p[1], p[0]});
    if (!own->supportsTails() && !own->tailPoints().isEmpty())
        own->setTailCount(0);

    const auto c = std::dynamic_pointer_cast<CalloutGraphic>(galleryCopyGraphic(*own));
    if (c->supportsTails() && !c->tailPoints().isEmpty())
        c->setTailPointAtIndex(QPointF(4, c->bodyStyleNum() == 16 ? -25 : -15), 0);

    const auto shadow = c->shadow();
    const double ex =
        std::fabs(shadow ? ShadowEstimation::estimatedXExtent(*shadow) : 0) + c->strokeWidth() + 3;
    const double ey =
        std::fabs(shadow ? ShadowEstimation::estimatedYExtent(*shadow) : 0) + c->strokeWidth() + 1;
    QRectF b = boundsOfGraphic(*c);
    const double e = b.height() <= 37 ? 3 : 0;
    scaleGraphic(*c, W / (ex + b.width()), H / (ey + b.height() + e));

    const double s = constrainStrokeOfGraphic(*c, 8);
    const auto q = constrainedShadowForGraphic(*c);
    const double qx = q ? ShadowEstimation::estimatedXExtent(*q) : 0;
    const double qy = q ? ShadowEstimation::estimatedYExtent(*q) : 0;
    b = boundsOfGraphic(*c);
    c->moveBy(-b.topLeft());
    const double dx = (qx < 0 ? std::fabs(qx) / 2 : 0) + s / 2 + 0.5 +
                      std::floor((W - (std::fabs(qx) + b.width() + s)) / 2);
    const double dy = (qy < 0 ? std::fabs(qy) / 2 : 0) + s / 2 + 0.5 +
                      std::floor((H - (std::fabs(qy) + b.height() + s)) / 2);
    c->moveBy(QPointF(dx, dy));

    context->saveGState();
    context->setShadow(q);
    context->beginTransparencyLayer(c->opacity());
    drawGraphicWithCanvasSize(*c, QSizeF(W, H));
    context->endTransparencyLayer();
    context->restoreGState();
    drawTextForGraphic(*c);
}
