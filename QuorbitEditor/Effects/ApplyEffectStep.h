#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Platform/Model/UndoStep.h"

#include <memory>

class EffectTargetProtocol;
class EffectsController;

// An effect applied to a document through the panel, or taken off it; undo does the
// opposite through the panel, which records the step that redoes it. The panel lives as long
// as the steps it registers (its target on the undo manager); the document may not.
class ApplyEffectStep : public Platform::UndoStep {
public:
    ApplyEffectStep(EffectsController& panel, EffectRef documentEffect, EffectRef panelEffect,
                    const std::shared_ptr<EffectTargetProtocol>& target, bool applied);
    void undo() override;

private:
    EffectsController& m_panel;
    EffectRef m_documentEffect;
    EffectRef m_panelEffect;
    std::weak_ptr<EffectTargetProtocol> m_target;
    bool m_applied;
};
