#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace Platform {

// Watches one folder's entries (not its subfolders) through inotify on a worker thread and
// reports each change on the thread that made the watcher. Unlike QFileSystemWatcher, which
// only says that a folder changed, it tells which entry changed and how, and pairs the two
// halves of a rename so a renamed file keeps its identity.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    enum class Change {
        Created,           // a new entry, possibly still being written
        MovedIn,           // an entry moved in from elsewhere, complete as it arrives
        Written,           // a file closed after writing
        AttributesChanged, // permissions, times or extended attributes (tags)
        Renamed,           // within the folder: `path` is the old name, `newPath` the new
        Removed,           // deleted, or moved out of the folder
        Overflow,          // the kernel dropped events: everything may have changed
    };

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Starts watching `folder`, ending any earlier watch; false (and nothing watched) when the
    // folder cannot be watched.
    bool watch(const QString& folder);
    void stop();
    QString folder() const { return m_folder; }

signals:
    void changed(Platform::FolderWatcher::Change change, const QString& path,
                 const QString& newPath);

private:
    void run(int inotifyFd, int stopFd, const QString& folder);

    QString m_folder;
    int m_inotifyFd = -1;
    int m_stopFd = -1;
    std::thread m_thread;
};

} // namespace Platform
