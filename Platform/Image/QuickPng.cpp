/*
 * Encodes 32-bit pictures as PNG through libpng and decodes plain 8-bit RGB or RGBA PNGs with its
 * own chunk walk and libdeflate. Writing collects the profile and texts first, then hands them to
 * the encoder, where libpng sends its bytes and its error message back through one shared Output.
 * Reading joins the compressed data, inflates it in one call, undoes the filters from top to
 * bottom because each row may need the one above, and only then turns rows into pixels, in bands
 * that several threads can share. Nothing is kept between calls.
 */
#include "Platform/Image/QuickPng.h"

#include "Platform/Image/ImageCodecs.h"

#include <QColorSpace>
#include <QSemaphore>
#include <QThreadPool>
#include <QtEndian>

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Platform::QuickPng {

namespace {

// Serves as both libpng's write target and its error pointer, so the callbacks reach it without
// globals. The caller of the encoder owns it, so the message survives the jump out of libpng.
struct Output {
    QByteArray bytes;
    QString problem;
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Empty rather than null: given null, libpng falls back on its own stdio flush, which would take
// the io pointer for a FILE.
void flush(png_structp) {}

// libpng requires that this does not return. The message is stored before the jump, which lands at
// the setjmp in encode.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    out->problem = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything libpng needs outlives the jump back from an error: nothing here has a destructor
// that the jump would skip.
bool encode(const QImage& image, const QByteArray& profile, const std::vector<png_text>& texts,
            Output& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
    if (!png) {
        out.problem = QStringLiteral("libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives zero at first; an error in any later libpng call comes back here with a
    // non-zero value, and both structs are freed in one place. They are created before this line,
    // so their pointers still hold the right values after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, flush);
    // Up: one subtraction a byte, and screen pictures repeat most from row to row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // Tested before the casts, which would turn a negative resolution into a huge unsigned one.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()),
                     png_uint_32(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()),
                     png_uint_32(profile.size()));
    if (!texts.empty())
        png_set_text(png, info, texts.data(), int(texts.size()));
    // The row transforms below come after this call, as libpng expects: the header then says three
    // channels while the rows handed over still have four bytes a pixel.
    png_write_info(png, info);
    if (!alpha) {
        // An RGB32 pixel is B, G, R and an unused byte in memory on this machine.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    // libpng copies a row before it filters or transforms it, so the cast lets it change nothing
    // in the picture.
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// Undoes a row's filter in place; `previous` is the row above, unfiltered (zeros above the
// first).
bool unfilter(int filter, uchar* row, const uchar* previous, size_t bytes, size_t bpp) {
    // Sums wrap at 256, as PNG defines them: a stored 200 with 100 to its left gives 300, kept as
    // 44. A pixel's left neighbour lies bpp bytes back, and the first pixel has none, so its
    // neighbour counts as zero.
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < bytes; ++i)
            row[i] = uchar(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            row[i] = uchar(row[i] + previous[i]);
        return true;
    // Average: half of left plus above, added up as int so that the sum keeps its ninth bit. The
    // first pixel has only the row above.
    case 3:
        for (size_t i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + (previous[i] >> 1));
        for (size_t i = bpp; i < bytes; ++i)
            row[i] = uchar(row[i] + ((row[i - bpp] + previous[i]) >> 1));
        return true;
    // Paeth. With left and upper left both zero, the prediction for the first pixel is simply the
    // byte above.
    case 4:
        for (size_t i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + previous[i]);
        for (size_t i = bpp; i < bytes; ++i) {
            // Picks the neighbour nearest to a + b - c, with ties going to a, then b. For a = 10,
            // b = 20, c = 12 the distances are 8, 2 and 6, so b is added.
            const int a = row[i - bpp], b = previous[i], c = previous[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            row[i] = uchar(row[i] + ((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c)));
        }
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QImage> read(const QByteArray& png, QImage::Format format) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    const qsizetype size = png.size();
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0)
        return std::nullopt;
    quint32 width = 0, height = 0;
    int colourType = -1;
    std::vector<uchar> compressed;
    qsizetype at = 8;
    // A chunk is a length, a type, the body and a CRC: twelve bytes besides the body. The loop
    // ends well only at IEND, so a file cut off before it runs out of bytes and is refused.
    for (bool ended = false; !ended;) {
        if (size - at < 12)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(bytes + at);
        // Compared with what is left rather than added to the position; the test above keeps the
        // subtraction from going below zero.
        if (length > quint32(size - at - 12))
            return std::nullopt;
        const uchar* type = bytes + at + 4;
        const uchar* body = type + 4;
        // The CRC covers the type and the body but not the length.
        if (libdeflate_crc32(0, type, size_t(length) + 4) != qFromBigEndian<quint32>(body + length))
            return std::nullopt;
        if (at == 8) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return std::nullopt;
            width = qFromBigEndian<quint32>(body);
            height = qFromBigEndian<quint32>(body + 4);
            colourType = body[9];
            // 8 bits, RGB or RGBA, deflate, the one filter method, not interlaced.
            if (body[8] != 8 || (colourType != 2 && colourType != 6) || body[10] != 0 ||
                body[11] != 0 || body[12] != 0 || !ImageCodecs::checkSize(width, height, nullptr))
                return std::nullopt;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One zlib stream may be split over several IDAT chunks at any byte, so the pieces are
            // joined before inflating.
            compressed.insert(compressed.end(), body, body + length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            return std::nullopt; // a colour key turns pixels transparent
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        // Chunks not named above, such as a resolution or a profile, have had their CRC checked
        // and are passed over.
        at += 12 + qsizetype(length);
    }
    if (width == 0 || height == 0)
        return std::nullopt;
    const size_t bpp = colourType == 6 ? 4 : 3;
    // Each stored row has its filter number in front: 100 by 50 pixels of RGB take 301 * 50 =
    // 15050 bytes.
    const size_t rowBytes = size_t(width) * bpp;
    // Left uninitialised: the inflate writes every byte, or the picture is refused.
    const size_t rawSize = (rowBytes + 1) * height;
    const std::unique_ptr<uchar[]> raw(new (std::nothrow) uchar[rawSize]);
    if (!raw)
        return std::nullopt;
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    size_t inflated = 0;
    // Success alone does not mean a full picture: when asked for the count, libdeflate also
    // succeeds on a stream that ends early. One that is too long fails for lack of room.
    if (!decompressor ||
        libdeflate_zlib_decompress(decompressor.get(), compressed.data(), compressed.size(),
                                   raw.get(), rawSize, &inflated) != LIBDEFLATE_SUCCESS ||
        inflated != rawSize)
        return std::nullopt;
    compressed = {};

    // Opaque pixels are the same value in all three 32-bit formats; straight ones are
    // premultiplied as Qt's conversion does.
    QImage::Format made = colourType == 2 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    // The result may have another format than the one asked for: an RGB file requested as RGBA8888
    // comes back as RGB32.
    if (format == QImage::Format_ARGB32_Premultiplied ||
        (colourType == 2 && format == QImage::Format_ARGB32))
        made = format;
    QImage image(int(width), int(height), made);
    if (image.isNull())
        return std::nullopt;
    const std::vector<uchar> zeros(rowBytes, 0);
    const uchar* previous = zeros.data();
    for (quint32 y = 0; y < height; ++y) {
        // Points past the filter byte, which is therefore at index -1. Rows are restored in place,
        // so `previous` can point straight into the buffer.
        uchar* pixels = raw.get() + y * (rowBytes + 1) + 1;
        if (!unfilter(pixels[-1], pixels, previous, rowBytes, bpp))
            return std::nullopt;
        previous = pixels;
    }
    // Rows into pixels in bands, on the pool's free threads beside this one (which takes its
    // share, so nothing waits on a thread that is not there): the new picture's pages are
    // touched for the first time here, and that costs more than the copy.
    constexpr quint32 kBandRows = 64;
    // Rounded up: 1000 rows make 16 bands, the last with 40 rows.
    const quint32 bands = (height + kBandRows - 1) / kBandRows;
    std::atomic<quint32> next{0};
    // Taken once here: the picture's own accessors count each write access, so threads use
    // the plain address.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const auto convert = [&] {
        // The atomic counter hands each band to one thread, so no two threads write the same row.
        // A thread that draws a number past the end stops.
        for (quint32 band = next++; band < bands; band = next++) {
            for (quint32 y = band * kBandRows; y < std::min(height, (band + 1) * kBandRows); ++y) {
                const uchar* pixels = raw.get() + y * (rowBytes + 1) + 1;
                auto* line = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine);
                if (bpp == 3) {
                    for (quint32 x = 0; x < width; ++x)
                        line[x] = qRgb(pixels[3 * x], pixels[3 * x + 1], pixels[3 * x + 2]);
                } else if (made == QImage::Format_ARGB32_Premultiplied) {
                    for (quint32 x = 0; x < width; ++x)
                        line[x] = qPremultiply(qRgba(pixels[4 * x], pixels[4 * x + 1],
                                                     pixels[4 * x + 2], pixels[4 * x + 3]));
                } else {
                    for (quint32 x = 0; x < width; ++x)
                        line[x] = qRgba(pixels[4 * x], pixels[4 * x + 1], pixels[4 * x + 2],
                                        pixels[4 * x + 3]);
                }
            }
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    int helpers = 0;
    // Helpers are worth starting from nine bands, that is 513 rows. tryStart refuses instead of
    // queueing when no thread is free, and just the started ones are counted.
    for (int i = 0; i < 3 && bands > 8; ++i) {
        if (!pool->tryStart([&] {
                convert();
                done.release();
            }))
            break;
        ++helpers;
    }
    convert();
    // Must come before the return: the helpers use this function's locals by reference, and the
    // pixels are complete only when they have finished.
    done.acquire(helpers);
    return image;
}

QByteArray write(const QImage& image, QString* problem) {
    if (image.isNull() ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_RGBA8888)) {
        if (problem)
            *problem = QStringLiteral("Only RGB32 and RGBA8888 pictures are written here");
        return {};
    }
    const QByteArray profile =
        image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    // Keys and texts stay alive in these lists until the encoder is done with them.
    std::vector<QByteArray> keys, values;
    std::vector<png_text> texts;
    const QStringList textKeys = image.textKeys();
    for (const QString& key : textKeys) {
        // PNG limits a keyword to 79 bytes, and Latin-1 has one byte per character, so cutting by
        // characters is enough.
        keys.push_back(key.left(79).toLatin1());
        values.push_back(image.text(key).toUtf8());
    }
    // Runs after both lists are complete, because the entries hold plain pointers into them.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        png_text text{};
        // An iTXt entry, since the values are UTF-8 and tEXt would be read as Latin-1. Its length
        // goes into itxt_length, not text_length.
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = keys[i].data();
        text.text = values[i].data();
        text.itxt_length = std::size_t(values[i].size());
        texts.push_back(text);
    }
    Output out;
    // A first guess at the size; the array grows if the picture compresses less well.
    out.bytes.reserve(qsizetype(image.sizeInBytes() / 4));
    if (!encode(image, profile, texts, out)) {
        if (problem)
            *problem = out.problem;
        return {};
    }
    return out.bytes;
}

} // namespace Platform::QuickPng
