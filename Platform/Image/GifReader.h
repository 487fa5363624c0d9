#pragma once

#include "Platform/Image/ImageCodecs.h"

namespace Platform {

// The frame structure of a GIF through giflib: frame count, each frame's delay as stored
// (not clamped) and the loop count of the application extension. The pixel data is
// skipped, not decoded.
class GifReader {
public:
    static std::optional<ImageCodecs::Properties> readProperties(const QByteArray& data,
                                                                 Error* error);
};

} // namespace Platform
