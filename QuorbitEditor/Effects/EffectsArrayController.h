#pragma once

#include "Platform/Model/ArrayController.h"

class EffectsController;

// The quick-effects list's model: one panel effect of each kind, the selection being the kinds
// applied to the current document. A selection the person makes applies and removes effects
// through the effects controller; `mirrorSelection` (the controller showing what the document
// carries) only moves the selection.
class EffectsArrayController : public Platform::ArrayController {
public:
    explicit EffectsArrayController(EffectsController* effectsController = nullptr);
    QString className() const override;

    EffectsController* effectsController() const { return m_effectsController; }
    void setEffectsController(EffectsController* controller) { m_effectsController = controller; }

    // Removes the effects that leave the selection, then applies those that join it, each in
    // descending index order, and stores the selection. Indexes outside the list are refused.
    bool setSelectionIndexes(const QList<int>& indexes, Platform::Error* error = nullptr);
    // Selects the effects the controller has applied, applying and removing nothing.
    void mirrorSelection();
    // Moves the selection without applying or removing anything.
    bool setSelectionIndexesQuietly(const QList<int>& indexes);

private:
    EffectsController* m_effectsController = nullptr;
    bool m_applying = false;
};
