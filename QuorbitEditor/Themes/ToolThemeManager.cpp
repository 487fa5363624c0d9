/*
 * Keeps the current theme together with its name in the preferences, and maintains the theme files
 * and their backups. ThemeWriter puts ordinary saves on a serial queue and lets a newer snapshot
 * replace one still waiting, while writeNow() returns only after the bytes are written or have
 * failed. The manager loads the stored theme at the start, falls back to others when it cannot be
 * read, and builds a first set from old preferences or built-in themes when none loads. Files that
 * do not read as themes are remembered by name in m_damaged and reported. Most changes of the
 * current theme end in reloadPropertyAndStyles(), which tells the editor to show the new styles.
 */
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Themes/FavoriteStyles.h"
#include "QuorbitEditor/Themes/ThemeResources.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ToolThemeManager", text);
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

const QString kEditorCategory = QStringLiteral("Editor");

} // namespace

// The writer.

ThemeWriter::ThemeWriter()
    : m_queue(Platform::DispatchQueue::makeSerial(QStringLiteral("ThemeWriter"))) {}

// Queued tasks use the mutex and the pending map through `this`, so they must finish before these
// members go.
ThemeWriter::~ThemeWriter() {
    waitUntilWritten();
}

// Queues a write and returns at once. m_pending holds the newest bytes for each path: three saves
// before the task runs lead to one write, with the bytes of the third. Failures are only logged;
// use writeNow() where the outcome matters.
void ThemeWriter::write(const QString& path, const QByteArray& data) {
    {
        QMutexLocker lock(&m_mutex);
        // Looked up under the same lock as the insertion, so either the waiting task will pick up
        // these bytes or a new task is queued for them.
        const bool waiting = m_pending.contains(path);
        m_pending.insert(path, data);
        if (waiting)
            return; // the task already queued writes the newest snapshot
    }
    m_queue->async([this, path] {
        QByteArray bytes;
        {
            QMutexLocker lock(&m_mutex);
            // The entry is gone when writeNow() has dropped it in the meantime; there is nothing
            // left to write then.
            if (!m_pending.contains(path))
                return;
            // Taken out before writing, and the lock is let go before the disk is touched. A save
            // that arrives during the write finds no entry and queues a task of its own, so its
            // bytes are not lost.
            bytes = m_pending.take(path);
        }
        Platform::Error error;
        if (!Platform::FileSystem::writeFileAtomically(path, bytes, &error))
            Platform::log(QStringLiteral("The theme file %@ cannot be written: %@"), path,
                          error.description());
    });
}

// Writes on the calling thread and answers whether it worked.
bool ThemeWriter::writeNow(const QString& path, const QByteArray& data, QString* why) {
    {
        QMutexLocker lock(&m_mutex);
        // A snapshot still waiting is older than `data`, so writing it would be wasted work.
        m_pending.remove(path);
    }
    // A task that has already taken its bytes may be in the middle of writing. Without this wait
    // its older snapshot could land after the new one and replace it.
    waitUntilWritten();
    Platform::Error error;
    if (Platform::FileSystem::writeFileAtomically(path, data, &error))
        return true;
    Platform::log(QStringLiteral("The theme file %@ cannot be written: %@"), path,
                  error.description());
    if (why)
        *why = error.description();
    return false;
}

// The queue is serial, so an empty block run in step with it returns only after the tasks queued
// before it.
void ThemeWriter::waitUntilWritten() {
    m_queue->sync([] {});
}

// The manager.

namespace {
// Not owned: whoever created the manager keeps it alive while it is installed, and the destructor
// clears the pointer.
ToolThemeManager* s_current = nullptr;
}

ToolThemeManager& ToolThemeManager::shared() {
    static ToolThemeManager* manager = [] {
        // The favourites first: a theme marks its favourite styles as it loads, and a star
        // given before the Favorites tool was ever chosen must reach their store.
        FavoriteStylesManager::shared();
        auto* created = new ToolThemeManager(
            URLVistrelDirectories::directoryInShareGroupContainerNamed(QStringLiteral("Themes")));
        // Installed before start(), so that code reached while the themes load can already use
        // current(). Calling shared() from there would re-enter the initialisation of its own
        // static.
        install(created);
        created->start();
        return created;
    }();
    return *manager;
}

ToolThemeManager* ToolThemeManager::current() {
    return s_current;
}

void ToolThemeManager::install(ToolThemeManager* manager) {
    s_current = manager;
}

// With an empty folder name the manager lives in memory: loading, saving and migrating return
// early.
ToolThemeManager::ToolThemeManager(const QString& themesDirectory)
    : m_themesDirectory(themesDirectory), m_currentThemeName(ToolTheme::basicThemeName()) {
    if (!m_themesDirectory.isEmpty())
        Platform::Paths::ensureDirectory(m_themesDirectory);
}

ToolThemeManager::~ToolThemeManager() {
    // Another manager may have been installed since, and that one must stay current.
    if (s_current == this)
        s_current = nullptr;
}

// The word is translated, and migrateDataFromDefaults() uses it as a file name, so the file is
// named in the language of that run.
QString ToolThemeManager::urbanThemeName() {
    return tr("Urban");
}

QString ToolThemeManager::backupsDirectory() const {
    return m_themesDirectory.isEmpty() ? QString() : m_themesDirectory + QStringLiteral("/Backups");
}

// No extension is added: file name and theme name are the same string, which is why allThemes()
// can answer file names as theme names.
QString ToolThemeManager::themeFilePath(const QString& name) const {
    return m_themesDirectory + QLatin1Char('/') + name;
}

// Must run before the manager has a theme to offer; the constructor only sets the name.
void ToolThemeManager::start() {
    const QString key = QString::fromLatin1(kCurrentThemeNameKey);
    // Registers a fallback, so on a first run the lookup below answers the default name instead of
    // nothing.
    defaults().registerDefaults({{key, ToolTheme::basicThemeName()}});
    const QVariant stored = defaults().objectForKey(key);
    // A stored value of another type is ignored: no theme is loaded and the migration below takes
    // over.
    if (stored.metaType().id() == QMetaType::QString) {
        m_currentThemeName = stored.toString();
        loadThemeOrDefault();
    }
    // A theme without a palette borrows the built-in colours, in memory only; they reach the file
    // with the next save.
    if (m_currentTheme && m_currentTheme->colors().isEmpty())
        if (const auto basic = ThemeResources::builtInTheme(
                QString::fromLatin1(ThemeResources::kBasicThemeResource)))
            m_currentTheme->setColors(basic->colors());
    if (!m_currentTheme)
        migrateDataFromDefaults();
    // Comes last, when the loading above has gathered the names of unreadable files, so one alert
    // covers them all.
    reportDamagedThemes();
}

// Changes the name here and in the preferences together, but neither loads nor renames a theme;
// callers do that themselves.
void ToolThemeManager::setCurrentThemeName(const QString& name) {
    m_currentThemeName = name;
    defaults().setObject(name, QString::fromLatin1(kCurrentThemeNameKey));
}

// None means that there is no current theme, an empty list that the theme has no palette.
std::optional<QList<Platform::Color>> ToolThemeManager::currentThemeColors() const {
    if (!m_currentTheme)
        return std::nullopt;
    return m_currentTheme->colors();
}

// Null may mean no folder, no such file or an unreadable file; only the last is recorded as
// damaged. The current theme is not touched.
ToolThemeRef ToolThemeManager::loadTheme(const QString& name) {
    if (m_themesDirectory.isEmpty() || name.isEmpty())
        return nullptr;
    const QString path = themeFilePath(name);
    if (!QFileInfo(path).isFile())
        return nullptr;
    QString why;
    auto theme = ToolTheme::unarchiveThemeAtPath(path, &why);
    if (!theme) {
        Platform::log(QStringLiteral("The theme file %@ is damaged and is left as it is: %@"), path,
                      why);
        if (!m_damaged.contains(name))
            m_damaged.append(name);
    }
    return theme;
}

// Tries the current name, then the default theme, then the first readable theme in the folder, and
// stores the name of whichever it settles on. When none loads, m_currentTheme stays as it was; at
// the start that is null, which sends start() on to the migration.
void ToolThemeManager::loadThemeOrDefault() {
    if (auto theme = loadTheme(m_currentThemeName)) {
        m_currentTheme = theme;
    } else if (auto basic = loadTheme(ToolTheme::basicThemeName())) {
        setCurrentThemeName(ToolTheme::basicThemeName());
        m_currentTheme = basic;
    } else {
        const QStringList names = allThemes();
        if (!names.isEmpty()) {
            setCurrentThemeName(names.first());
            m_currentTheme = loadTheme(names.first());
        }
    }
    // Marks of styles no longer among the favourites go.
    if (m_currentTheme && m_currentTheme->refreshFavorites(false))
        saveTheme(*m_currentTheme);
}

// Reads every candidate file in full, so the cost grows with the folder, and adds unreadable ones
// to m_damaged as a side effect although it is const.
QStringList ToolThemeManager::allThemes() const {
    if (m_themesDirectory.isEmpty())
        return {};
    QStringList names;
    const QFileInfoList entries =
        QDir(m_themesDirectory).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Names with a leading dot are neither themes nor reported as damaged.
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        // Only files that read as themes are themes; the others are named once and kept.
        if (!ToolTheme::unarchiveThemeAtPath(entry.filePath())) {
            if (!m_damaged.contains(entry.fileName()))
                m_damaged.append(entry.fileName());
            continue;
        }
        names.append(entry.fileName());
    }
    // Orders by character code, so "Zebra" comes before "apple".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseSensitive) < 0;
    });
    return names;
}

// Holds the names met so far by loadTheme() and allThemes(); call allThemes() first for an answer
// that covers the folder as it is now.
QStringList ToolThemeManager::damagedThemes() const {
    return m_damaged;
}

void ToolThemeManager::reportDamagedThemes() {
    if (m_damaged.isEmpty())
        return;
    QStringList quoted;
    for (const QString& name : m_damaged)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Warning;
    alert.messageText = tr("Some tool themes cannot be read");
    alert.informativeText = tr("These theme files are damaged and are left as they are: %1")
                                .arg(quoted.join(QStringLiteral(", ")));
    alert.buttons = {tr("OK")};
    alert.runModal();
}

// The full path goes in, because a name is free or taken only in its folder, and the last part
// comes back. Without a folder nothing can clash.
QString ToolThemeManager::freeThemeName(const QString& name) const {
    if (m_themesDirectory.isEmpty())
        return name;
    return QFileInfo(FileNameIncrementor().increment(themeFilePath(name))).fileName();
}

// The quick styles that were kept in the preferences before there were theme files; empty when
// there are none.
QList<GalleryItemRef> ToolThemeManager::oldDefaults() const {
    // Accepts a list only if each entry is a byte array. One entry of another type rejects the
    // whole list, and the older key is tried.
    const auto blocks = [](const QString& key) -> std::optional<QVariantList> {
        const QVariant value = defaults().objectForKey(key);
        if (value.metaType().id() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList list = value.toList();
        for (const QVariant& entry : list)
            if (entry.metaType().id() != QMetaType::QByteArray)
                return std::nullopt;
        // An empty list holds nothing to migrate: the older key is read instead.
        if (list.isEmpty())
            return std::nullopt;
        return list;
    };
    auto list = blocks(QString::fromLatin1(kGalleryItemsPref));
    if (!list)
        list = blocks(QString::fromLatin1(kGalleryItemsPrefOriginal));
    QList<GalleryItemRef> items;
    if (!list)
        return items;
    ToolTheme::registerArchiveClass();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = ToolTheme::allowedArchiveClasses();
    // A block that cannot be decoded is left out and the rest are kept, so one bad style does not
    // cost the user the others.
    for (const QVariant& block : *list) {
        Platform::Error error;
        if (auto item = Platform::KeyedUnarchiver::unarchivedObjectAs<GalleryItem>(
                block.toByteArray(), options, &error))
            items.append(std::move(item));
    }
    return items;
}

// Creates the first theme when none could be loaded: from the user's old styles if there are any,
// else from the built-in theme, else an empty one in memory. A second built-in theme is put beside
// it without becoming current.
void ToolThemeManager::migrateDataFromDefaults() {
    if (m_themesDirectory.isEmpty())
        return;
    // A file of that name not known to be damaged is left alone.
    if (QFileInfo(themeFilePath(m_currentThemeName)).isFile() &&
        !m_damaged.contains(m_currentThemeName))
        return;
    const QList<GalleryItemRef> old = oldDefaults();
    const auto basic =
        ThemeResources::builtInTheme(QString::fromLatin1(ThemeResources::kBasicThemeResource));
    // A damaged file under the default name is kept: the default theme takes the next free name.
    const QString basicName = freeThemeName(ToolTheme::basicThemeName());
    if (!old.isEmpty()) {
        m_currentTheme = ToolTheme::createDefaultTheme();
        // Named before any styles are added, because adding them saves the theme, and the file
        // takes its name from the theme.
        m_currentTheme->setName(basicName);
        // Only an upgrade across major versions brings the built-in styles before the old ones.
        if (basic && VersionCalculator::firstRunOfNewMajorVersion()) {
            m_currentTheme->setColors(basic->colors());
            addStylesToCurrentTheme(basic->toolStyles(), false);
        }
        addStylesToCurrentTheme(old, false);
        setCurrentThemeName(basicName);
        saveCurrentTheme();
    } else if (basic) {
        basic->setName(basicName);
        m_currentTheme = basic;
        setCurrentThemeName(basicName);
        saveThemeNow(*basic);
    } else {
        // Not saved, as there is nothing in it; the next start tries the migration again.
        m_currentTheme = ToolTheme::createDefaultTheme();
    }
    if (const auto urban =
            ThemeResources::builtInTheme(QString::fromLatin1(ThemeResources::kUrbanThemeResource)))
        installTheme(urban, urbanThemeName());
}

// Never replaces: anything already present under the name stays. The theme passed in is renamed,
// then backupTheme() writes both its file and its backup.
void ToolThemeManager::installTheme(const ToolThemeRef& theme, const QString& destinationName) {
    if (m_themesDirectory.isEmpty() || QFileInfo::exists(themeFilePath(destinationName)))
        return;
    theme->setName(destinationName);
    backupTheme(*theme);
}

// The handler runs first, so its work is done when the observers of the notification are told.
void ToolThemeManager::reloadPropertyAndStyles() {
    if (m_reloadHandler)
        m_reloadHandler();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kReloadGalleryItemsNotification));
}

void ToolThemeManager::switchToTheme(const QString& name) {
    if (name == m_currentThemeName)
        return;
    // Set before loading, since loadThemeOrDefault() reads the name from the member and may
    // replace it with that of a fallback.
    setCurrentThemeName(name);
    loadThemeOrDefault();
    defaults().setBool(false, QString::fromLatin1(kShowFontMissingKey));
    reloadPropertyAndStyles();
}

// The theme is turned into bytes here, on the calling thread, so later changes to it do not reach
// a write still in the queue. A theme without a name has no file and is skipped.
void ToolThemeManager::saveTheme(const ToolTheme& theme) {
    if (m_themesDirectory.isEmpty() || theme.name().isEmpty())
        return;
    m_writer.write(themeFilePath(theme.name()), theme.archivedData());
}

// For callers that go on to use the file or need to know that it was written. `why` may be null.
bool ToolThemeManager::saveThemeNow(const ToolTheme& theme, QString* why) {
    if (m_themesDirectory.isEmpty()) {
        if (why)
            *why = tr("There is no folder for themes.");
        return false;
    }
    return m_writer.writeNow(themeFilePath(theme.name()), theme.archivedData(), why);
}

void ToolThemeManager::saveCurrentTheme() {
    if (m_currentTheme)
        saveTheme(*m_currentTheme);
}

// Gives the theme a fresh backup file, the source for restoreDefaultStyles().
void ToolThemeManager::backupTheme(ToolTheme& theme) {
    if (m_themesDirectory.isEmpty())
        return;
    Platform::Paths::ensureDirectory(backupsDirectory());
    const QString backup =
        FileNameIncrementor().increment(backupsDirectory() + QLatin1Char('/') + theme.name());
    // Set before saving, so the archive itself carries the path and the backup can be found after
    // a restart.
    theme.setBackupFilePath(backup);
    // The save has to be finished here, because the file just written is what gets copied below.
    if (!saveThemeNow(theme))
        return;
    Platform::Error error;
    if (!Platform::FileSystem::copyFile(themeFilePath(theme.name()), backup, &error))
        Platform::log(QStringLiteral("The backup %@ cannot be written: %@"), backup,
                      error.description());
}

// Like backupTheme(), but answers whether the theme's own file was written. A failed backup copy
// is only logged and still counts as success. The current theme is left alone, so the caller can
// switch after the outcome is known.
bool ToolThemeManager::writeNewThemeFiles(ToolTheme& theme, QString* why) {
    if (m_themesDirectory.isEmpty()) {
        if (why)
            *why = tr("There is no folder for themes.");
        return false;
    }
    Platform::Paths::ensureDirectory(backupsDirectory());
    const QString backup =
        FileNameIncrementor().increment(backupsDirectory() + QLatin1Char('/') + theme.name());
    theme.setBackupFilePath(backup);
    const QString path = themeFilePath(theme.name());
    if (!m_writer.writeNow(path, theme.archivedData(), why))
        return false;
    Platform::Error error;
    if (!Platform::FileSystem::copyFile(path, backup, &error))
        Platform::log(QStringLiteral("The backup %@ cannot be written: %@"), backup,
                      error.description());
    return true;
}

// The save is queued, so several calls in a row, as in the migration, can end in a single write.
// `reloadGallery` is false there because no styles are on show yet.
void ToolThemeManager::addStylesToCurrentTheme(const QList<GalleryItemRef>& styles,
                                               bool reloadGallery) {
    if (!m_currentTheme)
        return;
    m_currentTheme->addStyles(styles);
    saveCurrentTheme();
    if (reloadGallery)
        reloadPropertyAndStyles();
}

bool ToolThemeManager::addNewTheme(const ToolThemeRef& theme, const QString& progress) {
    // Made fit for a file first, then free: whether a name is taken can be told only for the name
    // the file would get.
    theme->setName(freeThemeName(ToolThemeFiles::fileSafeThemeName(theme->name())));
    if (!overwriteNewTheme(theme, progress))
        return false;
    if (m_announcer)
        m_announcer(tr("New theme added"));
    return true;
}

// Writes the theme under its own name, replacing a file that has it, and makes it current only if
// that worked. On failure an alert gives the reason and the previous theme stays current.
bool ToolThemeManager::overwriteNewTheme(const ToolThemeRef& theme, const QString& progress) {
    theme->setName(ToolThemeFiles::fileSafeThemeName(theme->name()));
    // The theme must be on disk before it is the current one: a theme that only lived in memory
    // would be gone at the next start.
    QString why;
    bool saved = false;
    // Runs directly or under the sheet; in both cases `saved` and `why` are read right after it.
    const auto write = [&] { saved = writeNewThemeFiles(*theme, &why); };
    if (progress.isEmpty())
        write();
    else
        ProgressWindow::runWithSheet(progress, write);
    if (!saved) {
        Platform::Alert alert;
        alert.style = Platform::Alert::Style::Critical;
        alert.messageText = tr("The theme could not be saved");
        alert.informativeText = tr("The theme \"%1\" was not added: %2").arg(theme->name(), why);
        alert.buttons = {tr("OK")};
        alert.runModal();
        return false;
    }
    // The file under this name has just been written anew, so it no longer counts as damaged.
    m_damaged.removeAll(theme->name());
    m_currentTheme = theme;
    setCurrentThemeName(theme->name());
    reloadPropertyAndStyles();
    return true;
}

// Puts a changed version in place of the current theme, under the same or a new name.
void ToolThemeManager::replaceCurrentTheme(const ToolThemeRef& theme) {
    if (theme->name() != m_currentThemeName) {
        // A new name means a new file; with the old one left in place the list would show both.
        Platform::FileSystem::removeFile(themeFilePath(m_currentThemeName));
        setCurrentThemeName(theme->name());
    }
    m_currentTheme = theme;
    saveCurrentTheme();
    // Also writes the theme's file again, now with the path of its new backup, and drops the save
    // queued above if it is still waiting.
    backupTheme(*theme);
    reloadPropertyAndStyles();
}

// The theme in memory becomes the copy: it takes a free name, while the original's file stays on
// disk under the old name. The copy is editable even if the original was not, and gets a backup of
// its own.
void ToolThemeManager::duplicateCurrentTheme() {
    if (!m_currentTheme || m_themesDirectory.isEmpty())
        return;
    setCurrentThemeName(freeThemeName(m_currentThemeName));
    m_currentTheme->setName(m_currentThemeName);
    m_currentTheme->setEditable(true);
    backupTheme(*m_currentTheme);
}

// Theme archives carry their backup path, so it is checked before a file there is read or deleted.
// Canonical paths have links and ".." resolved and are empty for files that do not exist, which
// answers false. The added slash keeps a sibling out: "/t/BackupsOld/a" does not begin with
// "/t/Backups/".
bool ToolThemeManager::isInsideBackups(const QString& path) const {
    if (backupsDirectory().isEmpty())
        return false;
    const QString folder = QFileInfo(backupsDirectory()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

void ToolThemeManager::deleteCurrentTheme() {
    if (!m_currentTheme || !m_currentTheme->editable())
        return;
    // The backup goes only after the theme's own file is gone; if that cannot be removed, the
    // backup is kept for it.
    if (Platform::FileSystem::removeFile(themeFilePath(m_currentThemeName))) {
        const auto backup = m_currentTheme->backupFilePath();
        if (backup && isInsideBackups(*backup))
            Platform::FileSystem::removeFile(*backup);
    }
    switchToTheme(ToolTheme::basicThemeName());
}

void ToolThemeManager::restoreDefaultStyles() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = tr("Restore Original Styles");
    alert.informativeText = tr(
        "Do you want to restore the original Quick Styles for this theme? Restoring the styles "
        "will "
        "delete any manually created Quick Styles that were not auto-generated or imported as part "
        "of the original theme.");
    alert.buttons = {tr("Restore"), tr("Cancel")};
    // Any answer but Restore leaves the theme as it is.
    if (alert.runModal() != Platform::Alert::kFirstButtonReturn || m_themesDirectory.isEmpty())
        return;
    QByteArray source;
    const auto backup = m_currentTheme ? m_currentTheme->backupFilePath() : std::nullopt;
    if (backup && isInsideBackups(*backup)) {
        QFile file(*backup);
        if (file.open(QIODevice::ReadOnly))
            source = file.readAll();
    }
    // A backup that is absent, empty or unreadable leads to the built-in default theme instead.
    ToolThemeRef restored = source.isEmpty() ? nullptr : ToolTheme::unarchiveTheme(source);
    if (!restored) {
        restored =
            ThemeResources::builtInTheme(QString::fromLatin1(ThemeResources::kBasicThemeResource));
        if (!restored)
            return;
    }
    // The source carries a name of its own, the built-in theme's for instance; the result must go
    // into the current theme's file.
    restored->setName(m_currentThemeName);
    // The restored styles show the favourites as they are now.
    restored->refreshFavorites(true);
    // Saved before it becomes current, so a failed write leaves the present styles in use.
    if (!saveThemeNow(*restored))
        return;
    m_currentTheme = restored;
    reloadPropertyAndStyles();
}

// The first match in the order of the styles, or null. Class names are compared exactly, so a
// derived class with its own name does not match; items without a graphic are passed over.
std::shared_ptr<ShapeGraphic>
ToolThemeManager::firstGraphicForGalleryType(const QString& className) const {
    if (!m_currentTheme)
        return nullptr;
    for (const GalleryItemRef& item : m_currentTheme->toolStyles())
        if (item && item->docObject() && item->docObject()->className() == className)
            return item->docObject();
    return nullptr;
}

// Goes by the name alone: a default theme that had to take another free name counts as a theme
// style. Tools whose styles themes do not recolour are not counted.
void ToolThemeManager::trackUsageForToolType(qint64 toolType) {
    if (!ToolTheme::isThemeableToolType(toolType))
        return;
    DataCollector::sharedDataCollector().incrementKeyOnce(
        m_currentThemeName == ToolTheme::basicThemeName()
            ? QStringLiteral("Used a default quick style")
            : QStringLiteral("Used a theme quick style"),
        kEditorCategory);
}
