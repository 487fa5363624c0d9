/*
 * Keeps a list selection and the effects applied through an effects controller in step. A
 * requested selection is compared with the stored one, the differences become calls that remove or
 * apply effects, and the result is read back from the controller. The m_applying flag marks the
 * time spent in those calls, so a nested selection change is stored without applying anything
 * again.
 */
#include "QuorbitEditor/Effects/EffectsArrayController.h"

#include "QuorbitEditor/Effects/EffectsController.h"

#include <algorithm>

EffectsArrayController::EffectsArrayController(EffectsController* effectsController)
    : m_effectsController(effectsController) {
    // With no effects applied, mirrorSelection has to store an empty selection, so that must be
    // allowed.
    setAvoidsEmptySelection(false);
    setSelectsInsertedObjects(false);
    if (m_effectsController) {
        QList<Platform::ObjectRef> content;
        for (const EffectRef& effect : m_effectsController->allEffects())
            content.append(effect);
        setContent(content);
        mirrorSelection();
    }
}

QString EffectsArrayController::className() const {
    return QStringLiteral("EffectsArrayController");
}

bool EffectsArrayController::setSelectionIndexes(const QList<int>& indexes,
                                                 Platform::Error* error) {
    const QList<Platform::ObjectRef> objects = arrangedObjects();
    // One index out of range hands the whole request to the base class before any effect is
    // touched, so objects[index] below stays in bounds.
    for (const int index : indexes)
        if (index < 0 || index >= objects.size())
            return Platform::ArrayController::setSelectionIndexes(indexes, error);
    const QList<int> current = selectionIndexes();
    // With 0 and 2 stored and 1, 2, 3, 3 requested, removed is 0 and added is 1, 3: the repeated 3
    // is applied once.
    QList<int> removed, added;
    for (const int index : current)
        if (!indexes.contains(index))
            removed.append(index);
    for (const int index : indexes)
        if (!current.contains(index) && !added.contains(index))
            added.append(index);
    std::sort(removed.begin(), removed.end(), std::greater<>());
    std::sort(added.begin(), added.end(), std::greater<>());
    if (m_effectsController && !m_applying) {
        m_applying = true;
        for (const int index : removed)
            m_effectsController->unApplyEffect(effectFromObject(objects[index]));
        for (const int index : added)
            m_effectsController->applyEffect(effectFromObject(objects[index]));
        m_applying = false;
    }
    const bool stored = Platform::ArrayController::setSelectionIndexes(indexes, error);
    // An application the person declined (the flatten question) leaves its row unselected.
    if (m_effectsController)
        mirrorSelection();
    return stored;
}

void EffectsArrayController::mirrorSelection() {
    if (!m_effectsController || m_applying)
        return;
    QList<int> indexes;
    const QList<Platform::ObjectRef> objects = arrangedObjects();
    // Selected effects that the list does not hold are skipped.
    for (const EffectRef& selected : m_effectsController->selectedEffects())
        for (int i = 0; i < objects.size(); ++i)
            if (objects[i] == selected && !indexes.contains(i))
                indexes.append(i);
    std::sort(indexes.begin(), indexes.end());
    setSelectionIndexesQuietly(indexes);
}

bool EffectsArrayController::setSelectionIndexesQuietly(const QList<int>& indexes) {
    if (indexes == selectionIndexes())
        return true;
    // The qualified call bypasses the override above, which would apply and remove effects.
    return Platform::ArrayController::setSelectionIndexes(indexes);
}
