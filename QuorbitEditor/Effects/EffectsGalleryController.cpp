/*
 * Stores effect styles as archived gallery items, reads them back, and matches and applies them
 * against the document's effects. Stored data passes through itemsFromStoredValue to become
 * drawers, which loadGallery wraps as items; saveGallery runs the other way and leaves out items
 * still marked new. A change of the document's effects enters at propertyChanged, during which the
 * gallery manager calls back for the current style and then for a new item, with
 * m_lastCurrentStyle carrying one drawer between the two calls. Positions taken or returned by
 * items, indexOfCurrentStyle and removeItem count kept styles only.
 */
#include "QuorbitEditor/Effects/EffectsGalleryController.h"

#include "Common/Effects/Effects.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <utility>

namespace {

QString key() {
    return QString::fromLatin1(EffectsGalleryController::kEffectGalleryItemsKey);
}

// The classes a stored style may name: those of the effects themselves plus the three that wrap
// them. A further class archived inside a style has to be added here too, or entries holding it
// are skipped on reading.
QSet<QString> allowedClasses() {
    QSet<QString> allowed = Effects::allowedArchiveClasses();
    allowed << QString::fromLatin1(GalleryItem::kArchivedClassName)
            << QString::fromLatin1(EffectGalleryObjectDrawer::kArchivedClassName)
            << QString::fromLatin1(EffectRenderer::kArchivedClassName);
    return allowed;
}

} // namespace

EffectsGalleryController::EffectsGalleryController(EffectsController* effectsController)
    : m_effectsController(effectsController) {
    registerDefaults();
}

void EffectsGalleryController::registerDefaults() {
    // The static initialiser runs the body once per process, so the constructor and loadGallery
    // can both call this freely. The archive classes are registered before the built-in styles are
    // archived.
    static const bool done = [] {
        EffectGalleryObjectDrawer::registerArchiveClass();
        GalleryItem::registerArchiveClass();
        Platform::UserDefaults::standardUserDefaults().registerDefaults(
            {{key(), archivedGalleryItemsForGraphics(EffectStylesDefaults::defaultItems())}});
        return true;
    }();
    (void)done;
}

QVariantList
EffectsGalleryController::archivedGalleryItemsForGraphics(const QList<EffectDrawerRef>& drawers) {
    QVariantList data;
    // Each style as the galleries keep their items: a gallery item holding the style's drawer.
    for (const EffectDrawerRef& drawer : drawers) {
        const GalleryItemRef item = GalleryItem::galleryItemWithDrawableObject(drawer);
        data.append(Platform::KeyedArchiver::archivedData(
            Platform::toVariant(std::static_pointer_cast<Platform::Object>(item))));
    }
    return data;
}

QList<EffectDrawerRef> EffectsGalleryController::itemsFromStoredValue(const QVariant& value) {
    // The type is compared exactly because toList() would also convert some other types, a string
    // list for one, and hide a wrong value.
    if (value.metaType() != QMetaType::fromType<QVariantList>()) {
        // An unset value has no type name, so the log says "nothing" for it.
        Platform::log(
            "The stored effect styles are not a list (%@); showing the built-in styles",
            QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "nothing"));
        return EffectStylesDefaults::defaultItems();
    }
    // An empty list passes both checks and gives no styles, so a gallery emptied on purpose stays
    // empty. One entry of the wrong type, however, rejects the whole list.
    const QVariantList entries = value.toList();
    for (const QVariant& entry : entries)
        if (entry.metaType() != QMetaType::fromType<QByteArray>()) {
            Platform::log("The stored effect styles hold something other than data; showing the "
                          "built-in styles");
            return EffectStylesDefaults::defaultItems();
        }
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = allowedClasses();
    QList<EffectDrawerRef> items;
    // From here a bad entry costs only itself: with three entries of which the second does not
    // decode, the result is the first and third styles, in that order.
    for (int i = 0; i < entries.size(); ++i) {
        Platform::Error error;
        const auto root =
            Platform::KeyedUnarchiver::unarchivedObject(entries[i].toByteArray(), options, &error);
        const Platform::ObjectRef object = root ? Platform::objectFromVariant(*root) : nullptr;
        // A gallery item holding a style; a bare style, as the first stored lists held, too.
        auto drawer = std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(object);
        // When the item holds some other drawable the cast sets drawer to null, and the entry is
        // skipped below like an unreadable one.
        if (const auto item = std::dynamic_pointer_cast<GalleryItem>(object))
            drawer = std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(item->drawableObject());
        if (!drawer) {
            Platform::log(
                "Effect style %d skipped: %@", i,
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

EffectsGalleryController::~EffectsGalleryController() {
    // The manager is a member and outlives this body, so it is unbound first and cannot call a
    // delegate that is already partly destroyed.
    m_manager.setDelegate(nullptr);
}

GalleryManager& EffectsGalleryController::galleryManager() {
    if (!m_bound) {
        // Set before the delegate is, so a call back into galleryManager() during setDelegate gets
        // the manager instead of binding a second time.
        m_bound = true;
        m_manager.setDelegate(this);
    }
    return m_manager;
}

void EffectsGalleryController::propertyChanged() {
    GalleryManager& manager = galleryManager();
    manager.propertyChanged();
    // Dropped once the manager's pass is over; kept longer, it could hand this change's effects to
    // a later request for a new item.
    m_lastCurrentStyle.reset();
    const GalleryItemRef current = manager.currentItem();
    if (!current || current->isNewGalleryItem())
        return;
    // Reached only when a kept style is current, so the temporary items are no longer needed. The
    // loop runs over a copy because removeItem changes the manager's list.
    for (const GalleryItemRef& item : QList<GalleryItemRef>(manager.tempGalleryItems()))
        manager.removeItem(item);
    // Selected after the removals, so the selection ends on the kept style.
    manager.selectItem(current);
}

QList<GalleryItemRef> EffectsGalleryController::loadGallery() {
    registerDefaults();
    QList<GalleryItemRef> items;
    for (const EffectDrawerRef& drawer :
         itemsFromStoredValue(Platform::UserDefaults::standardUserDefaults().objectForKey(key())))
        items.append(GalleryItem::galleryItemWithDrawableObject(drawer));
    return items;
}

// Only the drawers are passed on, and each is wrapped in a fresh gallery item when archived. The
// whole list under the key is replaced.
void EffectsGalleryController::saveGallery(const QList<GalleryItemRef>& items) {
    QList<EffectDrawerRef> kept;
    for (const GalleryItemRef& item : items)
        if (!item->isNewGalleryItem())
            if (auto drawer =
                    std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(item->drawableObject()))
                kept.append(drawer);
    Platform::UserDefaults::standardUserDefaults().setObject(archivedGalleryItemsForGraphics(kept),
                                                             key());
}

QList<EffectDrawerRef> EffectsGalleryController::items() {
    QList<EffectDrawerRef> kept;
    for (const GalleryItemRef& item : galleryManager().content())
        if (!item->isNewGalleryItem())
            if (auto drawer =
                    std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(item->drawableObject()))
                kept.append(drawer);
    return kept;
}

// Without a controller or a target the list is empty, the same answer as for a document with no
// effects. Applied objects that are not effects are left out.
QList<EffectRef> EffectsGalleryController::currentEffects() const {
    QList<EffectRef> effects;
    if (const auto target = m_effectsController ? m_effectsController->effectTarget() : nullptr)
        for (const Platform::ObjectRef& object : target->appliedEffects())
            if (const EffectRef effect = effectFromObject(object))
                effects.append(effect);
    return effects;
}

EffectDrawerRef EffectsGalleryController::currentStyle() const {
    auto drawer = std::make_shared<EffectGalleryObjectDrawer>();
    drawer->applyEffects(currentEffects());
    return drawer;
}

// Remembers the style it builds, for newDrawableObjectForGallery to take over.
Platform::ObjectRef EffectsGalleryController::currentDrawableObject() {
    m_lastCurrentStyle = currentStyle();
    return m_lastCurrentStyle;
}

Platform::ObjectRef EffectsGalleryController::newDrawableObjectForGallery() {
    // The manager asks for the new item right after the current style, within one change: the
    // style just built is a fresh one no item holds, so it is handed over rather than built again.
    EffectDrawerRef style = std::exchange(m_lastCurrentStyle, nullptr);
    if (!style)
        style = currentStyle();
    return style->styleListOfEffects().isEmpty() ? nullptr : style;
}

void EffectsGalleryController::syncPropertiesToDrawableObject(const Platform::ObjectRef& object) {
    // A drawable of another kind casts to null, which syncPropertiesToObject ignores.
    syncPropertiesToObject(std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(object));
}

std::optional<bool> EffectsGalleryController::determineIfDocumentIsCurrentlyUndoing() {
    // The temporary item shows the document's combination whatever brought it, an undo too: it
    // is never stored, and the panel hears of no change after the undo ends.
    return false;
}

void EffectsGalleryController::restoreDefaultGallery() {
    resetDefaultGalleryItems(EffectStylesDefaults::defaultItems());
}

void EffectsGalleryController::syncPropertiesToObject(const EffectDrawerRef& drawer) {
    // A null drawer changes nothing, while a style with no effects goes on and clears the
    // document's effects.
    if (!drawer || !m_effectsController)
        return;
    // The document gets copies, so editing its effects later does not alter the style in the
    // gallery.
    QList<EffectRef> copies;
    for (const EffectRef& effect : drawer->styleListOfEffects())
        copies.append(effect->copyEffect());
    m_effectsController->setAppliedEffects(copies);
}

// The result is a position in the list passed in, skipped entries included: for a null, a style
// that differs and a style that matches, it is 2. No match returns -1 as a definite answer, not an
// empty optional.
std::optional<int> EffectsGalleryController::indexOfCurrentDrawableObject(
    const QList<const GalleryDrawableObject*>& objects) {
    const QList<EffectRef> current = currentEffects();
    for (int i = 0; i < objects.size(); ++i)
        // The class is final: its type names it.
        if (objects[i] && typeid(*objects[i]) == typeid(EffectGalleryObjectDrawer) &&
            static_cast<const EffectGalleryObjectDrawer*>(objects[i])->holdsExactly(current))
            return i;
    return -1;
}

int EffectsGalleryController::indexOfCurrentStyle() {
    // Compared with the document's effects as they are: no style is built for the comparison.
    const QList<EffectRef> current = currentEffects();
    const QList<EffectDrawerRef> all = items();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->holdsExactly(current))
            return i;
    return -1;
}

bool EffectsGalleryController::addCurrentStyle() {
    const EffectDrawerRef current = currentStyle();
    // An empty combination has to be refused here, before either way of keeping it below.
    if (current->styleListOfEffects().isEmpty() || indexOfCurrentStyle() >= 0)
        return false;
    GalleryManager& manager = galleryManager();
    // The temporary item of this combination, when there is one, is the style kept.
    for (const GalleryItemRef& item : manager.tempGalleryItems())
        if (const auto* drawer =
                dynamic_cast<const EffectGalleryObjectDrawer*>(item->drawableObject().get());
            drawer && drawer->isEqualTo(*current)) {
            // Locking in the existing item avoids a second item for the same combination.
            manager.lockInItem(item);
            return true;
        }
    const GalleryItemRef item = GalleryItem::galleryItemWithDrawableObject(current);
    item->setIsUserCreated(true);
    manager.addGalleryItem(item);
    return true;
}

void EffectsGalleryController::removeItem(int index) {
    const QList<EffectDrawerRef> kept = items();
    if (index < 0 || index >= kept.size())
        return;
    GalleryManager& manager = galleryManager();
    // The manager's content can also hold new items, which items() leaves out, so the index cannot
    // be used on it directly. The item is found by its drawer's identity instead, and the loop
    // ends right after the removal because the list has changed.
    for (const GalleryItemRef& item : manager.content())
        if (item->drawableObject() == kept[index]) {
            manager.removeItem(item);
            return;
        }
}

void EffectsGalleryController::resetDefaultGalleryItems(const QList<EffectDrawerRef>& drawers) {
    QList<GalleryItemRef> items;
    for (const EffectDrawerRef& drawer : drawers)
        items.append(GalleryItem::galleryItemWithDrawableObject(drawer));
    galleryManager().resetDefaultGalleryItems(items);
}
