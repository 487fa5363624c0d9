#pragma once

#include "Platform/Image/ImageCodecs.h"

namespace Platform {

// HEIC and HEIF reading through libheif: the primary image.
class HeifReader {
public:
    static bool recognises(const QByteArray& data);
    static std::optional<ImageCodecs::Decoded> read(const QByteArray& data, bool pixels,
                                                    Error* error);
};

} // namespace Platform
