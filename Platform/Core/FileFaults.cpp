/*
 * Holds one process-wide table of injected errors and faked free-space figures for the file layer
 * to look up. Every change and every search of the lists runs under the table's mutex, and a flag
 * is kept in step with them so that lookups return at once while nothing is injected. In both
 * lists the oldest matching entry wins.
 */
#include "Platform/Core/FileFaults.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

struct Fault {
    FileOperation operation;
    int errnoValue;
    QString prefix;
    int remaining;
};

struct SpaceOverride {
    QString prefix;
    qint64 bytes;
};

struct FaultTable {
    std::mutex mutex;
    std::vector<Fault> faults;
    std::vector<SpaceOverride> space;
    // Lets the normal path skip the lock entirely.
    std::atomic<bool> any{false};
};

FaultTable& table() {
    static FaultTable t;
    return t;
}

// Matches whole path components: the prefix "/tmp/a" covers "/tmp/a" and "/tmp/a/b" but not
// "/tmp/ab". The comparison is on text alone, so links and ".." are not resolved.
bool under(const QString& path, const QString& prefix) {
    return prefix.isEmpty() || path == prefix ||
           path.startsWith(prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/'));
}

} // namespace

void FileFaults::inject(FileOperation operation, int errnoValue, const QString& pathPrefix,
                        int count) {
    FaultTable& t = table();
    std::lock_guard lock(t.mutex);
    t.faults.push_back(Fault{operation, errnoValue, pathPrefix, count});
    t.any = true;
}

void FileFaults::setAvailableSpace(const QString& pathPrefix, qint64 bytes) {
    FaultTable& t = table();
    std::lock_guard lock(t.mutex);
    t.space.push_back(SpaceOverride{pathPrefix, bytes});
    t.any = true;
}

void FileFaults::clear() {
    FaultTable& t = table();
    std::lock_guard lock(t.mutex);
    t.faults.clear();
    t.space.clear();
    t.any = false;
}

int FileFaults::check(FileOperation operation, const QString& path) {
    FaultTable& t = table();
    if (!t.any)
        return 0;
    std::lock_guard lock(t.mutex);
    for (auto it = t.faults.begin(); it != t.faults.end(); ++it) {
        if (it->operation != operation || !under(path, it->prefix))
            continue;
        const int err = it->errnoValue;
        // With a count of 2 the first call lowers it to 1, and the second reaches 0 and erases the
        // entry. A negative count is never lowered and lasts until clear(). The errno is copied
        // beforehand because erasing destroys the entry.
        if (it->remaining > 0 && --it->remaining == 0)
            t.faults.erase(it);
        return err;
    }
    return 0;
}

std::optional<qint64> FileFaults::fakeAvailableSpace(const QString& path) {
    FaultTable& t = table();
    if (!t.any)
        return std::nullopt;
    std::lock_guard lock(t.mutex);
    for (const auto& s : t.space) {
        if (under(path, s.prefix))
            return s.bytes;
    }
    return std::nullopt;
}

} // namespace Platform
