/*
 * Answers what kind of file a path names, reads its dates and size, and turns a path into a
 * bookmark and back. The type questions start from the extension, while the date and size
 * questions ask the file system and answer nothing for a missing file. The bookmark errors built
 * here carry code 1 for no file when bookmarking, 2 for damaged data and 3 for no file when
 * resolving.
 */
#include "QuorbitEditor/Utilities/URLAdditions.h"

#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/TypeIdentifiers.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

bool identity(const QString& path, qint64* device, qint64* inode) {
    struct stat st {};
    // stat follows links, so a link yields its target's numbers and a dangling link counts as no
    // file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = static_cast<qint64>(st.st_dev);
    *inode = static_cast<qint64>(st.st_ino);
    return true;
}

Platform::Error bookmarkError(int code, const QString& message) {
    Platform::Error error;
    error.domain = QLatin1String(URLAdditions::kErrorDomain);
    error.code = code;
    error.message = message;
    return error;
}

} // namespace

QString URLAdditions::utiType(const QString& path) {
    return Platform::TypeIdentifiers::typeForExtension(extensionOf(path));
}

bool URLAdditions::isVideo(const QString& path) {
    const QString type = utiType(path);
    return !type.isEmpty() && Platform::TypeIdentifiers::conformsTo(
                                  type, QLatin1String(Platform::TypeIdentifiers::kMovie));
}

bool URLAdditions::isImage(const QString& path) {
    const QString type = utiType(path);
    // The type test comes first, so a path without an image type does not reach the GIF check.
    return !type.isEmpty() &&
           Platform::TypeIdentifiers::conformsTo(
               type, QLatin1String(Platform::TypeIdentifiers::kImage)) &&
           !GIFAdditions::isAnimatedGIF(path);
}

std::optional<QDateTime> URLAdditions::createdDate(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime birth = info.birthTime();
    // A file can exist on a file system that reports no birth time; it then has no created date
    // here, rather than an invalid one.
    if (!birth.isValid())
        return std::nullopt;
    return birth;
}

std::optional<QDateTime> URLAdditions::modifiedDate(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified();
}

std::optional<qint64> URLAdditions::fileSize(const QString& path) {
    const QFileInfo info(path);
    // QFileInfo gives size 0 for a missing file, so this check keeps it apart from an empty one.
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

bool URLAdditions::applyCreatedDateFrom(const QString&, const QString&) {
    return false;
}

QByteArray URLAdditions::bookmarkData(const QString& path, Platform::Error* error) {
    // Made absolute before storing, so the bookmark does not depend on the working directory it
    // was made in.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    qint64 device = 0;
    qint64 inode = 0;
    if (!identity(absolute, &device, &inode)) {
        Platform::fail(error, bookmarkError(1, QStringLiteral("No file at ") + absolute));
        return {};
    }
    const QVariantMap bookmark = {{QStringLiteral("path"), absolute},
                                  {QStringLiteral("device"), device},
                                  {QStringLiteral("inode"), inode}};
    return Platform::PropertyList::serialize(bookmark, Platform::PropertyListFormat::Binary, error);
}

std::optional<QString> URLAdditions::URLByResolvingBookmarkData(const QByteArray& data,
                                                                Platform::Error* error) {
    const auto parsed = Platform::PropertyList::parse(data);
    // Data that does not parse or holds no map becomes an empty map, and so ends in the same error
    // as a missing path.
    const QVariantMap bookmark = parsed ? parsed->toMap() : QVariantMap();
    const QString path = bookmark.value(QStringLiteral("path")).toString();
    // A relative path would resolve against whatever the working directory is now, so it counts as
    // damage.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
        Platform::fail(error, bookmarkError(2, QStringLiteral("The bookmark data is damaged.")));
        return std::nullopt;
    }
    qint64 device = 0;
    qint64 inode = 0;
    if (!identity(path, &device, &inode)) {
        Platform::fail(error, bookmarkError(3, QStringLiteral("No file at ") + path));
        return std::nullopt;
    }
    return path;
}
