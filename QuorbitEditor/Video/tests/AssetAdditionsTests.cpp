/*
 * Checks the time text, the fitted sizes and the frames read from a composition. The frame tests
 * write a short movie whose pictures carry their own frame numbers, open it as an asset, wrap it
 * in a composition and read pictures back through VideoTrackFrameGenerator, so decodeFrame tells
 * which frame came out. A generator reads on from where it last stood, which makes the order of
 * the requests part of the test.
 */
#include "QuorbitEditor/Video/AssetAdditions.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Platform::Media;

namespace {

TEST(AssetAdditions, DurationTextAndFitting) {
    struct Case {
        MediaTime duration;
        const char* text;
    };
    // Seconds are cut, not rounded: 659/10 is 65.9 s and gives 01:05. An invalid time gives
    // dashes.
    const Case cases[] = {
        {MediaTime::make(659, 10), "01:05"},
        {MediaTime::make(3725, 1), "1:02:05"},
        {MediaTime::make(0, 600), "00:00"},
        {MediaTime::invalid(), "--:--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssetAdditions::durationAsString(c.duration), QString::fromLatin1(c.text));
    // The smaller ratio wins: 133/1600 is below 80/900, so the height is 900 × 133/1600 = 74.8,
    // rounded to 75. An empty box leaves the size as it is.
    EXPECT_EQ(FrameGeneratorUtil::scaleSizeToFit({1600, 900}, {133, 80}), QSize(133, 75));
    EXPECT_EQ(FrameGeneratorUtil::scaleSizeToFit({90, 160}, {133, 80}), QSize(45, 80));
    EXPECT_EQ(FrameGeneratorUtil::scaleSizeToFit({90, 160}, {0, 0}), QSize(90, 160));
}

TEST(AssetAdditions, FramesReadForwardAndRestartOnlyForAnEarlierTime) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("m.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(movie, 60));
    const auto asset = Asset::open(movie);
    ASSERT_TRUE(asset);
    const auto composition = CompositionAdditions::mutableCompostionFromURLAsset(asset);
    ASSERT_TRUE(composition);
    EXPECT_EQ(AssetAdditions::effectiveSize(*composition), QSizeF(160, 96));
    VideoTrackFrameGenerator generator(*composition);
    for (const int frame : {3, 10, 10, 40, 59})
        EXPECT_EQ(MovieFixtures::decodeFrame(
                      generator.generateFrameWithTime(MediaTime::make(frame, 30), {})),
                  frame);
    // The first request counts as one reset and the repeated 10 adds none; going back to 5 does.
    EXPECT_EQ(generator.resetCount(), 1);
    EXPECT_EQ(
        MovieFixtures::decodeFrame(generator.generateFrameWithTime(MediaTime::make(5, 30), {})), 5);
    EXPECT_EQ(generator.resetCount(), 2);
    const QImage thumbnail =
        AssetAdditions::imageAtTime(*composition, MediaTime::zero(), {133, 80});
    EXPECT_EQ(thumbnail.size(), QSize(133, 80));
}

TEST(AssetAdditions, ARangeCutBetweenTwoFramesShowsItsFirstFrameAtItsStart) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("m.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(movie, 60));
    auto composition = CompositionAdditions::mutableCompostionFromURLAsset(Asset::open(movie));
    ASSERT_TRUE(composition);
    // Everything before 0.34 s goes (frame 10 starts at 0.333 s, frame 11 at 0.367 s).
    ASSERT_TRUE(composition->removeTimeRange({MediaTime::zero(), MediaTime::make(340, 1000)}));
    VideoTrackFrameGenerator generator(*composition);
    const int first =
        MovieFixtures::decodeFrame(generator.generateFrameWithTime(MediaTime::zero(), {}));
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 11);
    // 0.34 s + 0.2 s is 0.54 s in the movie, inside frame 16 (0.533 to 0.567 s).
    EXPECT_EQ(
        MovieFixtures::decodeFrame(generator.generateFrameWithTime(MediaTime::make(1, 5), {})), 16);
}

} // namespace
