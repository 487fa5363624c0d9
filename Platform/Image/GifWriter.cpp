/*
 * Encodes pictures as a GIF in memory: each frame is turned into palette indices by indexFrame,
 * then written through giflib as an optional control extension, an image header with its own
 * colour table, and its rows. giflib appends its output to a byte array through writeToMemory. The
 * order of the calls is the order of the records in the file, so version, screen and loop count
 * come before the first frame. One `ok` flag carries a failure past the remaining steps to the
 * single close at the end, and a failed write returns an empty array.
 */
#include "Platform/Image/GifWriter.h"

#include "Platform/Image/ImageCodecs.h"

#include <gif_lib.h>

#include <QHash>

#include <cstring>
#include <memory>
#include <vector>

namespace Platform {

namespace {

int writeToMemory(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// The 4 × 4 ordered-dither thresholds, spread over 0…255.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// GIF has no partial transparency, so each alpha becomes kept or clear. With dithering, the share
// of kept pixels in a 4 × 4 tile follows the alpha: 128 gives 2048, which beats the thresholds 0
// to 7 (7 × 255 + 127 = 1912) but not 8 (2167), so 8 of 16 stay. Alphas below 8 are clear
// everywhere and those from 248 up are kept everywhere.
bool opaqueAt(int alpha, int x, int y, bool dither) {
    if (alpha >= 255)
        return true;
    if (alpha <= 0)
        return false;
    if (!dither)
        return alpha >= 128;
    return alpha * 16 > kBayer[y & 3][x & 3] * 255 + 127;
}

// One frame as palette indices and its colours.
struct IndexedFrame {
    std::vector<GifByteType> indices;
    std::vector<GifColorType> colours;
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

// Expects four bytes a pixel in the order red, green, blue, straight alpha. The result has at most
// 256 colours, the transparent entry included; `problem` is set when it returns false.
bool indexFrame(const QImage& rgba, bool dither, IndexedFrame& out, QString& problem) {
    const int width = rgba.width();
    const int height = rgba.height();
    const size_t count = size_t(width) * size_t(height);
    std::vector<bool> opaque(count);
    bool anyClear = false;
    for (int y = 0; y < height; ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool keep = opaqueAt(line[4 * x + 3], x, y, dither);
            opaque[size_t(y) * width + x] = keep;
            anyClear = anyClear || !keep;
        }
    }
    // A palette index is one byte, so a frame with clear pixels gives up one of the 256 entries
    // for them.
    const int maxColours = anyClear ? 255 : 256;
    out.indices.assign(count, 0);

    // The exact colours, when they fit.
    QHash<quint32, int> exact;
    bool fits = true;
    for (int y = 0; y < height && fits; ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (!opaque[size_t(y) * width + x])
                continue;
            // Alpha is left out of the key, so pixels that differ just in alpha share one entry.
            const quint32 key =
                quint32(line[4 * x]) << 16 | quint32(line[4 * x + 1]) << 8 | line[4 * x + 2];
            auto found = exact.constFind(key);
            if (found == exact.constEnd()) {
                // A new colour with the palette already full ends the exact attempt. The indices
                // and colours gathered so far are overwritten by the quantizer below.
                if (exact.size() == maxColours) {
                    fits = false;
                    break;
                }
                found = exact.insert(key, int(exact.size()));
                out.colours.push_back(GifColorType{line[4 * x], line[4 * x + 1], line[4 * x + 2]});
            }
            out.indices[size_t(y) * width + x] = GifByteType(found.value());
        }
    }
    if (!fits) {
        // GifQuantizeBuffer takes the three channels as separate planes.
        std::vector<GifByteType> red(count), green(count), blue(count);
        for (int y = 0; y < height; ++y) {
            const uchar* line = rgba.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * width + x;
                red[i] = line[4 * x];
                green[i] = line[4 * x + 1];
                blue[i] = line[4 * x + 2];
            }
        }
        // Goes in as the number of colours allowed and comes back as the number used, to which the
        // table is then cut.
        int size = maxColours;
        out.colours.assign(256, GifColorType{0, 0, 0});
        if (GifQuantizeBuffer(unsigned(width), unsigned(height), &size, red.data(), green.data(),
                              blue.data(), out.indices.data(), out.colours.data()) == GIF_ERROR) {
            problem = QStringLiteral("The colours could not be reduced to a palette");
            return false;
        }
        out.colours.resize(size_t(size));
    }
    if (anyClear) {
        // The clear entry goes after the last colour, so the indices already given stay valid. In
        // a wholly clear frame it is entry 0.
        out.transparentIndex = int(out.colours.size());
        out.colours.push_back(GifColorType{0, 0, 0});
        for (size_t i = 0; i < count; ++i)
            if (!opaque[i])
                out.indices[i] = GifByteType(out.transparentIndex);
    }
    return true;
}

} // namespace

QByteArray GifWriter::write(const QVector<Frame>& frames, std::optional<int> loopCount,
                            bool ditherTransparency, Error* error) {
    if (frames.isEmpty() || frames.first().image.isNull()) {
        ImageCodecs::failWith(error, ImageCodecs::EncodingFailed,
                              QStringLiteral("There is no frame to encode"));
        return {};
    }
    const QSize screen = frames.first().image.size();
    if (screen.width() > 65535 || screen.height() > 65535) {
        ImageCodecs::failWith(error, ImageCodecs::EncodingFailed,
                              QStringLiteral("GIF images are at most 65535 pixels a side"));
        return {};
    }
    QByteArray out;
    int status = 0;
    // giflib keeps the address of `out` as its user data, so `out` has to stay in place until the
    // file is closed.
    GifFileType* gif = EGifOpen(&out, writeToMemory, &status);
    if (!gif) {
        ImageCodecs::failWith(error, ImageCodecs::EncodingFailed,
                              QStringLiteral("GIF encoding could not start"));
        return {};
    }
    // Selects GIF89a, the version that has control and application extensions. It must be set
    // before the screen descriptor, since the version is written with it.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, nullptr) != GIF_ERROR;
    if (ok && loopCount) {
        const int loops = std::clamp(*loopCount, 0, 65535);
        // The sub-block holds a 1 and the count, low byte first: 300 is written as 1, 44, 1.
        const GifByteType count[] = {1, GifByteType(loops & 0xff), GifByteType(loops >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
             EGifPutExtensionBlock(gif, 3, count) != GIF_ERROR &&
             EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }
    QString problem;
    for (const Frame& frame : frames) {
        if (!ok)
            break;
        // Straight alpha in a fixed byte order, as indexFrame reads it, cut to the screen: on a
        // 100 × 100 screen a 120 × 80 frame becomes 100 × 80.
        const QImage rgba = frame.image.convertToFormat(QImage::Format_RGBA8888)
                                .copy(QRect(QPoint(0, 0), screen).intersected(frame.image.rect()));
        IndexedFrame indexed;
        if (!indexFrame(rgba, ditherTransparency, indexed, problem)) {
            ok = false;
            break;
        }
        if (frame.delay || indexed.transparentIndex != NO_TRANSPARENT_COLOR) {
            GraphicsControlBlock control{};
            // Clear areas of a frame must not show the frame before it.
            control.DisposalMode = DISPOSE_BACKGROUND;
            control.UserInputFlag = false;
            // 0.07 seconds becomes 7. Rounding matters because the product may fall just beside
            // the whole number; the clamp keeps the value within its two bytes.
            control.DelayTime =
                frame.delay ? int(std::clamp(std::lround(*frame.delay * 100), 0L, 65535L)) : 0;
            control.TransparentColor = indexed.transparentIndex;
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_ERROR;
        }
        // giflib takes colour tables whose size is a power of two, so 5 colours are padded with
        // black to 8.
        int mapSize = 2;
        while (mapSize < int(indexed.colours.size()))
            mapSize *= 2;
        indexed.colours.resize(size_t(mapSize), GifColorType{0, 0, 0});
        ColorMapObject* map = GifMakeMapObject(mapSize, indexed.colours.data());
        ok = ok && map &&
             EGifPutImageDesc(gif, 0, 0, rgba.width(), rgba.height(), false, map) != GIF_ERROR;
        // EGifPutImageDesc makes its own copy of the table, so this one can go at once, whether or
        // not the call succeeded.
        GifFreeMapObject(map);
        for (int y = 0; ok && y < rgba.height(); ++y)
            ok = EGifPutLine(gif, indexed.indices.data() + size_t(y) * rgba.width(),
                             rgba.width()) != GIF_ERROR;
    }
    // Read before the close, which frees `gif`. A message already set by indexFrame is kept.
    if (!ok && problem.isEmpty())
        problem = QString::fromLatin1(GifErrorString(gif->Error));
    // Closing writes the trailer, so it can still fail after all the frames went well. It runs
    // after an earlier failure too, to free the handle, but then the first message stands.
    if (EGifCloseFile(gif, &status) == GIF_ERROR && ok) {
        ok = false;
        problem = QString::fromLatin1(GifErrorString(status));
    }
    if (!ok) {
        ImageCodecs::failWith(
            error, ImageCodecs::EncodingFailed,
            QStringLiteral("The GIF image could not be written: %1").arg(problem));
        return {};
    }
    return out;
}

} // namespace Platform
