/*
 * Counts events into a property list through one ordered background queue. trackEvent turns an
 * event into a small Change map and queues it under the file's path; changeLocked later takes the
 * gathered batch, reads the file under the lock, applies the changes in order and replaces the
 * file atomically. The queue and the lock wait belong to the process, so all UsageCounts objects
 * share them. The read methods bypass the queue and read the file directly, so a caller that needs
 * its own latest counts calls waitForPendingCounts first.
 */
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/LockedFileChanges.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/OrderedBackgroundWrites.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace {

using Change = Platform::LockedFileChanges::Change;

// Keys inside a queued Change. Changes can be kept from one run to another, so a renamed key would
// make apply miss the values of those kept earlier.
constexpr const char* kCategoryKey = "category";
constexpr const char* kNameKey = "name";
constexpr const char* kNumberKey = "number";

struct ReadResult {
    QVariantMap root;
    bool damaged = false;
    QString reason;
};

// A missing file or empty path gives an empty root that is not damaged, so the first count simply
// starts a new file. A file that cannot be read or parsed, or holds no dictionary, is marked
// damaged, also with an empty root.
ReadResult readRoot(const QString& path) {
    ReadResult result;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return result;
    Platform::Error error;
    const auto data = Platform::FileSystem::readRegularFile(
        path, Platform::Limits::kMaxPropertyListBytes, &error);
    const auto parsed = data ? Platform::PropertyList::parse(*data, &error) : std::nullopt;
    if (!parsed || parsed->metaType().id() != QMetaType::QVariantMap) {
        result.damaged = true;
        result.reason = parsed ? QStringLiteral("no dictionary at its root") : error.message;
        return result;
    }
    result.root = parsed->toMap();
    return result;
}

// The value under category and name, when both levels are dictionaries.
QVariant entry(const QVariantMap& root, const char* table, const QString& category,
               const QString& name) {
    const QVariant categories = root.value(QLatin1String(table));
    if (categories.metaType().id() != QMetaType::QVariantMap)
        return {};
    const QVariant names = categories.toMap().value(category);
    if (names.metaType().id() != QMetaType::QVariantMap)
        return {};
    return names.toMap().value(name);
}

// Tests the stored type, not whether it converts: a string "12" is no number here, so it reads as
// 0 and the next count writes 1.
bool isNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Replaces the entry, making (or replacing) the levels above it that are not dictionaries.
void setEntry(QVariantMap& root, const char* table, const QString& category, const QString& name,
              const QVariant& value) {
    // toMap returns copies, so the changed levels are put back from the innermost outwards;
    // without the last insert the root would stay as it was.
    QVariantMap categories = root.value(QLatin1String(table)).toMap();
    QVariantMap names = categories.value(category).toMap();
    names.insert(name, value);
    categories.insert(category, names);
    root.insert(QLatin1String(table), categories);
}

void apply(const Change& change, QVariantMap& root) {
    const QString category = change.value(QLatin1String(kCategoryKey)).toString();
    const QString name = change.value(QLatin1String(kNameKey)).toString();
    // Also skips the empty Change that the constructor queues.
    if (name.isEmpty())
        return;
    const QVariant count = entry(root, UsageCounts::kCountsKey, category, name);
    // With a stored count of 4 and total of 2.5, an event carrying 1.5 leaves 5 and 4.0.
    setEntry(root, UsageCounts::kCountsKey, category, name,
             (isNumber(count) ? count.toLongLong() : 0) + 1);
    const QVariant number = change.value(QLatin1String(kNumberKey));
    // An event without a number raises its count only and creates no total.
    if (isNumber(number)) {
        const QVariant total = entry(root, UsageCounts::kTotalsKey, category, name);
        setEntry(root, UsageCounts::kTotalsKey, category, name,
                 (isNumber(total) ? total.toDouble() : 0.0) + number.toDouble());
    }
}

// Atomic because setLockWait may be called on one thread while the background write reads it on
// another.
std::atomic<int> g_lockWaitMs{Platform::FileLock::kDefaultTimeoutMs};

void changeLocked(const QString& path, const std::vector<Change>& batch) {
    Platform::Paths::ensureDirectory(QFileInfo(path).absolutePath());
    Platform::LockedFileChanges::change(
        path, batch, g_lockWaitMs.load(),
        [&path](const std::vector<Change>& changes) {
            // Read inside the locked change, not before it: if the other program has just raised a
            // count from 7 to 8, this batch must go on from 8.
            ReadResult read = readRoot(path);
            if (read.damaged) {
                // Kept aside, not overwritten: whoever wants to see what it held still can.
                Platform::Error error;
                const auto aside = Platform::FileSystem::moveAsideDamaged(
                    path, &error, Platform::Clock::system().now());
                if (!aside) {
                    Platform::log(QStringLiteral("The usage counts %@ are damaged (%@) and could "
                                                 "not be moved aside: %@"),
                                  path, read.reason, error.description());
                    // Going on would replace the damaged file with counts started from the empty
                    // root.
                    return false;
                }
                Platform::log(QStringLiteral("The usage counts %@ are damaged (%@); moved them "
                                             "aside to %@"),
                              path, read.reason, *aside);
            }
            for (const Change& change : changes)
                apply(change, read.root);
            Platform::Error error;
            const QByteArray data = Platform::PropertyList::serialize(
                read.root, Platform::PropertyListFormat::Xml, &error);
            // Empty data counts as a failure, so the file is not replaced by one of zero bytes.
            if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(path, data, &error)) {
                Platform::log(QStringLiteral("Could not save the usage counts %@: %@"), path,
                              error.description());
                return false;
            }
            return true;
        },
        QStringLiteral("usage counts"));
}

// Counts are written in the order they were made, those that have gathered for a file under
// one lock.
Platform::OrderedBackgroundWrites<Change>& pendingCounts() {
    // Made on first use, with changeLocked as the writer of each batch.
    static Platform::OrderedBackgroundWrites<Change> pending(changeLocked);
    return pending;
}

} // namespace

UsageCounts::UsageCounts() : UsageCounts(defaultPath()) {}

// The empty Change names no event and counts nothing; it is queued only to start a locked write
// for this path.
UsageCounts::UsageCounts(QString path) : m_path(std::move(path)) {
    // Counts another run could not write for the other program's lock go in first.
    if (!m_path.isEmpty() && Platform::LockedFileChanges::hasKeptChanges(m_path))
        pendingCounts().add(m_path, Change{});
}

QString UsageCounts::defaultPath() {
    const QString folder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kFileName));
}

void UsageCounts::trackEvent(const QString& category, const QString& name,
                             std::optional<double> number) {
    // Checked when the event happens, so opting out does not take back counts already queued. An
    // empty category is accepted, an empty name is not.
    if (m_optedOut.load() || m_path.isEmpty() || name.isEmpty())
        return;
    Change change{{QLatin1String(kCategoryKey), category}, {QLatin1String(kNameKey), name}};
    if (number)
        change.insert(QLatin1String(kNumberKey), *number);
    pendingCounts().add(m_path, std::move(change));
}

void UsageCounts::setOptedOut(bool optedOut) {
    m_optedOut = optedOut;
}

// Blocks until the shared queue is written, including counts from other UsageCounts objects. It
// sets no flag, so later events are still queued.
void UsageCounts::stop() {
    waitForPendingCounts();
}

// Reads and parses the whole file on each call. A damaged file gives 0 and stays where it is; only
// a write moves it aside.
qint64 UsageCounts::countFor(const QString& category, const QString& name) const {
    const QVariant count = entry(readRoot(m_path).root, kCountsKey, category, name);
    return isNumber(count) ? count.toLongLong() : 0;
}

double UsageCounts::totalFor(const QString& category, const QString& name) const {
    const QVariant total = entry(readRoot(m_path).root, kTotalsKey, category, name);
    return isNumber(total) ? total.toDouble() : 0.0;
}

QVariantMap UsageCounts::allCounts() const {
    return readRoot(m_path).root.value(QLatin1String(kCountsKey)).toMap();
}

void UsageCounts::waitForPendingCounts() {
    pendingCounts().waitUntilWritten();
}

// Applies to all files from the next batch on, since changeLocked loads the value each time it
// runs.
void UsageCounts::setLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs = static_cast<int>(wait.count());
}
