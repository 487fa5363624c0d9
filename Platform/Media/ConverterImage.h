#pragma once

#include <QImage>
#include <QSize>

#include <cstdlib>

namespace Platform::Media {

// An image for libswscale to write into. Its vector converters from YUV write whole blocks of
// pixels (8 to 32 a step): where a row's stride leaves no room for the last block they leave
// the row's last (width mod 8) pixels unwritten, and where it leaves some room they may write
// a little past the width. These rows have room for 32-pixel blocks, and a spare row follows
// the last. Null when out of memory.
inline QImage imageForPictureConverter(QSize size, QImage::Format format) {
    if (size.isEmpty())
        return {};
    constexpr qsizetype kBlock = 32;
    const qsizetype depth = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    const qsizetype stride = (qsizetype(size.width()) + kBlock - 1) / kBlock * kBlock * depth;
    auto* data = static_cast<uchar*>(std::calloc(size_t(stride) * size_t(size.height() + 1), 1));
    if (!data)
        return {};
    return QImage(data, size.width(), size.height(), stride, format, std::free, data);
}

} // namespace Platform::Media
