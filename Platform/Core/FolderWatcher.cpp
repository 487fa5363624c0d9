/*
 * Reports what happens to one folder's entries by reading inotify on a worker thread. watch()
 * opens an inotify descriptor and an eventfd and hands both to run(), which polls them, passes the
 * raw bytes to a FolderChangeReader local to that thread, and queues each resulting batch back to
 * the watcher's own thread, where changed is emitted. The worker works on copies of the
 * descriptors and folder name, so the members need no lock. stop() signals through the eventfd,
 * joins the thread and only then closes the descriptors.
 */
#include "Platform/Core/FolderWatcher.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {}

FolderWatcher::~FolderWatcher() {
    stop();
}

bool FolderWatcher::watch(const QString& folder) {
    // The old thread must be joined before m_thread is assigned below: assigning to a joinable
    // std::thread ends the program. It also means a failed call leaves no watch running.
    stop();
    const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0)
        return false;
    const QByteArray native = QFile::encodeName(folder);
    // IN_ONLYDIR makes adding the watch fail for anything but a folder. IN_MODIFY is left out, so
    // a file written in many pieces is reported at its close, not at each piece.
    const uint32_t mask = IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(inotifyFd, native.constData(), mask) < 0) {
        ::close(inotifyFd);
        return false;
    }
    const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        ::close(inotifyFd);
        return false;
    }
    m_folder = folder;
    m_inotifyFd = inotifyFd;
    m_stopFd = stopFd;
    m_thread = std::thread([this, inotifyFd, stopFd, folder] { run(inotifyFd, stopFd, folder); });
    return true;
}

void FolderWatcher::stop() {
    if (m_thread.joinable()) {
        // An eventfd takes writes of exactly 8 bytes. run() never reads the count back, so the
        // descriptor stays readable until the thread sees it.
        const uint64_t one = 1;
        (void)!::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    // Closed only after the join: while the thread polls, a closed number could be reused for some
    // other file.
    if (m_inotifyFd >= 0)
        ::close(m_inotifyFd);
    if (m_stopFd >= 0)
        ::close(m_stopFd);
    // With -1 here and the thread joined, another stop(), such as the destructor's, does nothing.
    m_inotifyFd = m_stopFd = -1;
    m_folder.clear();
}

void FolderWatcher::run(int inotifyFd, int stopFd, const QString& folder) {
    // Queued to this object: deleting the watcher joins this thread first, and Qt drops
    // calls queued to a deleted object.
    const auto deliver = [this](const QList<FolderChangeReader::Item>& batch) {
        if (batch.isEmpty())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, batch] {
                for (const FolderChangeReader::Item& item : batch)
                    emit changed(item.change, item.path, item.newPath);
            },
            Qt::QueuedConnection);
    };
    FolderChangeReader reader(folder);
    // read() on inotify fails when the buffer cannot hold the next event; one event needs at most
    // 16 bytes plus a 256-byte name field.
    alignas(struct inotify_event) char buffer[16384];
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        // Only a held "moved from" sets a time limit, so a timeout below can only mean its partner
        // did not come.
        const int wait = reader.holding() ? int(FolderChangeReader::kPartnerWait.count()) : -1;
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before reading, so a stop does not wait for pending events to be worked through.
        if (fds[1].revents)
            return;
        if (ready == 0) {
            deliver(reader.takeHeld());
            continue;
        }
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0)
            continue;
        deliver(reader.read(buffer, length));
    }
}

QList<FolderChangeReader::Item> FolderChangeReader::read(const char* bytes, qsizetype length) {
    using Change = FolderWatcher::Change;
    QList<Item> batch;
    // Where each "moved from" of this read (and the one held from the last) stands in the
    // batch, by cookie, until its partner turns it into a rename.
    QHash<uint32_t, qsizetype> movedFrom;
    // The held half goes first in the batch, at index 0, so it keeps its place in time whether it
    // becomes a rename or stays a removal.
    if (m_held) {
        movedFrom.insert(m_held->cookie, 0);
        batch.append(m_held->item);
        m_held.reset();
    }
    std::optional<uint32_t> endsWithMovedFrom;
    for (qsizetype offset = 0; offset + qsizetype(sizeof(inotify_event)) <= length;) {
        inotify_event event;
        // Copied out because `bytes` carries no promise of alignment.
        std::memcpy(&event, bytes + offset, sizeof event);
        const char* namePart = bytes + offset + sizeof(inotify_event);
        offset += qsizetype(sizeof(inotify_event)) + event.len;
        if (offset > length)
            break;
        // The name is padded with NULs to the event's length.
        const QString name =
            event.len
                ? QFile::decodeName(QByteArray(namePart, qsizetype(qstrnlen(namePart, event.len))))
                : QString();
        const QString path = name.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + name;
        endsWithMovedFrom.reset();
        if (event.mask & IN_Q_OVERFLOW) {
            batch.append({Change::Overflow, {}, {}});
        } else if (event.mask & IN_MOVED_FROM) {
            movedFrom.insert(event.cookie, batch.size());
            batch.append({Change::Removed, path, {}});
            endsWithMovedFrom = event.cookie;
        } else if (event.mask & IN_MOVED_TO) {
            const auto from = movedFrom.constFind(event.cookie);
            if (from != movedFrom.constEnd()) {
                // The index is still right because the batch only grows while events are read. The
                // rename takes the place of the removal, and no separate entry is added for the
                // second half.
                Item& rename = batch[*from];
                rename.change = Change::Renamed;
                rename.newPath = path;
                movedFrom.erase(from);
            } else {
                batch.append({Change::MovedIn, path, {}});
            }
        } else if (event.mask & IN_CREATE) {
            batch.append({Change::Created, path, {}});
        } else if (event.mask & IN_CLOSE_WRITE) {
            batch.append({Change::Written, path, {}});
        } else if (event.mask & IN_ATTRIB) {
            // An event without a name concerns the watched folder itself, not an entry.
            if (!name.isEmpty())
                batch.append({Change::AttributesChanged, path, {}});
        } else if (event.mask & IN_DELETE) {
            batch.append({Change::Removed, path, {}});
        } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            // Once the folder is gone or moved, paths built on m_folder no longer hold, so this is
            // reported as if everything may have changed.
            batch.append({Change::Overflow, {}, {}});
        }
    }
    // Its partner may be the next read's first event.
    if (endsWithMovedFrom)
        m_held = Held{*endsWithMovedFrom, batch.takeLast()};
    return batch;
}

QList<FolderChangeReader::Item> FolderChangeReader::takeHeld() {
    if (!m_held)
        return {};
    const Item item = m_held->item;
    m_held.reset();
    return {item};
}

} // namespace Platform
