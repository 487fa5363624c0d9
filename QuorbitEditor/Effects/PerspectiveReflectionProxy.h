#pragma once

#include "QuorbitEditor/Document/EffectProxy.h"

#include "Platform/Core/Object.h"

// The place in the drawing order where the reflection and the perspective draw: the last of
// the flattened objects while either effect is applied, counted by the effects using it. Its
// renderer is handed over by the document after every load; only the count is archived.
class PerspectiveReflectionProxy : public Platform::Object,
                                   public DocumentObjectProtocol,
                                   public EffectProxy {
public:
    static constexpr const char* kClassName = "PerspectiveReflectionProxy";

    QString className() const override { return QString::fromLatin1(kClassName); }
    static void registerArchiveClass();

    void setRenderer(const std::shared_ptr<EffectRendererProtocol>& renderer) override {
        m_renderer = renderer;
    }
    std::shared_ptr<EffectRendererProtocol> renderer() const { return m_renderer; }
    std::shared_ptr<PerspectiveReflectionProxy> copyProxy() const;

    void moveBy(const QPointF&) override {}
    void canvasShiftedBy(const QPointF&) override {}
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    QList<QRectF> dirtyRects() const override;
    QList<QRectF> dirtyKnobRectsWithTolerance(float) const override { return {}; }
    void startObservingWithObserver(const void*, const Platform::KeyValueObserver&) override {}
    void stopObservingWithObserver(const void*) override {}
    void scaleByXbyY(float, float) override {}
    bool isValid() const override { return true; }
    bool isVector() const override { return false; }

private:
    std::shared_ptr<EffectRendererProtocol> m_renderer;
};
