#include "EffectRendererDouble.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/PropertyTable.h"

namespace {

const QString kListKey = QStringLiteral("AppliedEffectList");

QString changedKey() {
    return QString::fromLatin1(EffectRendererProtocol::kSomethingChangedKey);
}

} // namespace

void EffectRendererDouble::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kArchivedClassName);
    archiveClass.make = [] { return std::make_shared<EffectRendererDouble>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& renderer = static_cast<EffectRendererDouble&>(object);
        const QVariant list = coder.decodeObject(kListKey);
        QVariantList items;
        if (list.metaType() == QMetaType::fromType<Platform::MutableArray>()) {
            items = list.value<Platform::MutableArray>().items;
        } else if (list.metaType() == QMetaType::fromType<QVariantList>()) {
            items = list.toList();
            renderer.m_mutableList = !coder.preservesMutability();
        } else if (list.isValid()) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The applied effects of the effect renderer are not a list"));
            return false;
        }
        for (const QVariant& item : items)
            if (auto effect = Platform::objectFromVariant(item))
                renderer.m_effects.append(effect);
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& renderer = static_cast<const EffectRendererDouble&>(object);
        const QVariantList items = renderer.effectsValue();
        coder.encodeObject(renderer.m_mutableList
                               ? QVariant::fromValue(Platform::MutableArray{items})
                               : QVariant(items),
                           kListKey);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

QString EffectRendererDouble::className() const {
    return QString::fromLatin1(kArchivedClassName);
}

const Platform::PropertyTable& EffectRendererDouble::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Object::propertyTable())
            .addReadOnly(QStringLiteral("appliedEffects"), &EffectRendererDouble::effectsValue);
    return table;
}

QVariantList EffectRendererDouble::effectsValue() const {
    QVariantList items;
    for (const auto& effect : m_effects)
        items.append(Platform::toVariant(effect));
    return items;
}

void EffectRendererDouble::addEffect(const Platform::ObjectRef& effect) {
    if (!effect || m_effects.contains(effect))
        return;
    changeValueForKey(changedKey(), [&] { m_effects.append(effect); });
}

void EffectRendererDouble::removeEffect(const Platform::ObjectRef& effect) {
    if (!m_effects.contains(effect))
        return;
    changeValueForKey(changedKey(), [&] { m_effects.removeAll(effect); });
}

Platform::ObjectRef EffectRendererDouble::copyRenderer() const {
    auto copy = std::make_shared<EffectRendererDouble>();
    copy->m_effects = m_effects;
    copy->m_mutableList = m_mutableList;
    return copy;
}

void EffectRendererDouble::startObservingWithObserver(const void* observer,
                                                      const Platform::KeyValueObserver& handler) {
    addObserver(observer, changedKey(),
                Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior, handler);
}

void EffectRendererDouble::stopObservingWithObserver(const void* observer) {
    safeRemoveObserver(observer, changedKey());
}
