#include "QuorbitEditor/Video/VideoConverter.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    bool done = false;
    QString path;
    Platform::Error error;
};

Outcome prepare(const QString& movie) {
    Outcome outcome;
    VideoConverter::prepareRecording(movie, [&](const QString& path, const Platform::Error& error) {
        outcome = {true, path, error};
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done; }));
    return outcome;
}

TEST(VideoConverter, AQuickTimeRecordingBecomesAnMpeg4FileWithItsSoundMixed) {
    QTemporaryDir folder;
    const QString coded = folder.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 60, 30, true));
    const QString mov = folder.filePath("clip.mov");
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", coded, "-f", "lavfi", "-i", "sine=frequency=1000:duration=2", "-map",
                                       "0:v", "-map", "0:a", "-map", "1:a", "-c:v", "copy", "-c:a", "aac",
                                       "-metadata:s:v:0", "rotate=90", mov}));
    EXPECT_TRUE(VideoConverter::movieHasUnflattenedRotations(mov));
    EXPECT_FALSE(VideoConverter::movieHasUnflattenedRotations(coded));
    // "clip.mp4" is taken: the next free name.
    QFile taken(folder.filePath("clip.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    const Outcome converted = prepare(mov);
    ASSERT_TRUE(converted.error.isNull()) << converted.error.message.toStdString();
    EXPECT_EQ(converted.path, folder.filePath("clip (1).mp4"));
    EXPECT_EQ(MovieFixtures::probe(converted.path, "stream=codec_name", "a"), "aac"); // one track
    EXPECT_EQ(frameCodesOfFile(converted.path).size(), 60u);
    EXPECT_FALSE(QFile::exists(mov)); // all of it is in the new file

    // An MPEG-4 recording with one sound track is used as it is.
    const Outcome kept = prepare(coded);
    EXPECT_EQ(kept.path, coded);
    EXPECT_TRUE(kept.error.isNull());

    // A damaged one is an error, and stays.
    const QString junk = folder.filePath("junk.mov");
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(2048, 'x'));
    bad.close();
    const Outcome failed = prepare(junk);
    EXPECT_TRUE(failed.path.isEmpty());
    EXPECT_FALSE(failed.error.isNull());
    EXPECT_TRUE(QFile::exists(junk));
}

} // namespace
