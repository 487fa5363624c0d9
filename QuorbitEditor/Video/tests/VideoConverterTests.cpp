#include "QuorbitEditor/Video/VideoConverter.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"

#include <QFile>
#include <QImage>

#include <cstdlib>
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

// How far apart two pictures are: the mean difference of their grey values, 255 when their
// sizes differ.
double pictureDistance(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

// A movie shown turned by its display matrix comes out of the conversion turned the same way
// in its pixels, with no matrix left: every picture matches what ffmpeg shows of the source
// (it applies the matrix when it decodes), and the size is the turned one.
TEST(VideoConverter, ATurnedMovieIsWrittenTurnedAsItIsShown) {
    using namespace Platform::Media;
    QTemporaryDir folder;
    const QString coded = folder.filePath("coded.mp4");
    constexpr int kFrames = 12;
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, kFrames, 30, true));
    struct Case {
        int degrees;
        QSize shown;
    };
    for (const Case& turn : {Case{90, {96, 160}}, Case{180, {160, 96}}, Case{270, {96, 160}}}) {
        SCOPED_TRACE(turn.degrees);
        const QString name = QStringLiteral("turned%1").arg(turn.degrees);
        const QString mov = folder.filePath(name + ".mov");
        ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", coded, "-c", "copy", "-metadata:s:v:0",
                                           QStringLiteral("rotate=%1").arg(turn.degrees), mov}));
        ASSERT_TRUE(VideoConverter::movieHasUnflattenedRotations(mov));
        const QString shownPattern = folder.filePath(name + "-%02d.png");
        ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", mov, shownPattern}));
        const Outcome converted = prepare(mov);
        ASSERT_TRUE(converted.error.isNull()) << converted.error.message.toStdString();
        EXPECT_FALSE(VideoConverter::movieHasUnflattenedRotations(converted.path));

        const auto asset = Asset::open(converted.path);
        ASSERT_TRUE(asset);
        const Composition composition = Composition::fromAsset(asset);
        const auto video = composition.tracksWithMediaType(MediaType::Video);
        ASSERT_EQ(video.size(), 1u);
        VideoTrackReader reader(*video.front());
        int frame = 0;
        while (auto sample = reader.next()) {
            ++frame;
            EXPECT_EQ(sample->image.size(), turn.shown);
            const QImage shown(folder.filePath(QStringLiteral("%1-%2.png").arg(name).arg(frame, 2, 10, QLatin1Char('0'))));
            EXPECT_LT(pictureDistance(sample->image, shown), 6.0) << "frame " << frame;
        }
        EXPECT_EQ(frame, kFrames);
    }
}

} // namespace
