#pragma once

#include "QuorbitEditor/Document/EffectRendererProtocol.h"

#include <QList>

// The document tests' renderer (the document library does not link the effects): it keeps
// and archives the effect list (under "AppliedEffectList", as the real renderer
// does) so that projects with effects load and save without loss, and draws nothing, so the
// picture comes out as if no effect were applied. Registered for the archived name
// "EffectRenderer" by registerArchiveClass(); the real renderer's registration replaces it.
class EffectRendererDouble : public Platform::Object, public EffectRendererProtocol {
public:
    static void registerArchiveClass();

    QString className() const override;
    const Platform::PropertyTable& propertyTable() const override;

    void addEffect(const Platform::ObjectRef& effect) override;
    void removeEffect(const Platform::ObjectRef& effect) override;
    QList<Platform::ObjectRef> appliedEffects() const override { return m_effects; }
    QRectF perspectiveEffectedRect() const override { return {}; }
    Platform::ObjectRef copyRenderer() const override;

    void moveBy(const QPointF&) override {}
    void canvasShiftedBy(const QPointF&) override {}
    void drawWithContextInfo(const QVariantMap&) override {}
    QList<QRectF> dirtyRects() const override { return {}; }
    QList<QRectF> dirtyKnobRectsWithTolerance(float) const override { return {}; }
    void startObservingWithObserver(const void* observer,
                                    const Platform::KeyValueObserver& handler) override;
    void stopObservingWithObserver(const void* observer) override;
    void scaleByXbyY(float, float) override {}
    bool isValid() const override { return true; }
    bool isVector() const override { return false; }

private:
    QVariantList effectsValue() const;

    QList<Platform::ObjectRef> m_effects;
    // The list comes back as it was stored, mutable or not.
    bool m_mutableList = true;
};
