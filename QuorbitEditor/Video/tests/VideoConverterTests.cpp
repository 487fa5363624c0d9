#include "QuorbitEditor/Video/VideoConverter.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"

#include <QFile>
#include <QImage>

#include <QTemporaryDir>
#include <cstdlib>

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
    ASSERT_TRUE(
        MovieFixtures::ffmpeg({"-i", coded, "-f", "lavfi", "-i", "sine=frequency=1000:duration=2",
                               "-map", "0:v", "-map", "0:a", "-map", "1:a", "-c:v", "copy", "-c:a",
                               "aac", "-metadata:s:v:0", "rotate=90", mov}));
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
    EXPECT_EQ(MovieFixtures::frameCodesOf(converted.path).size(), 60u);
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
            const QImage shown(folder.filePath(
                QStringLiteral("%1-%2.png").arg(name).arg(frame, 2, 10, QLatin1Char('0'))));
            EXPECT_LT(pictureDistance(sample->image, shown), 6.0) << "frame " << frame;
        }
        EXPECT_EQ(frame, kFrames);
    }
}

// Hears a conversion: its progress and its one end report.
class RecordingDelegate : public ConverterProgressDelegateProtocol {
public:
    explicit RecordingDelegate(bool deleteOnCompletion) : m_delete(deleteOnCompletion) {}
    void percentageCompleted(float fraction) override { fractions.push_back(fraction); }
    void convertedMP4FilePath(const QString& path, bool success,
                              const Platform::Error& error) override {
        ends.push_back({true, path, error});
        succeeded = success;
    }
    bool shouldDeleteSourceOnCompletion() override { return m_delete; }
    std::vector<float> fractions;
    std::vector<Outcome> ends;
    bool succeeded = false;

private:
    bool m_delete;
};

// A movie turned by its display matrix goes through the export session: fitted into
// 1920 x 1080 stood on end, progress polled while it runs, one end report. A source whose
// pictures were made smaller stays even when the delegate asks for it to go; a cancel and
// a movie that does not open still end with one report, and nothing is deleted.
TEST(VideoConverter, ATurnedMovieConvertsThroughTheExportSessionAndKeepsWhatItCouldNotCarry) {
    using namespace Platform::Media;
    QTemporaryDir folder;
    const QString coded = folder.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 3, 30, true));
    const QString wide = folder.filePath("wide.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(wide, 45, 30, true, QSize(2400, 1200)));
    const QString turned = folder.filePath("turned.mov");
    ASSERT_TRUE(
        MovieFixtures::ffmpeg({"-i", wide, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}));
    const QString sound = folder.filePath("sound.m4a");
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", coded, "-vn", "-c:a", "copy", sound}));
    ASSERT_TRUE(Platform::ExtendedAttributes::setString(
        turned, "com.Vistrel.metaData.applicationName", "Recorder"));

    EXPECT_EQ(VideoConverter::converterForVideo(turned)->kind(), "ExportSessionMP4Converter");
    EXPECT_EQ(VideoConverter::converterForVideo(coded)->kind(), "ReaderWriterMP4Converter");
    EXPECT_EQ(VideoConverter::converterForVideo(sound)->kind(), "ReaderWriterMP4Converter");
    {
        // A movie of sound alone converts into an MPEG-4 file of its sound.
        const auto converter = VideoConverter::converterForVideo(sound);
        const auto delegate = std::make_shared<RecordingDelegate>(false);
        converter->convertAsynchronouslyToMPEG4WithFileURL(sound, delegate);
        ASSERT_TRUE(waitFor([&] { return !delegate->ends.empty(); }));
        ASSERT_TRUE(delegate->succeeded)
            << delegate->ends.front().error.recoverySuggestion.toStdString();
        EXPECT_EQ(MovieFixtures::probe(delegate->ends.front().path, "stream=codec_type"), "audio");
    }

    {
        const auto converter = VideoConverter::converterForVideo(turned);
        const auto delegate = std::make_shared<RecordingDelegate>(true);
        converter->convertAsynchronouslyToMPEG4WithFileURL(turned, delegate);
        ASSERT_TRUE(waitFor([&] { return !delegate->ends.empty(); }));
        ASSERT_TRUE(delegate->succeeded) << delegate->ends.front().error.message.toStdString();
        const QString converted = delegate->ends.front().path;
        EXPECT_EQ(converted, folder.filePath("turned.mp4"));
        EXPECT_EQ(MovieFixtures::probe(converted, "stream=width,height", "v"), "960\n1920");
        EXPECT_EQ(MovieFixtures::frameCodesOf(converted).size(), 45u);
        EXPECT_FALSE(VideoConverter::movieHasUnflattenedRotations(converted));
        EXPECT_EQ(
            Platform::ExtendedAttributes::string(converted, "com.Vistrel.metaData.applicationName"),
            "Recorder");
        EXPECT_TRUE(QFile::exists(turned)) << "the source held more than the new file";
        EXPECT_FALSE(delegate->fractions.empty()) << "no progress while it ran";
        for (float fraction : delegate->fractions) {
            EXPECT_GE(fraction, 0.f);
            EXPECT_LE(fraction, 1.f);
        }
        // The report came once, however long the loop runs on.
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate->ends.size(), 1u);
    }
    {
        const auto converter = VideoConverter::converterForVideo(turned);
        const auto delegate = std::make_shared<RecordingDelegate>(true);
        QFile::remove(folder.filePath("turned.mp4"));
        converter->convertAsynchronouslyToMPEG4WithFileURL(turned, delegate);
        converter->cancelConversion();
        ASSERT_TRUE(waitFor([&] { return !delegate->ends.empty(); }));
        EXPECT_FALSE(delegate->succeeded);
        EXPECT_FALSE(QFile::exists(folder.filePath("turned.mp4")));
        EXPECT_TRUE(QFile::exists(turned));
    }
    {
        const QString junk = folder.filePath("junk.mov");
        QFile bad(junk);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(2048, 'x'));
        bad.close();
        ExportSessionMP4Converter converter;
        const auto delegate = std::make_shared<RecordingDelegate>(true);
        converter.convertAsynchronouslyToMPEG4WithFileURL(junk, delegate);
        ASSERT_TRUE(waitFor([&] { return !delegate->ends.empty(); }));
        EXPECT_FALSE(delegate->succeeded);
        EXPECT_FALSE(delegate->ends.front().error.message.isEmpty());
        EXPECT_TRUE(QFile::exists(junk));
    }
}

} // namespace
