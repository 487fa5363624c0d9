#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/Limits.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QFile>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes a small GIF: `delays` holds each frame's delay in hundredths of a second (a negative
// one writes the frame without a graphic control extension); a loop count writes the
// application extension.
void writeGIF(const QString& path, const std::vector<int>& delays,
              std::optional<int> loopCount = std::nullopt) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 4, 1, 0, map), GIF_OK);
    if (loopCount) {
        ASSERT_EQ(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), GIF_OK);
        ASSERT_EQ(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), GIF_OK);
        const unsigned char loop[3] = {1, static_cast<unsigned char>(*loopCount & 0xff),
                                       static_cast<unsigned char>(*loopCount >> 8)};
        ASSERT_EQ(EGifPutExtensionBlock(gif, 3, loop), GIF_OK);
        ASSERT_EQ(EGifPutExtensionTrailer(gif), GIF_OK);
    }
    for (size_t frame = 0; frame < delays.size(); ++frame) {
        if (delays[frame] >= 0) {
            const unsigned char control[4] = {0, static_cast<unsigned char>(delays[frame] & 0xff),
                                              static_cast<unsigned char>(delays[frame] >> 8), 0};
            ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), GIF_OK);
        }
        ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr), GIF_OK);
        for (int row = 0; row < 4; ++row) {
            GifPixelType line[4] = {static_cast<GifPixelType>(frame & 1), 1, 0,
                                    static_cast<GifPixelType>(row & 1)};
            ASSERT_EQ(EGifPutLine(gif, line, 4), GIF_OK);
        }
    }
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

} // namespace

TEST(GIFAdditions, FrameCountsLoopsAndDurations) {
    TestSupport::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::vector<int> delays;
        std::optional<int> loop;
        bool animated;
        qint64 seconds;
        std::optional<int> loopCount;
    } cases[] = {
        {"still.gif", {50}, std::nullopt, false, 0, std::nullopt},
        {"three.gif", {50, 50, 50}, 0, true, 1, 0},   // 1.5 s, truncated
        {"long.gif", {250, 250, 100}, 3, true, 6, 3}, // 6.0 s
        {"unstamped.gif", {-1, 120, -1}, std::nullopt, true, 1, std::nullopt},
        {"tiny.gif", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, true, 0, 0}, // 0.1 s in all
    };
    for (const Case& c : cases) {
        const QString path = folder.file(QString::fromUtf8(c.name));
        writeGIF(path, c.delays, c.loop);
        EXPECT_EQ(GIFAdditions::isAnimatedGIFByReadingFile(path), c.animated) << c.name;
        EXPECT_EQ(GIFAdditions::gifDurationInSeconds(path), c.seconds) << c.name;
        EXPECT_EQ(GIFAdditions::gifLoopCount(path), c.loopCount) << c.name;
        EXPECT_EQ(GIFAdditions::isLoopingGIF(path), c.loopCount == 0) << c.name;
    }
    // Through the duration text.
    EXPECT_EQ(VistrelHelpers::stringDurationForVideoURL(folder.file("long.gif")), "00:06");
}

TEST(GIFAdditions, AnimatedAnswerIsCachedOnTheFile) {
    TestSupport::TemporaryFolder folder;
    const QString still = folder.file("a.gif");
    writeGIF(still, {10});
    EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(still), std::nullopt);
    EXPECT_FALSE(GIFAdditions::isAnimatedGIF(still));
    EXPECT_EQ(Platform::ExtendedAttributes::string(still, "com.Vistrel.isAnimatedGIF"), "no");

    // The second call reads the attribute, not the file.
    GIFAdditions::setIsAnimatedGIFMetadata(still, true);
    EXPECT_TRUE(GIFAdditions::isAnimatedGIF(still));

    // Any other text is no cache: the file is read again and the answer stored.
    Platform::ExtendedAttributes::setString(still, "com.Vistrel.isAnimatedGIF", "maybe");
    EXPECT_FALSE(GIFAdditions::isAnimatedGIF(still));
    EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(still), false);

    // Only the lower-case extension counts, and then nothing is cached.
    const QString upper = folder.file("b.GIF");
    writeGIF(upper, {10, 10});
    EXPECT_FALSE(GIFAdditions::isAnimatedGIF(upper));
    EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(upper), std::nullopt);
    EXPECT_TRUE(GIFAdditions::isAnimatedGIFByReadingFile(upper));
}

TEST(GIFAdditions, DamagedAndMissingFiles) {
    TestSupport::TemporaryFolder folder;
    EXPECT_FALSE(GIFAdditions::isAnimatedGIF(folder.file("missing.gif")));
    EXPECT_EQ(GIFAdditions::gifDurationInSeconds(folder.file("missing.gif")), 0);

    TestSupport::writeFile(folder.file("text.gif"), "GIF89a but not really");
    EXPECT_FALSE(GIFAdditions::isAnimatedGIFByReadingFile(folder.file("text.gif")));
    EXPECT_EQ(GIFAdditions::gifDurationInSeconds(folder.file("text.gif")), 0);
    EXPECT_EQ(GIFAdditions::gifLoopCount(folder.file("text.gif")), std::nullopt);

    // Cut in the middle of its second frame: what was read before the damage counts.
    const QString whole = folder.file("whole.gif");
    writeGIF(whole, {100, 100, 100});
    QByteArray bytes = TestSupport::readFile(whole);
    const QString cut = folder.file("cut.gif");
    TestSupport::writeFile(cut, bytes.left(bytes.size() * 2 / 3));
    EXPECT_LE(GIFAdditions::gifDurationInSeconds(cut), 3);
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        TestSupport::writeFile(cut, bytes.left(length));
        GIFAdditions::gifDurationInSeconds(cut);
        GIFAdditions::isAnimatedGIFByReadingFile(cut);
    }
}

// A FIFO, a device, a file past the picture bound or a folder named "shot.gif" is looked
// into no further than its kind and size: no answer waits on it, none is cached for it.
TEST(GIFAdditions, WhatIsNoRegularFileOrTooLargeIsNoAnimationAndLeavesNoAnswer) {
    TestSupport::TemporaryFolder folder;
    TestSupport::OddFiles odd(folder.path(), QStringLiteral("shot.gif"),
                              Platform::Limits::kMaxImageFileBytes + 1);
    for (const auto& file : odd.files()) {
        SCOPED_TRACE(file.kind);
        EXPECT_FALSE(GIFAdditions::isAnimatedGIF(file.path));
        EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(file.path), std::nullopt);
        EXPECT_EQ(GIFAdditions::gifLoopCount(file.path), std::nullopt);
        EXPECT_EQ(GIFAdditions::gifDurationInSeconds(file.path), 0);
    }
    EXPECT_FALSE(odd.fifoWasReleased()) << "a GIF scan waited in the FIFO";
}
