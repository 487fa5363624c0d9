/*
 * Finds out what kind of image a block of bytes holds, decodes it to a premultiplied bitmap with a
 * size in points, and encodes bitmaps to files. Reading goes through decode(), which picks a
 * reader by the type found in the leading bytes: Qt for PNG, JPEG, BMP and GIF, plug-ins for the
 * rest. Sizes are checked against the limits before Qt decodes pixels. Resolution travels as dots
 * per inch and is turned into dots per metre where a QImage needs it. Writing derives it back from
 * the pixel and point sizes, then branches by file type. Failures go through failWith.
 */
#include "Platform/Image/ImageCodecs.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Image/GifReader.h"
#include "Platform/Image/GifWriter.h"
#include "Platform/Image/HeifReader.h"
#include "Platform/Image/QuickPng.h"
#include "Platform/Image/TiffCodec.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace Platform {

namespace {

constexpr double kMetresPerInch = 0.0254;

// libtiff and OpenJPEG, with the JPEG, WebP, LERC and JBIG libraries libtiff links, are a
// plug-in loaded at the first TIFF or JPEG 2000 file read or written: a program that never
// meets one (the capture helper, whose archives hold their own uncompressed TIFF) maps none of
// them.
constexpr const char* kTiffJpeg2000PlugIn = "PlatformTiffJpeg2000Codec.so";

// The symbol's real signature is not checked against `Function`, so the aliases at the call sites
// have to match the plug-in's functions exactly.
template <typename Function> Function tiffJpeg2000Function(const char* symbol) {
    return PlugIns::resolveAs<Function>(QLatin1String(kTiffJpeg2000PlugIn), symbol);
}

QString plugInMissing(const char* format) {
    return QStringLiteral("%1 images cannot be read or written here: the TIFF and JPEG 2000 "
                          "codec plug-in is missing")
        .arg(QLatin1String(format));
}

// Serves both formats because their read functions share one signature. A missing plug-in is
// reported as an unknown format, with a message that names the cause.
std::optional<ImageCodecs::Decoded> readThroughPlugIn(const char* symbol, const char* format,
                                                      const QByteArray& data, bool pixels,
                                                      Error* error) {
    using Read = bool (*)(const QByteArray*, bool, ImageCodecs::Decoded*, Error*);
    const auto read = tiffJpeg2000Function<Read>(symbol);
    if (!read) {
        ImageCodecs::failWith(error, ImageCodecs::UnknownFormat, plugInMissing(format));
        return std::nullopt;
    }
    ImageCodecs::Decoded decoded;
    if (!read(&data, pixels, &decoded, error))
        return std::nullopt;
    return decoded;
}

quint32 bigEndian32(const uchar* p) {
    // Each byte is widened before the shift: as a plain int, a first byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
quint32 littleEndian32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The length is passed in because several signatures contain zero bytes, at which strlen would
// stop. Data that is too short simply does not match.
bool startsWith(const QByteArray& data, const char* bytes, int length, int offset = 0) {
    return data.size() >= offset + length &&
           std::memcmp(data.constData() + offset, bytes, size_t(length)) == 0;
}

// The resolutions Qt's readers would report only when the file has them; without them Qt
// makes up one from the screen, so each format's header is read here.
std::optional<QSizeF> pngDotsPerMetre(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its body
    // and a 4-byte checksum, hence the 12 below: a header chunk with a body of 13 at offset 8 puts
    // the next chunk at 33.
    qint64 offset = 8;
    while (offset + 12 <= data.size()) {
        const qint64 length = bigEndian32(bytes + offset);
        // The declared length must fit in what is left. This keeps the body reads below in range
        // and ends the walk at a cut-off chunk.
        if (length > data.size() - offset - 12)
            break;
        const QByteArray type = data.mid(offset + 4, 4);
        if (type == "pHYs" && length >= 9) {
            const uchar* body = bytes + offset + 8;
            // Unit 1 is the metre. With any other unit the two numbers give just the pixel's
            // shape, which is no resolution.
            if (body[8] == 1 && bigEndian32(body) > 0 && bigEndian32(body + 4) > 0)
                return QSizeF(bigEndian32(body), bigEndian32(body + 4));
            break;
        }
        // The resolution chunk has to come before the image data, so there is no point in looking
        // further.
        if (type == "IDAT" || type == "IEND")
            break;
        offset += length + 12;
    }
    return std::nullopt;
}

std::optional<QSizeF> jpegDotsPerMetre(const QByteArray& data) {
    // SOI, then a JFIF APP0 segment: "JFIF\0", version, units, densities.
    if (!startsWith(data, "\xFF\xD8\xFF\xE0", 4) || !startsWith(data, "JFIF\0", 5, 6) ||
        data.size() < 18)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    // Unit 1 is dots per inch, so 72 becomes about 2834.6 per metre; unit 2 is dots per
    // centimetre. Unit 0 gives just an aspect ratio and falls through to no result.
    const int units = p[13];
    const double x = p[14] << 8 | p[15];
    const double y = p[16] << 8 | p[17];
    if (x <= 0 || y <= 0)
        return std::nullopt;
    if (units == 1)
        return QSizeF(x / kMetresPerInch, y / kMetresPerInch);
    if (units == 2)
        return QSizeF(x * 100, y * 100);
    return std::nullopt;
}

std::optional<QSizeF> bmpDotsPerMetre(const QByteArray& data) {
    if (data.size() < 46)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    // The info header starts at byte 14 with its own size. Headers shorter than 40 bytes have no
    // resolution fields, and the bytes at 38 and 42 would be something else.
    if (littleEndian32(p + 14) < 40)
        return std::nullopt;
    const auto x = qint32(littleEndian32(p + 38));
    const auto y = qint32(littleEndian32(p + 42));
    if (x <= 0 || y <= 0)
        return std::nullopt;
    return QSizeF(x, y);
}

// Paints the image over an opaque background for formats written without alpha. The fallback may
// hold a Color or a QColor; anything else, an unset value included, gives black.
QImage flattened(const QImage& image, const QVariant& fallback) {
    QColor background(Qt::black);
    if (fallback.canConvert<Color>() && fallback.userType() == qMetaTypeId<Color>())
        background = fallback.value<Color>().toQColor();
    else if (fallback.userType() == QMetaType::QColor)
        background = fallback.value<QColor>();
    // The colour's own transparency is dropped, so the result is opaque whatever was passed in.
    background.setAlpha(255);
    QImage out(image.size(), QImage::Format_RGB32);
    out.setColorSpace(image.colorSpace()); // the file keeps the picture's profile
    out.fill(background);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.end();
    return out;
}

// Qt's PNG and BMP readers apply limits of their own, and Qt's BMP reader fills a cut-off
// file with black, so their headers are checked here first.
bool checkHeader(const QByteArray& data, const QString& type, Error* error) {
    // Types other than PNG and BMP pass through unchecked here; readWithQt checks their size once
    // Qt has read the header.
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    if (type == QLatin1String("public.png")) {
        if (data.size() < 24 || std::memcmp(p + 12, "IHDR", 4) != 0)
            return ImageCodecs::failWith(error, ImageCodecs::Damaged,
                                         QStringLiteral("The PNG header is damaged"));
        return ImageCodecs::checkSize(bigEndian32(p + 16), bigEndian32(p + 20), error);
    }
    if (type != QLatin1String("com.microsoft.bmp"))
        return true;
    if (data.size() < 30)
        return ImageCodecs::failWith(error, ImageCodecs::Damaged,
                                     QStringLiteral("The BMP header is damaged"));
    const quint32 infoSize = littleEndian32(p + 14);
    qint64 width, height;
    int bitsPerPixel, compression = 0;
    // The 12-byte header has unsigned 16-bit sizes at other offsets and no compression field, so
    // its rows count as uncompressed.
    if (infoSize == 12) {
        width = p[18] | p[19] << 8;
        height = p[20] | p[21] << 8;
        bitsPerPixel = p[24] | p[25] << 8;
    } else {
        if (infoSize < 40 || data.size() < 34)
            return ImageCodecs::failWith(error, ImageCodecs::Damaged,
                                         QStringLiteral("The BMP header is damaged"));
        width = qint32(littleEndian32(p + 18));
        // A negative height marks rows stored from the top down. It is widened to 64 bits first
        // because the lowest 32-bit value has no positive counterpart in 32 bits.
        height = std::abs(qint64(qint32(littleEndian32(p + 22))));
        bitsPerPixel = p[28] | p[29] << 8;
        compression = int(littleEndian32(p + 30));
    }
    if (!ImageCodecs::checkSize(width, height, error))
        return false;
    // Uncompressed rows are padded to four bytes; they all have to be there.
    if (compression == 0 || compression == 3) {
        // A row of 5 pixels at 24 bits is 120 bits: (120 + 31) / 32 gives 4 words, so 16 bytes.
        // Run-length compressed files have no fixed row size and are left to the reader.
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        const qint64 pixelsAt = littleEndian32(p + 10);
        if (pixelsAt + rowBytes * height > data.size())
            return ImageCodecs::failWith(error, ImageCodecs::Damaged,
                                         QStringLiteral("The BMP file is cut off"));
    }
    return true;
}

std::optional<ImageCodecs::Decoded> readWithQt(const QByteArray& data, const QString& type,
                                               const char* format, bool pixels, Error* error) {
    ImageCodecs::Decoded decoded;
    ImageCodecs::Properties& properties = decoded.properties;
    // The frames first: giflib checks every frame's size before Qt reads any.
    if (type == QLatin1String("com.compuserve.gif")) {
        std::optional<ImageCodecs::Properties> frames = GifReader::readProperties(data, error);
        if (!frames)
            return std::nullopt;
        // Replaces the whole structure, so it has to come before the type, size and resolution are
        // filled in below.
        properties = *frames;
    }
    if (!checkHeader(data, type, error))
        return std::nullopt;
    // QBuffer needs a non-const array. The copy shares its bytes with `data`, and it is declared
    // first so that it outlives the buffer and the reader.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid()) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The image header could not be read: %1").arg(reader.errorString()));
        return std::nullopt;
    }
    if (!ImageCodecs::checkSize(size.width(), size.height(), error))
        return std::nullopt;

    properties.typeIdentifier = type;
    properties.pixelSize = size;
    std::optional<QSizeF> dpm;
    if (type == QLatin1String("public.png"))
        dpm = pngDotsPerMetre(data);
    else if (type == QLatin1String("public.jpeg"))
        dpm = jpegDotsPerMetre(data);
    else if (type == QLatin1String("com.microsoft.bmp"))
        dpm = bmpDotsPerMetre(data);
    // Without a stored resolution the fields stay as they are, and pointSize() takes 72 for a
    // value that is not positive.
    if (dpm) {
        properties.dpiX = ImageCodecs::dpiFromDotsPerMetre(dpm->width());
        properties.dpiY = ImageCodecs::dpiFromDotsPerMetre(dpm->height());
    }
    if (!pixels)
        return decoded;

    QImage image;
    // A decoded size other than the one checked above counts as damage, since the properties
    // already state that size. For an animated file this reads the first frame.
    if (!reader.read(&image) || image.size() != size) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The image could not be decoded: %1").arg(reader.errorString()));
        return std::nullopt;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        ImageCodecs::failWith(error, ImageCodecs::TooLarge,
                              QStringLiteral("There is not enough memory for the image"));
        return std::nullopt;
    }
    decoded.bitmap = Bitmap(image, properties.pointSize());
    return decoded;
}

// The one path behind readProperties() and read(): `pixels` decides whether the bitmap is filled
// in. The type comes from the data alone, so a wrong file extension does no harm.
std::optional<ImageCodecs::Decoded> decode(const QByteArray& data, bool pixels, Error* error) {
    const QString type = ImageCodecs::typeIdentifierOfData(data);
    std::optional<ImageCodecs::Decoded> decoded;
    if (type == QLatin1String("public.png"))
        decoded = readWithQt(data, type, "png", pixels, error);
    else if (type == QLatin1String("public.jpeg"))
        decoded = readWithQt(data, type, "jpeg", pixels, error);
    else if (type == QLatin1String("com.microsoft.bmp"))
        decoded = readWithQt(data, type, "bmp", pixels, error);
    else if (type == QLatin1String("com.compuserve.gif"))
        decoded = readWithQt(data, type, "gif", pixels, error);
    else if (type == QLatin1String("public.tiff"))
        decoded = readThroughPlugIn("vistrelTiffRead", "TIFF", data, pixels, error);
    else if (type == QLatin1String("public.jpeg-2000"))
        decoded = readThroughPlugIn("vistrelJpeg2000Read", "JPEG 2000", data, pixels, error);
    else if (type == QLatin1String("public.heic") || type == QLatin1String("public.heif"))
        decoded = HeifReader::read(data, pixels, error);
    else
        ImageCodecs::failWith(error, ImageCodecs::UnknownFormat,
                              QStringLiteral("The data is not an image of a known type"));
    if (decoded && pixels) {
        // Gives the picture the resolution found in the file, whichever reader made it, and
        // rebuilds the bitmap with its size in points. The HEIF reader, for one, builds its bitmap
        // without a point size. At 144 dpi the image gets 5669 dots per metre.
        QImage image = decoded->bitmap.image();
        image.setDotsPerMeterX(qRound(decoded->properties.dpiX / kMetresPerInch));
        image.setDotsPerMeterY(qRound(decoded->properties.dpiY / kMetresPerInch));
        decoded->bitmap = Bitmap(image, decoded->properties.pointSize());
    }
    return decoded;
}

} // namespace

// Each axis is worked out by itself, with 72 dpi where none is known: 200 × 100 pixels at 144 dpi
// are 100 × 50 points.
QSizeF ImageCodecs::Properties::pointSize() const {
    const double x = dpiX > 0 ? dpiX : 72.0;
    const double y = dpiY > 0 ? dpiY : 72.0;
    return QSizeF(pixelSize.width() * 72.0 / x, pixelSize.height() * 72.0 / y);
}

// Goes by the leading bytes alone and returns an empty string for unknown data. HEIF comes last
// because a file that looks like one may load the plug-in.
QString ImageCodecs::typeIdentifierOfData(const QByteArray& data) {
    if (startsWith(data, "\x89PNG\r\n\x1A\n", 8))
        return QStringLiteral("public.png");
    if (startsWith(data, "\xFF\xD8\xFF", 3))
        return QStringLiteral("public.jpeg");
    if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6))
        return QStringLiteral("com.compuserve.gif");
    // The two byte orders of TIFF, each with the number 42 (an asterisk) or, for BigTIFF, 43 (a
    // plus sign).
    if (startsWith(data, "II*\0", 4) || startsWith(data, "MM\0*", 4) ||
        startsWith(data, "II+\0", 4) || startsWith(data, "MM\0+", 4))
        return QStringLiteral("public.tiff");
    // Either the signature box of a JP2 file or a bare codestream.
    if (startsWith(data, "\0\0\0\x0CjP  \r\n\x87\n", 12) || startsWith(data, "\xFF\x4F\xFF\x51", 4))
        return QStringLiteral("public.jpeg-2000");
    // Two letters are a weak sign, so the data must also be long enough for the 14-byte file
    // header and the smallest, 12-byte info header.
    if (startsWith(data, "BM", 2) && data.size() >= 26)
        return QStringLiteral("com.microsoft.bmp");
    if (HeifReader::recognises(data)) {
        // The main brand follows the box type at byte 8. The four HEVC brands make it HEIC; other
        // accepted brands are reported as plain HEIF.
        const QByteArray brand = data.mid(8, 4);
        return brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis"
                   ? QStringLiteral("public.heic")
                   : QStringLiteral("public.heif");
    }
    return {};
}

std::optional<ImageCodecs::Properties> ImageCodecs::readProperties(const QByteArray& data,
                                                                   Error* error) {
    std::optional<Decoded> decoded = decode(data, false, error);
    if (!decoded)
        return std::nullopt;
    return decoded->properties;
}

std::optional<ImageCodecs::Decoded> ImageCodecs::read(const QByteArray& data, Error* error) {
    return decode(data, true, error);
}

std::optional<ImageCodecs::Decoded> ImageCodecs::readFile(const QString& path, Error* error) {
    const auto data = FileSystem::readRegularFile(path, Limits::kMaxImageFileBytes, error);
    if (!data)
        return std::nullopt;
    return read(*data, error);
}

// Returns an empty array on failure. The settings come from `properties`, and each type looks up
// just the keys it uses.
QByteArray ImageCodecs::write(const Bitmap& bitmap, BitmapFileType type,
                              const QVariantMap& properties, Error* error) {
    if (bitmap.isNull()) {
        failWith(error, EncodingFailed, QStringLiteral("There is no image to encode"));
        return {};
    }
    const QImage premultiplied =
        bitmap.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSizeF points = bitmap.size();
    // A point size without area (or not a number) records the 72 dpi of one pixel a point.
    auto dotsPerInch = [](int pixels, double pointLength) {
        // 200 pixels over 100 points give 144 dpi. A length of zero makes the quotient infinite or
        // not a number, which the test on the next line turns into 72.
        const double dpi = 72.0 * pixels / pointLength;
        return pointLength > 0 && std::isfinite(dpi) && dpi > 0 ? dpi : 72.0;
    };
    const double dpiX = dotsPerInch(premultiplied.width(), points.width());
    const double dpiY = dotsPerInch(premultiplied.height(), points.height());
    // Stays empty when the caller gave no quality, which is not the same as 0: the JPEG branch
    // then leaves the writer at its default.
    const std::optional<double> quality =
        properties.contains(kImageCompressionFactor)
            ? std::optional<double>(
                  std::clamp(properties.value(kImageCompressionFactor).toDouble(), 0.0, 1.0))
            : std::nullopt;
    // TIFF and JPEG 2000 take straight alpha, and no alpha channel at all when every pixel
    // is opaque.
    auto straight = [&] {
        return premultiplied.convertToFormat(isOpaque(premultiplied) ? QImage::Format_RGB888
                                                                     : QImage::Format_RGBA8888);
    };

    switch (type) {
    case BitmapFileType::TIFF: {
        // Checked before the plug-in is looked up, so an unsupported value gives the same error
        // with or without it.
        const int compression = properties.value(kImageCompressionMethod, 1).toInt();
        if (!TiffCodec::compressionSupported(compression)) {
            failWith(error, Unsupported,
                     QStringLiteral("TIFF compression %1 is not supported").arg(compression));
            return {};
        }
        using Write = bool (*)(const QImage*, double, double, int, QByteArray*, Error*);
        const auto write = tiffJpeg2000Function<Write>("vistrelTiffWrite");
        const QImage image = straight();
        QByteArray written;
        if (!write)
            failWith(error, Unsupported, plugInMissing("TIFF"));
        else if (write(&image, dpiX, dpiY, compression, &written, error))
            return written;
        return {};
    }
    case BitmapFileType::JPEG2000: {
        using Write = bool (*)(const QImage*, double, double, const std::optional<double>*,
                               QByteArray*, Error*);
        // This function takes the quality as a pointer to the optional, so the encoder can tell a
        // missing quality from a given one.
        const auto write = tiffJpeg2000Function<Write>("vistrelJpeg2000Write");
        const QImage image = straight();
        QByteArray written;
        if (!write)
            failWith(error, Unsupported, plugInMissing("JPEG 2000"));
        else if (write(&image, dpiX, dpiY, &quality, &written, error))
            return written;
        return {};
    }
    case BitmapFileType::GIF:
        // A single frame without delay or loop count. GifWriter reads straight alpha, hence the
        // conversion, and an unset dither property means a plain cut at alpha 128.
        return GifWriter::write({{premultiplied.convertToFormat(QImage::Format_RGBA8888), {}}},
                                std::nullopt, properties.value(kImageDitherTransparency).toBool(),
                                error);
    case BitmapFileType::PNG:
    case BitmapFileType::JPEG:
    case BitmapFileType::BMP:
        break;
    }

    // An opaque PNG goes without its alpha channel: a quarter fewer bytes to compress and
    // store, and a file that decodes to the same pixels. An opaque premultiplied pixel already
    // is its RGB32 pixel, so the writer reads the same memory under a second header rather
    // than a copy as large as the screen; it only reads, and `premultiplied` outlives it.
    // Other pictures are read through such a header too: `premultiplied` shares its pixels
    // with the caller's bitmap, and setting the resolution on a shared image copies them all.
    auto viewAs = [&](QImage::Format format) {
        // The cast picks the constructor for writable memory. Over a const buffer QImage counts
        // its data as read-only and would copy all of it at the first setter below.
        QImage view(const_cast<uchar*>(premultiplied.constBits()), premultiplied.width(),
                    premultiplied.height(), premultiplied.bytesPerLine(), format);
        // What a conversion would have carried over: the profile, the offset and the text chunks.
        view.setColorSpace(premultiplied.colorSpace());
        // The opaque file has always gone without the offset.
        if (format != QImage::Format_RGB32)
            view.setOffset(premultiplied.offset());
        for (const QString& key : premultiplied.textKeys())
            view.setText(key, premultiplied.text(key));
        return view;
    };
    // JPEG and BMP are written without alpha, so their picture is laid on the background colour
    // first. Both branches give a separate header, so setting the resolution below leaves
    // `premultiplied` alone.
    QImage image = type == BitmapFileType::PNG
                       ? viewAs(isOpaque(premultiplied) ? QImage::Format_RGB32
                                                        : QImage::Format_ARGB32_Premultiplied)
                       : flattened(premultiplied, properties.value(kImageFallbackBackgroundColor));
    image.setDotsPerMeterX(qRound(dpiX / kMetresPerInch));
    image.setDotsPerMeterY(qRound(dpiY / kMetresPerInch));
    // The fastest level asks for speed first: one cheap filter a row instead of Qt's five.
    if (type == BitmapFileType::PNG && properties.contains(kImagePNGCompressionLevel) &&
        properties.value(kImagePNGCompressionLevel).toInt() == 1) {
        // PNG stores straight alpha, so a picture with transparency is converted here; an opaque
        // one goes on as it is.
        QImage rows = image.format() == QImage::Format_RGB32
                          ? image
                          : image.convertToFormat(QImage::Format_RGBA8888);
        rows.setDotsPerMeterX(image.dotsPerMeterX());
        rows.setDotsPerMeterY(image.dotsPerMeterY());
        QString problem;
        QByteArray out = QuickPng::write(rows, &problem);
        if (out.isEmpty())
            failWith(error, EncodingFailed,
                     QStringLiteral("The image could not be encoded: %1").arg(problem));
        return out;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const char* format =
        type == BitmapFileType::PNG ? "png" : (type == BitmapFileType::JPEG ? "jpeg" : "bmp");
    QImageWriter writer(&buffer, format);
    // The factor from 0 to 1 becomes Qt's 0 to 100, so 0.8 is passed as 80.
    if (type == BitmapFileType::JPEG && quality)
        writer.setQuality(qRound(*quality * 100));
    if (type == BitmapFileType::PNG && properties.contains(kImagePNGCompressionLevel)) {
        // Qt's PNG writer takes the level as a quality: 100 - 10 × level gives level `level`.
        const int level = std::clamp(properties.value(kImagePNGCompressionLevel).toInt(), 0, 9);
        // Qt maps the quality back to a level with an integer division that rounds down, and the
        // extra 5 keeps the value clear of the edge: level 6 gives 35, where 40 would come out as
        // level 5. Level 0 gives exactly 100 and level 9 gives 5.
        writer.setQuality(100 - 10 * level - 5 * (level > 0));
    }
    if (!writer.write(image)) {
        failWith(error, EncodingFailed,
                 QStringLiteral("The image could not be encoded: %1").arg(writer.errorString()));
        // Whatever the writer has already put into `out` is dropped, so a caller cannot mistake
        // half a file for a result.
        return {};
    }
    return out;
}

bool ImageCodecs::writeFile(const QString& path, const Bitmap& bitmap, BitmapFileType type,
                            const QVariantMap& properties, Error* error) {
    // Encoding finishes before the path is touched, so a failed encode leaves an existing file as
    // it was.
    const QByteArray data = write(bitmap, type, properties, error);
    return !data.isEmpty() && FileSystem::writeFileAtomically(path, data, error);
}

// True when every pixel has alpha 255; the scan stops at the first that has not. An image in
// another format with alpha is converted whole first, which costs a copy.
bool ImageCodecs::isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.format() == QImage::Format_ARGB32 ||
                                image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

// Returns the result of fail() so that a check can report and leave in one statement. checkSize
// and checkHeader return it as their own failure, so it has to be false.
bool ImageCodecs::failWith(Error* error, ErrorCode code, const QString& message) {
    return fail(error, QString::fromLatin1(kImageCodecsErrorDomain), code, message);
}

// Takes 64-bit sizes so that an unsigned 32-bit value from a damaged header arrives as the large
// number it is and does not wrap to a negative one.
bool ImageCodecs::checkSize(qint64 width, qint64 height, Error* error) {
    if (Limits::imageSizeAllowed(width, height))
        return true;
    return failWith(error, TooLarge,
                    QStringLiteral("An image of %1 × %2 pixels is over the image limits")
                        .arg(width)
                        .arg(height));
}

// Undoes the rounding of files that store whole dots per metre: 72 dpi is stored as 2835, which
// reads back as 72.009 and becomes 72 again. A true 72.5 is stored as 2854, reads back as about
// 72.49 and is kept, being too far from a whole number.
double ImageCodecs::dpiFromDotsPerMetre(double dotsPerMetre) {
    const double dpi = dotsPerMetre * kMetresPerInch;
    // Half a dot per metre is 0.0127 dots per inch.
    const double whole = std::round(dpi);
    return std::abs(dpi - whole) < 0.013 ? whole : dpi;
}

} // namespace Platform
