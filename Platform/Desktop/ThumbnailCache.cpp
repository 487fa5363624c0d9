/*
 * Finds, checks and makes thumbnails on disk. A file's path becomes an absolute file URI, whose
 * MD5 names the PNG in the size folders and in the failure folder. thumbnail() tries the stored
 * picture, then the failure entry, and decodes the file last; both kinds of entry count just while
 * the URI and modification time inside them match the file. Nothing is kept in memory between
 * calls: the folders are the shared state.
 */
#include "Platform/Desktop/ThumbnailCache.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Paths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <sys/stat.h>

namespace Platform {

namespace {

QString uriOf(const QString& file) {
    return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded());
}

QString nameFor(const QString& file) {
    return QString::fromLatin1(
               QCryptographicHash::hash(uriOf(file).toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString root() {
    return QDir(Paths::cacheHome()).filePath(QStringLiteral("thumbnails"));
}

// Whole seconds since 1970, or empty for a missing file, which matches() takes as no match.
QString mtimeOf(const QString& file) {
    const QFileInfo info(file);
    return info.exists() ? QString::number(info.lastModified().toSecsSinceEpoch()) : QString();
}

// Walks up from the folder and stops at root(): for fail/x it sets x, fail and thumbnails to 0700,
// while the cache home above them keeps its mode.
bool ensureFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    // The thumbnails of private files must stay private.
    for (QString each = folder; each.startsWith(root()) && each.size() >= root().size();
         each = QFileInfo(each).path()) {
        ::chmod(QFile::encodeName(each).constData(), 0700);
        if (each == root())
            break;
    }
    return true;
}

bool matches(const QImage& image, const QString& file) {
    const QString mtime = mtimeOf(file);
    return !mtime.isEmpty() && image.text(QStringLiteral("Thumb::URI")) == uriOf(file) &&
           image.text(QStringLiteral("Thumb::MTime")) == mtime;
}

// Encodes the whole PNG in memory first, so an encoding failure leaves an earlier entry untouched.
// `image` is a copy: the texts do not reach the caller's picture.
bool store(const QString& path, QImage image, const QString& file) {
    if (!ensureFolder(QFileInfo(path).path()))
        return false;
    image.setText(QStringLiteral("Thumb::URI"), uriOf(file));
    image.setText(QStringLiteral("Thumb::MTime"), mtimeOf(file));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(QFileInfo(file).size()));
    image.setText(QStringLiteral("Software"), QStringLiteral("Vistrel"));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return false;
    return FileSystem::writeFileAtomically(path, data, nullptr, 0600);
}

} // namespace

// 256 gives Large, 257 XLarge and 513 XXLarge; sides above 1024 get XXLarge too, the largest there
// is.
ThumbnailCache::Size ThumbnailCache::sizeForSide(int side) {
    if (side <= int(Size::Large))
        return Size::Large;
    return side <= int(Size::XLarge) ? Size::XLarge : Size::XXLarge;
}

QString ThumbnailCache::folderFor(Size size) {
    switch (size) {
    case Size::Large:
        return QDir(root()).filePath(QStringLiteral("large"));
    case Size::XLarge:
        return QDir(root()).filePath(QStringLiteral("x-large"));
    case Size::XXLarge:
        break;
    }
    return QDir(root()).filePath(QStringLiteral("xx-large"));
}

QString ThumbnailCache::thumbnailPath(const QString& file, Size size) {
    return QDir(folderFor(size)).filePath(nameFor(file));
}

QString ThumbnailCache::failurePath(const QString& file, const QString& program) {
    return QDir(QDir(root()).filePath(QStringLiteral("fail/") + program)).filePath(nameFor(file));
}

std::optional<QImage> ThumbnailCache::cachedThumbnail(const QString& file, Size size) {
    QImageReader reader(thumbnailPath(file, size), "png");
    QImage image = reader.read();
    if (image.isNull() || !matches(image, file))
        return std::nullopt;
    return image;
}

bool ThumbnailCache::hasFailed(const QString& file, const QString& program) {
    const QImage marker(failurePath(file, program), "png");
    return !marker.isNull() && matches(marker, file);
}

// Does not look at existing entries; that is thumbnail()'s part. A file refused by the first two
// checks leaves no failure entry, unlike one that fails to decode.
std::optional<QImage> ThumbnailCache::makeThumbnail(const QString& file, Size size,
                                                    const QString& program,
                                                    const Decoder& decoder) {
    if (QFileInfo(file).absoluteFilePath().startsWith(root() + QLatin1Char('/')))
        return std::nullopt;
    // The file is a person's: what is no regular file (a FIFO would hold the reader), or a
    // picture larger than a picture may be, is no thumbnail. A movie's decoder reads only what
    // its first frame needs, so a movie has no such bound.
    QFile source;
    if (!FileSystem::openRegularFile(source, file, decoder ? -1 : Limits::kMaxImageFileBytes))
        return std::nullopt;
    const int side = int(size);
    QImage image;
    if (decoder) {
        // The decoder gets the path, not the open file; the open above served to check for a
        // regular file.
        source.close();
        image = decoder(file);
    } else {
        QImageReader reader(&source, QFileInfo(file).suffix().toLatin1());
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Asks the reader for the small size at once: 4000 by 3000 with side 256 becomes 256 by
        // 192, and 200 by 100 stays as it is.
        if (full.isValid() && (full.width() > side || full.height() > side))
            reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio));
        image = reader.read();
    }
    if (image.isNull()) {
        // A transparent pixel that carries the URI and modification time hasFailed() compares.
        QImage marker(1, 1, QImage::Format_ARGB32);
        marker.fill(Qt::transparent);
        store(failurePath(file, program), marker, file);
        return std::nullopt;
    }
    // Needed for decoders, which return the full picture, and for readers that could not tell the
    // size beforehand.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A failed write is ignored: the caller still gets the picture.
    store(thumbnailPath(file, size), image, file);
    return image;
}

std::optional<QImage> ThumbnailCache::thumbnail(const QString& file, Size size,
                                                const QString& program, const Decoder& decoder) {
    if (auto cached = cachedThumbnail(file, size))
        return cached;
    if (hasFailed(file, program))
        return std::nullopt;
    return makeThumbnail(file, size, program, decoder);
}

} // namespace Platform
