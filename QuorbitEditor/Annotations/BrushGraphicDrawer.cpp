#include "QuorbitEditor/Annotations/BrushGraphicDrawer.h"

#include "Common/VistrelCommon/AffineTransformAdditions.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"

QString BrushGraphicDrawer::drawerClassName() const {
    return QStringLiteral("BrushGraphicDrawer");
}

void BrushGraphicDrawer::registerDrawerFactory() {
    GraphicDrawerLookup::registerDrawerFactory(QStringLiteral("BrushGraphicDrawer"), [] {
        return std::make_unique<BrushGraphicDrawer>();
    });
    // Eraser strokes draw the same way; only their gallery sample would differ.
    GraphicDrawerLookup::registerDrawerFactory(QStringLiteral("Vistrel.EraserGraphicDrawer"), [] {
        return std::make_unique<BrushGraphicDrawer>();
    });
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
