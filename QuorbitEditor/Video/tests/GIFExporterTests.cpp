/*
 * Exercises GIFExporter from its arithmetic to complete exports on disk. The helpers for frame
 * times, fade, size and usage are checked with plain numbers; the export tests build a composition
 * from a GIF or a movie, pass it to the exporter, and inspect the outcome and the files left
 * behind. Alerts, the opening of finished GIFs and the making of the writer go through replaceable
 * hooks, which the fixture clears again after each test. An export writes to a hidden file beside
 * its output, so an existing file can survive a cancel or a failure.
 */
#include "QuorbitEditor/Video/GIFExporter.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Libraries/Gifloom/GifloomWriter.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Image/GifAnimation.h"
#include "Platform/Image/GifWriter.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Video/GIFUtil.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Media::MediaTime;

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three frames: red 0.1 s, yellow 0.2 s, green 0.3 s.
QString writeSourceGif(const QString& path) {
    QVector<Platform::GifWriter::Frame> frames;
    const std::vector<double> delays{0.1, 0.2, 0.3};
    for (size_t i = 0; i < delays.size(); ++i) {
        QImage image(QSize(40, 20), QImage::Format_ARGB32);
        // Hues 0, 60 and 120 are red, yellow and green, so one pixel is enough to tell the frames
        // apart.
        image.fill(QColor::fromHsv(int(i * 60), 255, 255));
        frames.push_back({image, delays[i]});
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Platform::GifWriter::write(frames, 0, false));
    return path;
}

class GIFExporterTest : public ::testing::Test {
protected:
    // The hooks, alerts and events are shared by the whole process, so they are set or emptied
    // anew for each test. Usage data is allowed so that the counted events can be checked.
    void SetUp() override {
        GIFPlaceholderComposition::setPlaceholderMoviePath(QStringLiteral(GIF_PLACEHOLDER_MOVIE));
        // The script reads answer when the alert appears, so a test can pick the button just
        // before an export.
        Platform::Alert::setTestScript([this](const Platform::Alert& alert) {
            alerts.push_back(alert.messageText);
            return Platform::Alert::Answer{answer};
        });
        Platform::Alert::clearRecordedAlerts();
        DataCollector::sharedDataCollector().setUsageDataAllowed(true);
        DataCollector::sharedDataCollector().clearRecordedEvents();
        GIFExporter::setGIFOpener([this](const QString& path) { opened.push_back(path); });
    }
    // The alert and opener hooks capture this fixture, and a test's writer maker may too, so they
    // must not outlive it.
    void TearDown() override {
        GIFExporter::setGIFOpener({});
        GIFExporter::setWriterMaker({});
        Platform::Alert::setTestScript({});
        GIFPlaceholderComposition::setPlaceholderMoviePath({});
    }
    // Runs an export to its end.
    GIFExporter::Outcome run(const std::shared_ptr<const Platform::Media::Composition>& composition,
                             const QString& output, const GIFExportProperties& properties,
                             GIFExporter::SaveOperation operation, const QString& source = {}) {
        // The end of the export arrives through the callback, so run waits up to 60 s for it while
        // exporter stays in scope. No outcome by then fails the expectation and returns Failed.
        std::optional<GIFExporter::Outcome> outcome;
        auto exporter = GIFExporter::create();
        exporter->createGIFFromComposition(
            composition, output, properties, operation, source,
            [&](GIFExporter::Outcome o, const Platform::Error&) { outcome = o; });
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
        return outcome.value_or(GIFExporter::Outcome::Failed);
    }
    QTemporaryDir dir;
    std::vector<QString> alerts, opened;
    int answer = Platform::Alert::kFirstButtonReturn;
};

TEST_F(GIFExporterTest, FramesTimesProgressAndFadeFollowTheFrameRate) {
    // 2.5 s at 5 fps is 12.5 frames; the half frame is dropped, leaving 12/5 = 2.4 s. The times
    // start at 0, so the last of the 12 is 11/5.
    const MediaTime rounded = GIFExporter::roundedDuration(MediaTime::fromSeconds(2.5, 600), 5);
    EXPECT_EQ(rounded, MediaTime::make(12, 5));
    const auto times = GIFExporter::frameTimes(rounded, 5);
    ASSERT_EQ(times.size(), 12u);
    EXPECT_EQ(times.back(), MediaTime::make(11, 5));
    EXPECT_FLOAT_EQ(GIFExporter::progressPercent(times[0], rounded), 0);
    // Progress is the frame's time over the rounded duration: 1/12 is 8.33 % and 11/12 is 91.67 %,
    // so even the last frame's time stays below 100 %.
    EXPECT_NEAR(GIFExporter::progressPercent(times[1], rounded), 8.33, 0.01);
    EXPECT_NEAR(GIFExporter::progressPercent(times.back(), rounded), 91.67, 0.01);
    EXPECT_EQ(GIFExporter::roundedDuration(MediaTime::fromSeconds(0.1, 600), 5).value, 0)
        << "too short";

    // A 3-s video at 5 fps with a 1-s fade: the last frame is at 2.8 s, the fade from 1.8 s.
    const MediaTime last = MediaTime::make(14, 5), fade = MediaTime::make(1, 1);
    struct Case {
        int frame;
        double opacity;
    };
    // Opacity is the time left to the last frame over the fade length, held to at most 1. Frame 10
    // is at 2.0 s, 0.8 s before the last, which gives 0.8; frame 9 gives exactly 1, and frame 8
    // would give 1.2 without the limit.
    for (const Case& c : {Case{0, 1}, Case{8, 1}, Case{9, 1.0}, Case{10, 0.8}, Case{11, 0.6},
                          Case{12, 0.4}, Case{13, 0.2}, Case{14, 0}})
        EXPECT_NEAR(GIFExporter::fadeOpacity(MediaTime::make(c.frame, 5), last, fade), c.opacity,
                    1e-9)
            << c.frame;
    // With a single frame the first is also the last, so no time is left and the frame is fully
    // faded.
    EXPECT_EQ(GIFExporter::fadeOpacity(MediaTime::zero(), MediaTime::zero(), fade), 0)
        << "a one-frame fade";
    // A zero fade must not reach the division: at the last frame it would be 0/0, and without a
    // fade that frame has to stay opaque.
    EXPECT_EQ(GIFExporter::fadeOpacity(MediaTime::make(14, 5), last, MediaTime::zero()), 1)
        << "no fade";

    // The upper end belongs to its bucket: 5.0 is still in 0 - 5 and 30.0 in 10 - 30, while 30.5
    // falls in the last.
    for (const auto& [seconds, bucket] :
         std::vector<std::pair<double, const char*>>{{5.0, "GIF 0 - 5 sec"},
                                                     {10.0, "GIF 5 - 10 sec"},
                                                     {30.0, "GIF 10 - 30 sec"},
                                                     {30.5, "GIF 30+ sec"}})
        EXPECT_EQ(GIFExporter::usageBucket(seconds), QString::fromLatin1(bucket)) << seconds;
}

TEST_F(GIFExporterTest, OutputSizesBeyondWhatAGifHoldsAreRefused) {
    GIFExportProperties percent;
    percent.scaleWidthPercent = percent.scaleHeightPercent = 40;
    GIFExportProperties pixels;
    pixels.shouldScale = false;
    struct Case {
        const char* name;
        QSizeF video;
        GIFExportProperties properties;
        std::optional<QSize> size;
    };
    auto sized = [](int w, int h) {
        GIFExportProperties p;
        p.shouldScale = false;
        p.width = w;
        p.height = h;
        return p;
    };
    auto scaled = [](int percentage) {
        GIFExportProperties p;
        p.scaleWidthPercent = p.scaleHeightPercent = percentage;
        return p;
    };
    // A side may be 20000 but not 20001, and the area has its own limit: 15000 × 15000 is 225
    // million pixels and refused although both sides fit, while 20000 × 10000 is 200 million and
    // accepted. Sizes are cut, so 101 × 51 at 50 % gives 50 × 25, and 40 at 1 % is 0.4, cut to 0
    // and refused.
    for (const Case& c :
         {Case{"40 %", {1920, 1080}, percent, QSize(768, 432)},
          Case{"pixels", {1920, 1080}, sized(320, 200), QSize(320, 200)},
          Case{"truncated", {101, 51}, scaled(50), QSize(50, 25)},
          Case{"under a pixel", {40, 40}, scaled(1), std::nullopt},
          Case{"zero pixels", {1920, 1080}, pixels, std::nullopt},
          Case{"too wide", {1920, 1080}, sized(20001, 10), std::nullopt},
          Case{"too large", {1920, 1080}, sized(15000, 15000), std::nullopt},
          Case{"just fits", {1920, 1080}, sized(20000, 10000), QSize(20000, 10000)}}) {
        SCOPED_TRACE(c.name);
        Platform::Error error;
        EXPECT_EQ(GIFExporter::outputSize(c.video, c.properties, &error), c.size);
        EXPECT_EQ(error.isNull(), c.size.has_value());
    }
}

TEST_F(GIFExporterTest, AnInteractiveExportIsNumberedInTheAutosaveFolder) {
    // With (1) taken the next number is used, and only the base name of the source survives: its
    // folder gives way to the autosave folder and mp4 to gif. mkpath comes first because QFile
    // does not create missing folders.
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile taken(QDir(folder).filePath(QStringLiteral("Recording (1).gif")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(GIFExporter::createGoodFilenameForURL(QStringLiteral("/videos/Recording.mp4")),
              QDir(folder).filePath(QStringLiteral("Recording (2).gif")));
}

TEST_F(GIFExporterTest, AGifIsWrittenMarkedGivenTheMetadataAnnouncedAndOpened) {
    const QString source = writeSourceGif(dir.filePath(QStringLiteral("source.gif")));
    auto metadata = CaptureMetadata::create();
    metadata->setAppName(QStringLiteral("Recorder"));
    // Written to the source before the export, which is given the source path and carries the
    // metadata over to the output.
    ASSERT_TRUE(metadata->writeMetadataToURL(source));
    auto composition =
        GIFPlaceholderComposition::createPlaceholderCompositionWithGIFFileURL(source);
    ASSERT_TRUE(composition);
    GIFExportProperties properties;
    properties.fps = 10;
    properties.numberOfTimesToPlayback = 2;
    const QString output = dir.filePath(QStringLiteral("out.gif"));
    // SaveAs ends in opening the GIF, SaveTo below does not; both mark the file as animated.
    ASSERT_EQ(run(composition, output, properties, Platform::Document::SaveOperationSaveAs, source),
              GIFExporter::Outcome::Written);

    Platform::Error error;
    auto gif = Platform::GifAnimation::open(output, &error);
    ASSERT_TRUE(gif) << error.message.toStdString();
    EXPECT_EQ(gif->size(), QSize(40, 20));
    // Six frames at 0.0 … 0.5 s show red, yellow, then green four times, merged into one.
    ASSERT_EQ(gif->frameCount(), 3);
    EXPECT_EQ(gif->frame(0).pixel(20, 10), QColor::fromHsv(0, 255, 255).rgb());
    EXPECT_EQ(gif->frame(2).pixel(20, 10), QColor::fromHsv(120, 255, 255).rgb());
    EXPECT_EQ(gif->frameInfo(2).storedDelay, 0.4);
    EXPECT_EQ(gif->loopCount(), 1) << "played twice: one repeat";
    EXPECT_TRUE(bytesOf(output).contains("Created with Korvane Vistrel for Mac"));
    // The mark has three states: true here, and nullopt for an output that was not marked, as
    // after the failed export in the last test.
    EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(output), true);
    EXPECT_EQ(CaptureMetadata::fromFile(output)->appName(), metadata->appName());
    EXPECT_EQ(opened, std::vector<QString>{output});
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({QStringLiteral(".out*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());

    // Export (Save To): written and marked, nothing opened.
    const QString exported = dir.filePath(QStringLiteral("exported.gif"));
    ASSERT_EQ(
        run(composition, exported, properties, Platform::Document::SaveOperationSaveTo, source),
        GIFExporter::Outcome::Written);
    EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(exported), true);
    EXPECT_EQ(opened.size(), 1u);

    // A fade over a one-frame GIF: one frame with nothing drawn.
    auto tiny = GIFPlaceholderComposition::createPlaceholderCompositionWithDuration(
        MediaTime::make(1, 10), source);
    // 1/10 s at 10 fps is one frame, first and last at once, so its opacity is 0 even though the
    // fade is longer than the whole GIF. The pixel comes out transparent, not black.
    properties.fadeToBlackDuration = MediaTime::make(1, 2);
    const QString faded = dir.filePath(QStringLiteral("faded.gif"));
    ASSERT_EQ(run(tiny, faded, properties, Platform::Document::SaveOperationSaveTo),
              GIFExporter::Outcome::Written);
    auto fadedGif = Platform::GifAnimation::open(faded, nullptr);
    ASSERT_TRUE(fadedGif);
    ASSERT_EQ(fadedGif->frameCount(), 1);
    EXPECT_EQ(qAlpha(fadedGif->frame(0).pixel(20, 10)), 0);
}

// A real movie: each GIF frame is the movie's frame at its time, and a cancel, even one
// before the first frame, leaves the file that was there and nothing else.
TEST_F(GIFExporterTest, AMovieIsExportedFrameForFrameAndACancelLeavesThePreviousFile) {
    const QString movie = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(movie, 30, 30)); // 1 s, 160 × 96
    const auto asset = Platform::Media::Asset::open(movie);
    ASSERT_TRUE(asset);
    const auto composition = std::make_shared<const Platform::Media::Composition>(
        Platform::Media::Composition::fromAsset(asset));
    GIFExportProperties properties;
    // 10 fps from a 30 fps movie takes every third frame, so GIF frame i shows movie frame 3i.
    properties.fps = 10;
    const QString output = dir.filePath(QStringLiteral("movie.gif"));
    ASSERT_EQ(run(composition, output, properties, Platform::Document::SaveOperationSaveTo, movie),
              GIFExporter::Outcome::Written);
    auto gif = Platform::GifAnimation::open(output, nullptr);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->size(), QSize(160, 96));
    ASSERT_EQ(gif->frameCount(), 10);
    double total = 0;
    for (int i = 0; i < gif->frameCount(); ++i) {
        EXPECT_EQ(MovieFixtures::decodeFrame(gif->frame(i)), i * 3) << "frame " << i;
        total += gif->frameInfo(i).storedDelay.value_or(0);
    }
    // GIF delays are whole hundredths of a second, so the sum gets a little room.
    EXPECT_NEAR(total, 1.0, 0.011);

    const QString longMovie = dir.filePath(QStringLiteral("long.mp4"));
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(longMovie, 300, 30)); // 10 s
    const auto longComposition = std::make_shared<const Platform::Media::Composition>(
        Platform::Media::Composition::fromAsset(Platform::Media::Asset::open(longMovie)));
    properties.fps = 30;
    // The GIF from the first export is the file to be kept; both cancelled exports aim at the same
    // path.
    const QByteArray previous = bytesOf(output);
    for (const bool soon : {true, false}) {
        SCOPED_TRACE(soon ? "cancelled at once" : "cancelled while writing");
        std::optional<GIFExporter::Outcome> outcome;
        auto exporter = GIFExporter::create();
        exporter->createGIFFromComposition(
            longComposition, output, properties, Platform::Document::SaveOperationSaveAs, longMovie,
            [&](GIFExporter::Outcome o, const Platform::Error&) { outcome = o; });
        if (!soon) { // wait for the hidden file to have its first frames
            // An early outcome also ends the wait, so an export that finished or failed first
            // shows up in the outcome check below instead of as a timeout.
            EXPECT_TRUE(TestSupport::waitUntil([&] {
                const QStringList hidden =
                    QDir(dir.path()).entryList({".movie*"}, QDir::Hidden | QDir::Files);
                return outcome ||
                       (!hidden.isEmpty() && QFileInfo(dir.filePath(hidden.first())).size() > 2000);
            }));
        }
        exporter->cancel();
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
        // Cancelling has its own outcome, apart from Failed. It raises no alert and opens nothing,
        // even though this is SaveAs.
        EXPECT_EQ(*outcome, GIFExporter::Outcome::Cancelled);
        EXPECT_EQ(bytesOf(output), previous);
        EXPECT_TRUE(QDir(dir.path()).entryList({".movie*"}, QDir::Hidden | QDir::Files).isEmpty());
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(alerts.empty());
}

// These runs pin down the order of the steps: the length warning comes before the usage is
// counted, and the count before the check for too few frames. When one step ends the export, the
// later ones must leave no trace. alerts collects across runs, so it is cleared between them.
TEST_F(GIFExporterTest, LongShortAndFailedExportsEndAsTheyShould) {
    const QString source = writeSourceGif(dir.filePath(QStringLiteral("source.gif")));
    const QString output = dir.filePath(QStringLiteral("out.gif"));
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the previous file");
    old.close();
    GIFExportProperties properties;
    // 600 units a second hold these lengths exactly: 29.99 s is 17994 and 30 s is 18000, so
    // rounding does not blur the limit.
    auto lasting = [&](double seconds) {
        return GIFPlaceholderComposition::createPlaceholderCompositionWithDuration(
            MediaTime::fromSeconds(seconds, 600), source);
    };
    const QString warning = QStringLiteral("Keep GIFs under 30 seconds in length for best results. "
                                           "Would you like to continue anyway?");

    // 30.0 s warns; Cancel there changes and counts nothing.
    answer = Platform::Alert::kSecondButtonReturn;
    // The limit is inclusive: 30.0 s already warns. The second button declines.
    EXPECT_EQ(run(lasting(30.0), output, properties, Platform::Document::SaveOperationSaveAs),
              GIFExporter::Outcome::Declined);
    EXPECT_EQ(alerts, std::vector<QString>{warning});
    EXPECT_TRUE(DataCollector::sharedDataCollector().recordedEvents().isEmpty());

    // 0.1 s at 5 fps is too short, after the usage was counted.
    alerts.clear();
    answer = Platform::Alert::kFirstButtonReturn;
    EXPECT_EQ(run(lasting(0.1), output, properties, Platform::Document::SaveOperationSaveAs),
              GIFExporter::Outcome::TooShort);
    EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("Selection Duration is Too Short")});
    const auto events = DataCollector::sharedDataCollector().recordedEvents();
    // One event for the GIF and one for its length bucket; both stay although no file came of the
    // export.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].key, QStringLiteral("Animated Gif Created"));
    EXPECT_EQ(events[1].key, QStringLiteral("GIF 0 - 5 sec"));
    EXPECT_EQ(events[1].category, QStringLiteral("Animated Gif"));

    // A writer that fails: the error is shown, the previous file stays, nothing is marked or
    // opened.
    alerts.clear();
    // The maker returns a writer that has already been set up with another path, so the exporter's
    // own init is the second one and fails. The error path is reached without needing a disk
    // fault.
    GIFExporter::setWriterMaker([this] {
        auto broken = std::make_unique<GifloomWriter>();
        broken->init(dir.filePath(QStringLiteral("elsewhere.gif")), QSizeF(1, 1), 4, 5, true,
                     0); // set up twice fails
        return broken;
    });
    EXPECT_EQ(run(lasting(29.99), output, properties, Platform::Document::SaveOperationSaveAs),
              GIFExporter::Outcome::Failed);
    EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("The GIF could not be created.")})
        << "29.99 s does not warn";
    EXPECT_EQ(bytesOf(output), QByteArray("the previous file"));
    EXPECT_EQ(GIFAdditions::cachedIsAnimatedGIF(output), std::nullopt);
    EXPECT_TRUE(opened.empty());
    // Back to the normal writer, or the next failure would come from the broken one and not from
    // the missing folder.
    GIFExporter::setWriterMaker({});

    // An output that cannot be written, and a size refused before anything starts.
    alerts.clear();
    EXPECT_EQ(run(lasting(1), dir.filePath(QStringLiteral("missing/out.gif")), properties,
                  Platform::Document::SaveOperationSaveAs),
              GIFExporter::Outcome::Failed);
    EXPECT_EQ(alerts.size(), 1u);
    // 0 % makes the width 0, which outputSize refuses, so the old file is not touched.
    properties.scaleWidthPercent = 0;
    EXPECT_EQ(run(lasting(1), output, properties, Platform::Document::SaveOperationSaveAs),
              GIFExporter::Outcome::Failed);
    EXPECT_EQ(bytesOf(output), QByteArray("the previous file"));
}

} // namespace
