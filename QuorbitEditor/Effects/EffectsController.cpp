#include "QuorbitEditor/Effects/EffectsController.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/ShadowEffect.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"

#include <QDir>
#include <QFile>

namespace {

EffectRef makeDefault(const QString& effectClass) {
    if (effectClass == QLatin1String(BorderEffect::kClassName))
        return std::make_shared<BorderEffect>();
    if (effectClass == QLatin1String(ShadowEffect::kClassName))
        return std::make_shared<ShadowEffect>();
    return nullptr;
}

} // namespace

EffectsController::EffectsController() {
    loadDefaultEffects();
}

QString EffectsController::archivePath() {
    return QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL()).filePath(QStringLiteral("DefaultEffects"));
}

void EffectsController::loadDefaultEffects() {
    const QString path = archivePath();
    QList<EffectRef> stored;
    bool write = false;
    QFile file(path);
    if (!file.exists()) {
        write = true;
    } else if (file.open(QIODevice::ReadOnly)) {
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = Effects::allowedArchiveClasses();
        options.placeholdersForUnknownClasses = true;
        Platform::Error error;
        const auto root = Platform::KeyedUnarchiver::unarchivedObject(file.readAll(), options, &error);
        file.close();
        QVariantList items;
        if (root && root->metaType() == QMetaType::fromType<Platform::MutableArray>())
            items = root->value<Platform::MutableArray>().items;
        else if (root && root->metaType() == QMetaType::fromType<QVariantList>())
            items = root->toList();
        if (!root || items.isEmpty()) {
            // A damaged file is kept aside for a look and the defaults take its place.
            Platform::log("The default effects could not be read (%s); starting from the defaults",
                          qPrintable(error.description()));
            Platform::FileSystem::moveAsideDamaged(path);
            write = true;
        }
        for (const QVariant& item : items)
            if (const EffectRef effect = effectFromObject(Platform::objectFromVariant(item)))
                stored.append(effect);
    }
    const QStringList& order = Effects::defaultOrder();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const bool kept = std::any_of(stored.begin(), stored.end(),
                                      [&](const EffectRef& e) { return e->className() == order[i]; });
        if (kept)
            continue;
        stored.insert(std::min(i, stored.size()), makeDefault(order[i]));
        write = true;
    }
    m_allEffects = stored;
    if (write)
        writeOutDefaultEffects();
}

void EffectsController::writeOutDefaultEffects() const {
    QVariantList items;
    for (const auto& effect : m_allEffects)
        items.append(Platform::toVariant(std::static_pointer_cast<Platform::Object>(effect)));
    const QString path = archivePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    Platform::Error error;
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(QVariant::fromValue(Platform::MutableArray{items}), &error);
    if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(path, data, &error))
        Platform::log("The default effects could not be written: %s", qPrintable(error.description()));
}

void EffectsController::bindTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    m_target = target;
    // The shown document's effects (read from its project, say) act on this canvas.
    if (target)
        for (const auto& applied : target->appliedEffects())
            if (const EffectRef effect = effectFromObject(applied))
                effect->setTarget(target);
    postStateChange(nullptr);
}

EffectRef EffectsController::panelEffectOfClass(const QString& effectClass) const {
    for (const auto& effect : m_allEffects)
        if (effect->className() == effectClass)
            return effect;
    return nullptr;
}

bool EffectsController::effectOfClassSelected(const QString& effectClass) const {
    const auto target = effectTarget();
    if (!target)
        return false;
    for (const auto& applied : target->appliedEffects())
        if (applied && applied->className() == effectClass)
            return true;
    return false;
}

void EffectsController::toggleEffect(const QString& effectClass) {
    const auto target = effectTarget();
    const EffectRef panel = panelEffectOfClass(effectClass);
    if (!target || !panel)
        return;
    if (const EffectRef applied = effectFromObject(target->findEffectMatching(panel))) {
        unApplyEffect(applied, panel, target);
        return;
    }
    const EffectRef copy = panel->copyEffect();
    copy->setTargetRect(target->currentTargetRect());
    applyEffect(copy, panel, target);
}

void EffectsController::applyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                                    const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target || !documentEffect)
        return;
    documentEffect->applyEffectToTarget(target);
    if (Platform::UndoManager* undo = target->undoManager()) {
        const std::weak_ptr<EffectTargetProtocol> weak = target;
        undo->registerUndo(this, [this, documentEffect, panelEffect, weak] {
            unApplyEffect(documentEffect, panelEffect, weak.lock());
        });
        undo->setActionName(documentEffect->humanReadableName());
    }
    // Counted once per application the person asked for, not again when undo brings it back.
    if (!target->undoManager() || !target->undoManager()->isUndoing())
        DataCollector::sharedDataCollector().incrementKey(documentEffect->pemoTag(), QStringLiteral("Effects"));
    effectsPropertyChanged();
    postStateChange(documentEffect);
}

void EffectsController::unApplyEffect(const EffectRef& documentEffect, const EffectRef& panelEffect,
                                      const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target || !documentEffect)
        return;
    if (Platform::UndoManager* undo = target->undoManager()) {
        const std::weak_ptr<EffectTargetProtocol> weak = target;
        undo->registerUndo(this, [this, documentEffect, panelEffect, weak] {
            applyEffect(documentEffect, panelEffect, weak.lock());
        });
        undo->setActionName(documentEffect->humanReadableName());
    }
    documentEffect->unApplyEffectToTarget(target);
    effectsPropertyChanged();
    postStateChange(documentEffect);
}

void EffectsController::setAppliedEffects(const QList<EffectRef>& effects) {
    const auto target = effectTarget();
    if (!target)
        return;
    QStringList wanted;
    for (const auto& effect : effects)
        if (effect && panelEffectOfClass(effect->className()))
            wanted.append(effect->className());
    // Kinds not in the list come off.
    for (const auto& applied : target->appliedEffects())
        if (const EffectRef effect = effectFromObject(applied);
            effect && !wanted.contains(effect->className()))
            unApplyEffect(effect, panelEffectOfClass(effect->className()), target);
    for (const auto& effect : effects) {
        if (!effect)
            continue; // a task without an effect
        const EffectRef panel = panelEffectOfClass(effect->className());
        if (!panel)
            continue;
        for (const QString& key : effect->effectModifiableKeys())
            panel->setValue(effect->valueForKey(key), key);
        if (const EffectRef applied = effectFromObject(target->findEffectMatching(panel))) {
            for (const QString& key : effect->effectModifiableKeys())
                applied->setValue(effect->valueForKey(key), key);
            continue;
        }
        const EffectRef copy = panel->copyEffect();
        copy->setTargetRect(target->currentTargetRect());
        applyEffect(copy, panel, target);
    }
    m_suppressFlattenWarning = false;
}

void EffectsController::postStateChange(const EffectRef& effect) const {
    QVariantMap info;
    if (effect)
        info.insert(QString::fromLatin1(kEffectStateEffectName),
                    QVariant::fromValue(std::static_pointer_cast<Platform::Object>(effect)));
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kEffectStateChangeNotification),
                                                       static_cast<const void*>(nullptr), info);
}
