#pragma once

#include "Platform/Image/ImageCodecs.h"

#include <QImage>

namespace Platform {

// TIFF through libtiff, which (unlike Qt's plug-in) writes PackBits.
class TiffCodec {
public:
    // The first directory's properties and, with `pixels`, its image.
    static std::optional<ImageCodecs::Decoded> read(const QByteArray& data, bool pixels,
                                                    Error* error);
    // `image` is RGB888 or RGBA8888 (straight alpha); `compression` 1, 5 or 32773.
    static QByteArray write(const QImage& image, double dpiX, double dpiY, int compression,
                            Error* error);
    // None, LZW and PackBits; known without loading libtiff.
    static bool compressionSupported(int compression) {
        return compression == 1 || compression == 5 || compression == 32773;
    }
};

} // namespace Platform
