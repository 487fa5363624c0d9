#pragma once

#include "QuorbitEditor/Galleries/GalleryManager.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QList>
#include <QString>

#include <memory>

// The favourite quick styles of every tool, in one ordered list the user arranges, with the one
// chosen in the Favorites tool's gallery. Stored as a theme named "Favorites" in the file
// "FavoriteStyles" of the shared folder, written off the main thread from a snapshot. Two
// entries are the same style when their objects compare equal.
class FavoriteStylesManager {
public:
    static constexpr const char* kFileName = "FavoriteStyles";
    static constexpr const char* kLastSelectedStyleKey = "lastSelectedFavoriteStyleKey";

    // The editor's list, over the shared folder, made on first use.
    static FavoriteStylesManager& shared();
    // A list kept in `file` (tests); reads it at once.
    explicit FavoriteStylesManager(const QString& file);
    ~FavoriteStylesManager();

    const QList<GalleryItemRef>& favoriteStyles() const { return m_favorites; }
    bool isFavorite(const GalleryItem& item) const;
    // Removes the equal entry, or adds the item; saves. True when it was added.
    bool toggleFavoriteStyle(const GalleryItemRef& item);
    // A drop before `index`; a temporary item last stays last. Saves, also when nothing moved.
    void moveStyle(const GalleryItemRef& item, int index);
    GalleryItemRef selectedItem() const;
    int selectedItemIndex() const { return m_selected; }
    // Selects and stores the index when it names an entry; otherwise nothing changes.
    void setSelectedItemIndex(int index);
    void saveFavorites();
    void waitUntilSaved() { m_writer.waitUntilWritten(); }
    QString favoritesFile() const { return m_file; }
    const ToolThemeRef& favoriteStylesTheme() const { return m_theme; }

private:
    void add(const GalleryItemRef& item);
    bool remove(const GalleryItem& item);
    int indexOfEqual(const GalleryItem& item) const;

    QString m_file;
    ToolThemeRef m_theme;
    QList<GalleryItemRef> m_favorites;
    int m_selected = -1;
    ThemeWriter m_writer;
};

// The gallery of the Favorites tool: the shared favourites in place of a list of its own; a click
// chooses the favourite the tool draws with.
class FavoritesGalleryManager : public GalleryManager {
public:
    explicit FavoritesGalleryManager(
        FavoriteStylesManager& favorites = FavoriteStylesManager::shared());

    QList<GalleryItemRef> arrangedObjects() override;
    QList<GalleryItemRef> currentObjects() override;
    void readGalleryFromDisk() override;
    void propertyChanged() override;
    QList<GalleryItemRef> listOfGhosties() override;
    void saveGallery() override;
    void itemClicked(const GalleryItemRef& item) override;
    void moveObjectToArrangedObjectIndex(const GalleryItemRef& item, int index) override;
    void unfavoriteItemMatching(const GalleryItemRef& item) override;
    void removeItem(const GalleryItemRef& item) override;
    bool ignoresPropertyChanges() const { return m_ignorePropertyChanges; }

protected:
    void addObject(const GalleryItemRef& item) override;

private:
    void styleSync();
    void copySelection();

    FavoriteStylesManager& m_favorites;
    bool m_initialItemSelected = false;
    bool m_ignorePropertyChanges = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
