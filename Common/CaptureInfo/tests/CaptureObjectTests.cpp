/*
 * Checks what capture objects, their tasks and their metadata keep through an archive, and how a
 * capture is rendered to one picture. The archive tests build a capture, turn it into bytes,
 * sometimes rename classes or remove a key in them, and then read the result as the editor's side
 * would. The render tests place image chunks of known colour and probe pixels just inside and
 * outside their edges. Positions are in points with y counted upwards, while the pictures count
 * rows downwards, so a helper converts between them.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/tests/CaptureTestSupport.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using CaptureTest::bitmap;

// QImage counts rows from the top, so y is flipped: in a picture 600 pixels high, y = 58 is row
// 600 - 1 - 58 = 541. Fractions are cut off, and the position must lie inside the picture. One
// unit is one pixel of the given picture, whatever its scale.
QRgb pixelAtPoint(const Platform::Bitmap& image, double x, double yUp) {
    const QImage& pixels = image.image();
    return pixels.pixel(int(x), pixels.height() - 1 - int(yUp));
}

class CaptureObjectTest : public ::testing::Test {
protected:
    void SetUp() override { CaptureArchive::registerAll(); }

    // A scale-2 capture of 800 × 600 points with a 16 × 16 point pointer chunk at (100, 50).
    std::shared_ptr<VistrelImageCapture> retinaCapture() {
        // 1600 × 1200 pixels at scale 2 make the 800 × 600 points of the frame. The frame's origin
        // tells where the region lay on the screen and does not crop this image. The pointer
        // likewise has 32 pixels for 16 points.
        QImage screen(1600, 1200, QImage::Format_ARGB32_Premultiplied);
        screen.fill(QColor(0, 0, 255));
        auto capture =
            VistrelImageCapture::fromScreenImage(screen, QRectF(200, 300, 800, 600), 2.0);
        capture->addCaptureImage(VistrelImageCaptureChunk::chunk(
            bitmap({32, 32}, {16, 16}, QColor(255, 0, 0)), QPointF(100, 50)));
        return capture;
    }
};

TEST_F(CaptureObjectTest, AnImageCaptureKeepsEverythingThroughItsArchive) {
    auto capture = retinaCapture();
    // One third has no exact binary form, so a narrowing to 32 bits becomes visible: it comes back
    // as about 0.33333334, not as the double that was set. A value such as 0.5 would hide this.
    capture->setScale(1.0 / 3.0);
    capture->setWebURL(QStringLiteral("https://example.org/a"));
    capture->setCaptureTasks({ShareDestinationTask::taskWithShareGUID(QStringLiteral("guid-1"),
                                                                      QStringLiteral("Dropbox")),
                              GenericCaptureTask::taskWithOperation(GenericCaptureTask::GrabText)});
    capture->setCaptureEffectTasks({CaptureEffectsTask::taskWithEffect(nullptr)});

    Platform::Error error;
    const QByteArray data = CaptureArchive::archivedData(*capture, &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    // The scale is a plain 32-bit value of the archive and the frame a rectangle's text.
    const QVariant scale = CaptureTest::storedValue(data, "VistrelImageCapture", "scale");
    // The number is narrowed to float for its value, but the property list hands it back as a
    // double.
    EXPECT_EQ(scale.metaType(), QMetaType::fromType<double>());
    EXPECT_EQ(scale.toDouble(), double(float(1.0 / 3.0)));
    // The bitmap is kept uncompressed: a capture archive lives only until the editor reads it.
    const QByteArray pixels =
        CaptureTest::storedValue(data, "NSBitmapImageRep", "NSTIFFRepresentation").toByteArray();
    // These are the two byte orders a TIFF file can start with. The length is given because the
    // mark contains a zero byte, at which a plain C string would end.
    EXPECT_TRUE(pixels.startsWith(QByteArray("II*\0", 4)) ||
                pixels.startsWith(QByteArray("MM\0*", 4)));
    // Three bytes per pixel make 5,760,000. A picture of one flat colour would shrink far below
    // that under compression, so the size shows that none was used.
    EXPECT_GT(pixels.size(), 1600 * 1200 * 3);
    const auto read = CaptureArchive::readImageCapture(data, &error);
    ASSERT_TRUE(read) << error.description().toStdString();

    ASSERT_TRUE(read->capture());
    EXPECT_EQ(read->capture()->size(), QSizeF(800, 600));
    EXPECT_EQ(read->capture()->image().size(), QSize(1600, 1200));
    EXPECT_EQ(read->capture()->image().pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(read->frameRect(), QRectF(200, 300, 800, 600));
    ASSERT_EQ(read->captureImages().size(), 1);
    EXPECT_EQ(read->captureImages()[0]->origin(), QPointF(100, 50));
    EXPECT_EQ(read->captureImages()[0]->image().size(), QSizeF(16, 16));
    EXPECT_EQ(read->scale(), double(float(1.0 / 3.0)));
    EXPECT_EQ(read->captureMetadata()->webURL(), QStringLiteral("https://example.org/a"));
    EXPECT_EQ(read->captureMetadata()->captureDate()->toSecsSinceEpoch(),
              capture->captureMetadata()->captureDate()->toSecsSinceEpoch());
    ASSERT_EQ(read->captureTasks().size(), 2);
    const auto share = read->captureTasks()[0]->shareTask();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->shareGUID(), QStringLiteral("guid-1"));
    EXPECT_EQ(share->shareServiceTitle(), QStringLiteral("Dropbox"));
    EXPECT_TRUE(read->captureTasks()[1]->grabTextEnabled());
    ASSERT_EQ(read->captureEffectTasks().size(), 1);
    // A task without an effect is still a task: it must survive as an object of its class and not
    // vanish from the list.
    EXPECT_EQ(read->captureEffectTasks()[0]->className(), QStringLiteral("CaptureEffectsTask"));
}

// Renaming the classes in a current archive gives one with the old names and the same keys. Both
// the capture and its chunk are renamed, as each name needs its own mapping.
TEST_F(CaptureObjectTest, LegacyClassNamesReadAsTheCurrentClasses) {
    const QByteArray current = CaptureArchive::archivedData(*retinaCapture());
    const QByteArray legacy = CaptureTest::renamedClasses(current, [](const QString& name) {
        if (name == QLatin1String("VistrelImageCapture"))
            return QStringLiteral("CaptureInfo");
        if (name == QLatin1String("VistrelImageCaptureChunk"))
            return QStringLiteral("CaptureImageInfo");
        return name;
    });
    // The searched name is also the start of the chunk's class name, so this one check covers
    // both.
    ASSERT_FALSE(legacy.contains("VistrelImageCapture"));
    Platform::Error error;
    const auto read = CaptureArchive::readImageCapture(legacy, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    ASSERT_EQ(read->captureImages().size(), 1);
    EXPECT_EQ(read->captureImages()[0]->origin(), QPointF(100, 50));

    TestSupport::TemporaryFolder folder;
    // An empty file is enough, but it must exist: the reader refuses a movie path that leads to no
    // file.
    QFile movie(folder.file("clip.mp4"));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.close();
    const auto video = VistrelVideoCapture::create(movie.fileName(), QRectF(0, 0, 640, 480));
    const QByteArray legacyVideo =
        CaptureTest::renamedClasses(CaptureArchive::archivedData(*video), [](const QString& name) {
            return name == QLatin1String("VistrelVideoCapture") ? QStringLiteral("VideoCaptureInfo")
                                                                : name;
        });
    EXPECT_TRUE(CaptureArchive::readVideoCapture(legacyVideo, {folder.path()}, &error))
        << error.description().toStdString();
}

TEST_F(CaptureObjectTest, AVideoCaptureKeepsItsFieldsButNeverItsEffectTasks) {
    TestSupport::TemporaryFolder folder;
    // The space and the accented letter have to survive the trip through the file URL that the
    // archive stores, where such characters are escaped.
    const QString path = folder.file("Recording é.mp4");
    TestSupport::writeFile(path, "movie");
    auto video = VistrelVideoCapture::create(path, QRectF(10, 20, 640, 480));
    video->setWillShare(true);
    video->setCaptureTasks({ShareDestinationTask::taskWithShareService(QStringLiteral("AirDrop"))});
    video->setCaptureEffectTasks({CaptureEffectsTask::taskWithEffect(nullptr)});
    video->captureMetadata()->setAppName(QStringLiteral("Terminal"));
    const QByteArray data = CaptureArchive::archivedData(*video);
    // The effect tasks are left out when writing, not just ignored when reading, so even their key
    // must be missing from the bytes.
    EXPECT_FALSE(data.contains("captureEffectTasksKey"));

    Platform::Error error;
    const auto read = CaptureArchive::readVideoCapture(data, {folder.path()}, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    // The reader returns the path with links resolved, which can differ from the path set when the
    // temporary folder itself is reached through a link.
    EXPECT_EQ(read->videoPath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(read->frame(), QRectF(10, 20, 640, 480));
    EXPECT_TRUE(read->willShare());
    EXPECT_EQ(read->captureMetadata()->appName(), QStringLiteral("Terminal"));
    ASSERT_EQ(read->captureTasks().size(), 1);
    EXPECT_TRUE(read->captureTasks()[0]->shareTask()->isSystemShare());
    EXPECT_TRUE(read->captureEffectTasks().isEmpty());

    // Made from a file alone: no metadata, an empty frame, nothing shared.
    const auto bare = CaptureArchive::readVideoCapture(
        CaptureArchive::archivedData(*VistrelVideoCapture::create(path)), {folder.path()});
    ASSERT_TRUE(bare);
    // Absent metadata stays absent; the reader does not put a fresh object in its place.
    EXPECT_FALSE(bare->captureMetadata());
    EXPECT_EQ(bare->frame(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(bare->willShare());
}

// Operations 4 and 5 are the text and clipboard tasks. A selection task answers for text only when
// its selection is the text one, so grabTextEnabled does not depend on a single class.
TEST_F(CaptureObjectTest, TasksCopyAndAnswerByOperation) {
    const struct {
        CaptureTaskRef task;
        bool grab, copy, share;
    } cases[] = {
        {GenericCaptureTask::taskWithOperation(4), true, false, false},
        {GenericCaptureTask::taskWithOperation(5), false, true, false},
        {ShareDestinationTask::taskWithShareGUID("g", "Mail"), false, false, true},
        {CaptureEffectsTask::taskWithEffect(nullptr), false, false, false},
        {SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::GrabTextSelection), true,
         false, false},
        {SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Region), false, false, false},
    };
    for (const auto& c : cases) {
        const CaptureTaskRef copy = c.task->copy();
        SCOPED_TRACE(c.task->className().toStdString());
        // Compares the pointers, so a copy that hands back the same object fails.
        EXPECT_NE(copy, c.task);
        EXPECT_EQ(copy->className(), c.task->className());
        EXPECT_EQ(copy->captureTaskOperation(), c.task->captureTaskOperation());
        EXPECT_EQ(copy->grabTextEnabled(), c.grab);
        EXPECT_EQ(copy->copyToClipboardEnabled(), c.copy);
        EXPECT_EQ(copy->shareTask() != nullptr, c.share);
        // The operation is a plain integer of the archive; subclasses add their keys after it.
        const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(c.task));
        EXPECT_EQ(CaptureTest::storedValue(data, c.task->className(), "captureTaskOperationKey")
                      .toULongLong(),
                  c.task->captureTaskOperation());
    }
    EXPECT_EQ(SelectionTypeTask::allSelectionTypeNames(),
              (QStringList{"Region", "Panoramic", "Grab Text", "Fullscreen", "Webpage",
                           "Mission Control", "Menu", "Webcam"}));
    // A type's number is not its place in the list: "Webpage" is the fifth name but has the value
    // 6. An unknown name falls back to 1, while a number without a name, such as 8, gives an empty
    // string.
    EXPECT_EQ(SelectionTypeTask::selectionTypeForName("Webpage"), 6);
    EXPECT_EQ(SelectionTypeTask::selectionTypeForName("Nothing"), 1);
    EXPECT_EQ(SelectionTypeTask::stringForSelectionType(8), QString());
}

TEST_F(CaptureObjectTest, RenderImageDownsizedIsOnePixelPerPointWithThePointer) {
    const auto capture = retinaCapture();
    const Platform::Bitmap downsized = capture->renderImage(true);
    EXPECT_EQ(downsized.image().size(), QSize(800, 600));
    // The pointer covers x from 100 to 116 and y from 50 to 66. The first probe is its middle; the
    // others lie just left of it, just below it and, as the upper edge is exclusive, on the first
    // row above it.
    EXPECT_EQ(pixelAtPoint(downsized, 108, 58), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAtPoint(downsized, 99, 58), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAtPoint(downsized, 108, 49), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAtPoint(downsized, 108, 66), qRgb(0, 0, 255));

    const Platform::Bitmap full = capture->renderImage(false);
    EXPECT_EQ(full.image().size(), QSize(1600, 1200));
    // At full size the captured bitmap is returned unchanged and the pointer is not drawn. The
    // probe at (216, 116) is the pointer's middle (108, 58) times 2, and it is still blue.
    EXPECT_EQ(full, *capture->capture());
    EXPECT_EQ(pixelAtPoint(full, 216, 116), qRgb(0, 0, 255));
}

// Without a main bitmap the canvas takes its size from the frame. Chunk origins count from the
// frame's corner, not from the screen, so the frame's own origin of (100, 100) does not move them.
TEST_F(CaptureObjectTest, RenderImageOfRegionsPlacesEachAndLeavesTheRestClear) {
    auto capture = VistrelImageCapture::create();
    capture->setFrameRect(QRectF(100, 100, 300, 200));
    capture->addCaptureImage(
        VistrelImageCaptureChunk::chunk(bitmap({50, 40}, {50, 40}, Qt::green), QPointF(0, 0)));
    // 120 × 80 pixels stand for 60 × 40 points, so at (240, 160) the chunk ends exactly at (300,
    // 200). The result has one pixel per point and the chunk is reduced to fit.
    capture->addCaptureImage(
        VistrelImageCaptureChunk::chunk(bitmap({120, 80}, {60, 40}, Qt::blue), QPointF(240, 160)));
    const Platform::Bitmap image = capture->renderImage(false);
    EXPECT_EQ(image.image().size(), QSize(300, 200));
    EXPECT_EQ(pixelAtPoint(image, 10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(pixelAtPoint(image, 299, 199), qRgb(0, 0, 255));
    // Ten points below the blue chunk: drawn at its pixel size, the chunk would reach beyond its
    // place. Uncovered parts must be fully transparent, not black.
    EXPECT_EQ(pixelAtPoint(image, 245, 150), qRgba(0, 0, 0, 0));
    EXPECT_EQ(pixelAtPoint(image, 150, 100), qRgba(0, 0, 0, 0));
}

TEST_F(CaptureObjectTest, ANewCaptureHasFreshMetadataAndAMissingScaleReadsAsZero) {
    const auto capture = VistrelImageCapture::createWithBitmap(bitmap({4, 4}, {4, 4}, Qt::white));
    EXPECT_EQ(capture->scale(), 1.0);
    ASSERT_TRUE(capture->captureMetadata());
    EXPECT_TRUE(capture->captureMetadata()->captureDate().has_value());
    // The name is empty here, not absent as in metadata that no window record was read into.
    EXPECT_EQ(capture->captureMetadata()->appName(), QString(""));
    EXPECT_EQ(capture->frameRect(), QRectF(0, 0, 0, 0));

    const QByteArray data = CaptureArchive::archivedData(*capture);
    QVariantMap root = Platform::PropertyList::parse(data)->toMap();
    QVariantList objects = root.value("$objects").toList();
    // The archive is a property list whose "$objects" list holds strings and numbers beside the
    // dictionaries, so other entries are skipped. The list is a copy, which is why it has to be
    // inserted into the root again afterwards.
    for (QVariant& object : objects) {
        if (object.metaType() != QMetaType::fromType<QVariantMap>())
            continue;
        QVariantMap entry = object.toMap();
        entry.remove("scale");
        object = entry;
    }
    root.insert("$objects", objects);
    const auto read = CaptureArchive::readImageCapture(
        Platform::PropertyList::serialize(root, Platform::PropertyListFormat::Binary));
    ASSERT_TRUE(read);
    // The raw value stays 0 so that a missing scale can be told from a stored 1, while
    // effectiveScale turns it into a usable 1.
    EXPECT_EQ(read->scale(), 0.0);
    EXPECT_EQ(read->effectiveScale(), 1.0);
}

} // namespace
