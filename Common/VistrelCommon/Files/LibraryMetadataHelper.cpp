#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Change = std::function<void(QVariantMap&)>;

struct ReadResult {
    QVariantMap root;
    bool damaged = false;
    QString reason;
};

ReadResult readRoot(const QString& path) {
    ReadResult result;
    QFile file(path);
    if (!file.exists())
        return result;
    auto damaged = [&](const QString& reason) {
        result.damaged = true;
        result.reason = reason;
        return result;
    };
    if (!QFileInfo(path).isFile())
        return damaged(QStringLiteral("not a file"));
    if (file.size() > Platform::Limits::kMaxPropertyListBytes)
        return damaged(QStringLiteral("too large"));
    if (!file.open(QIODevice::ReadOnly))
        return damaged(file.errorString());
    Platform::Error error;
    const auto parsed = Platform::PropertyList::parse(file.readAll(), &error);
    if (!parsed)
        return damaged(error.message);
    if (parsed->metaType().id() != QMetaType::QVariantMap)
        return damaged(QStringLiteral("no dictionary at its root"));
    result.root = parsed->toMap();
    return result;
}

// Renames a damaged file out of the way, so that the next write cannot destroy what a user
// or a support engineer may still recover from it. False when it stays in place.
bool keepAside(const QString& path, const QString& reason) {
    Platform::Error error;
    if (const auto aside =
            Platform::FileSystem::moveAsideDamaged(path, &error, Platform::Clock::system().now())) {
        Platform::log(
            QStringLiteral("The library metadata %@ is damaged (%@); moved it aside to %@"), path,
            reason, *aside);
        return true;
    }
    Platform::log(
        QStringLiteral("The library metadata %@ is damaged (%@) and could not be moved aside: %@"),
        path, reason, error.description());
    return false;
}

// The file's path with its folder made; empty without an app-group container.
QString preparedPath() {
    const QString path = URLVistrelDirectories::vistrelLibraryMetadataURL();
    if (!path.isEmpty())
        Platform::Paths::ensureDirectory(QFileInfo(path).absolutePath());
    return path;
}

// How long one wait for the other process's lock may last before it is logged and begun
// again; see setLockWait.
std::atomic<int> g_lockWaitMs{Platform::FileLock::kDefaultTimeoutMs};

// The read-modify-write of every change in `batch`, in order, with the lock of both
// processes held throughout. A lock the other process holds past the wait is waited for
// again: a change is never dropped for having waited (a stopped peer only delays it, and
// each wait that timed out is logged).
void changeLocked(const std::vector<Change>& batch) {
    const QString path = preparedPath();
    if (path.isEmpty()) {
        Platform::log(QStringLiteral("The library metadata is not saved: no app-group container"));
        return;
    }
    Platform::Error error;
    std::optional<Platform::FileLock> lock;
    for (int waits = 1;; ++waits) {
        lock.emplace(path, &error, g_lockWaitMs.load());
        if (lock->isLocked())
            break;
        if (error.code != ETIMEDOUT) {
            Platform::log(QStringLiteral("The library metadata %@ is not saved (%d changes): %@"),
                          path, static_cast<int>(batch.size()), error.description());
            return;
        }
        Platform::log(QStringLiteral("The library metadata %@ waits for the other process's "
                                     "lock (%d changes kept, wait %d): %@"),
                      path, static_cast<int>(batch.size()), waits, error.description());
    }
    ReadResult read = readRoot(path);
    if (read.damaged && !keepAside(path, read.reason))
        return;
    for (const Change& change : batch)
        change(read.root);
    const QByteArray data =
        Platform::PropertyList::serialize(read.root, Platform::PropertyListFormat::Xml, &error);
    if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(path, data, &error))
        Platform::log(QStringLiteral("Could not save the library metadata %@: %@"), path,
                      error.description());
}

// The changes of this process wait here in the order they were made; one drain at a time
// writes all that have gathered under one lock, so the two processes take turns in few
// writes and a later change is never applied before an earlier one.
struct PendingUpdates {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<Change> queued;
    int count = 0; // queued or being written
    bool draining = false;
};

PendingUpdates& pendingUpdates() {
    static PendingUpdates pending;
    return pending;
}

void drainPendingChanges() {
    PendingUpdates& pending = pendingUpdates();
    for (;;) {
        std::vector<Change> batch;
        {
            std::lock_guard lock(pending.mutex);
            if (pending.queued.empty()) {
                pending.draining = false;
                return;
            }
            batch.swap(pending.queued);
        }
        changeLocked(batch);
        std::lock_guard lock(pending.mutex);
        pending.count -= static_cast<int>(batch.size());
        if (pending.count == 0)
            pending.done.notify_all();
    }
}

void changeInBackground(Change change) {
    PendingUpdates& pending = pendingUpdates();
    bool startDrain = false;
    {
        std::lock_guard lock(pending.mutex);
        pending.queued.push_back(std::move(change));
        ++pending.count;
        startDrain = !pending.draining;
        pending.draining = true;
    }
    if (startDrain)
        Platform::DispatchQueue::global()->async([] { drainPendingChanges(); });
}

// Each text once, in the order of first appearance.
QVariantList withoutDuplicates(const QVariantList& list) {
    QVariantList result;
    QSet<QString> seen;
    for (const QVariant& item : list) {
        if (item.metaType().id() == QMetaType::QString) {
            if (seen.contains(item.toString()))
                continue;
            seen.insert(item.toString());
        } else if (result.contains(item)) {
            continue;
        }
        result.append(item);
    }
    return result;
}

QVariantList storedTags(const QVariantMap& root) {
    return root.value(QLatin1String(LibraryMetadataHelper::kLibraryTagsKey)).toList();
}

// Scaled to fill the icon square along its longer side, up or down, aspect kept. This is the
// fit the file helpers give images; an image without area stays as it is.
QImage fittedIcon(const QImage& image) {
    constexpr double side = LibraryMetadataHelper::kApplicationIconSide;
    if (image.width() == 0 || image.height() == 0)
        return image;
    const double scale = std::max(image.width() / side, image.height() / side);
    const QSize size(std::max(1, qRound(image.width() / scale)),
                     std::max(1, qRound(image.height() / scale)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray tiffData(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image)) {
        Platform::log(QStringLiteral("Could not encode an application icon: %@"),
                      writer.errorString());
        return {};
    }
    return data;
}

QImage imageFromData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !Platform::Limits::imageSizeAllowed(size.width(), size.height()))
        return {};
    return reader.read();
}

} // namespace

QVariantMap LibraryMetadataHelper::libraryRootDictionary() {
    const QString path = URLVistrelDirectories::vistrelLibraryMetadataURL();
    return path.isEmpty() ? QVariantMap() : readRoot(path).root;
}

QStringList LibraryMetadataHelper::tagsArray() {
    QStringList tags;
    for (const QVariant& item : storedTags(libraryRootDictionary())) {
        if (item.metaType().id() == QMetaType::QString)
            tags.append(item.toString());
    }
    return tags;
}

void LibraryMetadataHelper::addTagsToArray(const QStringList& tags) {
    changeInBackground([tags](QVariantMap& root) {
        QVariantList list = storedTags(root);
        for (const QString& tag : tags)
            list.append(tag);
        root.insert(QLatin1String(kLibraryTagsKey), withoutDuplicates(list));
    });
}

void LibraryMetadataHelper::removeTagFromArray(const QString& tag) {
    changeInBackground([tag](QVariantMap& root) {
        QVariantList list = storedTags(root);
        list.removeAll(QVariant(tag));
        root.insert(QLatin1String(kLibraryTagsKey), withoutDuplicates(list));
    });
}

void LibraryMetadataHelper::updateTagsArray(const QStringList& tags) {
    changeInBackground([tags](QVariantMap& root) {
        root.insert(QLatin1String(kLibraryTagsKey), QVariant(tags).toList());
    });
}

QVariantMap LibraryMetadataHelper::applicationImageDictionary() {
    QVariantMap icons =
        libraryRootDictionary().value(QLatin1String(kApplicationImageDictionaryKey)).toMap();
    Platform::UserDefaults& own = Platform::UserDefaults::standardUserDefaults();
    if (own.boolForKey(QLatin1String(kHasShrunkImagesKey)))
        return icons;
    // Without the TIFF codec every stored icon would look like no image and be dropped; the
    // fitting waits for a run that has it.
    if (!QImageReader::supportedImageFormats().contains("tiff") ||
        !QImageWriter::supportedImageFormats().contains("tiff")) {
        Platform::log(QStringLiteral("Application icons are not fitted: no TIFF codec"));
        return icons;
    }
    const QVariantMap originals = icons;
    for (auto it = icons.begin(); it != icons.end();) {
        const QImage image = imageFromData(it.value().toByteArray());
        const QByteArray data = image.isNull() ? QByteArray() : tiffData(fittedIcon(image));
        if (data.isEmpty()) {
            it = icons.erase(it);
        } else {
            it.value() = data;
            ++it;
        }
    }
    // Only the entries read here are replaced or dropped, so an icon the other application
    // stored in the meantime stays.
    changeInBackground([originals, icons](QVariantMap& root) {
        const QString key = QLatin1String(kApplicationImageDictionaryKey);
        QVariantMap stored = root.value(key).toMap();
        for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
            if (stored.value(it.key()) != it.value())
                continue;
            if (icons.contains(it.key()))
                stored.insert(it.key(), icons.value(it.key()));
            else
                stored.remove(it.key());
        }
        root.insert(key, stored);
    });
    own.setBool(true, QLatin1String(kHasShrunkImagesKey));
    return icons;
}

void LibraryMetadataHelper::updateApplicationImageDictionary(const QVariantMap& dictionary) {
    changeInBackground([dictionary](QVariantMap& root) {
        root.insert(QLatin1String(kApplicationImageDictionaryKey), dictionary);
    });
}

void LibraryMetadataHelper::saveLibraryMetadata(const QVariantMap& dictionary) {
    // After the changes made before it, as one of them.
    changeInBackground([dictionary](QVariantMap& root) { root = dictionary; });
    waitForPendingUpdates();
}

void LibraryMetadataHelper::setLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs = static_cast<int>(wait.count());
}

void LibraryMetadataHelper::waitForPendingUpdates() {
    PendingUpdates& pending = pendingUpdates();
    std::unique_lock lock(pending.mutex);
    pending.done.wait(lock, [&] { return pending.count == 0; });
}
