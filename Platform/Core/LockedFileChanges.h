#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace Platform {

// Changes to a file that several programs read, change and write whole, each under the
// file's FileLock. The other program may hold the lock past the wait (it may be stopped by a
// signal or a debugger): a change that cannot take the lock in time is not dropped but kept,
// as data, in a file of this program's beside it ("<file>.kept-<program>"), and the next
// change that takes the lock, at the latest the one the next start makes, applies it first.
class LockedFileChanges {
public:
    // One change as property-list values, so that it can wait in the kept file.
    using Change = QVariantMap;
    // Writes the file with `changes` applied in order (those kept earlier first), under the
    // lock; false when the file could not be written.
    using Write = std::function<bool(const std::vector<Change>& changes)>;
    enum class Outcome {
        Written, // the file holds the changes
        Kept,    // the lock was held past the wait: the changes wait in the kept file
        Failed,  // neither: the lock could not be made, or the write or the keeping failed
    };

    // `what` names the file in the log ("share history").
    static Outcome change(const QString& path, const std::vector<Change>& batch, int lockWaitMs,
                          const Write& write, const QString& what);
    // Whether changes of this program wait for the file.
    static bool hasKeptChanges(const QString& path);
    static QString keptChangesPath(const QString& path);
};

} // namespace Platform
