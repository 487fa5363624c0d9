// Recordings as a person makes them: the built helper on the test desktop with its own sound
// server, the video key pressed and a region dragged with xdotool, and the movie the real
// recorder wrote, as the pending capture hands it on.

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/ServerNames.h"
#include "TestSupport/MenuReading.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/PanoramicScrollingViewController.h"
#include "VistrelCapHelper/Recording/Panels/CaptureChoiceController.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"
#include "VistrelCapHelper/Recording/UnfinishedRecordings.h"
#include "VistrelCapHelper/Recording/tests/MovieFrames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

qint64 ownerPid(const char* name) {
    return Platform::BusCredentials::session()->processId(QString::fromLatin1(name)).value_or(0);
}

// The bus says, in a definite answer, that nobody owns the name: a question that timed out on a
// loaded bus is no answer.
bool nameIsFree(const char* name) {
    const QDBusReply<bool> owned =
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name));
    return owned.isValid() && !owned.value();
}

// Who holds a bus name, for a failure's message.
QString nameHolder(const char* name) {
    const qint64 pid = ownerPid(name);
    if (pid <= 0)
        return QStringLiteral("nobody");
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    return QStringLiteral("%1 (%2)").arg(pid).arg(
        QString::fromLocal8Bit(command).replace(QLatin1Char('\0'), QLatin1Char(' ')));
}

QImage grabRoot() {
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    grabber.setSharedMemoryAllowed(false);
    return grabber.grab(QRect(0, 0, 1920, 1080)).convertToFormat(QImage::Format_RGB32);
}

void xdotool(const QStringList& arguments) {
    TestSupport::runTool(QStringLiteral("xdotool"), arguments);
}

QRgb darkened(QRgb p) {
    const int l = ((qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) >> 5) >> 1;
    return qRgb(l, l, l);
}

QStringList pendingRecordings() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelvideocapture")}, QDir::Files);
}

QJsonObject probe(const QString& path) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
         QStringLiteral("json"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
         QStringLiteral("-count_frames"), path},
        &ok, 60s);
    return ok ? QJsonDocument::fromJson(json).object() : QJsonObject();
}

QJsonObject streamOfType(const QJsonObject& info, const QString& type) {
    for (const QJsonValue& stream : info.value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return stream.toObject();
    return {};
}

bool near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The visible windows of a process, with their geometry.
QList<TestSupport::WindowGeometry> visibleWindowsOf(qint64 pid) {
    const QByteArray out = TestSupport::runTool(QStringLiteral("xdotool"),
                                                {QStringLiteral("search"), QStringLiteral("--all"),
                                                 QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(pid),
                                                 QStringLiteral("--class"), QStringLiteral(".")});
    QList<TestSupport::WindowGeometry> windows;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            windows << TestSupport::windowGeometry(line.trimmed().toUInt());
    return windows;
}

void click(QPoint at) {
    TestSupport::movePointerTo(at);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// The helper's shown windows of that title.
QList<TestSupport::WindowGeometry> windowsNamed(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
         QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    QList<TestSupport::WindowGeometry> windows;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            windows << TestSupport::windowGeometry(line.trimmed().toUInt());
    return windows;
}

// The recorder processes the helper holds as its children now.
int recorderChildrenOf(qint64 pid) {
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid &&
            line.contains("(VistrelRecorder"))
            ++count;
    }
    return count;
}

// The helper alone, kept running without an editor, its captures left pending.
class Helper : public CaptureHelperProcess {
public:
    // With `onboarding` the first-use hints and tutorials are on, apart from the one before a
    // first region capture.
    explicit Helper(const QStringList& arguments = {}, bool systemAudio = false,
                    bool onboarding = false, const QString& program = {})
        : CaptureHelperProcess(
              {.program = program,
               .arguments = arguments,
               .shared = {{QStringLiteral("systemAudioEnabled"), systemAudio},
                          {QStringLiteral("editAfterCapture"), false},
                          {QLatin1String(keySharedPref_AutoShowOnboarding), onboarding},
                          {QLatin1String(Constants::kUserHasCaptured), true}}}) {}
};

class RecordingProgram : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
        CaptureArchive::registerAll();
        ASSERT_TRUE(pattern.waitUntilShown(20s)) << pattern.output().constData();
        window = TestSupport::windowGeometry(pattern.window());
        // The rectangle dragged: inside the pattern window, down to its tick cells.
        dragged = QRect(window.x + 20, window.y + 40, 400, 376);
    }

    // Presses the video key (or another) until the overlay darkens the screen beside the window.
    bool openVideoOverlay(const QString& keys = QStringLiteral("super+shift+v")) {
        const QPoint probe(1500, 900);
        TestSupport::movePointerTo({window.x + 10, window.y + 10});
        const QRgb before = grabRoot().pixel(probe);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            xdotool({QStringLiteral("key"), keys});
            if (TestSupport::waitUntil([&] { return grabRoot().pixel(probe) == darkened(before); },
                                       1s))
                return true;
        }
        return false;
    }
    void drag(QPoint from, QPoint to) {
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                 QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                 QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
        TestSupport::waitUntil([&] { return TestSupport::pointerLocation() == to; }, 10s);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // The helper's shown window of that size; none after 10 s.
    static TestSupport::WindowGeometry windowSized(Helper& helper, QSize size) {
        TestSupport::WindowGeometry found;
        TestSupport::waitUntil(
            [&] {
                for (const TestSupport::WindowGeometry& w : visibleWindowsOf(helper.pid()))
                    if (w.width == size.width() && w.height == size.height())
                        found = w;
                return found.width > 0;
            },
            10s);
        return found;
    }
    // The All-in-One key, a drag over the pattern and the image-or-video choice beside it.
    ::testing::AssertionResult choiceShown(Helper& helper, TestSupport::WindowGeometry& choice) {
        if (!openVideoOverlay(QStringLiteral("super+shift+c")))
            return ::testing::AssertionFailure() << "no overlay\n" << helper.log().toStdString();
        drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()));
        choice = windowSized(helper, CaptureChoiceController::kPanelSize);
        if (choice.width == 0)
            return ::testing::AssertionFailure() << "no choice\n" << helper.log().toStdString();
        return ::testing::AssertionSuccess();
    }
    // The video key (or the All-in-One key and the choice's Video), a drag over the pattern
    // and Record in the panel.
    ::testing::AssertionResult pressRecord(Helper& helper, bool throughTheChoice = false) {
        if (!helper.started)
            return ::testing::AssertionFailure() << helper.log().toStdString();
        if (!openVideoOverlay(throughTheChoice ? QStringLiteral("super+shift+c")
                                               : QStringLiteral("super+shift+v")))
            return ::testing::AssertionFailure() << "no overlay\n" << helper.log().toStdString();
        drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()));
        if (throughTheChoice) {
            const TestSupport::WindowGeometry choice =
                windowSized(helper, CaptureChoiceController::kPanelSize);
            if (choice.width == 0)
                return ::testing::AssertionFailure() << "no choice\n" << helper.log().toStdString();
            click(QPoint(choice.x, choice.y) + CaptureChoiceController::kVideoFrame.center());
        }
        const TestSupport::WindowGeometry panel =
            windowSized(helper, VideoSelectionViewController::kPanelSize);
        if (panel.width == 0)
            return ::testing::AssertionFailure() << "no panel\n" << helper.log().toStdString();
        click(QPoint(panel.x, panel.y) + VideoSelectionViewController::kRecordFrame.center());
        return ::testing::AssertionSuccess();
    }

    TestSupport::PatternWindowProcess pattern{
        {QStringLiteral("--moving"), QStringLiteral("--clicks"), QStringLiteral("--geometry"),
         QStringLiteral("640x420+100+100")}};
    TestSupport::WindowGeometry window;
    QRect dragged;
};

TEST_F(RecordingProgram, TheVideoKeyRecordsTheDraggedRegionUntilItIsPressedAgainIntoAPendingMovie) {
    Helper helper;
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    ASSERT_TRUE(openVideoOverlay()) << helper.log().toStdString();
    drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width() - 1, dragged.height()));
    // The panel comes up beside the selection, outside it.
    const QSize panelSize = VideoSelectionViewController::kPanelSize;
    TestSupport::WindowGeometry panel;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const TestSupport::WindowGeometry& w : visibleWindowsOf(helper.pid()))
                if (w.width == panelSize.width() && w.height == panelSize.height())
                    panel = w;
            return panel.width > 0;
        },
        10s))
        << helper.log().toStdString();
    const QRect panelRect(panel.x, panel.y, panel.width, panel.height);
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    TestSupport::waitUntil(
        [&] { return grabRoot().pixel(panel.x + 5, panel.y + 5) != grabRoot().pixel(1500, 900); },
        5s);
    grabRoot()
        .copy(panelRect.united(dragged).adjusted(-20, -20, 20, 20))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/video-selection-panel.png"));
    EXPECT_FALSE(panelRect.intersects(dragged));
    EXPECT_TRUE(panelRect.intersects(dragged.adjusted(-120, -120, 120, 120))) << "beside it";
    // A width of 399 typed into its field becomes the even 400 of the video rule.
    const QRect field = VideoSelectionViewController::kDimensionsFrame;
    click(QPoint(panel.x + field.x() + 20, panel.y + field.center().y()));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("399")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("The selection is 400 x"), 10s))
        << helper.log().toStdString();
    click(QPoint(panel.x, panel.y) + VideoSelectionViewController::kRecordFrame.center());
    // The countdown darkens the rectangle, and a click on it reaches the window below.
    const QPoint inside = dragged.topLeft() + QPoint(30, 30);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return near(grabRoot().pixel(inside), qRgb(102, 0, 0), 12); }, 10s))
        << std::hex << grabRoot().pixel(inside);
    const QByteArray clicksBefore = pattern.output();
    click(inside);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pattern.output().contains("click"); }, 5s))
        << clicksBefore.constData() << helper.log().toStdString();
    // The pointer out of the way: the recording shows it.
    TestSupport::movePointerTo({1500, 900});
    // The recorder is started, announced and prepared while 3-2-1 run, then it records.
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    const qint64 recorder = ownerPid(Platform::ServerNames::kRecorder);
    EXPECT_GT(recorder, 0) << "the recorder serves its name";
    QElapsedTimer recording;
    recording.start();
    // The orange line runs along the rectangle's edges, just outside it.
    for (const QPoint& at :
         {QPoint(dragged.x() + 50, dragged.y() - 1), QPoint(dragged.x() - 1, dragged.y() + 50),
          QPoint(dragged.right() + 1, dragged.y() + 50),
          QPoint(dragged.x() + 50, dragged.bottom() + 1)})
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return near(grabRoot().pixel(at), qRgb(255, 128, 0), 8); }, 5s))
            << at.x() << "," << at.y() << " " << std::hex << grabRoot().pixel(at);
    grabRoot()
        .copy(dragged.adjusted(-40, -40, 420, 180))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-controls.png"));
    TestSupport::waitUntil([&] { return recording.elapsed() >= 3000; }, 10s);
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")});
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 60s))
        << helper.log().toStdString();
    EXPECT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(Platform::ServerNames::kRecorder) == 0; }, 20s))
        << "the recorder goes with its recording";

    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelVideoCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingRecordings().first()),
                                 CaptureArchive::defaultVideoFolders(), &error));
    ASSERT_TRUE(capture) << error.message.toStdString();
    // The recorded rectangle, y-down from the top of the screen as the recorder took it, and
    // the window it showed.
    EXPECT_EQ(capture->frame(), QRectF(dragged));
    ASSERT_TRUE(capture->captureMetadata());
    EXPECT_EQ(capture->captureMetadata()->windowName(), QStringLiteral("Pattern"));
    const QString movie = capture->videoPath();
    ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    const QJsonObject info = probe(movie);
    const QJsonObject video = streamOfType(info, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), dragged.width());
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), dragged.height());
    const double seconds = info.value(QStringLiteral("format"))
                               .toObject()
                               .value(QStringLiteral("duration"))
                               .toString()
                               .toDouble();
    EXPECT_NEAR(seconds, 3.0, 0.6) << "the time between the start and the key";
    // Thirty a second at most; a saturated machine may miss some, which the recording
    // benchmark counts, but most arrive.
    const int frames = video.value(QStringLiteral("nb_read_frames")).toString().toInt();
    EXPECT_LE(frames, seconds * 30 + 15);
    EXPECT_GE(frames, seconds * 30 / 2);
    EXPECT_EQ(
        streamOfType(info, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(),
        QStringLiteral("aac"));

    // The pattern is in the movie, undarkened, and it ran: the tick cells of the first and
    // the last frame differ.
    const QImage first = movieFrame(movie, 0, dragged.size());
    const QImage last = movieFrame(movie, frames - 1, dragged.size());
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(last.isNull());
    EXPECT_TRUE(near(first.pixel(30, 30), TestSupport::Pattern::kTopLeft.rgb()))
        << std::hex << first.pixel(30, 30);
    EXPECT_TRUE(
        near(last.pixel(dragged.width() - 30, 300), TestSupport::Pattern::kBottomRight.rgb()))
        << std::hex << last.pixel(dragged.width() - 30, 300);
    EXPECT_NE(first.copy(0, dragged.height() - 12, dragged.width(), 8),
              last.copy(0, dragged.height() - 12, dragged.width(), 8));
}

// The countdown's numbers do not wait for the recorder: the white 3 shows in the darkened
// rectangle at once, while the recorder still starts, and the recording follows.
TEST_F(RecordingProgram, RecordShowsTheCountdownsFirstDigitBeforeTheRecordingStarts) {
    VistrelSharedUserDefaults::initializeSharedPrefs();
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        true, QLatin1String(keySharedPref_ShowVideoCountdown));
    Helper helper;
    ASSERT_TRUE(pressRecord(helper));
    // Under the countdown's black at 0.6 the pattern is at most 102 bright: only the digit is
    // white there.
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    const QRect middle(dragged.center() - QPoint(100, 100), QSize(200, 200));
    const QPoint inside = dragged.topLeft() + QPoint(30, 30); // the pattern's red, darkened
    const auto digitShown = [&] {
        const QImage corner =
            grabber.grab(QRect(inside, QSize(1, 1))).convertToFormat(QImage::Format_RGB32);
        if (corner.isNull() || !near(corner.pixel(0, 0), qRgb(102, 0, 0), 12))
            return false;
        const QImage shot = grabber.grab(middle).convertToFormat(QImage::Format_RGB32);
        int white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                white += near(shot.pixel(x, y), qRgb(255, 255, 255), 20);
        return white > 100;
    };
    ASSERT_TRUE(TestSupport::waitUntil(digitShown, 20s)) << helper.log().toStdString();
    // The digit counts down before the recording: how soon it comes after Record is the
    // recording benchmark's figure, and the order of numbers and recorder the controller's
    // tests on their own clock, since a loaded desktop stretches every wall-clock bound.
    EXPECT_FALSE(helper.log().contains(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grabRoot()
        .copy(dragged.adjusted(-20, -20, 20, 20))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-countdown.png"));
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")});
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 60s))
        << helper.log().toStdString();
    EXPECT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(Platform::ServerNames::kRecorder) == 0; }, 20s))
        << "the recorder goes with its recording";
}

TEST_F(RecordingProgram,
       TheWholeScreenRecordedLeavesTheControlsToTheCornerPanelWhosePauseBringsThemBack) {
    VistrelSharedUserDefaults::initializeSharedPrefs();
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        false, QLatin1String(keySharedPref_ShowVideoCountdown));
    Helper helper;
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const QImage desktop = grabRoot();
    ASSERT_TRUE(openVideoOverlay()) << helper.log().toStdString();
    drag(QPoint(0, 0), QPoint(1919, 1079));
    const TestSupport::WindowGeometry panel =
        windowSized(helper, VideoSelectionViewController::kPanelSize);
    ASSERT_GT(panel.width, 0) << helper.log().toStdString();
    // On the screen, inside the rectangle, as no room is left beside it.
    EXPECT_TRUE(
        QRect(0, 0, 1920, 1080).contains(QRect(panel.x, panel.y, panel.width, panel.height)));
    click(QPoint(panel.x, panel.y) + VideoSelectionViewController::kRecordFrame.center());
    TestSupport::movePointerTo({900, 500});
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    // No screen is left for the controls: they go, and the corner panel stands 15 points in
    // from the lower right.
    TestSupport::WindowGeometry corner;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const TestSupport::WindowGeometry& w : visibleWindowsOf(helper.pid()))
                if (w.width < 120 && w.height < 80 && w.x + w.width == 1920 - 15 &&
                    w.y + w.height == 1080 - 15)
                    corner = w;
            return corner.width > 0;
        },
        10s))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return windowSized(helper, VideoSelectionViewController::kPanelSize).width == 0; },
        10s));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grabRoot()
        .copy(corner.x - 40, corner.y - 40, corner.width + 55, corner.height + 55)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-corner-panel.png"));
    // Its Pause (the left button) pauses and brings the controls back.
    click(QPoint(corner.x + 20, corner.y + corner.height / 2));
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("The recording is paused"), 10s))
        << helper.log().toStdString();
    EXPECT_GT(windowSized(helper, VideoSelectionViewController::kPanelSize).width, 0)
        << helper.log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")});
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 60s))
        << helper.log().toStdString();

    // The corner panel stood on the recorded screen, but the movie shows the desktop there:
    // its first frames, before the pointer went to Pause.
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelVideoCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingRecordings().first()),
                                 CaptureArchive::defaultVideoFolders(), &error));
    ASSERT_TRUE(capture) << error.message.toStdString();
    const QRect cornerRect(corner.x, corner.y, corner.width, corner.height);
    for (const int index : {0, 5}) {
        SCOPED_TRACE(index);
        const QImage frame = movieFrame(capture->videoPath(), index, QSize(1920, 1080));
        ASSERT_FALSE(frame.isNull());
        double apart = 0;
        for (int y = cornerRect.top(); y <= cornerRect.bottom(); ++y)
            for (int x = cornerRect.left(); x <= cornerRect.right(); ++x) {
                const QRgb a = frame.pixel(x, y), b = desktop.pixel(x, y);
                apart += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        apart /= 3.0 * cornerRect.width() * cornerRect.height();
        EXPECT_LT(apart, 8) << "the corner panel is in the movie";
        if (index == 0)
            frame.copy(cornerRect.adjusted(-40, -40, 15, 15))
                .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-corner-in-the-movie.png"));
    }
}

TEST_F(RecordingProgram, EscapeInTheSizeFieldGoesOnToTheSelectionAndCancelsIt) {
    Helper helper;
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    ASSERT_TRUE(openVideoOverlay()) << helper.log().toStdString();
    drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()));
    const TestSupport::WindowGeometry panel =
        windowSized(helper, VideoSelectionViewController::kPanelSize);
    ASSERT_GT(panel.width, 0) << helper.log().toStdString();
    // The width field holds the keyboard: a typed width and its Return stay there.
    const QRect field = VideoSelectionViewController::kDimensionsFrame;
    click(QPoint(panel.x + field.x() + 20, panel.y + field.center().y()));
    for (int attempt = 0;
         attempt < 10 && !helper.log().contains(QStringLiteral("The selection is 500 x"));
         ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("500")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        helper.waitForLog(QStringLiteral("The selection is 500 x"), 1s);
    }
    ASSERT_TRUE(helper.log().contains(QStringLiteral("The selection is 500 x")))
        << helper.log().toStdString();
    EXPECT_FALSE(helper.log().contains(QStringLiteral("Recording {{"))) << "Return did not record";
    // Escape, which the field has no use for, reaches the selection.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("Capture cancelled"), 10s))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return windowSized(helper, VideoSelectionViewController::kPanelSize).width == 0; },
        10s));
    EXPECT_TRUE(pendingRecordings().isEmpty());
}

TEST_F(RecordingProgram, TheTraysStopRecordingEndsARecordingAndTheItemIsIdleAgain) {
    Helper helper;
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    TestSupport::WindowGeometry icon;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const TestSupport::WindowGeometry& w : visibleWindowsOf(helper.pid()))
                if (w.width >= 16 && w.width <= 32 && w.height >= 16 && w.height <= 32)
                    icon = w;
            return icon.width > 0;
        },
        10s))
        << "no tray item";
    ASSERT_TRUE(openVideoOverlay()) << helper.log().toStdString();
    drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()));
    TestSupport::WindowGeometry panel;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const TestSupport::WindowGeometry& w : visibleWindowsOf(helper.pid()))
                if (w.width == VideoSelectionViewController::kPanelSize.width() &&
                    w.height == VideoSelectionViewController::kPanelSize.height())
                    panel = w;
            return panel.width > 0;
        },
        10s));
    // The movie may start before the test reads the helper's word that it did: its longest
    // length counts from the click.
    QElapsedTimer sinceRecord;
    sinceRecord.start();
    click(QPoint(panel.x, panel.y) + VideoSelectionViewController::kRecordFrame.center());
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    QElapsedTimer recording;
    recording.start();
    TestSupport::waitUntil([&] { return recording.elapsed() >= 3000; }, 10s);
    const double beforeMenu = recording.elapsed() / 1000.0;
    // The item carries the recording menu now; its Stop Recording stops.
    ASSERT_TRUE(TestSupport::chooseMenuItemNamed(
        helper.pid(), [&] { click(QPoint(icon.x + icon.width / 2, icon.y + icon.height / 2)); },
        QStringLiteral("Stop Recording")))
        << helper.log().toStdString();
    const double stoppedAfter = sinceRecord.elapsed() / 1000.0;
    ASSERT_TRUE(helper.waitForLog(
        QStringLiteral("The recording menu shows: Stop Recording | Pause Recording")))
        << helper.log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 60s))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(Platform::ServerNames::kRecorder) == 0; }, 20s));
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelVideoCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingRecordings().first()),
                                 CaptureArchive::defaultVideoFolders(), &error));
    ASSERT_TRUE(capture) << error.message.toStdString();
    const double seconds = probe(capture->videoPath())
                               .value(QStringLiteral("format"))
                               .toObject()
                               .value(QStringLiteral("duration"))
                               .toString()
                               .toDouble();
    // From the start to the menu's Stop: at least until the menu was opened, and no longer than
    // from the click until Stop was chosen (the menu itself takes its time on a loaded machine).
    EXPECT_GE(seconds, beforeMenu - 0.3);
    EXPECT_LE(seconds, stoppedAfter + 0.3);
    EXPECT_GE(seconds, 2.7);
    // Idle again: a click on the item opens the pop-over.
    click(QPoint(icon.x + icon.width / 2, icon.y + icon.height / 2));
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("The preset pop-over is open")))
        << helper.log().toStdString();
}

TEST_F(RecordingProgram, EachRecorderFaultEndsWithItsAlertAndNoRecorderLeft) {
    struct Case {
        const char* what;
        QStringList arguments;
        bool systemAudio;
        // Done once recording runs; empty when the fault comes before.
        bool pause;
        QString logged;
        bool keepsMovie;
    } cases[] = {
        {"the recorder never announces itself",
         {"--recorder-fault", "never-announce"},
         false,
         false,
         "Capture failed: Vistrel could not start the recording Try restarting the recording.",
         false},
        {"the recorder ends after starting",
         {"--recorder-fault", "exit-after-start"},
         false,
         false,
         "Capture failed: Video Capture Failed An unknown error occurred.",
         false},
        {"the system audio is taken",
         {"--recorder-fault", "system-audio-in-use"},
         true,
         false,
         "System Audio Unavailable: another program has the system's sound",
         false},
        // The recorder's fault modes record nothing: the stop after the sheet finds no time
        // recorded and cancels.
        {"the recorder cannot pause",
         {"--recorder-fault", "pause-fails"},
         false,
         true,
         "Capture cancelled",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
        // The helper's test build, which starts the recorder's test build with the fault.
        Helper helper(c.arguments, c.systemAudio, false, CaptureHelperProcess::testBuildPath());
        ASSERT_TRUE(pressRecord(helper));
        if (c.pause) {
            ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
                << helper.log().toStdString();
            // Super+Shift+Space, the start/pause key, once the overlay's grab is gone.
            xdotool({QStringLiteral("key"), QStringLiteral("super+shift+space")});
            EXPECT_TRUE(helper.waitForLog(QStringLiteral("The recording is paused"), 20s))
                << helper.log().toStdString();
            // The sheet says the pause failed; its OK stops the recording and keeps it.
            ASSERT_TRUE(helper.waitForLog(
                QStringLiteral("Asking: Vistrel is unable to pause recording"), 10s));
            TestSupport::waitUntil([&] { return visibleWindowsOf(helper.pid()).size() >= 3; }, 5s);
            for (int attempt = 0;
                 attempt < 10 && !helper.log().contains(QStringLiteral("Capture cancelled"));
                 ++attempt) {
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                helper.waitForLog(QStringLiteral("Capture cancelled"), 1s);
            }
        }
        EXPECT_TRUE(helper.waitForLog(c.logged, 30s)) << helper.log().toStdString();
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return recorderChildrenOf(helper.pid()) == 0; }, 30s));
        EXPECT_EQ(pendingRecordings().size(), c.keepsMovie ? 1 : 0);
    }
}

// The length of the movie of the one pending recording, 0 when there is none or it does not
// read.
double movieSeconds(const QString& path) {
    return probe(path)
        .value(QStringLiteral("format"))
        .toObject()
        .value(QStringLiteral("duration"))
        .toString()
        .toDouble();
}

// The length of the movie a recording is writing, as far as its fragments on disk go.
double recordedSecondsSoFar() {
    const auto recordings =
        UnfinishedRecordings::leftBehind(URLVistrelDirectories::vistrelSharedTemporaryURL());
    return recordings.size() == 1 ? movieSeconds(recordings.first().moviePath) : 0;
}

double pendingMovieSeconds() {
    if (pendingRecordings().size() != 1)
        return 0;
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelVideoCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingRecordings().first()),
                                 CaptureArchive::defaultVideoFolders(), &error));
    if (!capture)
        return 0;
    return movieSeconds(capture->videoPath());
}

// A recorder killed during a recording, or the helper itself: what was recorded until then is
// the recording, at once with a note that it ended early, or offered at the next start.
TEST_F(RecordingProgram, AKilledRecorderOrHelperLeavesTheMovieSoFarAsTheRecording) {
    for (const bool killTheHelper : {false, true}) {
        SCOPED_TRACE(killTheHelper ? "the helper killed" : "the recorder killed");
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
        std::optional<Helper> helper(std::in_place);
        ASSERT_TRUE(pressRecord(*helper));
        ASSERT_TRUE(helper->waitForLog(QStringLiteral("Recording started")))
            << helper->log().toStdString();
        TestSupport::movePointerTo({1500, 900});
        const qint64 recorder = ownerPid(Platform::ServerNames::kRecorder);
        ASSERT_GT(recorder, 0);
        QElapsedTimer recording;
        recording.start();
        TestSupport::waitUntil([&] { return recording.elapsed() >= 3000; }, 10s);
        // What was recorded is what the recorder has written: a loaded machine may keep its
        // encoder seconds behind the screen, so the kill waits until the movie holds them.
        EXPECT_TRUE(TestSupport::waitUntil([] { return recordedSecondsSoFar() >= 2.5; }, 60s))
            << "the movie being written holds " << recordedSecondsSoFar() << " s";
        if (!killTheHelper) {
            // The recorder, a child of the helper this test started.
            ASSERT_EQ(::kill(static_cast<pid_t>(recorder), SIGKILL), 0);
            ASSERT_TRUE(
                helper->waitForLog(QStringLiteral("Telling: The recording ended early"), 30s))
                << helper->log().toStdString();
            EXPECT_FALSE(helper->log().contains(QStringLiteral("An unknown error occurred")));
            // The note shows as an alert of the helper's.
            EXPECT_TRUE(TestSupport::waitUntil(
                [&] { return !visibleWindowsOf(helper->pid()).isEmpty(); }, 10s));
        } else {
            ASSERT_EQ(::kill(static_cast<pid_t>(helper->pid()), SIGKILL), 0);
            ASSERT_TRUE(helper->process().waitForFinished(10000));
            helper.reset();
            EXPECT_TRUE(pendingRecordings().isEmpty());
            // The next start finds it and offers it; Open (the default) hands it on.
            helper.emplace();
            ASSERT_TRUE(helper->started) << helper->log().toStdString();
            ASSERT_TRUE(
                helper->waitForLog(QStringLiteral("Offering: The recording ended early"), 30s))
                << helper->log().toStdString();
            for (int attempt = 0; attempt < 10 && pendingRecordings().isEmpty(); ++attempt) {
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                TestSupport::waitUntil([] { return !pendingRecordings().isEmpty(); }, 2s);
            }
        }
        ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 30s))
            << helper->log().toStdString();
        EXPECT_GE(pendingMovieSeconds(), 2.0) << "the seconds recorded before the kill\n"
                                              << helper->log().toStdString();
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return recorderChildrenOf(helper->pid()) == 0; }, 30s));
        if (killTheHelper) {
            // Open handed the recording to an editor the helper started. It ends first: its
            // watch over the helper would start one beside the next start below.
            qint64 editor = 0;
            if (TestSupport::waitUntil(
                    [&] { return (editor = ownerPid(VistrelProcesses::kEditor.identifier)) > 0; },
                    30s)) {
                ::kill(static_cast<pid_t>(editor), SIGTERM);
                EXPECT_TRUE(TestSupport::waitUntil(
                    [] { return nameIsFree(VistrelProcesses::kEditor.identifier); }, 60s));
            }
        }
        // Handed on once: a start after this offers nothing. The next helper starts once the
        // bus has let go of this one's name, or it would leave at once for the one still there.
        helper.reset();
        ASSERT_TRUE(TestSupport::waitUntil(
            [] { return nameIsFree(VistrelProcesses::kCaptureHelper.identifier); }, 30s))
            << nameHolder(VistrelProcesses::kCaptureHelper.identifier).toStdString();
        Helper again;
        ASSERT_TRUE(again.started);
        ASSERT_TRUE(again.waitForLog(QStringLiteral("Unfinished recordings left behind"), 30s))
            << again.log().toStdString() << "\nthe name's holder: "
            << nameHolder(VistrelProcesses::kCaptureHelper.identifier).toStdString();
        EXPECT_FALSE(again.log().contains(QStringLiteral("Offering:")))
            << again.log().toStdString();
    }
}

// The recorder's disk filling up during a recording (its files may grow no further, which
// fails a write as a full disk does): the recording stops there by itself, the seconds written
// before are the recording, and the person is told the disk is full, not an unknown error.
TEST_F(RecordingProgram, AFullDiskStopsTheRecordingKeepsItsSecondsSoFarAndSaysSo) {
    // A few seconds of the ticking pattern with its sound, far less than a person records.
    Helper helper({QStringLiteral("--recorder-fault"), QStringLiteral("file-size-limit=400000")},
                  false, false, CaptureHelperProcess::testBuildPath());
    ASSERT_TRUE(pressRecord(helper));
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    TestSupport::movePointerTo({1500, 900});
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("The recorder's disk is full"), 120s))
        << helper.log().toStdString();
    ASSERT_TRUE(helper.waitForLog(
        QStringLiteral("Telling: Video Capture Stopped You do not have enough free disk space to "
                       "continue recording."),
        60s))
        << helper.log().toStdString();
    EXPECT_FALSE(helper.log().contains(QStringLiteral("An unknown error occurred")))
        << helper.log().toStdString();
    // The alert shows, over a recording that has ended.
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return !visibleWindowsOf(helper.pid()).isEmpty(); }, 10s));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return recorderChildrenOf(helper.pid()) == 0; }, 30s));
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 30s))
        << helper.log().toStdString();
    EXPECT_GE(pendingMovieSeconds(), 1.0) << "the seconds written before the disk was full";
    EXPECT_EQ(helper.log().count(QStringLiteral("Telling: Video Capture Stopped")), 1);
}

TEST_F(RecordingProgram, AnAllInOneRegionBecomesARecordingThroughTheChoicesVideoAndPausesOnItsKey) {
    Helper helper;
    ASSERT_TRUE(pressRecord(helper, true));
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.log().contains(QStringLiteral("The choice: a video")));
    // Another capture key during the recording pauses it and asks; Resume Recording goes on.
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+s")});
    ASSERT_TRUE(helper.waitForLog(
        QStringLiteral("Can't start a capture because a video recording was in progress.")))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("The recording is paused")))
        << helper.log().toStdString();
    for (int attempt = 0;
         attempt < 10 && helper.log().count(QStringLiteral("The recording runs")) < 2; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        helper.waitForLog(QStringLiteral("The recording runs"), 2, 1s);
    }
    EXPECT_EQ(helper.log().count(QStringLiteral("The recording runs")), 2)
        << helper.log().toStdString();
    // Super+Shift+Space pauses, and again resumes.
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+space")});
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("The recording is paused"), 2))
        << helper.log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+space")});
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("The recording runs"), 3))
        << helper.log().toStdString();
    QElapsedTimer recording;
    recording.start();
    TestSupport::waitUntil([&] { return recording.elapsed() >= 1000; }, 10s);
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")});
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingRecordings().size() == 1; }, 60s))
        << helper.log().toStdString();
}

TEST_F(RecordingProgram, CancelInTheControlsAsksAndDeleteLeavesNoMovie) {
    Helper helper;
    ASSERT_TRUE(pressRecord(helper));
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started")))
        << helper.log().toStdString();
    const TestSupport::WindowGeometry hud =
        windowSized(helper, VideoSelectionViewController::kPanelSize);
    ASSERT_GT(hud.width, 0);
    click(QPoint(hud.x, hud.y) + VideoSelectionViewController::kCancelFrame.center());
    ASSERT_TRUE(helper.waitForLog(
        QStringLiteral("Asking: Do you want to cancel and delete the current recording?")))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.log().contains(QStringLiteral("The recording is paused")));
    // "Delete" is the sheet's default button.
    for (int attempt = 0;
         attempt < 10 && !helper.log().contains(QStringLiteral("Recording cancelled")); ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        helper.waitForLog(QStringLiteral("Recording cancelled"), 1s);
    }
    EXPECT_TRUE(helper.log().contains(QStringLiteral("Recording cancelled")))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return recorderChildrenOf(helper.pid()) == 0; }, 20s));
    EXPECT_TRUE(pendingRecordings().isEmpty());
    const QStringList movies = QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                                   .entryList({QStringLiteral("*.mp4")}, QDir::Files);
    EXPECT_TRUE(movies.isEmpty()) << movies.join(QLatin1Char(' ')).toStdString();
}

TEST_F(RecordingProgram, AProcessHoldingTheRecordersNameFirstIsRefusedAndTheChildEnded) {
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(
        QString::fromLatin1(Platform::ServerNames::kRecorder)));
    Helper helper;
    ASSERT_TRUE(pressRecord(helper));
    EXPECT_TRUE(helper.waitForLog(
        QStringLiteral("Capture failed: Video Capture Failed An unknown error occurred."), 30s))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return recorderChildrenOf(helper.pid()) == 0; }, 30s));
    EXPECT_EQ(ownerPid(Platform::ServerNames::kRecorder), QCoreApplication::applicationPid());
    EXPECT_TRUE(pendingRecordings().isEmpty());
}

// The choice's Panoramic the first time: its tutorial over the screens; "Got it!" goes on to the
// panoramic capture and remembers it. The next time the capture comes without the tutorial.
TEST_F(RecordingProgram, TheChoicesPanoramicShowsItsTutorialTheFirstTimeAndGoesStraightOnTheNext) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(false, QLatin1String(Constants::kUserHasUsedPanoramic));
    shared.setInteger(0, QLatin1String(OnboardingConstants::onboardingPanoTutorialCount));
    shared.synchronize();
    const QString chosen = QStringLiteral("The choice: a panoramic capture");
    const QString tutorialTitle = QStringLiteral("Vistrel Tutorial");
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first time" : "the next time");
        Helper helper({}, false, true);
        ASSERT_TRUE(helper.started) << helper.log().toStdString();
        TestSupport::WindowGeometry choice;
        ASSERT_TRUE(choiceShown(helper, choice));
        // Clicked again while a just-mapped panel may not take the click yet.
        QList<TestSupport::WindowGeometry> tutorial;
        const auto answered = [&] {
            return !(tutorial = windowsNamed(helper.pid(), tutorialTitle)).isEmpty() ||
                   helper.log().contains(chosen);
        };
        for (int attempt = 0; attempt < 5 && !answered(); ++attempt) {
            click(QPoint(choice.x, choice.y) + CaptureChoiceController::kPanoramicFrame.center());
            TestSupport::waitUntil(answered, 5s);
        }
        ASSERT_TRUE(answered()) << helper.log().toStdString();
        // The selection goes on as a panoramic capture: its HUD takes the choice's place.
        const auto hudShown = [&] {
            return windowSized(helper, PanoramicScrollingViewController::kHUDSize).width > 0;
        };
        if (!first) {
            EXPECT_TRUE(tutorial.isEmpty());
            EXPECT_FALSE(
                helper.log().contains(QStringLiteral("The choice: the panoramic tutorial first")));
            EXPECT_TRUE(hudShown()) << helper.log().toStdString();
            continue;
        }
        ASSERT_FALSE(tutorial.isEmpty()) << helper.log().toStdString();
        EXPECT_FALSE(helper.log().contains(chosen)) << "not before the tutorial";
        // Its "Got it!" where it said it placed it (y-up in the first screen's window), in the
        // brand's blue on the darkened screen.
        ASSERT_TRUE(helper.waitForLog(QStringLiteral("Accept: "), 20s))
            << helper.log().toStdString();
        const QRegularExpressionMatch at =
            QRegularExpression(
                QStringLiteral("Accept: \\{\\{(\\d+), (\\d+)\\}, \\{(\\d+), (\\d+)\\}\\}"))
                .match(helper.log());
        ASSERT_TRUE(at.hasMatch()) << helper.log().toStdString();
        TestSupport::WindowGeometry box;
        for (const TestSupport::WindowGeometry& w : tutorial)
            if (w.x == 0 && w.y == 0)
                box = w;
        ASSERT_GT(box.height, 0);
        const QRect gotIt(at.captured(1).toInt(),
                          box.height - at.captured(2).toInt() - at.captured(4).toInt(),
                          at.captured(3).toInt(), at.captured(4).toInt());
        const auto blueButton = [&] {
            const QRgb p = grabRoot().pixel(gotIt.left() + 6, gotIt.center().y());
            return qBlue(p) > qRed(p) + 60;
        };
        ASSERT_TRUE(TestSupport::waitUntil(blueButton, 20s))
            << std::hex << grabRoot().pixel(gotIt.left() + 6, gotIt.center().y());
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        grabRoot()
            .scaled(960, 540, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/panoramic-tutorial.png"));
        for (int attempt = 0; attempt < 5 && !helper.log().contains(chosen); ++attempt) {
            click(gotIt.center());
            helper.waitForLog(chosen, 5s);
        }
        EXPECT_TRUE(helper.log().contains(chosen)) << helper.log().toStdString();
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return windowsNamed(helper.pid(), tutorialTitle).isEmpty(); }, 10s));
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return shared.boolForKey(QLatin1String(Constants::kUserHasUsedPanoramic)); },
            10s))
            << helper.log().toStdString();
        EXPECT_TRUE(hudShown()) << helper.log().toStdString();
    }
}

// From the choice's second showing a hint points at its Panoramic button; "Got It" closes it
// for good and the selection goes on.
TEST_F(RecordingProgram, TheHintAtTheChoicesPanoramicButtonGoesForGoodWithGotIt) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(false, QLatin1String(Constants::kUserHasUsedPanoramic));
    shared.setBool(false, QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
    shared.setInteger(1, QLatin1String(OnboardingConstants::onboardingPanoTutorialCount));
    shared.synchronize();
    Helper helper({}, false, true);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    TestSupport::WindowGeometry choice;
    ASSERT_TRUE(choiceShown(helper, choice));
    const QString title = QStringLiteral("Panoramic Capture");
    QList<TestSupport::WindowGeometry> hint;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !(hint = windowsNamed(helper.pid(), title)).isEmpty(); }, 20s))
        << helper.log().toStdString();
    const TestSupport::WindowGeometry popover = hint.first();
    // Above the Panoramic button, and painted in the light panel colour over the dimmed screen.
    const QRect button(QPoint(choice.x, choice.y) +
                           CaptureChoiceController::kPanoramicFrame.topLeft(),
                       CaptureChoiceController::kPanoramicFrame.size());
    EXPECT_LE(popover.y + popover.height, button.top());
    EXPECT_TRUE(popover.x <= button.center().x() &&
                button.center().x() < popover.x + popover.width);
    const QPoint inside(popover.x + popover.width - 20, popover.y + 20);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return qGray(grabRoot().pixel(inside)) > 200; }, 20s))
        << std::hex << grabRoot().pixel(inside);
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grabRoot()
        .copy(QRect(popover.x, popover.y, popover.width, popover.height)
                  .united(QRect(choice.x, choice.y, choice.width, choice.height))
                  .adjusted(-20, -20, 20, 20))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/panoramic-hint.png"));
    // "Got It" at the lower right, inside the margins around the content and the pointer below.
    const QPoint gotIt(popover.x + popover.width - 14 - 30, popover.y + popover.height - 22 - 8);
    for (int attempt = 0; attempt < 5 && !windowsNamed(helper.pid(), title).isEmpty(); ++attempt) {
        click(gotIt);
        TestSupport::waitUntil([&] { return windowsNamed(helper.pid(), title).isEmpty(); }, 5s);
    }
    EXPECT_TRUE(windowsNamed(helper.pid(), title).isEmpty()) << helper.log().toStdString();
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("The panoramic hint was seen"), 10s))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return shared.boolForKey(
                QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
        },
        10s));
    EXPECT_TRUE(windowSized(helper, CaptureChoiceController::kPanelSize).width > 0)
        << "the selection goes on";
}

} // namespace
