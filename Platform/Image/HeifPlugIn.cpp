// The HEIF codec plug-in: libheif with its decoders (x265, libde265, aom, dav1d) mapped only
// by a process that meets a HEIF file. `HeifReader` reaches it through `Platform::PlugIns`.
#include "Platform/Image/HeifReader.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

// Runs libheif's set-up once in the process, however many threads read at the same time.
void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// The text is copied into a QString at once, so the result does not depend on how long libheif
// keeps its own string.
QString heifMessage(const heif_error& error) {
    return error.message ? QString::fromUtf8(error.message) : QStringLiteral("unknown error");
}

bool recognises(const QByteArray& data) {
    if (data.size() < 12 || std::memcmp(data.constData() + 4, "ftyp", 4) != 0)
        return false;
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(data.constData()), int(data.size()));
    // A "maybe" counts as recognised, so a doubtful file goes on to read(), which reports what
    // fails.
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

// Opens the file, takes its primary image and checks the size; with `pixels` false it stops there
// and the bitmap stays unset. Otherwise it decodes to interleaved RGB or RGBA and converts that to
// premultiplied ARGB32. Each libheif object is owned by a unique_ptr, so an early return releases
// them in reverse order, the context last.
std::optional<ImageCodecs::Decoded> read(const QByteArray& data, bool pixels, Error* error) {
    initialise();
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    // The context refers to the caller's bytes instead of copying them, so `data` has to stay
    // unchanged until the context is freed at the end of this function.
    heif_error status = heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                                   size_t(data.size()), nullptr);
    if (status.code != heif_error_Ok) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The HEIF file is damaged: %1").arg(heifMessage(status)));
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    status = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (status.code != heif_error_Ok) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The HEIF file has no image: %1").arg(heifMessage(status)));
        return std::nullopt;
    }
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif_image_handle_release);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Checked before heif_decode_image, which allocates the full picture.
    if (!ImageCodecs::checkSize(width, height, error))
        return std::nullopt;

    ImageCodecs::Decoded decoded;
    ImageCodecs::Properties& properties = decoded.properties;
    properties.typeIdentifier = ImageCodecs::typeIdentifierOfData(data);
    properties.pixelSize = QSize(width, height);
    // The bitmap holds the primary image alone, even when this count is higher.
    properties.frameCount = std::max(1, heif_context_get_number_of_top_level_images(context.get()));
    if (!pixels)
        return decoded;

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* rawImage = nullptr;
    status = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               nullptr);
    if (status.code != heif_error_Ok) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The HEIF image could not be decoded: %1").arg(heifMessage(status)));
        return std::nullopt;
    }
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The view below reads `height` rows of `width` pixels straight from libheif's memory, so a
    // smaller picture or a short row would be read past its end. For a width of 100 without alpha
    // a row needs 300 bytes; a stride of 304 is fine, as the rest is padding.
    if (!plane || decodedWidth != width || decodedHeight != height ||
        stride < width * (alpha ? 4 : 3)) {
        ImageCodecs::failWith(error, ImageCodecs::Damaged,
                              QStringLiteral("The HEIF image data does not match its size"));
        return std::nullopt;
    }
    const QImage view(plane, width, height, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The target format differs from both formats of the view, so this makes a picture with memory
    // of its own that stays valid once `image` is released.
    QImage converted = view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) {
        ImageCodecs::failWith(error, ImageCodecs::TooLarge,
                              QStringLiteral("There is not enough memory for the image"));
        return std::nullopt;
    }
    decoded.bitmap = Bitmap(converted);
    return decoded;
}

} // namespace

} // namespace Platform

// HeifReader finds this function by its plain name and casts the address to a function pointer
// type. Nothing checks that cast, so the name and the parameters must change in both places
// together.
extern "C" __attribute__((visibility("default"))) bool
vistrelHeifRecognises(const QByteArray* data) {
    return data && Platform::recognises(*data);
}

// Also looked up by name from HeifReader, under the same rule. The result is moved into the
// caller's object on success; on failure that object is left as it was.
extern "C" __attribute__((visibility("default"))) bool
vistrelHeifRead(const QByteArray* data, bool pixels, Platform::ImageCodecs::Decoded* decoded,
                Platform::Error* error) {
    if (!data || !decoded)
        return false;
    // The local name hides the function, hence the full name in the call.
    std::optional<Platform::ImageCodecs::Decoded> read = Platform::read(*data, pixels, error);
    if (!read)
        return false;
    *decoded = std::move(*read);
    return true;
}
