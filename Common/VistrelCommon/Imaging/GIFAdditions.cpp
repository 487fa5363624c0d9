#include "Common/VistrelCommon/Imaging/GIFAdditions.h"

#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"

#include <gif_lib.h>

#include <cstring>

namespace {

struct GIFScan {
    bool opened = false;
    int frames = 0;
    float delaySeconds = 0;
    std::optional<int> loopCount;
};

// Walks the records of the file up to `frameLimit` frames (0: all). Image data is skipped
// block by block; a damaged file ends the walk with what was read before the damage.
GIFScan scanGIF(const QString& path, int frameLimit) {
    GIFScan scan;
    // A GIF too large to open as a picture is not looked into either: it opens as a picture
    // that is refused with the reason.
    const int fd =
        Platform::FileSystem::openRegularFile(path, Platform::Limits::kMaxImageFileBytes);
    if (fd < 0)
        return scan;
    int error = 0;
    GifFileType* gif = DGifOpenFileHandle(fd, &error); // owns fd from here, also on failure
    if (!gif)
        return scan;
    scan.opened = true;
    float pendingDelay = 0;
    bool done = false;
    while (!done) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                done = true;
                break;
            }
            ++scan.frames;
            scan.delaySeconds += pendingDelay;
            pendingDelay = 0;
            if (frameLimit > 0 && scan.frames >= frameLimit) {
                done = true;
                break;
            }
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
                done = true;
                break;
            }
            while (block) {
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
                    done = true;
                    break;
                }
            }
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) {
                done = true;
                break;
            }
            if (data && code == GRAPHICS_EXT_FUNC_CODE && data[0] >= 4) {
                const int centiseconds = data[2] | (data[3] << 8);
                pendingDelay = static_cast<float>(centiseconds) / 100.0f;
            }
            bool netscape = data && code == APPLICATION_EXT_FUNC_CODE && data[0] == 11 &&
                            std::memcmp(data + 1, "NETSCAPE2.0", 11) == 0;
            while (data) {
                if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) {
                    done = true;
                    break;
                }
                if (netscape && data && data[0] >= 3 && data[1] == 1) {
                    scan.loopCount = data[2] | (data[3] << 8);
                    netscape = false;
                }
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
        default:
            done = true;
            break;
        }
    }
    DGifCloseFile(gif, &error);
    return scan;
}

} // namespace

bool GIFAdditions::isAnimatedGIF(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.mid(dot + 1) != QLatin1String("gif") ||
        path.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    if (const auto cached = cachedIsAnimatedGIF(path))
        return *cached;
    const GIFScan scan = scanGIF(path, 2);
    const bool animated = scan.frames > 1;
    // A file that could not be looked into (refused, unreadable) is asked again next time.
    if (scan.opened)
        setIsAnimatedGIFMetadata(path, animated);
    return animated;
}

void GIFAdditions::setIsAnimatedGIFMetadata(const QString& path, bool animated) {
    URLVistrelCommon1::setMetadataStringValue(
        path, animated ? QStringLiteral("yes") : QStringLiteral("no"),
        QLatin1String(kAnimatedGIFMetadataName));
}

std::optional<bool> GIFAdditions::cachedIsAnimatedGIF(const QString& path) {
    const auto value =
        URLVistrelCommon1::metadataStringValueForKey(path, QLatin1String(kAnimatedGIFMetadataName));
    if (value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("no"))
        return false;
    return std::nullopt;
}

bool GIFAdditions::isAnimatedGIFByReadingFile(const QString& path) {
    return scanGIF(path, 2).frames > 1;
}

std::optional<int> GIFAdditions::gifLoopCount(const QString& path) {
    // The application extension comes before the first frame in files that have one.
    return scanGIF(path, 1).loopCount;
}

bool GIFAdditions::isLoopingGIF(const QString& path) {
    return gifLoopCount(path) == 0;
}

qint64 GIFAdditions::gifDurationInSeconds(const QString& path) {
    const GIFScan scan = scanGIF(path, 0);
    return static_cast<qint64>(scan.delaySeconds);
}
