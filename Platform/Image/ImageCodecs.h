#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Image/BitmapFileType.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <optional>

namespace Platform {

// Encoder properties, keyed as documents keep them in their save options.
// A number from 0 to 1: the quality of JPEG and JPEG 2000 (1 is lossless for JPEG 2000).
inline constexpr const char* kImageCompressionFactor = "NSImageCompressionFactor";
// The TIFF compression: 1 none, 5 LZW, 32773 PackBits.
inline constexpr const char* kImageCompressionMethod = "NSImageCompressionMethod";
// A Color or QColor that transparent pixels are laid on for types without transparency.
inline constexpr const char* kImageFallbackBackgroundColor = "NSImageFallbackBackgroundColor";
// A whole number from 0 (stored) to 9 (smallest): the zlib level of a PNG, Qt's default when
// absent. A low level suits pictures written often and read seldom, such as a preview; at 1
// every row also takes one cheap filter instead of the best of five.
inline constexpr const char* kImagePNGCompressionLevel = "VistrelPNGCompressionLevel";
// A bool: GIF renders partly transparent pixels as a dither of clear and opaque ones.
inline constexpr const char* kImageDitherTransparency = "NSImageDitherTransparency";

inline constexpr const char* kImageCodecsErrorDomain = "com.korvane.vistrel.ImageCodecs";

// Reading and writing image files. Every reader learns the pixel size from the file's header
// and refuses an image over Limits::imageSizeAllowed before it allocates; a damaged file
// gives an error in kImageCodecsErrorDomain, never a crash.
class ImageCodecs {
public:
    enum ErrorCode {
        UnknownFormat = 1, // not an image type this system reads
        TooLarge = 2,      // over the image limits
        Damaged = 3,       // the file could not be decoded
        EncodingFailed = 4,
        Unsupported = 5, // a property or layout the codec does not handle
    };

    // What a file says about itself, without decoding its pixels.
    struct Properties {
        QString typeIdentifier; // "public.png", "public.heic", …
        QSize pixelSize;
        double dpiX = 72.0; // 72 when the file records no resolution
        double dpiY = 72.0;
        int frameCount = 1;
        std::optional<int> loopCount; // GIF: 0 loops for ever; none without the entry
        // GIF: each frame's delay in seconds as stored, not clamped; none without a
        // graphic control block.
        QVector<std::optional<double>> frameDelays;

        // The size in points the pixels cover at the recorded resolution.
        QSizeF pointSize() const;
    };

    struct Decoded {
        Properties properties;
        Bitmap bitmap; // the first frame, in points as the file's resolution says
    };

    // The type identifier the data's first bytes announce, or an empty string.
    static QString typeIdentifierOfData(const QByteArray& data);

    static std::optional<Properties> readProperties(const QByteArray& data, Error* error = nullptr);
    static std::optional<Decoded> read(const QByteArray& data, Error* error = nullptr);
    static std::optional<Decoded> readFile(const QString& path, Error* error = nullptr);

    // Encodes the bitmap, recording 72 × (pixels per point) dots per inch. Empty on failure.
    static QByteArray write(const Bitmap& bitmap, BitmapFileType type,
                            const QVariantMap& properties = {}, Error* error = nullptr);
    // Encodes and replaces `path` in one step; a failure leaves any old file as it was.
    static bool writeFile(const QString& path, const Bitmap& bitmap, BitmapFileType type,
                          const QVariantMap& properties = {}, Error* error = nullptr);

    // For the codecs: the error of this domain, and the limit check every reader makes.
    static bool failWith(Error* error, ErrorCode code, const QString& message);
    static bool checkSize(qint64 width, qint64 height, Error* error);
    // Every pixel fully opaque; an image without an alpha channel is.
    static bool isOpaque(const QImage& image);
    // Resolutions stored in whole dots per metre read back as the whole dots per inch they
    // were rounded from.
    static double dpiFromDotsPerMetre(double dotsPerMetre);
};

} // namespace Platform
