#include "QuorbitEditor/Masks/MaskImages.h"

#include "Platform/Core/Limits.h"
#include "QuorbitEditor/Masks/PathBuilder.h"

#include <QPainterPath>

#include <cstring>

namespace {
bool isFourByEight(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}
} // namespace

QImage MaskImages::fourByEightImage(const QImage& image) {
    if (image.isNull() || isFourByEight(image.format()))
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

BitmapView MaskImages::viewOfImage(const QImage& image) {
    BitmapView view;
    if (image.isNull() || !isFourByEight(image.format()))
        return view;
    view.data = image.constBits();
    view.byteCount = std::size_t(image.sizeInBytes());
    view.width = image.width();
    view.height = image.height();
    view.bytesPerRow = image.bytesPerLine();
    view.bytesPerPixel = 4;
    view.samplesPerPixel = 4;
    view.bitsPerSample = 8;
    return view;
}

PixelMask MaskImages::maskFromImage(const QImage& image) {
    if (image.isNull() || !Platform::Limits::imageSizeAllowed(image.width(), image.height()))
        return PixelMask();
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The sizes are read once: QImage's accessors are calls the loop could not hoist.
    const int width = grey.width(), height = grey.height();
    PixelMask mask(width, height);
    for (int y = 0; y < height; ++y) {
        const uchar* in = grey.constScanLine(y);
        std::uint8_t* out = mask.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = in[x] != 0 ? 255 : 0;
    }
    return mask;
}

QImage MaskImages::imageFromMask(const PixelMask& mask) {
    if (mask.isEmpty())
        return QImage();
    QImage image(mask.width(), mask.height(), QImage::Format_Grayscale8);
    const int width = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        const std::uint8_t* in = mask.row(y);
        uchar* out = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = in[x] != 0 ? 255 : 0;
    }
    return image;
}

Platform::BezierPath MaskImages::pathFromOutline(const MaskOutline& outline) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (std::size_t loop = 0; loop < outline.loopCount(); ++loop) {
        const std::size_t begin = outline.loopStarts[loop];
        const std::size_t end =
            loop + 1 < outline.loopCount() ? outline.loopStarts[loop + 1] : outline.points.size();
        if (begin >= end)
            continue;
        const auto& first = outline.points[begin];
        path.moveTo(first.x, first.y + 1);
        for (std::size_t i = begin + 1; i < end; ++i)
            path.lineTo(outline.points[i].x, outline.points[i].y + 1);
        path.closeSubpath();
    }
    return Platform::BezierPath(path);
}

Platform::BezierPath MaskImages::tracedPath(PixelMask mask) {
    return pathFromOutline(PathBuilder(std::move(mask)).path());
}
