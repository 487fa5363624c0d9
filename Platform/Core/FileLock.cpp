/*
 * Takes an exclusive flock on a hidden side file, polling until a deadline, and releases it in
 * unlock() or on destruction. The descriptor is the whole state: it is -1 after a failed
 * constructor or a release, which makes a further unlock() do nothing. Releasing leaves the side
 * file in place, so later lockers meet on the same inode.
 */
#include "Platform/Core/FileLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

FileLock::FileLock(const QString& guardedPath, Error* error, int timeoutMs) {
    const QByteArray path = QFile::encodeName(lockPathFor(guardedPath));
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        fail(error, posixError(errno, QStringLiteral("Could not lock ") + guardedPath));
        return;
    }
    // flock has no time-out of its own: poll, with short sleeps that grow to 20 ms.
    QElapsedTimer waited;
    waited.start();
    int pauseUs = 500;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        const int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            fail(error, posixError(err, QStringLiteral("Could not lock ") + guardedPath));
            break;
        }
        // Checked after an attempt, so a time-out of 0 still tries once.
        if (waited.elapsed() >= timeoutMs) {
            fail(error, posixError(ETIMEDOUT, QStringLiteral("Another process holds the lock "
                                                             "of ") +
                                                  guardedPath));
            break;
        }
        ::usleep(static_cast<useconds_t>(pauseUs));
        // The pauses run 0.5, 1, 2, 4, 8, 16 and then 20 ms.
        pauseUs = std::min(pauseUs * 2, 20000);
    }
    ::close(m_fd);
    m_fd = -1;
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
