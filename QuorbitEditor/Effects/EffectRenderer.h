#pragma once

#include "Common/Effects/BaseEffect.h"
#include "QuorbitEditor/Document/EffectRendererProtocol.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

// Holds, orders and draws a document's applied effects: one of each kind, drawn live on the
// flattened layer by the pass registered for the effect's class (so adding a kind is one
// model class and one pass). Every change of an effect's settings is reported under
// "somethingChanged" and registered once on the target's undo manager.
class EffectRenderer : public Platform::Object, public EffectRendererProtocol {
public:
    using Pass = std::function<void(const BaseEffect& effect, const QVariantMap& contextInfo)>;

    ~EffectRenderer() override;
    static void registerArchiveClass();
    // The pixel pass of an effect class.
    static void registerPass(const QString& effectClass, Pass pass);

    QString className() const override;
    const Platform::PropertyTable& propertyTable() const override;

    // With coalescing: the new effect takes over the target rectangle of the first applied
    // kind its list names (an effect brought back by undo keeps its own).
    void addEffect(const Platform::ObjectRef& effect) override;
    // Without coalescing (reading a project).
    void loadEffect(const EffectRef& effect);
    // A removed border hands its rectangle to the shadow.
    void removeEffect(const Platform::ObjectRef& effect) override;
    QList<Platform::ObjectRef> appliedEffects() const override;
    // The same effects, as they are held: no list is made.
    const QList<EffectRef>& effects() const { return m_effects; }
    EffectRef effectOfType(quint32 type) const;
    // The applied kinds whose target rectangle an effect of `type` takes over, in order.
    static QList<quint32> effectTypesForEffectToCoalesceWith(quint32 type);
    bool matchTargetRectOfEffect(const EffectRef& effect, quint32 type) const;
    bool adjustShadowTargetRectToEffect(const EffectRef& effect) const;
    // Where the image's lower-left corner lies in the grown canvas, and minus the growth.
    QRectF currentPad() const;
    // Clears what the flat pass drew outside `rect` (device pixels).
    static void blankOutFlatStuffOutsideRect(const QRectF& rect, const QVariantMap& contextInfo);
    QRectF perspectiveEffectedRect() const override;
    void drawReflectionPerspectiveWithContextInfo(const QVariantMap& contextInfo) override;
    Platform::ObjectRef copyRenderer() const override;

    void moveBy(const QPointF& delta) override;
    void canvasShiftedBy(const QPointF& delta) override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    QList<QRectF> dirtyRects() const override;
    QList<QRectF> dirtyKnobRectsWithTolerance(float) const override { return {}; }
    void startObservingWithObserver(const void* observer,
                                    const Platform::KeyValueObserver& handler) override;
    void stopObservingWithObserver(const void* observer) override;
    void scaleByXbyY(float x, float y) override;
    bool isValid() const override { return true; }
    bool isVector() const override { return false; }

private:
    void observeEffect(const EffectRef& effect);
    void effectChanged(const Platform::KeyValueChange& change);
    QVariantList effectsValue() const;

    QList<EffectRef> m_effects;
    // The effects this renderer observes: a snapshot's copy shares the effects, not the
    // observation.
    QSet<const BaseEffect*> m_observed;
};
