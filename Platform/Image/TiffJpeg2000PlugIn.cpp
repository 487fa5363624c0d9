// The TIFF and JPEG 2000 codec plug-in: libtiff (with the JPEG, WebP, LERC and JBIG libraries
// it links) and OpenJPEG, mapped only by a process that meets such a file. `ImageCodecs`
// reaches it through `Platform::PlugIns`.
#include "Platform/Image/Jpeg2000Codec.h"
#include "Platform/Image/TiffCodec.h"

namespace {

bool handOver(std::optional<Platform::ImageCodecs::Decoded> read,
              Platform::ImageCodecs::Decoded* decoded) {
    if (!read)
        return false;
    *decoded = std::move(*read);
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
vistrelTiffRead(const QByteArray* data, bool pixels, Platform::ImageCodecs::Decoded* decoded,
                Platform::Error* error) {
    return handOver(Platform::TiffCodec::read(*data, pixels, error), decoded);
}

extern "C" __attribute__((visibility("default"))) bool
vistrelJpeg2000Read(const QByteArray* data, bool pixels, Platform::ImageCodecs::Decoded* decoded,
                    Platform::Error* error) {
    return handOver(Platform::Jpeg2000Codec::read(*data, pixels, error), decoded);
}

// Both writers answer an empty file on failure, with the error set.
extern "C" __attribute__((visibility("default"))) bool
vistrelTiffWrite(const QImage* image, double dpiX, double dpiY, int compression,
                 QByteArray* written, Platform::Error* error) {
    *written = Platform::TiffCodec::write(*image, dpiX, dpiY, compression, error);
    return !written->isEmpty();
}

extern "C" __attribute__((visibility("default"))) bool
vistrelJpeg2000Write(const QImage* image, double dpiX, double dpiY,
                     const std::optional<double>* quality, QByteArray* written,
                     Platform::Error* error) {
    *written = Platform::Jpeg2000Codec::write(*image, dpiX, dpiY, *quality, error);
    return !written->isEmpty();
}
