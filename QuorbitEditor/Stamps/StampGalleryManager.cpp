/*
 * Turns the built-in and custom stamp folders on disk into gallery tiles, shows one folder at a
 * time and searches the stamps' terms. Two lists feed the view: the contents of the folder shown,
 * read directly by the caller, and the whole library, walked on a background queue and handed over
 * on the main thread. arrange() merges them into the flat list that the view reads. After a change
 * to either list, m_searchInputs must be raised and m_sectionsKnown cleared before arrange() and
 * reloadView(), or cached search results are shown again. A generation number lets superseded
 * background loads drop out.
 */
#include "QuorbitEditor/Stamps/StampGalleryManager.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Stamps/CustomStampKeywords.h"

#include <QApplication>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QThreadPool>

namespace {

// Prefix that a sub-path must have to be accepted; a sub-path equal to it means the top level,
// where both libraries are shown together.
const QString kStamps = QString::fromLatin1(StampFolders::kStampsSubpath);

// A name cut into its runs of digits and of other text, each with the collator's key, so a
// sort compares prepared keys instead of asking the collator for every pair.
struct FinderKey {
    // `number` is a view into the name's characters and owns nothing, so the name's buffer must
    // outlive the key. In sortedEntries the `name` kept beside the key shares that buffer and
    // holds it alive.
    struct Run {
        bool digits;
        QStringView number; // without leading zeros
        QCollatorSortKey text;
    };
    std::vector<Run> runs;

    // "Stamp 007b" becomes the runs "Stamp ", "007" with number "7", and "b". A digit run gets a
    // text key too, for the case where it meets a text run in the other name. An empty name has no
    // runs.
    FinderKey(const QString& name, const QCollator& collator) {
        qsizetype at = 0;
        while (at < name.size()) {
            const bool digits = name[at].isDigit();
            qsizetype end = at;
            while (end < name.size() && name[end].isDigit() == digits)
                ++end;
            QStringView number;
            if (digits) {
                number = QStringView(name).mid(at, end - at);
                // Stops at one character, so "000" is kept as "0" and not as an empty number.
                while (number.size() > 1 && number.front() == QLatin1Char('0'))
                    number = number.mid(1);
            }
            // Case is folded here: the collator's keys keep it even where its comparison does not.
            runs.push_back({digits, number, collator.sortKey(name.mid(at, end - at).toLower())});
            at = end;
        }
    }
    // As `StampGalleryManager::finderCompare`.
    static int compare(const FinderKey& a, const FinderKey& b) {
        const size_t count = std::min(a.runs.size(), b.runs.size());
        for (size_t i = 0; i < count; ++i) {
            const Run& x = a.runs[i];
            const Run& y = b.runs[i];
            int order = 0;
            // Without leading zeros the longer number is the larger one, and equal lengths compare
            // digit by digit, so no conversion can overflow. For "a2" and "a10" the first runs
            // tie, then "2" is shorter than "10" and sorts first.
            if (x.digits && y.digits)
                order = x.number.size() != y.number.size()
                            ? (x.number.size() < y.number.size() ? -1 : 1)
                            : x.number.compare(y.number);
            else
                order = x.text.compare(y.text);
            if (order != 0)
                return order < 0 ? -1 : 1;
        }
        // All shared runs are equal here, so the name with runs left over comes later: "a" before
        // "a1". Two names with equally many runs give 0.
        return (a.runs.size() > count) - (b.runs.size() > count);
    }
};

// Visible entries in Finder order: by locale, case-insensitive, numbers by value. Their file
// information comes with the listing, so no entry is looked up twice.
QFileInfoList sortedEntries(const QString& folder) {
    // Left unsorted by QDir because the order is made below. Names starting with a dot are then
    // removed by hand, which also covers systems where a leading dot does not make a file hidden.
    QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    entries.erase(std::remove_if(
                      entries.begin(), entries.end(),
                      [](const QFileInfo& e) { return e.fileName().startsWith(QLatin1Char('.')); }),
                  entries.end());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        FinderKey key;
        QString name;
        QFileInfo info;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (const QFileInfo& entry : std::as_const(entries)) {
        const QString name = entry.fileName();
        keyed.push_back({FinderKey(name, collator), name, entry});
    }
    // Names such as "a1" and "a01" tie under the Finder rules. The plain comparison breaks the
    // tie, so the order does not depend on how the directory was read, which std::sort, not being
    // stable, would otherwise let through.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = FinderKey::compare(a.key, b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    QFileInfoList sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed)
        sorted.append(k.info);
    return sorted;
}

// A folder holding nothing but dot files counts as empty, while an entry hidden by a file
// attribute alone still counts as visible.
bool hasVisibleEntry(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                     QDir::Hidden | QDir::System);
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString& n) { return !n.startsWith(QLatin1Char('.')); });
}

const QSet<QString>& readableExtensions() {
    // Built once, on first use; C++ makes that initialisation thread-safe, which matters because
    // both the main thread and the load queue list stamps. Extensions are stored in lower case, as
    // valid() looks them up.
    static const QSet<QString> extensions = [] {
        QSet<QString> set{QStringLiteral("pdf")};
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            set.insert(QString::fromLatin1(format).toLower());
        return set;
    }();
    return extensions;
}

// Carries its own copy of the folders and writes to the caller's list alone, so a background walk
// needs nothing from the manager.
struct Lister {
    StampFolders folders;

    // Only files the image loader reads, the built-in library's too: a stray file there
    // would be a tile without picture.
    bool valid(const QString& path) const {
        // Goes by the last suffix, in lower case, and does not open the file: "Seal.v2.PDF" is
        // looked up as "pdf".
        return readableExtensions().contains(QFileInfo(path).suffix().toLower());
    }

    // A folder of the same name and sub-path is added once. When both libraries are listed into
    // one list and each has a folder "Signs", the one listed first supplies the single tile.
    void addDirectory(const QString& base, const QString& subpath, const QString& name,
                      QList<StampGalleryItemRef>& list) const {
        for (const StampGalleryItemRef& item : std::as_const(list))
            if (item->isFolder() && QFileInfo(item->filePathOnDisk()).fileName() == name &&
                item->categorySubpath() == subpath)
                return;
        list.append(std::make_shared<StampGalleryItem>(base + QLatin1Char('/') + name, subpath,
                                                       true, folders.customRoot()));
    }

    void addStamp(const QString& path, const QString& subpath,
                  QList<StampGalleryItemRef>& list) const {
        if (valid(path))
            list.append(std::make_shared<StampGalleryItem>(
                path, subpath, false, folders.customRoot(), folders.builtInRoot()));
    }

    // Lists one level: a tile for each non-empty sub-folder and readable file, then the files of
    // one language folder. It appends to `out`, so two roots can be merged by calling it twice.
    void list(const QString& folder, const QString& subpath,
              QList<StampGalleryItemRef>& out) const {
        for (const QFileInfo& info : sortedEntries(folder)) {
            const QString name = info.fileName();
            // Language folders get no tile of their own; the matching one is read at the end, as
            // if its files lay directly in this folder.
            if (name.contains(QLatin1String(".stamps")))
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            if (info.isDir()) {
                if (hasVisibleEntry(path))
                    addDirectory(folder, subpath, name, out);
            } else if (info.isFile()) {
                addStamp(path, subpath, out);
            }
        }
        // With German as the system language "de.stamps" is taken if it exists, otherwise
        // "en.stamps", otherwise nothing. Just one is read, so translations of a stamp do not
        // appear side by side. Its files keep the parent's sub-path, and folders inside it are
        // skipped.
        const QString language = StampGalleryManager::languageFolderName();
        QString languageFolder = folder + QLatin1Char('/') + language;
        if (!QFileInfo(languageFolder).isDir())
            languageFolder = folder + QStringLiteral("/en.stamps");
        if (!QFileInfo(languageFolder).isDir())
            return;
        for (const QFileInfo& info : sortedEntries(languageFolder))
            if (info.isFile())
                addStamp(languageFolder + QLatin1Char('/') + info.fileName(), subpath, out);
    }

    // Sub-folders first, then the folder itself, under its own name.
    void walk(const QString& folder, const QString& subpath, QList<StampGalleryItemRef>& out,
              int depth = 0) const {
        // Bounds the recursion; the root has depth 0, so folders up to 32 levels below it are
        // still listed.
        if (depth > 32)
            return;
        const QStringList names =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            // Language folders are left to list(), which picks one of them. Following links could
            // lead round in a circle or collect a folder twice.
            if (name.endsWith(QLatin1String(".stamps")) || QFileInfo(path).isSymLink())
                continue;
            // Passes the bare folder name and not the whole path: stamps in "A/B" get the category
            // "B". shouldShowOtherCategories() relies on this when it compares with the last part
            // of the current sub-path.
            walk(path, name, out, depth + 1);
        }
        list(folder, subpath, out);
    }
};

} // namespace

// Compares two names run by run without prepared keys, and must stay in step with
// FinderKey::compare. Only the sign of the result counts. Case is treated as the caller's collator
// is set, whereas FinderKey folds it itself.
int StampGalleryManager::finderCompare(const QString& a, const QString& b,
                                       const QCollator& collator) {
    // Runs of digits compare by value, the text between them through the collator (whose own
    // numeric mode needs ICU, which not every build has).
    qsizetype i = 0, j = 0;
    const auto run = [](const QString& s, qsizetype at, bool digits) {
        qsizetype end = at;
        while (end < s.size() && s[end].isDigit() == digits)
            ++end;
        return end;
    };
    while (i < a.size() && j < b.size()) {
        const bool digitsA = a[i].isDigit(), digitsB = b[j].isDigit();
        const qsizetype endA = run(a, i, digitsA), endB = run(b, j, digitsB);
        int order = 0;
        // "img 9" against "img 010": the text runs tie, "010" is cut to "10", and "9" is shorter
        // and so smaller. A digit run against a text run goes to the collator below.
        if (digitsA && digitsB) {
            QStringView x = QStringView(a).mid(i, endA - i), y = QStringView(b).mid(j, endB - j);
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            order = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
        } else {
            order =
                collator.compare(QStringView(a).mid(i, endA - i), QStringView(b).mid(j, endB - j));
        }
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    // At least one name is used up here. The one with text left sorts later: "a" against "a1"
    // gives 0 - 1 = -1, and two finished names give 0.
    return (i < a.size()) - (j < b.size());
}

// Reads the stored sub-path but lists no stamps yet; readGalleryFromDisk() does that. With a null
// `keywords` the shared store is used. m_folders must be set before the body runs, because
// storedStampSubpath() looks the folder up in it.
StampGalleryManager::StampGalleryManager(StampFolders folders, CustomStampKeywords* keywords)
    : m_folders(std::move(folders)), m_keywords(keywords) {
    m_stampSubpath = storedStampSubpath();
    m_importObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kImportedNotification), nullptr,
        [this](const Platform::Notification&) { newCustomStampsAdded(); });
}

StampGalleryManager::~StampGalleryManager() {
    // The observer's closure holds `this`, so its handle goes before anything else is torn down.
    m_importObservation = {};
    // Pending loads and keyword reads see the change and stop; their results are dropped.
    *m_liveGeneration = -1;
    // Jobs that lock their weak pointer after this get null; one that already holds the counter
    // reads the -1 set above.
    m_liveGeneration.reset();
}

CustomStampKeywords& StampGalleryManager::keywordStore() const {
    return m_keywords ? *m_keywords : CustomStampKeywords::shared();
}

// Creates the custom folder and, once per user, copies stamps from the old data folder into it.
// The result says whether the folder exists, not whether anything was copied.
bool StampGalleryManager::createCustomStampsPathIfDoesntExist(const StampFolders& folders,
                                                              const QString& oldDataFolder) {
    const QString destination = folders.customStampsPath();
    QDir().mkpath(destination);
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kStampsMovedKey);
    if (!defaults.boolForKey(key)) {
        // The second, differently named old location is tried only when the copy from the first
        // reports failure. The flag below is set whatever the outcome, so later starts skip the
        // copying.
        if (!VistrelHelpers::copyFolderContents(
                oldDataFolder + QStringLiteral("/Stamps.localized/Custom.localized"), destination))
            VistrelHelpers::copyFolderContents(oldDataFolder + QStringLiteral("/Stamps/Custom"),
                                               destination);
        defaults.setBool(true, key);
    }
    return QFileInfo(destination).isDir();
}

bool StampGalleryManager::createCustomStampsPathIfDoesntExist() {
    return createCustomStampsPathIfDoesntExist(
        StampFolders::standard(), VistrelHelpers::vistrelApplicationSupportDirectoryURL());
}

// Keeps the language and drops script and region: "de-AT" and "de_AT" both give "de.stamps". An
// empty list, an empty name or the "C" locale gives "en.stamps".
QString StampGalleryManager::languageFolderName() {
    const QStringList languages = QLocale::system().uiLanguages();
    QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    first = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (first.isEmpty() || first == QLatin1String("C"))
        first = QStringLiteral("en");
    return first + QStringLiteral(".stamps");
}

void StampGalleryManager::addStampsAtBasePath(const QString& folder, const QString& subpath,
                                              QList<StampGalleryItemRef>& list) const {
    Lister{m_folders}.list(folder, subpath, list);
}

QString StampGalleryManager::storedStampSubpath() const {
    const QString stored = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(kStampSubpathKey));
    // A preference can outlive its folder, so it is used only while the folder exists and the path
    // stays below the roots; otherwise the gallery opens at the top level.
    if (!stored.isEmpty() && stored.startsWith(kStamps) && !stored.contains(QLatin1String("..")) &&
        QFileInfo(m_folders.folderForSubpath(stored)).isDir())
        return stored;
    return kStamps;
}

void StampGalleryManager::setStampSubpath(const QString& subpath) {
    // Sub-paths come from our own listings and the stored preference; one leading out of the
    // roots is ignored.
    if (!subpath.startsWith(kStamps) || subpath.contains(QLatin1String("..")))
        return;
    QString folder = m_folders.folderForSubpath(subpath);
    // A folder may exist on disk only under its name with ".localized" appended. The sub-path is
    // remembered without that ending, and if neither folder exists the gallery stays where it was.
    if (!QFileInfo(folder).isDir()) {
        folder += QStringLiteral(".localized");
        if (!QFileInfo(folder).isDir())
            return;
    }
    // The search caches and the preference are touched only on a real change, but the load below
    // runs regardless. Setting the same sub-path again is therefore the way to re-read the folder,
    // as newCustomStampsAdded() needs.
    if (subpath != m_stampSubpath) {
        m_previousSearchString.clear();
        m_sectionsKnown = false;
        m_stampSubpath = subpath;
        Platform::UserDefaults::standardUserDefaults().setObject(
            subpath, QString::fromLatin1(kStampSubpathKey));
    }
    loadStampsWithContentPath(folder);
}

void StampGalleryManager::loadStampsWithContentPath(const QString& folder) {
    // The list is about to change, so matches remembered for its old contents must no longer be
    // narrowed.
    ++m_searchInputs;
    m_currentFolderContents.clear();
    const Lister lister{m_folders};
    lister.list(folder, m_stampSubpath, m_currentFolderContents);
    // The top level merges both libraries. The built-in one was listed first, so it provides the
    // tile for a folder name found in both.
    if (m_stampSubpath == kStamps)
        lister.list(m_folders.customRoot(), m_stampSubpath, m_currentFolderContents);
    markFavorites(m_currentFolderContents);
    m_sectionsKnown = false;
    // The selection is an index into the old arrangement and would point at a different tile.
    // arrange() must run after m_sectionsKnown is cleared, or it would reuse the old folder's
    // results.
    m_selection = -1;
    arrange();
    reloadView();
    if (m_menuChanged)
        m_menuChanged();
}

// Walks both libraries on a background queue, starts reading terms in parallel, then installs the
// list on the main thread. `done` runs there after the list is in place, and is not called for a
// load that was superseded or whose manager is gone.
void StampGalleryManager::loadAllStamps(std::function<void()> done) {
    ++m_searchInputs;
    if (m_searchString.isEmpty())
        m_currentFolderContents.clear();
    // A later call raises the number, which makes the jobs of earlier loads stale. They hold the
    // shared counter weakly, so they can also tell that the manager has been destroyed.
    const int generation = ++m_generation;
    *m_liveGeneration = generation;
    const std::weak_ptr<std::atomic<int>> live = m_liveGeneration;
    if (!m_keywordQueue)
        m_keywordQueue = Platform::DispatchQueue::makeConcurrent(
            QStringLiteral("com.korvane.vistrel.stampKeywords"), kMaxKeywordLoads);
    m_loadQueue = Platform::DispatchQueue::makeSerial(QString::fromLatin1(kLoadQueueLabel));
    const Lister lister{m_folders};
    const auto keywordQueue = m_keywordQueue;
    CustomStampKeywords* store = &keywordStore();
    // The worker uses the copied lister and does not touch members through `this`; it only passes
    // the pointer on to the main-thread step, which checks the counter before using it.
    m_loadQueue->async([this, lister, keywordQueue, store, live, generation, done] {
        auto stamps = std::make_shared<QList<StampGalleryItemRef>>();
        lister.walk(lister.folders.builtInRoot(), kStamps, *stamps);
        lister.walk(lister.folders.customRoot(), kStamps, *stamps);
        for (const StampGalleryItemRef& item : std::as_const(*stamps))
            if (!item->isFolder())
                keywordQueue->async([item, store, live, generation] {
                    const auto current = live.lock();
                    // Checked when the job starts, so term reads still queued for an old load end
                    // without opening their files.
                    if (current && *current == generation)
                        item->loadKeywords(*store);
                });
        Platform::DispatchQueue::main()->async([this, stamps, live, generation, done] {
            // m_allStamps is replaced only here, after the check and on the main thread, so
            // searches there need no lock. An outdated walk must not overwrite a newer list.
            const auto current = live.lock();
            if (!current || *current != generation)
                return;
            m_allStamps = std::move(*stamps);
            ++m_searchInputs;
            markFavorites(m_allStamps);
            m_loadedGeneration = generation;
            m_sectionsKnown = false;
            // Without a search the view shows the current folder, which this list does not affect,
            // so a redraw is needed only while searching.
            if (!m_searchString.isEmpty()) {
                arrange();
                reloadView();
            }
            if (done)
                done();
        });
    });
}

void StampGalleryManager::markFavorites(const QList<StampGalleryItemRef>& items) {
    // On the main thread, where the favourites live; a tile shows its star from the mark.
    for (const StampGalleryItemRef& item : items)
        if (!item->isFolder())
            item->setIsFavorite(isKeptAsFavorite(*item));
}

// The library walk is started first and finishes later, while the stored folder is listed right
// here, so its tiles need not wait for the walk.
void StampGalleryManager::readGalleryFromDisk() {
    m_galleryHasLoaded = true;
    loadAllStamps();
    // Must be empty before the folder is loaded, so that arrange() shows the folder's contents and
    // not matches of an old search.
    m_searchString.clear();
    setStampSubpath(storedStampSubpath());
    arrange();
    reloadView();
}

// Writes each folder before its children, with the level one higher: A at 1, A/B at 2, then C at
// 1. Names are in plain string order here, so "Item 10" precedes "Item 2". Links are skipped and
// the depth is bounded, as in the library walk.
void StampGalleryManager::addMenuEntries(QList<MenuEntry>& entries, const QString& folder,
                                         int level) const {
    if (level > 32)
        return;
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name.contains(QLatin1String(".stamps")) || QFileInfo(path).isSymLink())
            continue;
        entries.append({StampFolders::displayName(path), path, level});
        addMenuEntries(entries, path, level + 1);
    }
}

// Custom folders follow the built-in ones at the same level 1, below the single root entry; the
// custom root gets no entry of its own.
QList<StampGalleryManager::MenuEntry> StampGalleryManager::popupArrayForStamps() const {
    QList<MenuEntry> entries{
        {StampFolders::displayName(m_folders.builtInRoot()), m_folders.builtInRoot(), 0}};
    addMenuEntries(entries, m_folders.builtInRoot(), 1);
    addMenuEntries(entries, m_folders.customRoot(), 1);
    return entries;
}

// Turns a menu path back into a sub-path by cutting off the library's base. The custom root is
// tested first and a path in neither root is ignored. What remains must start with the stamps
// prefix, or setStampSubpath() rejects it.
void StampGalleryManager::clickedPathCell(const QString& folder) {
    QString subpath;
    if (folder.startsWith(m_folders.customRoot()))
        subpath = folder.mid(m_folders.customBase.size());
    else if (folder.startsWith(m_folders.builtInRoot()))
        subpath = folder.mid(m_folders.builtInBase.size());
    else
        return;
    setStampSubpath(subpath);
    selectFirstStamp();
}

void StampGalleryManager::selectFirstStamp() {
    if (!m_currentFolderContents.isEmpty() && !m_currentFolderContents.first()->isFolder())
        itemClicked(m_currentFolderContents.first());
}

// Returns the items matching the search string, in the order of `items`. Results are remembered
// for the two member lists, recognised by address, so pass the member itself: a copy gives the
// same matches but is searched in full each time.
QList<StampGalleryItemRef>
StampGalleryManager::searchMatches(const QList<StampGalleryItemRef>& items) {
    QString text = m_searchString;
    text.remove(QLatin1Char('\\'));
    text = text.toLower();
    const QStringList pieces = text.split(QLatin1Char(' '));
    CustomStampKeywords& store = keywordStore();
    // Longer text can only lose matches: after "red f", the text "red fo" keeps the piece "red"
    // and asks more of the last one, so searching the earlier matches is enough. Deleting a
    // character breaks the prefix test and forces a full pass, as does a change to the lists or
    // the store.
    SearchMemo* memo = &items == &m_allStamps               ? &m_allMemo
                       : &items == &m_currentFolderContents ? &m_currentMemo
                                                            : nullptr;
    // Every stamp asked once has its terms (a full pass loads them), so the narrowed list
    // misses none.
    const bool narrows = memo && memo->valid && !memo->text.isEmpty() &&
                         text.startsWith(memo->text) && memo->inputs == m_searchInputs &&
                         memo->revision == store.revision();
    QList<StampGalleryItemRef> found;
    for (const StampGalleryItemRef& item : narrows ? memo->matches : items)
        if (item->matchesPieces(pieces, store))
            found.append(item);
    // Replaced only after the loop, which may have been walking the memo's own matches.
    if (memo)
        *memo = SearchMemo{text, m_searchInputs, store.revision(), true, found};
    return found;
}

void StampGalleryManager::searchWithString(const QString& text) {
    if (text == m_searchString)
        return;
    m_searchString = text;
    m_selection = -1;
    arrange();
    reloadView();
}

// Besides answering, it fills the two result lists that the sections are built from. The view asks
// several times per layout, so the work is repeated only when the text changed or m_sectionsKnown
// was cleared. At the top level or without a search it returns false and leaves both lists as they
// were.
bool StampGalleryManager::shouldShowOtherCategories() {
    if (m_searchString.isEmpty() || m_stampSubpath == kStamps)
        return false;
    if (!m_sectionsKnown || m_searchString != m_previousSearchString) {
        m_currentSearchResults = searchMatches(m_currentFolderContents);
        const QString shown = m_stampSubpath.section(QLatin1Char('/'), -1);
        m_otherSearchResults.clear();
        // The same file is a different object in each of the two lists, so duplicates are found by
        // path and not by pointer.
        QSet<QString> inCurrent;
        for (const StampGalleryItemRef& item : std::as_const(m_currentSearchResults))
            inCurrent.insert(item->filePathOnDisk());
        for (const StampGalleryItemRef& item : searchMatches(m_allStamps))
            if (item->categorySubpath() != shown && !inCurrent.contains(item->filePathOnDisk()))
                m_otherSearchResults.append(item);
        m_previousSearchString = m_searchString;
        m_sectionsKnown = true;
    }
    return !m_otherSearchResults.isEmpty();
}

int StampGalleryManager::numberOfSections() {
    return shouldShowOtherCategories() ? 2 : 1;
}

int StampGalleryManager::itemsInSection(int section) {
    // Asking for the number of sections first also brings the result lists up to date, so the
    // sizes below belong to the current search.
    if (numberOfSections() == 1)
        return int(arrangedObjects().size());
    return int(section == 0 ? m_currentSearchResults.size() : m_otherSearchResults.size());
}

QString StampGalleryManager::titleOfSection(int section) {
    return section == 1
               ? Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Other Categories"))
               : QString();
}

void StampGalleryManager::postCount(int count) {
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToolSearchResultsNotification), nullptr,
        {{QString::fromLatin1(kToolSearchResultsCountKey), QVariant::fromValue<qint64>(count)}});
}

// Rebuilds the flat list and announces the count. With two sections, the current category's
// matches come first and the others follow, so row 2 of section 1 with 5 items in section 0 is
// index 7. This order must agree with itemsInSection().
void StampGalleryManager::arrange() {
    m_stampArranged.clear();
    if (m_searchString.isEmpty()) {
        for (const StampGalleryItemRef& item : std::as_const(m_currentFolderContents))
            m_stampArranged.append(item);
        // Outside a search the panel's "No Results" stays hidden, whatever the folder holds.
        postCount(1);
        return;
    }
    // The else branch also serves a category search with no match elsewhere; the view then has one
    // section and reads its size from this list.
    if (shouldShowOtherCategories()) {
        for (const StampGalleryItemRef& item : std::as_const(m_currentSearchResults))
            m_stampArranged.append(item);
        for (const StampGalleryItemRef& item : std::as_const(m_otherSearchResults))
            m_stampArranged.append(item);
    } else {
        // At the top level every match of both libraries is one section.
        for (const StampGalleryItemRef& item : searchMatches(m_allStamps))
            m_stampArranged.append(item);
    }
    postCount(int(m_stampArranged.size()));
}

QList<GalleryItemRef> StampGalleryManager::arrangedObjects() {
    return m_stampArranged;
}

void StampGalleryManager::itemClicked(const GalleryItemRef& item) {
    const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item);
    if (!stamp)
        return;
    // A folder opens on a second click on the same tile object within the system's double-click
    // interval; a single click only selects it. Reloading makes new tile objects, so a click
    // before a reload does not pair with one after it.
    if (stamp->isFolder()) {
        // The view reports a double-click as a second click.
        const bool second = m_lastClicked == item && m_lastClickTime.isValid() &&
                            m_lastClickTime.elapsed() <= QApplication::doubleClickInterval();
        m_lastClicked = item;
        m_lastClickTime.restart();
        selectItem(item);
        if (second) {
            // Forgotten before opening, so a quick third click starts a new pair.
            m_lastClicked.reset();
            itemDoubleClicked(item);
        }
        return;
    }
    m_lastClicked.reset();
    selectItem(item);
    // An unreadable file has no graphic; the tile is still selected, but the tool's stamp stays
    // unchanged.
    if (const auto graphic = stamp->stampGraphic(); graphic && m_delegate)
        m_delegate->syncStampPropertiesToGraphic(graphic);
    postRedraw();
}

void StampGalleryManager::itemDoubleClicked(const GalleryItemRef& item) {
    const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item);
    if (!stamp || !stamp->isFolder())
        return;
    QString base = m_stampSubpath;
    // At the top level the custom side's folder lives in the group folder.
    const QString name = QFileInfo(stamp->filePathOnDisk()).fileName();
    setStampSubpath(base + QLatin1Char('/') + name);
}

// A stamp can be held twice, as one object in the folder's list and another in the library's. This
// finds the second object by path in whichever list does not hold `item`; custom stamps give null.
StampGalleryItemRef
StampGalleryManager::matchingStampInOtherArray(const StampGalleryItemRef& item) const {
    if (!item || item->isCustomGalleryItem())
        return nullptr;
    const bool inCurrent = m_currentFolderContents.contains(item);
    for (const StampGalleryItemRef& other : inCurrent ? m_allStamps : m_currentFolderContents)
        if (other != item && other->filePathOnDisk() == item->filePathOnDisk())
            return other;
    return nullptr;
}

void StampGalleryManager::saveSearchTerms(const StampGalleryItemRef& item,
                                          const QStringList& terms) {
    if (!item)
        return;
    // Terms are stored as the search compares them: " Red " becomes "red" and blank terms are
    // dropped. Repeated terms are kept.
    QStringList lowered;
    for (const QString& term : terms)
        if (const QString t = term.trimmed().toLower(); !t.isEmpty())
            lowered.append(t);
    const StampGalleryItemRef twin = matchingStampInOtherArray(item);
    // Terms written into a PDF itself need not change the store's revision, so the memos have to
    // be outdated through this counter as well.
    ++m_searchInputs;
    item->setKeywords(lowered, keywordStore());
    // Without this, a search over the other list would still match the old terms held by the twin.
    if (twin)
        twin->setKeywords(lowered, keywordStore());
    m_sectionsKnown = false;
    arrange();
    reloadView();
}

void StampGalleryManager::editSearchTermsForGalleryItem(const GalleryItemRef& item) {
    const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item);
    if (!stamp || stamp->isFolder())
        return;
    itemClicked(item);
    // Terms normally load in the background and may not have arrived yet, so they are requested
    // before the editor opens.
    stamp->loadKeywords(keywordStore());
    if (m_keywordEditorOpener)
        m_keywordEditorOpener(stamp);
}

// Starts a fresh library walk and shows the custom folder at once. If that folder is already shown
// it is simply listed again, which brings in the new files.
void StampGalleryManager::newCustomStampsAdded() {
    loadAllStamps();
    setStampSubpath(kStamps + QString::fromLatin1(StampFolders::kCustomSubpath));
}

void StampGalleryManager::removeItem(const GalleryItemRef& item) {
    const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item);
    // The disk comes first: if the deletion fails, the tile and the lists stay as they are.
    if (!stamp || !stamp->deleteItemFromDisk())
        return;
    ++m_searchInputs;
    m_currentFolderContents.removeOne(stamp);
    m_allStamps.removeOne(stamp);
    m_sectionsKnown = false;
    arrange();
    reloadView();
    // The menu lists folders only, so deleting a stamp leaves it valid.
    if (stamp->isFolder() && m_menuChanged)
        m_menuChanged();
}

// Takes the data the base class builds and swaps in the stamp's own object. An index outside the
// arrangement, a folder or an unreadable file gives no graphic, and the base result is returned
// untouched.
QMimeData* StampGalleryManager::mimeDataForDrag(int arrangedIndex) {
    const auto arranged = arrangedObjects();
    std::shared_ptr<StampImageGraphic> graphic;
    if (arrangedIndex >= 0 && arrangedIndex < arranged.size())
        if (const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(arranged[arrangedIndex]))
            graphic = stamp->stampGraphic();
    QMimeData* data = GalleryManager::mimeDataForDrag(arrangedIndex);
    // A stamp lands at its own size (the quick styles' drag object is grown for them), with
    // the opacity and shadow of the Stamp tool's stamp.
    if (data && graphic && data->hasFormat(PasteboardManager::objectsType())) {
        // The changes below go to a copy, because the tile keeps its graphic for later clicks and
        // drags. Opacity and shadow are taken over only while the current object belongs to the
        // Stamp tool.
        const auto copy = std::dynamic_pointer_cast<StampImageGraphic>(graphic->copy());
        if (const auto current = m_delegate ? m_delegate->currentObject() : nullptr;
            current && current->toolType() == ShapeGraphic::ToolStamp) {
            copy->setOpacity(current->opacity());
            copy->setShadow(current->shadow());
        }
        data->setData(PasteboardManager::objectsType(), PasteboardManager::archivedObjects({copy}));
    }
    return data;
}
