#pragma once

#include "Common/Effects/BaseEffect.h"
#include "QuorbitEditor/EditorCanvas/CanvasStandIns.h"

#include <QList>
#include <QString>

#include <memory>

// The effects panel's logic: one panel effect of each kind with the settings last used,
// applying a copy of it to the shown document and taking it off again as one undo step
// each way (undo and redo alternate with the very same document effect), and the panel
// effects kept in "DefaultEffects" of the shared group folder.
class EffectsController : public EffectsControllerStandIn {
public:
    static constexpr const char* kEffectStateChangeNotification = "EffectStateChangeNotification";
    static constexpr const char* kEffectStateEffectName = "EffectStateEffectName";

    EffectsController();

    // The canvas whose document the panel shows; none lets it go.
    void bindTarget(const std::shared_ptr<EffectTargetProtocol>& target);
    std::shared_ptr<EffectTargetProtocol> effectTarget() const { return m_target.lock(); }

    const QList<EffectRef>& allEffects() const { return m_allEffects; }
    EffectRef panelEffectOfClass(const QString& effectClass) const;

    // Applies a copy of the panel effect of the class, or takes the applied one off.
    void toggleEffect(const QString& effectClass);
    // Whether the shown document has an effect of exactly the class applied.
    bool effectOfClassSelected(const QString& effectClass) const;
    // Matches the document to the list: kinds not in it come off, kinds applied take the
    // list's settings in place, the others are applied with the list's settings.
    void setAppliedEffects(const QList<EffectRef>& effects);
    void setSuppressFlattenWarning(bool suppress) { m_suppressFlattenWarning = suppress; }

    void applyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                     const std::shared_ptr<EffectTargetProtocol>& target);
    void unApplyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                       const std::shared_ptr<EffectTargetProtocol>& target);

    static QString archivePath();
    void loadDefaultEffects();
    void writeOutDefaultEffects() const;

private:
    void postStateChange(const EffectRef& effect) const;

    std::weak_ptr<EffectTargetProtocol> m_target;
    QList<EffectRef> m_allEffects;
    bool m_suppressFlattenWarning = false;
};
