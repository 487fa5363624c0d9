#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"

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
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Change = QVariantMap;

struct ReadResult {
    QVariantMap root;
    bool damaged = false;
    QString reason;
};

ReadResult readRoot(const QString& path) {
    ReadResult result;
    if (!QFileInfo::exists(path))
        return result;
    auto damaged = [&](const QString& reason) {
        result.damaged = true;
        result.reason = reason;
        return result;
    };
    Platform::Error error;
    const auto data = Platform::FileSystem::readRegularFile(
        path, Platform::Limits::kMaxPropertyListBytes, &error);
    if (!data)
        return damaged(error.message);
    const auto parsed = Platform::PropertyList::parse(*data, &error);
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

// How long the other process's lock is waited for before the changes are kept for later; see
// setLockWait.
std::atomic<int> g_lockWaitMs{Platform::FileLock::kDefaultTimeoutMs};

// A change as data ("change": what, "value" and "icons": its values), so that a change the
// other process's lock kept from the file can wait in a file of its own for the next start.
constexpr const char* kChangeKey = "change";
constexpr const char* kValueKey = "value";
constexpr const char* kIconsKey = "icons";

Change makeChange(const char* what, const QVariant& value = {}, const QVariant& icons = {}) {
    Change change{{QLatin1String(kChangeKey), QLatin1String(what)}};
    if (value.isValid())
        change.insert(QLatin1String(kValueKey), value);
    if (icons.isValid())
        change.insert(QLatin1String(kIconsKey), icons);
    return change;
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

void apply(const Change& change, QVariantMap& root) {
    const QString what = change.value(QLatin1String(kChangeKey)).toString();
    const QVariant value = change.value(QLatin1String(kValueKey));
    const QString tagsKey = QLatin1String(LibraryMetadataHelper::kLibraryTagsKey);
    const QString iconsKey = QLatin1String(LibraryMetadataHelper::kApplicationImageDictionaryKey);
    if (what == QLatin1String("addTags")) {
        root.insert(tagsKey, withoutDuplicates(storedTags(root) + value.toList()));
    } else if (what == QLatin1String("removeTag")) {
        QVariantList list = storedTags(root);
        list.removeAll(QVariant(value.toString()));
        root.insert(tagsKey, withoutDuplicates(list));
    } else if (what == QLatin1String("setTags")) {
        root.insert(tagsKey, value.toList());
    } else if (what == QLatin1String("setIcons")) {
        root.insert(iconsKey, value.toMap());
    } else if (what == QLatin1String("fitIcons")) {
        // Only the entries read then are replaced or dropped, so an icon the other
        // application stored in the meantime stays.
        const QVariantMap originals = value.toMap();
        const QVariantMap icons = change.value(QLatin1String(kIconsKey)).toMap();
        QVariantMap stored = root.value(iconsKey).toMap();
        for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
            if (stored.value(it.key()) != it.value())
                continue;
            if (icons.contains(it.key()))
                stored.insert(it.key(), icons.value(it.key()));
            else
                stored.remove(it.key());
        }
        root.insert(iconsKey, stored);
    } else if (what == QLatin1String("replace")) {
        root = value.toMap();
    }
}

// The read-modify-write of every change in `batch`, in order, with the lock of both
// processes held throughout, after the changes kept from an earlier write. A lock the other
// process holds past the wait (it may be stopped) is given up: the changes are kept in a
// file of this program's, and the next write, at the latest the next start's, applies them
// first. So no change is dropped and no quit waits on the other process.
void changeLocked(const std::vector<Change>& batch) {
    const QString path = preparedPath();
    if (path.isEmpty()) {
        Platform::log(QStringLiteral("The library metadata is not saved: no app-group container"));
        return;
    }
    Platform::LockedFileChanges::change(
        path, batch, g_lockWaitMs.load(),
        [&path](const std::vector<Change>& changes) {
            ReadResult read = readRoot(path);
            if (read.damaged && !keepAside(path, read.reason))
                return false;
            for (const Change& change : changes)
                apply(change, read.root);
            Platform::Error error;
            const QByteArray data = Platform::PropertyList::serialize(
                read.root, Platform::PropertyListFormat::Xml, &error);
            if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(path, data, &error)) {
                Platform::log(QStringLiteral("Could not save the library metadata %@: %@"), path,
                              error.description());
                return false;
            }
            return true;
        },
        QStringLiteral("library metadata"));
}

// The changes of this process are written in the order they were made, all that have gathered
// under one lock, so that the two processes take turns in few writes.
Platform::OrderedBackgroundWrites<Change>& pendingUpdates() {
    static Platform::OrderedBackgroundWrites<Change> pending(
        [](const QString&, const std::vector<Change>& batch) { changeLocked(batch); });
    return pending;
}

void changeInBackground(Change change) {
    pendingUpdates().add(QString(), std::move(change));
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
    changeInBackground(makeChange("addTags", QVariant(tags).toList()));
}

void LibraryMetadataHelper::removeTagFromArray(const QString& tag) {
    changeInBackground(makeChange("removeTag", tag));
}

void LibraryMetadataHelper::updateTagsArray(const QStringList& tags) {
    changeInBackground(makeChange("setTags", QVariant(tags).toList()));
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
    changeInBackground(makeChange("fitIcons", originals, icons));
    own.setBool(true, QLatin1String(kHasShrunkImagesKey));
    return icons;
}

void LibraryMetadataHelper::updateApplicationImageDictionary(const QVariantMap& dictionary) {
    changeInBackground(makeChange("setIcons", dictionary));
}

void LibraryMetadataHelper::saveLibraryMetadata(const QVariantMap& dictionary) {
    // After the changes made before it, as one of them.
    changeInBackground(makeChange("replace", dictionary));
    waitForPendingUpdates();
}

void LibraryMetadataHelper::applyKeptChanges() {
    const QString path = URLVistrelDirectories::vistrelLibraryMetadataURL();
    if (!path.isEmpty() && Platform::LockedFileChanges::hasKeptChanges(path))
        changeInBackground(makeChange("none"));
}

void LibraryMetadataHelper::setLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs = static_cast<int>(wait.count());
}

void LibraryMetadataHelper::waitForPendingUpdates() {
    pendingUpdates().waitUntilWritten();
}
