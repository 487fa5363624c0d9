#include "Common/VistrelCommon/Movies/MP4TrackRemovingWriter.h"
#include "Platform/Media/tests/MovieFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The writer's answer, the main loop run until it came.
std::optional<bool> removeLaterAudioTracks(const QString& input, const QString& output) {
    std::optional<bool> answer;
    MP4TrackRemovingWriter::writeNewMP4ByOnlyKeepingFirstAudioTrackWithInputFileURL(
        input, output, [&](bool success) { answer = success; });
    QDeadlineTimer deadline(60000);
    while (!answer && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return answer;
}

QString probe(const QString& file, const QString& entries, const QString& streams) {
    return MovieFixtures::probe(file, entries, streams);
}

// The MD5 of each packet's bytes: a copy must carry every sample whole and in its place.
QString packetHashes(const QString& file, const QString& streams) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", streams, "-show_data_hash", "MD5",
                   "-show_entries", "packet=data_hash", "-of", "csv=p=0", file});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A recording with a second sound track loses that track and nothing else: the picture and
// the first sound are the same packets at the same times, the sound's late start kept.
TEST(MP4TrackRemovingWriter, KeepsThePictureAndTheFirstSoundAtTheirOwnTimes) {
    QTemporaryDir folder;
    const QString coded = folder.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 60, 30, true));
    const QString recording = folder.filePath("recording.mp4");
    // The microphone's track starts half a second in; the system sound is the third track.
    ASSERT_TRUE(
        MovieFixtures::ffmpeg({"-i",   coded,   "-itsoffset", "0.5",
                               "-f",   "lavfi", "-i",         "sine=frequency=660:duration=1",
                               "-f",   "lavfi", "-i",         "sine=frequency=880:duration=2",
                               "-map", "0:v",   "-map",       "1:a",
                               "-map", "2:a",   "-c:v",       "copy",
                               "-c:a", "aac",   recording}));
    ASSERT_EQ(probe(recording, "stream=codec_type", "").split('\n'),
              QStringList({"video", "audio", "audio"}));

    const QString shared = folder.filePath("shared.mp4");
    ASSERT_EQ(removeLaterAudioTracks(recording, shared), std::optional<bool>(true));
    EXPECT_EQ(probe(shared, "stream=codec_type", "").split('\n'), QStringList({"video", "audio"}));
    for (const char* streams : {"v:0", "a:0"}) {
        SCOPED_TRACE(streams);
        EXPECT_EQ(probe(shared, "packet=pts_time,size", streams),
                  probe(recording, "packet=pts_time,size", streams));
        const QString hashes = packetHashes(recording, streams);
        EXPECT_GT(hashes.count("MD5:"), 20);
        EXPECT_EQ(packetHashes(shared, streams), hashes);
        EXPECT_EQ(probe(shared, "stream=start_time", streams),
                  probe(recording, "stream=start_time", streams));
        // A copy counts the sound's encoder priming in its length (as ffmpeg's own stream copy
        // does): at most one AAC frame more.
        EXPECT_NEAR(probe(shared, "stream=duration", streams).toDouble(),
                    probe(recording, "stream=duration", streams).toDouble(), 1024.0 / 44100 + 1e-3);
    }
    // The index first, as the share's players want it.
    QFile file(shared);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.readAll();
    EXPECT_GE(head.indexOf("moov"), 0);
    EXPECT_LT(head.indexOf("moov"), head.indexOf("mdat"));
}

// Pictures larger than a reader's or a writer's buffer arrive whole, each in its place.
TEST(MP4TrackRemovingWriter, LargePicturesArriveWhole) {
    QTemporaryDir folder;
    const QString recording = folder.filePath("large.mp4");
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f",   "lavfi", "-i",     "testsrc2=size=1280x720:rate=30",
                                       "-f",   "lavfi", "-i",     "sine=frequency=440",
                                       "-f",   "lavfi", "-i",     "sine=frequency=880",
                                       "-map", "0:v",   "-map",   "1:a",
                                       "-map", "2:a",   "-c:v",   "mjpeg",
                                       "-q:v", "1",     "-c:a",   "aac",
                                       "-t",   "1",     recording}));
    ASSERT_GT(probe(recording, "packet=size", "v:0").split('\n').first().toInt(), 1 << 16);
    const QString shared = folder.filePath("shared.mp4");
    ASSERT_EQ(removeLaterAudioTracks(recording, shared), std::optional<bool>(true));
    EXPECT_EQ(probe(shared, "stream=codec_type", "").split('\n'), QStringList({"video", "audio"}));
    for (const char* streams : {"v:0", "a:0"}) {
        SCOPED_TRACE(streams);
        EXPECT_EQ(packetHashes(shared, streams), packetHashes(recording, streams));
    }
}

// What is not a movie, or a movie cut short, writes nothing and answers false; a file
// already at the output stays as it was.
TEST(MP4TrackRemovingWriter, BadInputAnswersFalseAndWritesNothing) {
    QTemporaryDir folder;
    const QString junk = folder.filePath("junk.mp4");
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    const QString coded = folder.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 60, 30, true));
    const QString truncated = folder.filePath("truncated.mp4");
    ASSERT_TRUE(QFile::copy(coded, truncated));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    cut.close();

    const QString taken = folder.filePath("taken.mp4");
    QFile keep(taken);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("an earlier share");
    keep.close();
    for (const QString& input : {junk, truncated, folder.filePath("missing.mp4")}) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(removeLaterAudioTracks(input, folder.filePath("out.mp4")),
                  std::optional<bool>(false));
        EXPECT_FALSE(QFile::exists(folder.filePath("out.mp4")));
        EXPECT_EQ(removeLaterAudioTracks(input, taken), std::optional<bool>(false));
        QFile again(taken);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), QByteArray("an earlier share"));
    }
    EXPECT_TRUE(QDir(folder.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
