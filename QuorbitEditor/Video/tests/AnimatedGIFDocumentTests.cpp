/*
 * Tests animated GIF documents from small GIFs written into a temporary folder, whose solid
 * colours tell which frame was picked. The tests cover frame scaling and timing, opening through
 * the registered makers and services, reading on a worker thread, and saving. The placeholder
 * movie path and the maker table are shared beyond a single test, so the fixture sets and clears
 * the first, and the tests that call registerAll empty the makers at their end.
 */
#include "QuorbitEditor/Video/AnimatedGIFDocument.h"

#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Video/AssetAdditions.h"
#include "QuorbitEditor/Video/GIFUtil.h"
#include "QuorbitEditor/Video/VideoRegistration.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Image/GifWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

using Platform::Media::MediaTime;

namespace {

// Frames of one colour each: red, yellow, green, … (hue steps of 60).
QString writeGif(const QString& path, const std::vector<double>& delays, QSize size) {
    // Each entry of delays gives one frame and is its duration in seconds, so {0.1, 0.2, 0.3}
    // makes three frames starting at 0, 0.1 and 0.3 s.
    QVector<Platform::GifWriter::Frame> frames;
    for (size_t i = 0; i < delays.size(); ++i) {
        QImage image(size, QImage::Format_ARGB32);
        // The hue wraps at 360, so colours identify a frame only among the first six; a seventh
        // would be red again.
        image.fill(QColor::fromHsv(int(i * 60) % 360, 255, 255));
        frames.push_back({image, delays[i]});
    }
    QFile file(path);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros work only in functions
    // returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Platform::GifWriter::write(frames, 0, false));
    return path;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AnimatedGIFDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        GIFPlaceholderComposition::setPlaceholderMoviePath(QStringLiteral(GIF_PLACEHOLDER_MOVIE));
    }
    void TearDown() override { GIFPlaceholderComposition::setPlaceholderMoviePath({}); }
    // GoogleTest builds a new fixture for each test, so every test has its own folder, removed
    // with its files afterwards.
    QTemporaryDir dir;
};

TEST_F(AnimatedGIFDocumentTest, FramesAreFittedNeverEnlargedAndTakenByTheGifsTiming) {
    struct Case {
        QSizeF size, max, fitted;
    };
    // The smaller of the two ratios sets the scale. For 1920 x 1080 in 500 x 500 that is 500 /
    // 1920, giving a height of 281.25; for 90 x 160 in 133 x 80 it is 80 / 160, giving 45 x 80. A
    // ratio above 1 leaves the size alone, and a zero limit means no limit.
    for (const Case& c :
         {Case{{1920, 1080}, {768, 432}, {768, 432}}, Case{{1920, 1080}, {500, 500}, {500, 281.25}},
          Case{{320, 240}, {640, 480}, {320, 240}}, Case{{320, 240}, {0, 0}, {320, 240}},
          Case{{90, 160}, {133, 80}, {45, 80}}})
        EXPECT_EQ(FrameGeneratorUtil::scaleSizeToFitReducing(c.size, c.max), c.fitted);

    const QString path =
        writeGif(dir.filePath(QStringLiteral("g.gif")), {0.1, 0.2, 0.3}, QSize(200, 100));
    auto composition = GIFPlaceholderComposition::createPlaceholderCompositionWithGIFFileURL(path);
    ASSERT_TRUE(composition);
    EXPECT_EQ(AssetAdditions::effectiveSize(*composition), QSizeF(200, 100));
    ASSERT_TRUE(AssetAdditions::createVideoComposition(*composition));
    auto generator = AssetAdditions::createFrameGeneratorWithVideoComposition(*composition);
    ASSERT_TRUE(dynamic_cast<GIFFrameGenerator*>(generator.get()));
    // 0.15 s lies between the starts of frames 1 (0.1 s) and 2 (0.3 s): frame 2, fitted.
    const QImage frame =
        generator->generateFrameWithTime(MediaTime::fromSeconds(0.15, 600), QSizeF(50, 50));
    // 200 x 100 in 50 x 50 scales by 0.25 to 50 x 25, and the pixel tested next is near its
    // centre. Index 2 has hue 2 * 60 = 120, green; yellow would mean that index 1 was taken.
    ASSERT_EQ(frame.size(), QSize(50, 25));
    EXPECT_EQ(frame.pixel(25, 12), QColor::fromHsv(120, 255, 255).rgb());
    // A default QSizeF is -1 x -1, so a limit that is not a valid size also leaves the frame at
    // full size.
    EXPECT_EQ(generator->generateFrameWithTime(MediaTime::zero(), {}).size(), QSize(200, 100));
    EXPECT_FALSE(GIFFrameGenerator::create(path, nullptr)) << "no video composition";
}

TEST_F(AnimatedGIFDocumentTest, AGifOpensAsADocumentThatPlaysButCannotBeCut) {
    const QString path =
        writeGif(dir.filePath(QStringLiteral("Anim.gif")), {0.1, 0.2, 0.3}, QSize(200, 100));
    EditorDocumentController controller;
    // Puts the makers into the table that documentInstanceForURL consults below; without this call
    // the GIF maker would not be there to find.
    QuorbitVideo::registerAll(controller);
    auto document = DocumentFileTypes::documentInstanceForURL(path);
    auto* gif = dynamic_cast<AnimatedGIFDocument*>(document.get());
    ASSERT_TRUE(gif) << "an animated GIF opens as a GIF document";
    EXPECT_EQ(gif->canvasSize(), QSizeF(200, 100));
    ASSERT_TRUE(gif->composition());
    // 18000 / 30000 is 0.6 s, the sum of the three delays.
    EXPECT_EQ(gif->composition()->duration(), MediaTime::make(18000, 30000));
    const QImage thumbnail = gif->thumbnail();
    // A width of 133 is a scale of 0.665, which makes the height 66.5; the expected image has 66
    // whole rows.
    EXPECT_EQ(thumbnail.size(), QSize(133, 66));
    EXPECT_EQ(QColor(thumbnail.pixel(60, 30)).rgb(), QColor(Qt::red).rgb())
        << "the GIF's first frame, not the placeholder";
    EXPECT_EQ(gif->frameRate(), 30.0f);
    EXPECT_TRUE(gif->shouldAutoPlay());
    EXPECT_FALSE(gif->canMakeVideoCuts());
    EXPECT_FALSE(gif->shouldShowVolumeControl());
    EXPECT_TRUE(gif->createVideoComposition());
    EXPECT_EQ(gif->sharingUTIType(), QStringLiteral("com.compuserve.gif"));
    EXPECT_EQ(gif->writableTypesForSave(), QStringList{QStringLiteral("com.compuserve.gif")});

    // A damaged or one-frame GIF is not a GIF document.
    QFile::copy(path, dir.filePath(QStringLiteral("cut.gif")));
    // Twenty bytes hold the 13 bytes of GIF signature and screen descriptor but no complete frame.
    QFile::resize(dir.filePath(QStringLiteral("cut.gif")), 20);
    EXPECT_FALSE(dynamic_cast<AnimatedGIFDocument*>(
        DocumentFileTypes::documentInstanceForURL(dir.filePath(QStringLiteral("cut.gif"))).get()));
    const QString still = writeGif(dir.filePath(QStringLiteral("still.gif")), {0.1}, QSize(10, 10));
    // The cast gives null both for no document and for a document of another type, so either
    // outcome passes.
    EXPECT_FALSE(
        dynamic_cast<AnimatedGIFDocument*>(DocumentFileTypes::documentInstanceForURL(still).get()));
    // Calls the service directly, without the file-type table used above.
    EXPECT_TRUE(controller.services().newAnimatedGIFDocumentWithURL(path));
    // The table outlives this test, so empty makers replace the registered ones before the next
    // test runs.
    DocumentFileTypes::registerDocumentMaker(DocumentFileTypes::DocumentKind::Video, {});
    DocumentFileTypes::registerDocumentMaker(DocumentFileTypes::DocumentKind::AnimatedGIF, {});
}

TEST_F(AnimatedGIFDocumentTest, TheReaderTakesTheFileOnAWorkerAndItsDocumentReadsItNoMore) {
    const QString path =
        writeGif(dir.filePath(QStringLiteral("Read.gif")), {0.1, 0.2, 0.3}, QSize(200, 100));
    const QString cut = dir.filePath(QStringLiteral("cut.gif"));
    QFile::copy(path, cut);
    QFile::resize(cut, 20);
    EditorDocumentController controller;
    QuorbitVideo::registerAll(controller);
    const auto read = controller.services().readAnimatedGIFDocument;
    ASSERT_TRUE(read);
    // Declared outside the thread because the worker fills them by reference; they are not touched
    // here until join has returned.
    std::function<EditorDocumentController::DocumentRef()> make, makeCut;
    std::thread worker([&] {
        make = read(path);
        makeCut = read(cut);
    });
    worker.join();
    EXPECT_FALSE(makeCut) << "a damaged GIF gives no document";
    ASSERT_TRUE(make);

    // Made, shown and measured with the file away: all it needs was taken by the read.
    const QString away = dir.filePath(QStringLiteral("away"));
    // With the file gone from path, anything below that tried to read it again would fail, so the
    // checks that follow rest on what the worker read.
    ASSERT_TRUE(QFile::rename(path, away));
    // The document is made on the test's own thread, not on the worker that read the file.
    const auto document = std::dynamic_pointer_cast<AnimatedGIFDocument>(make());
    ASSERT_TRUE(document);
    // The document keeps the path it was read from, even while no file is there.
    EXPECT_EQ(document->fileURL(), path);
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 100));
    ASSERT_TRUE(document->composition());
    EXPECT_EQ(document->composition()->duration(), MediaTime::make(18000, 30000));
    EXPECT_EQ(AssetAdditions::effectiveSize(*document->composition()), QSizeF(200, 100));
    EXPECT_EQ(document->thumbnail().size(), QSize(133, 66));
    EXPECT_EQ(QColor(document->thumbnail().pixel(60, 30)).rgb(), QColor(Qt::red).rgb());
    // The badge counts whole seconds, so 0.6 s shows as 00:00.
    EXPECT_EQ(document->trayBadgeStringForFileURL(path), QStringLiteral("00:00 gif"));
    const auto compositor =
        std::dynamic_pointer_cast<GIFVideoCompositor>(document->createVideoComposition());
    ASSERT_TRUE(compositor);
    EXPECT_EQ(compositor->renderSize(), QSizeF(200, 100));
    // One instruction spans the whole 0.6 s; the GIF's frames are not separate instructions.
    ASSERT_EQ(compositor->instructions().size(), 1u);
    EXPECT_EQ(compositor->instructions().front()->timeRange().duration,
              MediaTime::make(18000, 30000));

    // The frames themselves come from the file once playing asks for them.
    ASSERT_TRUE(QFile::rename(away, path));
    Platform::Error error;
    // The same time as in the frame generator test, and again index 2, green, is expected, this
    // time at the full 200 x 100.
    const QImage frame = compositor->renderFrame(MediaTime::fromSeconds(0.15, 600), &error);
    ASSERT_FALSE(frame.isNull()) << error.description().toStdString();
    EXPECT_EQ(QColor(frame.pixel(100, 50)).rgb(), QColor::fromHsv(120, 255, 255).rgb());
    DocumentFileTypes::registerDocumentMaker(DocumentFileTypes::DocumentKind::Video, {});
    DocumentFileTypes::registerDocumentMaker(DocumentFileTypes::DocumentKind::AnimatedGIF, {});
}

TEST_F(AnimatedGIFDocumentTest, SavingCopiesTheFileWithItsAttributesAndReportsAFailedCopy) {
    const QString path =
        writeGif(dir.filePath(QStringLiteral("Anim.gif")), {0.1, 0.2}, QSize(20, 10));
    // Set on the source file so that the loop below can tell a copy that carries attributes from
    // one that carries bytes alone.
    Platform::ExtendedAttributes::setString(path, "com.Vistrel.metaData.applicationName",
                                            QStringLiteral("Recorder"));
    // Made directly from the class, so this test needs no controller and leaves no makers to
    // clear.
    auto gif = AnimatedGIFDocument::newDocumentWithURL(path);
    struct Case {
        const char* name;
        QString target;
        bool existing;
        bool succeeds;
    };
    const QString existing = dir.filePath(QStringLiteral("existing.gif"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Contents that differ from the GIF, so the byte comparison fails if the old file is left in
    // place.
    old.write("old contents");
    old.close();
    for (const Case& c :
         {Case{"new file", dir.filePath(QStringLiteral("copy.gif")), false, true},
          Case{"replaced file", existing, true, true},
          Case{"missing folder", dir.filePath(QStringLiteral("none/copy.gif")), false, false}}) {
        SCOPED_TRACE(c.name);
        // Empty until the completion runs, which tells a completion that never came from one that
        // reported success with a null error. It is read right after saveToURL returns, so the
        // completion has to run before that.
        std::optional<Platform::Error> answer;
        gif->saveToURL(c.target, QStringLiteral("com.compuserve.gif"),
                       MediaDocument::SaveOperationSaveAs,
                       [&](const Platform::Error& error) { answer = error; });
        ASSERT_TRUE(answer) << "the completion runs";
        EXPECT_EQ(answer->isNull(), c.succeeds) << answer->description().toStdString();
        if (c.succeeds) {
            EXPECT_EQ(bytesOf(c.target), bytesOf(path));
            EXPECT_EQ(Platform::ExtendedAttributes::string(c.target,
                                                           "com.Vistrel.metaData.applicationName"),
                      std::optional<QString>(QStringLiteral("Recorder")));
        } else {
            // The folder "none" is never created, so the copy must fail, and it must leave nothing
            // at the target.
            EXPECT_FALSE(QFile::exists(c.target));
        }
    }
    // Names starting with a dot are listed only with QDir::Hidden. The filter matches ".existing"
    // anywhere in a name, which existing.gif itself does not contain.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".existing")),
        QStringList{})
        << "no copy left aside";
    // Saved over itself: nothing to copy, the file stays whole.
    std::optional<Platform::Error> answer;
    // Taken before the save, because source and target are the same file and nothing else would be
    // left to compare with.
    const QByteArray before = bytesOf(path);
    gif->saveToURL(path, QStringLiteral("com.compuserve.gif"), MediaDocument::SaveOperationSaveAs,
                   [&](const Platform::Error& error) { answer = error; });
    ASSERT_TRUE(answer && answer->isNull());
    EXPECT_EQ(bytesOf(path), before);
}

} // namespace
