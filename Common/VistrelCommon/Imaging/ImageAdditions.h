#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Image.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// Small image operations both applications share: pixel-exact copies, a transparency test,
// tinting, file thumbnails, the two-image status icon and fitting into a size. Main thread
// unless said otherwise (they only draw into images, so any one thread at a time will do).
class ImageAdditions {
public:
    ImageAdditions() = delete;

    // A new image of `pixels` points holding one premultiplied RGBA bitmap of exactly that
    // many pixels, the whole image stretched over it; none for an image without pixels or a
    // size outside the image limits.
    static std::optional<Platform::Image> newImageWithPixelDimensions(const Platform::Image& image,
                                                                      const QSize& pixels);
    // True when every pixel of the image's first bitmap has zero alpha, the rows read with
    // their real stride. An image without an alpha channel is opaque, so not transparent;
    // an image without pixels counts as transparent.
    static bool isTransparent(const Platform::Image& image);
    static bool isTransparent(const QImage& image);
    // A copy; with a colour, every bitmap filled with it over its opaque parts only
    // (source-atop), as template images are tinted.
    static Platform::Image imageWithTintColor(const Platform::Image& image,
                                              const std::optional<QColor>& color);
    // The image of an image file, or the first frame of a movie file's first video track at
    // its natural size; none for any other file and for files that cannot be read.
    static std::optional<Platform::Image> thumbnailForURL(const QString& path);
    // The first image's size: the first image copied, then the clip (in the image's y-up
    // points) applied and the second image copied inside it.
    static Platform::Image newStatusImage(const Platform::Image& first,
                                          const Platform::Image& second,
                                          const Platform::BezierPath& clip);
    // An image of the bitmap's size holding it; an empty image for none.
    static Platform::Image imageWithBitmap(const std::optional<Platform::Bitmap>& bitmap);
    // Scaled (up or down) to just fit the maximum size, aspect kept; the image itself when it
    // has no width or height.
    static Platform::Image resizeImageWithMaxSize(const Platform::Image& image,
                                                  const QSizeF& maxSize);
    // A drawing layer as an image for the image filters: drawn at the origin into a
    // premultiplied context of its size.
    static QImage imageFromLayer(const QImage& layer);
};
