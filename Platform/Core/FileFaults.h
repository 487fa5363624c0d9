#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The test seam of the file layer. Tests run as root, where a read-only folder or a full
// disk cannot be made with permissions, so they make the operations fail on purpose here.
enum class FileOperation {
    Create,
    Write,
    Sync,
    Rename,
    Remove,
    CreateDirectory,
    FreeSpace,
    SetAttribute,
    Trash,
    BirthTime, // a fault makes a file look as if its file system kept no birth time
};

class FileFaults {
public:
    // Makes `operation` on paths under `pathPrefix` (every path when empty) fail with
    // `errnoValue`, for the next `count` calls (every call when negative).
    static void inject(FileOperation operation, int errnoValue, const QString& pathPrefix = {},
                       int count = -1);
    // Reports `bytes` as the free space of volumes holding paths under `pathPrefix`.
    static void setAvailableSpace(const QString& pathPrefix, qint64 bytes);
    static void clear();

    // For the file layer: the errno an operation on `path` must fail with, or 0.
    static int check(FileOperation operation, const QString& path);
    static std::optional<qint64> fakeAvailableSpace(const QString& path);
};

// Clears every injected fault when it goes out of scope.
class ScopedFileFaults {
public:
    ScopedFileFaults() = default;
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;
    ~ScopedFileFaults() { FileFaults::clear(); }
};

} // namespace Platform
