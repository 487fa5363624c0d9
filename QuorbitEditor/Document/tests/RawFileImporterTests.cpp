/*
 * Drives the importer with files in a temporary downloads folder and checks where each ends up.
 * The fixture replaces the importer's services with lambdas that log to one ordered list, so a
 * test can compare both which subsystem was called and in what order. GIFs, videos and projects
 * are moved into the autosave folder and opened, while still images are written as pending
 * captures and then processed. Refused or failed files must stay in place and raise an alert. Two
 * tests take the recording capture writer away to exercise the real archive code.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/RawFileToVistProjImporter.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The 6 by 4 size comes back in the expectations, as "6x4" in the call log and as the size of the
// capture that is read back.
QByteArray encoded(Platform::BitmapFileType type) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(qRgb(30, 60, 90));
    return Platform::ImageCodecs::write(Platform::Bitmap(image), type);
}

// Plays the subsystems the import hands on to, and the user who answers the alerts.
class ImporterTest : public ::testing::Test {
protected:
    // The services, the alert script and the recorded alerts are static state shared by the whole
    // process, so they are set afresh before each test. The lambdas capture this and must not
    // outlive the fixture.
    void SetUp() override {
        RawFileToVistProjImporter::Services services;
        services.writeImageCapture = [this](const Platform::Bitmap& bitmap, const QString& app,
                                            const QString& path, Platform::Error*) {
            calls << QStringLiteral("capture %1 %2x%3")
                         .arg(app)
                         .arg(bitmap.image().width())
                         .arg(bitmap.image().height());
            capturePaths << path;
            // A real file has to appear at the path, because a test later counts the captures in
            // the pending folder.
            TestSupport::writeFile(path, "capture");
            return true;
        };
        services.processAnyPendingCaptures = [this] { calls << QStringLiteral("process"); };
        services.addAnimatedGIFDocument = [this](const QString& p) { opened("gif", p); };
        services.addVideoDocument = [this](const QString& p) { opened("video", p); };
        services.openDocumentFromWithinVistrel = [this](const QString& p) { opened("project", p); };
        RawFileToVistProjImporter::setServices(services);
        // The script answers each alert with a default Answer, so no test waits for a user.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
        autosave = AutoSaveDirectoryHelper::autoSaveDirectory();
    }
    // Dropping the services first removes the lambdas that point into this fixture. Both folders
    // lie outside the temporary one, so they are deleted here; otherwise leftovers would change
    // the file names and counts the next test sees.
    void TearDown() override {
        RawFileToVistProjImporter::setServices({});
        Platform::Alert::setTestScript({});
        QDir(autosave).removeRecursively();
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    }
    // The existence check runs at the moment of the call, which proves that the file is in place
    // before a subsystem is told to open it. The log takes the bare file name to stay comparable
    // between runs, and openedPaths keeps the full path.
    void opened(const char* kind, const QString& path) {
        calls << QStringLiteral("%1 %2").arg(QLatin1String(kind), QFileInfo(path).fileName());
        openedPaths << path;
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }

    TestSupport::TemporaryFolder downloads;
    QString autosave;
    QStringList calls;
    QStringList capturePaths;
    QStringList openedPaths;
};

} // namespace

TEST_F(ImporterTest, EachKindOfFileTakesItsOwnRoad) {
    struct Case {
        const char* name;
        QByteArray contents;
        QStringList calls;
        bool moved; // into the autosave folder under its own name
    };
    // Only the GIF holds real picture data. The other three carry plain text and are still
    // accepted, so their route does not depend on contents that can be decoded.
    const Case cases[] = {
        {"clip.gif", encoded(Platform::BitmapFileType::GIF), {"gif clip.gif"}, true},
        {"movie.mp4", "not decoded here", {"video movie.mp4"}, true},
        {"screen.mov", "not decoded here", {"video screen.mov"}, true},
        {"Shot.vistproj", "a project is no bitmap", {"project Shot.vistproj"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        const QString source = downloads.file(QString::fromLatin1(c.name));
        TestSupport::writeFile(source, c.contents);

        EXPECT_TRUE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
        EXPECT_EQ(calls, c.calls);
        // A missing source together with identical bytes at the destination shows a move, not a
        // copy.
        EXPECT_FALSE(QFileInfo::exists(source));
        const QString destination = QDir(autosave).filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(TestSupport::readFile(destination), c.contents);
        EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    }
}

// The pending folder is not emptied between the rounds of the loop, so its files add up to the
// three counted at the end. Two captures with the same name would overwrite each other and leave
// fewer.
TEST_F(ImporterTest, AnImageBecomesAPendingCaptureNamingTheDriveAndStaysWhereItWas) {
    for (const auto& [name, type] : {std::pair{"photo.png", Platform::BitmapFileType::PNG},
                                     std::pair{"scan.jpg", Platform::BitmapFileType::JPEG},
                                     std::pair{"old.bmp", Platform::BitmapFileType::BMP}}) {
        SCOPED_TRACE(name);
        calls.clear();
        capturePaths.clear();
        const QString source = downloads.file(QString::fromLatin1(name));
        TestSupport::writeFile(source, encoded(type));

        EXPECT_TRUE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
        // Written first, converted after.
        EXPECT_EQ(calls, QStringList({QStringLiteral("capture Google Drive 6x4"),
                                      QStringLiteral("process")}));
        // This has to be an ASSERT, since first() on an empty list is not allowed.
        ASSERT_EQ(capturePaths.size(), 1);
        const QFileInfo capture(capturePaths.first());
        // The folder part of the capture's path is compared with the full path of the pending
        // folder itself, so the capture must lie directly in it.
        EXPECT_EQ(capture.absolutePath(),
                  QFileInfo(URLVistrelDirectories::vistrelPendingCapturesURL()).absoluteFilePath());
        EXPECT_EQ(capture.suffix(), QStringLiteral("vistrelimagecapture"));
        EXPECT_TRUE(QFileInfo::exists(source));
    }
    // Two imports within one millisecond still write two capture files.
    EXPECT_EQ(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                  .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files)
                  .size(),
              3);
}

// The name "broken.png" promises a picture but the contents are text, so a known suffix is not
// enough to get a still image accepted.
TEST_F(ImporterTest, FilesThatCannotBeTakenInAreRejectedWithTheAlert) {
    for (const char* name : {"notes.txt", "broken.png", "archive.zip", "no-extension"}) {
        SCOPED_TRACE(name);
        calls.clear();
        // Clearing here makes the count of one below apply to this file alone.
        Platform::Alert::clearRecordedAlerts();
        TestSupport::LogCapture log;
        const QString source = downloads.file(QString::fromLatin1(name));
        TestSupport::writeFile(source, "plain words, no picture");

        EXPECT_FALSE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(source));
        // The log names the file by its URL, whereas the alert shows the bare file name.
        EXPECT_TRUE(log.contains(QStringLiteral("FileProcessor rejected file:") +
                                 QUrl::fromLocalFile(source).toString()));
        const auto alerts = Platform::Alert::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].style, Platform::Alert::Style::Informational);
        EXPECT_EQ(alerts[0].messageText, QStringLiteral("Unable to open file"));
        // For the first case the text begins: Unable to open “notes.txt” in Vistrel.
        EXPECT_EQ(
            alerts[0].informativeText,
            QStringLiteral("Unable to open \u201c%1\u201d in Vistrel. The file may be damaged "
                           "or in an unsupported file format.")
                .arg(QLatin1String(name)));
    }
}

TEST_F(ImporterTest, AFileOfTheSameNameInTheAutosaveFolderIsKeptAndTheImportOpensTheNewOne) {
    // The autosave folder may not exist yet, as TearDown deletes it after each test.
    QDir().mkpath(autosave);
    const QString existing = QDir(autosave).filePath(QStringLiteral("Shot.vistproj"));
    TestSupport::writeFile(existing, "the user's own project");
    const QString source = downloads.file(QStringLiteral("Shot.vistproj"));
    TestSupport::writeFile(source, "the downloaded project");

    EXPECT_TRUE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
    // The name "Shot.vistproj" is taken, so the import goes to "Shot (1).vistproj", and the
    // project service must be given that new path and not the file that was there before.
    EXPECT_EQ(calls, QStringList{QStringLiteral("project Shot (1).vistproj")});
    EXPECT_EQ(TestSupport::readFile(existing), QByteArray("the user's own project"));
    ASSERT_EQ(openedPaths.size(), 1);
    EXPECT_EQ(TestSupport::readFile(openedPaths.first()), QByteArray("the downloaded project"));
}

TEST_F(ImporterTest, AFailedMoveIsReportedAndNothingIsOpened) {
    const QString source = downloads.file(QStringLiteral("clip.gif"));
    // The source must be written before the faults go in, or the Create fault would hit this
    // set-up step too.
    TestSupport::writeFile(source, encoded(Platform::BitmapFileType::GIF));
    Platform::ScopedFileFaults faults;
    // Rename and Create fail together, so the file can neither be renamed into the autosave folder
    // nor be created there as a copy.
    Platform::FileFaults::inject(Platform::FileOperation::Rename, EACCES);
    Platform::FileFaults::inject(Platform::FileOperation::Create, EACCES);

    Platform::Error error;
    // Called directly first, because importRawFileAtFileURL returns only a bool and the error code
    // can be checked only here.
    EXPECT_FALSE(RawFileToVistProjImporter::copyFileToAutosaveDirectory(source, &error));
    EXPECT_EQ(error.code, EACCES);

    EXPECT_FALSE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(source));
    // Two calls have failed by now but one alert is expected, so the direct call must report
    // through its error alone.
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Platform::Alert::recordedAlerts()[0].messageText,
              QStringLiteral("Unable to open file"));
}

TEST_F(ImporterTest, AnImageThatCannotBeHandedOverIsReportedNotDropped) {
    // The capture archive's own writer, on a full disk.
    RawFileToVistProjImporter::setServices({});
    CaptureArchive::registerAll();
    Platform::ScopedFileFaults faults;
    // The fault is limited to the pending captures folder, so writing the source picture below
    // still succeeds.
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC,
                                 URLVistrelDirectories::vistrelPendingCapturesURL());
    const QString source = downloads.file(QStringLiteral("photo.png"));
    TestSupport::writeFile(source, encoded(Platform::BitmapFileType::PNG));

    EXPECT_FALSE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
}

TEST_F(ImporterTest, WithoutAWriterOfItsOwnTheImageBecomesARealCaptureArchive) {
    // Only the capture writer is taken out of this copy. The other recording services stay, so the
    // processing step is still logged.
    auto services = RawFileToVistProjImporter::services();
    services.writeImageCapture = {};
    RawFileToVistProjImporter::setServices(services);
    CaptureArchive::registerAll();
    const QString source = downloads.file(QStringLiteral("photo.png"));
    TestSupport::writeFile(source, encoded(Platform::BitmapFileType::PNG));
    ASSERT_TRUE(RawFileToVistProjImporter::importRawFileAtFileURL(source));
    const QStringList written =
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
            .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
    // TearDown empties the folder after each test, so the one file found here comes from this
    // import.
    ASSERT_EQ(written.size(), 1);
    Platform::Error error;
    const auto capture = CaptureArchive::readImageCapture(
        TestSupport::readFile(
            QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).filePath(written[0])),
        &error);
    ASSERT_TRUE(capture) << error.description().toStdString();
    EXPECT_EQ(capture->capture()->image().size(), QSize(6, 4));
    EXPECT_EQ(capture->captureMetadata()->appName(), QStringLiteral("Google Drive"));
    // No "capture" entry is expected, since the lambda that would log it has been removed.
    EXPECT_EQ(calls, QStringList{QStringLiteral("process")});
}
