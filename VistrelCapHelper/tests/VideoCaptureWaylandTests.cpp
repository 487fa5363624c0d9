// A video capture on the Wayland test desktop, as a person makes it with the built programs:
// the helper's command line starts it, the region is dragged in the overlay over the desktop's
// frozen screenshot (by a pointer the compositor moves), Record is pressed through the
// start-pause command, the recorder records the area through the desktop's screen sharing
// (the test portal's stream, which answers beside the desktop's own Screenshot portal), and
// the movie arrives in the running editor's library.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Ipc/ServerNames.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "TestSupport/ScreenCastPortal.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WaylandPointer.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// The movies the editor's library holds.
QStringList moviesInTheLibrary() {
    return QDir(AutoSaveDirectoryHelper::defaultAutoSaveDirectory())
        .entryList({QStringLiteral("*.mp4")}, QDir::Files);
}

QJsonObject videoStreamOf(const QString& path, double* duration) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
         QStringLiteral("json"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
         QStringLiteral("-count_frames"), path},
        &ok, 60s);
    const QJsonObject info = QJsonDocument::fromJson(json).object();
    *duration = info.value(QStringLiteral("format"))
                    .toObject()
                    .value(QStringLiteral("duration"))
                    .toString()
                    .toDouble();
    for (const QJsonValue& stream : info.value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() ==
            QLatin1String("video"))
            return stream.toObject();
    return {};
}

// The output of the test desktop, the part recorded (even sides, as a video wants them; over
// the middle row where the stream's block moves) and where the pointer rests meanwhile.
const QRect kScreen(0, 0, 1920, 1080);
const QRect kDragged(600, 400, 480, 280);
const QPoint kRest(1800, 1000);

class VideoCaptureOnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on Wayland";
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
        QDir(AutoSaveDirectoryHelper::defaultAutoSaveDirectory()).removeRecursively();
        CaptureArchive::registerAll();
        ASSERT_TRUE(pointer.isValid());
        pointer.moveTo(kRest);
        // The editor the helper starts for the movie shows nothing of a first start.
        EditorProcess::prepareStart();
    }
    // The editor the helper started, asked to quit the ordinary way, by its id.
    void TearDown() override {
        if (const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier); editor > 0) {
            ::kill(pid_t(editor), SIGTERM);
            EXPECT_TRUE(TestSupport::waitUntil(
                [] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; }, 60s));
        }
    }

    // The portal first, so that the desktop's own does not take the name; then the helper, the
    // video command, the drag in the overlay and Record. The helper starts the editor for the
    // movie, as it does when none runs.
    void startRecording(const QStringList& portalOptions) {
        ASSERT_TRUE(portal.start(
            logs.file("portal.log"),
            QStringList{QStringLiteral("--size"), QStringLiteral("1920x1080")} + portalOptions))
            << portal.output().toStdString();
        before = TestSupport::compositorPicture();
        ASSERT_FALSE(before.isNull());
        helper.emplace(
            CaptureHelperProcess::Options{.shared = {{QStringLiteral("editAfterCapture"), true}}});
        ASSERT_TRUE(helper->started) << helper->log().toStdString();

        const auto [exit, said] =
            runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("video")});
        ASSERT_EQ(exit, 0) << said.toStdString();
        // The overlay, known by its hint and buttons along the top of the frozen screen.
        const auto shownDiffers = [&](const QRect& area) {
            const QImage shown = TestSupport::compositorPicture();
            return !shown.isNull() && shown.copy(area) != before.copy(area);
        };
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return shownDiffers(QRect(0, 0, kScreen.width(), 80)); }, 60s))
            << "no overlay\n"
            << helper->log().toStdString();
        // The overlay hears the pointer once its magnifier shows below it.
        const QPoint start = kDragged.topLeft();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                pointer.moveTo(start);
                return shownDiffers(QRect(start + QPoint(-150, 40), QSize(300, 150)));
            },
            60s))
            << "the overlay does not follow the pointer\n"
            << helper->log().toStdString();
        pointer.drag(start, start + QPoint(kDragged.width(), kDragged.height()));
        pointer.moveTo(kRest);
        // The video selection panel stands beside the area above the frozen screen: a row of one
        // colour as wide as the panel and no wider, which neither the dimmed screen (wider) nor
        // the area (wider still) gives.
        const int width = VideoSelectionViewController::kPanelSize.width();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                const QImage shown =
                    TestSupport::compositorPicture().convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < shown.height(); ++y) {
                    const QRgb* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                    for (int x = 0, run = 1; x < shown.width(); ++x, ++run)
                        if (x + 1 == shown.width() || line[x + 1] != line[x]) {
                            if (std::abs(run - width) <= 4)
                                return true;
                            run = 0;
                        }
                }
                return false;
            },
            60s))
            << "no video selection panel above the overlay\n"
            << helper->log().toStdString();
        // Record, pressed by the start-pause command once the panel beside the area is up: the
        // command ends once the helper ran it, which says so while there is no panel yet.
        const QString noPanel = QStringLiteral("startRecording: no video selection panel is open");
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                const qsizetype before = helper->log().count(noPanel);
                const auto [pressed, pressSaid] =
                    runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("start-pause")});
                return pressed == 0 && helper->log().count(noPanel) == before;
            },
            90s))
            << helper->log().toStdString();
        ASSERT_TRUE(helper->waitForLog(QStringLiteral("Recording started"), 90s))
            << helper->log().toStdString();
        started.start();
    }

    // The one movie the editor took into its library.
    QString movieInTheLibrary() {
        QStringList movies;
        TestSupport::waitUntil(
            [&] {
                movies = moviesInTheLibrary();
                return movies.size() == 1 && pendingCaptures().isEmpty();
            },
            90s);
        return movies.size() == 1
                   ? QDir(AutoSaveDirectoryHelper::defaultAutoSaveDirectory()).filePath(movies[0])
                   : QString();
    }
    static QStringList pendingCaptures() {
        return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
            .entryList({QStringLiteral("*.vistrelvideocapture")}, QDir::Files);
    }

    TestSupport::TemporaryFolder logs;
    TestSupport::ScreenCastPortal portal;
    TestSupport::WaylandPointer pointer;
    std::optional<CaptureHelperProcess> helper;
    QImage before;
    QElapsedTimer started;
};

} // namespace

// Ten seconds recorded, stopped by the video command as by the video key: the movie is the
// dragged area at its size, as long as the recording ran, thirty frames a second, of the
// shared screen's moving picture.
TEST_F(VideoCaptureOnWayland, ARegionDraggedInTheOverlayIsRecordedIntoAMovieTheEditorTakesIn) {
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    TestSupport::waitUntil([&] { return started.elapsed() >= 10000; }, 20s);
    const double sent = started.elapsed() / 1000.0;
    const auto [exit, said] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("video")});
    ASSERT_EQ(exit, 0) << said.toStdString();
    const double answered = started.elapsed() / 1000.0;
    // The recorder went through the desktop's screen sharing, once asked.
    EXPECT_TRUE(portal.waitForEvent(QStringLiteral("started")))
        << portal.events().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(portal.events().contains(QStringLiteral("screenshot 0")))
        << "the overlay's picture came from the desktop's screenshot";

    const QString movie = movieInTheLibrary();
    ASSERT_FALSE(movie.isEmpty()) << helper->log().toStdString();
    double seconds = 0;
    const QJsonObject video = videoStreamOf(movie, &seconds);
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kDragged.width());
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), kDragged.height());
    // From Record's start (seen in the log a moment after it) to the stop's arrival.
    EXPECT_GE(seconds, sent - 0.5);
    EXPECT_LE(seconds, answered + 1.0);
    const int frames = video.value(QStringLiteral("nb_read_frames")).toString().toInt();
    EXPECT_LE(frames, seconds * 30 + 15);
    EXPECT_GE(frames, seconds * 30 / 2) << "a loaded machine misses some, not most";
    EXPECT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(Platform::ServerNames::kRecorder) == 0; }, 30s))
        << "the recorder goes with its recording";
    EXPECT_TRUE(helper->running());
}

// The desktop stopping its share in the middle (here after eight seconds of its stream, some
// of them before Record): the recording ends there as at Stop, the movie so far arrives in the
// editor all the same, and the person is told why.
TEST_F(VideoCaptureOnWayland, AShareTheDesktopEndsEndsTheRecordingAndTheMovieStillArrives) {
    ASSERT_NO_FATAL_FAILURE(
        startRecording({QStringLiteral("--end-after-frames"), QStringLiteral("240")}));
    ASSERT_TRUE(portal.waitForEvent(QStringLiteral("ended"), 60s));
    ASSERT_TRUE(helper->waitForLog(
        QStringLiteral("The desktop stopped sharing the screen: the recording stops"), 60s))
        << helper->log().toStdString();
    EXPECT_TRUE(helper->waitForLog(QStringLiteral("Telling: Video Capture Stopped The desktop "
                                                  "stopped sharing the screen"),
                                   30s))
        << helper->log().toStdString();
    const double endedBy = started.elapsed() / 1000.0;

    const QString movie = movieInTheLibrary();
    ASSERT_FALSE(movie.isEmpty()) << helper->log().toStdString();
    double seconds = 0;
    const QJsonObject video = videoStreamOf(movie, &seconds);
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kDragged.width());
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 8.0) << "no more than the stream shared";
    EXPECT_LE(seconds, endedBy + 0.5);
    EXPECT_GE(video.value(QStringLiteral("nb_read_frames")).toString().toInt(), int(seconds * 15));
    EXPECT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(Platform::ServerNames::kRecorder) == 0; }, 30s))
        << "the recorder goes with its recording";
}
