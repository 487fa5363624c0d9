#include "QuorbitEditor/Effects/EffectsGalleryController.h"

#include "Common/Effects/Effects.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/EffectsController.h"

namespace {

QString key() {
    return QString::fromLatin1(EffectsGalleryController::kEffectGalleryItemsKey);
}

QSet<QString> allowedClasses() {
    QSet<QString> allowed = Effects::allowedArchiveClasses();
    allowed << QString::fromLatin1(EffectGalleryObjectDrawer::kArchivedClassName)
            << QString::fromLatin1(EffectRenderer::kArchivedClassName);
    return allowed;
}

} // namespace

EffectsGalleryController::EffectsGalleryController(EffectsController* effectsController)
    : m_effectsController(effectsController) {
    registerDefaults();
}

void EffectsGalleryController::registerDefaults() {
    static const bool done = [] {
        EffectGalleryObjectDrawer::registerArchiveClass();
        Platform::UserDefaults::standardUserDefaults().registerDefaults(
            {{key(), archivedGalleryItemsForGraphics(EffectStylesDefaults::defaultItems())}});
        return true;
    }();
    (void)done;
}

QVariantList EffectsGalleryController::archivedGalleryItemsForGraphics(const QList<EffectDrawerRef>& drawers) {
    QVariantList data;
    for (const EffectDrawerRef& drawer : drawers)
        data.append(Platform::KeyedArchiver::archivedData(
            Platform::toVariant(std::static_pointer_cast<Platform::Object>(drawer))));
    return data;
}

QList<EffectDrawerRef> EffectsGalleryController::itemsFromStoredValue(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QVariantList>()) {
        Platform::log("The stored effect styles are not a list (%@); showing the built-in styles",
                      QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "nothing"));
        return EffectStylesDefaults::defaultItems();
    }
    const QVariantList entries = value.toList();
    for (const QVariant& entry : entries)
        if (entry.metaType() != QMetaType::fromType<QByteArray>()) {
            Platform::log("The stored effect styles hold something other than data; showing the built-in styles");
            return EffectStylesDefaults::defaultItems();
        }
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = allowedClasses();
    QList<EffectDrawerRef> items;
    for (int i = 0; i < entries.size(); ++i) {
        Platform::Error error;
        const auto root = Platform::KeyedUnarchiver::unarchivedObject(entries[i].toByteArray(), options, &error);
        const Platform::ObjectRef object = root ? Platform::objectFromVariant(*root) : nullptr;
        const auto drawer = std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(object);
        if (!drawer) {
            Platform::log("Effect style %d skipped: %@", i,
                          (root ? QStringLiteral("it is a %1, not an effect style")
                                                .arg(object ? object->className() : QStringLiteral("plain value"))
                                          : error.description().isEmpty() ? QStringLiteral("it could not be read")
                                                                          : error.description()));
            continue;
        }
        items.append(drawer);
    }
    return items;
}

QList<EffectDrawerRef> EffectsGalleryController::loadGallery() {
    registerDefaults();
    return itemsFromStoredValue(Platform::UserDefaults::standardUserDefaults().objectForKey(key()));
}

void EffectsGalleryController::saveGallery(const QList<EffectDrawerRef>& items) {
    Platform::UserDefaults::standardUserDefaults().setObject(archivedGalleryItemsForGraphics(items), key());
}

const QList<EffectDrawerRef>& EffectsGalleryController::items() {
    if (!m_loaded) {
        m_items = loadGallery();
        m_loaded = true;
    }
    return m_items;
}

EffectDrawerRef EffectsGalleryController::newItemForGallery() const {
    auto drawer = std::make_shared<EffectGalleryObjectDrawer>();
    const auto target = m_effectsController ? m_effectsController->effectTarget() : nullptr;
    if (!target)
        return drawer;
    QList<EffectRef> effects;
    for (const Platform::ObjectRef& object : target->appliedEffects())
        if (const EffectRef effect = effectFromObject(object))
            effects.append(effect);
    drawer->applyEffects(effects);
    return drawer;
}

void EffectsGalleryController::syncPropertiesToObject(const EffectDrawerRef& drawer) {
    if (!drawer || !m_effectsController)
        return;
    QList<EffectRef> copies;
    for (const EffectRef& effect : drawer->styleListOfEffects())
        copies.append(effect->copyEffect());
    m_effectsController->setAppliedEffects(copies);
}

int EffectsGalleryController::indexOfCurrentStyle() {
    // Compared with the document's effects as they are: no style is built for the comparison.
    QList<EffectRef> current;
    if (const auto target = m_effectsController ? m_effectsController->effectTarget() : nullptr)
        for (const Platform::ObjectRef& object : target->appliedEffects())
            if (const EffectRef effect = effectFromObject(object))
                current.append(effect);
    const QList<EffectDrawerRef>& all = items();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->holdsExactly(current))
            return i;
    return -1;
}

bool EffectsGalleryController::addCurrentStyle() {
    const EffectDrawerRef current = newItemForGallery();
    if (current->styleListOfEffects().isEmpty() || indexOfCurrentStyle() >= 0)
        return false;
    items();
    m_items.append(current);
    saveGallery(m_items);
    return true;
}

void EffectsGalleryController::removeItem(int index) {
    items();
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    saveGallery(m_items);
}

void EffectsGalleryController::resetDefaultGalleryItems(const QList<EffectDrawerRef>& drawers) {
    m_items = drawers;
    m_loaded = true;
    saveGallery(m_items);
}
