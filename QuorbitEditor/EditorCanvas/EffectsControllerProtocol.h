#pragma once

#include "Platform/Core/Object.h"

#include <QList>

#include <memory>

class EffectTargetProtocol;

// What a canvas controller asks of the editor's effects panel: to show and edit the effects
// of its document, and to refresh after the document's effects changed. A canvas without a
// panel (tests, benchmarks, a preview) has none.
class EffectsControllerProtocol {
public:
    // Posted by the panel (as the object) whenever effects were applied or taken off; its
    // user information's "EffectStateEffectName", when present, is the effect concerned.
    static constexpr const char* kEffectStateChangeNotification = "EffectStateChangeNotification";
    static constexpr const char* kEffectStateEffectName = "EffectStateEffectName";

    virtual ~EffectsControllerProtocol() = default;
    // The panel follows `target`'s document: `appliedEffects` are its effects, `oldAppliedEffects`
    // those of the document shown before, let go first.
    virtual void setTarget(const std::shared_ptr<EffectTargetProtocol>& target,
                           const QList<Platform::ObjectRef>& appliedEffects,
                           const QList<Platform::ObjectRef>& oldAppliedEffects) = 0;
    // The document's effect renderer changed: previews of the effects are drawn again.
    virtual void effectsPropertyChanged() = 0;
    // Matches the document's effects to the list, each change an undoable step of its own
    // inside the step being built (a cut-out takes them off and puts them back; Undo All
    // keeps only those that survive it).
    virtual void setAppliedEffectObjects(const QList<Platform::ObjectRef>& effects) {
        (void)effects;
    }
    // While set, applying an effect that needs a flat canvas does not ask first.
    virtual void setSuppressFlattenWarning(bool suppress) { (void)suppress; }
};
