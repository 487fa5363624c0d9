/*
 * Checks the picture codecs end to end: pictures are painted or randomised in memory, encoded,
 * decoded again and compared by pixels, size, resolution, colour profile and error code. The
 * encoded bytes come from the codecs themselves, from Qt's writer, from libheif, or from small
 * helpers that build a bare header by hand where only the declared size matters. Files that are
 * cut, altered or laid out differently then go through the same readers, which have to decline
 * them, report an error or give a picture within the limits. Where two implementations should
 * agree, as with the uncompressed TIFF and the quick PNG, Qt's result is the reference. Random
 * content comes from generators with fixed seeds, so a failure repeats on the next run.
 */
#include "Platform/Image/ImageCodecs.h"

#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Limits.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Image/GifWriter.h"
#include "Platform/Image/QuickPng.h"
#include "Platform/Image/UncompressedTiff.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <libheif/heif.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

using Platform::BitmapFileType;
using Platform::ImageCodecs;

namespace {

// An opaque picture with few colours, so palette formats keep it exactly.
QImage opaquePicture(int width = 40, int height = 30) {
    // Three flat areas: blue everywhere, then red over the top-left quarter and green over the
    // bottom-right one. At 40 × 30 the quarters are 20 × 15, and the tests below choose their
    // sample points and rectangles well inside these areas.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(20, 120, 220));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(250, 10, 10));
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(0, 200, 40));
    // The painter has to let go of the image before it is handed out; copying an image that is
    // still being painted on costs a deep copy.
    painter.end();
    return image;
}

// The largest difference in any one channel, alpha included, over all pixels of `a`. The loops
// take their bounds from `a` alone, so `b` must be at least as large; an empty `a` gives 0, which
// looks like a perfect match, so sizes need a check of their own.
int maxDifference(const QImage& a, const QImage& b) {
    // Both go to straight alpha first, so a premultiplied picture and a straight one of the same
    // colours compare as equal in meaning and not by their stored bytes.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// The CRC that PNG puts after each chunk, computed bit by bit without a table, which is fast
// enough for the few bytes of a header. It starts from all ones and inverts at the end, so empty
// input gives 0.
quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to
        // 0xffffff89 and disturb the upper 24 bits of the sum.
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// Four bytes, highest first, as PNG stores its numbers: 13 becomes 00 00 00 0d.
void appendBig(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(value >> shift));
}
// The lowest bytes of `value`, lowest first: 2835 (0x0b13) in four bytes becomes 13 0b 00 00. With
// two bytes the upper half of the value is dropped.
void appendLittle(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
}

// A PNG that declares a size but has no pixels, with correct checksums throughout, so a reader
// cannot turn it down for a bad CRC before it looks at the width and height.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray body = "IHDR";
    appendBig(body, width);
    appendBig(body, height);
    // The length is given because the bytes contain zeros, at which a plain string literal would
    // end. The other byte strings with zeros in these helpers do the same.
    body += QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    // The chunk length counts the data only, two numbers of four bytes and five single bytes, 13
    // in all. The checksum further down covers the four letters of the type as well, 17 bytes.
    appendBig(out, 13);
    out += body;
    appendBig(out, crc32(body));
    // An empty data chunk and the end, so a reader gets past the header.
    for (const QByteArray& type : {QByteArray("IDAT"), QByteArray("IEND")}) {
        // Length zero, the type, then a checksum over the type alone, since there is no data to
        // add to it.
        appendBig(out, 0);
        out += type;
        appendBig(out, crc32(type));
    }
    return out;
}

// The 14 bytes of the file header and the 40 of the picture header, 54 together. The total size
// and the pixel offset are both 54, so the file ends where its first pixel would start.
QByteArray bmpHeaderOnly(quint32 width, quint32 height) {
    QByteArray out = "BM";
    appendLittle(out, 54, 4);
    appendLittle(out, 0, 4);
    appendLittle(out, 54, 4);
    appendLittle(out, 40, 4);
    appendLittle(out, width, 4);
    appendLittle(out, height, 4);
    appendLittle(out, 1, 2);
    appendLittle(out, 32, 2);
    appendLittle(out, 0, 4);
    appendLittle(out, 0, 4);
    appendLittle(out, 2835, 4);
    appendLittle(out, 2835, 4);
    appendLittle(out, 0, 8);
    return out;
}

// The size is written twice, once for the screen and once for the single frame that fills it, so a
// reader meets the same numbers whichever of the two it uses. Sixteen bits allow sides up to
// 65535.
QByteArray gifHeaderOnly(quint16 width, quint16 height) {
    QByteArray out = "GIF89a";
    appendLittle(out, width, 2);
    appendLittle(out, height, 2);
    out += QByteArray("\x00\x00\x00", 3);
    out += ',';
    appendLittle(out, 0, 4);
    appendLittle(out, width, 2);
    appendLittle(out, height, 2);
    out += QByteArray("\x00\x08\x02\x4c\x01\x00;", 7);
    return out;
}

// A frame header and a scan header with no coded pixels between them and the end marker.
QByteArray jpegHeaderOnly(quint16 width, quint16 height) {
    QByteArray out("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    // JPEG puts the height before the width, each with its high byte first: 65000 becomes fd e8.
    // Swapping these two lines would swap the sides of the picture.
    out.append(char(height >> 8)).append(char(height & 0xff));
    out.append(char(width >> 8)).append(char(width & 0xff));
    out += QByteArray("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    out += QByteArray("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    return out + QByteArray("\xFF\xD9", 2);
}

// One little-endian directory directly behind the eight-byte header. Whatever size it declares,
// the file is 8 + 2 + 9 × 12 + 4 + 64 = 186 bytes long.
QByteArray tiffHeaderOnly(quint32 width, quint32 height) {
    QByteArray out("II*\0", 4);
    appendLittle(out, 8, 4);
    // Each row is tag, value type and value. TIFF wants the tags in ascending order, and the count
    // written below must follow when a row is added or removed.
    const quint32 entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                  {259, 3, 1},     {262, 3, 1},      {273, 4, 200},
                                  {277, 3, 1},     {278, 4, height}, {279, 4, width}};
    appendLittle(out, 9, 2);
    // Every entry takes 2 + 2 + 4 + 4 = 12 bytes.
    for (const auto& entry : entries) {
        appendLittle(out, entry[0], 2);
        appendLittle(out, entry[1], 2);
        appendLittle(out, 1, 4);
        // The value field is always four bytes wide. A short value belongs in its first two bytes,
        // which is where a little-endian write of four bytes puts it.
        appendLittle(out, entry[2], 4);
    }
    // A zero offset to the next directory ends the list, so the file holds one picture.
    appendLittle(out, 0, 4);
    return out + QByteArray(64, '\0');
}

// Asks libtiff itself for the compression, so the check does not lean on the codecs under test.
// The data takes a detour through a temporary file because TIFFOpen() wants a path; -1 means that
// libtiff could not open it.
int tiffCompression(const QByteArray& data) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file("probe.tiff");
    TestSupport::writeFile(path, data);
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tiff)
        return -1;
    // Stays 0 when the field cannot be fetched, which matches none of the values the tests expect.
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    return compression;
}

// One way to export, with what reading it back should give. `name` only labels failures, while
// `properties` goes to the writer as it stands. A tolerance of 0 asks for every pixel to be exact;
// a larger one is applied to the middles of the coloured areas only.
struct Format {
    const char* name;
    BitmapFileType type;
    QVariantMap properties;
    const char* identifier;
    int tolerance; // per channel
    // When false, the decoded picture is expected at 72 dpi whatever resolution it was written
    // with.
    bool recordsDpi;
};

// The shared table of exports for the round trip and for both damage tests; a row added here is
// covered by all three. A tolerance of 0 for GIF works only because the test picture has few
// colours.
std::vector<Format> exportFormats() {
    return {
        {"PNG", BitmapFileType::PNG, {}, "public.png", 0, true},
        {"PNG at the fastest level",
         BitmapFileType::PNG,
         {{Platform::kImagePNGCompressionLevel, 1}},
         "public.png",
         0,
         true},
        {"JPEG",
         BitmapFileType::JPEG,
         {{Platform::kImageCompressionFactor, 0.9}},
         "public.jpeg",
         24,
         true},
        {"BMP", BitmapFileType::BMP, {}, "com.microsoft.bmp", 0, true},
        {"TIFF none",
         BitmapFileType::TIFF,
         {{Platform::kImageCompressionMethod, 1}},
         "public.tiff",
         0,
         true},
        {"TIFF LZW",
         BitmapFileType::TIFF,
         {{Platform::kImageCompressionMethod, 5}},
         "public.tiff",
         0,
         true},
        {"TIFF PackBits",
         BitmapFileType::TIFF,
         {{Platform::kImageCompressionMethod, 32773}},
         "public.tiff",
         0,
         true},
        {"GIF",
         BitmapFileType::GIF,
         {{Platform::kImageDitherTransparency, true}},
         "com.compuserve.gif",
         0,
         false},
        {"JPEG 2000 lossless", BitmapFileType::JPEG2000, {}, "public.jpeg-2000", 0, true},
        {"JPEG 2000 lossy",
         BitmapFileType::JPEG2000,
         {{Platform::kImageCompressionFactor, 0.8}},
         "public.jpeg-2000",
         40,
         true},
    };
}

} // namespace

// Writes the same pixels at three densities and reads them back, so a format that mixes up pixels
// and points shows up at 2.0 and 1.5 even if it passes at 1.0.
TEST(ImageCodecs, EveryExportFormatOpensAgainWithItsSizeAndResolution) {
    const QImage picture = opaquePicture();
    for (const double scale : {1.0, 2.0, 1.5}) {
        // The point size shrinks as the scale grows while the pixels stay: 40 × 30 pixels at scale
        // 2 are 20 × 15 points.
        const QSizeF points(picture.width() / scale, picture.height() / scale);
        for (const Format& format : exportFormats()) {
            SCOPED_TRACE(std::string(format.name) + " at scale " + std::to_string(scale));
            Platform::Error error;
            const QByteArray data = ImageCodecs::write(Platform::Bitmap(picture, points),
                                                       format.type, format.properties, &error);
            ASSERT_FALSE(data.isEmpty()) << error.message.toStdString();
            EXPECT_EQ(ImageCodecs::typeIdentifierOfData(data), format.identifier);
            const auto decoded = ImageCodecs::read(data, &error);
            ASSERT_TRUE(decoded) << error.message.toStdString();
            EXPECT_EQ(decoded->properties.typeIdentifier, format.identifier);
            EXPECT_EQ(decoded->bitmap.image().size(), picture.size());
            // 72, 144 and 108 dpi for the three scales.
            const double dpi = format.recordsDpi ? 72.0 * scale : 72.0;
            // Exactly equal, although a file may hold whole dots per metre only: 144 dpi is stored
            // as 5669, which converts back to 143.9926. The reader has to arrive at the even
            // number again.
            EXPECT_DOUBLE_EQ(decoded->properties.dpiX, dpi);
            EXPECT_DOUBLE_EQ(decoded->properties.dpiY, dpi);
            // Without a recorded resolution one pixel counts as one point, so the point size falls
            // back to the pixel size.
            EXPECT_EQ(decoded->bitmap.size(), format.recordsDpi ? points : QSizeF(picture.size()));
            // The image carries the same resolution in whole dots per metre: 72 dpi gives 2835,
            // 108 gives 4252 and 144 gives 5669.
            EXPECT_EQ(decoded->bitmap.image().dotsPerMeterX(), qRound(dpi / 0.0254));
            // Exact formats are compared over the whole picture. For the others the three
            // rectangles lie in the red, green and blue areas, several pixels away from the
            // borders at column 20 and row 15.
            if (format.tolerance == 0) {
                EXPECT_EQ(maxDifference(decoded->bitmap.image(), picture), 0);
            } else {
                // Lossy coding blurs the edges between the areas; their middles stay.
                for (const QRect area :
                     {QRect(4, 4, 8, 6), QRect(26, 20, 8, 6), QRect(26, 4, 8, 6)})
                    EXPECT_LE(maxDifference(decoded->bitmap.image().copy(area), picture.copy(area)),
                              format.tolerance);
            }
            // Reading only the properties has to agree with the full read, since callers may lay a
            // picture out before they decode it.
            const auto properties = ImageCodecs::readProperties(data);
            ASSERT_TRUE(properties);
            EXPECT_EQ(properties->pixelSize, picture.size());
            EXPECT_EQ(properties->pointSize(), decoded->bitmap.size());
        }
    }
}

// Each compression asked for must really be in the file; a pixel comparison alone could not tell,
// because all three are lossless.
TEST(ImageCodecs, TiffRecordsTheCompressionAsked) {
    const Platform::Bitmap bitmap(opaquePicture(64, 64));
    for (const int compression : {1, 5, 32773}) {
        const QByteArray data = ImageCodecs::write(
            bitmap, BitmapFileType::TIFF, {{Platform::kImageCompressionMethod, compression}});
        EXPECT_EQ(tiffCompression(data), compression);
    }
    // Without the property the file is uncompressed.
    EXPECT_EQ(tiffCompression(ImageCodecs::write(bitmap, BitmapFileType::TIFF)), 1);
    Platform::Error error;
    // A method that is not offered gives no bytes and the code Unsupported, and is not silently
    // replaced by another compression.
    EXPECT_TRUE(ImageCodecs::write(bitmap, BitmapFileType::TIFF,
                                   {{Platform::kImageCompressionMethod, 7}}, &error)
                    .isEmpty());
    EXPECT_EQ(error.code, ImageCodecs::Unsupported);
}

// The left 16 columns are opaque red and the right 16 fully clear. Formats with alpha must keep
// the clear half even when a fallback colour is passed; formats without it show that colour, or
// black when none was given.
TEST(ImageCodecs, TransparencyIsKeptOrLaidOnTheFallbackColour) {
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 16, 32, QColor(255, 0, 0));
    painter.end();
    const Platform::Bitmap bitmap(picture);
    const QVariantMap white{{Platform::kImageFallbackBackgroundColor,
                             QVariant::fromValue(Platform::Color::white(1.0))}};
    struct Case {
        BitmapFileType type;
        QVariantMap properties;
        QRgb clearPart;
    };
    // `clearPart` is what the clear half should read back as. The BMP row passes its white as
    // Platform::Color and the JPEG row as QColor, so both types are covered as values of the same
    // property.
    const Case cases[] = {
        {BitmapFileType::PNG, white, qRgba(0, 0, 0, 0)},
        {BitmapFileType::PNG, {{Platform::kImagePNGCompressionLevel, 1}}, qRgba(0, 0, 0, 0)},
        {BitmapFileType::TIFF, {}, qRgba(0, 0, 0, 0)},
        {BitmapFileType::JPEG2000, {}, qRgba(0, 0, 0, 0)},
        {BitmapFileType::GIF, {}, qRgba(0, 0, 0, 0)},
        {BitmapFileType::BMP, white, qRgb(255, 255, 255)},
        {BitmapFileType::BMP, {}, qRgb(0, 0, 0)},
        {BitmapFileType::JPEG,
         {{Platform::kImageFallbackBackgroundColor, QVariant::fromValue(QColor(Qt::white))}},
         qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        const auto decoded = ImageCodecs::read(ImageCodecs::write(bitmap, c.type, c.properties));
        ASSERT_TRUE(decoded);
        const QImage image = decoded->bitmap.image().convertToFormat(QImage::Format_ARGB32);
        // Both points are well away from the border at column 16, so lossy coding there cannot
        // tint them.
        const QRgb clear = image.pixel(28, 16), red = image.pixel(4, 16);
        EXPECT_NEAR(qAlpha(clear), qAlpha(c.clearPart), 2);
        // The colour is compared only where the expected pixel is visible; a fully transparent
        // pixel may come back with any colour behind it.
        if (qAlpha(c.clearPart)) {
            EXPECT_NEAR(qRed(clear), qRed(c.clearPart), 3);
        }
        EXPECT_NEAR(qRed(red), 255, 3);
        EXPECT_EQ(qAlpha(red), 255);
    }
}

// Three frames that differ by mirroring, written with an ordinary delay, a very short one and
// none, and with each kind of loop count: 0, 3 and absent. An absent value has to stay apart from
// a zero.
TEST(ImageCodecs, GifFramesDelaysAndLoopCountRoundTrip) {
    const QImage a = opaquePicture(16, 12);
    const QImage b = a.mirrored(true, false);
    const QImage c = a.mirrored(false, true);
    for (const std::optional<int> loop :
         {std::optional<int>(0), std::optional<int>(3), std::optional<int>()}) {
        Platform::Error error;
        const QByteArray data = Platform::GifWriter::write({{a, 0.5}, {b, 0.02}, {c, std::nullopt}},
                                                           loop, false, &error);
        ASSERT_FALSE(data.isEmpty()) << error.message.toStdString();
        const auto decoded = ImageCodecs::read(data, &error);
        ASSERT_TRUE(decoded) << error.message.toStdString();
        const ImageCodecs::Properties& properties = decoded->properties;
        EXPECT_EQ(properties.frameCount, 3);
        ASSERT_EQ(properties.frameDelays.size(), 3);
        // A missing delay becomes -1 here, so it fails the comparison with a readable number.
        EXPECT_DOUBLE_EQ(properties.frameDelays[0].value_or(-1), 0.5);
        // Stored as written: readers that clamp short delays do so on their own.
        EXPECT_DOUBLE_EQ(properties.frameDelays[1].value_or(-1), 0.02);
        // The frame written without a delay must come back without one, not with 0.
        EXPECT_FALSE(properties.frameDelays[2].has_value());
        // Compares the optionals themselves, so the last round passes only if no loop count is
        // reported at all.
        EXPECT_EQ(properties.loopCount, loop);
        // The decoded bitmap is the first frame, and its three colours fit a palette without loss.
        EXPECT_EQ(maxDifference(decoded->bitmap.image(), a), 0);
    }
}

TEST(ImageCodecs, GifPalettesAndDitheredTransparency) {
    // More colours than a palette holds: reduced, still close.
    QImage gradient(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Red follows the column and green the row, so all 4096 pixels have different colours, far
    // above the 256 a GIF palette can hold. The largest channel value is 63 × 4 = 252, so nothing
    // wraps.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    const auto reduced =
        ImageCodecs::read(ImageCodecs::write(Platform::Bitmap(gradient), BitmapFileType::GIF));
    ASSERT_TRUE(reduced);
    // A loose bound: it allows for the reduction to a palette but catches swapped channels or a
    // broken palette.
    EXPECT_LE(maxDifference(reduced->bitmap.image(), gradient), 48);

    // Half-transparent pixels: all kept without dithering, a pattern of clear and opaque ones
    // with it.
    QImage half(32, 32, QImage::Format_ARGB32);
    half.fill(qRgba(0, 0, 255, 128));
    // The share of fully opaque pixels after a trip through GIF, which knows only clear and opaque
    // ones.
    auto opaqueShare = [&](bool dither) {
        const auto decoded =
            ImageCodecs::read(ImageCodecs::write(Platform::Bitmap(half), BitmapFileType::GIF,
                                                 {{Platform::kImageDitherTransparency, dither}}));
        // ASSERT_TRUE cannot be used here, because it returns without a value and this lambda
        // returns a number. The failure is recorded, and -1 then fails the caller's comparison
        // too.
        EXPECT_TRUE(decoded);
        if (!decoded)
            return -1.0;
        const QImage image = decoded->bitmap.image().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        // 32 × 32 = 1024 pixels.
        return opaque / 1024.0;
    };
    EXPECT_DOUBLE_EQ(opaqueShare(false), 1.0);
    // An alpha of 128 out of 255 should leave about half the pixels opaque. The margin accepts 441
    // to 583 of the 1024, so the exact pattern is free to change.
    EXPECT_NEAR(opaqueShare(true), 0.5, 0.07);
}

// 2880 × 12000 pixels of four bytes are 138,240,000 bytes, 131 whole megabytes, so the limit in
// force must be above 131. The picture is one flat colour, which keeps the PNG small although the
// decoded image is not.
TEST(ImageCodecs, TallCaptureOpensThroughTheReader) {
    // The default allocation limit of Qt's reader (128 MB) refuses this capture.
    EXPECT_GT(QImageReader::allocationLimit(), 2880 * 12000 * 4 / (1024 * 1024));
    QImage tall(2880, 12000, QImage::Format_ARGB32_Premultiplied);
    tall.fill(QColor(200, 200, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(tall));
    // Frees the source pixels before decoding, so the two copies of about 132 MB are not held
    // together.
    tall = {};
    Platform::Error error;
    const auto decoded = ImageCodecs::read(data, &error);
    ASSERT_TRUE(decoded) << error.message.toStdString();
    EXPECT_EQ(decoded->bitmap.image().size(), QSize(2880, 12000));
}

// Some headers break the limit by one side alone: 70000 × 10 is just 700,000 pixels. Others do so
// by their area, such as 30000 × 30000, which at four bytes a pixel would need 3.6 GB.
TEST(ImageCodecs, ImagesOverTheLimitAreRefusedBeforeDecoding) {
    const QByteArray headers[] = {
        pngHeaderOnly(70000, 10),     pngHeaderOnly(30000, 30000),  bmpHeaderOnly(60000, 60000),
        gifHeaderOnly(65535, 65535),  jpegHeaderOnly(65000, 65000), tiffHeaderOnly(100000, 5),
        tiffHeaderOnly(30000, 30000),
    };
    for (const QByteArray& data : headers) {
        SCOPED_TRACE(ImageCodecs::typeIdentifierOfData(data).toStdString());
        Platform::Error error;
        EXPECT_FALSE(ImageCodecs::read(data, &error));
        EXPECT_EQ(error.domain, Platform::kImageCodecsErrorDomain);
        // These files have no complete pixel data, so getting TooLarge and not some decoding error
        // shows that the declared size was judged first.
        EXPECT_EQ(error.code, ImageCodecs::TooLarge);
        // The properties are refused as well, so a caller cannot obtain a size that read() would
        // then reject.
        EXPECT_FALSE(ImageCodecs::readProperties(data));
    }
}

// Every export is damaged in two ways: cut short, which has to fail, and scrambled, which may
// still decode.
TEST(ImageCodecs, DamagedFilesGiveErrors) {
    const Platform::Bitmap bitmap(opaquePicture(64, 48));
    for (const Format& format : exportFormats()) {
        const QByteArray good = ImageCodecs::write(bitmap, format.type, format.properties);
        ASSERT_FALSE(good.isEmpty());
        // The first 20 bytes stop within or just behind the header; half the file normally ends
        // inside the pixel data.
        const QByteArray cuts[] = {good.left(20), good.left(good.size() / 2)};
        for (const QByteArray& cut : cuts) {
            SCOPED_TRACE(std::string(format.name) + " cut to " + std::to_string(cut.size()));
            Platform::Error error;
            const auto decoded = ImageCodecs::read(cut, &error);
            // libjpeg fills a cut-off scan with grey, as viewers show it; a cut header fails.
            if (format.type == BitmapFileType::JPEG && cut.size() > 20)
                continue;
            EXPECT_FALSE(decoded);
            EXPECT_EQ(error.domain, Platform::kImageCodecsErrorDomain);
        }
        // Scrambled bytes after the first few: an error or some picture, never a crash.
        QByteArray scrambled = good;
        // Starting at byte 16 leaves the signature alone, so the data still reaches the decoder of
        // its format. XOR with a nonzero value changes every byte it touches.
        for (int i = 16; i < scrambled.size(); i += 7)
            scrambled[i] = char(scrambled[i] ^ 0x5a);
        Platform::Error error;
        // A scrambled file that still decodes is accepted as it is. One that does not must say
        // why: no picture and an empty error would leave the caller with nothing to report.
        if (!ImageCodecs::read(scrambled, &error)) {
            EXPECT_FALSE(error.isNull());
        }
    }
    Platform::Error error;
    EXPECT_FALSE(ImageCodecs::read("not an image at all", &error));
    // Text with no known signature is told apart from a damaged picture by its own code.
    EXPECT_EQ(error.code, ImageCodecs::UnknownFormat);
    EXPECT_FALSE(ImageCodecs::read({}, &error));
}

// A write that fails must leave the old file as it was and nothing beside it; the same call
// without the fault then replaces the file.
TEST(ImageCodecs, WritingAFileNeverLeavesAPartialOne) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file("shot.tiff");
    TestSupport::writeFile(path, "old contents");
    {
        // The inner block ends the life of `faults` before the second write further down, which
        // has to succeed.
        Platform::ScopedFileFaults faults;
        // Lets the write fail as it would on a full disk.
        Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC);
        Platform::Error error;
        EXPECT_FALSE(ImageCodecs::writeFile(path, Platform::Bitmap(opaquePicture()),
                                            BitmapFileType::TIFF, {}, &error));
        EXPECT_FALSE(error.isNull());
    }
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("old contents"));
    // The folder must hold the original file alone; a temporary file left over from the failed
    // write would show up in this list.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"shot.tiff"});
    ASSERT_TRUE(
        ImageCodecs::writeFile(path, Platform::Bitmap(opaquePicture()), BitmapFileType::TIFF));
    const auto decoded = ImageCodecs::readFile(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap.image().size(), QSize(40, 30));
}

namespace {

// The callback through which libheif hands over the finished file. It may arrive in several
// pieces, so each is appended; `user` is the QByteArray passed to heif_context_write().
heif_error appendTo(heif_context*, const void* data, size_t size, void* user) {
    static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A HEIC file made with libheif's own encoder, or empty when it has none.
QByteArray encodeHeic(const QImage& picture) {
    // The context, the encoder and the image are released by hand, each on the level where it was
    // obtained. If a step fails, the function falls through to these releases and returns `out`
    // still empty.
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray out;
    // Fails when libheif was built without an HEVC encoder; the test then skips, because there is
    // nothing to read.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
        heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image* image = nullptr;
        heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
        int stride = 0;
        // The distance between rows is chosen by libheif and reported in `stride`; it may be
        // larger than three bytes times the width.
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        // Copied row by row for that reason: QImage pads its rows too, and the two paddings need
        // not be equal.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
            heif_error_Ok) {
            // The 1 is the version of the heif_writer structure, followed by its one function.
            heif_writer writer{1, appendTo};
            heif_context_write(context, &writer, &out);
        }
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

} // namespace

// Encodes with libheif and reads through the codecs, since HEIC is not among the export formats
// above.
TEST(ImageCodecs, HeicIsRead) {
    const QImage picture = opaquePicture(64, 48);
    const QByteArray data = encodeHeic(picture);
    if (data.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    EXPECT_EQ(ImageCodecs::typeIdentifierOfData(data), "public.heic");
    Platform::Error error;
    const auto decoded = ImageCodecs::read(data, &error);
    ASSERT_TRUE(decoded) << error.message.toStdString();
    EXPECT_EQ(decoded->bitmap.image().size(), picture.size());
    // No resolution was written, so one pixel is one point.
    EXPECT_EQ(decoded->bitmap.size(), QSizeF(64, 48));
    // The square from (8, 8) to (15, 15) lies inside the red quarter, which is 32 × 24 here, and
    // so stays clear of the blurred borders.
    EXPECT_LE(maxDifference(decoded->bitmap.image().copy(8, 8, 8, 8), picture.copy(8, 8, 8, 8)),
              24);
    EXPECT_FALSE(ImageCodecs::read(data.left(data.size() / 2), &error));
    EXPECT_EQ(error.domain, Platform::kImageCodecsErrorDomain);
}

// Small random changes to a valid file of every format. Nothing is said about which damaged files
// should decode; the rule is either a picture of an allowed size or an error with content.
TEST(ImageCodecs, RandomDamageNeverCrashes) {
    std::mt19937 random(12);
    const Platform::Bitmap bitmap(opaquePicture(24, 16));
    std::vector<QByteArray> samples;
    for (const Format& format : exportFormats())
        samples.push_back(ImageCodecs::write(bitmap, format.type, format.properties));
    samples.push_back(encodeHeic(opaquePicture(24, 16)));
    for (const QByteArray& good : samples) {
        // A sample is empty when its encoder is not available. It has to be passed over, because
        // the changes below take a remainder by the size, and that would divide by zero.
        if (good.isEmpty())
            continue;
        for (int round = 0; round < 150; ++round) {
            QByteArray damaged = good;
            // One to eight bytes are replaced, and a byte may be hit twice or receive the value it
            // had.
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i)
                damaged[int(random() % damaged.size())] = char(random());
            // A third of the rounds, 50 of 150, also cut the file to a random length between 0 and
            // one byte less than the whole.
            if (round % 3 == 0)
                damaged.truncate(int(random() % damaged.size()));
            Platform::Error error;
            const auto decoded = ImageCodecs::read(damaged, &error);
            if (decoded) {
                // A changed header can declare any size at all, so the limit is checked again on
                // what actually came out.
                EXPECT_TRUE(Platform::Limits::imageSizeAllowed(decoded->bitmap.image().width(),
                                                               decoded->bitmap.image().height()));
            } else {
                EXPECT_FALSE(error.isNull());
            }
        }
    }
}

// Capture archives hold the uncompressed TIFF Qt's writer makes; the writer of rows from the
// picture itself makes the same file to the byte, whatever the format, the strips, the
// resolution and the colour profile, and says its size before it writes.
TEST(UncompressedTiff, IsTheFileQtsWriterMakesByteForByte) {
    // One picture to write; an invalid colour space means that the picture gets none.
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        int dotsPerMeter; // 0: as made
        QColorSpace colorSpace;
    };
    // The sizes are picked for the strips of about 4 MB. 1001 pixels of three bytes make rows of
    // 3003 bytes, and 1500 of them are 4,504,500 bytes, two strips. 1200 × 4 × 2300 is 11,040,000
    // bytes, three strips. A row of 1,500,000 RGB pixels is larger than a strip and gets one to
    // itself. The first case has 45 bytes of pixels, an odd number, which matters for the
    // alignment of what follows.
    const Case cases[] = {
        {"RGB, odd byte count", QImage::Format_RGB32, {5, 3}, 0, {}},
        {"straight alpha", QImage::Format_ARGB32, {7, 5}, 0, {}},
        {"premultiplied, sRGB", QImage::Format_ARGB32_Premultiplied, {9, 4}, 0, QColorSpace::SRgb},
        {"RGB in two strips, 144 dpi", QImage::Format_RGB32, {1001, 1500}, 5669, {}},
        {"premultiplied in three strips, dots per centimetre, Display P3",
         QImage::Format_ARGB32_Premultiplied,
         {1200, 2300},
         10000,
         QColorSpace::DisplayP3},
        {"RGB, one row per strip", QImage::Format_RGB32, {1500000, 1}, 0, {}},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, c.format);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 a = c.format == QImage::Format_RGB32 ? 0xff : random() & 0xff;
                const auto channel = [&] {
                    const quint32 v = random() & 0xff;
                    // Premultiplied channels must not exceed their alpha, or the pixel is not a
                    // valid one: 200 at alpha 128 becomes 200 × 128 / 255 = 100.
                    return c.format == QImage::Format_ARGB32_Premultiplied ? v * a / 255 : v;
                };
                // The order in which the three calls run is left open by the language. That does
                // no harm, because both writers are given this same image.
                line[x] = a << 24 | channel() << 16 | channel() << 8 | channel();
            }
        }
        // Set before either writer runs, as the colour space is, so both encode the same
        // resolution and profile.
        if (c.dotsPerMeter) {
            image.setDotsPerMeterX(c.dotsPerMeter);
            image.setDotsPerMeterY(c.dotsPerMeter);
        }
        if (c.colorSpace.isValid())
            image.setColorSpace(c.colorSpace);

        QByteArray expected;
        QBuffer qtOut(&expected);
        qtOut.open(QIODevice::WriteOnly);
        QImageWriter writer(&qtOut, "tiff");
        // For Qt's TIFF writer 0 means no compression.
        writer.setCompression(0);
        ASSERT_TRUE(writer.write(image));

        ASSERT_TRUE(Platform::UncompressedTiff::handles(image));
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Platform::UncompressedTiff::write(image, out));
        // The announced size is held against Qt's file and not against our own output, so a
        // mistake shared by encodedSize() and write() would still be seen.
        EXPECT_EQ(Platform::UncompressedTiff::encodedSize(image), expected.size());
        // Has to stop the test on failure: the search for the first difference below walks both
        // arrays by the length of `written`.
        ASSERT_EQ(written.size(), expected.size());
        // A plain comparison wrapped in EXPECT_TRUE, because EXPECT_EQ would print both files in
        // full, megabytes each.
        EXPECT_TRUE(written == expected)
            << "first difference at byte "
            << std::mismatch(written.begin(), written.end(), expected.begin()).first -
                   written.begin();
    }
    // The limits of handles(): another pixel format and a null image are both turned down.
    EXPECT_FALSE(Platform::UncompressedTiff::handles(QImage(4, 4, QImage::Format_RGB888)));
    EXPECT_FALSE(Platform::UncompressedTiff::handles(QImage()));
}

namespace {

// A picture of random pixels in `format` (premultiplied pixels kept within their alpha).
QImage randomPicture(QImage::Format format, QSize size, std::mt19937& random) {
    // The generator is the caller's and moves on with every pixel, so pictures made one after the
    // other differ while the whole sequence repeats from run to run.
    QImage image(size, format);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 a = format == QImage::Format_RGB32 ? 0xff : random() & 0xff;
            const auto channel = [&] {
                const quint32 v = random() & 0xff;
                return format == QImage::Format_ARGB32_Premultiplied ? v * a / 255 : v;
            };
            line[x] = a << 24 | channel() << 16 | channel() << 8 | channel();
        }
    }
    return image;
}

// Writes through the writer under test. A failed write is recorded as a test failure, but whatever
// bytes came out are still returned.
QByteArray uncompressedTiff(const QImage& image) {
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Platform::UncompressedTiff::write(image, out));
    return written;
}

// Where the directory entry of `tag` lies in a little-endian TIFF; -1 without one.
qsizetype tiffEntry(const QByteArray& data, quint16 tag) {
    // There are no bounds checks here, so this may only be used on a complete file from our own
    // writer, never on the damaged ones.
    const auto u16 = [&](qsizetype at) {
        return quint16(uchar(data[at]) | uchar(data[at + 1]) << 8);
    };
    // Bytes 4 to 7 hold the offset of the directory. Each is widened before it is shifted, so a
    // high byte cannot turn the sum negative.
    const qsizetype start =
        qsizetype(quint32(uchar(data[4])) | quint32(uchar(data[5])) << 8 |
                  quint32(uchar(data[6])) << 16 | quint32(uchar(data[7])) << 24);
    // The directory begins with a two-byte count, then come entries of 12 bytes that start with
    // their tag; entry 3 is therefore at start + 38.
    for (int i = 0; i < u16(start); ++i)
        if (u16(start + 2 + 12 * i) == tag)
            return start + 2 + 12 * i;
    return -1;
}

// Overwrites bytes in place, so everything behind them keeps its offset. The range must lie inside
// the data.
void putLittleEndian(QByteArray& data, qsizetype at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

// The editor reads a capture's pixels straight from the file's rows: what it reads is the
// picture that was written, its format, resolution and colour profile included, in every
// layout the writer makes. (Qt's decoder premultiplies straight alpha a second time.)
TEST(UncompressedTiff, ReadsItsOwnFilesBackAsTheyWereWritten) {
    // Laid out as in the writer's test, but these files are read back instead of compared with
    // Qt's.
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        int dotsPerMeter; // 0: as made
        QColorSpace colorSpace;
    };
    // The last case has two rows of 4,500,000 bytes and so two strips, which means the reader must
    // follow the strip table even at one row each.
    const Case cases[] = {
        {"RGB, odd byte count", QImage::Format_RGB32, {5, 3}, 0, {}},
        {"straight alpha", QImage::Format_ARGB32, {7, 5}, 0, {}},
        {"premultiplied, sRGB", QImage::Format_ARGB32_Premultiplied, {9, 4}, 0, QColorSpace::SRgb},
        {"RGB in two strips, 144 dpi", QImage::Format_RGB32, {1001, 1500}, 5669, {}},
        {"straight alpha in three strips, dots per centimetre, Display P3",
         QImage::Format_ARGB32,
         {1200, 2300},
         10000,
         QColorSpace::DisplayP3},
        {"RGB, one row per strip", QImage::Format_RGB32, {1500000, 2}, 0, {}},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = randomPicture(c.format, c.size, random);
        if (c.dotsPerMeter) {
            image.setDotsPerMeterX(c.dotsPerMeter);
            // The vertical resolution differs from the horizontal one, so a reader that swapped or
            // reused them would fail.
            image.setDotsPerMeterY(c.dotsPerMeter + 100);
        }
        if (c.colorSpace.isValid())
            image.setColorSpace(c.colorSpace);
        QByteArray file = uncompressedTiff(image);
        // The size taken from the directory alone must match before any pixel is read.
        EXPECT_EQ(Platform::UncompressedTiff::readableSize(file), c.size);
        const QImage read = Platform::UncompressedTiff::read(file);
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.format(), c.format);
        // EXPECT_TRUE keeps a failure short; the format was compared separately, so a silent
        // conversion does not pass either.
        EXPECT_TRUE(read == image) << "the pixels differ";
        // The resolution as the general decoder gives it, the profile as written.
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QImageReader general(&buffer, "tiff");
        const QImage decoded = general.read();
        ASSERT_FALSE(decoded.isNull());
        // The expected value comes from Qt's decoder and not from `image`, since the resolution
        // may be rounded on its way through the file.
        EXPECT_EQ(read.dotsPerMeterX(), decoded.dotsPerMeterX());
        EXPECT_EQ(read.dotsPerMeterY(), decoded.dotsPerMeterY());
        EXPECT_EQ(read.colorSpace(), image.colorSpace());
    }
}

// A TIFF laid out otherwise, or damaged, is never read as if it were one of ours: the reader
// declines it and the general decoder takes it. No byte of a directory changed makes it
// read outside the file or give a picture of another size than it announced.
TEST(UncompressedTiff, LeavesEveryOtherOrDamagedFileToTheGeneralDecoder) {
    // First come hand-made variants, each with one thing out of line, then every byte from the
    // directory to the end is changed in turn.
    std::mt19937 random(5);
    const QImage picture = randomPicture(QImage::Format_ARGB32_Premultiplied, {6, 5}, random);
    const QByteArray ours = uncompressedTiff(picture);
    ASSERT_EQ(Platform::UncompressedTiff::readableSize(ours), QSize(6, 5));
    // Changes the value of one entry and leaves the rest alone. The value follows the tag, the
    // type and the count, 2 + 2 + 4 = 8 bytes into the entry.
    const auto withValue = [&](quint16 tag, quint32 value, int bytes = 2) {
        QByteArray changed = ours;
        const qsizetype entry = tiffEntry(changed, tag);
        EXPECT_GE(entry, 0) << tag;
        putLittleEndian(changed, entry + 8, value, bytes);
        return changed;
    };
    // Gives an entry another tag, so the file both lacks the old one and has one the writer does
    // not produce.
    const auto renamed = [&](quint16 tag, quint16 to) {
        QByteArray changed = ours;
        putLittleEndian(changed, tiffEntry(changed, tag), to, 2);
        return changed;
    };
    QByteArray bigEndian = ours;
    // Only the first four bytes change, so everything after them is still little-endian; the mark
    // alone has to be enough to decline the file.
    bigEndian.replace(0, 4, QByteArray("MM\0*", 4));
    QByteArray directoryPastTheEnd = ours;
    // An offset equal to the file size is the first one that lies outside.
    putLittleEndian(directoryPastTheEnd, 4, quint32(ours.size()), 4);
    QByteArray sixteenBits = ours;
    // Four sample depths of two bytes each do not fit the four-byte value field, so the entry
    // holds an offset to them. Its lower two bytes are enough in a file this small, with 6 × 5 × 4
    // = 120 bytes of pixels.
    const qsizetype bits = qsizetype(quint32(uchar(ours[tiffEntry(ours, 258) + 8])) |
                                     quint32(uchar(ours[tiffEntry(ours, 258) + 9])) << 8);
    // Changes the first of the four depths only, so the reader has to notice samples that
    // disagree.
    putLittleEndian(sixteenBits, bits, 16, 2);
    Platform::Error error;
    const QByteArray packBits =
        ImageCodecs::write(Platform::Bitmap(picture), BitmapFileType::TIFF,
                           {{Platform::kImageCompressionMethod, 32773}}, &error);
    ASSERT_FALSE(packBits.isEmpty()) << error.message.toStdString();

    struct Case {
        const char* name;
        QByteArray data;
    };
    // Two rows are off by numbers worth knowing: the short strip states 119 bytes where 120 are
    // needed, and the strip past the end starts 20 bytes before it and so runs 100 bytes over.
    const Case cases[] = {
        {"big-endian", bigEndian},
        {"LZW", withValue(259, 5)},
        {"PackBits, as libtiff writes it", packBits},
        {"sixteen bits a sample", sixteenBits},
        {"planes apart", withValue(284, 2)},
        {"rows from the bottom", withValue(274, 4)},
        {"a tag the writer never sets", renamed(274, 305)},
        {"alpha of no stated kind", withValue(338, 0)},
        {"no width", withValue(256, 0)},
        {"rows per strip of zero", withValue(278, 0, 4)},
        {"a strip one byte short", withValue(279, quint32(6 * 5 * 4 - 1), 4)},
        {"a strip running past the end", withValue(273, quint32(ours.size() - 20), 4)},
        {"the directory past the end", directoryPastTheEnd},
        {"a directory cut off", ours.left(ours.size() - 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions are asked on their own, since a caller may use read() without looking at
        // the size first.
        EXPECT_FALSE(Platform::UncompressedTiff::readableSize(c.data).isValid());
        EXPECT_TRUE(Platform::UncompressedTiff::read(c.data).isNull());
    }
    // The general decoder still reads a foreign file.
    QByteArray foreign = packBits;
    QBuffer buffer(&foreign);
    buffer.open(QIODevice::ReadOnly);
    // Being declined does not make a file unreadable; the general decoder still gives its picture.
    EXPECT_EQ(QImageReader(&buffer, "tiff").read().size(), QSize(6, 5));

    // The width has the lowest tag and is the first entry, so two bytes before it lies the entry
    // count, where the directory starts.
    const qsizetype directory = tiffEntry(ours, 256) - 2;
    // Four values for each byte: all bits clear, all set, the lowest flipped and the highest
    // flipped. A byte of 0x06 is tried as 0x00, 0xff, 0x07 and 0x86. Small errors move a size or
    // an offset by one, large ones throw it far out.
    for (qsizetype at = directory; at < ours.size(); ++at)
        for (const int value : {0x00, 0xff, uchar(ours[at]) ^ 0x01, uchar(ours[at]) ^ 0x80}) {
            QByteArray changed = ours;
            changed[at] = char(value);
            const QSize size = Platform::UncompressedTiff::readableSize(changed);
            const QImage read = Platform::UncompressedTiff::read(changed);
            // Some changes, in the resolution for instance, leave a readable file. What counts is
            // that the two functions agree: a picture exactly when a size was announced, and then
            // of that size.
            EXPECT_EQ(read.isNull(), !size.isValid()) << "byte " << at;
            if (!read.isNull()) {
                EXPECT_EQ(read.size(), size) << "byte " << at;
            }
        }
}

// The fastest level (a preview's) takes its own writer; what it writes reads back as what Qt's
// writer makes of the same picture: the pixels, the colour profile and the texts.
TEST(ImageCodecs, TheFastestPngReadsBackAsTheDefaultOne) {
    // Encodes each picture at level 1 and at the default level and compares the decoded results,
    // not the files, which may well differ.
    std::mt19937 random(3);
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        QImage picture(97, 61, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y,
                                      QColor(x * 2, y * 4, int(random() % 256),
                                             translucent ? (x * 3 + y) % 256 : 255));
        picture.setColorSpace(QColorSpace::DisplayP3);
        // The accented letter checks that the encoding of the text survives as well as the text
        // itself.
        picture.setText(QStringLiteral("Comment"), QStringLiteral("préversion"));
        // Half of 97 × 61, so the files also have to carry a resolution of 144 dpi.
        const Platform::Bitmap bitmap(picture, QSizeF(48.5, 30.5));
        const auto fastest = ImageCodecs::read(ImageCodecs::write(
            bitmap, BitmapFileType::PNG, {{Platform::kImagePNGCompressionLevel, 1}}));
        const auto usual = ImageCodecs::read(ImageCodecs::write(bitmap, BitmapFileType::PNG));
        ASSERT_TRUE(fastest && usual);
        const QImage a = fastest->bitmap.image(), b = usual->bitmap.image();
        // Converted first, because the two files may decode to different pixel formats with the
        // same content.
        EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32),
                  b.convertToFormat(QImage::Format_ARGB32));
        // Compared with the profile that was set, so losing it in both files would not pass as
        // agreement.
        EXPECT_EQ(a.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        EXPECT_EQ(a.text(QStringLiteral("Comment")), QStringLiteral("préversion"));
        EXPECT_EQ(fastest->bitmap.size(), usual->bitmap.size());
    }
}

// The usual PNG is exactly the file Qt's writer makes of the picture at the point size's
// resolution (an opaque one without its alpha channel), whether or not the picture shares its
// pixels with another image: the profile, the offset and the texts go with it.
TEST(ImageCodecs, TheUsualPngIsQtsWriterFileOfThePicture) {
    // Takes the image by value: setting the resolution detaches this copy and leaves the caller's
    // picture as it was.
    const auto qtsFile = [](QImage image, int dotsPerMeter) {
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
        return bytes;
    };
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        QImage picture(41, 23, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(
                    x, y,
                    QColor(x * 5, y * 9, (x * y) % 256, translucent ? (x * 7 + y) % 256 : 255));
        picture.setColorSpace(QColorSpace::DisplayP3);
        // An offset other than zero, so that its presence or absence shows in the file.
        picture.setOffset(QPoint(3, 5));
        picture.setText(QStringLiteral("Comment"), QStringLiteral("préversion"));
        // Twice the pixels of the point size: 144 dpi.
        const Platform::Bitmap bitmap(picture, QSizeF(20.5, 11.5));
        // The same rounding as in the round-trip test: 144 / 0.0254 is 5669.29, stored as 5669.
        const int dotsPerMeter = qRound(144 / 0.0254);
        // Qt's writer picks the kind of PNG by the image format, so RGB32 yields a file without an
        // alpha channel.
        const QImage expected =
            translucent ? picture : picture.convertToFormat(QImage::Format_RGB32);
        QByteArray file = ImageCodecs::write(bitmap, BitmapFileType::PNG);
        if (translucent) {
            // Equal to the byte, so any extra or missing chunk fails, not only a wrong pixel.
            EXPECT_EQ(file, qtsFile(expected, dotsPerMeter));
        } else {
            // The opaque file goes without the offset, as it always has.
            QImage withoutOffset = expected;
            withoutOffset.setOffset(QPoint());
            EXPECT_EQ(file, qtsFile(withoutOffset, dotsPerMeter));
        }
        // The caller's picture keeps its own resolution.
        EXPECT_EQ(bitmap.image().dotsPerMeterX(), picture.dotsPerMeterX());
    }
}

namespace {

// Every pixel its own value, each of the five row filters likely somewhere, and (when
// `alpha`) every degree of transparency.
QImage filterPicture(bool alpha) {
    QImage image(97, 61, QImage::Format_ARGB32);
    // Seeded inside the function, so each call with the same `alpha` gives the same picture and
    // the cases below differ only by format and writer.
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Bands of eight rows take turns: rows 0 to 7 are smooth, 8 to 15 have random red and
            // green, and so on. Different content makes a different filter the best choice for a
            // row.
            const bool noisy = (y / 8) % 2 == 1;
            const int r = noisy ? int(random() % 256) : (x * 3) % 256;
            const int g = noisy ? int(random() % 256) : (y * 5 + x) % 256;
            image.setPixel(x, y, qRgba(r, g, (x ^ y) % 256, alpha ? (x * 7 + y) % 256 : 255));
        }
    return image;
}

// The format of `image` decides what kind of PNG comes out, which is how the cases below obtain
// RGB, RGBA, 16-bit, palette and grey files from one picture.
QByteArray qtPng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return png;
}

} // namespace

// The fast reader gives what Qt's reader gives, converted to the format asked for, for the
// PNGs it takes; every other PNG, and every damaged one, it leaves to the general reader.
TEST(QuickPngRead, GivesQtsPixelsForPlainPngsAndLeavesTheRestToTheGeneralReader) {
    // Receives the quick writer's reason for a failure, printed below if a case turns out empty.
    QString problem;
    const struct {
        const char* name;
        QByteArray png;
    } taken[] = {
        {"Qt's RGB", qtPng(filterPicture(false).convertToFormat(QImage::Format_RGB32))},
        {"Qt's RGBA", qtPng(filterPicture(true))},
        {"Qt's RGBA of premultiplied pixels",
         qtPng(filterPicture(true).convertToFormat(QImage::Format_ARGB32_Premultiplied))},
        {"the quick writer's RGB",
         Platform::QuickPng::write(filterPicture(false).convertToFormat(QImage::Format_RGB32),
                                   &problem)},
        {"the quick writer's RGBA",
         Platform::QuickPng::write(filterPicture(true).convertToFormat(QImage::Format_RGBA8888),
                                   &problem)},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.png.isEmpty()) << problem.toStdString();
        // Qt's decoding of the same bytes is the reference, also for the files the quick writer
        // made.
        const QImage qt = QImage::fromData(c.png, "png");
        ASSERT_FALSE(qt.isNull());
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
              QImage::Format_RGBA8888}) {
            SCOPED_TRACE(int(format));
            const auto quick = Platform::QuickPng::read(c.png, format);
            ASSERT_TRUE(quick);
            const QImage wanted = qt.convertToFormat(format);
            // The result is converted too, because the reader may return another format than the
            // one asked for.
            EXPECT_EQ(quick->convertToFormat(format), wanted);
            if (format != QImage::Format_RGBA8888) {
                // A request for RGB32 is met for an opaque PNG, while one with alpha keeps the
                // format Qt gives it, so transparency is not lost; the other two formats are
                // returned as asked. For RGBA8888 only the pixels are compared.
                EXPECT_EQ(quick->format(), format == QImage::Format_RGB32 ? qt.format() : format);
            }
        }
    }

    const QByteArray good = qtPng(filterPicture(true));
    QByteArray flipped = good;
    // XOR flips a single bit, so the byte surely changes, whatever value it had.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    // The three-colour picture fits a palette exactly, so the PNG is refused for its kind and not
    // for any loss.
    QImage palette = opaquePicture().convertToFormat(QImage::Format_Indexed8);
    const struct {
        const char* name;
        QByteArray png;
    } refused[] = {
        {"sixteen bits", qtPng(filterPicture(true).convertToFormat(QImage::Format_RGBA64))},
        {"a palette", qtPng(palette)},
        {"grey", qtPng(filterPicture(false).convertToFormat(QImage::Format_Grayscale8))},
        {"a byte flipped", flipped},
        {"cut short", good.left(good.size() - 20)},
        {"no PNG", QByteArray("GIF89a and then some bytes")},
        {"empty", QByteArray()},
    };
    // Each must be declined without a picture. Cutting 20 bytes takes the closing chunk of 12
    // bytes and the last 8 of the chunk before it.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Platform::QuickPng::read(c.png, QImage::Format_ARGB32_Premultiplied));
    }
}
