#pragma once

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/Effects/BaseEffect.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The effects panel's logic: one panel effect of each kind with the settings last used,
// applying a copy of it to the shown document and taking it off again as one undo step
// each way (undo and redo alternate with the very same document effect), and the panel
// effects kept in "DefaultEffects" of the shared group folder. A panel effect is selected
// while an effect of its kind is applied; the applied effect's settings follow the panel
// effect's, and changes of the applied effect (an undone setting) flow back to the panel.
class EffectsController : public EffectsControllerProtocol {
public:
    EffectsController();
    ~EffectsController() override;
    EffectsController(const EffectsController&) = delete;
    EffectsController& operator=(const EffectsController&) = delete;

    // Binding to a document's canvas (none lets the panel go).
    void setTarget(const std::shared_ptr<EffectTargetProtocol>& target,
                   const QList<Platform::ObjectRef>& appliedEffects,
                   const QList<Platform::ObjectRef>& oldAppliedEffects) override;
    std::shared_ptr<EffectTargetProtocol> effectTarget() const { return m_target.lock(); }
    void unbindDocumentEffects(const QList<Platform::ObjectRef>& effects);
    void unbindDocumentEffect(const EffectRef& documentEffect);
    // The panel effect takes the document effect's settings, and from then on hands its
    // setting changes to it; the document effect's changes come back to the panel.
    void copyAndBindEffectsControllerEffect(const EffectRef& panelEffect,
                                            const EffectRef& documentEffect);

    const QList<EffectRef>& allEffects() const { return m_allEffects; }
    EffectRef panelEffectOfClass(const QString& effectClass) const;
    const QList<EffectRef>& selectedEffects() const { return m_selected; }

    // Applies a copy of the panel effect of the class, or takes the applied one off.
    void toggleEffect(const QString& effectClass);
    // The flatten question for an effect that needs it, then a copy on the canvas.
    void applyEffect(const EffectRef& panelEffect);
    void unApplyEffect(const EffectRef& panelEffect);
    // Whether the panel effect of exactly the class is selected (applied to the document).
    bool effectOfClassSelected(const QString& effectClass) const;
    EffectRef effectOfClass(const QString& effectClass) const;
    // Selects, in panel order, the panel effects whose classes the list holds; applies and
    // takes off nothing.
    void syncSelectedEffectsToStyleEffects(const QList<Platform::ObjectRef>& effects);
    // Matches the document to the list: kinds not in it come off, kinds applied take the
    // list's settings in place, the others are applied with the list's settings.
    // `metadata`: what is known of the capture, for a capture information effect to show
    // while the document's file does not hold it yet.
    void setAppliedEffects(const QList<EffectRef>& effects,
                           const std::shared_ptr<CaptureMetadata>& metadata = nullptr);
    void setAppliedEffectObjects(const QList<Platform::ObjectRef>& effects) override;
    void setSuppressFlattenWarning(bool suppress) override { m_suppressFlattenWarning = suppress; }
    bool suppressFlattenWarning() const { return m_suppressFlattenWarning; }

    // The undoable pair.
    void applyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                     const std::shared_ptr<EffectTargetProtocol>& target);
    void unApplyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                       const std::shared_ptr<EffectTargetProtocol>& target);

    // Tells whoever shows previews of the effects (the gallery) that effect settings changed;
    // nothing while a list of effects is being matched.
    void effectsPropertyChanged() override;
    using PropertyChangeObserver = std::function<void()>;
    void addPropertyChangeObserver(const void* owner, PropertyChangeObserver observer);
    void removePropertyChangeObserver(const void* owner);

    static QString archivePath();
    void loadDefaultEffects();
    void writeOutDefaultEffects() const;

private:
    void postStateChange(const EffectRef& effect) const;
    EffectRef boundDocumentEffect(const EffectRef& panelEffect) const;
    void select(const EffectRef& panelEffect);
    void deselect(const EffectRef& panelEffect);
    void documentEffectChanged(const EffectRef& documentEffect, const QString& key,
                               const QVariant& value);
    void panelEffectChanged(const EffectRef& panelEffect, const QString& key,
                            const QVariant& value);

    std::weak_ptr<EffectTargetProtocol> m_target;
    QList<EffectRef> m_allEffects;
    QList<EffectRef> m_selected;
    // Each bound panel effect with the document effect it hands its settings to.
    QList<std::pair<EffectRef, EffectRef>> m_bindings;
    QList<std::pair<const void*, PropertyChangeObserver>> m_propertyChangeObservers;
    bool m_ignoreEffectChanges = false;
    bool m_suppressFlattenWarning = false;
    // Set while a value is handed across a binding, so it does not come back.
    bool m_handingOver = false;
};
