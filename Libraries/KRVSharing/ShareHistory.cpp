/*
 * Keeps the records of past shares in one JSON array and makes the small PNG that stands for each.
 * Adding, removing and clearing are expressed as change maps and go through change(), which reads
 * the file, applies the waiting changes and the new one, and writes it back under the lock.
 * Thumbnails are deleted and notifications posted only after the file is written. Plain reading
 * takes no lock unless the file looks damaged. A thumbnail is made before its record is archived,
 * because the record carries the thumbnail's name.
 */
#include "Libraries/KRVSharing/ShareHistory.h"

#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/LockedFileChanges.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

#include <atomic>
#include <functional>

namespace {

constexpr qint64 kLargestHistory = 64 * 1024 * 1024;
constexpr int kLargestRecordCount = 5000;

QString thumbnailsFolder(const QString& historyFolder) {
    return QDir(historyFolder).filePath(QStringLiteral("Thumbnails"));
}

// The one form of a record, both in the history file and in a change that waits, so fromJson has
// to read whatever is written here. The date is kept in UTC, which makes it independent of the
// writer's time zone. The icon becomes base64 text because JSON holds no raw bytes.
QJsonObject toJson(const ShareHistoryItemModel& item) {
    QJsonObject object{{QStringLiteral("destination"), item.shareDestinationName},
                       {QStringLiteral("file"), item.fileURL},
                       {QStringLiteral("upload"), item.uploadURL},
                       {QStringLiteral("date"), item.shareDate.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("guid"), item.guid}};
    if (!item.profileIcon.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        item.profileIcon.save(&buffer, "PNG");
        object.insert(QStringLiteral("icon"), QString::fromLatin1(png.toBase64()));
    }
    // Only the file name is kept. fromJson puts the folder back in front, so the records still
    // find their thumbnails when the history folder moves.
    if (!item.thumbnailPath.isEmpty())
        object.insert(QStringLiteral("thumbnail"), QFileInfo(item.thumbnailPath).fileName());
    return object;
}

ShareHistoryItemModel fromJson(const QJsonObject& object, const QString& folder) {
    ShareHistoryItemModel item;
    item.shareDestinationName = object.value(QStringLiteral("destination")).toString();
    item.fileURL = object.value(QStringLiteral("file")).toString();
    item.uploadURL = object.value(QStringLiteral("upload")).toString();
    item.shareDate =
        QDateTime::fromString(object.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    item.guid = object.value(QStringLiteral("guid")).toString();
    item.profileIcon = QImage::fromData(
        QByteArray::fromBase64(object.value(QStringLiteral("icon")).toString().toLatin1()), "PNG");
    // Only a plain name inside the thumbnails folder: a record never points elsewhere.
    const QString thumbnail = object.value(QStringLiteral("thumbnail")).toString();
    // "../x.png" fails because its file name is "x.png". ".." is its own file name, so the leading
    // dot is tested as well. This matters beyond display: change() deletes the thumbnail paths of
    // removed records.
    if (!thumbnail.isEmpty() && QFileInfo(thumbnail).fileName() == thumbnail &&
        !thumbnail.startsWith(QLatin1Char('.')))
        item.thumbnailPath = QDir(thumbnailsFolder(folder)).filePath(thumbnail);
    return item;
}

// Reads the records; `damaged` tells a file that is there but unreadable.
QList<ShareHistoryItemModel> readItems(const QString& path, const QString& folder, bool* damaged) {
    *damaged = false;
    // A history that does not exist yet is simply empty, not damaged.
    if (!QFileInfo::exists(path))
        return {};
    const std::optional<QByteArray> data =
        Platform::FileSystem::readRegularFile(path, kLargestHistory);
    QJsonParseError parse{};
    const QJsonDocument document = data ? QJsonDocument::fromJson(*data, &parse) : QJsonDocument();
    // An empty file counts as damaged too, as it holds no JSON array.
    if (!data || parse.error != QJsonParseError::NoError || !document.isArray()) {
        *damaged = true;
        return {};
    }
    QList<ShareHistoryItemModel> items;
    // An entry that is no object or has no guid is passed over without condemning the whole file,
    // and the next write leaves it out.
    for (const QJsonValue& value : document.array())
        if (value.isObject() &&
            !value.toObject().value(QStringLiteral("guid")).toString().isEmpty())
            items << fromJson(value.toObject(), folder);
    return items;
}

// How long the other program's lock is waited for before the changes are kept for later; see
// ShareHistoryArchiver::setLockWait.
std::atomic<int> g_lockWaitMs{Platform::FileLock::kDefaultTimeoutMs};

// A change as data, so that one the other program's lock kept from the file can wait in a
// file of its own: "add" (a "record" as the file holds it), "remove" (a "guid") or "clear".
using Change = Platform::LockedFileChanges::Change;
constexpr const char* kChangeKey = "change";

Change addChange(const ShareHistoryItemModel& item) {
    // The record travels in its JSON form even when it is applied at once, so an immediate change
    // and one that waited in a file take the same way through fromJson.
    return {{QLatin1String(kChangeKey), QStringLiteral("add")},
            {QStringLiteral("record"), toJson(item).toVariantMap()}};
}

// What a write did besides the file: records added (their guids, to tell the other
// program) and thumbnails of records that went.
struct Applied {
    QStringList added;
    QStringList thumbnailsGone;
};

// Works on the list in memory and notes in `applied` what has to follow once the file is written.
// A kind it does not know, such as the "none" of applyKeptChanges, changes nothing.
void apply(const Change& change, const QString& folder, QList<ShareHistoryItemModel>& items,
           Applied& applied) {
    const QString what = change.value(QLatin1String(kChangeKey)).toString();
    if (what == QLatin1String("add")) {
        const ShareHistoryItemModel item = fromJson(
            QJsonObject::fromVariantMap(change.value(QStringLiteral("record")).toMap()), folder);
        if (item.guid.isEmpty())
            return;
        // Taking out the earlier record first means that the same add applied twice still leaves
        // one record. The replacement goes to the end, as the newest. The old thumbnail is not
        // noted as gone, because a snapshot for the same guid has the same file name.
        items.removeIf([&](const ShareHistoryItemModel& kept) { return kept.guid == item.guid; });
        items << item;
        applied.added << item.guid;
    } else if (what == QLatin1String("remove") || what == QLatin1String("clear")) {
        const QString guid = change.value(QStringLiteral("guid")).toString();
        const bool all = what == QLatin1String("clear");
        // A "clear" has no guid and matches every record. A "remove" with an unknown guid matches
        // none, and the file is then written with the records it had.
        items.removeIf([&](const ShareHistoryItemModel& item) {
            if (!all && item.guid != guid)
                return false;
            if (!item.thumbnailPath.isEmpty())
                applied.thumbnailsGone << item.thumbnailPath;
            return true;
        });
    }
}

// A read-modify-write of the history under the lock of both programs, after the changes the
// other program's lock kept from an earlier one; a lock held past the wait keeps these too,
// for the next write (at the latest the next start's).
Platform::LockedFileChanges::Outcome change(const QString& folder, const QString& path,
                                            const Change& change) {
    if (!QDir().mkpath(folder))
        return Platform::LockedFileChanges::Outcome::Failed;
    Applied applied;
    const auto outcome = Platform::LockedFileChanges::change(
        path, {change}, g_lockWaitMs.load(),
        [&](const std::vector<Change>& changes) {
            bool damaged = false;
            // Read inside the lock, not before it: a list read earlier could lack a record the
            // other program has added since, and writing it back would lose that record.
            QList<ShareHistoryItemModel> items = readItems(path, folder, &damaged);
            // This comes before the write, which would otherwise replace the damaged file. The new
            // history then starts from an empty list.
            if (damaged)
                Platform::FileSystem::moveAsideDamaged(path);
            for (const Change& each : changes)
                apply(each, folder, items, applied);
            // The oldest records stand first, so the excess goes from the front: 5002 records lose
            // the first two.
            while (items.size() > kLargestRecordCount)
                items.removeFirst();
            QJsonArray array;
            for (const ShareHistoryItemModel& item : items)
                array.append(toJson(item));
            Platform::Error error;
            // Readers take no lock, so they depend on finding either the old file or the complete
            // new one. Mode 0600 leaves the file to its owner.
            if (!Platform::FileSystem::writeFileAtomically(
                    path, QJsonDocument(array).toJson(QJsonDocument::Compact), &error, 0600)) {
                Platform::log(QStringLiteral("The share history could not be written: %@"),
                              error.description());
                return false;
            }
            return true;
        },
        QStringLiteral("share history"));
    // A change that still waits is not in the file. A listener told now would look for a record
    // that is not there, and a thumbnail deleted now would be missing from a record still listed.
    if (outcome != Platform::LockedFileChanges::Outcome::Written)
        return outcome;
    for (const QString& thumbnail : applied.thumbnailsGone)
        QFile::remove(thumbnail);
    for (const QString& guid : applied.added)
        Platform::DistributedNotificationCenter::defaultCenter().post(
            QString::fromLatin1(kShareHistoryItemAdded), {{QStringLiteral("guid"), guid}});
    return outcome;
}

// A change answers false only when it is lost, not when it waits for the next write.
bool kept(Platform::LockedFileChanges::Outcome outcome) {
    return outcome != Platform::LockedFileChanges::Outcome::Failed;
}

} // namespace

ShareHistoryItemModel ShareHistoryItemModel::itemWithShareDestinationName(
    const QString& name, const QString& fileURL, const QString& uploadURL,
    const QDateTime& shareDate, const QString& guid, const QImage& profileIcon) {
    ShareHistoryItemModel item;
    item.shareDestinationName = name;
    item.fileURL = fileURL;
    item.uploadURL = uploadURL;
    item.shareDate = shareDate;
    item.guid = guid;
    item.profileIcon = profileIcon;
    return item;
}

QString ShareHistoryItemModel::filename() const {
    const QUrl url(fileURL);
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : fileURL).fileName();
}

QString ShareHistoryItemModel::shareDateString() const {
    return QLocale().toString(shareDate.toLocalTime(), QLocale::ShortFormat);
}

// The proportions are kept, so the result may be smaller than `size` on one side: a 256 by 128
// thumbnail asked for at 64 by 64 comes back as 64 by 32.
QImage ShareHistoryItemModel::thumbnailImageWithSize(const QSize& size) const {
    if (thumbnailPath.isEmpty() || size.isEmpty())
        return {};
    QImageReader reader(thumbnailPath, "png");
    const QImage thumbnail = reader.read();
    return thumbnail.isNull()
               ? QImage()
               : thumbnail.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

ShareHistoryThumbnailManager::ShareHistoryThumbnailManager(const QString& historyFolder)
    : m_folder(historyFolder) {}

bool ShareHistoryThumbnailManager::snapshotThumbnailForItemModel(
    ShareHistoryItemModel& item) const {
    const QUrl url(item.fileURL);
    const QString shared = url.isLocalFile() ? url.toLocalFile() : item.fileURL;
    // The shared file is a person's and may since have been replaced by a FIFO or a device.
    QFile file;
    if (!Platform::FileSystem::openRegularFile(file, shared, Platform::Limits::kMaxImageFileBytes))
        return false;
    // Reads from the file just opened and checked. Opening the path again could reach something
    // else that has taken its place.
    QImageReader reader(&file, QFileInfo(shared).suffix().toLatin1());
    const QSize full = reader.size();
    // A picture of 4000 by 3000 is read as 256 by 192, while one that already fits keeps its size.
    if (full.isValid() && (full.width() > kThumbnailSide || full.height() > kThumbnailSide))
        reader.setScaledSize(full.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio));
    const QImage thumbnail = reader.read();
    // The guid becomes the file name, so it must be there and must not contain a slash.
    if (thumbnail.isNull() || item.guid.isEmpty() || item.guid.contains(QLatin1Char('/')))
        return false;
    const QString folder = thumbnailsFolder(m_folder);
    // Made on demand, because change() creates only the history folder and clearing the history
    // removes this one entirely.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(item.guid + QStringLiteral(".png"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "PNG") ||
        !Platform::FileSystem::writeFileAtomically(path, png, nullptr, 0600))
        return false;
    // Set only once the file is written, so a failed snapshot does not make the record name a
    // picture that is not there.
    item.thumbnailPath = path;
    return true;
}

ShareHistoryArchiver ShareHistoryArchiver::archiverWithUrl(const QString& groupFolder) {
    return ShareHistoryArchiver(QDir(groupFolder).filePath(QString::fromLatin1(kFolderName)));
}

QString ShareHistoryArchiver::historyFilePath() const {
    return QDir(m_folder).filePath(QString::fromLatin1(kFileName));
}

bool ShareHistoryArchiver::archiveShareHistoryItemModel(const ShareHistoryItemModel& item) {
    // readItems passes over records without a guid, so one stored that way would never be seen
    // again.
    if (item.guid.isEmpty())
        return false;
    return kept(change(m_folder, historyFilePath(), addChange(item)));
}

QList<ShareHistoryItemModel> ShareHistoryArchiver::shareHistoryItems() const {
    bool damaged = false;
    QList<ShareHistoryItemModel> items = readItems(historyFilePath(), m_folder, &damaged);
    if (damaged) {
        // Only moving the file aside needs the lock. If it cannot be had, the damaged file stays
        // where it is and the history reads as empty this time.
        Platform::FileLock lock(historyFilePath());
        if (lock.isLocked()) {
            // Another writer may have mended it meanwhile.
            items = readItems(historyFilePath(), m_folder, &damaged);
            if (damaged)
                Platform::FileSystem::moveAsideDamaged(historyFilePath());
        }
    }
    return items;
}

bool ShareHistoryArchiver::deleteShareHistoryItem(const QString& guid) {
    return kept(change(
        m_folder, historyFilePath(),
        {{QLatin1String(kChangeKey), QStringLiteral("remove")}, {QStringLiteral("guid"), guid}}));
}

bool ShareHistoryArchiver::deleteAllShareHistoryItems() {
    // change() itself deletes the thumbnails of the records it clears. Removing the folder also
    // takes those that no record names, such as a snapshot whose record was never archived.
    const auto outcome =
        change(m_folder, historyFilePath(), {{QLatin1String(kChangeKey), QStringLiteral("clear")}});
    // Once the file is empty, nothing is left to show a thumbnail for.
    if (outcome == Platform::LockedFileChanges::Outcome::Written)
        QDir(thumbnailsFolder(m_folder)).removeRecursively();
    return kept(outcome);
}

bool ShareHistoryArchiver::applyKeptChanges() {
    // Without waiting changes the history file is not touched. Otherwise the "none" change, which
    // apply() ignores, serves only to start a write that brings the waiting ones along.
    if (!Platform::LockedFileChanges::hasKeptChanges(historyFilePath()))
        return true;
    return kept(
        change(m_folder, historyFilePath(), {{QLatin1String(kChangeKey), QStringLiteral("none")}}));
}

// The wait holds for the whole process, not for one archiver. It is atomic because changes on
// other threads read it.
void ShareHistoryArchiver::setLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs = static_cast<int>(wait.count());
}
