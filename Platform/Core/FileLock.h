#pragma once

#include "Platform/Core/Error.h"

#include <QString>

namespace Platform {

// An exclusive lock that several processes take around a read-modify-write of one file. It
// lives on a side file beside the guarded one, because the guarded file itself is replaced
// by a rename on every write and a lock on it would be lost with the old inode.
class FileLock {
public:
    // Waits until the lock of `guardedPath` is free and takes it. isLocked() tells whether
    // that worked (a folder that cannot hold the side file, for example, cannot be locked).
    explicit FileLock(const QString& guardedPath, Error* error = nullptr);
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
