/*
 * Draws a simplify placeholder into the current drawing context. drawWithContextInfo resolves the
 * graphic and its colour, then hands over to the image route, the text route or a single path
 * fill, in that order of precedence. Flat fills all go through drawPath, which saves and restores
 * the context around its own settings; the picture of an image kind goes to the base class's
 * internalDrawImage instead, inside its own save and restore.
 */
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphicDrawer.h"

#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"

QString SimplifyGraphicDrawer::drawerClassName() const {
    return QStringLiteral("Vistrel.SimplifyGraphicDrawer");
}

void SimplifyGraphicDrawer::registerDrawerFactory() {
    GraphicDrawerLookup::registerDrawerFactory(
        AnnotationKind::Simplify, [] { return std::make_unique<SimplifyGraphicDrawer>(); });
}

// Each axis is judged on its own from the first and last point. With first (50, 10) and last (20,
// 40) the result is (1, -1); equal coordinates count as unmirrored.
QPointF SimplifyGraphicDrawer::drawingScale(const SimplifyGraphic& graphic) {
    const QList<QPointF> points = graphic.points();
    if (!graphic.finalized() || points.size() < 2)
        return QPointF(1, 1);
    const QPointF first = points.first(), last = points.last();
    return QPointF(last.x() > first.x() ? -1 : 1, last.y() > first.y() ? -1 : 1);
}

void SimplifyGraphicDrawer::drawPath(const Platform::BezierPath& path, const Platform::Color& color,
                                     const SimplifyGraphic& graphic) {
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    context->saveGState();
    context->setFillColor(color);
    // The clip is set before the rotation is concatenated, so dirtyRect applies in unrotated
    // canvas coordinates. Swapping the two calls would rotate the clip along with the shape.
    context->clipToRect(graphic.dirtyRect());
    context->concat(graphic.rotationTransformAroundCenterPoint());
    context->setShadow(std::nullopt);
    context->setCompositeOperation(DrawingContext::CompositeOperation::SourceOver);
    // One outline filled once composites the same with or without a layer of its own, so
    // the opacity goes straight to the fill: a canvas of placeholders repaints quickly.
    context->setAlpha(graphic.effectiveOpacity());
    if (color.alpha() != 0)
        context->fillPath(path);
    context->restoreGState();
}

void SimplifyGraphicDrawer::drawTextShape(SimplifyGraphic& graphic, const Platform::Color& color) {
    // The background must go first, since the line rectangles are painted over it. It takes its
    // own colour; only the lines use the colour passed in.
    drawPath(Platform::BezierPath::withRect(graphic.boundingBox()), graphic.backgroundTextColor(),
             graphic);
    drawPath(graphic.rectForShapeText(), color, graphic);
}

void SimplifyGraphicDrawer::drawImageType(SimplifyGraphic& graphic, const Platform::Color& color) {
    // Runs before image() is read below, so the test and the drawing both see the picture as this
    // call leaves it.
    graphic.updateImageUsingColorPaletteGroup();
    const qint64 type = graphic.simplifyGraphicType();
    const QRectF box = graphic.boundingBox();
    // Without its picture an image placeholder still covers its box.
    if (!graphic.image()) {
        drawPath(type == SimplifyGraphic::Avatar ? Platform::BezierPath::withOvalInRect(box)
                                                 : Platform::BezierPath::withRect(box),
                 color, graphic);
        return;
    }
    if (type == SimplifyGraphic::Avatar)
        drawPath(Platform::BezierPath::withOvalInRect(box), graphic.privateFillColor(), graphic);
    else if (type == SimplifyGraphic::MediaPlaceholder)
        drawPath(Platform::BezierPath::withRect(box), graphic.privateFillColor(), graphic);
    // Not checked for null here: the only caller, drawWithContextInfo, has already returned if
    // there is no current context.
    DrawingContext* context = DrawingContext::current();
    context->saveGState();
    internalDrawImage(graphic, type != SimplifyGraphic::Image, drawingScale(graphic));
    context->restoreGState();
}

void SimplifyGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto simplify = std::dynamic_pointer_cast<SimplifyGraphic>(graphic());
    if (!context || !simplify)
        return;
    const auto color = simplify->simplifyShapeColor();
    if (!color)
        return;
    if (simplify->isImageType())
        drawImageType(*simplify, *color);
    else if (simplify->isTextShapeType())
        drawTextShape(*simplify, *color);
    else if (const auto path = simplify->pathForSimplifyShapeType())
        drawPath(*path, *color, *simplify);
}
