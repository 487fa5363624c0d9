/*
 * Backs the editor's file operations with the platform's zip, folder and path helpers, and adds
 * the path handling around them. The trash test expands and cleans a path before comparing
 * folders. Both ways of making a temporary path pass the caller's text through one sanitiser
 * before joining it to a folder, and the named way falls back to the other.
 */
#include "QuorbitEditor/Utilities/FileManagerAdditions.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <unistd.h>

namespace {

QString expandTilde(const QString& path) {
    if (path == QLatin1String("~"))
        return Platform::Paths::home();
    // Only the slash form is expanded: "~/a" keeps its slash and becomes home plus "/a", while
    // "~name/a" is returned as it is.
    if (path.startsWith(QLatin1String("~/")))
        return Platform::Paths::home() + path.mid(1);
    return path;
}

// One path component: no slash, not "." or "..".
QString safeComponent(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.remove(QChar(0));
    // Tested after the removals, so a text that only then turns into ".." is caught too. It
    // becomes "--", while "a..b" keeps its dots.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        text.replace(QLatin1Char('.'), QLatin1Char('-'));
    return text;
}

} // namespace

bool FileManagerAdditions::unzipPath(const QString& archivePath, const QString& destinationPath,
                                     Platform::Error* error) {
    return Platform::ZipExtractor::extract(archivePath, destinationPath, error);
}

bool FileManagerAdditions::isFileInTrashWithPath(const QString& path) {
    // Cleaning first drops a trailing slash, which would otherwise make the item itself count as
    // the parent folder.
    const QString parent = QFileInfo(QDir::cleanPath(expandTilde(path))).absolutePath();
    return QDir::cleanPath(parent) == QDir::cleanPath(Platform::FileSystem::trashFilesFolder());
}

bool FileManagerAdditions::fileExistsAtURL(const QString& path, bool* isDirectory) {
    const QFileInfo info(path);
    if (isDirectory)
        *isDirectory = info.isDir();
    return info.exists();
}

bool FileManagerAdditions::createDirectoryAtURL(const QString& path) {
    return QDir().mkpath(path);
}

std::optional<QString>
FileManagerAdditions::createTempFilePathWithFileName(const QString& name,
                                                     const QString& extension) {
    const QString folder = Platform::Paths::makeTemporaryDirectory(QStringLiteral("VistrelShare"));
    // Unlike the path answered below, the fallback's file already exists and does not carry the
    // name.
    if (folder.isEmpty())
        return createTempFilePathWithExtension(extension);
    QString file = safeComponent(name);
    if (file.isEmpty())
        file = QStringLiteral("Untitled");
    if (!extension.isEmpty())
        file += QLatin1Char('.') + safeComponent(extension);
    return folder + QLatin1Char('/') + file;
}

std::optional<QString>
FileManagerAdditions::createTempFilePathWithExtension(const QString& extension) {
    const QString folder = Platform::Paths::temporaryDirectory();
    if (folder.isEmpty())
        return std::nullopt;
    const QString suffix =
        extension.isEmpty() ? QString() : QLatin1Char('.') + safeComponent(extension);
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/VistrelShareXXXXXX") + suffix);
    // mkstemps fills in the X's in place and needs the suffix length in encoded bytes, which can
    // exceed its count of characters.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(QFile::encodeName(suffix).size()));
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return QFile::decodeName(pattern);
}
