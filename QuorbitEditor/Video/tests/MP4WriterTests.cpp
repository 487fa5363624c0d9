/*
 * Runs `MP4Writer` on compositions and checks the files it leaves through a probe, the order of
 * their atoms and the codes read from their frames. `writeAndWait` starts a write, records each
 * status with the progress at that moment and blocks until the writer is done. Status 3 ends
 * successful, failed and cancelled writes alike, so the tests ask `completedSuccessfully` for the
 * outcome. A failed or cancelled write must leave no temporary file and must not touch a file
 * already at the destination.
 */
#include "QuorbitEditor/Video/MP4Writer.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace Platform::Media;

namespace {

// Top-level atom types of an MPEG-4 file in order.
QStringList topLevelAtoms(const QString& path) {
    QFile file(path);
    QStringList atoms;
    if (!file.open(QIODevice::ReadOnly))
        return atoms;
    while (!file.atEnd()) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        // The size is big-endian. The casts to `uchar` matter where `char` is signed: a byte of
        // 0x80 or more would otherwise be extended with ones and spoil the higher bytes.
        const quint32 size = quint32(uchar(header[0])) << 24 | quint32(uchar(header[1])) << 16 |
                             quint32(uchar(header[2])) << 8 | quint32(uchar(header[3]));
        atoms << QString::fromLatin1(header.mid(4, 4));
        // The size includes the 8 header bytes just read, so an atom of 32 leaves 24 to skip.
        // Sizes 0 (up to the end of the file) and 1 (a 64-bit size follows) stop the walk, with
        // the type already listed.
        if (size < 8 || !file.seek(file.pos() + size - 8))
            break;
    }
    return atoms;
}

// The two vectors grow together, so one index gives a status and its progress. The mutex covers
// statuses reported from another thread.
struct WriteRecord {
    std::mutex mutex;
    std::vector<quint32> statuses;
    std::vector<double> progressAtStatus;
};

// Returns whether the write started, not whether it succeeded. The callback holds references to
// `writer` and `record`, and the tests read `record` afterwards without the lock, so no status may
// arrive once `waitUntilFinished` has returned.
bool writeAndWait(MP4Writer& writer, const Composition& composition, const QString& path,
                  WriteRecord& record) {
    const bool started = writer.writeAsset(
        std::make_shared<const Composition>(composition), path, [&](quint32 status) {
            std::lock_guard lock(record.mutex);
            record.statuses.push_back(status);
            record.progressAtStatus.push_back(writer.percentageCompleted());
        });
    writer.waitUntilFinished();
    return started;
}

class MP4WriterTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path(const QString& name) const { return folder.filePath(name); }
};

TEST_F(MP4WriterTest, WritesH264AndOneMixedAacTrackIndexFirst) {
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(path("coded.mp4"), 60, 30, true));
    ASSERT_TRUE(MovieFixtures::ffmpeg(
        {"-i", path("coded.mp4"), "-f", "lavfi", "-i", "sine=frequency=1000:duration=2", "-map",
         "0:v", "-map", "0:a", "-map", "1:a", "-c", "copy", "-c:a:1", "aac", path("two.mp4")}));
    const auto asset = Asset::open(path("two.mp4"));
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->tracksWithMediaType(MediaType::Audio).size(), 2u);
    Composition composition = Composition::fromAsset(asset);
    // The range is a start and a duration: it begins at frame 10 and is 20 frames long, so frames
    // 10 to 29 go and 40 of the 60 stay.
    ASSERT_TRUE(composition.removeTimeRange({MediaTime::make(10, 30), MediaTime::make(20, 30)}));

    MP4Writer writer;
    writer.setMixAudioTracks(true);
    WriteRecord record;
    ASSERT_TRUE(writeAndWait(writer, composition, path("out.mp4"), record));
    ASSERT_TRUE(writer.completedSuccessfully()) << writer.error().message.toStdString();
    // 0, then progress, the last one at exactly 1.0, then finishing and finished.
    ASSERT_GE(record.statuses.size(), 4u);
    EXPECT_EQ(record.statuses.front(), 0u);
    // At least four statuses make n - 3 a valid index. For n = 4 they are 0, 1, 2, 3, and the loop
    // below checks just index 1.
    const size_t n = record.statuses.size();
    EXPECT_EQ(record.statuses[n - 3], 1u);
    EXPECT_EQ(record.progressAtStatus[n - 3], 1.0);
    EXPECT_EQ(record.statuses[n - 2], 2u);
    EXPECT_EQ(record.statuses[n - 1], 3u);
    for (size_t i = 1; i + 2 < n; ++i)
        EXPECT_EQ(record.statuses[i], 1u);

    const QString out = path("out.mp4");
    EXPECT_EQ(MovieFixtures::probe(out, "stream=codec_name", "v"), "h264");
    EXPECT_EQ(MovieFixtures::probe(out, "stream=codec_name,sample_rate,channels", "a").split('\n'),
              QStringList({"aac", "44100", "2"}));
    const int bitRate = MovieFixtures::probe(out, "stream=bit_rate", "a").toInt();
    EXPECT_NEAR(bitRate, 128000, 20000);
    const QStringList atoms = topLevelAtoms(out);
    ASSERT_TRUE(atoms.contains("moov") && atoms.contains("mdat")) << atoms.join(' ').toStdString();
    // With `moov` ahead of `mdat`, a player can read the index without first reaching the end of
    // the file.
    EXPECT_LT(atoms.indexOf("moov"), atoms.indexOf("mdat"));
    // Exactly the frames left after the cut, in order.
    std::vector<int> expected;
    for (int i = 0; i < 60; ++i)
        if (i < 10 || i >= 30)
            expected.push_back(i);
    EXPECT_EQ(MovieFixtures::frameCodesOf(out), expected);

    // Not mixed: the first and the second audio track, each in a track of its own with the
    // cut made in both.
    MP4Writer single;
    WriteRecord other;
    ASSERT_TRUE(writeAndWait(single, composition, path("single.mp4"), other));
    ASSERT_TRUE(single.completedSuccessfully());
    EXPECT_EQ(
        MovieFixtures::probe(path("single.mp4"), "stream=codec_name,sample_rate,channels", "a")
            .split('\n'),
        QStringList({"aac", "44100", "2", "aac", "44100", "2"}));
    // 40 frames at 30 per second last 1.333 s. The tolerance leaves room for about two AAC frames
    // of 1024 samples, 0.023 s each at 44100 Hz.
    for (const char* track : {"a:0", "a:1"})
        EXPECT_NEAR(MovieFixtures::probe(path("single.mp4"), "stream=duration", track).toDouble(),
                    40.0 / 30, 0.05)
            << track;
    // A third audio track is not written when the tracks are not mixed.
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", path("two.mp4"), "-f", "lavfi", "-i",
                                       "sine=frequency=500:duration=2", "-map", "0", "-map", "1:a",
                                       "-c", "copy", "-c:a:2", "aac", path("three.mp4")}));
    const auto three = Asset::open(path("three.mp4"));
    ASSERT_TRUE(three);
    ASSERT_EQ(three->tracksWithMediaType(MediaType::Audio).size(), 3u);
    WriteRecord third;
    // `single` has already written a file, so a finished writer must accept another write.
    ASSERT_TRUE(writeAndWait(single, Composition::fromAsset(three), path("third.mp4"), third));
    ASSERT_TRUE(single.completedSuccessfully());
    EXPECT_EQ(MovieFixtures::probe(path("third.mp4"), "stream=index", "a").split('\n').size(), 2);
}

TEST_F(MP4WriterTest, RefusesWhatItCannotWriteAndLeavesTheDestinationAlone) {
    // Nothing to write: no status at all.
    MP4Writer writer;
    int calls = 0;
    EXPECT_FALSE(writer.writeAsset(nullptr, path("x.mp4"), [&](quint32) { ++calls; }));
    EXPECT_EQ(calls, 0);

    // A composition without a track has no picture size.
    QFile existing(path("keep.mp4"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the good file");
    existing.close();
    WriteRecord record;
    // The write starts, so the call returns true, and it fails afterwards: status 0 is followed by
    // 3 with no progress between them.
    ASSERT_TRUE(writeAndWait(writer, Composition(), path("keep.mp4"), record));
    EXPECT_EQ(writer.status(), 3u);
    EXPECT_FALSE(writer.completedSuccessfully());
    EXPECT_EQ(writer.error().message, "Could not create video");
    EXPECT_EQ(writer.error().recoverySuggestion, "Video must have positive dimensions");
    EXPECT_EQ(record.statuses, (std::vector<quint32>{0, 3}));
    QFile kept(path("keep.mp4"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the good file");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
              1); // no temporary left

    // Sound alone is written as a movie of its sound: one AAC track at the writer's settings.
    ASSERT_TRUE(MovieFixtures::ffmpeg(
        {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", path("sound.m4a")}));
    const auto sound = Asset::open(path("sound.m4a"));
    ASSERT_TRUE(sound);
    WriteRecord soundRecord;
    // The writer that has just failed is used again, so its old error must not carry over into
    // this write.
    ASSERT_TRUE(
        writeAndWait(writer, Composition::fromAsset(sound), path("sound.mp4"), soundRecord));
    ASSERT_TRUE(writer.completedSuccessfully()) << writer.error().recoverySuggestion.toStdString();
    EXPECT_EQ(
        MovieFixtures::probe(path("sound.mp4"), "stream=codec_type,codec_name,sample_rate,channels")
            .split('\n'),
        QStringList({"aac", "audio", "44100", "2"}));
    EXPECT_NEAR(MovieFixtures::probe(path("sound.mp4"), "format=duration").toDouble(), 1.0, 0.05);
    EXPECT_EQ(soundRecord.statuses.back(), 3u);
}

TEST_F(MP4WriterTest, ACancelInMidPumpEndsOnceAndLeavesNothing) {
    // 300 frames at 30 per second make 10 s of video, enough that frames should remain when the
    // first progress status arrives.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(path("long.mp4"), 300, 30, true));
    const auto asset = Asset::open(path("long.mp4"));
    ASSERT_TRUE(asset);
    MP4Writer writer;
    std::mutex mutex;
    std::vector<quint32> statuses;
    std::atomic<bool> cancelled{false};
    writer.writeAsset(std::make_shared<const Composition>(Composition::fromAsset(asset)),
                      path("cancelled.mp4"), [&](quint32 status) {
                          std::lock_guard lock(mutex);
                          statuses.push_back(status);
                          // `exchange` lets only the first progress status cancel. `cancel()` is
                          // called inside the callback with `mutex` held, so it must return
                          // without reporting a status on this thread, which would lock the mutex
                          // twice.
                          if (status == 1 && !cancelled.exchange(true))
                              writer.cancel();
                      });
    writer.waitUntilFinished();
    EXPECT_EQ(statuses.back(), 3u);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 3u), 1);
    // The one progress status allowed is the one that cancelled; another would mean that the
    // writer went on after it.
    EXPECT_LE(std::count(statuses.begin(), statuses.end(), 1u), 1);
    EXPECT_FALSE(writer.completedSuccessfully());
    EXPECT_FALSE(QFile::exists(path("cancelled.mp4")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
