// The capture helper's own shares: a capture no editor opens goes to its preset's outputs as
// a PNG of the capture's pixels, and the desktop hears how it went; a quit while one runs asks.
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/Sharing/SharingManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include <QDir>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs real shares end to end and checks what reaches the other side. The first two tests store a
// file-system output that points at a temporary folder, then give CaptureProfileExecutor tasks
// that name it by guid and wait for files to appear there. The last test works on the process-wide
// OutputManager and SharingManager, because a quit has to see a share that is still running.
// Shares go on after the call that starts them, so each result is polled for with a time limit.
TEST(HelperShares, APresetsShareTasksWriteThePNGOfTheCaptureToEachOutputAndSkipOtherTasks) {
    QTemporaryDir target;
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    // The manager lives only inside this lambda and just the guid leaves it. The executor is later
    // given nothing but that guid, so the profiles have to be saved before the lambda returns.
    const QString guid = [&] {
        OutputManager outputs(options);
        const QString made = outputs.addOutputWithName(
            QStringLiteral("Shots"), QStringLiteral("com.korvane.shareplugin.FileSystem"));
        auto profile = outputs.profileManager().profileForGuid(made);
        profile->settings.insert(QStringLiteral("folder"), target.path());
        outputs.profileManager().setProfile(*profile, profile->pluginIdentifier);
        outputs.profileManager().saveProfiles();
        return made;
    }();
    ASSERT_FALSE(guid.isEmpty());

    // At scale 1, 40 by 30 pixels match the 40 by 30 point rectangle, so nothing has to be
    // resampled on the way to the PNG.
    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(QColor(10, 120, 200));
    const auto capture = VistrelImageCapture::fromScreenImage(pixels, QRectF(100, 200, 40, 30), 1);
    // Nothing exists at this path; only its name counts. The last suffix alone is dropped, so
    // "2026-12-27_13-00-00.123.vistrelimagecapture" becomes "2026-12-27_13-00-00.123.png" and the
    // milliseconds stay.
    const QString archive = QStringLiteral("/nowhere/2026-12-27_13-00-00.123.vistrelimagecapture");
    // The task with the unknown guid comes first: if it ended the run, the real output after it
    // would get nothing and the wait below would time out.
    const CaptureTaskList tasks{
        ShareDestinationTask::taskWithShareGUID(QStringLiteral("NO-SUCH-OUTPUT"),
                                                QStringLiteral("Gone")),
        ShareDestinationTask::taskWithShareGUID(guid, QStringLiteral("Shots"))};
    CaptureProfileExecutor::executeCaptureTasks(archive, *capture, tasks);

    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !QDir(target.path()).entryList(QDir::Files).isEmpty(); },
        std::chrono::seconds(20)));
    const QStringList written = QDir(target.path()).entryList(QDir::Files);
    // Comparing the whole list also proves that the unknown output left no second file.
    EXPECT_EQ(written, QStringList{QStringLiteral("2026-12-27_13-00-00.123.png")});
    // QImage counts images of different formats as unequal, and a PNG may load in another format
    // than the one saved, so the picture is converted to RGB32 before the comparison.
    EXPECT_EQ(
        QImage(QDir(target.path()).filePath(written.first())).convertToFormat(QImage::Format_RGB32),
        pixels);
    // The temporary PNG the share read from is still there after delivery.
    EXPECT_TRUE(QFileInfo::exists(CaptureProfileExecutor::temporaryShareFilePath(archive)));
}

// A recording goes to its outputs with its first sound track only, copied, under its own
// name; one that cannot be rewritten (not a movie) goes as it was recorded.
TEST(HelperShares, ARecordingIsSharedWithItsFirstSoundTrackOnlyOrAsItIsWhenItCannotBeRewritten) {
    QTemporaryDir target;
    QTemporaryDir recordings;
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    const QString guid = [&] {
        OutputManager outputs(options);
        const QString made = outputs.addOutputWithName(
            QStringLiteral("Movies"), QStringLiteral("com.korvane.shareplugin.FileSystem"));
        auto profile = outputs.profileManager().profileForGuid(made);
        profile->settings.insert(QStringLiteral("folder"), target.path());
        outputs.profileManager().setProfile(*profile, profile->pluginIdentifier);
        outputs.profileManager().saveProfiles();
        return made;
    }();
    ASSERT_FALSE(guid.isEmpty());
    const QString coded = recordings.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 30, 30, true));
    const QString recording = recordings.filePath("Recording 2026-12-27.mp4");
    // Builds a movie with one picture track and two sound tracks: the coded movie's own sound
    // first, then a generated 880 Hz tone. The picture is stream-copied, so its frames stay those
    // of the coded movie.
    ASSERT_TRUE(MovieFixtures::ffmpeg(
        {"-i", coded, "-f", "lavfi", "-i", "sine=frequency=880:duration=1", "-map", "0:v", "-map",
         "0:a", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", recording}));
    const QString broken = recordings.filePath("Broken recording.mp4");
    {
        // The file closes with this block, so all its bytes are written before it is shared.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a movie at all");
    }
    const CaptureTaskList tasks{
        ShareDestinationTask::taskWithShareGUID(guid, QStringLiteral("Movies"))};
    struct Case {
        QString recorded;
        bool rewritten;
    };
    // Both cases deliver into the same folder; their file names differ, so neither can pass on the
    // other's file.
    for (const Case& c : {Case{recording, true}, Case{broken, false}}) {
        SCOPED_TRACE(c.recorded.toStdString());
        const QString name = QFileInfo(c.recorded).fileName();
        QString sharedFile;
        CaptureProfileExecutor::executeCaptureTasks(
            *VistrelVideoCapture::create(c.recorded, QRectF(0, 0, 64, 48)), tasks,
            [&](const QString& file) { sharedFile = file; });
        const QString delivered = QDir(target.path()).filePath(name);
        // Both conditions are needed: the callback tells which file was handed to the share, and
        // the size tells that something arrived. Neither implies the other.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return !sharedFile.isEmpty() && QFileInfo(delivered).size() > 0; },
            std::chrono::seconds(60)));
        if (c.rewritten) {
            // A rewritten movie is a new file in the shared temporary folder. It keeps the
            // recording's file name, and so the delivered file has it too.
            EXPECT_EQ(sharedFile,
                      QDir(URLVistrelDirectories::vistrelSharedTemporaryURL()).filePath(name));
            // One entry per stream, in order. Had both sound tracks come along, the list would be
            // video, audio, audio.
            EXPECT_EQ(MovieFixtures::probe(delivered, "stream=codec_type").split('\n'),
                      QStringList({"video", "audio"}));
            EXPECT_EQ(MovieFixtures::frameCodesOf(delivered),
                      MovieFixtures::frameCodesOf(recording));
        } else {
            // With nothing rewritten, the share gets the recording's own path and no temporary
            // copy.
            EXPECT_EQ(sharedFile, c.recorded);
            QFile file(delivered);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("not a movie at all"));
        }
        EXPECT_TRUE(QFileInfo::exists(c.recorded)) << "the recording itself stays";
    }
}

TEST(HelperShares, QuittingWhileASharesRunsAsksOnceAndAQuitAnywayStopsTheShare) {
    // An FTP output to a server that takes the connection and never says a word: its share
    // runs on until it is stopped.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which goes into the output's settings below.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    // Holding the accepted socket keeps the connection open, and a non-empty list tells the test
    // that the share has connected.
    QObject::connect(&silent, &QTcpServer::newConnection,
                     [&] { held << silent.nextPendingConnection(); });
    // The share is started by guid through the shared SharingManager, so this output goes into the
    // shared OutputManager, not a local one as above.
    OutputManager& outputs = OutputManager::sharedOutputManager();
    const QString stalled = outputs.addOutputWithName(
        QStringLiteral("Stalled"), QStringLiteral("com.korvane.shareplugin.FTP"));
    ASSERT_FALSE(stalled.isEmpty());
    auto profile = outputs.profileManager().profileForGuid(stalled);
    profile->settings.insert(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    profile->settings.insert(QStringLiteral("port"), silent.serverPort());
    outputs.profileManager().setProfile(*profile, profile->pluginIdentifier,
                                        {QStringLiteral("password")});
    outputs.profileManager().saveProfiles();
    QTemporaryDir work;
    const QString picture = QDir(work.path()).filePath(QStringLiteral("shot.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    SharingManager& sharing = SharingManager::sharedManager();
    ASSERT_FALSE(sharing.shareToShareGuid(stalled, picture).isEmpty());
    // The quit is asked for only once the share has reached the server, so it is surely under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !held.isEmpty(); }, std::chrono::seconds(20)));

    // The script captures this variable by reference, so assigning to it later changes the next
    // answer. The second button is Cancel.
    int answer = Platform::Alert::kSecondButtonReturn;
    Platform::Alert::setTestScript([&](const Platform::Alert&) {
        return Platform::Alert::Answer{answer, false};
    });
    // The recorded alerts are shared by the whole process; they are cleared so that the counts
    // below start from zero.
    Platform::Alert::clearRecordedAlerts();
    VistrelCapHelperServer helper;
    EXPECT_FALSE(helper.applicationShouldTerminate(false)) << "Cancel keeps the helper";
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Platform::Alert::recordedAlerts().first().messageText,
              QStringLiteral("Sharing in Progress"));
    EXPECT_EQ(Platform::Alert::recordedAlerts().first().buttons,
              (QStringList{"Quit Anyway", "Cancel"}));
    // The quit rule runs before every event: declined, it does not ask again.
    EXPECT_FALSE(helper.applicationShouldTerminate(false));
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    // A new request to quit asks again; Quit Anyway stops the share at once.
    answer = Platform::Alert::kFirstButtonReturn;
    // Passing true marks a new request to quit, which drops the earlier refusal; the calls with
    // false only repeat the check.
    EXPECT_TRUE(helper.applicationShouldTerminate(true));
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 2);
    // Agreeing to quit does not end the share by itself: it still runs until cancelAllShares.
    EXPECT_TRUE(sharing.isSharing());
    sharing.cancelAllShares();
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return !sharing.isSharing(); }, std::chrono::seconds(10)))
        << "the stopped share must not hold the exit";
    // Nothing runs: quitting asks nothing.
    EXPECT_TRUE(helper.applicationShouldTerminate(false));
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 2);
    // The script refers to locals of this test, so it has to go before they do.
    Platform::Alert::setTestScript({});
    // The sockets are children of the server; deleting them here, while it still lives, takes them
    // off its list, so they are not deleted twice.
    qDeleteAll(held);
}
