/*
 * Tests the GIF writer by writing small synthetic clips to a temporary folder and reading them
 * back. patternFrame makes the input, writeFrames takes a writer from init to finalize, decode
 * plays the file onto a canvas as a viewer would, and maxDifference compares that canvas with the
 * input. The tests then look at delays, loop count, comment, disposal and frame sizes as well as
 * pixels. The last two use ffprobe and ffmpeg as independent readers, and are skipped where those
 * are not installed.
 */
#include "Libraries/Gifloom/GifloomWriter.h"

#include <gif_lib.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// What a file holds as a viewer sees it, decoded and composited here with giflib alone.
struct Decoded {
    int width = 0, height = 0;
    // Whole canvases, taken after a frame is drawn and before its disposal, so a delta frame can
    // be compared with a full input frame.
    std::vector<std::vector<uint8_t>> frames; // RGBA, alpha 0 where nothing is drawn
    std::vector<int> delays;                  // centiseconds
    // Stays empty when the file has no loop block, which differs from a stored 0.
    std::optional<int> loopCount;
    std::vector<std::string> comments;
    std::vector<int> disposals;
    // The pixels in the frame's own rectangle, which shows whether a delta was cropped.
    std::vector<int> frameAreas;
};

// giflib hands the blocks before a frame to that frame, those after the last to the file.
void readExtensions(const ExtensionBlock* blocks, int count, Decoded& out) {
    for (int e = 0; e < count; ++e) {
        const ExtensionBlock& block = blocks[e];
        // giflib stores the loop block as two entries, the 11-byte name and then its data, so the
        // entry after the name must exist before it is read. Byte 0 of the data is skipped; 1, 4,
        // 0 gives a count of 4.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < count &&
            blocks[e + 1].ByteCount >= 3)
            out.loopCount = blocks[e + 1].Bytes[1] | blocks[e + 1].Bytes[2] << 8;
        // Continued sub-blocks carry another function code, so just the first 255 bytes of a
        // comment land here; the comment the tests write is shorter.
        if (block.Function == COMMENT_EXT_FUNC_CODE)
            out.comments.emplace_back(reinterpret_cast<const char*>(block.Bytes),
                                      size_t(block.ByteCount));
    }
}

// A file that cannot be read gives an empty result, with no frames, and the callers' checks on the
// number of frames or delays then fail.
Decoded decode(const QString& path) {
    Decoded out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return out;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    // Starts clear, as RGBA with alpha 0, and is carried from frame to frame.
    std::vector<uint8_t> canvas(size_t(out.width) * out.height * 4, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // -1 matches no pixel index, so a frame without a control block is drawn in full.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        readExtensions(image.ExtensionBlocks, image.ExtensionBlockCount, out);
        // A frame's own map wins over the global one, so the same code reads files of both palette
        // modes.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = image.ImageDesc;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                // Leaves what earlier frames drew, which is how unchanged pixels of a delta show
                // through.
                if (index == control.TransparentColor)
                    continue;
                // The raster covers just the frame's rectangle, so its position has to be added to
                // find the place on the canvas.
                uint8_t* p = canvas.data() + (size_t(desc.Top + y) * out.width + desc.Left + x) * 4;
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
                p[3] = 255;
            }
        out.frames.push_back(canvas);
        out.delays.push_back(control.DelayTime);
        out.disposals.push_back(control.DisposalMode);
        out.frameAreas.push_back(desc.Width * desc.Height);
        // Applied after the snapshot, as a viewer does it once the delay has passed, and to the
        // frame's rectangle alone.
        if (control.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < desc.Height; ++y)
                std::memset(canvas.data() + (size_t(desc.Top + y) * out.width + desc.Left) * 4, 0,
                            size_t(desc.Width) * 4);
    }
    // Picks up blocks that follow the last image.
    readExtensions(gif->ExtensionBlocks, gif->ExtensionBlockCount, out);
    DGifCloseFile(gif, &error);
    return out;
}

// A BGRA frame: a gradient background, and a square that moves with the frame number.
std::vector<uint8_t> patternFrame(int width, int height, int frame, int square = 8) {
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bgra.data() + (size_t(y) * width + x) * 4;
            // The square moves 2 pixels a frame, and what falls outside the picture is simply not
            // drawn. At frame 19 it covers columns 38 to 45, still inside a 48-pixel picture.
            const bool inSquare =
                x >= frame * 2 && x < frame * 2 + square && y >= 4 && y < 4 + square;
            // Blue follows the row and green the column, so background pixels all differ. In the
            // largest picture used, 64 × 24, they reach 109 and 186 and do not wrap.
            p[0] = inSquare ? 20 : uint8_t(40 + 3 * y);  // blue
            p[1] = inSquare ? 200 : uint8_t(60 + 2 * x); // green
            p[2] = inSquare ? 230 : uint8_t(90);         // red
            p[3] = 255;
        }
    return bgra;
}

// Both pictures must have the same size. The input is BGRA and the decoded one RGBA, so red and
// blue are read from swapped places.
int maxDifference(const std::vector<uint8_t>& bgra, const std::vector<uint8_t>& rgba) {
    int worst = 0;
    for (size_t i = 0; i < bgra.size(); i += 4) {
        if (bgra[i + 3] == 0) {
            // A pixel that went in clear must come back clear; otherwise it counts as 255, above
            // any limit the tests set. Its colour bytes do not matter.
            worst = std::max(worst, rgba[i + 3] == 0 ? 0 : 255);
            continue;
        }
        worst = std::max({worst, std::abs(bgra[i + 2] - rgba[i]),
                          std::abs(bgra[i + 1] - rgba[i + 1]), std::abs(bgra[i] - rgba[i + 2])});
    }
    return worst;
}

// fps comes first so that WriterSettings{10} sets the rate and leaves the rest at these defaults.
struct WriterSettings {
    double fps = 10;
    int playback = 0;
    bool delta = true, dither = false, dynamic = true, skipSimilar = true;
};

// After the first failure the remaining calls are skipped, and the error text is the writer's
// first reason. On success finalize has closed the file, so it can be decoded at once.
bool writeFrames(const QString& path, int width, int height,
                 const std::vector<std::vector<uint8_t>>& frames, const WriterSettings& setup,
                 QString* error = nullptr) {
    GifloomWriter writer;
    // init has to come first in the chain, because the setters answer false before it.
    bool ok =
        writer.init(path, QSizeF(width, height), 4, setup.fps, setup.skipSimilar, setup.playback) &&
        writer.setUseDeltaFrames(setup.delta) && writer.setUseDithering(setup.dither) &&
        writer.setDitheringFactor(0.3) && writer.setUseDynamicPalette(setup.dynamic) &&
        writer.setComment(QStringLiteral("Created with Korvane Vistrel for Mac"));
    // The rows are packed, so the stride is exactly 4 bytes a pixel.
    for (const auto& frame : frames)
        ok = ok && writer.writeFrame(frame.data(), width * 4);
    ok = ok && writer.finalize();
    if (error)
        *error = writer.lastError();
    return ok;
}

TEST(GifloomWriter, DelaysCarryTheRoundingSoEveryRateKeepsItsLength) {
    QTemporaryDir dir;
    // Each frame differs, so none is merged: the delays alone keep the length.
    for (const int fps : {15, 24, 30, 7}) {
        SCOPED_TRACE(fps);
        std::vector<std::vector<uint8_t>> frames;
        // The pattern restarts after 20 frames to keep the square inside the picture; frame 19 and
        // frame 0 differ as well, so no pair merges.
        for (int i = 0; i < fps * 2; ++i) // two seconds
            frames.push_back(patternFrame(48, 16, i % 20));
        const QString path = dir.filePath(QStringLiteral("rate%1.gif").arg(fps));
        ASSERT_TRUE(writeFrames(path, 48, 16, frames, WriterSettings{double(fps)}));
        const Decoded decoded = decode(path);
        ASSERT_EQ(decoded.frames.size(), frames.size());
        int total = 0;
        for (const int delay : decoded.delays) {
            total += delay;
            // Single delays may vary by rounding: at 7 frames a second the exact 14.29 becomes 14
            // or 15.
            EXPECT_LE(std::abs(delay - 100.0 / fps), 1.0);
        }
        // Rounding each delay by itself would fail here: 24 frames a second would give 48 times 4,
        // or 192, and 30 would give 60 times 3, or 180.
        EXPECT_EQ(total, 200);
    }
}

TEST(GifloomWriter, SimilarFramesMergeIntoTheDelayBefore) {
    QTemporaryDir dir;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(patternFrame(32, 16, i < 4 ? 0 : 1)); // four alike, then two alike
    // Byte 100 is the blue of pixel 25. A change of 2 is within the writer's tolerance of 6.
    frames[2][100] += 2;                                       // decoder noise stays the same frame
    const QString path = dir.filePath(QStringLiteral("merged.gif"));
    ASSERT_TRUE(writeFrames(path, 32, 16, frames, WriterSettings{10}));
    const Decoded decoded = decode(path);
    // At 10 frames a second a frame lasts 10 centiseconds, so runs of four and two become 40 and
    // 20.
    ASSERT_EQ(decoded.delays, (std::vector<int>{40, 20}));

    const QString kept = dir.filePath(QStringLiteral("kept.gif"));
    WriterSettings noSkip{10};
    noSkip.skipSimilar = false;
    ASSERT_TRUE(writeFrames(kept, 32, 16, frames, noSkip));
    // Six delays of 10: without skipping, even a frame that changes nothing is written with its
    // own delay.
    EXPECT_EQ(decode(kept).delays, (std::vector<int>(6, 10)));
}

TEST(GifloomWriter, ThePlayCountBecomesTheLoopBlockAndTheCommentIsStored) {
    QTemporaryDir dir;
    const std::vector<std::vector<uint8_t>> frames{patternFrame(16, 16, 0),
                                                   patternFrame(16, 16, 1)};
    struct Case {
        int playback;
        std::optional<int> loopCount;
    };
    // One play has no loop block at all, n plays store n - 1, and 0 stands for endless. Comparing
    // optionals tells a missing block from a stored 0.
    for (const Case& c : {Case{1, std::nullopt}, Case{2, 1}, Case{5, 4}, Case{0, 0}}) {
        SCOPED_TRACE(c.playback);
        WriterSettings setup{10};
        setup.playback = c.playback;
        const QString path = dir.filePath(QStringLiteral("loops%1.gif").arg(c.playback));
        ASSERT_TRUE(writeFrames(path, 16, 16, frames, setup));
        const Decoded decoded = decode(path);
        EXPECT_EQ(decoded.loopCount, c.loopCount);
        EXPECT_EQ(decoded.comments,
                  std::vector<std::string>{"Created with Korvane Vistrel for Mac"});
    }
}

TEST(GifloomWriter, DeltaFramesHoldOnlyTheChangeAndStillShowEveryFrame) {
    QTemporaryDir dir;
    std::vector<std::vector<uint8_t>> frames;
    // Frames 1 to 7 each uncover background that the frame before had hidden, so stale pixels
    // would show up in the comparison.
    for (int i = 0; i < 8; ++i)
        frames.push_back(patternFrame(64, 24, i));
    struct Case {
        const char* name;
        WriterSettings setup;
    };
    // With one palette from frame 0, background colours that its square covered have to be matched
    // to their nearest entries.
    WriterSettings globalPalette{10};
    globalPalette.dynamic = false;
    WriterSettings dithered{10};
    dithered.dither = true;
    WriterSettings full{10};
    full.delta = false;
    for (const Case& c : {Case{"delta", WriterSettings{10}}, Case{"global", globalPalette},
                          Case{"dither", dithered}, Case{"full", full}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".gif"));
        ASSERT_TRUE(writeFrames(path, 64, 24, frames, c.setup));
        const Decoded decoded = decode(path);
        ASSERT_EQ(decoded.frames.size(), frames.size());
        // The gradient has more colours than a palette holds: the median cut keeps them close.
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_LE(maxDifference(frames[i], decoded.frames[i]), c.setup.dither ? 24 : 16) << i;
        // Starts at 1, as the first frame is written whole in either mode.
        for (size_t i = 1; i < frames.size(); ++i)
            if (c.setup.delta)
                EXPECT_LE(decoded.frameAreas[i], 10 * 8)
                    << "frame " << i << " should hold the moved square only";
            else
                EXPECT_EQ(decoded.frameAreas[i], 64 * 24);
    }
}

TEST(GifloomWriter, ClearPixelsBecomeTransparentAlsoAfterOpaqueOnes) {
    QTemporaryDir dir;
    // Opaque, then a frame whose right half is clear (alpha 0), then a fade to zero bytes.
    std::vector<std::vector<uint8_t>> frames{patternFrame(32, 8, 0), patternFrame(32, 8, 0),
                                             std::vector<uint8_t>(32 * 8 * 4, 0)};
    // Clears columns 16 to 31. A delta cannot turn a drawn pixel clear, so the frame before has to
    // be written whole and disposed to the background.
    for (int y = 0; y < 8; ++y)
        std::memset(frames[1].data() + (y * 32 + 16) * 4, 0, 16 * 4);
    const QString path = dir.filePath(QStringLiteral("clear.gif"));
    ASSERT_TRUE(writeFrames(path, 32, 8, frames, WriterSettings{10}));
    const Decoded decoded = decode(path);
    // The last frame draws no pixel at all and must still be in the file as a frame of its own.
    ASSERT_EQ(decoded.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LE(maxDifference(frames[i], decoded.frames[i]), 16) << i;

    // A looping GIF whose first frame is partly clear: the last frame clears the whole screen,
    // so the next loop's first frame shows clear there, not the last frame. Played once, or
    // with an opaque first frame, the last frame stays as it is.
    struct Case {
        const char* name;
        int playback;
        bool clearFirst;
        bool lastClears;
    };
    // The cases turn off one condition at a time, since the final clearing needs both a loop and a
    // first frame with clear pixels.
    for (const Case& c :
         {Case{"loops, clear first", 0, true, true}, Case{"once, clear first", 1, true, false},
          Case{"loops, opaque first", 0, false, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> looped{patternFrame(32, 8, 0), patternFrame(32, 8, 3),
                                                 patternFrame(32, 8, 6)};
        // Clears the 8 leftmost columns, which include the whole square of frame 0.
        if (c.clearFirst)
            for (int y = 0; y < 8; ++y)
                std::memset(looped[0].data() + (y * 32) * 4, 0, 8 * 4);
        WriterSettings setup{10};
        setup.playback = c.playback;
        // Each case overwrites the file of the one before, after that has been decoded.
        const QString loopPath = dir.filePath(QStringLiteral("loop.gif"));
        ASSERT_TRUE(writeFrames(loopPath, 32, 8, looped, setup));
        const Decoded loop = decode(loopPath);
        ASSERT_EQ(loop.frames.size(), 3u);
        // Both parts matter: the disposal clears no more than the frame's rectangle, so the last
        // frame must also span the whole picture.
        EXPECT_EQ(loop.disposals.back() == DISPOSE_BACKGROUND && loop.frameAreas.back() == 32 * 8,
                  c.lastClears);
        // The extra clearing may not change what any frame shows during its own delay.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_LE(maxDifference(looped[i], loop.frames[i]), 16) << i;
    }
}

TEST(GifloomWriter, BadSetUpAndMisuseFailWithAReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.gif"));
    struct Case {
        const char* name;
        QSizeF size;
        int bytesPerPixel;
        double fps;
        int playback;
        QString path;
    };
    // Each case breaks one rule: 0.5 truncates to a width of 0, 70000 is above the 65535 limit,
    // and the last path lies in a folder that was never made.
    for (const Case& c : {Case{"empty", QSizeF(0.5, 10), 4, 10, 0, path},
                          Case{"huge", QSizeF(70000, 10), 4, 10, 0, path},
                          Case{"3 bytes", QSizeF(10, 10), 3, 10, 0, path},
                          Case{"no rate", QSizeF(10, 10), 4, 0, 0, path},
                          Case{"negative loops", QSizeF(10, 10), 4, 10, -1, path},
                          Case{"unwritable", QSizeF(10, 10), 4, 10, 0,
                               dir.filePath(QStringLiteral("none/x.gif"))}}) {
        SCOPED_TRACE(c.name);
        GifloomWriter writer;
        EXPECT_FALSE(writer.init(c.path, c.size, c.bytesPerPixel, c.fps, true, c.playback));
        EXPECT_FALSE(writer.lastError().isEmpty());
        const auto frame = patternFrame(10, 10, 0);
        // The frame itself is valid, so the refusal can only come from the failed init.
        EXPECT_FALSE(writer.writeFrame(frame.data(), 40));
        EXPECT_FALSE(writer.finalize());
    }
    GifloomWriter writer;
    ASSERT_TRUE(writer.init(path, QSizeF(10.9, 10.2), 4, 10, true, 0)); // truncated to 10 × 10
    const auto frame = patternFrame(10, 10, 0);
    // 36 bytes hold 9 pixels, one fewer than the truncated width of 10 needs.
    EXPECT_FALSE(writer.writeFrame(frame.data(), 36)) << "rows shorter than the width";
    // The same frame with the right row length is refused too, because the writer stays failed.
    EXPECT_FALSE(writer.writeFrame(frame.data(), 40)) << "a failure is final";
    GifloomWriter empty;
    ASSERT_TRUE(
        empty.init(dir.filePath(QStringLiteral("empty.gif")), QSizeF(4, 4), 4, 10, true, 0));
    // Nothing has been flushed at this point, so the file does not even have a header yet.
    EXPECT_FALSE(empty.finalize()) << "a GIF without frames";
}

// The file is a standard GIF for other readers too: ffmpeg decodes the same frames and length.
TEST(GifloomWriter, FfmpegReadsTheSameFramesAndLength) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    QTemporaryDir dir;
    std::vector<std::vector<uint8_t>> frames;
    // 24 frames at 24 a second make exactly one second, though a single delay is 4 or 5
    // centiseconds.
    for (int i = 0; i < 24; ++i)
        frames.push_back(patternFrame(48, 16, i % 20));
    const QString path = dir.filePath(QStringLiteral("probe.gif"));
    ASSERT_TRUE(writeFrames(path, 48, 16, frames, WriterSettings{24}));
    QProcess probe;
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=nb_read_frames,width,height:format=duration"),
                          QStringLiteral("-of"), QStringLiteral("default=nw=1"), path});
    // Waits up to a minute, and has to finish before the output is read.
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString text = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("width=48"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("nb_read_frames=24"))) << text.toStdString();
    // Matches the start of the number, so it does not depend on how many decimals are printed.
    EXPECT_TRUE(text.contains(QStringLiteral("duration=1.0"))) << text.toStdString();
}

// What ffmpeg's own decoder shows: every frame matches what went in within a tolerance,
// exactly for a frame of few colours, within the dither for a gradient of many.
TEST(GifloomWriter, FfmpegDecodesTheFramesThatWentIn) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    constexpr int kWidth = 64, kHeight = 48;
    // A smooth gradient (thousands of colours) under a moving square, so frames differ.
    auto gradientFrame = [](int frame) {
        std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = bgra.data() + (size_t(y) * kWidth + x) * 4;
                // Moves 3 pixels a frame and ends at columns 33 to 42 in frame 11, so it is always
                // fully visible.
                const bool inSquare = x >= frame * 3 && x < frame * 3 + 10 && y >= 10 && y < 20;
                // Blue and green reach 252 and 235 and red falls to 82, so no channel wraps.
                // Column and row set the colour, which makes all the background colours different.
                p[0] = inSquare ? 0 : uint8_t(x * 4);
                p[1] = inSquare ? 255 : uint8_t(y * 5);
                p[2] = inSquare ? 0 : uint8_t(255 - x * 2 - y);
                p[3] = 255;
            }
        return bgra;
    };
    // Four flat quarters under the same square: a handful of colours.
    auto quartersFrame = [&](int frame) {
        std::vector<uint8_t> bgra = gradientFrame(frame);
        for (size_t p = 0; p < bgra.size(); p += 4) {
            const int x = int(p / 4) % kWidth, y = int(p / 4) / kWidth;
            // Finds the square by its colour. The gradient's green stops at 235, so no background
            // pixel is taken for it.
            if (bgra[p + 1] == 255 && bgra[p] == 0)
                continue; // the square
            // Two blues and two greens give four quarters, five colours with the square, which is
            // few enough for an exact palette.
            bgra[p] = y < kHeight / 2 ? 40 : 200;
            bgra[p + 1] = x < kWidth / 2 ? 60 : 180;
            bgra[p + 2] = 90;
        }
        return bgra;
    };
    struct Case {
        const char* name;
        bool many, dither;
        int worst;        // the largest channel difference allowed
        double meanLimit; // the mean over all channels
    };
    // Few colours must come back unchanged, hence limits of 0. The gradient needs far more colours
    // than a palette holds, so it gets a limit for the worst pixel and a tighter one for the mean.
    for (const Case& c : {Case{"few colours", false, false, 0, 0.0},
                          Case{"many colours, dithered", true, true, 24, 5.0},
                          Case{"many colours", true, false, 24, 5.0}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 0; i < 12; ++i)
            frames.push_back(c.many ? gradientFrame(i) : quartersFrame(i));
        WriterSettings setup{12};
        setup.dither = c.dither;
        const QString path = dir.filePath(QStringLiteral("round.gif"));
        ASSERT_TRUE(writeFrames(path, kWidth, kHeight, frames, setup));
        QProcess ffmpeg;
        // passthrough keeps the frames as decoded, with none repeated or dropped to even out the
        // rate, and rawvideo writes them to standard output back to back without headers.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-loglevel", "error", "-i", path, "-fps_mode", "passthrough",
                      "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        const QByteArray raw = ffmpeg.readAllStandardOutput();
        const size_t frameBytes = size_t(kWidth) * kHeight * 4;
        // Stops here on a wrong frame count, as the loop below computes its offsets from the
        // expected size.
        ASSERT_EQ(size_t(raw.size()), frameBytes * frames.size())
            << ffmpeg.readAllStandardError().toStdString();
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto* rgba = reinterpret_cast<const uint8_t*>(raw.constData()) + i * frameBytes;
            int worst = 0;
            double sum = 0;
            for (size_t p = 0; p < frameBytes; p += 4)
                for (int channel = 0; channel < 3; ++channel) {
                    // Turns the input's BGRA round to match RGBA: channel 0 reads byte 2, red, and
                    // channel 2 reads byte 0, blue. Alpha is not compared.
                    const int difference =
                        std::abs(int(frames[i][p + 2 - channel]) - int(rgba[p + channel]));
                    worst = std::max(worst, difference);
                    sum += difference;
                }
            EXPECT_LE(worst, c.worst) << "frame " << i;
            // The sum covers three channels of 3072 pixels, so it is divided by 9216. The mean
            // catches a slight shift of the whole picture that the worst-pixel limit would let
            // through.
            EXPECT_LE(sum / (frameBytes / 4 * 3), c.meanLimit) << "frame " << i;
        }
    }
}

} // namespace
