/*
 * Writes capture archives to memory or to temporary folders and reads them back, checking both
 * what comes through and what is refused. The fixture registers the archive classes before a test
 * and clears injected file faults after it. Some tests alter the archive's bytes or the movie's
 * path between writing and reading, so the error code shows which rule stopped the read. The
 * writer's tests also look at the folder itself, where a file left behind counts as a failure.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/tests/CaptureTestSupport.h"
#include "Platform/Core/FileFaults.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class CaptureArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { CaptureArchive::registerAll(); }
    // Faults are set through static calls and outlive the fixture. Clearing them here also covers
    // a test that a failed ASSERT ended early.
    void TearDown() override { Platform::FileFaults::clear(); }

    std::shared_ptr<VistrelImageCapture> smallCapture() {
        return VistrelImageCapture::createWithBitmap(
            CaptureTest::bitmap({8, 6}, {8, 6}, QColor(10, 20, 30)));
    }
    // Hidden files are listed too, so a leftover whose name starts with a dot is counted as well.
    QStringList entries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TestSupport::TemporaryFolder folder;
    // Stands for the one allowed recording folder; the other folder receives the written archives
    // and plays the place outside it.
    TestSupport::TemporaryFolder recordings;
};

// The archive is valid apart from one class name. The first case changes a nested object, the
// other two the root; the last names a real capture class that is still wrong for the image
// reader.
TEST_F(CaptureArchiveTest, AClassOutsideTheAllowListFailsTheReadNamingIt) {
    const QByteArray data = CaptureArchive::archivedData(*smallCapture());
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"CaptureMetadata", "NSTask"},
        {"VistrelImageCapture", "SelectionTypeTask"},
        {"VistrelImageCapture", "VistrelVideoCapture"},
    };
    for (const auto& c : cases) {
        const QByteArray hostile = CaptureTest::renamedClasses(data, [&](const QString& name) {
            return name == QLatin1String(c.from) ? QString::fromLatin1(c.to) : name;
        });
        Platform::Error error;
        EXPECT_FALSE(CaptureArchive::readImageCapture(hostile, &error)) << c.to;
        EXPECT_EQ(error.code, CaptureArchive::NotACapture);
        EXPECT_TRUE(error.message.contains(QLatin1String(c.to))) << error.message.toStdString();
    }
    Platform::Error error;
    // Here only the error domain is checked, so the code for bytes that are no archive is left
    // open.
    EXPECT_FALSE(CaptureArchive::readImageCapture("not an archive", &error));
    EXPECT_EQ(error.domain, QLatin1String(CaptureArchive::kErrorDomain));
}

TEST_F(CaptureArchiveTest, AMovieOutsideTheRecordingFoldersIsRefused) {
    const QString inside = recordings.file("take.mp4");
    TestSupport::writeFile(inside, "movie");
    const QString outside = folder.file("secret.mp4");
    TestSupport::writeFile(outside, "movie");
    const QString link = recordings.file("link.mp4");
    ASSERT_TRUE(QFile::link(outside, link));
    // As text this path starts with the allowed folder, yet it leads out again: with folders
    // /tmp/A and /tmp/R it is /tmp/R/../A/secret.mp4. A plain prefix comparison would accept it.
    const QString sneaky =
        recordings.path() + "/../" + QFileInfo(folder.path()).fileName() + "/secret.mp4";

    const struct {
        QString path;
        bool accepted;
    } cases[] = {
        {inside, true},
        {outside, false},
        {link, false},
        {sneaky, false},
        {recordings.file("missing.mp4"), false},
        {recordings.path(), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        const auto video = VistrelVideoCapture::create(c.path, QRectF(0, 0, 10, 10));
        Platform::Error error;
        // Archiving succeeds for any of these paths; the folder rule is applied on reading,
        // against the list passed in. A missing file, a folder and an empty path get the same code
        // as a movie elsewhere.
        const auto read = CaptureArchive::readVideoCapture(CaptureArchive::archivedData(*video),
                                                           {recordings.path()}, &error);
        EXPECT_EQ(bool(read), c.accepted) << c.path.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error.code, CaptureArchive::VideoOutsideFolders) << c.path.toStdString();
        }
    }
}

TEST_F(CaptureArchiveTest, TheWriterTakesAFreeNameAndNeverReplacesAFile) {
    // The plain name is taken, so the first archive must get " (1)" and the next " (2)", while the
    // earlier file keeps its content.
    TestSupport::writeFile(folder.file("2026-01-02_03-04-05.678.vistrelimagecapture"), "earlier");
    const auto capture = smallCapture();
    Platform::Error error;
    const auto first = CaptureArchive::writeCaptureArchive(*capture, folder.path(),
                                                           "2026-01-02_03-04-05.678", &error);
    ASSERT_TRUE(first) << error.description().toStdString();
    EXPECT_EQ(*first, folder.file("2026-01-02_03-04-05.678 (1).vistrelimagecapture"));
    const auto second =
        CaptureArchive::writeCaptureArchive(*capture, folder.path(), "2026-01-02_03-04-05.678");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, folder.file("2026-01-02_03-04-05.678 (2).vistrelimagecapture"));
    EXPECT_EQ(TestSupport::readFile(folder.file("2026-01-02_03-04-05.678.vistrelimagecapture")),
              QByteArray("earlier"));
    // Nothing but the three archives: no file written aside is left.
    EXPECT_EQ(entries().size(), 3);
    // An image capture needs no recording folders, hence the empty list. readFile returns the
    // common base, so the cast also proves which class was read.
    const auto read = CaptureArchive::readFile(*second, {});
    ASSERT_TRUE(std::dynamic_pointer_cast<VistrelImageCapture>(read));
    EXPECT_EQ(std::dynamic_pointer_cast<VistrelImageCapture>(read)->capture()->image().pixel(0, 0),
              qRgb(10, 20, 30));

    // Named by the time stamp when no name is given, with the video extension for a video.
    const QString movie = recordings.file("take.mp4");
    TestSupport::writeFile(movie, "movie");
    const auto video = CaptureArchive::writeCaptureArchive(
        *VistrelVideoCapture::create(movie, QRectF()), folder.path());
    ASSERT_TRUE(video);
    EXPECT_TRUE(QFileInfo(*video).fileName().contains(QRegularExpression(
        "^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.\\d{3}\\.vistrelvideocapture$")))
        << video->toStdString();
}

// The archive goes into its file as it is made, its picture's rows straight from the picture:
// the file holds the very bytes of the archive made in memory, and reads back to its pixels.
TEST_F(CaptureArchiveTest, TheFileHoldsTheArchiveMadeInMemory) {
    // The width of 301 matters for RGB888: a row has 903 bytes of pixels, but QImage aligns rows
    // to 4 bytes and stores 904. Copying rows with their padding would shift the picture.
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        QImage pixels(301, 170, format);
        // Red follows x, green follows y and blue mixes both, so shifted rows or swapped channels
        // change the pixels.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x ^ y) % 256));
        const auto capture = VistrelImageCapture::createWithBitmap(Platform::Bitmap(pixels));
        Platform::Error error;
        const auto path = CaptureArchive::writeCaptureArchive(*capture, folder.path(), {}, &error);
        ASSERT_TRUE(path) << error.description().toStdString();
        EXPECT_TRUE(TestSupport::readFile(*path) == CaptureArchive::archivedData(*capture));
        const auto read =
            std::dynamic_pointer_cast<VistrelImageCapture>(CaptureArchive::readFile(*path, {}));
        ASSERT_TRUE(read);
        // Both sides are brought to one format first, since QImage's comparison would otherwise
        // depend on the format the reader chose.
        EXPECT_EQ(read->capture()->image().convertToFormat(QImage::Format_RGB32),
                  pixels.convertToFormat(QImage::Format_RGB32));
        QFile::remove(*path);
    }
}

// The faults hit different stages: making the file, filling it and giving it its final name. After
// each the folder must be empty, so a partly written file has to be removed by the writer itself.
TEST_F(CaptureArchiveTest, AFailedWriteReportsItselfAndLeavesNothing) {
    const struct {
        Platform::FileOperation operation;
        int error;
    } faults[] = {
        {Platform::FileOperation::Write, ENOSPC},
        {Platform::FileOperation::Rename, EROFS},
        {Platform::FileOperation::Create, EACCES},
    };
    for (const auto& fault : faults) {
        // The fault is limited to this test's folder.
        Platform::FileFaults::inject(fault.operation, fault.error, folder.path());
        Platform::Error error;
        EXPECT_FALSE(
            CaptureArchive::writeCaptureArchive(*smallCapture(), folder.path(), "shot", &error));
        EXPECT_EQ(error.code, CaptureArchive::WriteFailed);
        EXPECT_FALSE(error.message.isEmpty());
        Platform::FileFaults::clear();
        EXPECT_TRUE(entries().isEmpty()) << entries().join(", ").toStdString();
    }
    Platform::Error error;
    // A base name may neither lead out of the folder nor start with a dot; such a name is refused,
    // not corrected.
    EXPECT_FALSE(
        CaptureArchive::writeCaptureArchive(*smallCapture(), folder.path(), "../escape", &error));
    EXPECT_FALSE(
        CaptureArchive::writeCaptureArchive(*smallCapture(), folder.path(), ".hidden", &error));
}

} // namespace
