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
    Platform::BezierPath outline = Platform::BezierPath::withRect(border.outlineRect());
    outline.setLineWidth(border.borderWidth());
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setStrokeColor(border.effectColor());
    context->strokePath(outline);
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
