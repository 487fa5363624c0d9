/*
 * Checks how the delays of a GIF become frame durations, a timing map, a total length, a
 * placeholder composition and painted frames. `writeGif` makes the input files and gives each
 * frame a hue derived from its index, which lets a painted picture be traced back to its frame.
 * Lengths are compared in whole units of 1/30000 s where they must be exact. The placeholder movie
 * path is set on the class and not on an object, so the tests that set it clear it at their end.
 */
#include "QuorbitEditor/Video/GIFUtil.h"

#include "Platform/Image/GifWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using Platform::Media::MediaTime;

namespace {

// Frame i gets hue i × 60, modulo 360: 0, 60 and 120 for the first three, and frame 6 is back at
// 0, so a colour tells at most six frames apart. A `nullopt` delay means none is given, which is
// not the same as a delay of 0.
QString writeGif(const QTemporaryDir& dir, const QString& name,
                 const std::vector<std::optional<double>>& delays, QSize size = QSize(4, 2)) {
    QVector<Platform::GifWriter::Frame> frames;
    for (size_t i = 0; i < delays.size(); ++i) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(int(i * 60) % 360, 255, 255));
        frames.push_back({image, delays[i]});
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Platform::GifWriter::write(frames, 0, false));
    return path;
}

TEST(GIFUtil, FrameDurationsFollowTheDelaysWithTheShortOnesSlowed) {
    // Every row with a clamped delay expects that value, so 0.02 stays 0.02 while 0.01 becomes
    // 0.1. With neither delay known the answer is 0.1.
    struct Case {
        std::optional<double> unclamped, clamped;
        double duration;
    };
    for (const Case& c : {Case{0.1, 0.1, 0.1}, Case{0.02, 0.02, 0.02}, Case{0, 0.1, 0.1},
                          Case{0.01, 0.1, 0.1}, Case{std::nullopt, std::nullopt, 0.1},
                          Case{0.005, 0.1, 0.1}, Case{std::nullopt, 0.5, 0.5}})
        EXPECT_DOUBLE_EQ(GIFUtil::frameDuration(c.unclamped, c.clamped), c.duration);

    // The same read from a file, including a frame with no delay stored at all.
    QTemporaryDir dir;
    const QString path =
        writeGif(dir, QStringLiteral("delays.gif"), {0.1, 0.02, 0.0, 0.01, std::nullopt});
    auto source = Platform::GifAnimation::open(path, nullptr);
    ASSERT_TRUE(source);
    const std::vector<double> expected{0.1, 0.02, 0.1, 0.1, 0.1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(GIFUtil::calcFrameDurationForIndex(i, *source), expected[size_t(i)], 1e-9) << i;
}

TEST(GIFUtil, TheTimingMapGivesEachTimeItsFrame) {
    QTemporaryDir dir;
    auto source = Platform::GifAnimation::open(
        writeGif(dir, QStringLiteral("map.gif"), {0.1, 0.2, 0.3}), nullptr);
    ASSERT_TRUE(source);
    // Each entry pairs a start time with a frame, the start being the sum of the delays before it:
    // 0, 0.1, then 0.1 + 0.2 = 0.3.
    const GIFUtil::TimingMap map = GIFUtil::createGIFTimingMapWithImageSource(*source);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_DOUBLE_EQ(map[0].first, 0);
    EXPECT_NEAR(map[1].first, 0.1, 1e-12);
    EXPECT_NEAR(map[2].first, 0.3, 1e-12);
    const MediaTime total =
        GIFUtil::durationAsTime(GIFUtil::calcTotalDurationForImageSource(*source));
    // 0.6 s × 30000 = 18000 units.
    EXPECT_EQ(total.value, 18000);
    EXPECT_EQ(total.timescale, 30000);
    struct Case {
        double seconds;
        int frame;
    };
    // These rows expect the first entry that starts at or after the time, or the last entry when
    // there is none. With starts at 0, 0.1 and 0.3, a time of 0.05 gives frame 1, 0.2 gives frame
    // 2, and 0.5 lies past them all and gives frame 2.
    for (const Case& c :
         {Case{0, 0}, Case{0.05, 1}, Case{0.1, 1}, Case{0.2, 2}, Case{0.5, 2}, Case{-1, 0}})
        EXPECT_EQ(GIFUtil::imageIndexFromTime(MediaTime::fromSeconds(c.seconds, 600), map), c.frame)
            << c.seconds;
    EXPECT_EQ(GIFUtil::imageIndexFromTime(MediaTime::make(1, 1), {}), std::nullopt);
    EXPECT_EQ(GIFUtil::imageIndexFromTime(MediaTime::make(9, 1), {{0.0, 0}}), 0);
    EXPECT_EQ(GIFUtil::sizeForGIFImageSource(*source), QSizeF(4, 2));
    EXPECT_EQ(GIFUtil::sizeForGIFFileURL(dir.filePath(QStringLiteral("missing.gif"))), QSizeF());
}

TEST(GIFUtil, ThePlaceholderIsWholeSecondsTrimmedToTheGifsLength) {
    const MediaTime length = GIFUtil::durationAsTime(2.35);
    EXPECT_EQ(length.value, 70500);
    // 2.35 s takes two whole seconds and a third piece cut to 0.35 s. The sum is compared exactly,
    // so an error from rounding single pieces would show.
    const auto pieces = GIFUtil::placeholderPieces(length);
    ASSERT_EQ(pieces.size(), 3u);
    MediaTime sum = MediaTime::zero();
    for (const auto& piece : pieces)
        sum = sum + piece.duration;
    EXPECT_EQ(sum, length);
    EXPECT_TRUE(GIFUtil::placeholderPieces(MediaTime::zero()).empty());
    EXPECT_TRUE(GIFUtil::placeholderPieces(MediaTime::positiveInfinity()).empty())
        << "no endless filling";

    // The built placeholder movie filled to that length.
    GIFPlaceholderComposition::setPlaceholderMoviePath(QStringLiteral(GIF_PLACEHOLDER_MOVIE));
    auto composition = GIFPlaceholderComposition::createPlaceholderCompositionWithDuration(
        length, QStringLiteral("/a.gif"));
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->duration(), length);
    EXPECT_EQ(composition->gifFileURL(), QStringLiteral("/a.gif"));
    // A placeholder path that leads nowhere still gives a composition, but one of zero length. A
    // length past the bound gives null instead, as the next test shows.
    GIFPlaceholderComposition::setPlaceholderMoviePath(
        QStringLiteral("/nonexistent/placeholder.mov"));
    EXPECT_EQ(
        GIFPlaceholderComposition::createPlaceholderCompositionWithDuration(length, {})->duration(),
        MediaTime::zero());
    GIFPlaceholderComposition::setPlaceholderMoviePath({});
}

// A GIF may declare months of play (655.35 s a frame): past the bound it gets no timeline at
// all, rather than one placeholder piece per declared second, and opens as a still.
TEST(GIFUtil, AGIFDeclaringMorePlayThanTheBoundGetsNoPlaceholder) {
    GIFPlaceholderComposition::setPlaceholderMoviePath(QStringLiteral(GIF_PLACEHOLDER_MOVIE));
    struct Row {
        const char* name;
        double seconds;
        bool made;
    };
    // The bound itself is still accepted and one second more is refused. The last row is 20000 ×
    // 655.35 = 13,107,000 s, about 151 days.
    for (const Row& row : {Row{"the bound", GIFUtil::kMaxPlayingSeconds, true},
                           Row{"past the bound", GIFUtil::kMaxPlayingSeconds + 1, false},
                           Row{"20,000 frames of 655.35 s", 20000 * 655.35, false}}) {
        SCOPED_TRACE(row.name);
        const MediaTime length = GIFUtil::durationAsTime(row.seconds);
        EXPECT_EQ(GIFUtil::placeholderPieces(length).empty(), !row.made);
        const auto composition =
            GIFPlaceholderComposition::createPlaceholderCompositionWithDuration(length, {});
        EXPECT_EQ(composition != nullptr, row.made);
        if (composition) {
            EXPECT_EQ(composition->duration(), length);
        }
    }
    QTemporaryDir dir;
    // 200 × 655.35 s = 131,070 s, past the bound although the file is small. 655.35 s is the
    // longest delay that a GIF's 16-bit field of hundredths can hold.
    const QString hostile =
        writeGif(dir, QStringLiteral("long.gif"), std::vector<std::optional<double>>(200, 655.35));
    EXPECT_FALSE(GIFPlaceholderComposition::createPlaceholderCompositionWithGIFFileURL(hostile));
    GIFPlaceholderComposition::setPlaceholderMoviePath({});
}

TEST(GIFUtil, TheCompositorPaintsTheFrameOfEachTimeOrAnswersItsError) {
    QTemporaryDir dir;
    const QString path = writeGif(dir, QStringLiteral("paint.gif"), {0.1, 0.2, 0.3}, QSize(8, 6));
    auto compositor = GIFVideoCompositor::createVideoCompositionGIFFileURL(path);
    ASSERT_TRUE(compositor);
    EXPECT_EQ(compositor->renderSize(), QSizeF(8, 6));
    EXPECT_EQ(compositor->frameDuration(), MediaTime::make(1, 30));
    ASSERT_EQ(compositor->instructions().size(), 1u);
    // One instruction spans the whole GIF, 0.6 s × 30000. The frame duration of 1/30 s does not
    // follow the GIF's own delays.
    EXPECT_EQ(compositor->instructions()[0]->timeRange().duration.value, 18000);
    const QColor expected[] = {QColor::fromHsv(0, 255, 255), QColor::fromHsv(60, 255, 255),
                               QColor::fromHsv(120, 255, 255)};
    struct Case {
        double seconds;
        int frame;
    };
    // The times pick frames as in the timing map: 0.25 s gives the entry starting at 0.3, frame 2.
    // The colours are opaque, so premultiplying leaves them unchanged and they can be compared
    // exactly.
    for (const Case& c : {Case{0, 0}, Case{0.05, 1}, Case{0.25, 2}}) {
        Platform::Error error;
        const QImage frame =
            compositor->renderAndWait(MediaTime::fromSeconds(c.seconds, 600), &error);
        ASSERT_FALSE(frame.isNull()) << error.description().toStdString();
        EXPECT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(frame.pixel(4, 3), expected[c.frame].rgb()) << c.seconds;
    }
    EXPECT_FALSE(GIFVideoCompositor::createVideoCompositionGIFFileURL(
        dir.filePath(QStringLiteral("none.gif"))));

    // The file goes away before the first request: the compositor's own error.
    const QString gone = writeGif(dir, QStringLiteral("gone.gif"), {0.1, 0.1});
    // Creation succeeds because the file is still there; the failure comes with the render, as a
    // null image with the error filled in.
    auto orphan = GIFVideoCompositor::createVideoCompositionGIFFileURL(gone);
    ASSERT_TRUE(orphan);
    QFile::remove(gone);
    Platform::Error error;
    EXPECT_TRUE(orphan->renderAndWait(MediaTime::zero(), &error).isNull());
    EXPECT_EQ(error.domain, QStringLiteral("com.korvane.gifVideoCompositor"));
    EXPECT_EQ(error.code, 100);
}

} // namespace
