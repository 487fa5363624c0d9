#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"
#include "QuorbitEditor/Themes/ToolTheme.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ShapeGraphic;

namespace Platform {
class DispatchQueue;
}

// Saves themes off the main thread, one at a time and in order: each save hands over the bytes
// archived on the main thread, and a newer snapshot of a file replaces one still waiting.
class ThemeWriter {
public:
    ThemeWriter();
    ~ThemeWriter();
    void write(const QString& path, const QByteArray& data);
    // Writes now, after what waits for that file; false with the reason when it failed.
    bool writeNow(const QString& path, const QByteArray& data, QString* why = nullptr);
    // Returns once every handed-over snapshot is written.
    void waitUntilWritten();

private:
    std::shared_ptr<Platform::DispatchQueue> m_queue;
    QMutex m_mutex;
    QHash<QString, QByteArray> m_pending;
};

// The owner of the tool themes while the editor runs: which theme is current and where theme
// files live. It installs the built-in themes on the first run, adds, replaces, duplicates,
// deletes, restores and switches themes, and after every change has the tools, galleries and
// property panel reload.
class ToolThemeManager {
public:
    static constexpr const char* kCurrentThemeNameKey = "currentThemeNameKey";
    static constexpr const char* kShowFontMissingKey = "kEditorHasShownFontMessage";
    static constexpr const char* kGalleryItemsPref = "GalleryItems4.0";
    static constexpr const char* kGalleryItemsPrefOriginal = "GalleryItems";
    static constexpr const char* kReloadGalleryItemsNotification = "kReloadGalleryItems";

    // The manager of the editor, started on first use over the shared "Themes" folder and
    // installed as the current one.
    static ToolThemeManager& shared();
    // The manager the tools and files ask; none until the editor (or a test) installs one, and
    // then the tools draw with their classes' own styles.
    static ToolThemeManager* current();
    static void install(ToolThemeManager* manager);
    // A manager over `themesDirectory` (empty: no themes folder); `start` runs the start-up.
    explicit ToolThemeManager(const QString& themesDirectory);
    ~ToolThemeManager();
    ToolThemeManager(const ToolThemeManager&) = delete;
    ToolThemeManager& operator=(const ToolThemeManager&) = delete;
    void start();

    static QString urbanThemeName();
    QString themesDirectory() const { return m_themesDirectory; }
    QString backupsDirectory() const;
    QString themeFilePath(const QString& name) const;

    const ToolThemeRef& currentTheme() const { return m_currentTheme; }
    void setCurrentTheme(ToolThemeRef theme) { m_currentTheme = std::move(theme); }
    QString currentThemeName() const { return m_currentThemeName; }
    // The current theme's colours; none without a current theme.
    std::optional<QList<Platform::Color>> currentThemeColors() const;

    // Names of the readable themes on disk, in plain string order.
    QStringList allThemes() const;
    // Theme files in the themes folder that do not read as themes; never written or removed.
    QStringList damagedThemes() const;

    void switchToTheme(const QString& name);
    void saveCurrentTheme();
    void addStylesToCurrentTheme(const QList<GalleryItemRef>& styles, bool reloadGallery);
    // Under a free name, made current. False (and nothing announced) when it could not be saved.
    // With a `progress` message its files are written on a worker under a sheet of that message,
    // as an imported theme of thousands of styles takes seconds to write.
    bool addNewTheme(const ToolThemeRef& theme, const QString& progress = {});
    // Current under its own name, in place of a theme of that name.
    bool overwriteNewTheme(const ToolThemeRef& theme, const QString& progress = {});
    void replaceCurrentTheme(const ToolThemeRef& theme);
    void duplicateCurrentTheme();
    void deleteCurrentTheme();
    // Asks, then puts back the current theme's last backup (the built-in Basic theme without one).
    void restoreDefaultStyles();

    // The theme's first quick style of exactly that class; none without one.
    std::shared_ptr<ShapeGraphic> firstGraphicForGalleryType(const QString& className) const;
    // Once per run: whether a default or a theme quick style was used by a themeable tool.
    void trackUsageForToolType(qint64 toolType);

    // Takes a backup of the theme into the backups folder and records it in the theme's file.
    void backupTheme(ToolTheme& theme);
    // A new theme's file and its backup, from one archive of it; any thread, as the folders are
    // fixed once the manager has started. False with the reason when the theme file failed.
    bool writeNewThemeFiles(ToolTheme& theme, QString* why);
    // Archives the theme now and hands the snapshot to the writer.
    void saveTheme(const ToolTheme& theme);
    void waitUntilSaved() { m_writer.waitUntilWritten(); }

    // What the editor does after the current theme changed: the tools take their defaults again
    // and the property panel re-reads them (the galleries reload on the notification).
    using ReloadHandler = std::function<void()>;
    void setReloadHandler(ReloadHandler handler) { m_reloadHandler = std::move(handler); }
    // A message for the user outside the window ("New theme added").
    using Announcer = std::function<void(const QString& message)>;
    void setAnnouncer(Announcer announcer) { m_announcer = std::move(announcer); }

private:
    void setCurrentThemeName(const QString& name);
    void loadThemeOrDefault();
    ToolThemeRef loadTheme(const QString& name);
    void migrateDataFromDefaults();
    QList<GalleryItemRef> oldDefaults() const;
    void installTheme(const ToolThemeRef& theme, const QString& destinationName);
    void reloadPropertyAndStyles();
    bool saveThemeNow(const ToolTheme& theme, QString* why = nullptr);
    bool isInsideBackups(const QString& path) const;
    QString freeThemeName(const QString& name) const;
    void reportDamagedThemes();

    QString m_themesDirectory;
    ToolThemeRef m_currentTheme;
    QString m_currentThemeName;
    mutable QStringList m_damaged;
    ThemeWriter m_writer;
    ReloadHandler m_reloadHandler;
    Announcer m_announcer;
};
