/*
 * Stores named byte values on files as extended attributes, with a property list as the second
 * place for values a file system refuses. Reads prefer the file and use the list for names not
 * found there; a write accepted by the file also takes the name out of the list. One FallbackStore
 * per process caches the list behind a mutex, keyed by an identity that fileIdentity reads from
 * the file itself, so an entry can be looked up only while its file exists. Changes to the list go
 * through modify, which also takes a lock between processes.
 */
#include "Platform/Core/ExtendedAttributes.h"

#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace Platform {

namespace {

// The store maps each identity to a map with these two keys: the path at the last write, and the
// values by attribute name. Both texts are on disk, so changing one would hide entries already
// stored.
const QString kPathKey = QStringLiteral("path");
const QString kAttributesKey = QStringLiteral("attributes");

// Refusals that say "not here", not "not allowed": the value then goes to the fallback.
bool isRefusal(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSPC || err == E2BIG || err == ERANGE ||
           err == EDQUOT;
}

// The identity of a file that survives renames on its volume: device and inode, with the
// birth time where the file system keeps one, so a reused inode is not taken for the old file.
QString fileIdentity(const QString& path) {
    // An empty result means the file could not be examined. Device 8:1, inode 42, born at 5 s and
    // 7 ns gives 8:1:42:5000000007; without a birth time it is 8:1:42:0. Links are followed, as
    // the attribute calls do, so both speak of the same file.
    struct statx info {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        return {};
    const bool hasBirth =
        (info.stx_mask & STATX_BTIME) && !FileFaults::check(FileOperation::BirthTime, path);
    const qint64 birth = hasBirth ? static_cast<qint64>(info.stx_btime.tv_sec) * 1000000000LL +
                                        info.stx_btime.tv_nsec
                                  : 0;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(info.stx_dev_major)
        .arg(info.stx_dev_minor)
        .arg(static_cast<qulonglong>(info.stx_ino))
        .arg(birth);
}

// Where the file system keeps no birth time, device and inode alone do not tell a file
// from a later one that reuses its inode, so those entries also need the path to match.
bool hasBirthTime(const QString& identity) {
    return !identity.endsWith(QLatin1String(":0"));
}

QString storedPath(const QString& path) {
    const QFileInfo info(path);
    // The canonical path is empty for a file that does not exist. Resolving links lets two
    // spellings of one file compare equal in matching.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The fallback store, read through a cache that a changed file (either process) refreshes.
class FallbackStore {
public:
    QVariantMap entryFor(const QString& identity, const QString& path) {
        std::lock_guard lock(m_mutex);
        refresh();
        return matching(identity, path);
    }

    // Whether the store holds any file's attributes (most systems keep them on the files).
    bool hasEntries() {
        std::lock_guard lock(m_mutex);
        refresh();
        return !m_contents.isEmpty();
    }

    // Runs `change` on the entry under the cross-process lock and writes the store back.
    bool modify(const QString& identity, const QString& filePath,
                const std::function<void(QVariantMap&)>& change, Error* error) {
        const QString path = ExtendedAttributes::fallbackStorePath();
        if (Paths::appGroupContainer(error).isEmpty())
            return false;
        // Both locks are held until the write is done. The mutex is not recursive, so the change
        // passed in must not call back into this store.
        std::lock_guard lock(m_mutex);
        Error lockError;
        FileLock fileLock(path, &lockError);
        if (!fileLock.isLocked() && lockError.code == ETIMEDOUT)
            return fail(error, lockError);
        // An empty stamp has size -1, which refresh does not accept as current, so the file is
        // read again under the lock. The change then builds on what another process may just have
        // written, not on the cache.
        m_stamp = {};
        refresh();
        QVariantMap entry = matching(identity, filePath);
        change(entry);
        QVariantMap contents = m_contents;
        // Entries that can no longer be found go: those whose path now holds another file
        // or none, where only the path tells files apart.
        for (auto it = contents.begin(); it != contents.end();) {
            // For example, key 8:1:42:0 recorded at a path where inode 50 now sits compares with
            // 8:1:50:0 and goes; a missing file gives the empty text and goes too. Entries with a
            // birth time stay even when their path is stale, since a renamed file is still found
            // by its identity.
            const QString at = it->toMap().value(kPathKey).toString();
            if (it.key() != identity && !hasBirthTime(it.key()) && fileIdentity(at) != it.key())
                it = contents.erase(it);
            else
                ++it;
        }
        // An entry without attributes is dropped whole, so removing the last name or clearing the
        // entry needs no separate deletion.
        if (entry.value(kAttributesKey).toMap().isEmpty()) {
            contents.remove(identity);
        } else {
            entry.insert(kPathKey, storedPath(filePath));
            contents.insert(identity, entry);
        }
        if (contents == m_contents)
            return true;
        const QByteArray data =
            PropertyList::serialize(contents, PropertyListFormat::Binary, error);
        if (data.isEmpty() || !FileSystem::writeFileAtomically(path, data, error, 0600))
            return false;
        // The cache takes the new contents only after the write has succeeded. Taking the stamp
        // here spares the next call a reread of what this one wrote.
        m_contents = contents;
        m_stamp = stamp(path);
        return true;
    }

private:
    QVariantMap matching(const QString& identity, const QString& path) const {
        QVariantMap entry = m_contents.value(identity).toMap();
        // Without a birth time, an entry under another path may belong to an earlier file with the
        // same inode, so it counts as none. On such a file system a renamed file therefore loses
        // sight of its stored values.
        if (!hasBirthTime(identity) &&
            storedPath(entry.value(kPathKey).toString()) != storedPath(path))
            return {};
        return entry;
    }

    // Tells one state of the store file from another. Size -1 marks a missing file, so a file of
    // size 0 still counts as present.
    struct Stamp {
        ino_t inode = 0;
        qint64 modified = 0;
        qint64 size = -1;
        bool operator==(const Stamp&) const = default;
    };

    static Stamp stamp(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size};
    }

    void refresh() {
        const QString path = ExtendedAttributes::fallbackStorePath();
        const Stamp now = stamp(path);
        if (now == m_stamp && m_stamp.size >= 0)
            return;
        // Taken before the file is opened: if the file is replaced in between, newer contents sit
        // under the older stamp, and the next call sees a difference and reads again.
        m_stamp = now;
        m_contents.clear();
        if (now.size < 0)
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        Error error;
        const auto parsed = PropertyList::parse(file.readAll(), &error);
        if (parsed && parsed->metaType().id() == QMetaType::QVariantMap)
            m_contents = parsed->toMap();
        else
            log(QStringLiteral("The attribute store %@ is damaged and counts as empty"), path);
    }

    std::mutex m_mutex;
    Stamp m_stamp;
    QVariantMap m_contents;
};

FallbackStore& fallback() {
    static FallbackStore store;
    return store;
}

std::optional<QByteArray> readFromFile(const QByteArray& native, const QByteArray& name, int* err) {
    // The first call asks for the size, the second fetches the bytes. After four rounds of growth
    // the error is ERANGE, which isRefusal accepts, so value() goes on to the fallback store.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(native.constData(), name.constData(), nullptr, 0);
        if (size < 0) {
            *err = errno;
            return std::nullopt;
        }
        QByteArray buffer(static_cast<qsizetype>(size), Qt::Uninitialized);
        const ssize_t got = ::getxattr(native.constData(), name.constData(), buffer.data(),
                                       static_cast<size_t>(buffer.size()));
        if (got >= 0) {
            buffer.truncate(static_cast<qsizetype>(got));
            return buffer;
        }
        if (errno != ERANGE) { // ERANGE: it grew in between; ask again
            *err = errno;
            return std::nullopt;
        }
    }
    *err = ERANGE;
    return std::nullopt;
}

} // namespace

QByteArray ExtendedAttributes::systemName(const QString& name) {
    return "user." + name.toUtf8();
}

QString ExtendedAttributes::fallbackStorePath() {
    return Paths::dataHome() + QLatin1Char('/') + QLatin1String(Paths::kAppGroupIdentifier) +
           QStringLiteral("/ExtendedAttributes.plist");
}

std::optional<ExtendedAttributes::Placement> ExtendedAttributes::setValue(const QString& path,
                                                                          const QString& name,
                                                                          const QByteArray& value,
                                                                          Error* error) {
    if (name.isEmpty()) {
        fail(error, posixError(EINVAL, QStringLiteral("An attribute needs a name")));
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    const QByteArray systemKey = systemName(name);
    int err = FileFaults::check(FileOperation::SetAttribute, path);
    if (!err && ::setxattr(native.constData(), systemKey.constData(), value.constData(),
                           static_cast<size_t>(value.size()), 0) != 0)
        err = errno;
    const QString identity = fileIdentity(path);
    // Asking entryFor first keeps the usual case, a name the store does not hold, from taking the
    // lock between processes.
    if (!err) {
        // A value that fits now must not be shadowed by an older one in the fallback.
        if (!identity.isEmpty() &&
            fallback().entryFor(identity, path).value(kAttributesKey).toMap().contains(name))
            fallback().modify(
                identity, path,
                [&](QVariantMap& entry) {
                    // Read afresh from the entry handed in, since modify has reloaded the store
                    // and the map seen before may be out of date.
                    QVariantMap attributes = entry.value(kAttributesKey).toMap();
                    attributes.remove(name);
                    entry.insert(kAttributesKey, attributes);
                },
                nullptr);
        return Placement::File;
    }
    // Other errors, such as a missing permission, are reported and not diverted to the store.
    // Without an identity there is no key to store under, so that case fails as ENOENT whatever
    // the system call said.
    if (!isRefusal(err) || identity.isEmpty()) {
        fail(error,
             posixError(identity.isEmpty() ? ENOENT : err,
                        QStringLiteral("Could not set the attribute %1 of %2").arg(name, path)));
        return std::nullopt;
    }
    // The smaller value the file may still carry would otherwise be read first.
    ::removexattr(native.constData(), systemKey.constData());
    const bool stored = fallback().modify(
        identity, path,
        [&](QVariantMap& entry) {
            QVariantMap attributes = entry.value(kAttributesKey).toMap();
            attributes.insert(name, value);
            entry.insert(kAttributesKey, attributes);
        },
        error);
    if (!stored)
        return std::nullopt;
    return Placement::FallbackStore;
}

std::optional<QByteArray> ExtendedAttributes::value(const QString& path, const QString& name,
                                                    Error* error) {
    if (name.isEmpty())
        return std::nullopt;
    int err = 0;
    if (auto onFile = readFromFile(QFile::encodeName(path), systemName(name), &err))
        return onFile;
    // A name found in neither place returns none and leaves the error untouched, while other
    // failures, such as a missing permission, fill it in. A caller that passes an error can tell
    // the two apart.
    if (err == ENODATA || isRefusal(err)) {
        const QString identity = fileIdentity(path);
        if (!identity.isEmpty()) {
            const QVariantMap attributes =
                fallback().entryFor(identity, path).value(kAttributesKey).toMap();
            const auto it = attributes.constFind(name);
            if (it != attributes.constEnd())
                return it->toByteArray();
        }
        return std::nullopt;
    }
    fail(error,
         posixError(err, QStringLiteral("Could not read the attribute %1 of %2").arg(name, path)));
    return std::nullopt;
}

bool ExtendedAttributes::removeValue(const QString& path, const QString& name, Error* error) {
    const QByteArray native = QFile::encodeName(path);
    // A name absent from the file is no failure here, since the value may sit in the store alone.
    // Removing a name that is in neither place succeeds.
    if (::removexattr(native.constData(), systemName(name).constData()) != 0 && errno != ENODATA &&
        !isRefusal(errno))
        return fail(
            error,
            posixError(errno,
                       QStringLiteral("Could not remove the attribute %1 of %2").arg(name, path)));
    const QString identity = fileIdentity(path);
    if (identity.isEmpty() ||
        !fallback().entryFor(identity, path).value(kAttributesKey).toMap().contains(name))
        return true;
    return fallback().modify(
        identity, path,
        [&](QVariantMap& entry) {
            QVariantMap attributes = entry.value(kAttributesKey).toMap();
            attributes.remove(name);
            entry.insert(kAttributesKey, attributes);
        },
        error);
}

QStringList ExtendedAttributes::names(const QString& path) {
    QStringList result;
    const QByteArray native = QFile::encodeName(path);
    const ssize_t size = ::listxattr(native.constData(), nullptr, 0);
    if (size > 0) {
        QByteArray buffer(static_cast<qsizetype>(size), '\0');
        const ssize_t got =
            ::listxattr(native.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (got > 0) {
            buffer.truncate(static_cast<qsizetype>(got));
            // Each name ends in a zero byte, so the split leaves an empty last piece, which the
            // prefix test drops. From user.a and security.b only a remains.
            for (const QByteArray& entry : buffer.split('\0')) {
                if (entry.startsWith("user.") && entry.size() > 5)
                    result.append(QString::fromUtf8(entry.mid(5)));
            }
        }
    }
    const QString identity = fileIdentity(path);
    if (!identity.isEmpty()) {
        const QVariantMap attributes =
            fallback().entryFor(identity, path).value(kAttributesKey).toMap();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (!result.contains(it.key()))
                result.append(it.key());
        }
    }
    result.sort();
    return result;
}

std::optional<ExtendedAttributes::Placement> ExtendedAttributes::setString(const QString& path,
                                                                           const QString& name,
                                                                           const QString& value,
                                                                           Error* error) {
    return setValue(path, name, value.toUtf8(), error);
}

namespace {
thread_local int bulkReads = 0;
thread_local std::optional<bool> bulkStoreHasEntries;
} // namespace

ExtendedAttributes::BulkRead::BulkRead() {
    // A count and not a flag, so that nested objects work: the answer is kept until the last one
    // goes. Each must end on the thread that made it, as the count is per thread.
    ++bulkReads;
}

ExtendedAttributes::BulkRead::~BulkRead() {
    if (--bulkReads == 0)
        bulkStoreHasEntries.reset();
}

QMap<QString, QByteArray> ExtendedAttributes::values(const QString& path) {
    QMap<QString, QByteArray> result;
    const QByteArray native = QFile::encodeName(path);
    // Most files carry a short list: one call with room for it, a second only when it is longer.
    QByteArray list(4096, Qt::Uninitialized);
    ssize_t got = ::listxattr(native.constData(), list.data(), size_t(list.size()));
    if (got < 0 && errno == ERANGE) {
        const ssize_t size = ::listxattr(native.constData(), nullptr, 0);
        if (size > 0) {
            list.resize(size);
            got = ::listxattr(native.constData(), list.data(), size_t(list.size()));
        }
    }
    if (got > 0) {
        list.truncate(got);
        QByteArray buffer(4096, Qt::Uninitialized);
        for (const QByteArray& entry : list.split('\0')) {
            if (!entry.startsWith("user.") || entry.size() <= 5)
                continue;
            // The buffer is reused for each attribute, so a short value costs a single call. One
            // of 5000 bytes fails with ERANGE and is read whole by readFromFile. An attribute
            // removed since the listing is left out without an error.
            const ssize_t length = ::getxattr(native.constData(), entry.constData(), buffer.data(),
                                              size_t(buffer.size()));
            if (length >= 0) {
                result.insert(QString::fromUtf8(entry.mid(5)), buffer.left(length));
                continue;
            }
            int err = 0;
            if (errno == ERANGE)
                if (auto whole = readFromFile(native, entry, &err))
                    result.insert(QString::fromUtf8(entry.mid(5)), *whole);
        }
    }
    // The fallback store is asked only when it holds anything: the file's identity costs a
    // look-up of its own.
    bool storeHasEntries = false;
    // Inside a BulkRead the first file settles the answer for the rest. If it was no, entries that
    // reach the store later stay unseen by values() on this thread until the last BulkRead ends.
    if (bulkReads > 0) {
        if (!bulkStoreHasEntries)
            bulkStoreHasEntries = fallback().hasEntries();
        storeHasEntries = *bulkStoreHasEntries;
    } else {
        storeHasEntries = fallback().hasEntries();
    }
    if (storeHasEntries) {
        const QString identity = fileIdentity(path);
        if (!identity.isEmpty()) {
            const QVariantMap attributes =
                fallback().entryFor(identity, path).value(kAttributesKey).toMap();
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
                if (!result.contains(it.key()))
                    result.insert(it.key(), it->toByteArray());
        }
    }
    return result;
}

std::optional<QString> ExtendedAttributes::decodeString(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of holding it back for more
    // input. ConvertInitialBom keeps a leading byte order mark in the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // The decoding happens when the result turns into a QString, so the type must be spelled out
    // and hasError asked only afterwards.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> ExtendedAttributes::string(const QString& path, const QString& name) {
    const auto bytes = value(path, name);
    if (!bytes)
        return std::nullopt;
    return decodeString(*bytes);
}

bool ExtendedAttributes::copyAll(const QString& from, const QString& to, Error* error) {
    // setValue picks the place anew for the target, so a value can move from store to file or
    // back. The copy stops at the first failure and keeps what is already written; names only the
    // target has are left alone.
    for (const QString& name : names(from)) {
        const auto bytes = value(from, name, error);
        if (!bytes)
            return false;
        if (!setValue(to, name, *bytes, error))
            return false;
    }
    return true;
}

void ExtendedAttributes::forgetFallback(const QString& path) {
    // This must run while the file still exists: the identity comes from the file, and once that
    // is gone the call does nothing.
    const QString identity = fileIdentity(path);
    if (identity.isEmpty() || fallback().entryFor(identity, path).isEmpty())
        return;
    fallback().modify(
        identity, path, [](QVariantMap& entry) { entry.clear(); }, nullptr);
}

} // namespace Platform
