/*
 * Decodes and encodes TIFF with libtiff working on a byte array in memory instead of a file. Each
 * call puts a Memory on its own stack, and libtiff's callbacks read, write and seek through it and
 * leave their first error message there, so it must outlive the TIFF handle. Reading takes the
 * size and resolution first and goes on to the pixels only when asked; writing sets the tags, then
 * the rows, then the directory. Where libtiff gave a message, it is preferred to the general one.
 */
#include "Platform/Image/TiffCodec.h"

#include "Platform/Core/Limits.h"

#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace Platform {

namespace {

// The bytes libtiff reads from or writes to, and the first error it reported.
struct Memory {
    // Borrowed, not owned. The position may lie past the end after a seek.
    QByteArray* bytes = nullptr;
    toff_t position = 0;
    QString message;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* memory = static_cast<Memory*>(handle);
    const toff_t length = toff_t(memory->bytes->size());
    // Checked first because the subtraction below is unsigned and would wrap past the end. With
    // 100 bytes and the position at 90, a request for 20 gives 10.
    if (memory->position >= length || size <= 0)
        return 0;
    const toff_t count = std::min<toff_t>(toff_t(size), length - memory->position);
    std::memcpy(buffer, memory->bytes->constData() + memory->position, count);
    memory->position += count;
    return tmsize_t(count);
}

tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* memory = static_cast<Memory*>(handle);
    if (size <= 0)
        return 0;
    const toff_t end = memory->position + toff_t(size);
    // Keeps the file within the range of an int; the short count tells libtiff that the write
    // failed.
    if (end > toff_t(std::numeric_limits<int>::max()))
        return 0;
    // Grows the array but never shrinks it: libtiff goes back to fill in offsets it wrote earlier,
    // and what follows them has to stay.
    if (end > toff_t(memory->bytes->size()))
        memory->bytes->resize(qsizetype(end));
    std::memcpy(memory->bytes->data() + memory->position, buffer, size_t(size));
    memory->position = end;
    return size;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* memory = static_cast<Memory*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = memory->position;
    else if (whence == SEEK_END)
        base = toff_t(memory->bytes->size());
    // The arithmetic is unsigned, so a negative offset works by wrapping: 100 plus -20 gives 80. A
    // target before the start wraps to a huge number, which the next test refuses.
    const toff_t target = base + offset;
    if (target > toff_t(std::numeric_limits<int>::max()))
        return toff_t(-1);
    memory->position = target;
    return target;
}

// Nothing to close: the bytes belong to whoever set up the Memory.
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t handle) {
    return toff_t(static_cast<Memory*>(handle)->bytes->size());
}
// Zero says that mapping is not available, and libtiff then uses readProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

int errorHandler(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* memory = static_cast<Memory*>(userData);
    // Keeps the first message, the one nearest the cause; later ones often just follow from it. A
    // longer text is cut to fit the buffer.
    if (memory->message.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        memory->message = module ? QStringLiteral("%1: %2").arg(QString::fromUtf8(module),
                                                                QString::fromUtf8(text))
                                 : QString::fromUtf8(text);
    }
    // Non-zero marks the message as handled, so libtiff does not pass it on to its global handler,
    // which prints.
    return 1;
}

int warningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// libtiff keeps the address of `memory`, so the object may not move or go away before TIFFClose.
// The options are copied during opening and can be freed right after it.
TIFF* open(Memory& memory, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, nullptr);
    // Caps one allocation by libtiff at four bytes for each pixel of the largest permitted image,
    // so that a damaged count fails instead of claiming the memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(Limits::kMaxImagePixels * 4));
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &memory, readProc, writeProc, seekProc,
                                   closeProc, sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

QString damage(const Memory& memory, const QString& fallback) {
    return memory.message.isEmpty() ? fallback : memory.message;
}

} // namespace

// The header answers compressionSupported without libtiff's constants.
static_assert(COMPRESSION_NONE == 1 && COMPRESSION_LZW == 5 && COMPRESSION_PACKBITS == 32773);

std::optional<ImageCodecs::Decoded> TiffCodec::read(const QByteArray& data, bool pixels,
                                                    Error* error) {
    // Memory wants a pointer it could write through. The copy shares its bytes with `data`, and
    // reading never detaches it.
    QByteArray bytes = data;
    Memory memory{&bytes, 0, {}};
    // The m asks libtiff not to map the file.
    TIFF* tiff = open(memory, "rm");
    if (!tiff) {
        ImageCodecs::failWith(error, ImageCodecs::Damaged,
                              damage(memory, QStringLiteral("The TIFF header is damaged")));
        return std::nullopt;
    }
    // Closes the handle on each return below. It is declared after `bytes` and `memory`, so it
    // goes before them.
    std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tiff, TIFFClose);

    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
        ImageCodecs::failWith(error, ImageCodecs::Damaged,
                              QStringLiteral("The TIFF file has no image size"));
        return std::nullopt;
    }
    if (!ImageCodecs::checkSize(width, height, error))
        return std::nullopt;

    ImageCodecs::Decoded decoded;
    ImageCodecs::Properties& properties = decoded.properties;
    properties.typeIdentifier = QStringLiteral("public.tiff");
    properties.pixelSize = QSize(int(width), int(height));
    float xResolution = 0, yResolution = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // A file without a usable unit or with a missing, zero or infinite resolution leaves the dpi
    // fields as they were.
    if (unit != RESUNIT_NONE && TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xResolution) &&
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yResolution) && xResolution > 0 &&
        yResolution > 0 && std::isfinite(xResolution) && std::isfinite(yResolution)) {
        // 100 dots per centimetre become 254 per inch.
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        properties.dpiX = xResolution * perInch;
        properties.dpiY = yResolution * perInch;
    }
    // Returns before the picture is allocated, so asking for properties alone decodes no pixels.
    if (!pixels) {
        properties.frameCount = int(TIFFNumberOfDirectories(tiff));
        return decoded;
    }

    // Four bytes a pixel leave no padding between QImage rows, which is what libtiff needs: it
    // fills the raster as one unbroken run of width * height values.
    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        ImageCodecs::failWith(error, ImageCodecs::TooLarge,
                              QStringLiteral("There is not enough memory for the image"));
        return std::nullopt;
    }
    // libtiff premultiplies straight alpha, and its raster bytes are R, G, B, A.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.bits()),
                                   ORIENTATION_TOPLEFT, 1)) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            damage(memory, QStringLiteral("The TIFF image data could not be decoded")));
        return std::nullopt;
    }
    uint32_t profileSize = 0;
    const void* profile = nullptr;
    // The profile pointer belongs to the TIFF handle, so its bytes are copied while that is open.
    // A length greater than the whole file is not believed.
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile &&
        profileSize > 0 && qint64(profileSize) <= qint64(data.size()))
        image.setColorSpace(QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(profile), qsizetype(profileSize))));
    properties.frameCount = int(TIFFNumberOfDirectories(tiff));
    // Comes after the colour space is set, as the conversion carries it over to the new picture.
    decoded.bitmap = Bitmap(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return decoded;
}

QByteArray TiffCodec::write(const QImage& image, double dpiX, double dpiY, int compression,
                            Error* error) {
    QByteArray bytes;
    Memory memory{&bytes, 0, {}};
    TIFF* tiff = open(memory, "w");
    if (!tiff) {
        ImageCodecs::failWith(error, ImageCodecs::EncodingFailed,
                              damage(memory, QStringLiteral("TIFF encoding could not start")));
        return {};
    }
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    const uint16_t samples = alpha ? 4 : 3;
    // TIFFSetField takes variable arguments, so the compiler converts nothing to the type a tag
    // expects; the casts in these calls do.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpiX));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpiY));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    // The picture's colour profile goes with it, as the other formats keep theirs.
    const QByteArray profile = image.colorSpace().iccProfile();
    if (!profile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    if (alpha) {
        // Marks the fourth sample as straight alpha; without the tag a reader could not tell what
        // it means.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    // The default is worked out from the width, samples and compression, so those tags come first.
    // It has to be set before the first row is written.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    bool written = true;
    for (int y = 0; y < image.height() && written; ++y)
        written = TIFFWriteScanline(tiff, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y),
                                    0) == 1;
    // Written by its own call because TIFFClose returns nothing and a failure there would go
    // unseen.
    written = written && TIFFWriteDirectory(tiff) == 1;
    // Closed on success and failure alike, and before `bytes` leaves, since the handle still
    // points at it.
    TIFFClose(tiff);
    if (!written) {
        ImageCodecs::failWith(
            error, ImageCodecs::EncodingFailed,
            damage(memory, QStringLiteral("The TIFF image could not be written")));
        return {};
    }
    return bytes;
}

} // namespace Platform
