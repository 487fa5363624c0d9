#pragma once

#include "QuorbitEditor/Effects/EffectStyles.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QList>
#include <QVariant>

class EffectsController;

// The effect styles of the effects panel, as the gallery manager's delegate: kept under
// "EffectGalleryItems" in the editor's defaults (one archived gallery item holding a style's
// drawer each), matched against the document's effects, applied when chosen. The manager's
// temporary item mirrors a combination no style holds. Main thread.
class EffectsGalleryController : public GalleryManagerDelegate {
public:
    static constexpr const char* kEffectGalleryItemsKey = "EffectGalleryItems";
    explicit EffectsGalleryController(EffectsController* effectsController);
    ~EffectsGalleryController() override;

    // The built-in styles as the key's registered default.
    static void registerDefaults();
    static QVariantList archivedGalleryItemsForGraphics(const QList<EffectDrawerRef>& drawers);
    // The stored styles, read as outside input: a value that is not a list of data gives the
    // built-in styles; an entry that does not decode, names another class, or whose canvas is
    // unusable is skipped; each refusal is logged.
    static QList<EffectDrawerRef> itemsFromStoredValue(const QVariant& value);

    // The manager of the styles, bound to this delegate at the first use.
    GalleryManager& galleryManager();
    // After the document's effects or their settings changed: the manager's temporary item
    // follows a combination no style holds, and goes once a kept style holds the combination.
    void propertyChanged();
    // The kept styles in order (the temporary item is not among them).
    QList<EffectDrawerRef> items();
    // A style of the document's effects as they are now.
    EffectDrawerRef currentStyle() const;
    // Applies exactly the style's effects to the document (none removes all).
    void syncPropertiesToObject(const EffectDrawerRef& drawer);
    // The kept style matching the document's effects; -1 for none.
    int indexOfCurrentStyle();
    // Keeps the document's combination as a new style, at the end; false when it is empty or
    // kept already.
    bool addCurrentStyle();
    void removeItem(int index);
    // Every stored style, the person's own too, replaced by the built-in ones, and stored.
    void resetDefaultGalleryItems(const QList<EffectDrawerRef>& items);

    // The delegate's side.
    QList<GalleryItemRef> loadGallery() override;
    // The kept styles only: a combination not kept is not stored.
    void saveGallery(const QList<GalleryItemRef>& items) override;
    std::shared_ptr<ShapeGraphic> newItemForGallery() override { return nullptr; }
    std::shared_ptr<ShapeGraphic> currentObject() override { return nullptr; }
    void syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>&) override {}
    Platform::ObjectRef currentDrawableObject() override;
    // None for a document without effects: that is no style to keep.
    Platform::ObjectRef newDrawableObjectForGallery() override;
    void syncPropertiesToDrawableObject(const Platform::ObjectRef& object) override;
    // The document's effects compared with each style as they are: no style is built for them.
    std::optional<int>
    indexOfCurrentDrawableObject(const QList<const GalleryDrawableObject*>& objects) override;
    QString predicate() override { return GalleryPredicate::truePredicate(); }
    // Never undoing, as far as the styles go.
    std::optional<bool> determineIfDocumentIsCurrentlyUndoing() override;
    bool currentToolCanBeFavorited() const override { return false; }
    void restoreDefaultGallery() override;

private:
    // The effects the document carries now.
    QList<EffectRef> currentEffects() const;

    EffectsController* m_effectsController;
    GalleryManager m_manager;
    bool m_bound = false;
    // The style `currentDrawableObject` last built, until the change that asked for it ends.
    EffectDrawerRef m_lastCurrentStyle;
};
