/*
 * Keeps one panel effect per kind and mirrors the chosen ones onto the document's canvas. Applying
 * copies a panel effect, puts the copy on the target and binds the two, so a changed setting on
 * either side is handed to the other; taking off undoes the binding first. The single-argument
 * apply and unapply find the target and the matching document effect, then call the three-argument
 * pair, which registers the undo steps. After such a change the selection is rebuilt from what the
 * target reports as applied, and observers are told unless a whole list is being matched.
 */
#include "QuorbitEditor/Effects/EffectsController.h"

#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EffectKinds.h"
#include "Common/Effects/Effects.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/EditorCanvas/FlattenWarningDialog.h"
#include "QuorbitEditor/Effects/ApplyEffectStep.h"

#include <QDir>
#include <QFile>
#include <QScopedValueRollback>

namespace {

// Gives null when no kind is recorded under the class name.
EffectRef makeDefault(const QString& effectClass) {
    const EffectKindRecord* kind = EffectKinds::forClassName(effectClass);
    return kind ? kind->make() : nullptr;
}

} // namespace

EffectsController::EffectsController() {
    loadDefaultEffects();
}

// The observers registered by the bindings capture this controller, so they have to come off the
// effects before it goes. The loop runs over a copy because unbinding removes entries from
// m_bindings.
EffectsController::~EffectsController() {
    const auto bindings = m_bindings;
    for (const auto& [panel, documentEffect] : bindings)
        unbindDocumentEffect(documentEffect);
}

QString EffectsController::archivePath() {
    return QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
        .filePath(QStringLiteral("DefaultEffects"));
}

// Reads the stored panel effects, then fills the gaps from the default order. The file is written
// back when it was absent, gave no entries or lacked a default kind; a complete file is left as it
// is.
void EffectsController::loadDefaultEffects() {
    const QString path = archivePath();
    QList<EffectRef> stored;
    bool write = false;
    QFile file(path);
    if (!file.exists()) {
        write = true;
    } else if (file.open(QIODevice::ReadOnly)) {
        Platform::KeyedUnarchiver::Options options;
        // Limits decoding to the effect archive classes.
        options.allowedClasses = Effects::allowedArchiveClasses();
        options.placeholdersForUnknownClasses = true;
        Platform::Error error;
        const auto root =
            Platform::KeyedUnarchiver::unarchivedObject(file.readAll(), options, &error);
        file.close();
        // The array may arrive in either of two forms: the MutableArray that
        // writeOutDefaultEffects stores, or a plain variant list. A root of another type leaves
        // items empty and is treated like a damaged file.
        QVariantList items;
        if (root && root->metaType() == QMetaType::fromType<Platform::MutableArray>())
            items = root->value<Platform::MutableArray>().items;
        else if (root && root->metaType() == QMetaType::fromType<QVariantList>())
            items = root->toList();
        // An archive that decodes to an empty list also counts as unreadable here.
        if (!root || items.isEmpty()) {
            // A damaged file is kept aside for a look and the defaults take its place.
            Platform::log("The default effects could not be read (%s); starting from the defaults",
                          qPrintable(error.description()));
            Platform::FileSystem::moveAsideDamaged(path);
            write = true;
        }
        // Entries that do not convert to an effect are dropped; if a default kind is lost that
        // way, the loop below puts it back with default settings.
        for (const QVariant& item : items)
            if (const EffectRef effect = effectFromObject(Platform::objectFromVariant(item)))
                stored.append(effect);
    }
    const QStringList& order = Effects::defaultOrder();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const bool kept = std::any_of(stored.begin(), stored.end(), [&](const EffectRef& e) {
            return e->className() == order[i];
        });
        if (kept)
            continue;
        // A missing kind goes in at its default position, or at the end of a shorter list. With
        // the order A, B, C and only C stored, A is inserted at 0 and B at 1, giving A, B, C.
        // Stored effects keep their settings and their order among themselves.
        stored.insert(std::min(i, stored.size()), makeDefault(order[i]));
        write = true;
    }
    m_allEffects = stored;
    if (write)
        writeOutDefaultEffects();
}

// Writes the panel effects in panel order, which is the order the next load takes over. A failure
// is logged and the effects in memory stay as they are.
void EffectsController::writeOutDefaultEffects() const {
    QVariantList items;
    for (const auto& effect : m_allEffects)
        items.append(Platform::toVariant(std::static_pointer_cast<Platform::Object>(effect)));
    const QString path = archivePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(
        QVariant::fromValue(Platform::MutableArray{items}), &error);
    // Empty data means that archiving failed, so an existing file is not replaced by it.
    if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(path, data, &error))
        Platform::log("The default effects could not be written: %s",
                      qPrintable(error.description()));
}

// Binding.

void EffectsController::setTarget(const std::shared_ptr<EffectTargetProtocol>& target,
                                  const QList<Platform::ObjectRef>& appliedEffects,
                                  const QList<Platform::ObjectRef>& oldAppliedEffects) {
    // Held weakly: once the canvas is gone effectTarget() gives null, and the methods that apply
    // or take off effects return without doing anything.
    m_target = target;
    // The former document's effects are let go before the new ones are bound; otherwise panel
    // changes would still be written into the document that is no longer shown.
    unbindDocumentEffects(oldAppliedEffects);
    m_selected.clear();
    for (const auto& applied : appliedEffects) {
        const EffectRef documentEffect = effectFromObject(applied);
        if (!documentEffect)
            continue;
        for (const auto& panel : m_allEffects) {
            if (panel->effectType() != documentEffect->effectType())
                continue;
            select(panel);
            // The document's settings win here: the panel effect takes them over before it starts
            // to hand on its own changes.
            copyAndBindEffectsControllerEffect(panel, documentEffect);
            documentEffect->setTarget(target);
            break;
        }
    }
    effectsPropertyChanged();
    // No single effect caused this change, so the notification goes out without an effect in its
    // info.
    postStateChange(nullptr);
}

void EffectsController::unbindDocumentEffects(const QList<Platform::ObjectRef>& effects) {
    for (const auto& object : effects)
        if (const EffectRef effect = effectFromObject(object))
            unbindDocumentEffect(effect);
}

void EffectsController::unbindDocumentEffect(const EffectRef& documentEffect) {
    if (!documentEffect)
        return;
    const auto bindings = m_bindings;
    for (const auto& [panel, bound] : bindings) {
        if (bound != documentEffect)
            continue;
        // Both ends were given an observer per key, so both lose it. The pair itself is dropped
        // after the loop.
        for (const QString& key : documentEffect->effectModifiableKeys()) {
            documentEffect->removeObserver(this, key);
            panel->removeObserver(this, key);
        }
    }
    m_bindings.removeIf([&](const auto& binding) { return binding.second == documentEffect; });
}

// Copies the document effect's values into the panel effect key by key and then observes both
// ends. The pair is recorded last, once the observers for all keys are in place.
void EffectsController::copyAndBindEffectsControllerEffect(const EffectRef& panelEffect,
                                                           const EffectRef& documentEffect) {
    if (!panelEffect || !documentEffect)
        return;
    // A panel effect follows one document effect at a time.
    if (const EffectRef previous = boundDocumentEffect(panelEffect))
        unbindDocumentEffect(previous);
    const std::weak_ptr<BaseEffect> weakPanel = panelEffect;
    const std::weak_ptr<BaseEffect> weakDocument = documentEffect;
    for (const QString& key : panelEffect->effectModifiableKeys()) {
        {
            // Keeps observers attached in earlier rounds of this loop from passing on changes that
            // the copying itself causes.
            const QScopedValueRollback<bool> guard(m_handingOver, true);
            panelEffect->setValue(documentEffect->valueForKey(key), key);
        }
        // The callbacks hold weak references, so an observer does not by itself keep its effect
        // alive.
        panelEffect->addObserver(this, key, Platform::KeyValueObservingNew,
                                 [this, weakPanel](const Platform::KeyValueChange& change) {
                                     if (const auto panel = weakPanel.lock())
                                         panelEffectChanged(panel, change.keyPath, change.newValue);
                                 });
        documentEffect->addObserver(this, key, Platform::KeyValueObservingNew,
                                    [this, weakDocument](const Platform::KeyValueChange& change) {
                                        if (const auto document = weakDocument.lock())
                                            documentEffectChanged(document, change.keyPath,
                                                                  change.newValue);
                                    });
    }
    m_bindings.append({panelEffect, documentEffect});
}

EffectRef EffectsController::boundDocumentEffect(const EffectRef& panelEffect) const {
    for (const auto& [panel, documentEffect] : m_bindings)
        if (panel == panelEffect)
            return documentEffect;
    return nullptr;
}

// Carries a panel setting to the bound document effect. If the panel's value goes from 4 to 6, the
// guard is set, the document effect gets 6, and its own report of that change returns early in
// documentEffectChanged instead of being written back to the panel. A panel effect without a
// binding keeps the value to itself.
void EffectsController::panelEffectChanged(const EffectRef& panelEffect, const QString& key,
                                           const QVariant& value) {
    if (m_handingOver)
        return;
    const EffectRef documentEffect = boundDocumentEffect(panelEffect);
    if (!documentEffect)
        return;
    const QScopedValueRollback<bool> guard(m_handingOver, true);
    documentEffect->setValue(value, key);
}

void EffectsController::documentEffectChanged(const EffectRef& documentEffect, const QString& key,
                                              const QVariant& value) {
    if (m_handingOver)
        return;
    // An undone or redone change of the applied effect shows in the panel.
    const QScopedValueRollback<bool> guard(m_handingOver, true);
    // Finds the panel effect by class name rather than through the binding.
    for (const auto& panel : m_allEffects)
        if (panel->className() == documentEffect->className())
            panel->setValue(value, key);
}

// Selection.

void EffectsController::select(const EffectRef& panelEffect) {
    // Null and already selected effects are ignored, so the selection holds no duplicates.
    if (panelEffect && !m_selected.contains(panelEffect))
        m_selected.append(panelEffect);
}

void EffectsController::deselect(const EffectRef& panelEffect) {
    m_selected.removeAll(panelEffect);
}

EffectRef EffectsController::panelEffectOfClass(const QString& effectClass) const {
    for (const auto& effect : m_allEffects)
        if (effect->className() == effectClass)
            return effect;
    return nullptr;
}

bool EffectsController::effectOfClassSelected(const QString& effectClass) const {
    return effectOfClass(effectClass) != nullptr;
}

EffectRef EffectsController::effectOfClass(const QString& effectClass) const {
    for (const auto& effect : m_selected)
        if (effect->className() == effectClass)
            return effect;
    return nullptr;
}

// Rebuilds the selection from scratch in panel order, whatever the order of the list. With panel
// effects A, B, C and a list of C, A the selection becomes A, C. Null entries in the list match
// nothing.
void EffectsController::syncSelectedEffectsToStyleEffects(
    const QList<Platform::ObjectRef>& effects) {
    m_selected.clear();
    for (const auto& panel : m_allEffects) {
        const bool wanted =
            std::any_of(effects.cbegin(), effects.cend(), [&](const Platform::ObjectRef& object) {
                return object && object->className() == panel->className();
            });
        if (wanted)
            m_selected.append(panel);
    }
}

// Applying.

void EffectsController::toggleEffect(const QString& effectClass) {
    // Being selected stands for being applied, so the selection alone decides the direction.
    if (const EffectRef selected = effectOfClass(effectClass)) {
        unApplyEffect(selected);
        return;
    }
    if (const EffectRef panel = panelEffectOfClass(effectClass))
        applyEffect(panel);
}

void EffectsController::applyEffect(const EffectRef& panelEffect) {
    const auto target = effectTarget();
    if (!panelEffect || !target)
        return;
    qint64 objects = 0;
    // The count stays 0 when the effect needs no flattening or the warning is suppressed, so the
    // dialog is given objects to warn about just in the remaining case.
    if (panelEffect->requiresFlatten() && !m_suppressFlattenWarning)
        objects = target->annotationObjectCount();
    bool proceed = false;
    // The answer is stored in a local variable captured by reference and read right afterwards, so
    // the completion has to run before this call returns.
    FlattenWarningDialog(objects).showWarningDialogWithCompletion(
        [&](bool answer) { proceed = answer; });
    // An effect the target already has is not applied a second time. The document gets its own
    // copy, with the target rectangle set before it is applied, and the panel effect stays in the
    // panel.
    if (proceed && !target->findEffectMatching(panelEffect)) {
        const EffectRef copy = panelEffect->copyEffect();
        copy->setTargetRect(target->currentTargetRect());
        applyEffect(copy, panelEffect, target);
    }
    // "Don't Flatten" leaves the panel showing what the document has.
    syncSelectedEffectsToStyleEffects(target->appliedEffects());
    effectsPropertyChanged();
    postStateChange(panelEffect);
}

void EffectsController::unApplyEffect(const EffectRef& panelEffect) {
    const auto target = effectTarget();
    if (!panelEffect || !target)
        return;
    // What comes off is the document's own effect, not the panel effect that was used to find it.
    // If the target has no match, just the selection is brought back in line with it.
    if (const EffectRef applied = effectFromObject(target->findEffectMatching(panelEffect)))
        unApplyEffect(applied, panelEffect, target);
    syncSelectedEffectsToStyleEffects(target->appliedEffects());
    effectsPropertyChanged();
}

// Puts this very document effect on the target, without a flatten question or a copy. Binding it
// makes the panel effect take its settings, so an effect brought back by a step also shows its own
// values in the panel.
void EffectsController::applyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                                    const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target || !documentEffect)
        return;
    documentEffect->applyEffectToTarget(target);
    copyAndBindEffectsControllerEffect(panelEffect, documentEffect);
    if (Platform::UndoManager* undo = target->undoManager()) {
        // The step keeps the document effect, the panel effect and the target; the final flag is
        // true for applying and false for taking off. Without an undo manager the effect is
        // applied all the same, but no step is recorded.
        undo->registerStep(this, std::make_unique<ApplyEffectStep>(*this, documentEffect,
                                                                   panelEffect, target, true));
        undo->setActionName(documentEffect->humanReadableName());
    }
    select(panelEffect);
    // Counted once per application the person asked for, not again when undo brings it back.
    if (!target->undoManager() || !target->undoManager()->isUndoing()) {
        DataCollector::sharedDataCollector().incrementKey(documentEffect->pemoTag(),
                                                          QStringLiteral("Effects"));
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Applied Effect"),
                                                          QStringLiteral("Editor"));
    }
    effectsPropertyChanged();
    postStateChange(documentEffect);
}

void EffectsController::unApplyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                                      const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target || !documentEffect)
        return;
    if (Platform::UndoManager* undo = target->undoManager()) {
        undo->registerStep(this, std::make_unique<ApplyEffectStep>(*this, documentEffect,
                                                                   panelEffect, target, false));
        undo->setActionName(documentEffect->humanReadableName());
    }
    // Unbound before it is taken off, so changes to the document effect while it is being removed
    // do not reach the panel.
    unbindDocumentEffect(documentEffect);
    documentEffect->unApplyEffectToTarget(target);
    deselect(panelEffect);
    effectsPropertyChanged();
    postStateChange(documentEffect);
}

void EffectsController::setAppliedEffectObjects(const QList<Platform::ObjectRef>& effects) {
    QList<EffectRef> list;
    for (const auto& object : effects)
        if (const EffectRef effect = effectFromObject(object))
            list.append(effect);
    setAppliedEffects(list);
}

// Sorts the wanted effects against the selection, then removes, updates and applies in that order.
// With A and B applied and a list of B and C, A is taken off, B takes the list's settings in place
// and C is applied. Null entries are skipped, so an empty list takes off all selected effects.
void EffectsController::setAppliedEffects(const QList<EffectRef>& effects,
                                          const std::shared_ptr<CaptureMetadata>& metadata) {
    const auto target = effectTarget();
    if (!target)
        return;
    // Each step below would otherwise tell the observers about a half-matched document. State
    // change notifications are not held back by this flag.
    m_ignoreEffectChanges = true;
    QList<EffectRef> toApply;
    QList<EffectRef> toUpdate;
    // A copy, because taking effects off changes m_selected while this list is being walked.
    QList<EffectRef> toRemove = m_selected;
    for (const auto& effect : effects) {
        if (!effect)
            continue; // a task without an effect
        if (effectOfClassSelected(effect->className())) {
            toRemove.removeIf(
                [&](const EffectRef& e) { return e->className() == effect->className(); });
            toUpdate.append(effect);
        } else {
            toApply.append(effect);
        }
    }
    for (const auto& panel : toRemove)
        unApplyEffect(panel);
    // The result is dereferenced without a check, so the class name has to come from an effect in
    // the same list, as it does below. When a kind occurs twice among the updates, the first one's
    // settings are used both times.
    const auto firstOfClass = [&](const QString& effectClass) {
        return *std::find_if(effects.cbegin(), effects.cend(), [&](const EffectRef& e) {
            return e && e->className() == effectClass;
        });
    };
    // In place: through the binding the applied effect follows.
    for (const auto& effect : toUpdate) {
        const EffectRef panel = effectOfClass(effect->className());
        const EffectRef source = firstOfClass(effect->className());
        for (const QString& key : effect->effectModifiableKeys())
            panel->setValue(source->valueForKey(key), key);
    }
    for (const auto& effect : toApply) {
        const EffectRef panel = panelEffectOfClass(effect->className());
        if (!panel)
            continue; // a kind the panel does not hold
        // The panel effect gets the settings first, since applyEffect copies from it.
        for (const QString& key : effect->effectModifiableKeys())
            panel->setValue(effect->valueForKey(key), key);
        // The applied copy takes the capture's metadata; the panel's effect keeps none.
        const auto info = std::dynamic_pointer_cast<CaptureInfoEffect>(panel);
        if (info && metadata)
            info->setCaptureMetadata(metadata);
        applyEffect(panel);
        if (info)
            info->setCaptureMetadata(nullptr);
    }
    // Cleared before the call to effectsPropertyChanged below, which would otherwise return
    // without telling anyone; the whole matching thus ends in one round of calls.
    m_ignoreEffectChanges = false;
    syncSelectedEffectsToStyleEffects(target->appliedEffects());
    effectsPropertyChanged();
    // A suppressed flatten warning lasts for one matching; later applications ask again.
    m_suppressFlattenWarning = false;
}

// Telling the others.

void EffectsController::effectsPropertyChanged() {
    if (m_ignoreEffectChanges)
        return;
    // Works on a copy, so an observer may add or remove entries while it is being called; the new
    // list counts from the next round.
    const auto observers = m_propertyChangeObservers;
    for (const auto& [owner, observer] : observers)
        observer();
}

void EffectsController::addPropertyChangeObserver(const void* owner,
                                                  PropertyChangeObserver observer) {
    m_propertyChangeObservers.append({owner, std::move(observer)});
}

void EffectsController::removePropertyChangeObserver(const void* owner) {
    // Drops all observers registered under the owner, however many there are.
    m_propertyChangeObservers.removeIf([&](const auto& entry) { return entry.first == owner; });
}

void EffectsController::postStateChange(const EffectRef& effect) const {
    QVariantMap info;
    if (effect)
        info.insert(QString::fromLatin1(kEffectStateEffectName),
                    QVariant::fromValue(std::static_pointer_cast<Platform::Object>(effect)));
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kEffectStateChangeNotification), static_cast<const void*>(this), info);
}
