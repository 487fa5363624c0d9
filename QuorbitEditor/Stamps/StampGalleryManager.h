#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"
#include "QuorbitEditor/Stamps/StampFolders.h"
#include "QuorbitEditor/Stamps/StampGalleryItem.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>

#include <atomic>
#include <functional>

class CustomStampKeywords;
class QCollator;

namespace Platform {
class DispatchQueue;
}

// The stamp gallery: the stamp files of the built-in library and of the user's folder, one
// category (folder) shown at a time, and a search over every stamp's terms whose results come
// in two sections, the shown category's first and the other categories' below a header.
// Listing the shown category runs on the main thread; the walk of both libraries for search
// runs on a serial queue and hands a finished list to the main thread, where it replaces the
// one before (a later load makes an earlier one's list stale, and it is dropped).
class StampGalleryManager : public GalleryManager {
public:
    static constexpr const char* kStampSubpathKey = "stampSubpath";
    static constexpr const char* kStampsMovedKey = "stampsMovedToGroupContainersKey";
    static constexpr const char* kImportedNotification = "VistrelCustomStampsImportedNotification";
    static constexpr const char* kLoadQueueLabel = "com.korvane.vistrel.loadStamps";
    static constexpr int kMaxKeywordLoads = 8;
    static constexpr int kHeaderHeight = 20;

    explicit StampGalleryManager(StampFolders folders = StampFolders::standard(),
                                 CustomStampKeywords* keywords = nullptr);
    ~StampGalleryManager() override;

    const StampFolders& folders() const { return m_folders; }
    CustomStampKeywords& keywordStore() const;

    // Makes "Custom.localized" in the group folder and, once, copies the stamps an older
    // version kept below the user's data folder into it; whether the folder exists after.
    static bool createCustomStampsPathIfDoesntExist(const StampFolders& folders,
                                                    const QString& oldDataFolder);
    static bool createCustomStampsPathIfDoesntExist();

    // The folder listing of one folder into `list` (folder tiles, then stamps, then the
    // stamps of the language folder), in Finder order.
    void addStampsAtBasePath(const QString& folder, const QString& subpath,
                             QList<StampGalleryItemRef>& list) const;
    static QString languageFolderName();
    // Finder order: case-insensitive by the locale, numbers by value.
    static int finderCompare(const QString& a, const QString& b, const QCollator& collator);

    QString stampSubpath() const { return m_stampSubpath; }
    QString storedStampSubpath() const;
    void setStampSubpath(const QString& subpath);
    const QList<StampGalleryItemRef>& currentFolderContents() const {
        return m_currentFolderContents;
    }
    const QList<StampGalleryItemRef>& allStamps() const { return m_allStamps; }

    // Starts the background walk of both libraries; `done` runs on the main thread once its
    // list is in place (tests wait on it).
    void loadAllStamps(std::function<void()> done = {});
    int loadGeneration() const { return m_generation; }
    bool allStampsLoaded() const { return m_loadedGeneration == m_generation; }

    // The category menu: the built-in root, then every category of both roots indented by depth.
    struct MenuEntry {
        QString title;
        QString folder;
        int indentation = 0;
    };
    QList<MenuEntry> popupArrayForStamps() const;
    // Opens the category of a menu entry's folder and clicks its first stamp.
    void clickedPathCell(const QString& folder);
    void selectFirstStamp();

    QString searchString() const { return m_searchString; }
    void searchWithString(const QString& text) override;
    bool shouldShowOtherCategories();
    QList<StampGalleryItemRef> currentSearchResults() const { return m_currentSearchResults; }
    QList<StampGalleryItemRef> otherSearchResults() const { return m_otherSearchResults; }
    int numberOfSections() override;
    int itemsInSection(int section) override;
    // "Other Categories" above the second section.
    QString titleOfSection(int section) override;

    // The twin of an item in the other list (same file); none for a custom stamp.
    StampGalleryItemRef matchingStampInOtherArray(const StampGalleryItemRef& item) const;
    // Gives the item (and its twin) the terms, lower-cased.
    void saveSearchTerms(const StampGalleryItemRef& item, const QStringList& terms);
    // "Edit Search Terms...": the panel opens its editor through this.
    using KeywordEditorOpener = std::function<void(const StampGalleryItemRef& item)>;
    void setKeywordEditorOpener(KeywordEditorOpener opener) {
        m_keywordEditorOpener = std::move(opener);
    }
    void editSearchTermsForGalleryItem(const GalleryItemRef& item) override;

    // Told whenever the category menu must be built again (an import, a folder deleted).
    void setMenuChanged(std::function<void()> changed) { m_menuChanged = std::move(changed); }
    void newCustomStampsAdded();

    // Gallery overrides.
    QList<GalleryItemRef> arrangedObjects() override;
    void readGalleryFromDisk() override;
    void itemClicked(const GalleryItemRef& item) override;
    void itemDoubleClicked(const GalleryItemRef& item) override;
    void propertyChanged() override {}
    bool supportsGhosty() const override { return false; }
    void moveObjectToArrangedObjectIndex(const GalleryItemRef&, int) override {}
    void removeItem(const GalleryItemRef& item) override;
    void saveGallery() override {}
    QMimeData* mimeDataForDrag(int arrangedIndex) override;

private:
    void markFavorites(const QList<StampGalleryItemRef>& items);
    void loadStampsWithContentPath(const QString& folder);
    void loadStampsInFolder(const QString& folder, const QString& subpath,
                            QList<StampGalleryItemRef>& list) const;
    void addDirectoryItem(const QString& base, const QString& subpath, const QString& name,
                          QList<StampGalleryItemRef>& list) const;
    void addStampAtPath(const QString& path, const QString& subpath,
                        QList<StampGalleryItemRef>& list) const;
    bool checkStampIsValidImage(const QString& path) const;
    void addMenuEntries(QList<MenuEntry>& entries, const QString& folder, int level) const;
    void arrange();
    void postCount(int count);
    QList<StampGalleryItemRef> searchMatches(const QList<StampGalleryItemRef>& items);
    // The last matches of one list: a text that extends the one they were found for can only
    // match fewer, so a keystroke typed on narrows them instead of asking every stamp again,
    // as long as neither the list, the terms nor the user's store changed since.
    struct SearchMemo {
        QString text;
        quint64 inputs = 0;
        quint64 revision = 0;
        bool valid = false;
        QList<StampGalleryItemRef> matches;
    };
    SearchMemo m_currentMemo;
    SearchMemo m_allMemo;
    // Counts changes of the lists and of terms written elsewhere than the user's store.
    quint64 m_searchInputs = 0;

    StampFolders m_folders;
    CustomStampKeywords* m_keywords = nullptr;
    QString m_stampSubpath;
    QList<StampGalleryItemRef> m_currentFolderContents;
    QList<StampGalleryItemRef> m_allStamps;
    QString m_searchString;
    QString m_previousSearchString;
    bool m_sectionsKnown = false;
    QList<StampGalleryItemRef> m_currentSearchResults;
    QList<StampGalleryItemRef> m_otherSearchResults;
    QList<GalleryItemRef> m_stampArranged;
    std::shared_ptr<Platform::DispatchQueue> m_loadQueue;
    std::shared_ptr<Platform::DispatchQueue> m_keywordQueue;
    std::shared_ptr<std::atomic<int>> m_liveGeneration = std::make_shared<std::atomic<int>>(0);
    int m_generation = 0;
    int m_loadedGeneration = -1;
    KeywordEditorOpener m_keywordEditorOpener;
    std::function<void()> m_menuChanged;
    Platform::ObserverToken m_importObservation;
    GalleryItemRef m_lastClicked;
    QElapsedTimer m_lastClickTime;
};
