#pragma once

#include "Platform/Core/Error.h"

#include <QString>

namespace Platform {

// An exclusive lock that several processes take around a read-modify-write of one file. It
// lives on a side file beside the guarded one, because the guarded file itself is replaced
// by a rename on every write and a lock on it would be lost with the old inode.
class FileLock {
public:
    // A peer may be stopped (SIGSTOP, a debugger) while it holds the lock; waiting longer
    // than this would freeze the caller, which is often the main thread.
    static constexpr int kDefaultTimeoutMs = 5000;

    // Waits until the lock of `guardedPath` is free, at most `timeoutMs`, and takes it.
    // isLocked() tells whether that worked; a lock still held by another process at the
    // deadline is the error ETIMEDOUT (a folder that cannot hold the side file, for example,
    // cannot be locked either).
    explicit FileLock(const QString& guardedPath, Error* error = nullptr,
                      int timeoutMs = kDefaultTimeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    // The side file: ".<name>.lock" in the guarded file's folder.
    static QString lockPathFor(const QString& guardedPath);

private:
    int m_fd = -1;
};

} // namespace Platform
