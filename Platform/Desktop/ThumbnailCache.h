#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace Platform {

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails): PNGs named by the MD5 of
// the file's URI, carrying "Thumb::URI" and "Thumb::MTime", so a restart reads small pictures
// instead of decoding the originals, and other programs' thumbnails serve too. Written
// atomically, 0600, in folders of 0700; a file that cannot be decoded gets a failure entry
// under fail/<program>/ so it is not tried again until it changes. Safe on any thread.
class ThumbnailCache {
public:
    enum class Size { Large = 256, XLarge = 512, XXLarge = 1024 };
    // The size folder whose pictures are at least `side` pixels.
    static Size sizeForSide(int side);
    static QString folderFor(Size size);
    static QString thumbnailPath(const QString& file, Size size);
    static QString failurePath(const QString& file, const QString& program);

    // The cached picture when its URI and modification time match the file's; none otherwise.
    static std::optional<QImage> cachedThumbnail(const QString& file, Size size);
    // True when a failure entry for the file's present version exists.
    static bool hasFailed(const QString& file, const QString& program);

    // Reads the full picture of a file that is no image file (a movie's first frame); a null
    // image when it cannot.
    using Decoder = std::function<QImage(const QString& file)>;
    // The file's picture fitted into the size (never enlarged), stored; none when it cannot be
    // decoded (a failure entry is stored then). Files inside the cache are never thumbnailed.
    // Without a decoder the file is read as an image file.
    static std::optional<QImage> makeThumbnail(const QString& file, Size size,
                                               const QString& program, const Decoder& decoder = {});
    // The cached picture, or one made now.
    static std::optional<QImage> thumbnail(const QString& file, Size size, const QString& program,
                                           const Decoder& decoder = {});
};

} // namespace Platform
