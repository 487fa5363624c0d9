#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CutoutStyle;
class QMimeData;
class ShapeGraphic;
class GalleryCollectionView;
class GalleryManager;

// Which items a gallery shows: every one ("TRUEPREDICATE") or those of one tool type
// ("(graphic.toolType == %ld) ", with its trailing space). A text of any other form shows
// nothing.
struct GalleryPredicate {
    static GalleryPredicate fromFormat(const QString& format);
    static QString formatForToolType(qint64 toolType);
    static QString truePredicate() { return QStringLiteral("TRUEPREDICATE"); }
    bool matches(const GalleryItem& item) const;

    enum class Kind { All, ToolType, Nothing } kind = Kind::All;
    qint64 toolType = 0;
};

// What a gallery asks of its owner (the tool controller for the quick styles): where its items
// are kept, which style is current, what a clicked style does, and what the views show of the
// tool in use.
class GalleryManagerDelegate {
public:
    virtual ~GalleryManagerDelegate() = default;
    virtual QList<GalleryItemRef> loadGallery() = 0;
    virtual void saveGallery(const QList<GalleryItemRef>& items) = 0;
    // A new object carrying the current style (the gallery keeps it as it is, so a fresh copy with
    // its own identity); none when that style may not become an item.
    virtual std::shared_ptr<ShapeGraphic> newItemForGallery() = 0;
    virtual std::shared_ptr<ShapeGraphic> currentObject() = 0;
    virtual void syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>& object) = 0;
    // A gallery of objects that are no annotations (the effect styles) answers these instead of
    // `currentObject`, `newItemForGallery` and `syncPropertiesToObject`: its objects answer
    // `GalleryDrawableObject`, and `currentObject` gives none.
    virtual Platform::ObjectRef currentDrawableObject() { return {}; }
    virtual Platform::ObjectRef newDrawableObjectForGallery() { return {}; }
    virtual void syncPropertiesToDrawableObject(const Platform::ObjectRef& object) { (void)object; }
    // Where among `objects` (null for items holding none) the current style is, -1 for nowhere,
    // found without making an object of it; none when the delegate cannot tell, and then
    // `currentDrawableObject` is made and compared.
    virtual std::optional<int>
    indexOfCurrentDrawableObject(const QList<const GalleryDrawableObject*>& objects) {
        (void)objects;
        return std::nullopt;
    }
    virtual bool objectIsDraggableToCanvas(const GalleryItem& item) {
        return item.isDraggableToCanvas();
    }
    virtual QString predicate() = 0;
    // Told whenever one of the delegate's gallery-relevant values changes (the tool type).
    virtual Platform::ObserverToken observeGalleryKeys(std::function<void()> changed) {
        (void)changed;
        return {};
    }
    // None: the delegate cannot tell, and then no temporary item is ever made.
    virtual std::optional<bool> determineIfDocumentIsCurrentlyUndoing() { return std::nullopt; }

    // For the views.
    virtual bool isOnFavoritesTool() const { return false; }
    virtual bool allowsQuickStyleReset() const { return true; }
    virtual bool currentToolCanBeFavorited() const { return true; }
    // The full name of the tool that handles the object, for a favourite's tooltip.
    virtual QString toolNameForObject(const ShapeGraphic& object) {
        (void)object;
        return {};
    }
    // "Reset Default Quick Styles".
    virtual void restoreDefaultGallery() {}
    virtual void clearCanvasSelection() {}
    // The gallery panel bound its manager to the delegate (none when the panel goes).
    virtual void setGalleryManager(GalleryManager* manager) { (void)manager; }
    // The Cut Out tool's panel chose one of the built-in styles: the tool takes it and the
    // canvas starts a cut in its direction.
    virtual void cutoutStyleSelected(const std::shared_ptr<CutoutStyle>& style) { (void)style; }
    // The stamp gallery chose a stamp: it becomes the Stamp tool's stamp and that of the
    // selected stamps.
    virtual void syncStampPropertiesToGraphic(const std::shared_ptr<ShapeGraphic>& stamp) {
        (void)stamp;
    }
};

// The model and controller of one gallery of quick styles: all its items, the part of them the
// view shows (by the delegate's predicate, in list order), the one selected, the temporary item
// that mirrors a style not kept yet, clicks, reordering and drags of a style onto the canvas.
// Main thread only.
class GalleryManager {
public:
    static constexpr const char* kRedrawSplitViewNotification = "kRedrawSplitViewNotification";
    static constexpr const char* kToolSearchResultsNotification =
        "toolSearchResultsChangedNotification";
    static constexpr const char* kToolSearchResultsCountKey = "toolSearchResultsCount";
    static constexpr const char* kRearrangedForStepToolKey = "RearrangedForStepTool";
    static constexpr const char* kDragType = "CollectionViewDrag";
    static constexpr int kDragThreshold = 5;

    GalleryManager();
    virtual ~GalleryManager();
    GalleryManager(const GalleryManager&) = delete;
    GalleryManager& operator=(const GalleryManager&) = delete;

    // Reads the list at once when bound (and again on every change of delegate and on the theme
    // manager's "kReloadGalleryItems").
    void setDelegate(GalleryManagerDelegate* delegate);
    GalleryManagerDelegate* delegate() const { return m_delegate; }
    void setCollectionView(GalleryCollectionView* view) { m_collectionView = view; }
    GalleryCollectionView* collectionView() const { return m_collectionView; }

    const QList<GalleryItemRef>& content() const { return m_content; }
    virtual QList<GalleryItemRef> arrangedObjects();
    // The arranged items in sections, one after the other; a section after the first has a
    // full-width header with its title above its items.
    virtual int numberOfSections() { return 1; }
    virtual int itemsInSection(int section) {
        return section == 0 ? int(arrangedObjects().size()) : 0;
    }
    virtual QString titleOfSection(int section) {
        (void)section;
        return {};
    }
    int selectionIndex() const { return m_selection; }
    void setSelectionIndex(int index);
    GalleryItemRef currentItem();
    const QList<GalleryItemRef>& tempGalleryItems() const { return m_tempGalleryItems; }
    bool galleryHasLoaded() const { return m_galleryHasLoaded; }

    virtual void readGalleryFromDisk();
    void refresh();
    void disableUpdates() { m_shouldUpdate = false; }
    void enableUpdates();
    // The arranged position of the first item whose style equals the object's; -1 for none.
    int indexOfDocumentObject(const ShapeGraphic& object);
    int indexOfDrawableObject(const Platform::ObjectRef& object);
    // The delegate's own answer of where the current style is, when it gives one.
    std::optional<int> indexOfCurrentDrawableObjectByDelegate();
    virtual QList<GalleryItemRef> currentObjects();
    virtual QString predicate();

    // The temporary item follows an unmatched current style; run after every style change.
    virtual void propertyChanged();
    virtual bool supportsGhosty() const { return true; }
    virtual QList<GalleryItemRef> listOfGhosties();

    void addGalleryItem(const GalleryItemRef& item);
    void newItem();
    void lockInItem(const GalleryItemRef& item);
    void lockInCurrentTempItem();
    void resetDefaultGalleryItems(const QList<GalleryItemRef>& items);
    virtual void removeItem(const GalleryItemRef& item);
    virtual void saveGallery();

    virtual void itemClicked(const GalleryItemRef& item);
    void selectGalleryItem(const GalleryItemRef& item);
    void selectItem(const GalleryItemRef& item);
    // A drop inside the gallery before the arranged index (the count: after the last).
    virtual void moveObjectToArrangedObjectIndex(const GalleryItemRef& item, int index);
    virtual void unfavoriteItemMatching(const GalleryItemRef& item);
    // Star and menu: flips the mark, tells the favourite store, and saves.
    void toggleFavorite(const GalleryItemRef& item);

    // Dragging: the data of a drag of the arranged item (the gallery's own id and, for styles
    // that may go onto the canvas, the objects the canvas takes); none for no item.
    virtual QMimeData* mimeDataForDrag(int arrangedIndex);
    // The item a drop inside this gallery carries: only a drag that started in this gallery
    // (`fromThisGallery`) with an id this manager gave out and whose item still exists.
    GalleryItemRef itemForDrop(const QMimeData* data, bool fromThisGallery) const;
    static QString dragMimeType();

    bool refreshOnSelection() const { return true; }
    // The panel's search field changed (galleries that search).
    virtual void searchWithString(const QString& text) { (void)text; }
    // A double-click on an item.
    virtual void itemDoubleClicked(const GalleryItemRef& item) { (void)item; }
    // The context menu's "Edit Search Terms...".
    virtual void editSearchTermsForGalleryItem(const GalleryItemRef& item) { (void)item; }

    // Where favourites are kept: adds the item, or removes its equal; answers whether it was
    // added. Installed by the owner of the favourites.
    using FavoriteToggle = std::function<bool(const GalleryItemRef& item)>;
    static void setFavoriteToggle(FavoriteToggle toggle);
    // Whether an equal item is among the favourites; installed with the toggle, NO without.
    using FavoriteQuery = std::function<bool(const GalleryItem& item)>;
    static void setFavoriteQuery(FavoriteQuery query);
    static bool isKeptAsFavorite(const GalleryItem& item);

protected:
    virtual void addObject(const GalleryItemRef& item);
    virtual GalleryItemRef
    createGalleryItemWithGraphic(const std::shared_ptr<ShapeGraphic>& object);
    void rearrange();
    void reloadView();
    void postRedraw();
    void runStepToolUpgrade();

    QList<GalleryItemRef> m_content;
    QList<GalleryItemRef> m_arranged;
    QList<GalleryItemRef> m_tempGalleryItems;
    int m_selection = -1;
    GalleryManagerDelegate* m_delegate = nullptr;
    GalleryCollectionView* m_collectionView = nullptr;
    GalleryPredicate m_predicate;
    bool m_galleryHasLoaded = false;
    bool m_shouldUpdate = true;
    bool m_shouldScrollToTemp = false;

private:
    // The arranged position of the delegate's current style (annotation or drawable object);
    // none when the delegate has no current style.
    std::optional<int> indexOfCurrentStyle();
    // A fresh copy of the current style as the temporary item's object, or the object for it.
    void setTemporaryObject(const GalleryItemRef& item,
                            const std::shared_ptr<ShapeGraphic>& graphic,
                            const Platform::ObjectRef& drawable);

    Platform::ObserverToken m_keysObservation;
    Platform::ObserverToken m_reloadObservation;
    // Drag ids: a counter, each id naming its item weakly.
    mutable QHash<quint64, std::weak_ptr<GalleryItem>> m_dragRegistry;
    quint64 m_nextDragId = 1;
};
