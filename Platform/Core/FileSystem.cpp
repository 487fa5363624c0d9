#include "Platform/Core/FileSystem.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/WritesInProgress.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Platform {

namespace {

// Runs a system call unless a fault is injected for it; returns 0 or the errno.
template <typename Call> int attempt(FileOperation operation, const QString& path, Call call) {
    if (const int injected = FileFaults::check(operation, path)) {
        errno = injected;
        return injected;
    }
    return call() ? 0 : errno;
}

// Six letters or digits, as the sweep of a folder's abandoned temporary files expects.
QString temporarySuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

QString writeTarget(const QString& path) {
    // Writing through a symbolic link replaces what it points at, not the link.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return QFileInfo(path).absoluteFilePath();
}

// Writes all of `size` bytes to `fd`, going on after short writes and interruptions;
// returns 0 or the errno.
int writeAll(int fd, const char* bytes, qint64 size, const QString& path) {
    while (size > 0) {
        ssize_t written = -1;
        const int err = attempt(FileOperation::Write, path, [&] {
            written = ::write(fd, bytes, static_cast<size_t>(size));
            return written >= 0 || errno == EINTR;
        });
        if (err)
            return err;
        if (written > 0) {
            bytes += written;
            size -= written;
        }
    }
    return 0;
}

} // namespace

int FileSystem::openRegularFile(const QString& path, qint64 maxBytes, Error* error,
                                bool followLinks) {
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                                  (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        fail(error, posixError(errno, path));
        return -1;
    }
    auto refuse = [&](int code) {
        ::close(fd);
        fail(error, posixError(code, path));
        return -1;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(errno);
    if (S_ISDIR(st.st_mode))
        return refuse(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Error refused = posixError(ENODEV, path);
        refused.message = QStringLiteral("%1 is not a regular file").arg(path);
        fail(error, refused);
        return -1;
    }
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return refuse(EFBIG);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(errno);
    return fd;
}

bool FileSystem::openRegularFile(QFile& file, const QString& path, qint64 maxBytes, Error* error) {
    const int fd = openRegularFile(path, maxBytes, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, posixError(EIO, path));
    }
    return true;
}

std::optional<QByteArray> FileSystem::readRegularFile(const QString& path, qint64 maxBytes,
                                                      Error* error, bool followLinks) {
    const int fd = openRegularFile(path, maxBytes, error, followLinks);
    if (fd < 0)
        return std::nullopt;
    auto refuse = [&](int code) -> std::optional<QByteArray> {
        ::close(fd);
        fail(error, posixError(code, path));
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(errno);
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size));
    qint64 have = 0;
    // A file that grows while it is read is read up to one byte past the bound, enough to
    // tell that it no longer fits.
    for (;;) {
        if (have == data.size()) {
            if (have > maxBytes)
                return refuse(EFBIG);
            data.resize(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, have + 65536)));
        }
        const ssize_t got = ::read(fd, data.data() + have, static_cast<size_t>(data.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(errno);
        if (got == 0)
            break;
        have += got;
    }
    ::close(fd);
    data.truncate(static_cast<qsizetype>(have));
    return data;
}

namespace {

// The new file's descriptor as a device: every write goes through writeAll, so the injected
// faults and the interrupted calls are met as with bytes written at once.
class DescriptorDevice : public QIODevice {
public:
    DescriptorDevice(int fd, const QString& path) : m_fd(fd), m_path(path) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    int failure() const { return m_failure; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* bytes, qint64 size) override {
        if (m_failure)
            return -1;
        m_failure = writeAll(m_fd, bytes, size, m_path);
        if (m_failure) {
            setErrorString(qt_error_string(m_failure));
            return -1;
        }
        return size;
    }

private:
    int m_fd;
    QString m_path;
    int m_failure = 0;
};

} // namespace

namespace {

// The umask as the kernel reports it: umask() itself can only be read by setting it, which
// would race with files other threads create meanwhile.
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return static_cast<mode_t>(mask & 0777);
        }
    }
    return 022;
}

} // namespace

bool FileSystem::writeFileAtomically(const QString& path, const QByteArray& data, Error* error,
                                     int mode) {
    return writeFileAtomically(
        path, [&](QIODevice& out, Error*) { return out.write(data) == data.size(); }, error, mode);
}

bool FileSystem::writeFileAtomically(const QString& path, const ContentWriter& write, Error* error,
                                     int mode) {
    const QString target = writeTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray nativeTarget = QFile::encodeName(target);

    struct stat existing {};
    const bool replacing = ::stat(nativeTarget.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return fail(error, posixError(EISDIR, target));

    // The temporary file is named in the registry of writes in progress before it exists, so
    // that a kill at any moment after leaves it findable at the next start.
    const QString temporaryStem = folder + QStringLiteral("/.") + QFileInfo(target).fileName();
    QByteArray temporary;
    WritesInProgress::Entry entry;
    int fd = -1;
    int err = attempt(FileOperation::Create, target, [&] {
        for (int tries = 0; tries < 100; ++tries) {
            temporary = QFile::encodeName(temporaryStem + temporarySuffix());
            const QString name = QFile::decodeName(temporary);
            if (tries == 0)
                WritesInProgress::begin(name, entry);
            else
                WritesInProgress::rename(entry, name);
            fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
        return fd >= 0;
    });
    if (err)
        return fail(error, posixError(err, QStringLiteral("Could not write ") + target));
    // Held while the file is written, so the sweep of abandoned temporary files can tell it
    // from the leftover of a writer that died.
    ::flock(fd, LOCK_EX | LOCK_NB);

    auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return fail(error, posixError(code, QStringLiteral("Could not write ") + target));
    };

    const mode_t wanted =
        replacing ? (existing.st_mode & 07777) : (static_cast<mode_t>(mode) & ~processUmask());
    if (::fchmod(fd, wanted) != 0)
        return abandon(errno);

    {
        DescriptorDevice device(fd, target);
        Error writeError;
        if (!write(device, &writeError) || device.failure()) {
            if (device.failure())
                return abandon(device.failure());
            ::close(fd);
            ::unlink(temporary.constData());
            return fail(error, writeError.isNull()
                                   ? posixError(EIO, QStringLiteral("Could not write ") + target)
                                   : writeError);
        }
    }

    // The rename puts a new inode in place of the old one, and the old one's attributes
    // (capture metadata, the language code) would go with it. Values the file system takes
    // go onto the new file now; the rest follow into the fallback store once it is in place.
    // The fallback store's own file carries none and is written with its lock held.
    QList<std::pair<QString, QByteArray>> attributes, refused;
    if (replacing && QFileInfo(target).canonicalFilePath() !=
                         QFileInfo(ExtendedAttributes::fallbackStorePath()).canonicalFilePath()) {
        for (const QString& name : ExtendedAttributes::names(target)) {
            Error readError;
            const auto value = ExtendedAttributes::value(target, name, &readError);
            if (value) {
                attributes.append({name, *value});
            } else if (!readError.isNull()) {
                ::close(fd);
                ::unlink(temporary.constData());
                return fail(error, readError);
            }
        }
    }
    for (const auto& [name, value] : attributes) {
        const QByteArray systemKey = ExtendedAttributes::systemName(name);
        if (::fsetxattr(fd, systemKey.constData(), value.constData(),
                        static_cast<size_t>(value.size()), 0) == 0)
            continue;
        if (errno != ENOTSUP && errno != ENOSPC && errno != E2BIG && errno != ERANGE &&
            errno != EDQUOT)
            return abandon(errno);
        refused.append({name, value});
    }

    err = attempt(FileOperation::Sync, target, [&] { return ::fsync(fd) == 0; });
    if (err)
        return abandon(err);
    if (::close(fd) != 0) {
        fd = -1;
        return abandon(errno);
    }
    fd = -1;
    err = attempt(FileOperation::Rename, target,
                  [&] { return ::rename(temporary.constData(), nativeTarget.constData()) == 0; });
    if (err)
        return abandon(err);

    // Make the rename itself durable; a failure here no longer endangers either file.
    const int dirFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    for (const auto& [name, value] : refused) {
        Error attributeError;
        if (!ExtendedAttributes::setValue(target, name, value, &attributeError))
            log(QStringLiteral("The attribute %@ of %@ was lost on saving: %@"), name, target,
                attributeError.description());
    }
    return true;
}

int FileSystem::removeAbandonedTemporaryFiles(const QString& folder) {
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}$"));
    const auto now = QDateTime::currentDateTimeUtc();
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!temporaryName.match(entry.fileName()).hasMatch() ||
            entry.lastModified().secsTo(now) < kAbandonedTemporaryAge.count())
            continue;
        const QByteArray native = QFile::encodeName(entry.absoluteFilePath());
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A writer that is still at work holds its lock; the lock goes with a dead one.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            Error error;
            if (removeFile(entry.absoluteFilePath(), &error))
                ++removed;
            else
                log(QStringLiteral("The abandoned temporary file %@ could not be removed: %@"),
                    entry.absoluteFilePath(), error.description());
        }
        ::close(fd);
    }
    return removed;
}

std::optional<qint64> FileSystem::availableSpace(const QString& path, Error* error) {
    QString probe = QFileInfo(path).absoluteFilePath();
    if (const auto fake = FileFaults::fakeAvailableSpace(probe))
        return fake;
    while (!QFileInfo::exists(probe) && probe != QDir::rootPath())
        probe = QFileInfo(probe).absolutePath();
    struct statvfs info {};
    const int err = attempt(FileOperation::FreeSpace, probe, [&] {
        return ::statvfs(QFile::encodeName(probe).constData(), &info) == 0;
    });
    if (err) {
        fail(error, posixError(err, QStringLiteral("Could not read the free space of ") + probe));
        return std::nullopt;
    }
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

std::optional<bool> FileSystem::isImmutable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (!read)
        return std::nullopt;
    return (flags & FS_IMMUTABLE_FL) != 0;
}

bool FileSystem::removeFile(const QString& path, Error* error) {
    ExtendedAttributes::forgetFallback(path);
    const int err = attempt(FileOperation::Remove, path,
                            [&] { return ::unlink(QFile::encodeName(path).constData()) == 0; });
    if (err)
        return fail(error, posixError(err, QStringLiteral("Could not remove ") + path));
    return true;
}

namespace {

// False with errno set; never replaces what `target` names.
bool renameWithoutReplacing(const QByteArray& source, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails just as atomically when the name
    // is taken. Folders cannot be linked, so they are refused rather than risked.
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

} // namespace

bool FileSystem::renameNoReplace(const QString& from, const QString& to, Error* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int err =
        attempt(FileOperation::Rename, to, [&] { return renameWithoutReplacing(source, target); });
    if (err)
        return fail(error,
                    posixError(err, QStringLiteral("Could not move %1 to %2").arg(from, to)));
    return true;
}

std::optional<QString> FileSystem::moveAsideDamaged(const QString& path, Error* error,
                                                    const QDateTime& when) {
    const QDateTime at = when.isValid() ? when.toUTC() : QDateTime::currentDateTimeUtc();
    const QString stamp = at.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString aside =
            attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        Error renameError;
        if (renameNoReplace(path, aside, &renameError))
            return aside;
        if (renameError.code != EEXIST) {
            fail(error, renameError);
            return std::nullopt;
        }
    }
    fail(error, posixError(EEXIST, QStringLiteral("No free name to keep %1 aside").arg(path)));
    return std::nullopt;
}

bool FileSystem::copyFile(const QString& from, const QString& to, Error* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    auto failed = [&](int code) {
        return fail(error,
                    posixError(code, QStringLiteral("Could not copy %1 to %2").arg(from, to)));
    };
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
        ::close(in);
        return failed(code);
    }
    // The copy is made under a hidden name beside the target and renamed into place whole:
    // a folder being watched, or a copy cut short by a crash, never shows a part of the file
    // under the name it was given.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        ::close(in);
        return failed(EEXIST);
    }
    const QFileInfo targetInfo(to);
    static std::atomic<unsigned> copies{0};
    const QByteArray partial =
        QFile::encodeName(targetInfo.dir().filePath(QStringLiteral(".%1.copying-%2-%3")
                                                        .arg(targetInfo.fileName())
                                                        .arg(::getpid())
                                                        .arg(copies.fetch_add(1))));
    int out = -1;
    int err = attempt(FileOperation::Create, to, [&] {
        out = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     st.st_mode & 0777);
        return out >= 0;
    });
    if (err) {
        ::close(in);
        return failed(err);
    }
    auto abandon = [&](int code) {
        ::close(in);
        if (out >= 0)
            ::close(out);
        ::unlink(partial.constData());
        return failed(code);
    };
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return abandon(errno);
        if (got == 0)
            break;
        err = writeAll(out, buffer, got, to);
        if (err)
            return abandon(err);
    }
    err = attempt(FileOperation::Sync, to, [&] { return ::fsync(out) == 0; });
    if (err)
        return abandon(err);
    ::close(in);
    const int closed = ::close(out);
    out = -1;
    if (closed != 0) {
        const int code = errno;
        ::unlink(partial.constData());
        return failed(code);
    }
    const QString partialPath = QFile::decodeName(partial);
    Error attributeError;
    if (!ExtendedAttributes::copyAll(from, partialPath, &attributeError)) {
        ExtendedAttributes::forgetFallback(partialPath);
        ::unlink(partial.constData());
        return fail(error, attributeError);
    }
    if (!renameWithoutReplacing(partial, target)) {
        const int code = errno;
        ExtendedAttributes::forgetFallback(partialPath);
        ::unlink(partial.constData());
        return failed(code);
    }
    return true;
}

bool FileSystem::moveFile(const QString& from, const QString& to, Error* error) {
    Error renameError;
    // A rename on one volume keeps the inode, so the attributes and fallback entries stay.
    if (renameNoReplace(from, to, &renameError))
        return true;
    if (renameError.code != EXDEV)
        return fail(error, renameError);
    if (!copyFile(from, to, error))
        return false;
    if (!removeFile(from, error)) {
        // The source stays, so drop the copy: the move happens whole or not at all.
        ExtendedAttributes::forgetFallback(to);
        ::unlink(QFile::encodeName(to).constData());
        return false;
    }
    return true;
}

bool FileSystem::moveToTrash(const QString& path, QString* trashedPath, Error* error) {
    if (const int injected = FileFaults::check(FileOperation::Trash, path))
        return fail(error, posixError(injected,
                                      QStringLiteral("Could not move %1 to the trash").arg(path)));
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(error,
                    posixError(errno, QStringLiteral("Could not move %1 to the trash").arg(path)));
    // The freedesktop.org trash: a rename into Trash/files with its .trashinfo record.
    QString where;
    if (!QFile::moveToTrash(path, &where))
        return fail(error,
                    posixError(EIO, QStringLiteral("Could not move %1 to the trash").arg(path)));
    if (trashedPath)
        *trashedPath = where;
    return true;
}

QString FileSystem::trashFilesFolder() {
    return Paths::dataHome() + QStringLiteral("/Trash/files");
}

} // namespace Platform
