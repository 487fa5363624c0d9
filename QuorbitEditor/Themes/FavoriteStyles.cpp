/*
 * Keeps the favourite tool styles and stamps in one list, archived as a theme file in the shared
 * folder, and presents that list as a gallery. The store reads the archive when it is built and
 * offers itself to the themes and galleries through callbacks; toggling or moving a style changes
 * the list and saves it. The gallery holds no list of its own: it passes changes to the store,
 * copies the selected index back and reloads its view. That index is stored apart from the
 * archive, in the user defaults, so it is checked against the list on loading.
 */
#include "QuorbitEditor/Themes/FavoriteStyles.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Stamps/StampGalleryItem.h"
#include "QuorbitEditor/Themes/ToolTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

const char* const kRefreshPropertiesPanel = "refreshPropertiesPanel";

void count(const char* event) {
    DataCollector::sharedDataCollector().incrementKey(QString::fromLatin1(event),
                                                      QStringLiteral("Editor"));
}

} // namespace

// Built on the first call and kept for the life of the process, because the callbacks registered
// here hold a plain pointer to it. They are installed inside the static's initialiser, so this
// happens once, after the list has been read.
FavoriteStylesManager& FavoriteStylesManager::shared() {
    static FavoriteStylesManager* manager = [] {
        auto* made =
            new FavoriteStylesManager(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                                          .filePath(QString::fromLatin1(kFileName)));
        ToolTheme::setFavoritesSource([made] { return made->favoriteStyles(); });
        GalleryManager::setFavoriteToggle(
            [made](const GalleryItemRef& item) { return made->toggleFavoriteStyle(item); });
        GalleryManager::setFavoriteQuery(
            [made](const GalleryItem& item) { return made->isFavorite(item); });
        return made;
    }();
    return *manager;
}

FavoriteStylesManager::FavoriteStylesManager(const QString& file) : m_file(file) {
    // Both classes are registered before the archive is opened, as reading it may have to create
    // objects of either.
    ToolTheme::registerArchiveClass();
    StampGalleryItem::registerArchiveClass();
    QString why;
    if (QFile::exists(file))
        m_theme = ToolTheme::unarchiveThemeAtPath(
            file, &why, {QString::fromLatin1(StampGalleryItem::kArchivedClassName)});
    // There is no theme either because the file does not exist or because it could not be read.
    // Just the second case has a reason to log; both go on with an empty theme.
    if (!m_theme) {
        if (!why.isEmpty())
            Platform::log(QStringLiteral("The favourite styles in %@ were not read: %@"), file,
                          why);
        m_theme = std::make_shared<ToolTheme>(QStringLiteral("Favorites"), true);
    }
    for (const GalleryItemRef& item : m_theme->toolStyles()) {
        if (const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item)) {
            // A stamp is kept by its file; one whose file has gone leaves the list (the next
            // save writes it without), one without a path was logged as it was read.
            if (stamp->filePathOnDisk().isEmpty())
                continue;
            if (!QFileInfo::exists(stamp->filePathOnDisk())) {
                Platform::log(
                    QStringLiteral("The favourite stamp %@ no longer exists and was removed"),
                    stamp->filePathOnDisk());
                count("Favorites Tool Style Removed");
                continue;
            }
            // Called for its effect on the stamp and not for its result. It has to come before the
            // check below, which drops items that have no document object.
            stamp->stampGraphic();
        }
        if (item && item->docObject())
            m_favorites.append(item);
    }
    // A stored index past the list (another run's longer list, a damaged preference) selects
    // nothing.
    const qint64 stored = Platform::UserDefaults::standardUserDefaults().integerForKey(
        QString::fromLatin1(kLastSelectedStyleKey));
    // Compared at full width before narrowing, so a huge stored number cannot wrap round into a
    // valid index.
    if (stored >= 0 && stored < m_favorites.size())
        m_selected = int(stored);
}

FavoriteStylesManager::~FavoriteStylesManager() = default;

// Finds the first entry that equals the item by content, so a separate object with the same style
// counts as the same favourite. Entries are used unchecked, which holds because loading and
// toggling both keep null items out.
int FavoriteStylesManager::indexOfEqual(const GalleryItem& item) const {
    for (int i = 0; i < m_favorites.size(); ++i)
        if (m_favorites[i]->isEqualToGalleryItem(item))
            return i;
    return -1;
}

bool FavoriteStylesManager::isFavorite(const GalleryItem& item) const {
    return indexOfEqual(item) >= 0;
}

// Expects a non-null item that is not in the list yet; the toggle sees to both. A "new" item at
// the end keeps its place: adding C to A, B, New gives A, B, C, New.
void FavoriteStylesManager::add(const GalleryItemRef& item) {
    item->setIsFavorite(true);
    // The Favorites tool places a stamp through its canvas object.
    if (const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item))
        stamp->stampGraphic();
    if (!m_favorites.isEmpty() && m_favorites.last()->isNewGalleryItem())
        m_favorites.insert(m_favorites.size() - 1, item);
    else
        m_favorites.append(item);
    count("Favorites Tool Style Added");
}

bool FavoriteStylesManager::remove(const GalleryItem& item) {
    const int index = indexOfEqual(item);
    if (index < 0)
        return false;
    // The selected item is remembered by pointer, since its index may shift. With A, B, C and C
    // selected at 2, removing A moves the selection to 1; removing C itself leaves -1, nothing
    // selected.
    const GalleryItemRef selected = selectedItem();
    m_favorites.removeAt(index);
    m_selected = selected ? int(m_favorites.indexOf(selected)) : -1;
    count("Favorites Tool Style Removed");
    return true;
}

// Returns true when the item is a favourite afterwards. Removal is tried first and its result
// decides whether to add, so an equal item is not listed twice. A null item changes and saves
// nothing.
bool FavoriteStylesManager::toggleFavoriteStyle(const GalleryItemRef& item) {
    if (!item)
        return false;
    const bool removed = remove(*item);
    if (!removed)
        add(item);
    saveFavorites();
    return !removed;
}

void FavoriteStylesManager::moveStyle(const GalleryItemRef& item, int target) {
    const int index = item ? indexOfEqual(*item) : -1;
    if (index < 0)
        return;
    // The target is a gap in the list as it stands before the item is taken out, so it drops by
    // one when the item comes from before it. Moving A to 3 in A, B, C, D inserts at 2 and gives
    // B, C, A, D; a target of 4 puts it last.
    if (index < target)
        --target;
    if (target >= 0 && target < m_favorites.size()) {
        const GalleryItemRef selected = selectedItem();
        const GalleryItemRef last = m_favorites.last();
        const GalleryItemRef moving = m_favorites.takeAt(index);
        m_favorites.insert(target, moving);
        // A "new" item that was last returns to the end, whether it was moved itself or another
        // style was dropped behind it.
        if (last && last->isNewGalleryItem()) {
            m_favorites.removeOne(last);
            m_favorites.append(last);
        }
        if (selected)
            setSelectedItemIndex(int(m_favorites.indexOf(selected)));
    }
    saveFavorites();
}

GalleryItemRef FavoriteStylesManager::selectedItem() const {
    return m_selected >= 0 && m_selected < m_favorites.size() ? m_favorites[m_selected] : nullptr;
}

// An index outside the list is ignored and the earlier selection stays, so passing -1 does not
// clear it. A valid index is also written to the user defaults for the next run.
void FavoriteStylesManager::setSelectedItemIndex(int index) {
    if (index < 0 || index >= m_favorites.size())
        return;
    m_selected = index;
    Platform::UserDefaults::standardUserDefaults().setInteger(
        index, QString::fromLatin1(kLastSelectedStyleKey));
}

void FavoriteStylesManager::saveFavorites() {
    // The snapshot is archived here, on the main thread; the writer only writes its bytes.
    m_theme->setToolStyles(m_favorites);
    m_writer.write(m_file, m_theme->archivedData());
}

// The gallery.

FavoritesGalleryManager::FavoritesGalleryManager(FavoriteStylesManager& favorites)
    : m_favorites(favorites) {}

// The first call that finds a selected favourite also clicks it, through the base class, so this
// class's own click handling does not run. The flag is set beforehand so that a click leading back
// here cannot repeat it; while nothing is selected, later calls try again.
QList<GalleryItemRef> FavoritesGalleryManager::arrangedObjects() {
    if (!m_initialItemSelected)
        if (const GalleryItemRef selected = m_favorites.selectedItem()) {
            m_initialItemSelected = true;
            GalleryManager::itemClicked(selected);
        }
    return m_favorites.favoriteStyles();
}

QList<GalleryItemRef> FavoritesGalleryManager::currentObjects() {
    return m_favorites.favoriteStyles();
}

// The store's index is the one that counts; the gallery's copy is refreshed from it after each
// change to the list, before the view is drawn again.
void FavoritesGalleryManager::copySelection() {
    m_selection = m_favorites.selectedItemIndex();
    reloadView();
}

void FavoritesGalleryManager::styleSync() {
    if (const GalleryItemRef selected = m_favorites.selectedItem()) {
        selectGalleryItem(selected);
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kRefreshPropertiesPanel));
    }
}

void FavoritesGalleryManager::readGalleryFromDisk() {
    GalleryManager::readGalleryFromDisk();
    if (const GalleryItemRef selected = m_favorites.selectedItem())
        GalleryManager::itemClicked(selected);
}

// Adding and removing share the store's toggle, so the list's present content decides which of the
// two takes place.
void FavoritesGalleryManager::addObject(const GalleryItemRef& item) {
    if (!item)
        return;
    m_favorites.toggleFavoriteStyle(item);
    copySelection();
}

void FavoritesGalleryManager::removeItem(const GalleryItemRef& item) {
    if (!item)
        return;
    m_favorites.toggleFavoriteStyle(item);
    styleSync();
    copySelection();
}

void FavoritesGalleryManager::unfavoriteItemMatching(const GalleryItemRef& item) {
    GalleryManager::unfavoriteItemMatching(item);
    styleSync();
    copySelection();
}

void FavoritesGalleryManager::moveObjectToArrangedObjectIndex(const GalleryItemRef& item,
                                                              int index) {
    if (!item)
        return;
    m_favorites.moveStyle(item, index);
    copySelection();
}

// Looking at the last entry is enough because adding and moving both keep a "new" item at the end.
QList<GalleryItemRef> FavoritesGalleryManager::listOfGhosties() {
    const auto& favourites = m_favorites.favoriteStyles();
    if (!favourites.isEmpty() && favourites.last()->isNewGalleryItem())
        return {favourites.last()};
    return {};
}

void FavoritesGalleryManager::saveGallery() {
    // Favourites are kept by their own store; the current theme's styles stay as they are.
}

void FavoritesGalleryManager::propertyChanged() {
    if (m_ignorePropertyChanges)
        return;
    GalleryManager::propertyChanged();
    // The gallery's index goes to the store first, as copySelection() then reads it back; the
    // other way round, the store's older index would replace it.
    if (m_selection >= 0)
        m_favorites.setSelectedItemIndex(m_selection);
    copySelection();
    m_favorites.saveFavorites();
}

void FavoritesGalleryManager::itemClicked(const GalleryItemRef& item) {
    if (!item || !item->docObject())
        return;
    // Set before anything else, because selecting the item and refreshing the panel can report
    // property changes, which would otherwise save the favourites on a mere click.
    m_ignorePropertyChanges = true;
    m_selection = indexOfDocumentObject(*item->docObject());
    // An item that is not in the list gives a negative index here, and the store keeps its
    // previous selection.
    if (m_selection >= 0)
        m_favorites.setSelectedItemIndex(m_selection);
    selectGalleryItem(item);
    if (m_delegate)
        m_delegate->clearCanvasSelection();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kRefreshPropertiesPanel));
    reloadView();
    // Changes the click itself causes in this pass of the main loop are not the user's.
    std::weak_ptr<bool> alive = m_alive;
    // A zero timer fires once control is back in the event loop, after the changes made directly
    // by this click. The gallery may be gone by then, so the weak pointer is checked before the
    // member is touched.
    QTimer::singleShot(0, [this, alive] {
        if (alive.lock())
            m_ignorePropertyChanges = false;
    });
}
