#include "Platform/Core/FileSystem.h"

#include "Platform/Core/FileFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

} // namespace

bool FileSystem::writeFileAtomically(const QString& path, const QByteArray& data, Error* error,
                                     int mode) {
    const QString target = writeTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray nativeTarget = QFile::encodeName(target);

    struct stat existing {};
    const bool replacing = ::stat(nativeTarget.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return fail(error, posixError(EISDIR, target));

    QByteArray temporary =
        QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName()) + ".XXXXXX";
    int fd = -1;
    int err = attempt(FileOperation::Create, target, [&] {
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        return fd >= 0;
    });
    if (err)
        return fail(error, posixError(err, QStringLiteral("Could not write ") + target));

    auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return fail(error, posixError(code, QStringLiteral("Could not write ") + target));
    };

    const mode_t wanted = replacing ? (existing.st_mode & 07777) : static_cast<mode_t>(mode);
    if (::fchmod(fd, wanted) != 0)
        return abandon(errno);

    const char* bytes = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        ssize_t written = -1;
        err = attempt(FileOperation::Write, target, [&] {
            written = ::write(fd, bytes, static_cast<size_t>(left));
            return written >= 0 || errno == EINTR;
        });
        if (err)
            return abandon(err);
        if (written > 0) {
            bytes += written;
            left -= written;
        }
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
    return true;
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

bool FileSystem::removeFile(const QString& path, Error* error) {
    const int err = attempt(FileOperation::Remove, path,
                            [&] { return ::unlink(QFile::encodeName(path).constData()) == 0; });
    if (err)
        return fail(error, posixError(err, QStringLiteral("Could not remove ") + path));
    return true;
}

} // namespace Platform
