#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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

// The changes of one watched folder as successive reads of its inotify descriptor bring them.
// The two halves of a rename (IN_MOVED_FROM and IN_MOVED_TO with one cookie) are paired within
// a read and across two: the kernel queues them one after the other, and a read can end
// between them (a full buffer, or a read that came before the second half was queued). So a
// "moved from" that ends a read waits for the next one; only a next read without its partner,
// or the watcher giving up after `kPartnerWait`, makes it a removal.
class FolderChangeReader {
public:
    struct Item {
        FolderWatcher::Change change;
        QString path;
        QString newPath;
        bool operator==(const Item&) const = default;
    };
    // How long the watcher waits for the second half of a rename before it takes the first
    // for a move out of the folder. The two are queued within one call of the renaming
    // process, so only a preempted kernel holds them apart at all.
    static constexpr std::chrono::milliseconds kPartnerWait{100};

    explicit FolderChangeReader(QString folder) : m_folder(std::move(folder)) {}

    // The changes of one read's bytes (whole events), in the order they happened.
    QList<Item> read(const char* bytes, qsizetype length);
    // Whether a "moved from" waits for its partner.
    bool holding() const { return m_held.has_value(); }
    // The waiting half as the removal it turned out to be; nothing when none waits.
    QList<Item> takeHeld();

private:
    struct Held {
        uint32_t cookie;
        Item item;
    };
    QString m_folder;
    std::optional<Held> m_held;
};

} // namespace Platform
