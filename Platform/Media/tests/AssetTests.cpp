/*
 * Checks opening, cutting, decoding and mixing of movies against a fixture whose pictures carry
 * their own frame number, so that a test can tell which source frames come out. One movie of 90
 * frames at 30 a second, with sound, is written once and shared by the suite; tests that need
 * other files put them beside it in the same temporary folder. The usual path runs from
 * Asset::open through Composition::fromAsset to a VideoTrackReader or an AudioMixReader, whose
 * output is compared with frame numbers or sound levels.
 */
#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/tests/MovieFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Platform::Media;

namespace {

class AssetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        coded = folder->filePath("coded.mp4");
        ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 90, 30, true));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static QString path(const QString& name) { return folder->filePath(name); }
    static inline QTemporaryDir* folder = nullptr;
    static inline QString coded;
};

// Gives the frame numbers of the first video track in reading order, or an empty list when there
// is no picture. The loop ends at an empty sample whatever the reason, so the reader's error is
// checked afterwards to tell the track's end from a read that broke off.
std::vector<int> decodedIndexes(const Composition& composition) {
    const auto video = composition.tracksWithMediaType(MediaType::Video);
    if (video.empty())
        return {};
    VideoTrackReader reader(*video.front());
    std::vector<int> indexes;
    while (auto sample = reader.next())
        indexes.push_back(MovieFixtures::decodeFrame(sample->image));
    EXPECT_TRUE(reader.error().isNull()) << reader.error().message.toStdString();
    return indexes;
}

TEST_F(AssetTest, ReadsTracksOfAMovie) {
    Platform::Error error;
    const auto asset = Asset::open(coded, &error);
    ASSERT_TRUE(asset) << error.message.toStdString();
    ASSERT_EQ(asset->tracks().size(), 2u);
    const AssetTrack& video = asset->tracks()[0];
    EXPECT_EQ(video.mediaType, MediaType::Video);
    EXPECT_EQ(video.trackID, 1);
    EXPECT_EQ(video.naturalSize, QSize(160, 96));
    EXPECT_EQ(video.presentationSize, QSize(160, 96));
    EXPECT_DOUBLE_EQ(video.nominalFrameRate, 30.0);
    EXPECT_TRUE(video.preferredTransform.isIdentity());
    // The picture lasts exactly 90 / 30 = 3 s; the sound and the whole asset may miss that by up
    // to 0.05 s.
    EXPECT_NEAR(video.timeRange.duration.seconds(), 3.0, 1e-9);
    const AssetTrack& audio = asset->tracks()[1];
    EXPECT_EQ(audio.mediaType, MediaType::Audio);
    EXPECT_EQ(audio.trackID, 2);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_NEAR(audio.timeRange.duration.seconds(), 3.0, 0.05);
    EXPECT_NEAR(asset->duration().seconds(), 3.0, 0.05);
}

TEST_F(AssetTest, ReadsRotationsAndTracksThatFfmpegMade) {
    const QString mov = path("turned.mov");
    // The pictures are copied as they are and only tagged with a rotation; the coded movie's 3 s
    // of sound come first, the 4 s sine second.
    ASSERT_TRUE(
        MovieFixtures::ffmpeg({"-i", coded, "-f", "lavfi", "-i", "sine=frequency=1000:duration=4",
                               "-map", "0:v", "-map", "0:a", "-map", "1:a", "-c:v", "copy", "-c:a",
                               "aac", "-metadata:s:v:0", "rotate=90", mov}));
    const auto asset = Asset::open(mov);
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->tracksWithMediaType(MediaType::Audio).size(), 2u);
    const AssetTrack* video = asset->tracksWithMediaType(MediaType::Video).front();
    EXPECT_FALSE(video->preferredTransform.isIdentity());
    // The picture turned a quarter clockwise lands on a 96 × 160 one.
    EXPECT_EQ(video->preferredTransform.mapRect(QRectF(0, 0, 160, 96)), QRectF(0, 0, 96, 160));
    // The longer second sound runs past the picture.
    const Composition composition = Composition::fromAsset(asset);
    EXPECT_NEAR(composition.minimumTrackEndTime().seconds(), 3.0, 0.05);
    EXPECT_NEAR(composition.duration().seconds(), 4.0, 0.05);
}

TEST_F(AssetTest, RefusesWhatIsNoMovie) {
    QFile text(path("notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a movie at all\n");
    text.close();
    QFile whole(coded);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path("truncated.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 3)); // the index is at the front: no media after a third
    cut.close();
    QByteArray scrambled = bytes;
    // Changes each seventh byte from offset 64 on and leaves the first 64 bytes alone; XOR with a
    // value other than zero alters whatever byte it meets.
    for (qsizetype i = 64; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    QFile noise(path("scrambled.mp4"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    noise.write(scrambled);
    noise.close();
    ASSERT_TRUE(QDir(folder->path()).mkdir("folder.mp4"));

    // Each name is put behind the folder's path, so the last one is a local file that does not
    // exist, not an address to fetch.
    for (const QString name : {"missing.mp4", "notes.mp4", "folder.mp4", "http:example.mp4"}) {
        Platform::Error error;
        EXPECT_FALSE(Asset::open(path(name), &error)) << name.toStdString();
        EXPECT_FALSE(error.isNull()) << name.toStdString();
    }
    // A damaged file may still open; reading it ends without a crash, and what it gives is
    // no more than the frames there are.
    for (const QString name : {"truncated.mp4", "scrambled.mp4"}) {
        const auto asset = Asset::open(path(name));
        if (!asset)
            continue;
        // Both readers live in this lambda and are gone before the count is checked. Frames are
        // counted, not decoded, as damaged pictures need not hold a readable number.
        const auto indexes = [&] {
            const Composition composition = Composition::fromAsset(asset);
            std::vector<int> found;
            for (const CompositionTrack* track :
                 composition.tracksWithMediaType(MediaType::Video)) {
                VideoTrackReader reader(*track);
                while (auto sample = reader.next())
                    found.push_back(0);
            }
            AudioMixReader sound(composition.tracksWithMediaType(MediaType::Audio));
            while (!sound.next(4096).empty()) {
            }
            return found;
        }();
        EXPECT_LE(indexes.size(), 90u) << name.toStdString();
    }
}

TEST_F(AssetTest, CompositionCutsKeepTrackIdentifiersAndFrames) {
    const auto asset = Asset::open(coded);
    ASSERT_TRUE(asset);
    Composition composition = Composition::fromAsset(asset);
    ASSERT_EQ(composition.tracks().size(), 2u);
    EXPECT_EQ(composition.tracks()[0].trackID, 1);
    EXPECT_EQ(composition.tracks()[1].trackID, 2);
    // Frames 30 to 59 out: one second from 1 s.
    ASSERT_TRUE(composition.removeTimeRange({MediaTime::make(1, 1), MediaTime::make(1, 1)}));
    EXPECT_NEAR(composition.duration().seconds(), 2.0, 0.05);
    EXPECT_EQ(composition.tracks()[0].trackID, 1);
    EXPECT_EQ(composition.tracks()[1].trackID, 2);
    // A cut inside a track leaves two pieces of source, 0 to 1 s and 2 to 3 s, under the one
    // identifier.
    EXPECT_EQ(composition.tracks()[0].segments.size(), 2u);
    std::vector<int> expected;
    for (int i = 0; i < 90; ++i)
        if (i < 30 || i >= 60)
            expected.push_back(i);
    EXPECT_EQ(decodedIndexes(composition), expected);

    // A second cut on the shortened timeline: 0.5 s to 1.5 s takes 15–29 and 60–74.
    ASSERT_TRUE(composition.removeTimeRange({MediaTime::make(15, 30), MediaTime::make(30, 30)}));
    // Timeline positions 15 to 44 go: 15 to 29 are still source frames 15 to 29, while 30 to 44
    // show 60 to 74 since the first cut. Source frames 0 to 14 and 75 to 89 remain, 30 in all.
    expected.clear();
    for (int i = 0; i < 90; ++i)
        if (i < 15 || i >= 75)
            expected.push_back(i);
    EXPECT_EQ(decodedIndexes(composition), expected);

    // Inserting a stretch back at the front.
    ASSERT_TRUE(composition.insertTimeRange({MediaTime::make(0, 30), MediaTime::make(5, 30)}, asset,
                                            1, MediaTime::zero(), 1));
    // Frame 0 was at the front before as well, so the count, 30 + 5 = 35, is what shows that the
    // five frames went in.
    EXPECT_EQ(decodedIndexes(composition).front(), 0);
    EXPECT_EQ(decodedIndexes(composition).size(), expected.size() + 5);

    EXPECT_FALSE(composition.removeTimeRange({MediaTime::invalid(), MediaTime::make(1, 1)}));
    EXPECT_FALSE(composition.removeTimeRange({MediaTime::make(0, 1), MediaTime::make(-1, 1)}));
}

TEST_F(AssetTest, AnExactSeekLandsOnTheFrameAskedFor) {
    const auto asset = Asset::open(coded);
    ASSERT_TRUE(asset);
    const Composition composition = Composition::fromAsset(asset);
    VideoTrackReader reader(*composition.tracksWithMediaType(MediaType::Video).front());
    for (const int frame : {0, 1, 29, 31, 47, 89, 12}) { // forward, then back again
        ASSERT_TRUE(reader.seek(MediaTime::make(frame, 30))) << frame;
        const auto sample = reader.next();
        ASSERT_TRUE(sample) << frame;
        EXPECT_EQ(MovieFixtures::decodeFrame(sample->image), frame);
        EXPECT_EQ(sample->time, MediaTime::make(frame, 30));
        // Half way into a frame still shows that frame; the next one follows.
        ASSERT_TRUE(reader.seek(MediaTime::make(2 * frame + 1, 60)));
        // For frame 29 the seek went to 59/60 s, half a frame after its start at 29/30 s.
        EXPECT_EQ(MovieFixtures::decodeFrame(reader.next()->image), frame);
        if (frame < 89) {
            EXPECT_EQ(MovieFixtures::decodeFrame(reader.next()->image), frame + 1);
        }
    }
    EXPECT_FALSE(reader.seek(MediaTime::make(4, 1)));
}

// Constant levels stored as uncompressed float samples come back unchanged, so the sum can be
// foretold: 0.25 + 0.5 while both tracks play, 0.5 alone after the 1 s track has ended.
TEST_F(AssetTest, TheMixSumsEveryAudioTrack) {
    const QString two = path("two-tones.mp4");
    // Two tracks of a constant level each (0.25 and 0.5, as square-free DC via aevalsrc).
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25|0.25:s=44100:d=1", "-f",
                                       "lavfi", "-i", "aevalsrc=0.5|0.5:s=44100:d=2", "-map", "0:a",
                                       "-map", "1:a", "-c:a", "pcm_f32le", path("two.mov")}));
    const auto asset = Asset::open(path("two.mov"));
    ASSERT_TRUE(asset);
    const Composition composition = Composition::fromAsset(asset);
    AudioMixReader mix(composition.tracksWithMediaType(MediaType::Audio));
    // The longer track sets the length: 2 s × 44100 = 88200 frames, each with a left and a right
    // sample.
    EXPECT_EQ(mix.totalFrames(), 88200);
    std::vector<float> all;
    for (auto chunk = mix.next(10000); !chunk.empty(); chunk = mix.next(10000))
        all.insert(all.end(), chunk.begin(), chunk.end());
    ASSERT_EQ(all.size(), 88200u * 2);
    // Samples are interleaved: frame f has its left one at 2f and its right one at 2f + 1. Frame
    // 22050 is at 0.5 s, frame 66150 at 1.5 s.
    EXPECT_NEAR(all[2 * 22050], 0.75f, 1e-4);    // both play
    EXPECT_NEAR(all[2 * 66150 + 1], 0.5f, 1e-4); // the first has ended
    (void)two;
}

TEST_F(AssetTest, TheMixSeeksToTheSampleAlsoAcrossACut) {
    // The level codes the source time: a tenth of the second it plays at.
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=t/10|t/10:s=44100:d=4",
                                       "-c:a", "pcm_f32le", path("ramp.mov")}));
    const auto asset = Asset::open(path("ramp.mov"));
    ASSERT_TRUE(asset);
    Composition whole = Composition::fromAsset(asset);
    // A copy: cutting it leaves whole as it was, so both can be read side by side below.
    Composition cut = whole;
    ASSERT_TRUE(cut.removeTimeRange({MediaTime::make(1, 1), MediaTime::make(1, 1)}));
    // Pairs a timeline position with the source time whose level must be heard there. At 1.5 s on
    // the cut timeline one second is missing before it, so 2.5 s plays, at level 0.25; 1.0 s is
    // the join itself and already belongs to what follows it.
    struct Case {
        const Composition* composition;
        double seconds;       // on the timeline
        double sourceSeconds; // what plays there
    } cases[] = {{&whole, 0.5, 0.5}, {&whole, 3.25, 3.25}, {&whole, 0, 0},
                 {&cut, 0.75, 0.75}, {&cut, 1.5, 2.5},     {&cut, 1.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.seconds << (c.composition == &cut ? " after the cut" : ""));
        AudioMixReader mix(c.composition->tracksWithMediaType(MediaType::Audio));
        // Read a little first: the seek also works from the middle of a read.
        ASSERT_FALSE(mix.next(30000).empty());
        mix.seek(MediaTime::fromSeconds(c.seconds, 44100));
        EXPECT_EQ(mix.position(), std::int64_t(std::lround(c.seconds * 44100)));
        const std::vector<float> chunk = mix.next(1000);
        ASSERT_EQ(chunk.size(), 2000u);
        EXPECT_NEAR(chunk[0], c.sourceSeconds / 10, 1e-4);
        // Index 1998 is the left sample of frame 999, the last of the 1000 read, so the level is
        // checked at both ends of the chunk.
        EXPECT_NEAR(chunk[1998], (c.sourceSeconds + 999.0 / 44100) / 10, 1e-4);
    }
    // Past the end nothing is left to read.
    AudioMixReader mix(cut.tracksWithMediaType(MediaType::Audio));
    mix.seek(MediaTime::make(10, 1));
    // A seek past the end stops at the end: 3 s remain after the cut, so the position is 132300,
    // not 441000.
    EXPECT_EQ(mix.position(), mix.totalFrames());
    EXPECT_TRUE(mix.next(100).empty());
}

} // namespace
