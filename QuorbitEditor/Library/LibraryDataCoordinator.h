#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/FolderWatcher.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>

class CaptureBrowserItem;

// Keeps the library current with its folder. Changes to files the library already shows
// redraw those items (the editor's own autosaves replace a project in place and must not
// reload everything); a rename within the folder updates the item at once; new and removed
// files, and lost kernel events, reload the library once the folder has been quiet for half
// a second, so a burst of changes gives one reload.
class LibraryDataCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReloadDelay{500};

    explicit LibraryDataCoordinator(Platform::Clock& clock = Platform::Clock::system(),
                                    QObject* parent = nullptr);
    ~LibraryDataCoordinator() override;

    // Whether the library shows an item for the path; set by the library.
    void setKnownItemQuery(std::function<bool(const QString&)> query) {
        m_isKnown = std::move(query);
    }
    bool watch(const QString& folder);
    QString folder() const { return m_watcher.folder(); }
    // While paused, changes are dropped (the library reloads itself afterwards).
    void setPaused(bool paused);

    // The library's files in `folder`: visible files of the types the editor opens. An
    // unlistable folder gives none.
    static QStringList libraryFilesInFolder(const QString& folder);
    static bool isLibraryFile(const QString& path);

signals:
    void reloadNeeded();
    void itemRenamed(const QString& from, const QString& to);
    void itemChanged(const QString& path);

private:
    void folderChanged(Platform::FolderWatcher::Change change, const QString& path,
                       const QString& newPath);
    void scheduleReload();
    bool known(const QString& path) const { return m_isKnown && m_isKnown(path); }

    Platform::Clock& m_clock;
    Platform::FolderWatcher m_watcher;
    std::function<bool(const QString&)> m_isKnown;
    Platform::Timer m_reloadTimer;
    bool m_paused = false;
};
