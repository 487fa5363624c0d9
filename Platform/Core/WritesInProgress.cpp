/*
 * Keeps one small file per write in progress, holding the path of that write's temporary file, and
 * tells live writers from dead ones by advisory locks on these entries. begin() creates, locks and
 * fills an entry, rename() rewrites its path through the same descriptor, and the Entry destructor
 * unlinks and closes it. The kernel drops a flock with its last descriptor, so a killed process
 * leaves its entry on disk but unlocked. removeFilesOfKilledWrites() takes the locks it can get
 * without waiting and deletes the named file, then the entry.
 */
#include "Platform/Core/WritesInProgress.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// No path is longer; a larger entry was not written by us.
constexpr qint64 kMaxEntryBytes = 8192;

bool writeName(int fd, const QString& temporaryPath) {
    const QByteArray name = QFile::encodeName(temporaryPath);
    // Emptied first, or a shorter name set by rename() would keep the tail of the longer one.
    if (::ftruncate(fd, 0) != 0)
        return false;
    qint64 done = 0;
    while (done < name.size()) {
        const ssize_t wrote =
            ::pwrite(fd, name.constData() + done, static_cast<size_t>(name.size() - done), done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        // A short write goes on where it stopped: after 30 of 50 bytes, the next call writes 20 at
        // offset 30.
        done += wrote;
    }
    return true;
}

std::optional<QByteArray> readName(int fd) {
    struct stat st {};
    // An empty entry is what a writer killed before writeName() leaves; it gives no name.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size <= 0 || st.st_size > kMaxEntryBytes)
        return std::nullopt;
    QByteArray name(static_cast<qsizetype>(st.st_size), '\0');
    qint64 done = 0;
    while (done < name.size()) {
        const ssize_t read =
            ::pread(fd, name.data() + done, static_cast<size_t>(name.size() - done), done);
        if (read < 0 && errno == EINTR)
            continue;
        // Zero means the file shrank after fstat(); a path cut short could name another file.
        if (read <= 0)
            return std::nullopt;
        done += read;
    }
    return name;
}

// The temporary file an entry names, removed only while it is still one of ours: the same
// regular file of this user as opened, named as our temporary files are, unlocked.
bool removeTemporaryFile(const QByteArray& native) {
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}$"));
    const QString path = QFile::decodeName(native);
    // The system calls would stop at a zero byte and so act on a different path than the one
    // matched here.
    if (!QFileInfo(path).isAbsolute() || native.contains('\0') ||
        !temporaryName.match(QFileInfo(path).fileName()).hasMatch())
        return false;
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid())
        return false;
    // O_NONBLOCK keeps the open from waiting should a FIFO have taken the name since lstat().
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlink(native.constData()) == 0;
        if (!removed)
            log(QStringLiteral("The temporary file %@ of a killed write could not be removed: %@"),
                path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return removed;
}

// Uses lstat(), so a link to a folder fails. Mode 0700 passes; 0750 does not, as 0750 & 077 leaves
// 050.
bool isPrivateFolderOfOurs(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

WritesInProgress::Entry::~Entry() {
    if (m_fd < 0)
        return;
    // Removed while still locked: a sweep that opened it first finds the temporary file gone.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

QString WritesInProgress::registryFolder() {
    return Paths::dataHome() + QLatin1Char('/') + QLatin1String(Paths::kAppGroupIdentifier) +
           QStringLiteral("/Writes in progress");
}

bool WritesInProgress::begin(const QString& temporaryPath, Entry& entry) {
    const QString folder = registryFolder();
    if (!Paths::ensureDirectory(folder, nullptr, 0700) || !isPrivateFolderOfOurs(folder))
        return false;
    // mkostemp() replaces the X's in place, so `pattern` holds the real path from then on.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/write-")) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Held for the whole write: the sweep tells a live writer's entry by it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeName(fd, temporaryPath)) {
        ::unlink(pattern.constData());
        ::close(fd);
        // Also reached when a sweep locked the new entry before this flock().
        return false;
    }
    // Set only once the entry is locked and named, so a failure leaves `entry` as it was; it now
    // owns the descriptor.
    entry.m_fd = fd;
    entry.m_path = QFile::decodeName(pattern);
    return true;
}

bool WritesInProgress::rename(Entry& entry, const QString& temporaryPath) {
    return entry.isValid() && writeName(entry.m_fd, temporaryPath);
}

int WritesInProgress::removeFilesOfKilledWrites() {
    const QString folder = registryFolder();
    // Entries anyone else could have written would let them name any file of ours.
    if (!isPrivateFolderOfOurs(folder))
        return 0;
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("write-*")}, QDir::Files | QDir::System);
    for (const QFileInfo& each : entries) {
        const QByteArray native = QFile::encodeName(each.absoluteFilePath());
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // The entry goes even if its name was unreadable or its file was kept, so a later sweep
        // does not meet it again.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (const auto name = readName(fd))
                removed += removeTemporaryFile(*name) ? 1 : 0;
            ::unlink(native.constData());
        }
        ::close(fd);
    }
    return removed;
}

} // namespace Platform
