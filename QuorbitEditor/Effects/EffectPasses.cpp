#include "QuorbitEditor/Effects/EffectPasses.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"

namespace {

// The border replaces what lies under it, alpha included: a translucent border is not
// blended with the image.
void drawBorder(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& border = static_cast<const BorderEffect&>(effect);
    if (border.borderWidth() <= 0)
        return;
    // The stroke of the outline rectangle with mitred corners is the band between the
    // rectangle grown and shrunk by half the width: four rectangles, filled as such (a stroked
    // outline is filled as a path spanning the whole picture).
    const QRectF outline = border.outlineRect();
    const double half = border.borderWidth() / 2.0;
    const QRectF outer = outline.adjusted(-half, -half, half, half);
    const QRectF inner = outline.adjusted(half, half, -half, -half);
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setFillColor(border.effectColor());
    if (inner.width() <= 0 || inner.height() <= 0) {
        context->fillRect(outer);
    } else {
        context->fillRect(QRectF(outer.topLeft(), QPointF(outer.right(), inner.top())));
        context->fillRect(QRectF(QPointF(outer.left(), inner.bottom()), outer.bottomRight()));
        context->fillRect(QRectF(QPointF(outer.left(), inner.top()), inner.bottomLeft()));
        context->fillRect(QRectF(inner.topRight(), QPointF(outer.right(), inner.bottom())));
    }
    context->restoreGState();
}

} // namespace

namespace EffectPasses {

void registerAll() {
    Effects::registerAll();
    EffectRenderer::registerArchiveClass();
    EffectRenderer::registerPass(QString::fromLatin1(BorderEffect::kClassName), drawBorder);
    // The shadow draws nothing itself: the document casts its shadow from the flat picture.
}

} // namespace EffectPasses
