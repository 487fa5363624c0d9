/*
 * Builds and resolves byte-array references that find a file again after it was renamed or moved.
 * make() ensures the file carries a UUID attribute and serializes it with the device, inode and
 * absolute path; resolve() parses that and tries the last path, then the UUID, then the inode. No
 * index is kept: each search lists the candidate folders afresh and reads the attribute of their
 * files.
 */
#include "Platform/Core/FileReference.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileSystem.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

namespace {

constexpr quint32 kMagic = 0x56465231; // "VFR1"

struct Parts {
    QByteArray uuid;
    quint64 device = 0;
    quint64 inode = 0;
    QString path;
};

// The stream version is pinned here and in make(), so both sides agree on the encoding whatever Qt
// they run with. The fields must be read in the order make() writes them. Truncated input, a wrong
// magic number or a UUID that is not 16 bytes long gives none.
std::optional<Parts> parse(const QByteArray& reference) {
    QDataStream in(reference);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    Parts parts;
    in >> magic >> parts.uuid >> parts.device >> parts.inode >> parts.path;
    if (in.status() != QDataStream::Ok || magic != kMagic || parts.uuid.size() != 16)
        return std::nullopt;
    return parts;
}

// A value of another length counts as no UUID, so make() overwrites it with a fresh one.
std::optional<QByteArray> uuidOf(const QString& path) {
    const auto value =
        ExtendedAttributes::value(path, QString::fromLatin1(FileReference::kAttributeName));
    if (!value || value->size() != 16)
        return std::nullopt;
    return value;
}

// On failure the outputs keep what the caller put in them. stat follows links, so a link yields
// the identity of its target.
bool identityOf(const QString& path, quint64* device, quint64* inode) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
}

// The regular files directly in the folder (a reference never follows a link elsewhere).
QStringList filesIn(const QString& folder) {
    QStringList files;
    if (folder.isEmpty())
        return files;
    const QDir dir(folder);
    // Subfolders are not searched; a file moved one level deeper is found only if that folder is
    // passed in as well.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        files.append(dir.filePath(name));
    return files;
}

} // namespace

QByteArray FileReference::make(const QString& path, Error* error) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        fail(error, posixError(ENOENT, path));
        return {};
    }
    // An existing UUID is reused, so that references made earlier to this file stay valid.
    std::optional<QByteArray> uuid = uuidOf(path);
    if (!uuid) {
        const QByteArray fresh = QUuid::createUuid().toRfc4122();
        if (!ExtendedAttributes::setValue(path, QString::fromLatin1(kAttributeName), fresh, error))
            return {};
        uuid = fresh;
    }
    Parts parts;
    parts.uuid = *uuid;
    parts.path = info.absoluteFilePath();
    identityOf(path, &parts.device, &parts.inode);
    QByteArray reference;
    QDataStream out(&reference, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << parts.uuid << parts.device << parts.inode << parts.path;
    return reference;
}

QString FileReference::lastPath(const QByteArray& reference) {
    const auto parts = parse(reference);
    return parts ? parts->path : QString();
}

std::optional<QString> FileReference::resolve(const QByteArray& reference,
                                              const QStringList& searchFolders, Error* error) {
    const auto parts = parse(reference);
    if (!parts) {
        fail(error, QStringLiteral("Platform.FileReference"), 1,
             QStringLiteral("The file reference is damaged."));
        return std::nullopt;
    }
    // An empty optional never equals the stored UUID, so a missing file and one without the
    // attribute both go on to the search. Another file that has since taken the old path is
    // rejected the same way.
    if (uuidOf(parts->path) == parts->uuid)
        return parts->path;
    QStringList folders = searchFolders;
    // The caller's folders come first, then the last parent and the trash; removing duplicates
    // keeps the first occurrence, and with it this order.
    folders << QFileInfo(parts->path).absolutePath() << FileSystem::trashFilesFolder();
    folders.removeDuplicates();
    QStringList candidates;
    for (const QString& folder : std::as_const(folders))
        candidates << filesIn(folder);
    // The UUID is tried on all candidates before any inode is, so a UUID match in the last folder
    // beats an inode match in the first. If several copies carry the UUID, the first one listed is
    // returned.
    for (const QString& candidate : std::as_const(candidates))
        if (uuidOf(candidate) == parts->uuid)
            return QFileInfo(candidate).absoluteFilePath();
    // A file whose attributes were lost (an editor that writes a new file) keeps its inode
    // only when it was not replaced; the inode still finds a plain rename.
    for (const QString& candidate : std::as_const(candidates)) {
        quint64 device = 0;
        quint64 inode = 0;
        // Inode numbers are unique only within one file system, so the device has to match too.
        if (identityOf(candidate, &device, &inode) && device == parts->device &&
            inode == parts->inode)
            return QFileInfo(candidate).absoluteFilePath();
    }
    fail(error, posixError(ENOENT, parts->path));
    return std::nullopt;
}

// Judges by the path alone; the file need not exist.
bool FileReference::isInTrash(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir::cleanPath(folder) == QDir::cleanPath(FileSystem::trashFilesFolder()))
        return true;
    // A volume's own trash: <top>/.Trash-<uid>/files (or <top>/.Trash/<uid>/files).
    const QString uid = QString::number(::getuid());
    const QFileInfo files(folder);
    // Only direct children count: "files/a.txt" passes this test, while "files/dir/a.txt" has
    // "dir" as its folder and is refused.
    if (files.fileName() != QLatin1String("files"))
        return false;
    const QFileInfo parent(files.path());
    if (parent.fileName() == QStringLiteral(".Trash-") + uid)
        return true;
    // For uid 1000, "/mnt/usb/.Trash/1000/files/a.txt" gets here with "1000" as the parent, and
    // the folder above must then be ".Trash".
    if (parent.fileName() == uid)
        return QFileInfo(parent.path()).fileName() == QLatin1String(".Trash");
    return false;
}

} // namespace Platform
