#include "Platform/Image/QuickPng.h"

#include <QColorSpace>

#include <png.h>

#include <vector>

namespace Platform::QuickPng {

namespace {

struct Output {
    QByteArray bytes;
    QString problem;
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flush(png_structp) {}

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
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()),
                     png_uint_32(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()),
                     png_uint_32(profile.size()));
    if (!texts.empty())
        png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    if (!alpha) {
        // An RGB32 pixel is B, G, R and an unused byte in memory on this machine.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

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
        keys.push_back(key.left(79).toLatin1());
        values.push_back(image.text(key).toUtf8());
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        png_text text{};
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = keys[i].data();
        text.text = values[i].data();
        text.itxt_length = std::size_t(values[i].size());
        texts.push_back(text);
    }
    Output out;
    out.bytes.reserve(qsizetype(image.sizeInBytes() / 4));
    if (!encode(image, profile, texts, out)) {
        if (problem)
            *problem = out.problem;
        return {};
    }
    return out.bytes;
}

} // namespace Platform::QuickPng
