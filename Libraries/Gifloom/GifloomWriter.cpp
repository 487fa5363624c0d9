/*
 * Streams frames into an animated GIF through giflib, running one frame behind its input, because
 * a frame's delay and disposal depend on the frame that follows. writeFrame compares the incoming
 * picture with the pending one, then either merges it or has State::flush write the pending one
 * and stores the new one in its place; finalize flushes the last. flush crops to the changed
 * rectangle, builds or reuses a palette, turns pixels into indices and records in `shown` what a
 * viewer now sees. The header waits for the first flush, since a global palette needs a frame to
 * be made from. init has to succeed before frames are accepted, and the first failure is final.
 */
#include "Libraries/Gifloom/GifloomWriter.h"

#include "Libraries/Gifloom/GifloomPalette.h"

#include <gif_lib.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using Gifloom::ColourCounter;
using Gifloom::Palette;

namespace {

// Two pixels closer than this (sum over the colour channels) count as the same: it absorbs
// the noise a video decoder leaves on still areas, and is compared with what is on screen,
// never with the frame before, so slow drifts still get drawn.
constexpr int kSimilarity = 6;

// The 8 × 8 ordered-dither thresholds, 0…63.
constexpr uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Takes BGRA pixels. A clear and a drawn pixel never match, while two clear ones match whatever
// their colour bytes hold. Differences of 2, 2 and 2 add up to 6 and still match; 3, 2 and 2 make
// 7 and do not.
bool similar(const uint8_t* a, const uint8_t* b) {
    if ((a[3] == 0) != (b[3] == 0))
        return false;
    if (a[3] == 0)
        return true;
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= kSimilarity;
}

// The colour map a palette is written with: its colours, then the transparent index, padded
// to the power of two GIF maps come in. A small map costs fewer bytes a frame and fewer bits
// a pixel than a full one, which on a screencast of small changes is most of the file.
int mapSizeFor(size_t colours) {
    // The extra one is the slot for the transparent index: 3 colours give 4 entries, 4 give 8 and
    // 255 give 256. More than 255 would pass the 256 entries a GIF map can have, so palettes are
    // asked for with that limit.
    int size = 2;
    while (size_t(size) < colours + 1)
        size *= 2;
    return size;
}

// The caller owns the returned map and frees it with GifFreeMapObject. Entries past the palette,
// the transparent one included, stay black.
ColorMapObject* makeMap(const Palette& palette) {
    std::vector<GifColorType> colours(size_t(mapSizeFor(palette.colours().size())),
                                      GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.colours().size(); ++i)
        colours[i] =
            GifColorType{palette.colours()[i].r, palette.colours()[i].g, palette.colours()[i].b};
    return GifMakeMapObject(int(colours.size()), colours.data());
}

} // namespace

struct GifloomWriter::State {
    // init sets this last, so a writer whose init failed takes no frames.
    bool initialised = false;
    bool failed = false;
    bool finalised = false;
    QString error;

    QString path;
    int width = 0, height = 0;
    double frameRate = 0;
    bool skipSimilar = false;
    int playback = 1;
    bool delta = false, dither = false, dynamicPalette = true;
    double ditherFactor = 0;
    QByteArray comment;

    GifFileType* gif = nullptr;
    bool headerWritten = false;
    // Made by the first flush that runs with dynamicPalette off; later frames are mapped onto it
    // even where they bring new colours.
    std::optional<Palette> globalPalette;

    std::vector<uint8_t> pending; // the newest frame not yet written
    bool hasPending = false;
    qint64 pendingIndex = 0;    // its frame number
    qint64 frames = 0;          // frames handed in
    // Laid out like `pending`. Pixels left out as similar keep their older value here, so it can
    // differ slightly from the last frame handed in.
    std::vector<uint8_t> shown; // the picture a viewer shows after the frames written
    // False until one frame is written; that frame has nothing to be a delta of and goes out
    // whole.
    bool canvasKnown = false;
    bool firstHasClear = false; // the first frame leaves some pixels clear
    int written = 0;
    std::vector<uint8_t> indices;

    // Keeps the first message, so lastError names the cause and not a later call refused because
    // of it. The constant false lets callers return the result directly.
    bool fail(const QString& message) {
        if (!failed) {
            failed = true;
            error = message;
        }
        return false;
    }
    bool gifFail(const char* what) {
        return fail(QStringLiteral("%1: %2").arg(
            QLatin1String(what), QString::fromLatin1(GifErrorString(gif ? gif->Error : 0))));
    }
    size_t rowBytes() const { return size_t(width) * 4; }
    // Rounds a frame's start time, not its length, so that differences between two starts never
    // add up an error. At 15 frames a second the starts 0, 7, 13, 20 give delays of 7, 6 and 7.
    qint64 centiseconds(qint64 frame) const {
        return std::llround(double(frame) * 100.0 / frameRate);
    }

    bool writeHeader(const Palette* global);
    bool flush(qint64 endIndex, bool clearAfter);
};

GifloomWriter::GifloomWriter() : d(std::make_unique<State>()) {}

// Closes the file when finalize was not reached or failed before closing; finalize clears the
// pointer, so it is not closed twice.
GifloomWriter::~GifloomWriter() {
    if (d->gif) {
        int status = 0;
        EGifCloseFile(d->gif, &status);
    }
}

bool GifloomWriter::init(const QString& outputFileURL, QSizeF dimensions, int bytesPerPixel,
                         double frameRate, bool skipSimilarFrames, int numTimesToPlayback) {
    // A second init also marks the writer as failed, which ends a recording already under way.
    if (d->initialised || d->failed)
        return d->fail(QStringLiteral("The GIF writer was already set up"));
    const double w = std::floor(dimensions.width()), h = std::floor(dimensions.height());
    // The test is written as a negated range so that a NaN size, for which every comparison is
    // false, is refused too. The upper bound is what GIF's 16-bit sizes can hold.
    if (!(w >= 1 && h >= 1 && w <= 65535 && h <= 65535))
        return d->fail(QStringLiteral("A GIF is 1 to 65535 pixels a side"));
    if (bytesPerPixel != 4)
        return d->fail(QStringLiteral("Frames must have 4 bytes a pixel"));
    // Delays are whole centiseconds, so 100 frames a second is the fastest rate at which each
    // frame still gets one.
    if (!(frameRate > 0 && frameRate <= 100))
        return d->fail(QStringLiteral("The frame rate must be above 0 and at most 100"));
    // 65536 plays are stored as 65535 repeats, the largest 16-bit value.
    if (numTimesToPlayback < 0 || numTimesToPlayback > 65536)
        return d->fail(QStringLiteral("The play count must be 0 to 65536"));
    d->path = outputFileURL;
    d->width = int(w);
    d->height = int(h);
    d->frameRate = frameRate;
    d->skipSimilar = skipSimilarFrames;
    d->playback = numTimesToPlayback;
    int status = 0;
    // Passing false skips the check for an existing file, which is then overwritten.
    d->gif = EGifOpenFileName(QFile::encodeName(outputFileURL).constData(), false, &status);
    if (!d->gif)
        return d->fail(QStringLiteral("The GIF file could not be created: %1")
                           .arg(QString::fromLatin1(GifErrorString(status))));
    const size_t bytes = d->rowBytes() * size_t(d->height);
    // Both buffers keep this size from here on, and the row copies rely on it. Zero bytes mean
    // clear pixels, as on an empty canvas.
    d->pending.assign(bytes, 0);
    d->shown.assign(bytes, 0);
    d->initialised = true;
    return true;
}

// Like the other setters, it stores the value even before init but then answers false.
bool GifloomWriter::setUseDeltaFrames(bool use) {
    d->delta = use;
    return d->initialised && !d->failed;
}

bool GifloomWriter::setUseDithering(bool use) {
    d->dither = use;
    return d->initialised && !d->failed;
}

bool GifloomWriter::setDitheringFactor(double factor) {
    // An out-of-range factor, NaN included, fails the writer for good and not just this call.
    if (!(factor >= 0 && factor <= 1))
        return d->fail(QStringLiteral("The dithering factor must be 0 to 1"));
    d->ditherFactor = factor;
    return d->initialised && !d->failed;
}

bool GifloomWriter::setUseDynamicPalette(bool use) {
    // Choose this before the first flush: the header is written once, with a global map only if
    // this is off by then.
    d->dynamicPalette = use;
    return d->initialised && !d->failed;
}

bool GifloomWriter::setComment(const QString& comment) {
    // Goes into the file with the header, so it has to be set before the second frame can trigger
    // the first flush.
    d->comment = comment.toUtf8();
    return d->initialised && !d->failed;
}

QString GifloomWriter::lastError() const {
    return d->error;
}

int GifloomWriter::framesWritten() const {
    return d->written;
}

bool GifloomWriter::State::writeHeader(const Palette* global) {
    // Must precede the screen descriptor, which writes the version stamp; the extensions used here
    // belong to GIF89.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = global ? makeMap(*global) : nullptr;
    const bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
    // giflib has made its own copy, so the map is freed on success and failure alike. Null, for
    // local palettes, is accepted.
    GifFreeMapObject(map);
    if (!ok)
        return gifFail("The GIF header could not be written");
    if (playback != 1) {
        // The block counts repeats after the first play, low byte first, with 0 for endless: 5
        // plays store 4, and 301 plays store 300 as the bytes 44 and 1.
        const int repeats = playback == 0 ? 0 : playback - 1;
        const GifByteType count[] = {1, GifByteType(repeats & 0xff), GifByteType(repeats >> 8)};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 3, count) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return gifFail("The loop count could not be written");
    }
    if (!comment.isEmpty()) {
        // Comment sub-blocks hold at most 255 bytes each.
        bool ok2 = EGifPutExtensionLeader(gif, COMMENT_EXT_FUNC_CODE) != GIF_ERROR;
        // 600 bytes go out as 255, 255 and 90. A cut may fall inside a UTF-8 character, which is
        // whole again once a reader joins the blocks.
        for (qsizetype at = 0; ok2 && at < comment.size(); at += 255)
            ok2 = EGifPutExtensionBlock(gif, int(std::min<qsizetype>(255, comment.size() - at)),
                                        comment.constData() + at) != GIF_ERROR;
        if (!ok2 || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return gifFail("The comment could not be written");
    }
    headerWritten = true;
    return true;
}

// Writes the pending frame, shown until frame `endIndex`. `clearAfter`: the next frame makes
// shown pixels transparent, which only clearing the canvas can do, so this frame is written
// whole and disposed to the background.
bool GifloomWriter::State::flush(qint64 endIndex, bool clearAfter) {
    const size_t row = rowBytes();
    // Disposal to the background clears just the frame's own rectangle, so a frame that must clear
    // the canvas cannot be cropped.
    const bool useDelta = delta && canvasKnown && !clearAfter;
    int left = 0, top = 0, right = width - 1, bottom = height - 1;
    if (useDelta) {
        // The bounds start inside out, so the first changed pixel sets all four, and a `right`
        // still at -1 means that none was found.
        left = width;
        top = height;
        right = -1;
        bottom = -1;
        for (int y = 0; y < height; ++y) {
            const uint8_t* now = pending.data() + size_t(y) * row;
            const uint8_t* before = shown.data() + size_t(y) * row;
            for (int x = 0; x < width; ++x)
                if (!similar(now + 4 * x, before + 4 * x)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        if (right < 0) // nothing changed: one transparent pixel carries the delay
            left = right = top = bottom = 0;
    }
    const int rectWidth = right - left + 1, rectHeight = bottom - top + 1;
    // Decides both what the palette counts and what is written as transparent. In a delta it reads
    // `shown`, so that must stay untouched until the indices are made.
    auto drawn = [&](int x, int y) {
        const uint8_t* p = pending.data() + size_t(y) * row + 4 * size_t(x);
        if (p[3] == 0)
            return false;
        return !(useDelta && similar(p, shown.data() + size_t(y) * row + 4 * size_t(x)));
    };

    std::optional<Palette> local;
    Palette* palette = nullptr;
    if (!dynamicPalette && globalPalette) {
        palette = &*globalPalette;
    } else {
        // 255 and not 256, to leave one index free for transparency. Skipped pixels are not
        // counted, so they take no palette entries from the drawn ones.
        ColourCounter counter(255);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (drawn(x, y)) {
                    const uint8_t* p = pending.data() + size_t(y) * row + 4 * size_t(x);
                    counter.add(p[2], p[1], p[0]);
                }
        if (dynamicPalette) {
            local = Palette::fromCounter(counter, 255);
            palette = &*local;
        } else {
            globalPalette = Palette::fromCounter(counter, 255);
            palette = &*globalPalette;
        }
    }
    // Has to come after the palette is chosen and before any frame block.
    if (!headerWritten && !writeHeader(dynamicPalette ? nullptr : palette))
        return false;

    const auto transparent = GifByteType(palette->colours().size()); // just past the colours
    const int amplitude = dither ? int(std::lround(ditherFactor * palette->step())) : 0;
    indices.resize(size_t(rectWidth) * size_t(rectHeight));
    for (int y = top; y <= bottom; ++y) {
        GifByteType* out = indices.data() + size_t(y - top) * size_t(rectWidth);
        for (int x = left; x <= right; ++x) {
            if (!drawn(x, y)) {
                out[x - left] = transparent;
                continue;
            }
            const uint8_t* p = pending.data() + size_t(y) * row + 4 * size_t(x);
            int r = p[2], g = p[1], b = p[0];
            if (amplitude) {
                // Centres the thresholds on zero: with an amplitude of 16 the offset runs from -7
                // to 7. Canvas coordinates pick the threshold, so the pattern stays in place when
                // the rectangle moves, and all channels shift alike.
                const int offset = (int(kBayer8[y & 7][x & 7]) * 2 - 63) * amplitude / 128;
                r = std::clamp(r + offset, 0, 255);
                g = std::clamp(g + offset, 0, 255);
                b = std::clamp(b + offset, 0, 255);
            }
            out[x - left] = palette->indexOf(uint8_t(r), uint8_t(g), uint8_t(b));
        }
    }

    // Covers the frames merged into this one: at 10 frames a second, frame 0 held until frame 4
    // gets 40.
    qint64 delay = centiseconds(endIndex) - centiseconds(pendingIndex);
    GraphicsControlBlock control{};
    control.DisposalMode = clearAfter ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The field has 16 bits, so a hold is cut at 655.35 seconds.
    control.DelayTime = int(std::clamp<qint64>(delay, 0, 65535));
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image after it, so it is written before the
    // descriptor.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR)
        return gifFail("A frame could not be written");

    ColorMapObject* map = dynamicPalette ? makeMap(*palette) : nullptr;
    bool ok = EGifPutImageDesc(gif, left, top, rectWidth, rectHeight, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    for (int y = 0; ok && y < rectHeight; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(rectWidth), rectWidth) !=
             GIF_ERROR;
    if (!ok)
        return gifFail("A frame could not be written");

    if (clearAfter) {
        // The viewer's canvas is empty after this disposal, so the next delta draws all of its
        // pixels that are not clear.
        std::fill(shown.begin(), shown.end(), 0);
    } else {
        // Similar pixels keep their old value so that drift adds up: a channel rising by 4 a frame
        // is skipped at 4 and drawn at 8.
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (!useDelta || drawn(x, y) || pending[size_t(y) * row + 4 * size_t(x) + 3] == 0)
                    std::memcpy(shown.data() + size_t(y) * row + 4 * size_t(x),
                                pending.data() + size_t(y) * row + 4 * size_t(x), 4);
    }
    canvasKnown = true;
    ++written;
    hasPending = false;
    return true;
}

bool GifloomWriter::writeFrame(const void* bytes, qint64 bytesPerRow) {
    if (!d->initialised || d->finalised || d->failed)
        return d->fail(QStringLiteral("The GIF writer is not ready for a frame"));
    const size_t row = d->rowBytes();
    // Longer rows are fine; the padding at their end is skipped.
    if (!bytes || bytesPerRow < qint64(row))
        return d->fail(QStringLiteral("A frame's rows are shorter than the GIF is wide"));
    const auto* source = static_cast<const uint8_t*>(bytes);
    // Counted before the merge test, so a merged frame still takes up its time.
    const qint64 index = d->frames++;
    if (d->hasPending) {
        // Starting from the setting means that nothing merges when skipping is off, while the scan
        // still looks for pixels that turn clear.
        bool same = d->skipSimilar;
        bool clears = false;
        for (int y = 0; y < d->height && (same || !clears); ++y) {
            const uint8_t* now = source + size_t(y) * size_t(bytesPerRow);
            const uint8_t* before = d->pending.data() + size_t(y) * row;
            for (int x = 0; x < d->width; ++x) {
                if (same && !similar(now + 4 * x, before + 4 * x))
                    same = false;
                if (now[4 * x + 3] == 0 && before[4 * x + 3] != 0)
                    clears = true;
            }
        }
        // `pending` keeps the first picture of the run, so later frames are measured against that
        // one and a slow change ends the merge in time.
        if (same)
            return true; // merged into the delay of the frame before
        if (!d->flush(index, clears))
            return false;
    }
    // Copies row by row to drop the padding; the caller's buffer is not needed after this call.
    for (int y = 0; y < d->height; ++y)
        std::memcpy(d->pending.data() + size_t(y) * row, source + size_t(y) * size_t(bytesPerRow),
                    row);
    // Steps through the alpha bytes. Kept until finalize, when the first frame's pixels are long
    // gone.
    if (index == 0)
        for (size_t at = 3; at < d->pending.size() && !d->firstHasClear; at += 4)
            d->firstHasClear = d->pending[at] == 0;
    d->hasPending = true;
    d->pendingIndex = index;
    return true;
}

bool GifloomWriter::finalize() {
    if (!d->initialised || d->finalised || d->failed)
        return d->fail(QStringLiteral("The GIF writer is not ready to finish"));
    // Set before the work starts, so a second finalize or a late writeFrame is refused even if
    // this one fails.
    d->finalised = true;
    if (!d->hasPending)
        return d->fail(QStringLiteral("A GIF needs at least one frame"));
    // Viewers draw a loop's first frame over what the last one left; where the first frame
    // is clear, that would show the last frame through it. The last frame then clears the
    // screen as it goes.
    if (!d->flush(d->frames, d->playback != 1 && d->firstHasClear))
        return false;
    int status = 0;
    const int closed = EGifCloseFile(d->gif, &status);
    // Dropped whatever the result, so the destructor does not close it again.
    d->gif = nullptr;
    if (closed == GIF_ERROR)
        return d->fail(QStringLiteral("The GIF file could not be finished: %1")
                           .arg(QString::fromLatin1(GifErrorString(status))));
    return true;
}
