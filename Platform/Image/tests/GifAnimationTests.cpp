#include "Platform/Core/Limits.h"
#include "Platform/Image/GifAnimation.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <gif_lib.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Platform::GifAnimation;

namespace {

// GIF files written here with giflib, record by record, so each case holds exactly the
// disposal, transparency and frame rectangles it is about.
struct FixtureFrame {
    QRect rect;
    int disposal = DISPOSE_DO_NOT;
    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<uint8_t> indices; // rect.width() × rect.height()
    int delay = 10;
};

int writeToBuffer(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// Palette: 0 black, 1 red, 2 green, 3 blue.
QByteArray writeGif(QSize screen, const std::vector<FixtureFrame>& frames) {
    QByteArray out;
    int status = 0;
    GifFileType* gif = EGifOpen(&out, writeToBuffer, &status);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screen.width(), screen.height(), 2, 0, map);
    GifFreeMapObject(map);
    for (const FixtureFrame& frame : frames) {
        GraphicsControlBlock control{};
        control.DisposalMode = frame.disposal;
        control.DelayTime = frame.delay;
        control.TransparentColor = frame.transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, frame.rect.x(), frame.rect.y(), frame.rect.width(),
                         frame.rect.height(), false, nullptr);
        std::vector<GifPixelType> pixels(frame.indices.begin(), frame.indices.end());
        for (int y = 0; y < frame.rect.height(); ++y)
            EGifPutLine(gif, pixels.data() + y * frame.rect.width(), frame.rect.width());
    }
    EGifCloseFile(gif, &status);
    return out;
}

FixtureFrame filled(QRect rect, uint8_t index, int disposal = DISPOSE_DO_NOT) {
    return FixtureFrame{rect, disposal, NO_TRANSPARENT_COLOR,
                        std::vector<uint8_t>(size_t(rect.width() * rect.height()), index)};
}

const QRgb kNone = 0, kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kBlack = qRgb(0, 0, 0);

// The four pixels of a 2 × 2 screen, row by row.
std::vector<QRgb> pixels(const QImage& image) {
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y));
    return out;
}

TEST(GifAnimation, FramesAreCompositedAsAViewerShowsThem) {
    // 2 × 2 screen. Frame 0: all red, kept. Frame 1: green at the top-left pixel only,
    // restored to the background after. Frame 2: blue top row with a transparent second pixel,
    // restored to the previous screen after. Frame 3: black at the bottom-right, partial.
    FixtureFrame withHole{QRect(0, 0, 2, 1), DISPOSE_PREVIOUS, 0, {3, 0}};
    const QByteArray data = writeGif(QSize(2, 2), {filled(QRect(0, 0, 2, 2), 1),
                                                   filled(QRect(0, 0, 1, 1), 2, DISPOSE_BACKGROUND),
                                                   withHole, filled(QRect(1, 1, 1, 1), 0)});
    Platform::Error error;
    auto animation = GifAnimation::fromData(data, &error);
    ASSERT_TRUE(animation) << error.message.toStdString();
    ASSERT_EQ(animation->frameCount(), 4);
    const std::vector<std::vector<QRgb>> expected{
        {kRed, kRed, kRed, kRed},
        {kGreen, kRed, kRed, kRed},
        {kBlue, kRed, kRed, kRed},    // frame 1's pixel cleared to nothing, then blue over it
        {kNone, kRed, kRed, kBlack}}; // frame 2 undone: the cleared pixel shows again
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixels(animation->frame(i)), expected[size_t(i)]) << "frame " << i;
    // Backwards and again, through the kept screens.
    for (int i = 3; i >= 0; --i)
        EXPECT_EQ(pixels(animation->frame(i)), expected[size_t(i)]) << "frame " << i << " again";
    EXPECT_EQ(animation->frameInfo(1).disposal, DISPOSE_BACKGROUND);
    EXPECT_EQ(animation->frameInfo(1).storedDelay, 0.1);
}

TEST(GifAnimation, RandomAccessOverManyFramesMatchesPlayingInOrderAndStaysBounded) {
    // 100 frames, each painting one moving pixel of a 10 × 10 screen and some disposing it.
    std::vector<FixtureFrame> frames{filled(QRect(0, 0, 10, 10), 3)};
    for (int i = 1; i < 100; ++i)
        frames.push_back(filled(QRect(i % 10, (i / 10) % 10, 1, 1), uint8_t(i % 3),
                                i % 7 == 0    ? DISPOSE_BACKGROUND
                                : i % 11 == 0 ? DISPOSE_PREVIOUS
                                              : DISPOSE_DO_NOT));
    const QByteArray data = writeGif(QSize(10, 10), frames);
    auto inOrder = GifAnimation::fromData(data, nullptr);
    ASSERT_TRUE(inOrder);
    std::vector<QImage> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(inOrder->frame(i).copy());
    auto scrubbed = GifAnimation::fromData(data, nullptr);
    std::mt19937 random(7);
    for (int n = 0; n < 300; ++n) {
        const int i = int(random() % 100);
        ASSERT_EQ(scrubbed->frame(i), expected[size_t(i)]) << "frame " << i;
        ASSERT_LE(scrubbed->cachedFrameCount(), GifAnimation::kCachedFrames);
    }
}

// A tiny file may declare a huge screen: the kept screens are bounded by their bytes, not
// only by their count, and frames asked for in any order still come out as played in order.
TEST(GifAnimation, AHugeScreenKeepsNoMoreScreensThanTheirBytesAllow) {
    std::vector<FixtureFrame> frames;
    for (int i = 0; i < 40; ++i)
        frames.push_back(filled(QRect(i, i, 1, 1), uint8_t(1 + i % 3)));
    const QByteArray data = writeGif(QSize(2048, 2048), frames);
    ASSERT_LT(data.size(), 4096);
    auto animation = GifAnimation::fromData(data, nullptr);
    ASSERT_TRUE(animation);
    const qint64 screenBytes = 2048LL * 2048 * 4;
    for (int i = 0; i < animation->frameCount(); ++i) {
        const QImage frame = animation->frame(i);
        ASSERT_FALSE(frame.isNull());
        ASSERT_EQ(frame.pixel(i, i), (std::vector<QRgb>{kRed, kGreen, kBlue})[size_t(i % 3)]);
        ASSERT_LE(animation->cachedBytes(), std::max(GifAnimation::kCachedBytes, screenBytes))
            << "frame " << i;
    }
    // Backwards, each from the nearest kept screen: every earlier pixel is still there.
    for (int i = animation->frameCount() - 1; i >= 0; i -= 7) {
        const QImage frame = animation->frame(i);
        for (int j = 0; j <= i; ++j)
            ASSERT_EQ(frame.pixel(j, j), (std::vector<QRgb>{kRed, kGreen, kBlue})[size_t(j % 3)])
                << "frame " << i << ", pixel of frame " << j;
        ASSERT_EQ(frame.pixel(i + 1, i + 1), kNone);
        ASSERT_LE(animation->cachedBytes(), GifAnimation::kCachedBytes);
    }
}

TEST(GifAnimation, DamagedFilesAreRefusedWithAReasonAndCutFilesKeepWholeFrames) {
    const QByteArray good =
        writeGif(QSize(2, 2), {filled(QRect(0, 0, 2, 2), 1), filled(QRect(0, 0, 2, 2), 2)});
    QByteArray noFrames = writeGif(QSize(2, 2), {});
    QByteArray noSize = good;
    noSize[6] = 0; // screen width 0
    noSize[7] = 0;
    struct Case {
        const char* name;
        QByteArray data;
    };
    for (const Case& c : {Case{"empty", QByteArray()}, Case{"not a GIF", QByteArray("hello world")},
                          Case{"no frames", noFrames}, Case{"no size", noSize},
                          Case{"header only", good.left(20)}}) {
        SCOPED_TRACE(c.name);
        Platform::Error error;
        EXPECT_FALSE(GifAnimation::fromData(c.data, &error));
        EXPECT_FALSE(error.message.isEmpty());
    }
    // Cut inside the second frame: the first still plays.
    Platform::Error error;
    auto cut = GifAnimation::fromData(good.left(good.size() - 4), &error);
    ASSERT_TRUE(cut) << error.message.toStdString();
    EXPECT_EQ(cut->frameCount(), 1);
    EXPECT_EQ(pixels(cut->frame(0)), (std::vector<QRgb>(4, kRed)));
    EXPECT_TRUE(cut->frame(1).isNull());
    EXPECT_TRUE(cut->frame(-1).isNull());
}

// Opened from a path, a GIF is read only when it is a regular file within the picture bound.
TEST(GifAnimation, OpeningRefusesWhatIsNoRegularFileOrTooLargeUnread) {
    TestSupport::TemporaryFolder folder;
    TestSupport::OddFiles odd(folder.path(), QStringLiteral("shot.gif"),
                              Platform::Limits::kMaxImageFileBytes + 1);
    for (const auto& file : odd.files()) {
        SCOPED_TRACE(file.kind);
        Platform::Error error;
        EXPECT_FALSE(GifAnimation::open(file.path, &error));
        EXPECT_TRUE(error.message.startsWith(QStringLiteral("The GIF file could not be read")))
            << error.message.toStdString();
    }
    EXPECT_FALSE(odd.fifoWasReleased()) << "the open waited in the FIFO";

    const QString good = folder.file(QStringLiteral("good.gif"));
    TestSupport::writeFile(good, writeGif(QSize(2, 2), {filled(QRect(0, 0, 2, 2), 1)}));
    auto animation = GifAnimation::open(good, nullptr);
    ASSERT_TRUE(animation);
    EXPECT_EQ(pixels(animation->frame(0)), (std::vector<QRgb>(4, kRed)));
}

} // namespace
