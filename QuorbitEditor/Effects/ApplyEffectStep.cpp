/*
 * Reverses one effect change through the panel: a step made with applied true takes the effect
 * off, and one made with false puts it on.
 */
#include "QuorbitEditor/Effects/ApplyEffectStep.h"

#include "QuorbitEditor/Effects/EffectsController.h"

ApplyEffectStep::ApplyEffectStep(EffectsController& panel, EffectRef documentEffect,
                                 EffectRef panelEffect,
                                 const std::shared_ptr<EffectTargetProtocol>& target, bool applied)
    : m_panel(panel), m_documentEffect(std::move(documentEffect)),
      m_panelEffect(std::move(panelEffect)), m_target(target), m_applied(applied) {}

// The target is locked only now, so the panel gets null if it no longer exists.
void ApplyEffectStep::undo() {
    if (m_applied)
        m_panel.unApplyEffect(m_documentEffect, m_panelEffect, m_target.lock());
    else
        m_panel.applyEffect(m_documentEffect, m_panelEffect, m_target.lock());
}
