#pragma once

#include "Platform/Image/ImageCodecs.h"

#include <QImage>

#include <optional>

namespace Platform {

// JPEG 2000 (JP2 files and bare codestreams) through OpenJPEG. The resolution travels in the
// JP2 header's display-resolution box, which this codec writes and reads itself.
class Jpeg2000Codec {
public:
    static std::optional<ImageCodecs::Decoded> read(const QByteArray& data, bool pixels,
                                                    Error* error);
    // `image` is RGB888 or RGBA8888 (straight alpha). Without a quality, or with 1, the
    // encoding is lossless.
    static QByteArray write(const QImage& image, double dpiX, double dpiY,
                            std::optional<double> quality, Error* error);
};

} // namespace Platform
