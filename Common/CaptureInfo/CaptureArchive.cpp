/*
 * Turns one capture object into a keyed archive and back, in memory or as a file. Reads go from
 * the file's extension to a typed reader, which limits the classes the unarchiver may build,
 * checks the root's type and, for videos, checks where the movie really lies. Writes go to a
 * hidden temporary name and then move to the first free final name; a separate sweep removes
 * temporaries whose writer died. The reading and writing functions register the archive classes
 * themselves. The set of added class names is shared between threads and guarded by a mutex.
 */
#include "Common/CaptureInfo/CaptureArchive.h"

#include "Common/CaptureInfo/ArchivedURL.h"
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/CaptureTimestamps.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>

#include <cerrno>

namespace CaptureArchive {

namespace {

// How many taken names a write steps past before it gives up.
constexpr int kMaxNameAttempts = 10000;

struct Extras {
    QMutex mutex;
    QSet<QString> classes;
};

Extras& extras() {
    static Extras store;
    return store;
}

// Gives false in every case. A null `error` drops the details; otherwise its old content is
// replaced as a whole, and the underlying error survives only as its description text.
bool fail(Platform::Error* error, ErrorCode code, const QString& message,
          const Platform::Error* underlying = nullptr) {
    if (error) {
        *error = Platform::Error{QString::fromLatin1(kErrorDomain), code, message, {}, {}};
        if (underlying)
            error->userInfo.insert(QStringLiteral("NSUnderlyingError"), underlying->description());
    }
    return false;
}

Platform::KeyedUnarchiver::Options optionsFor(const QString& rootClass) {
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = allowedClasses();
    // Each kind of archive holds its own kind of capture only.
    options.allowedClasses.remove(rootClass == QLatin1String(VistrelImageCapture::kClassName)
                                      ? QString::fromLatin1(VistrelVideoCapture::kClassName)
                                      : QString::fromLatin1(VistrelImageCapture::kClassName));
    return options;
}

// T picks both the class list and the cast. An archive of the other capture kind is stopped by the
// class list, while the cast at the end catches a root of an allowed class that is no capture,
// such as bare metadata.
template <typename T> std::shared_ptr<T> read(const QByteArray& data, Platform::Error* error) {
    registerAll();
    Platform::Error readError;
    const auto value = Platform::KeyedUnarchiver::unarchivedObject(
        data, optionsFor(QString::fromLatin1(T::kClassName)), &readError);
    if (!value) {
        fail(error, NotACapture,
             QStringLiteral("The capture archive cannot be read: %1").arg(readError.message),
             &readError);
        return nullptr;
    }
    auto capture = Platform::objectFromVariantAs<T>(*value);
    if (!capture)
        fail(error, NotACapture,
             QStringLiteral("The capture archive holds no %1")
                 .arg(QString::fromLatin1(T::kClassName)));
    return capture;
}

bool insideFolders(const QString& canonicalPath, const QStringList& folders) {
    for (const QString& folder : folders) {
        // A folder that does not exist resolves to empty text; without the check the prefix would
        // be a lone slash and match every absolute path. The added slash keeps neighbours out:
        // with the root /tmp/rec, /tmp/rec/a.mov matches and /tmp/rec2/a.mov does not.
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && canonicalPath.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

void registerAll() {
    // The static's initialiser runs once, and other threads arriving meanwhile wait for it, so
    // none goes on with half the classes registered.
    static const bool registered = [] {
        CaptureMetadata::registerArchiveClass();
        CaptureTasks::registerArchiveClasses();
        ArchivedURL::registerArchiveClass();
        VistrelImageCaptureChunk::registerArchiveClass();
        VistrelImageCapture::registerArchiveClass();
        VistrelVideoCapture::registerArchiveClass();
        Platform::ArchiveClassRegistry::setClassNameMapping(
            QString::fromLatin1(VistrelImageCapture::kLegacyClassName),
            QString::fromLatin1(VistrelImageCapture::kClassName));
        Platform::ArchiveClassRegistry::setClassNameMapping(
            QString::fromLatin1(VistrelVideoCapture::kLegacyClassName),
            QString::fromLatin1(VistrelVideoCapture::kClassName));
        Platform::ArchiveClassRegistry::setClassNameMapping(
            QString::fromLatin1(VistrelImageCaptureChunk::kLegacyClassName),
            QString::fromLatin1(VistrelImageCaptureChunk::kClassName));
        return true;
    }();
    (void)registered;
}

QSet<QString> allowedClasses() {
    QSet<QString> classes = Platform::KeyedUnarchiver::platformValueClasses();
    classes << QString::fromLatin1(CaptureMetadata::kClassName)
            << QString::fromLatin1(ArchivedURL::kClassName)
            << QString::fromLatin1(VistrelImageCaptureChunk::kClassName)
            << QString::fromLatin1(VistrelImageCapture::kClassName)
            << QString::fromLatin1(VistrelVideoCapture::kClassName);
    for (const QString& name : CaptureTasks::captureArchiveTaskClasses())
        classes << name;
    // The lock covers the union, which is a new set: a later addAllowedClasses does not change a
    // read already under way.
    QMutexLocker lock(&extras().mutex);
    return classes | extras().classes;
}

void addAllowedClasses(const QStringList& classNames) {
    QMutexLocker lock(&extras().mutex);
    for (const QString& name : classNames)
        extras().classes << name;
}

QByteArray archivedData(const VistrelCapture& capture, Platform::Error* error) {
    registerAll();
    // shared_from_this needs the capture to be owned by a shared_ptr already; with one on the
    // stack it throws std::bad_weak_ptr.
    auto root = std::const_pointer_cast<Platform::Object>(capture.shared_from_this());
    Platform::Error archiveError;
    // The archive lives until the editor has taken it over: its bitmaps stay uncompressed,
    // which a large screen writes several times faster than as PNG.
    QByteArray data = Platform::KeyedArchiver::archivedData(
        Platform::toVariant(root), Platform::KeyedArchiver::BitmapEncoding::UncompressedTiff,
        &archiveError);
    if (data.isEmpty())
        fail(error, WriteFailed,
             QStringLiteral("The capture could not be archived: %1").arg(archiveError.message),
             &archiveError);
    return data;
}

std::shared_ptr<VistrelImageCapture> readImageCapture(const QByteArray& data,
                                                      Platform::Error* error) {
    return read<VistrelImageCapture>(data, error);
}

std::shared_ptr<VistrelVideoCapture>
readVideoCapture(const QByteArray& data, const QStringList& videoFolders, Platform::Error* error) {
    auto capture = read<VistrelVideoCapture>(data, error);
    if (!capture)
        return nullptr;
    const QString path = capture->videoPath();
    // Links are resolved before the folder test, so a link inside an allowed folder is judged by
    // where it points. A missing file or a broken link resolves to empty text and is refused
    // below; a directory is refused by the isFile test.
    const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile() ||
        !insideFolders(canonical, videoFolders)) {
        fail(error, VideoOutsideFolders,
             QStringLiteral("The video capture's movie %1 is not a file in the recordings' "
                            "folders")
                 .arg(path.isEmpty() ? QStringLiteral("(none)") : path));
        return nullptr;
    }
    // Later users get the path that was tested, not the link or relative path the archive held.
    capture->setVideoPath(canonical);
    return capture;
}

QStringList defaultVideoFolders() {
    return {URLVistrelDirectories::vistrelSharedTemporaryURL(),
            URLVistrelDirectories::vistrelPendingCapturesURL()};
}

CaptureRef readFile(const QString& path, const QStringList& videoFolders, Platform::Error* error) {
    Platform::Error readError;
    const auto read = Platform::FileSystem::readRegularFile(
        path, Platform::Limits::kMaxCaptureArchiveBytes, &readError);
    if (!read) {
        fail(error, NotACapture,
             QStringLiteral("The capture archive %1 cannot be opened: %2")
                 .arg(path, readError.message));
        return nullptr;
    }
    const QByteArray& data = *read;
    // Only the text after the last dot counts, which matters because time stamps hold a dot too: a
    // name ending in 05.678.ext gives ext. Lower-casing lets an upper-case extension match.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String(VistrelVideoCapture::kArchiveExtension))
        return readVideoCapture(data, videoFolders, error);
    if (extension == QLatin1String(VistrelImageCapture::kArchiveExtension))
        return readImageCapture(data, error);
    fail(error, NotACapture, QStringLiteral("%1 is no capture archive").arg(path));
    return nullptr;
}

std::optional<QString> writeCaptureArchive(const VistrelCapture& capture, const QString& folder,
                                           const QString& baseName, Platform::Error* error) {
    registerAll();
    const QString name = baseName.isEmpty() ? Utils::currentDateString() : baseName;
    // A slash would lead into another folder, and a leading dot would give a hidden file, which is
    // the mark of an unfinished archive here.
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        fail(error, WriteFailed, QStringLiteral("%1 is not a file name").arg(name));
        return std::nullopt;
    }
    if (!QDir().mkpath(folder)) {
        fail(error, WriteFailed, QStringLiteral("The folder %1 cannot be made").arg(folder));
        return std::nullopt;
    }
    // Written whole under a hidden name of its own first, so the folder's reader never sees
    // part of an archive and two writers of one moment never share a file.
    const QString aside = QDir(folder).filePath(
        QStringLiteral(".%1-%2.partial").arg(name, QUuid::createUuid().toString(QUuid::Id128)));
    // The archive goes into the file as it is made: a screen's uncompressed rows are written
    // from the capture's own picture, never copied whole into memory first.
    auto root = std::const_pointer_cast<Platform::Object>(capture.shared_from_this());
    // Starts true so that a failure before the callback runs, such as a file that cannot be
    // opened, is reported as a write error; only the result of writeArchive can turn it false.
    bool archived = true;
    Platform::Error writeError;
    const bool written = Platform::FileSystem::writeFileAtomically(
        aside,
        [&](QIODevice& out, Platform::Error* archiveError) {
            archived = Platform::KeyedArchiver::writeArchive(
                Platform::toVariant(root),
                Platform::KeyedArchiver::BitmapEncoding::UncompressedTiff, out, archiveError);
            return archived;
        },
        &writeError);
    // Has to be tested first, since the plain !written below covers this case too.
    if (!written && !archived) {
        fail(error, WriteFailed,
             QStringLiteral("The capture could not be archived: %1").arg(writeError.message),
             &writeError);
        return std::nullopt;
    }
    if (!written) {
        fail(error, WriteFailed,
             QStringLiteral("The capture archive could not be written: %1").arg(writeError.message),
             &writeError);
        return std::nullopt;
    }
    QString target = QDir(folder).filePath(name + QLatin1Char('.') + capture.archiveExtension());
    // Only a taken name leads to another try: with a.ext present, the next target is a (1).ext.
    // The rename itself finds out whether the name is free, because a test made beforehand could
    // be outdated by another writer.
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        Platform::Error renameError;
        if (Platform::FileSystem::renameNoReplace(aside, target, &renameError))
            return target;
        // Another name would not cure any other error, so the search ends here. The temporary file
        // is removed on this way out, as it is after the loop.
        if (renameError.code != EEXIST) {
            Platform::FileSystem::removeFile(aside);
            fail(error, WriteFailed,
                 QStringLiteral("The capture archive could not be put in place: %1")
                     .arg(renameError.message),
                 &renameError);
            return std::nullopt;
        }
        target = FileNameIncrementor().increment(target);
        if (target.isEmpty())
            break;
    }
    // Reached when the attempts run out or the incrementor has no further name.
    Platform::FileSystem::removeFile(aside);
    fail(error, WriteFailed,
         QStringLiteral("No free name for the capture archive in %1").arg(folder));
    return std::nullopt;
}

int removeAbandonedArchives(const QString& folder) {
    int removed = Platform::FileSystem::removeAbandonedTemporaryFiles(folder);
    const auto now = QDateTime::currentDateTimeUtc();
    // Hidden is needed because the names begin with a dot, and such entries are otherwise left out
    // of the listing.
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".*.partial")},
                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        // A modification time in the future gives a negative age, so such a file stays until the
        // clock has passed it by the full waiting time.
        if (entry.lastModified().secsTo(now) < Platform::FileSystem::kAbandonedTemporaryAge.count())
            continue;
        Platform::Error error;
        if (Platform::FileSystem::removeFile(entry.absoluteFilePath(), &error))
            ++removed;
        else
            Platform::log(QStringLiteral("The abandoned capture %@ could not be removed: %@"),
                          entry.absoluteFilePath(), error.description());
    }
    return removed;
}

// The empty base name asks for a time stamp; two captures with the same stamp end up as the plain
// name and the name with (1).
std::optional<QString> writePendingCapture(const VistrelCapture& capture, Platform::Error* error) {
    return writeCaptureArchive(capture, URLVistrelDirectories::vistrelPendingCapturesURL(), {},
                               error);
}

} // namespace CaptureArchive
