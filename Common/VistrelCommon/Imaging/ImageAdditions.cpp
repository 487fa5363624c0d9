/*
 * Copies, tests, tints, scales and combines images by working on their pixels, and makes
 * thumbnails from files. An image has a size in points and bitmaps with pixel counts of their own,
 * so the scaling functions take the pixels of the best bitmap, work out a target in pixels and
 * wrap the result with its size in points. Their targets come from blankImage(), whose null result
 * they test before painting. Nothing is kept between calls.
 */
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/TypeIdentifiers.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

QImage bestPixels(const Platform::Image& image) {
    return image.bestRepresentation().image();
}

// Null for a size outside the limits or when the memory cannot be had. The fill is needed since a
// new QImage holds uninitialised pixels, which would show wherever nothing is painted.
QImage blankImage(const QSize& pixels) {
    if (!Platform::Limits::imageSizeAllowed(pixels.width(), pixels.height()))
        return {};
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!result.isNull())
        result.fill(Qt::transparent);
    return result;
}

} // namespace

std::optional<Platform::Image>
ImageAdditions::newImageWithPixelDimensions(const Platform::Image& image, const QSize& pixels) {
    const QImage source = bestPixels(image);
    if (source.isNull())
        return std::nullopt;
    QImage target = blankImage(pixels);
    if (target.isNull())
        return std::nullopt;
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source mode writes the scaled pixels as they are, alpha included, instead of blending
        // them with the target.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), source);
    }
    // The size in points equals the pixel count, so one point is one pixel whatever the density of
    // the source.
    return Platform::Image(Platform::Bitmap(target, QSizeF(pixels)));
}

bool ImageAdditions::isTransparent(const Platform::Image& image) {
    if (image.representations().isEmpty())
        return true;
    return isTransparent(image.representations().first().image());
}

bool ImageAdditions::isTransparent(const QImage& image) {
    if (image.isNull())
        return true;
    if (!image.hasAlphaChannel())
        return false;
    // One 32-bit layout lets each row be read as QRgb; other formats, premultiplied ones included,
    // are converted into a copy first.
    const QImage argb = image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) != 0)
                return false;
        }
    }
    return true;
}

Platform::Image ImageAdditions::imageWithTintColor(const Platform::Image& image,
                                                   const std::optional<QColor>& color) {
    if (!color)
        return image;
    QVector<Platform::Bitmap> tinted;
    for (const Platform::Bitmap& bitmap : image.representations()) {
        QImage pixels = bitmap.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&pixels);
            // Source-atop keeps the alpha already there: under opaque red a clear pixel stays
            // clear and one at alpha 128 turns red at alpha 128.
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(pixels.rect(), *color);
        }
        tinted.append(Platform::Bitmap(pixels, bitmap.size()));
    }
    return Platform::Image(image.size(), tinted);
}

std::optional<Platform::Image> ImageAdditions::thumbnailForURL(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QString type = Platform::TypeIdentifiers::typeForExtension(info.suffix());
    if (type.isEmpty())
        return std::nullopt;
    if (Platform::TypeIdentifiers::conformsTo(type,
                                              QLatin1String(Platform::TypeIdentifiers::kImage))) {
        // Opened where what is no regular file is refused: the kind may change after the check.
        QFile file;
        if (!Platform::FileSystem::openRegularFile(file, path,
                                                   Platform::Limits::kMaxImageFileBytes))
            return std::nullopt;
        QImageReader reader(&file, info.suffix().toLatin1());
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Tested before read() decodes the pixels. A format that cannot tell its size in advance
        // gives an invalid one and goes on to be read.
        if (size.isValid() && !Platform::Limits::imageSizeAllowed(size.width(), size.height()))
            return std::nullopt;
        const QImage pixels = reader.read();
        if (pixels.isNull())
            return std::nullopt;
        return Platform::Image(Platform::Bitmap(pixels));
    }
    if (Platform::TypeIdentifiers::conformsTo(type,
                                              QLatin1String(Platform::TypeIdentifiers::kMovie))) {
        const QImage frame = MovieFrameReader::firstFrame(path);
        if (frame.isNull())
            return std::nullopt;
        return Platform::Image(Platform::Bitmap(frame));
    }
    return std::nullopt;
}

Platform::Image ImageAdditions::newStatusImage(const Platform::Image& first,
                                               const Platform::Image& second,
                                               const Platform::BezierPath& clip) {
    const QSizeF size = first.size();
    const QImage firstPixels = bestPixels(first);
    // As many pixels as the first image's best bitmap has per point.
    const double scale =
        size.width() > 0 && !firstPixels.isNull() ? firstPixels.width() / size.width() : 1.0;
    // A first image 16 points wide with 32 pixels across gives a scale of 2, so a height of 16
    // points becomes 32 pixels.
    QImage target = blankImage(QSize(qRound(size.width() * scale), qRound(size.height() * scale)));
    if (target.isNull())
        return Platform::Image();
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRectF all(QPointF(0, 0), QSizeF(target.size()));
        if (!firstPixels.isNull())
            painter.drawImage(all, firstPixels);
        // The clip is in the model's y-up points.
        QTransform flip;
        // Maps a point (x, y) to the pixel (x * scale, height - y * scale). At scale 2 in a target
        // 32 pixels high, the point (0, 4) lands at y = 24, 8 pixels above the bottom edge.
        flip.translate(0, target.height());
        flip.scale(scale, -scale);
        painter.setClipPath(flip.map(clip.path()));
        const QImage secondPixels = bestPixels(second);
        // The second image sits at the bottom left, at its own size in points and the scale of the
        // first. In source mode its clear pixels also replace those of the first inside the clip.
        if (!secondPixels.isNull())
            painter.drawImage(QRectF(QPointF(0, target.height() - second.size().height() * scale),
                                     second.size() * scale),
                              secondPixels);
    }
    return Platform::Image(Platform::Bitmap(target, size));
}

Platform::Image ImageAdditions::imageWithBitmap(const std::optional<Platform::Bitmap>& bitmap) {
    if (!bitmap || bitmap->isNull())
        return Platform::Image();
    return Platform::Image(*bitmap);
}

Platform::Image ImageAdditions::resizeImageWithMaxSize(const Platform::Image& image,
                                                       const QSizeF& maxSize) {
    const QSizeF size = image.size();
    if (size.width() <= 0 || size.height() <= 0 || maxSize.width() <= 0 || maxSize.height() <= 0)
        return image;
    // The larger ratio decides, so both sides fit. A 200 x 100 image in 50 x 50 has the ratios 4
    // and 2, is divided by 4 and becomes 50 x 25; a ratio below 1 enlarges.
    const double scale = std::max(size.width() / maxSize.width(), size.height() / maxSize.height());
    const QSizeF newSize(size.width() / scale, size.height() / scale);
    const QImage source = bestPixels(image);
    if (source.isNull())
        return image;
    // The new image keeps the source's pixels per point.
    const double density = source.width() / size.width();
    // With 400 source pixels across those 200 points the density is 2, so the target is 100 x 50
    // pixels.
    QImage target =
        blankImage(QSize(qRound(newSize.width() * density), qRound(newSize.height() * density)));
    if (target.isNull())
        return image;
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(target.size())), source);
    }
    return Platform::Image(Platform::Bitmap(target, newSize));
}

QImage ImageAdditions::imageFromLayer(const QImage& layer) {
    QImage context = VistrelHelpers::bitmapContextWithSize(QSizeF(layer.size()),
                                                           QImage::Format_ARGB32_Premultiplied);
    if (context.isNull())
        return {};
    QPainter painter(&context);
    painter.drawImage(QPointF(0, 0), layer);
    // Ended by hand: the painter would otherwise still be active on the image when it is returned.
    painter.end();
    return context;
}
