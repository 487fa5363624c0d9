/*
 * Applies batches of changes to a file that several processes share, under a file lock, and sets a
 * batch aside when the lock can't be had in time. Such changes go to a property list beside the
 * file, named after the program, and are put in front of the batch of the next call that gets the
 * lock. The caller's write function does the actual writing, so this code knows nothing of the
 * file's format.
 */
#include "Platform/Core/LockedFileChanges.h"

#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace Platform {

namespace {

// Returns the changes in their stored order, or none if there is no file. One that can't be read,
// parsed or seen as a list is moved aside, so it doesn't block the new changes.
std::vector<LockedFileChanges::Change> readKeptChanges(const QString& keptPath,
                                                       const QString& what) {
    std::vector<LockedFileChanges::Change> kept;
    if (!QFileInfo::exists(keptPath))
        return kept;
    Error error;
    const auto data = FileSystem::readRegularFile(keptPath, Limits::kMaxPropertyListBytes, &error);
    const auto parsed = data ? PropertyList::parse(*data, &error) : std::nullopt;
    if (!parsed || parsed->metaType().id() != QMetaType::QVariantList) {
        log(QStringLiteral("The kept %@ changes %@ are damaged: %@"), what, keptPath,
            error.description());
        FileSystem::moveAsideDamaged(keptPath);
        return kept;
    }
    for (const QVariant& item : parsed->toList())
        kept.push_back(item.toMap());
    return kept;
}

bool writeKeptChanges(const QString& keptPath,
                      const std::vector<LockedFileChanges::Change>& changes, Error* error) {
    QVariantList list;
    for (const LockedFileChanges::Change& change : changes)
        list.append(change);
    const QByteArray data = PropertyList::serialize(list, PropertyListFormat::Xml, error);
    // Empty data means that serializing failed, as even an empty list gives some XML. Mode 0600
    // lets only the file's owner read the kept changes.
    return !data.isEmpty() && FileSystem::writeFileAtomically(keptPath, data, error, 0600);
}

} // namespace

QString LockedFileChanges::keptChangesPath(const QString& path) {
    QString program = QCoreApplication::applicationName();
    // Other characters, such as spaces or slashes, become underscores, so the name stays one path
    // component: "My App" gives the suffix ".kept-My_App".
    program.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return path + QStringLiteral(".kept-") + (program.isEmpty() ? QStringLiteral("app") : program);
}

bool LockedFileChanges::hasKeptChanges(const QString& path) {
    return QFileInfo::exists(keptChangesPath(path));
}

LockedFileChanges::Outcome LockedFileChanges::change(const QString& path,
                                                     const std::vector<Change>& batch,
                                                     int lockWaitMs, const Write& write,
                                                     const QString& what) {
    const QString keptPath = keptChangesPath(path);
    Error error;
    FileLock lock(path, &error, lockWaitMs);
    if (!lock.isLocked()) {
        // Only a timeout means that another process holds the lock. After any other error the
        // batch is not kept, and the caller learns of it through Failed.
        if (error.code != ETIMEDOUT) {
            log(QStringLiteral("The %@ %@ is not saved (%d changes): %@"), what, path,
                static_cast<int>(batch.size()), error.description());
            return Outcome::Failed;
        }
        // Earlier changes stay in front of the new batch, so they are later applied in the order
        // they were made.
        std::vector<Change> kept = readKeptChanges(keptPath, what);
        kept.insert(kept.end(), batch.begin(), batch.end());
        Error keepError;
        if (!writeKeptChanges(keptPath, kept, &keepError)) {
            log(QStringLiteral("The %@ %@ is locked by another process past %d ms and %d changes "
                               "could not be kept: %@"),
                what, path, lockWaitMs, static_cast<int>(batch.size()), keepError.description());
            return Outcome::Failed;
        }
        log(QStringLiteral("The %@ %@ is locked by another process past %d ms; %d changes kept "
                           "for the next start in %@"),
            what, path, lockWaitMs, static_cast<int>(kept.size()), keptPath);
        return Outcome::Kept;
    }
    const std::vector<Change> kept = readKeptChanges(keptPath, what);
    std::vector<Change> changes = kept;
    changes.insert(changes.end(), batch.begin(), batch.end());
    // A failed write leaves the kept file in place for the next call; the batch itself is not
    // added to it.
    if (!write(changes))
        return Outcome::Failed;
    if (!kept.empty()) {
        FileSystem::removeFile(keptPath);
        log(QStringLiteral("The %@ %@ took %d changes kept earlier"), what, path,
            static_cast<int>(kept.size()));
    }
    return Outcome::Written;
}

} // namespace Platform
