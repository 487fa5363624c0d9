/*
 * Fills a folder with capture archives and checks how the converter empties it. A run takes the
 * pending archives by age, hands each to the editor through replaceable services, then removes it,
 * sets it aside with the suffix ".unreadable" or leaves it for the next try. The converter's
 * state, its recorded file and its services belong to the class, not to an object, so the fixture
 * sets the services and resets the state before each test. Runs go on in later turns of the event
 * loop, so tests start one and wait. Pictures are told apart by their width in pixels.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Import/PendingCapturesConverter.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <iterator>
#include <limits>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using Converter = PendingCapturesConverter;

namespace {

// A pending image archive of a `width`-pixel wide picture, written at `secondsAfter` past a
// fixed moment.
QString writeCapture(const QString& folder, const QString& name, int width, int secondsAfter) {
    // The width is the capture's mark: the fixture notes it on opening, so a list such as 14, 13
    // tells which archives were opened and in what order.
    QImage image(width, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    const auto capture = VistrelImageCapture::createWithBitmap(Platform::Bitmap(image));
    const auto path = CaptureArchive::writeCaptureArchive(*capture, folder, name);
    EXPECT_TRUE(path.has_value());
    // Both the access time and the modification time are set, in whole seconds. Without this the
    // order would hang on how fast the test writes its files.
    const timeval times[2] = {{1700000000 + secondsAfter, 0}, {1700000000 + secondsAfter, 0}};
    ::utimes(QFile::encodeName(*path).constData(), times);
    return *path;
}

// Stands in for the editor: each service notes its call in a member, and the tests compare these
// lists after a run. The services are shared by the whole process and their lambdas hold this
// fixture, so they are taken back in TearDown before it is destroyed.
class PendingCapturesConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        CaptureArchive::registerAll();
        // A flag left at 1 by an earlier test would bring up the question about a damaged capture
        // in this one.
        Converter::setConverterState(0);
        Converter::Services services;
        services.pendingFolder = [this] { return pending.path(); };
        services.openDocForImageCapture = [this](const VistrelImageCapture& capture, bool show) {
            const auto bitmap = capture.capture();
            // The value -1 marks a capture opened without a bitmap, which no real width can equal.
            opened.append(bitmap ? bitmap->image().width() : -1);
            shown.append(show);
            // Without a document there is no project to wait for, so the archive goes as soon as
            // it is opened. The test with documents of its own shows the other path.
            return std::shared_ptr<ImageDocument>();
        };
        services.showError = [this](const Platform::Error& error) { errors.append(error); };
        services.askDeleteDamagedCapture = [this] {
            // The answer is a member, so a test can choose between deleting and trying again
            // before it starts the run.
            ++recoveryQuestions;
            return deleteOnRecovery;
        };
        services.triggerInAppMessage = [this](const QString& trigger) { triggers.append(trigger); };
        services.showProgress = [this](const QString& message) {
            progressMessages.append(message);
            return std::shared_ptr<ProgressWindow>();
        };
        services.editAfterCapture = [] { return true; };
        Converter::setServices(services);
    }
    void TearDown() override { Converter::setServices({}); }

    // An assertion in a helper ends only the helper. The callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, so a run that hangs ends the test. With nothing pending the wait is
    // over at once.
    void runAndWait() {
        Converter::processAnyPendingCaptures();
        ASSERT_TRUE(TestSupport::waitUntil([] { return !Converter::isRunning(); }, 10s));
    }

    TestSupport::TemporaryFolder pending;
    QList<int> opened;
    QList<bool> shown;
    QList<Platform::Error> errors;
    QStringList triggers;
    QStringList progressMessages;
    int recoveryQuestions = 0;
    bool deleteOnRecovery = true;
};

} // namespace

TEST_F(PendingCapturesConverterTest, ArchivesConvertOldestFirstByTheirTimeOfWritingAndGo) {
    // Names hold local time, which may run backwards: the time of writing decides, then the name.
    writeCapture(pending.path(), QStringLiteral("2026-10-25_02-30-00.000"), 11, 1);
    writeCapture(pending.path(), QStringLiteral("2026-10-25_02-10-00.000"), 12, 2);
    writeCapture(pending.path(), QStringLiteral("b"), 13, 0);
    writeCapture(pending.path(), QStringLiteral("a"), 14, 0);
    TestSupport::writeFile(pending.file(QStringLiteral("notes.txt")), "left alone");

    ASSERT_NO_FATAL_FAILURE(runAndWait());
    // The archives a and b share second 0, so their names decide: 14 before 13. Then come 11 at
    // second 1 and 12 at second 2. Sorted by name alone 12 would come before 11, as 02-10 is below
    // 02-30.
    EXPECT_EQ(opened, (QList<int>{14, 13, 11, 12}));
    EXPECT_EQ(shown, (QList<bool>{true, true, true, true}));
    EXPECT_TRUE(errors.isEmpty());
    // Several files show the sheet.
    EXPECT_EQ(progressMessages, QStringList{QStringLiteral("Processing files...")});
    // Both the selection and the removal go by the extension, so a foreign file in the folder is
    // neither opened nor deleted.
    EXPECT_EQ(QDir(pending.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(Converter::converterState(), 0);

    // Nothing pending: a request does nothing at all.
    opened.clear();
    // Cleared so that the checks after the second request see only what that one did.
    progressMessages.clear();
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(progressMessages.isEmpty());
}

TEST_F(PendingCapturesConverterTest, TheProgressSheetRule) {
    // Makes a file of the wanted size without writing contents. That is enough, as the rule looks
    // at the number of files, their extension and their size, and opens none.
    auto sized = [&](const QString& name, qint64 size) {
        const QString path = pending.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return path;
    };
    // One image of up to 5000000 bytes converts without a sheet, and one byte more brings it up. A
    // video shows it at any size, here at 10 bytes, and so do two files however small.
    const struct {
        QStringList files;
        bool sheet;
    } cases[] = {
        {{sized(QStringLiteral("a.vistrelimagecapture"), 5000000)}, false},
        {{sized(QStringLiteral("b.vistrelimagecapture"), 5000001)}, true},
        {{sized(QStringLiteral("c.vistrelvideocapture"), 10)}, true},
        {{sized(QStringLiteral("d.vistrelimagecapture"), 10),
          sized(QStringLiteral("e.vistrelimagecapture"), 10)},
         true},
        {{}, false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(Converter::shouldShowProgress(each.files), each.sheet)
            << each.files.join(' ').toStdString();
}

TEST_F(PendingCapturesConverterTest, TheErrorsOfTheDomainCarryTheirTexts) {
    const QString path = QStringLiteral("/pending/x.vistrelimagecapture");
    // Each code from 1 to 5 has its own reason, while the description is shared: one text for
    // images and another for videos.
    const struct {
        Platform::Error error;
        qint64 code;
        const char* description;
        const char* reason;
    } cases[] = {
        {Converter::errorForException(QStringLiteral("boom"), path), 1,
         "Vistrel could not open a pending capture",
         "Exception caught while opening image capture file."},
        {Converter::errorImageCaptureContainsNoImages(path), 2,
         "Vistrel could not open a pending capture", "The image capture file contains no images."},
        {Converter::errorUnableToConvertToMP4(path), 3,
         "Vistrel could not finalize your video capture",
         "Error converting from MOV to MP4. Please retry your video capture."},
        {Converter::errorInvalidVideoURL(QString(), path), 4,
         "Vistrel could not finalize your video capture",
         "The videoURL for the MOV file is invalid. Please retry your video capture."},
        {Converter::errorForExceptionDuringMP4Conversion(QStringLiteral("boom"), path), 5,
         "Vistrel could not finalize your video capture",
         "Exception caught while converting the video capture to MP4. Please retry your video "
         "capture."},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(each.error.domain, QStringLiteral("PendingCapturesConverter"));
        EXPECT_EQ(each.error.code, each.code);
        EXPECT_EQ(each.error.message, QString::fromUtf8(each.description));
        // The reason is carried twice, as the suggestion and under a key of userInfo, and the two
        // must agree. The archive's path comes along in each error.
        EXPECT_EQ(each.error.recoverySuggestion, QString::fromUtf8(each.reason));
        EXPECT_EQ(each.error.userInfo.value(QStringLiteral("NSLocalizedFailureReason")).toString(),
                  QString::fromUtf8(each.reason));
        EXPECT_EQ(each.error.userInfo.value(QStringLiteral("NSFilePath")).toString(), path);
    }
    // The text of the exception stays in userInfo and does not enter the message the user sees.
    EXPECT_EQ(cases[0].error.userInfo.value(QStringLiteral("Exception")).toString(),
              QStringLiteral("boom"));
    // A null address becomes the text "<nil>", so the entry is present in either case.
    EXPECT_EQ(cases[3].error.userInfo.value(QStringLiteral("VideoURL")).toString(),
              QStringLiteral("<nil>"));
    EXPECT_EQ(Converter::errorInvalidVideoURL(QStringLiteral("/movies/a.mov"), path)
                  .userInfo.value(QStringLiteral("VideoURL"))
                  .toString(),
              QStringLiteral("/movies/a.mov"));
}

TEST_F(PendingCapturesConverterTest,
       BadArchivesAreSetAsideNamedInTheAlertAndTheNextOneStillConverts) {
    TestSupport::writeFile(pending.file(QStringLiteral("1.vistrelimagecapture")),
                           "not a keyed archive");
    // A link is no archive of the helper's, wherever it points.
    const QString outside = pending.file(QStringLiteral("outside.png"));
    TestSupport::writeFile(outside, "secret");
    ASSERT_TRUE(QFile::link(outside, pending.file(QStringLiteral("2.vistrelimagecapture"))));
    // Larger than any capture the editor takes: refused unread (the file is sparse, so it
    // costs no disk), where reading it whole would take the editor's memory.
    {
        // The block closes the file before the run looks at it. One byte over the limit is the
        // smallest size that has to be refused.
        QFile huge(pending.file(QStringLiteral("6.vistrelimagecapture")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(Platform::Limits::kMaxCaptureArchiveBytes + 1));
    }
    // A FIFO would block the reader for ever.
    ASSERT_EQ(
        ::mkfifo(
            QFile::encodeName(pending.file(QStringLiteral("7.vistrelimagecapture"))).constData(),
            0600),
        0);
    // An archive of no capture image and no chunks.
    const auto empty = VistrelImageCapture::create();
    // This archive can be read but has nothing to show, so it gets a code of its own, 2, instead
    // of the 1 for unreadable ones.
    ASSERT_TRUE(CaptureArchive::writeCaptureArchive(*empty, pending.path(), QStringLiteral("3"))
                    .has_value());
    writeCapture(pending.path(), QStringLiteral("4"), 20, 3);
    // A damaged video capture waits aside too, never dropped.
    TestSupport::writeFile(pending.file(QStringLiteral("5.vistrelvideocapture")), "video");
    // 1700000100 lies 97 seconds after the time of the healthy capture 4, so the damaged video is
    // the later of the two.
    const timeval late[2] = {{1700000100, 0}, {1700000100, 0}};
    ::utimes(QFile::encodeName(pending.file(QStringLiteral("5.vistrelvideocapture"))).constData(),
             late);

    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(opened, QList<int>{20});
    // Six of the seven archives fail and each gives its own error, so one failure neither ends the
    // run nor hides the next.
    ASSERT_EQ(errors.size(), 6);
    QList<qint64> codes;
    for (const auto& error : std::as_const(errors))
        codes.append(error.code);
    // Code 1 stands for the garbage, the link, the oversized file and the FIFO. Code 2 is the
    // empty capture and code 4 the damaged video.
    EXPECT_EQ(codes.count(1), 4);
    EXPECT_EQ(codes.count(2), 1);
    EXPECT_EQ(codes.count(4), 1);
    for (const auto& error : std::as_const(errors)) {
        // The suggestion names the new file, so the user can find what was set aside.
        if (error.code == 1) {
            EXPECT_TRUE(error.recoverySuggestion.contains(QStringLiteral(".unreadable")))
                << error.recoverySuggestion.toStdString();
        }
    }
    // QDir::System is needed for the FIFO, which QDir::Files alone does not list. The archives 3
    // and 4 are both gone: the empty one is removed, not set aside, as it holds nothing to keep.
    QStringList left = QDir(pending.path()).entryList(QDir::Files | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("1.vistrelimagecapture.unreadable"),
                                 QStringLiteral("2.vistrelimagecapture.unreadable"),
                                 QStringLiteral("5.vistrelvideocapture.unreadable"),
                                 QStringLiteral("6.vistrelimagecapture.unreadable"),
                                 QStringLiteral("7.vistrelimagecapture.unreadable"),
                                 QStringLiteral("outside.png")}));
    // Only the link was renamed. The file it points to keeps its name and its contents.
    EXPECT_EQ(TestSupport::readFile(outside), QByteArray("secret"));

    // What was set aside is not offered again.
    errors.clear();
    // The added suffix hides the files from the next run, since they no longer end in a capture's
    // extension.
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PendingCapturesConverterTest, ACaptureOfGeometryNoScreenHasIsSetAsideUnopened) {
    // The picture itself is small and valid. Each row below spoils one value of the geometry, so a
    // refusal can only come from that value.
    QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // Not a number fails every comparison, so a check that only asks whether a value is too large
    // would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        QSizeF points; // of the bitmap; empty: its pixels
        QRectF frame;
        double scale;
    };
    const Row rows[] = {
        {"huge point size", QSizeF(1e9, 1e9), QRectF(0, 0, 4, 3), 1},
        {"huge frame", QSizeF(), QRectF(0, 0, 1e12, 1e12), 1},
        {"negative frame", QSizeF(), QRectF(0, 0, -4, -3), 1},
        {"frame far away", QSizeF(), QRectF(1e12, 0, 4, 3), 1},
        {"frame not a number", QSizeF(), QRectF(nan, 0, 4, 3), 1},
        {"huge scale", QSizeF(), QRectF(0, 0, 4, 3), 1e30},
        {"negative scale", QSizeF(), QRectF(0, 0, 4, 3), -2},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty point size stands for the picture's pixels, so only the first row gives the
        // bitmap a size that does not fit it.
        const auto capture =
            VistrelImageCapture::createWithBitmap(Platform::Bitmap(image, row.points));
        capture->setFrameRect(row.frame);
        capture->setScale(row.scale);
        // The counter gives the archives the names 1 to 7, so none replaces another.
        ASSERT_TRUE(
            CaptureArchive::writeCaptureArchive(*capture, pending.path(), QString::number(++n))
                .has_value());
    }
    // A capture a screen makes still opens.
    writeCapture(pending.path(), QStringLiteral("good"), 30, 5);
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(opened, QList<int>{30});
    // One error for each row, with the count taken from the table, so a new row needs no change
    // here.
    ASSERT_EQ(errors.size(), qsizetype(std::size(rows)));
    for (const auto& error : std::as_const(errors))
        EXPECT_EQ(error.code, 1) << error.recoverySuggestion.toStdString();
    EXPECT_EQ(QDir(pending.path()).entryList({QStringLiteral("*.unreadable")}, QDir::Files).size(),
              qsizetype(std::size(rows)));
}

TEST_F(PendingCapturesConverterTest, CrashRecoveryDeletesTheOldestOrTriesAgain) {
    for (const bool drop : {true, false}) {
        opened.clear();
        recoveryQuestions = 0;
        deleteOnRecovery = drop;
        writeCapture(pending.path(), QStringLiteral("older"), 31, 0);
        writeCapture(pending.path(), QStringLiteral("newer"), 32, 5);
        // A state of 1 is what a run leaves when it is cut short. No file is recorded with it
        // here, so the question is about the oldest archive.
        Converter::setConverterState(1);
        ASSERT_NO_FATAL_FAILURE(runAndWait());
        EXPECT_EQ(recoveryQuestions, 1);
        // With "delete" the older capture, 31, is dropped and only 32 opens. With "try again" both
        // open, the older one first.
        EXPECT_EQ(opened, drop ? QList<int>{32} : (QList<int>{31, 32}));
        EXPECT_EQ(Converter::converterState(), 0);
        // The next pass writes the same two names again, and what this one set aside would
        // otherwise remain.
        for (const QString& name : QDir(pending.path()).entryList(QDir::Files))
            QFile::remove(pending.file(name));
    }
    // A flag left with nothing pending is cleared, so the next capture is not taken for damaged.
    Converter::setConverterState(1);
    recoveryQuestions = 0;
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(Converter::converterState(), 0);
    // The state was cleared by the empty run, so this capture opens without a question. Had it
    // stayed at 1, this healthy archive would have been taken for the damaged one.
    writeCapture(pending.path(), QStringLiteral("healthy"), 33, 0);
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(recoveryQuestions, 0);
}

// The flag names the archive the run was on: a run cut short after removing its last archive
// leaves newer captures healthy, and "Delete" sets aside the named archive, not the oldest.
TEST_F(PendingCapturesConverterTest, CrashRecoveryAsksOnlyWhileTheRecordedArchiveIsPending) {
    // In the first case the recorded name is not in the folder, so no question comes and both
    // captures open. In the second the recorded archive is still there: "Delete" takes it away,
    // although it is the newer one, and 61 opens.
    const struct {
        const char* recorded;
        int questions;
        QList<int> opened;
        const char* setAside;
    } cases[] = {{"removed", 0, {61, 62}, nullptr}, {"newer", 1, {61}, "newer"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.recorded);
        opened.clear();
        recoveryQuestions = 0;
        deleteOnRecovery = true;
        writeCapture(pending.path(), QStringLiteral("older"), 61, 0);
        writeCapture(pending.path(), QStringLiteral("newer"), 62, 5);
        // The record is the full path with the extension, as it is matched against the files in
        // the folder.
        Converter::setConverterFile(pending.file(
            QStringLiteral("%1.%2").arg(QString::fromLatin1(each.recorded),
                                        QString::fromLatin1(Converter::kImageCaptureExtension))));
        Converter::setConverterState(1);
        ASSERT_NO_FATAL_FAILURE(runAndWait());
        EXPECT_EQ(recoveryQuestions, each.questions);
        EXPECT_EQ(opened, each.opened);
        EXPECT_EQ(Converter::converterState(), 0);
        // The recorded file is cleared along with the state, so neither is left to mislead the
        // next run.
        EXPECT_TRUE(Converter::converterFile().isEmpty());
        const QStringList aside =
            QDir(pending.path()).entryList({QStringLiteral("*.unreadable")}, QDir::Files);
        EXPECT_EQ(aside.size(), each.setAside ? 1 : 0);
        // The size check above does not stop the test, so first() is guarded against an empty
        // list.
        if (each.setAside && !aside.isEmpty()) {
            // The suffix is added to the whole name, so the start still tells which archive it
            // was.
            EXPECT_TRUE(aside.first().startsWith(QString::fromLatin1(each.setAside)))
                << aside.first().toStdString();
        }
        for (const QString& name : QDir(pending.path()).entryList(QDir::Files))
            QFile::remove(pending.file(name));
    }
}

TEST_F(PendingCapturesConverterTest, ARequestDuringARunIsIgnoredAndCapturesArrivingWaitForTheNext) {
    writeCapture(pending.path(), QStringLiteral("first"), 41, 0);
    Converter::processAnyPendingCaptures();
    // The request only starts the run: the first capture is still unopened when the call returns,
    // which gives the test time to add another.
    ASSERT_TRUE(Converter::isRunning());
    writeCapture(pending.path(), QStringLiteral("second"), 42, 1);
    Converter::processAnyPendingCaptures();
    ASSERT_TRUE(TestSupport::waitUntil([] { return !Converter::isRunning(); }, 10s));
    // The second request was dropped, not queued. The run keeps the list it started with, so 42
    // stays in the folder until a new request.
    EXPECT_EQ(opened, QList<int>{41});
    // A single small image shows no sheet.
    EXPECT_TRUE(progressMessages.isEmpty());
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(opened, (QList<int>{41, 42}));
}

// An ordinary quit during a run is no crash: what the run did not reach waits for the next
// start, which converts it without asking about damaged captures.
TEST_F(PendingCapturesConverterTest, AQuitDuringARunLeavesTheRestPendingWithoutTheCrashQuestion) {
    writeCapture(pending.path(), QStringLiteral("first"), 51, 0);
    writeCapture(pending.path(), QStringLiteral("second"), 52, 1);
    Converter::processAnyPendingCaptures();
    ASSERT_TRUE(Converter::isRunning());
    Converter::applicationWillTerminate();
    // The quit ends the run at once and clears the state, which is why the next start asks
    // nothing.
    EXPECT_FALSE(Converter::isRunning());
    EXPECT_EQ(Converter::converterState(), 0);
    // The run's next turn, already queued, converts nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
    // Not even the first capture was opened, so both archives are still in the folder and are
    // offered again.
    EXPECT_EQ(Converter::arrayOfURLsPendingConversion().size(), 2);
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(recoveryQuestions, 0);
    EXPECT_EQ(opened, (QList<int>{51, 52}));
}

// The project of a capture is written after the editor has shown it: until it lands the
// archive is the capture's only copy on disk and stays, without being taken a second time; a
// quit that wrote the project removes it, one that could not leaves it for the next start.
TEST_F(PendingCapturesConverterTest, AnArchiveStaysUntilItsProjectIsWrittenAndIsNeverTakenTwice) {
    // The documents are held here to keep them alive, and the landings so that the test can choose
    // when each project counts as written.
    std::vector<std::shared_ptr<ImageDocument>> documents;
    std::vector<std::function<void()>> landings;
    // A reference to the installed services, so the two replaced below join those set by the
    // fixture.
    auto& services = Converter::services();
    services.openDocForImageCapture = [&](const VistrelImageCapture& capture, bool) {
        opened.append(capture.capture()->image().width());
        auto document = std::make_shared<ImageDocument>();
        // The number is taken before the document is added, so the first is project-0. The path
        // lies in the pending folder, but its extension keeps it from being taken for a capture.
        document->setFileURL(
            pending.file(QStringLiteral("project-%1.vistproj").arg(documents.size())));
        document->setFileType(QStringLiteral("com.korvane.vistproj"));
        // Marks the document as having unsaved changes. At a quit this tells a project that is
        // still to be written from one that is on disk.
        document->updateChangeCount(Platform::Document::ChangeDone);
        documents.push_back(document);
        return document;
    };
    services.afterProjectWritten = [&](const std::shared_ptr<ImageDocument>&,
                                       std::function<void()> landed) {
        landings.push_back(std::move(landed));
    };
    const QString first = writeCapture(pending.path(), QStringLiteral("first"), 61, 0);
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    ASSERT_EQ(opened, QList<int>{61});
    EXPECT_TRUE(QFileInfo::exists(first));
    // The run itself is over although the project is not written yet, so a quit or crash now is
    // not put down to the capture.
    EXPECT_EQ(Converter::converterState(), 0);
    // A capture arriving meanwhile is taken; the one waiting for its project is not.
    const QString second = writeCapture(pending.path(), QStringLiteral("second"), 62, 1);
    EXPECT_EQ(Converter::arrayOfURLsPendingConversion(), QStringList{second});
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(opened, (QList<int>{61, 62}));
    // Each capture has a landing of its own, in the order of opening, and nothing has called them
    // yet.
    ASSERT_EQ(landings.size(), 2u);

    // A landing removes the archive it belongs to and leaves the other alone.
    landings[0]();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    // The quit wrote nothing of the second: it waits for the next start.
    Converter::applicationWillTerminate();
    EXPECT_TRUE(QFileInfo::exists(second));
    // After the quit the archive is no longer held back as waiting for its project, so it is
    // offered again.
    EXPECT_EQ(Converter::arrayOfURLsPendingConversion(), QStringList{second});
    landings[1](); // a landing after the quit no longer touches the folder
    EXPECT_TRUE(QFileInfo::exists(second));

    // Converted again; this time the quit's own write put the project on disk.
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    // The third entry is the second capture taken anew, as its project never reached the disk.
    EXPECT_EQ(opened, (QList<int>{61, 62, 62}));
    // Both signs of a finished write are given: the file exists and the document has no changes
    // left. The landing for it has not been called, so the quit has to remove the archive by
    // itself.
    TestSupport::writeFile(documents.back()->fileURL(), "project");
    documents.back()->updateChangeCount(Platform::Document::ChangeCleared);
    Converter::applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A recording that does not fit into the library (the disk is full) is said to be so, and it
// and its archive stay as they are, unrenamed, for the next try, which once there is space
// brings it into the library; any other failed move still sets the archive aside.
TEST_F(PendingCapturesConverterTest, ARecordingTheFullLibraryCannotTakeWaitsWithItsArchive) {
    TestSupport::TemporaryFolder libraryParent;
    const QString library = libraryParent.file(QStringLiteral("Autosaved Captures"));
    ASSERT_TRUE(QDir().mkpath(library));
    ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(library));
    // The recording starts out in the shared temporary folder, outside the library, so it has to
    // be moved in.
    const QString temporary = URLVistrelDirectories::vistrelSharedTemporaryURL();
    ASSERT_TRUE(QDir().mkpath(temporary));
    QStringList openedMovies;
    auto& services = Converter::services();
    // Hands the movie back unchanged and without an error, so the move into the library is the
    // step that can fail.
    services.prepareMovie = [](const QString& movie, Converter::Services::MovieDone done) {
        done(movie, {});
    };
    services.openDocForVideoCapture = [&](const QString& path, bool) { openedMovies << path; };
    // The reason for the failure decides. A full disk or quota may pass, so these two keep the
    // archive for another try, while missing permission sets it aside.
    const struct {
        const char* name;
        int errnoValue;
        bool keptForTheNextTry;
    } cases[] = {{"a full disk", ENOSPC, true},
                 {"a full quota", EDQUOT, true},
                 {"no permission", EACCES, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round with an empty folder, as the one before may have left an archive set
        // aside.
        QDir(pending.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pending.path()));
        errors.clear();
        openedMovies.clear();
        const QString movie = QDir(temporary).filePath(QStringLiteral("Recording.mp4"));
        TestSupport::writeFile(movie, "movie data");
        // The archive only points to the movie, so the recording and its archive are two files
        // that both have to survive a failure.
        const auto capture = VistrelVideoCapture::create(movie, QRectF(0, 0, 64, 48));
        const auto archive =
            CaptureArchive::writeCaptureArchive(*capture, pending.path(), QStringLiteral("rec"));
        ASSERT_TRUE(archive.has_value());

        // The fault makes renames into the library fail with this errno. It is cleared after the
        // run, so the next try meets a library with space.
        Platform::FileFaults::inject(Platform::FileOperation::Rename, c.errnoValue, library);
        ASSERT_NO_FATAL_FAILURE(runAndWait());
        Platform::FileFaults::clear();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(openedMovies.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(movie)) << "the recording went";
        if (!c.keptForTheNextTry) {
            // A failure that is not about space is reported with the code 4 of an unusable video,
            // and the recording itself still stays where it was.
            EXPECT_EQ(errors.first().code, 4);
            EXPECT_TRUE(QFileInfo::exists(*archive + QStringLiteral(".unreadable")));
            QFile::remove(movie);
            continue;
        }
        // The lack of space has a code of its own, so it does not read as a damaged video.
        EXPECT_EQ(errors.first().code, 7);
        EXPECT_TRUE(errors.first().recoverySuggestion.contains(QStringLiteral("not enough space")))
            << errors.first().recoverySuggestion.toStdString();
        EXPECT_TRUE(QFileInfo::exists(*archive)) << "the archive was set aside";
        // The archive keeps its name and is therefore still pending, which is what lets the next
        // run find it.
        EXPECT_EQ(Converter::arrayOfURLsPendingConversion(), QStringList{*archive});

        // The next try, with space: into the library, opened, and the archive goes.
        errors.clear();
        ASSERT_NO_FATAL_FAILURE(runAndWait());
        EXPECT_TRUE(errors.isEmpty());
        ASSERT_EQ(openedMovies.size(), 1);
        EXPECT_EQ(QFileInfo(openedMovies.first()).absolutePath(),
                  QFileInfo(library).absoluteFilePath());
        EXPECT_EQ(TestSupport::readFile(openedMovies.first()), QByteArray("movie data"));
        EXPECT_FALSE(QFileInfo::exists(*archive));
        // Removed so that the next round finds the name free in the library.
        QFile::remove(openedMovies.first());
    }
}

TEST_F(PendingCapturesConverterTest, TriggersCountedByTheHelperFireOnceEachAndLeaveTheStore) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(keySharedPref_InAppMessageTriggerEvents);
    // Each name maps to the number of times it was triggered. A count of 2 fires twice and a count
    // of 0 not at all.
    shared.setObject(QVariantMap{{QStringLiteral("Twice"), 2}, {QStringLiteral("Never"), 0}}, key);
    // A request with nothing pending does nothing, so a capture is needed for a run to take place.
    writeCapture(pending.path(), QStringLiteral("capture"), 50, 0);
    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_EQ(triggers, (QStringList{QStringLiteral("Twice"), QStringLiteral("Twice")}));
    // The whole entry goes, with the name whose count was 0, so a later run does not fire the same
    // triggers again.
    EXPECT_FALSE(shared.objectForKey(key).isValid());
}

TEST(PendingCapturesConverterBuckets, VideoLengthsLandInTheirBuckets) {
    // The upper ends belong to their bucket: 60 seconds are still in the first, 61 in the second.
    // The labels have two spaces before a range but one before "15+ min", and they are compared
    // exactly.
    const struct {
        qint64 seconds;
        const char* bucket;
    } cases[] = {{0, "Video  0-1 min"},    {60, "Video  0-1 min"},   {61, "Video  1-3 min"},
                 {180, "Video  1-3 min"},  {181, "Video  3-5 min"},  {300, "Video  3-5 min"},
                 {301, "Video  5-15 min"}, {900, "Video  5-15 min"}, {901, "Video 15+ min"}};
    for (const auto& each : cases)
        EXPECT_EQ(PendingCapturesConverter::videoLengthBucket(each.seconds),
                  QString::fromLatin1(each.bucket))
            << each.seconds;
}

// A recording of a preset that shares keeps the preset's shares by the file the library holds,
// so the action bar's Finish shares it; its length is counted, with its bucket.
TEST_F(PendingCapturesConverterTest, ARecordingKeepsItsPresetsSharesForFinishAndCountsItsLength) {
    const QString folder = URLVistrelDirectories::vistrelPendingCapturesURL();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString movie = QDir(folder).filePath(QStringLiteral("Recording 3 s.mp4"));
    // 90 frames at 30 a second make 3 seconds, the length the events are checked against. A real
    // movie is needed, since the length is read from the file.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(movie, 90, 30));
    auto capture = VistrelVideoCapture::create(movie);
    // Set before the archive is written, as the converter knows the shares only from what it reads
    // there.
    capture->setCaptureTasks({ShareDestinationTask::taskWithShareGUID(QStringLiteral("guid-1"),
                                                                      QStringLiteral("Email"))});
    ASSERT_TRUE(CaptureArchive::writeCaptureArchive(*capture, pending.path(), QStringLiteral("v")));
    QStringList videos;
    Converter::services().openDocForVideoCapture = [&](const QString& path, bool) {
        videos << path;
    };
    auto& collector = DataCollector::sharedDataCollector();
    // Usage data must be allowed for events to be recorded. Clearing the list leaves only those of
    // this run.
    collector.setUsageDataAllowed(true);
    collector.clearRecordedEvents();

    ASSERT_NO_FATAL_FAILURE(runAndWait());
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).description().toStdString();
    ASSERT_EQ(videos.size(), 1);
    // The key is the file in the library that was handed to the editor, not the recording's first
    // path, which no longer applies once the movie has moved.
    const auto stored = FileDataHelper::getFileDataForFileURL(
        videos.first(), QString::fromLatin1(FileDataHelper::kCaptureTasksKey),
        CaptureArchive::allowedClasses());
    ASSERT_TRUE(stored) << "no shares kept for " << videos.first().toStdString();
    const QVariantList tasks = Platform::listItems(*stored);
    ASSERT_EQ(tasks.size(), 1);
    const auto task = Platform::objectFromVariantAs<ShareDestinationTask>(tasks.first());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->shareGUID().value_or(QString()), QStringLiteral("guid-1"));

    const auto events = collector.recordedEvents();
    // The value is the length in minutes: 3 / 60 = 0.05. The same value goes with the bucket, here
    // the first one.
    EXPECT_TRUE(events.contains(DataCollector::Event{QStringLiteral("Video Length"),
                                                     QStringLiteral("Engagement Metric"), 0.05}));
    EXPECT_TRUE(events.contains(
        DataCollector::Event{QStringLiteral("Video  0-1 min"), QStringLiteral("Video"), 0.05}));
    // A file that is no movie counts nothing.
    collector.clearRecordedEvents();
    TestSupport::writeFile(pending.file(QStringLiteral("not a movie.mp4")), "x");
    // Called directly, so no run or archive is needed to see that a file without a readable length
    // adds neither of the two events.
    Converter::bucketizeVideoLengthAndAddToDataCollector(
        pending.file(QStringLiteral("not a movie.mp4")));
    EXPECT_TRUE(collector.recordedEvents().isEmpty());
    // The movie went into the library, which this fixture does not clean up, so it and its stored
    // shares are removed by hand.
    FileDataHelper::removeFileDataForFileURL(videos.first(),
                                             QString::fromLatin1(FileDataHelper::kCaptureTasksKey));
    QFile::remove(videos.first());
}
