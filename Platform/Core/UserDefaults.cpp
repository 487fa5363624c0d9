/*
 * Keeps preferences in memory and mirrors them to a property-list file that other processes may
 * write too. A read searches the argument, pending, file and registered layers in that order; a
 * write goes into the pending layer, tells observers at once and schedules a delayed flush.
 * State::sync merges the pending changes over a fresh read of the file under a cross-process lock,
 * and hands changes made elsewhere to the main queue. `mutex` guards the layers and is free during
 * file work and handler calls; where both are needed, `syncMutex` is taken first.
 */
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/VariantKinds.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace Platform {

namespace {

const QString kKeyKey = QStringLiteral("key");
const QString kValueKey = QStringLiteral("value");

// A change that is not yet in the file. `removed` hides the file's value until the flush, and
// `generation` tells whether the entry was made before or after a sync took its copy.
struct Pending {
    QVariant value;
    bool removed = false;
    quint64 generation = 0;
};

// What tells one version of the file from the next. Every write is a rename of a new file,
// so the inode changes; the times and size guard against a reused inode.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    qint64 size = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path) {
    struct stat st {};
    // A file that cannot be examined gives the default stamp, so two stamps of a missing file are
    // equal.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Seconds and nanoseconds are joined into one number, 2 s and 5 ns becoming 2000000005, so
    // that two writes within one second can still differ.
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec,
            st.st_size};
}

// A missing file is not damaged: it reads as empty contents. `damaged` makes sync move the file
// aside before anything is written.
struct ReadResult {
    QHash<QString, QVariant> contents;
    bool damaged = false;
    QString reason;
};

ReadResult readStore(const QString& path) {
    ReadResult result;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) {
        // Only ENOENT means an empty store. After another error, such as a refused access, there
        // may well be a file, and treating it as empty would let the next write replace it.
        if (errno != ENOENT) {
            result.damaged = true;
            result.reason = QString::fromLocal8Bit(strerror(errno));
        }
        return result;
    }
    // `contents` is filled only after the last check, so a damaged result carries no values.
    auto damaged = [&](const QString& reason) {
        result.damaged = true;
        result.reason = reason;
        return result;
    };
    // Tested before the open, which would block on a pipe that has no writer.
    if (!S_ISREG(st.st_mode))
        return damaged(QStringLiteral("not a file"));
    // Tested before the read, so that an oversized file is not loaded into memory.
    if (st.st_size > Limits::kMaxPropertyListBytes)
        return damaged(QStringLiteral("too large"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return damaged(file.errorString());
    Error error;
    // A value that does not read costs only its own key, never the whole file.
    QStringList dropped;
    const auto parsed = PropertyList::parse(file.readAll(), &error, nullptr, &dropped);
    if (!parsed)
        return damaged(error.message);
    for (const QString& entry : std::as_const(dropped))
        log(QStringLiteral("The preferences %@ hold an unreadable value, left out: %@"), path,
            entry);
    // A list at the root, for example, parses well but has no keys to look up.
    if (parsed->metaType().id() != QMetaType::QVariantMap)
        return damaged(QStringLiteral("no dictionary at its root"));
    const QVariantMap map = parsed->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.contents.insert(it.key(), it.value());
    return result;
}

// The leading number of a text, as the platform's text-to-number conversions read it:
// white space, a sign and digits; what follows is ignored; no number reads as 0.
double leadingNumber(const QString& text) {
    // " -12.5px" is trimmed, read up to the "5" and gives -12.5; "1e3" stops at the "e" and gives
    // 1.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    bool digits = false;
    if (end < trimmed.size() &&
        (trimmed[end] == QLatin1Char('+') || trimmed[end] == QLatin1Char('-')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit()) {
        ++end;
        digits = true;
    }
    if (end < trimmed.size() && trimmed[end] == QLatin1Char('.')) {
        ++end;
        while (end < trimmed.size() && trimmed[end].isDigit()) {
            ++end;
            digits = true;
        }
    }
    // A sign or a dot without any digit, as in "+" or "-.", reads as 0.
    return digits ? trimmed.left(end).toDouble() : 0.0;
}

} // namespace

// Shared, so that timers, queued tasks and the watcher can hold weak pointers to it and do nothing
// once the store is gone.
struct UserDefaults::State : std::enable_shared_from_this<State> {
    struct ObserverEntry {
        QString key;
        Observer handler;
        // Atomic because a token may clear it on one thread while notify, which does not hold
        // `mutex` at that point, tests it on another.
        std::atomic<bool> active{true};
    };

    // The sender of posted notifications; the destructor clears it under `mutex`.
    UserDefaults* owner = nullptr;
    QVariantMap arguments; // the argument domain, above every other layer
    QString path;
    Sharing sharing = Sharing::Private;
    Clock* clock = nullptr;
    bool preExisting = false;
    std::shared_ptr<DispatchQueue> queue;

    mutable std::mutex mutex;
    // Fallback values. They are never merged into what sync writes, so they have to be registered
    // again in each process.
    QHash<QString, QVariant> registered;
    // The file's contents as of the last sync that got past the lock, not necessarily what is on
    // disk now.
    QHash<QString, QVariant> file;
    QHash<QString, Pending> pending;
    // Rises by one with each accepted change, under `mutex`.
    quint64 generation = 0;
    bool flushScheduled = false;
    Timer flushTimer;
    std::vector<std::shared_ptr<ObserverEntry>> observers;
    // The file as the last complete sync left it. An equal stamp later means that nobody has
    // replaced the file since.
    FileStamp lastStamp;

    // Serialises the file work; never taken while `mutex` is held. Timed, because the write
    // behind may be the one waiting for a stopped peer's lock.
    std::timed_mutex syncMutex;
    std::atomic<int> writes{0};
    // Becomes null by itself if the watcher is deleted first.
    QPointer<QFileSystemWatcher> watcher;

    // The caller holds `mutex`. With 10 registered, 12 in the file and 14 pending, the result is
    // 14; if the pending entry is a removal, it is 10, because the 12 still on disk must no longer
    // show. An argument wins over all of them.
    QVariant lookupLocked(const QString& key) const {
        const auto a = arguments.constFind(key);
        if (a != arguments.constEnd())
            return *a;
        const auto p = pending.constFind(key);
        if (p != pending.constEnd())
            return p->removed ? registered.value(key) : p->value;
        const auto f = file.constFind(key);
        if (f != file.constEnd())
            return *f;
        return registered.value(key);
    }

    // What a reader gets from the file and registered layers alone. sync calls it with the old and
    // the new contents to see whether a change in the file is visible.
    QVariant fileValueLocked(const QHash<QString, QVariant>& contents, const QString& key) const {
        const auto f = contents.constFind(key);
        return f != contents.constEnd() ? *f : registered.value(key);
    }

    // The first change starts the delay and later ones join it. The delay is not restarted, so
    // steady changes cannot put the write off for ever. The caller holds `mutex`.
    void scheduleFlushLocked() {
        if (flushScheduled)
            return;
        flushScheduled = true;
        std::weak_ptr<State> weak = weak_from_this();
        flushTimer = clock->schedule(kCoalescingDelay, [weak] {
            if (auto self = weak.lock()) {
                // The timer only queues the sync, so waiting for locks and writing happen on the
                // store's own queue. The task takes a weak pointer again, as the store may go away
                // before it runs.
                self->queue->async([weak] {
                    if (auto state = weak.lock())
                        state->sync(nullptr, false, true);
                });
            }
        });
    }

    // Gives the new path, or an empty text when the move failed, which sync takes as a ban on
    // writing.
    QString moveAside(const QString& reason) {
        Error error;
        if (const auto aside = FileSystem::moveAsideDamaged(path, &error, clock->now())) {
            log(QStringLiteral("The preferences file %@ is damaged (%@); moved it aside to %@"),
                path, reason, *aside);
            return *aside;
        }
        log(QStringLiteral(
                "The preferences file %@ is damaged (%@) and could not be moved aside: %@"),
            path, reason, error.description());
        return {};
    }

    // Brings the file and memory together: under the cross-process lock, re-reads the file,
    // writes it back with the pending changes on top, and reports what the other process
    // changed. `onlyIfChanged` skips the work when neither side has anything new.
    bool sync(Error* error, bool onlyIfChanged, bool deliver) {
        // One deadline for the whole call: waiting for another sync of this store first and
        // then for the file lock would double the time a stopped peer freezes the caller.
        const QDeadlineTimer deadline(FileLock::kDefaultTimeoutMs);
        std::unique_lock syncLock(syncMutex, std::defer_lock);
        if (!syncLock.try_lock_for(std::chrono::milliseconds(FileLock::kDefaultTimeoutMs)))
            return notSynchronised(error, posixError(ETIMEDOUT, QStringLiteral("Another process "
                                                                               "holds the lock "
                                                                               "of ") +
                                                                    path));
        // The stamp is taken with `syncMutex` held, so a write by a sync that was just running is
        // already recorded in `lastStamp` and is not mistaken for a foreign one.
        const FileStamp current = onlyIfChanged ? stampOf(path) : FileStamp();
        Timer dueTimer;
        {
            std::lock_guard lock(mutex);
            // A folder event while the file is as this process left it (its own write, a
            // lock or temporary file) must not bring the coalesced write forward: a process
            // changing keys steadily would write on every one of its own writes and hold
            // the lock nearly all the time, starving the other processes of the group.
            if (onlyIfChanged && current == lastStamp && (pending.isEmpty() || flushScheduled))
                return true;
            // This sync now does the scheduled work. The flag is cleared before the pending
            // changes are copied, so a change made during the file work schedules a flush of its
            // own.
            flushScheduled = false;
            dueTimer = std::move(flushTimer);
        }
        dueTimer.cancel();

        Error lockError;
        // Gets only what is left of the deadline: 300 ms spent waiting for `syncMutex` shorten
        // this wait by 300 ms.
        FileLock fileLock(path, &lockError, static_cast<int>(deadline.remainingTime()));
        if (!fileLock.isLocked() && lockError.code == ETIMEDOUT)
            return notSynchronised(error, lockError);
        // Other failures than a timeout do not show that a peer holds the lock, so the sync goes
        // on and the preferences keep working where no lock can be made.
        if (!fileLock.isLocked())
            log(QStringLiteral("Writing %@ without the lock: %@"), path, lockError.description());

        // Read anew under the lock rather than taken from `file`, because another process may have
        // written since, and its keys must survive this write.
        ReadResult read = readStore(path);
        bool canWrite = true;
        // Damaged contents are empty, so after the move the new file starts with just the pending
        // changes.
        if (read.damaged) {
            // A file that cannot be kept aside must not be written over either.
            if (moveAside(read.reason).isEmpty())
                canWrite = false;
        }

        QHash<QString, Pending> flushed;
        quint64 flushedGeneration = 0;
        QHash<QString, QVariant> merged = read.contents;
        {
            // Copy and generation are taken in one step, so the number covers exactly the entries
            // in the copy. The file work then runs without `mutex`, and readers and setters do not
            // wait for the disk.
            std::lock_guard lock(mutex);
            flushed = pending;
            flushedGeneration = generation;
        }
        // With a=1, b=2 and c=3 in the file, and pending a=5 and a removal of b, the result is a=5
        // and c=3. Keys not changed here keep what the other process gave them.
        for (auto it = flushed.cbegin(); it != flushed.cend(); ++it) {
            if (it->removed)
                merged.remove(it.key());
            else
                merged.insert(it.key(), it->value);
        }

        const bool needWrite = !flushed.isEmpty();
        bool written = false;
        Error writeError;
        if (needWrite && canWrite) {
            QVariantMap root;
            for (auto it = merged.cbegin(); it != merged.cend(); ++it)
                root.insert(it.key(), it.value());
            const QByteArray data =
                PropertyList::serialize(root, PropertyListFormat::Xml, &writeError);
            // Empty data means that serialising failed; the old file then stays as it is. The
            // atomic write lets a reader see either the old or the new file whole, and the mode
            // keeps it private to its owner.
            written =
                !data.isEmpty() && FileSystem::writeFileAtomically(path, data, &writeError, 0600);
            if (written)
                ++writes;
            else
                log(QStringLiteral("Could not write the preferences %@: %@"), path,
                    writeError.description());
        } else if (needWrite) {
            writeError = posixError(EIO, QStringLiteral("Could not write ") + path);
        }
        // Taken before the unlock, so that it describes the file as this sync leaves it and not
        // what a peer writes right afterwards.
        const FileStamp stamp = stampOf(path);
        fileLock.unlock();

        QList<Change> changes;
        {
            std::lock_guard lock(mutex);
            // Without a successful write the file layer is what was read, and the pending changes
            // go on covering it.
            const QHash<QString, QVariant> newFile = written ? merged : read.contents;
            // Keys from both sides are needed: a removed key is only in the old contents, an added
            // one only in the new.
            QSet<QString> keys;
            for (auto it = file.cbegin(); it != file.cend(); ++it)
                keys.insert(it.key());
            for (auto it = newFile.cbegin(); it != newFile.cend(); ++it)
                keys.insert(it.key());
            for (const QString& key : keys) {
                // setObject has already told observers of these keys, and a pending entry hides
                // whatever the file now holds.
                if (flushed.contains(key) || pending.contains(key))
                    continue;
                const bool had = file.contains(key), has = newFile.contains(key);
                if (had == has && (!had || file.value(key) == newFile.value(key)))
                    continue;
                const QVariant before = fileValueLocked(file, key);
                const QVariant after = fileValueLocked(newFile, key);
                // Compares what readers see, not what is stored. If 10 is registered and the
                // file's own 10 disappears, both sides are 10 and nothing is reported. Validity is
                // compared too, so gaining or losing a value counts.
                if (before.isValid() != after.isValid() || before != after)
                    changes.append(Change{key, before, after, true});
            }
            file = newFile;
            if (written) {
                // Drops only what this write contained. If the copy was taken at generation 7 and
                // a key was set as number 8 during the write, that entry stays for the next flush.
                // After a failed write all entries stay.
                for (auto it = pending.begin(); it != pending.end();) {
                    if (it->generation <= flushedGeneration)
                        it = pending.erase(it);
                    else
                        ++it;
                }
            }
            lastStamp = stamp;
        }
        // The first sync starts from an empty `file`, so each key it loads can look like a change;
        // the constructor therefore passes false.
        if (deliver)
            deliverOnMainQueue(std::move(changes));
        if (needWrite && !written)
            return fail(error, writeError);
        return true;
    }

    // A stopped peer holds the store. Its last read values go on serving, and the changes
    // stay pending for the next try; writing without the lock could undo the peer's.
    bool notSynchronised(Error* error, const Error& lockError) {
        log(QStringLiteral("The preferences %@ are not synchronised: %@"), path,
            lockError.description());
        Timer replaced;
        {
            std::lock_guard lock(mutex);
            if (!pending.isEmpty()) {
                // Even when a write is marked as scheduled: it may be the one giving up here.
                replaced = std::move(flushTimer);
                flushScheduled = false;
                // Tries again after another coalescing delay, and so on while the lock stays out
                // of reach and changes are pending.
                scheduleFlushLocked();
            }
        }
        replaced.cancel();
        return fail(error, lockError);
    }

    // Calls the handlers on the calling thread without `mutex`, so a handler may read and set
    // values or end an observation. The copied shared pointers keep the entries alive meanwhile.
    void notify(const QList<Change>& changes) {
        for (const Change& change : changes) {
            std::vector<std::shared_ptr<ObserverEntry>> matching;
            {
                std::lock_guard lock(mutex);
                for (const auto& entry : observers) {
                    if (entry->key == change.key)
                        matching.push_back(entry);
                }
            }
            for (const auto& entry : matching) {
                // Tested right before the call, since an earlier handler may have ended this
                // observation after the list was made.
                if (entry->active)
                    entry->handler(change);
            }
        }
    }

    // Only changes found by sync come this way and are also posted to the notification centre;
    // setObject calls notify directly and posts nothing.
    void deliverOnMainQueue(QList<Change> changes) {
        if (changes.isEmpty())
            return;
        std::weak_ptr<State> weak = weak_from_this();
        DispatchQueue::main()->async([weak, changes = std::move(changes)] {
            auto self = weak.lock();
            if (!self)
                return;
            self->notify(changes);
            // Read after the observers have run, because one of them may have destroyed the store.
            // `self` keeps the state alive, but the sender would be gone.
            UserDefaults* sender = nullptr;
            {
                std::lock_guard lock(self->mutex);
                sender = self->owner;
            }
            if (!sender)
                return;
            for (const Change& change : changes) {
                QVariantMap info{{kKeyKey, change.key}};
                // Without a value in the info map, the key has neither a file value nor a
                // registered one.
                if (change.newValue.isValid())
                    info.insert(kValueKey, change.newValue);
                NotificationCenter::defaultCenter().post(
                    QString::fromLatin1(kDidChangeNotification), sender, info);
            }
        });
    }

    void startWatching() {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            log(QStringLiteral("%@ is not watched: there is no application yet"), path);
            return;
        }
        // The folder, not the file: every write renames a new file into place.
        auto* folderWatcher = new QFileSystemWatcher();
        // The folder has to exist to be watched; the constructor creates it beforehand.
        folderWatcher->addPath(QFileInfo(path).absolutePath());
        std::weak_ptr<State> weak = weak_from_this();
        QObject::connect(folderWatcher, &QFileSystemWatcher::directoryChanged, folderWatcher,
                         [weak] {
                             if (auto self = weak.lock()) {
                                 self->queue->async([weak] {
                                     // Other files in the folder raise this signal too, so the
                                     // sync is told to skip its work when the stamp is unchanged.
                                     if (auto state = weak.lock())
                                         state->sync(nullptr, true, true);
                                 });
                             }
                         });
        // The watcher needs a running event loop to deliver its signal, and the thread that makes
        // the store may have none.
        if (folderWatcher->thread() != app->thread())
            folderWatcher->moveToThread(app->thread());
        watcher = folderWatcher;
    }
};

// Made on the first call, which also reads the file; the path is fixed from then on.
UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults store(standardPath());
    return store;
}

QString UserDefaults::standardPath() {
    return Paths::configHome() + QLatin1Char('/') + Bundle::main().identifier() +
           QStringLiteral(".plist");
}

UserDefaults::UserDefaults(const QString& filePath, Sharing sharing)
    : UserDefaults(filePath, sharing, Clock::system()) {}

UserDefaults::UserDefaults(const QString& filePath, Sharing sharing, Clock& clock)
    : m_state(std::make_shared<State>()) {
    m_state->owner = this;
    // Made absolute, so that a later change of the working directory does not move the store.
    m_state->path = QFileInfo(filePath).absoluteFilePath();
    m_state->sharing = sharing;
    m_state->clock = &clock;
    m_state->queue = DispatchQueue::makeSerial(QStringLiteral("com.korvane.platform.defaults"));
    Error error;
    if (!Paths::ensureDirectory(QFileInfo(m_state->path).absolutePath(), &error))
        log(QStringLiteral("No folder for the preferences %@: %@"), m_state->path,
            error.description());
    // Asked before the first sync, which may move a damaged file aside.
    m_state->preExisting = QFileInfo::exists(m_state->path);
    // Runs on the constructing thread, so that the first lookup already sees the file's values.
    m_state->sync(nullptr, false, false);
    if (sharing == Sharing::AppGroup)
        m_state->startWatching();
}

UserDefaults::~UserDefaults() {
    Timer dueTimer;
    {
        // With the owner cleared, a delivery still waiting on the main queue posts no notification
        // in the name of a destroyed object.
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
        dueTimer = std::move(m_state->flushTimer);
    }
    dueTimer.cancel();
    if (QFileSystemWatcher* folderWatcher = m_state->watcher.data()) {
        // A QObject must be deleted on its own thread; from another one the deletion is left to
        // that thread's event loop.
        if (QThread::currentThread() == folderWatcher->thread())
            delete folderWatcher;
        else
            folderWatcher->deleteLater();
    }
    bool dirty = false;
    {
        std::lock_guard lock(m_state->mutex);
        dirty = !m_state->pending.isEmpty();
    }
    // Writes what the cancelled timer would have written. This blocks, for up to the lock timeout
    // if a peer holds the file.
    if (dirty)
        m_state->sync(nullptr, false, false);
}

QString UserDefaults::filePath() const {
    return m_state->path;
}

UserDefaults::Sharing UserDefaults::sharing() const {
    return m_state->sharing;
}

bool UserDefaults::wasPreExisting() const {
    return m_state->preExisting;
}

// Adds to the values registered earlier and replaces those with the same key. Nothing is written
// and no observer is told.
void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard lock(m_state->mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_state->registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const {
    std::lock_guard lock(m_state->mutex);
    QVariantMap result;
    for (auto it = m_state->registered.cbegin(); it != m_state->registered.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lookupLocked(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    // "Yes", "true" and "12 px" read as true; "no", "0" and an empty text as false. So does "on",
    // which starts with neither letter and holds no number.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.startsWith(QLatin1Char('y'), Qt::CaseInsensitive) ||
            text.startsWith(QLatin1Char('t'), Qt::CaseInsensitive))
            return true;
        return leadingNumber(text) != 0.0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // The cast cuts towards zero, 2.9 giving 2 and -2.9 giving -2, where QVariant's own conversion
    // would round to 3 and -3.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return static_cast<qint64>(value.toDouble());
    if (isNumber(value))
        return value.toLongLong();
    if (value.metaType().id() == QMetaType::QString)
        return static_cast<qint64>(leadingNumber(value.toString()));
    return 0;
}

// Text reads as its leading number, "2.5 cm" as 2.5; a missing key or a value of another kind
// gives 0.
double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumber(value))
        return value.toDouble();
    if (value.metaType().id() == QMetaType::QString)
        return leadingNumber(value.toString());
    return 0.0;
}

float UserDefaults::floatForKey(const QString& key) const {
    return static_cast<float>(doubleForKey(key));
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    // QVariant would turn a bool into "true" or "false"; here it reads as a number does.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(value))
        return value.toString();
    return {};
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    const int type = value.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList ? value.toList()
                                                                             : QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const {
    QStringList result;
    for (const QVariant& item : arrayForKey(key)) {
        // One item that is not text empties the whole result: "a" followed by the number 2 gives
        // an empty list, not just "a".
        if (item.metaType().id() != QMetaType::QString)
            return {};
        result.append(item.toString());
    }
    return result;
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    // No conversion is tried: any other kind of value, or none, gives an empty map.
    return value.metaType().id() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

// Replaces the whole domain rather than adding to it, and tells no observer.
void UserDefaults::setArgumentDomain(const QVariantMap& values) {
    std::lock_guard lock(m_state->mutex);
    m_state->arguments = values;
}

std::optional<QVariantMap> UserDefaults::parseArguments(const QStringList& arguments,
                                                        Error* error) {
    QVariantMap values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Plain words, a lone "-" and options with two dashes are not preferences and are passed
        // over.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')) ||
            argument.startsWith(QStringLiteral("--")))
            continue;
        // "-size" as the last argument has nothing to take as its value, so the whole parse fails.
        if (i + 1 >= arguments.size()) {
            fail(error, QStringLiteral("Platform.UserDefaults"), 1,
                 QStringLiteral("The argument %1 needs a value").arg(argument));
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like: "-a" "-b" gives a the text "-b".
        // The step in the index keeps it from being read as a key. A repeated key keeps its last
        // value, and values stay text, which the typed getters convert.
        values.insert(argument.mid(1), arguments[++i]);
    }
    return values;
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_state->mutex);
    QSet<QString> keys;
    for (auto it = m_state->registered.cbegin(); it != m_state->registered.cend(); ++it)
        keys.insert(it.key());
    for (auto it = m_state->file.cbegin(); it != m_state->file.cend(); ++it)
        keys.insert(it.key());
    for (auto it = m_state->pending.cbegin(); it != m_state->pending.cend(); ++it)
        keys.insert(it.key());
    QVariantMap result;
    for (const QString& key : keys) {
        // Looked up through all layers, so a pending removal with no registered value comes out
        // invalid and is left out below.
        const QVariant value = m_state->lookupLocked(key);
        if (value.isValid())
            result.insert(key, value);
    }
    return result;
}

bool UserDefaults::setObject(const QVariant& value, const QString& key, Error* error) {
    // An invalid value is let through because it stands for a removal. A refused value leaves no
    // pending entry and tells no observer.
    if (value.isValid() && !PropertyList::isPropertyListValue(value)) {
        log(QStringLiteral("Not a property-list value for the key %@: %@"), key,
            QString::fromLatin1(value.typeName()));
        return fail(error, QString::fromLatin1(kPOSIXErrorDomain), EINVAL,
                    QStringLiteral("A value of type %1 cannot be stored under %2")
                        .arg(QString::fromLatin1(value.typeName()), key));
    }
    // An invalid date has no written form: storing it would read back as another date.
    if (value.metaType().id() == QMetaType::QDateTime && !value.toDateTime().isValid()) {
        log(QStringLiteral("An invalid date for the key %@ is not stored"), key);
        return fail(error, QString::fromLatin1(kPOSIXErrorDomain), EINVAL,
                    QStringLiteral("An invalid date cannot be stored under %1").arg(key));
    }
    Change change;
    change.key = key;
    {
        std::lock_guard lock(m_state->mutex);
        // Must be read before the entry below is made, or it would already be the new value.
        change.oldValue = m_state->lookupLocked(key);
        // Reuses the key's earlier pending entry, so only the latest value reaches the file; the
        // new generation keeps it from being dropped by a sync that copied the earlier one.
        Pending& entry = m_state->pending[key];
        entry.removed = !value.isValid();
        entry.value = value;
        entry.generation = ++m_state->generation;
        // Looked up rather than taken from `value`: removing a stored 12 over a registered 10
        // reports 10, and an argument for the key still shows through.
        change.newValue = m_state->lookupLocked(key);
        m_state->scheduleFlushLocked();
    }
    // Runs on the caller's thread before this returns, after `mutex` is released, and also when
    // the new value equals the old.
    m_state->notify({change});
    return true;
}

void UserDefaults::setBool(bool value, const QString& key) {
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString& key) {
    setObject(QVariant::fromValue<qlonglong>(value), key);
}

void UserDefaults::setDouble(double value, const QString& key) {
    setObject(value, key);
}

void UserDefaults::removeObjectForKey(const QString& key) {
    setObject(QVariant(), key);
}

// Blocks for the file work and re-reads the file even when nothing is pending. On success the
// getters see the new values on return, while observers hear of foreign changes later, from the
// main queue.
bool UserDefaults::synchronize(Error* error) {
    return m_state->sync(error, false, true);
}

ObserverToken UserDefaults::addObserver(const QString& key, Observer observer) {
    auto entry = std::make_shared<State::ObserverEntry>();
    entry->key = key;
    entry->handler = std::move(observer);
    {
        std::lock_guard lock(m_state->mutex);
        m_state->observers.push_back(entry);
    }
    std::weak_ptr<State> weak = m_state;
    // Holds the state weakly, so a token may outlive the store. The entry is made inactive before
    // it is erased, because a notify under way may already have copied it. Entries are compared by
    // pointer, so other observers of the same key stay.
    return ObserverToken([weak, entry] {
        entry->active = false;
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            std::erase(state->observers, entry);
        }
    });
}

int UserDefaults::fileWriteCount() const {
    return m_state->writes;
}

} // namespace Platform
