#include "Platform/Core/FileLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

FileLock::FileLock(const QString& guardedPath, Error* error) {
    const QByteArray path = QFile::encodeName(lockPathFor(guardedPath));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        fail(error, posixError(errno, QStringLiteral("Could not lock ") + guardedPath));
        return;
    }
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not lock ") + guardedPath));
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock::~FileLock() {
    unlock();
}

void FileLock::unlock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

QString FileLock::lockPathFor(const QString& guardedPath) {
    const QFileInfo info(guardedPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

} // namespace Platform
