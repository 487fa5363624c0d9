#pragma once

#include "QuorbitEditor/Effects/EffectStyles.h"

#include <QList>
#include <QVariant>

class EffectsController;

// The effect styles of the effects panel: kept under "EffectGalleryItems" in the editor's
// defaults (one archived style each), matched against the document's effects, applied when
// chosen. Main thread.
class EffectsGalleryController {
public:
    static constexpr const char* kEffectGalleryItemsKey = "EffectGalleryItems";
    explicit EffectsGalleryController(EffectsController* effectsController);

    // The built-in styles as the key's registered default.
    static void registerDefaults();
    static QVariantList archivedGalleryItemsForGraphics(const QList<EffectDrawerRef>& drawers);
    // The stored styles, read as outside input: a value that is not a list of data gives the
    // built-in styles; an entry that does not decode, names another class, or whose canvas is
    // unusable is skipped; each refusal is logged.
    static QList<EffectDrawerRef> itemsFromStoredValue(const QVariant& value);

    QList<EffectDrawerRef> loadGallery();
    void saveGallery(const QList<EffectDrawerRef>& items);
    // The stored styles, read once and then kept with every change.
    const QList<EffectDrawerRef>& items();
    // A style of the document's effects as they are now.
    EffectDrawerRef newItemForGallery() const;
    // Applies exactly the style's effects to the document (none removes all).
    void syncPropertiesToObject(const EffectDrawerRef& drawer);
    // The stored style matching the document's effects; -1 for none.
    int indexOfCurrentStyle();
    // Keeps the document's combination as a new style, at the end; false when it is empty or
    // kept already.
    bool addCurrentStyle();
    void removeItem(int index);
    // Every stored style, the person's own too, replaced by the built-in ones, and stored.
    void resetDefaultGalleryItems(const QList<EffectDrawerRef>& items);

private:
    EffectsController* m_effectsController;
    QList<EffectDrawerRef> m_items;
    bool m_loaded = false;
};
