// The editor's own player over coded movies: each picture carries its frame index, so a test
// reads back which picture shows.
#include "QuorbitEditor/Video/MoviePlayer.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Platform/Media/Asset.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Media::Composition;
using Platform::Media::MediaTime;

namespace {

std::shared_ptr<const Composition> codedComposition(const QString& path, int frames,
                                                    int rate = 30) {
    if (!MovieFixtures::writeCodedMovie(path, frames, rate))
        return nullptr;
    const auto asset = Platform::Media::Asset::open(path);
    return asset ? std::make_shared<const Composition>(Composition::fromAsset(asset)) : nullptr;
}

int shownCode(const MoviePlayer& player) {
    return MovieFixtures::decodeFrame(player.currentFrame());
}

// Waits for `reports` more time reports: the player has run its clock that long.
bool waitForReports(MoviePlayer& player, int reports) {
    int seen = 0;
    const auto connection = QObject::connect(&player, &MoviePlayer::timeReported, [&] { ++seen; });
    const bool ok = waitFor([&] { return seen >= reports; });
    QObject::disconnect(connection);
    return ok;
}

struct MoviePlayerTest : testing::Test {
    QTemporaryDir folder;
    MoviePlayer player;
    void load(int frames, int rate = 30) {
        const auto composition = codedComposition(folder.filePath("clip.mp4"), frames, rate);
        ASSERT_TRUE(composition);
        player.setComposition(composition);
        ASSERT_TRUE(waitFor([&] { return player.status() == MoviePlayer::Status::ReadyToPlay; }));
        ASSERT_TRUE(waitFor([&] { return shownCode(player) == 0; }))
            << "the first picture shows at once";
    }
};

} // namespace

TEST_F(MoviePlayerTest, SeeksAreExactAndStepsMoveOnePictureEitherWay) {
    load(60);
    EXPECT_EQ(player.duration(), MediaTime::make(2, 1));
    // The picture showing at a time is the last one starting at or before it.
    const struct {
        MediaTime time;
        int code;
    } seeks[] = {{MediaTime::make(1, 1), 30},     {MediaTime::make(1001, 30000), 1},
                 {MediaTime::make(299, 300), 29}, {MediaTime::make(7, 30), 7},
                 {MediaTime::make(2, 1), 59},     {MediaTime::zero(), 0},
                 {MediaTime::make(5, 1), 59},     {MediaTime::make(59, 30), 59}};
    for (const auto& seek : seeks) {
        player.seek(seek.time);
        EXPECT_TRUE(waitFor([&] { return shownCode(player) == seek.code; }))
            << seek.time.seconds() << " s shows " << shownCode(player) << ", not " << seek.code;
        const double expected = std::min(seek.time.seconds(), 2.0);
        EXPECT_NEAR(player.currentTime().seconds(), expected, 1e-3);
    }
    player.seek(MediaTime::make(10, 30));
    ASSERT_TRUE(waitFor([&] { return shownCode(player) == 10; }));
    player.stepByCount(1);
    EXPECT_TRUE(waitFor([&] { return shownCode(player) == 11; }));
    player.stepByCount(-1);
    EXPECT_TRUE(waitFor([&] { return shownCode(player) == 10; }));
    player.stepByCount(-1);
    EXPECT_TRUE(waitFor([&] { return shownCode(player) == 9; }));
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(MoviePlayerTest, PlayingShowsRisingPicturesAndPauseHoldsThem) {
    load(90);
    int ends = 0;
    QObject::connect(&player, &MoviePlayer::didPlayToEnd, [&] { ++ends; });
    player.play();
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitFor([&] { return shownCode(player) >= 10; })) << "nothing plays";
    player.pause();
    const int held = shownCode(player);
    const double heldTime = player.currentTime().seconds();
    ASSERT_TRUE(waitForReports(player, 12));
    EXPECT_EQ(shownCode(player), held) << "a paused player moved on";
    EXPECT_DOUBLE_EQ(player.currentTime().seconds(), heldTime);
    // The picture on screen belongs to the time: within a few frames of the clock.
    EXPECT_NEAR(held / 30.0, heldTime, 4 / 30.0);

    // Played to the end: one end report, the last picture, the time at the duration.
    player.seek(MediaTime::make(80, 30));
    player.play();
    ASSERT_TRUE(waitFor([&] { return ends == 1; })) << "no end of the item";
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTime(), player.duration());
    EXPECT_TRUE(waitFor([&] { return shownCode(player) == 89; }));
    ASSERT_TRUE(waitForReports(player, 6));
    EXPECT_EQ(ends, 1);
}

TEST_F(MoviePlayerTest, AFileThatDoesNotDecodeFailsAndAReplacedMovieStartsAfresh) {
    // The file is gone by the time the player reads it.
    const auto composition = codedComposition(folder.filePath("gone.mp4"), 30);
    ASSERT_TRUE(composition);
    ASSERT_TRUE(QFile::remove(folder.filePath("gone.mp4")));
    player.setComposition(composition);
    ASSERT_TRUE(waitFor([&] { return player.status() != MoviePlayer::Status::Unknown; }));
    EXPECT_EQ(player.status(), MoviePlayer::Status::Failed);
    EXPECT_FALSE(player.error().isNull());
    EXPECT_TRUE(player.currentFrame().isNull());
    player.play();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.duration(), MediaTime::zero()) << "no duration until ready";

    load(30);
    EXPECT_EQ(player.currentTime(), MediaTime::zero());
    player.setComposition(nullptr);
    EXPECT_TRUE(player.currentFrame().isNull());
    EXPECT_EQ(player.duration(), MediaTime::zero());
}

TEST_F(MoviePlayerTest, AViewSmallerThanTheMovieGetsPicturesDecodedAtItsOwnSize) {
    const QString path = folder.filePath("large.mp4");
    const QSize natural(2400, 1440);
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(path, 60, 30, false, natural));
    const auto asset = Platform::Media::Asset::open(path);
    ASSERT_TRUE(asset);
    // Set before the movie: its first pictures already come at that size.
    player.setPictureSize(QSize(1000, 600));
    player.setComposition(std::make_shared<const Composition>(Composition::fromAsset(asset)));
    ASSERT_TRUE(waitFor([&] { return !player.currentFrame().isNull(); }));
    const auto codeAtOwnSize = [&] {
        return MovieFixtures::decodeFrame(player.currentFrame().scaled(natural));
    };
    EXPECT_EQ(player.currentFrame().size(), QSize(1000, 600));
    player.seek(MediaTime::make(17, 30));
    ASSERT_TRUE(waitFor([&] { return codeAtOwnSize() == 17; }));

    // Each size: the size decoded, and the picture showing kept across the change. A size a
    // pixel off the movie's shape (a fitted view's rounding) is kept exactly, so the view need
    // not scale; one of another shape gets the movie's shape; none is larger than the movie.
    const struct {
        QSize shown;
        QSize decoded;
    } cases[] = {{{2400, 1440}, {2400, 1440}}, {{1799, 1079}, {1799, 1079}},
                 {{500, 300}, {500, 300}},     {{}, {2400, 1440}},
                 {{4000, 3000}, {2400, 1440}}, {{1201, 300}, {500, 300}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.width() << " x " << c.shown.height());
        player.setPictureSize(c.shown);
        ASSERT_TRUE(waitFor([&] { return player.currentFrame().size() == c.decoded; }));
        EXPECT_EQ(codeAtOwnSize(), 17);
    }
}
