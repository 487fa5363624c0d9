// Captures as a person makes them: the built helper (and editor) on the two-monitor test
// desktop, the capture key pressed and a region dragged with xdotool, and what lands in the
// pending-captures folder, on the clipboard and in the editor.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QStringList pendingCaptures() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
}

bool onePendingCaptureWithin(std::chrono::milliseconds wait) {
    return TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, wait);
}

// The first pending capture, read back as an image capture; null when it is none.
std::shared_ptr<VistrelImageCapture> firstPendingCapture(Platform::Error* error,
                                                         const QStringList& videoFolders = {}) {
    return std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingCaptures().first()),
                                 videoFolders, error));
}

// The first project of the autosave folder with a background that `accept` takes, once no
// capture is pending any more; null until then.
std::shared_ptr<ImageDocument>
projectOfTheCapture(const QString& autosave,
                    const std::function<bool(const ImageDocument&)>& accept) {
    if (!pendingCaptures().isEmpty())
        return nullptr;
    for (const QString& project :
         QDir(autosave).entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
        auto read = std::make_shared<ImageDocument>();
        if (read->initWithContentsOfURL(QDir(autosave).filePath(project),
                                        DocumentFileTypes::kProjectType, nullptr) &&
            read->backgroundImageRep() && accept(*read))
            return read;
    }
    return nullptr;
}

// The image objects of the first project of the autosave folder that holds at least `count`
// of them, once no capture is pending any more; with its canvas size.
QList<std::shared_ptr<ImageGraphic>> imageObjectsOfTheCapture(const QString& autosave,
                                                              qsizetype count, QSizeF* canvas) {
    if (!pendingCaptures().isEmpty())
        return {};
    for (const QString& project :
         QDir(autosave).entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
        auto read = std::make_shared<ImageDocument>();
        if (!read->initWithContentsOfURL(QDir(autosave).filePath(project),
                                         DocumentFileTypes::kProjectType, nullptr))
            continue;
        QList<std::shared_ptr<ImageGraphic>> images;
        for (const auto& object : read->objects())
            if (auto image = std::dynamic_pointer_cast<ImageGraphic>(object))
                images << image;
        if (images.size() >= count) {
            *canvas = read->canvasSize();
            return images;
        }
    }
    return {};
}

// The windows a process shows.
QList<quint32> visibleWindowsOf(qint64 pid) {
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(pid), "--name", "."});
    QList<quint32> windows;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            windows << line.trimmed().toUInt();
    return windows;
}

void setShared(const QString& key, const QVariant& value) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(value, key);
    ASSERT_TRUE(shared.synchronize());
}

QRgb darkened(QRgb p) {
    const int l = ((qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) >> 5) >> 1;
    return qRgb(l, l, l);
}

// Presses the keys until the overlay shows the frozen screen darkened at `probe` (the pointer
// rests on a window, so the screen as a whole is not the one highlighted).
bool openOverlay(const char* keys, const QImage& before, QPoint probe = {700, 1500}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
        if (TestSupport::waitUntil(
                [&] { return grabRoot().pixel(probe) == darkened(before.pixel(probe)); }, 1s))
            return true;
    }
    return false;
}

// The root window's picture once it has settled: two grabs in a row alike.
QImage settledGrab() {
    QImage last = grabRoot();
    TestSupport::waitUntil(
        [&] {
            QImage next = grabRoot();
            const bool same = next == last;
            last = std::move(next);
            return same;
        },
        10s);
    return last;
}

// The root window's picture once the pointer rests at `at`.
QImage grabWithPointerAt(QPoint at) {
    TestSupport::movePointerTo(at);
    return settledGrab();
}

// Clicks at `at` once the pointer is there and `ready` holds (what the overlay shows for the
// place under the pointer).
void clickAt(
    QPoint at, const std::function<bool()>& ready = [] { return true; }) {
    TestSupport::movePointerTo(at);
    TestSupport::waitUntil(ready, 10s);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void drag(QPoint from, QPoint to) {
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
             QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    TestSupport::waitUntil([&] { return TestSupport::pointerLocation() == to; }, 10s);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

struct Scene {
    Scene() {
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
        CaptureArchive::registerAll();
        pattern = std::make_unique<TestSupport::PatternWindowProcess>(
            QStringList{QStringLiteral("--geometry"), QStringLiteral("300x200+200+150")});
        shown = pattern->waitUntilShown();
    }
    std::unique_ptr<TestSupport::PatternWindowProcess> pattern;
    bool shown = false;
};

// The editor the helper started for a capture, asked to quit the ordinary way, as a session's
// end asks it: by SIGTERM, which goes through the same quit as Ctrl+Q (its writes, its
// questions). A key press would depend on which window the window manager has given the
// keyboard after the helper's capture windows, which is not what these tests look at; the
// keys and menu items that quit are the quit tests' own.
// `log` gives what the helper and the editor it started have logged, for a quit that fails.
void quitEditorStartedByTheHelper(const std::function<QString()>& log = {}) {
    const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier);
    ASSERT_GT(editor, 0);
    ::kill(pid_t(editor), SIGTERM);
    // A loaded machine may take seconds over the quit's last writes.
    TestSupport::waitUntil([] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; }, 60s);
    if (ownerPid(VistrelProcesses::kEditor.identifier) == 0)
        return;
    // What held it is on the screen (a question, an alert) or in the windows' names.
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    if (const auto grabber = Platform::Display::ScreenGrabber::current())
        grabber->grab(QRect(0, 0, 2880, 1800))
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/editor-did-not-quit.png"));
    QString windows;
    for (const quint32 window : visibleWindowsOf(editor))
        windows +=
            QStringLiteral("\n  ") +
            TestSupport::runTool("xdotool", {"getwindowname", QString::number(window)}).trimmed();
    ADD_FAILURE() << "the editor did not quit; its windows:" << windows.toStdString() << "\n"
                  << (log ? log().toStdString() : std::string());
}

// Where a piece of a capture lies on the two-monitor desktop, in root pixels (the capture's
// points have their origin at the bottom left).
QRect rootRectOf(const CaptureChunkRef& chunk, const QRectF& frame) {
    const QSizeF size = chunk->image().size();
    const QPointF origin = chunk->origin() + frame.topLeft();
    return QRect(int(origin.x()), int(1800 - origin.y() - size.height()), int(size.width()),
                 int(size.height()));
}

// The region dragged in every case: inside the pattern window, in root pixels.
const QRect kDragged(220, 170, 200, 150);

// An image preset saved where the helper reads its presets, once `fill` has set its name and
// tasks, on Command+Shift+5 (Command is Ctrl here); its identifier.
QString savePresetOnCtrlShift5(const std::function<void(CaptureProfile&)>& fill) {
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    TestSupport::TemporaryFolder scratch;
    Platform::UserDefaults scratchDefaults(scratch.file("defaults.plist"));
    CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                    folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                    scratchDefaults);
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    fill(*preset);
    preset->hotkeyCombo = Platform::Display::KeyCombo{23, 0x300};
    archiver.archiveCaptureProfile(preset);
    archiver.waitForPendingWrites();
    return preset->identifier;
}

class CaptureProgram : public ::testing::Test {
protected:
    // Starts the helper with captures left pending (no editor opens them), rests the pointer
    // at `pointer` and opens the overlay with the capture key; `before` is the screen as it
    // was then.
    ::testing::AssertionResult overlayOpenedWithoutEditor(QPoint pointer) {
        if (!scene.shown)
            return ::testing::AssertionFailure() << "the pattern window did not show";
        setShared(QStringLiteral("editAfterCapture"), false);
        helper.emplace();
        if (!helper->started)
            return ::testing::AssertionFailure() << helper->log().toStdString();
        before = grabWithPointerAt(pointer);
        if (!openOverlay("super+shift+s", before))
            return ::testing::AssertionFailure() << helper->log().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Waits for the helper the editor started and for the editor's window, and moves that
    // window to the second monitor, away from the regions the tests drag; 0 when it did not show.
    quint32 editorWindowOnTheSecondMonitor(const EditorProcess& editor) {
        if (!TestSupport::waitUntil([] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; },
                                    20s))
            return 0;
        QList<quint32> windows;
        if (!TestSupport::waitUntil(
                [&] {
                    windows = visibleWindowsOf(editor.pid());
                    return !windows.isEmpty();
                },
                20s))
            return 0;
        const quint32 window = windows.first();
        xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
                 QStringLiteral("100")});
        if (!TestSupport::waitUntil([&] { return TestSupport::windowGeometry(window).x >= 1440; },
                                    10s))
            return 0;
        return window;
    }

    // The project the pending capture became in `autosave`, once there.
    static std::shared_ptr<ImageDocument>
    projectOfTheCaptureWithin(const QString& autosave, std::chrono::milliseconds timeout) {
        std::shared_ptr<ImageDocument> document;
        TestSupport::waitUntil(
            [&] {
                document = projectOfTheCapture(autosave, [](const ImageDocument&) { return true; });
                return document != nullptr;
            },
            timeout);
        return document;
    }

    void takeTextViewOfNumberedLines(
        qint64 pid, int lines,
        const std::function<QPoint(const TestSupport::WindowGeometry&)>& outside);

    Scene scene;
    std::optional<CaptureHelperProcess> helper;
    QImage before;
};

} // namespace

TEST_F(CaptureProgram, ARegionDraggedAfterTheCaptureKeyIsOnePendingCaptureOfThoseScreenPixels) {
    setShared(QStringLiteral("CaptureMouseCursor"), true);
    // The pointer rests over the pattern window, which shows its own cursor there.
    ASSERT_TRUE(overlayOpenedWithoutEditor({260, 210}));
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    QElapsedTimer sinceRelease;
    sinceRelease.start();
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    // Written at the release, not after some wait of its own; a busy machine may take seconds.
    EXPECT_LT(sinceRelease.elapsed(), 15000);

    Platform::Error error;
    const auto capture = firstPendingCapture(&error, CaptureArchive::defaultVideoFolders());
    ASSERT_TRUE(capture) << error.message.toStdString();
    ASSERT_TRUE(capture->capture());
    EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(kDragged));
    EXPECT_EQ(capture->frameRect(), QRectF(220, 1800 - 320, 200, 150));
    EXPECT_EQ(capture->scale(), 1);
    ASSERT_TRUE(capture->captureMetadata());
    EXPECT_EQ(capture->captureMetadata()->windowName(), QStringLiteral("Pattern"));
    EXPECT_EQ(capture->captureMetadata()->appName(), QStringLiteral("PatternWindow"));
    // The cursor travels as the last chunk: its lower-left corner relative to the region.
    const QList<CaptureChunkRef> chunks = capture->captureImages();
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks.last()->image().size(), QSizeF(16, 16));
    EXPECT_EQ(chunks.last()->origin(),
              QPointF(260 - 3 - 220, (1800 - 210) - (16 - 4) - (1800 - 320)));
    EXPECT_EQ(QColor(chunks.last()->image().image().pixel(8, 2)), TestSupport::Pattern::kCursorTop);
    // The helper counted the capture where the editor's counts are kept: the region, and one
    // more image capture.
    const UsageCounts counts;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return counts.countFor(QStringLiteral("Capture"),
                                   QStringLiteral("Image Region Capture")) == 1 &&
                   counts.countFor(QStringLiteral("Engagement Metric"),
                                   QStringLiteral("Image Capture")) == 1;
        },
        20s))
        << counts.allCounts().keys().join(", ").toStdString();
}

TEST_F(CaptureProgram, TheFirstRegionCaptureShowsTheTutorialOnEveryScreenUntilItIsGoneThrough) {
    ASSERT_TRUE(scene.shown);
    TestSupport::PatternWindowProcess second(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+1700+300")});
    ASSERT_TRUE(second.waitUntilShown());
    CaptureHelperProcess::showsCaptureTutorial = true;
    setShared(QStringLiteral("editAfterCapture"), false);
    helper.emplace();
    CaptureHelperProcess::showsCaptureTutorial = false;
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({260, 210});
    // Both screens under black at 80 %: a fifth of each colour is left.
    const QPoint first(250, 200), other(1750, 350);
    const auto fifth = [](QRgb p) { return qRgb(qRed(p) / 5, qGreen(p) / 5, qBlue(p) / 5); };
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
               std::abs(qBlue(a) - qBlue(b)) <= 3;
    };
    const auto tutorialShown = [&] {
        const QImage now = grabRoot();
        return near(now.pixel(first), fifth(before.pixel(first))) &&
               near(now.pixel(other), fifth(before.pixel(other)));
    };
    const auto pressUntilTutorial = [&] {
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool({QStringLiteral("key"), QStringLiteral("super+shift+s")});
            if (TestSupport::waitUntil(tutorialShown, 3s))
                return true;
        }
        return false;
    };
    const auto tutorialWindows = [] {
        return TestSupport::runTool("xdotool",
                                    {"search", "--onlyvisible", "--name", "^Vistrel Tutorial$"})
            .trimmed()
            .split('\n')
            .size();
    };

    // Escape: the capture is cancelled, nothing is selected and the screens are as they were.
    ASSERT_TRUE(pressUntilTutorial()) << helper->log().toStdString();
    EXPECT_EQ(tutorialWindows(), 2) << "one window per screen";
    const QImage shot = grabRoot();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    shot.copy(0, 0, 1440, 1800)
        .scaled(720, 900, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/region-tutorial.png"));
    // The title, movie and button sit in the middle of the first screen: bright pixels there,
    // none on the second.
    const auto brightIn = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int x = area.left(); x <= area.right(); x += 4)
                count += qGray(shot.pixel(x, y)) > 150;
        return count;
    };
    EXPECT_GT(brightIn(QRect(720 - 240, 900 - 150, 480, 300)), 50) << "the movie";
    EXPECT_GT(brightIn(QRect(720 - 250, 900 - 150 - 25 - 60, 500, 60)), 20) << "the title";
    EXPECT_EQ(brightIn(QRect(1440 + 500, 700, 400, 400)), 0);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(first) == before.pixel(first); }, 10s));
    EXPECT_TRUE(helper->log().isEmpty() || !helper->log().contains("The capture is finished"));

    // Not gone through, it shows again; the keypad's Enter opens the selection, and the drag
    // is a capture.
    ASSERT_TRUE(pressUntilTutorial()) << helper->log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("KP_Enter")});
    const QPoint probe(700, 1500);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(probe) == darkened(before.pixel(probe)); }, 10s))
        << helper->log().toStdString();
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();

    // The next capture selects at once.
    ASSERT_TRUE(openOverlay("super+shift+s", before)) << helper->log().toStdString();
    EXPECT_FALSE(tutorialShown());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(probe) == before.pixel(probe); }, 10s));
}

TEST_F(CaptureProgram, AClickPicksAWindowCutToItsShapeAndRepeatLastTakesItAgainWithoutAnOverlay) {
    // A click on the pattern window: its frame, with the transparent corner left out.
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    // The window under the pointer is the one shown undarkened.
    clickAt({300, 250}, [&] { return grabRoot().pixel(300, 250) == before.pixel(300, 250); });
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    Platform::Error error;
    auto window = firstPendingCapture(&error);
    ASSERT_TRUE(window && window->capture()) << error.message.toStdString();
    const QImage picked = window->capture()->image();
    EXPECT_EQ(window->frameRect().size(), QSizeF(300, 200));
    EXPECT_EQ(QColor(picked.pixel(10, 10)), TestSupport::Pattern::kTopLeft);
    EXPECT_EQ(QColor(picked.pixel(290, 190)), TestSupport::Pattern::kBottomRight);
    EXPECT_EQ(qAlpha(picked.pixel(300 - 4, 4)), 0) << "the transparent corner is cut away";
    for (const QString& file : pendingCaptures())
        QFile::remove(QDir(pending).filePath(file));

    // Repeat Last: the same rectangle again, and no overlay is mapped meanwhile.
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+r")});
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    auto repeated = firstPendingCapture(&error);
    ASSERT_TRUE(repeated && repeated->capture());
    EXPECT_EQ(repeated->frameRect(), window->frameRect());
    EXPECT_EQ(QColor(repeated->capture()->image().pixel(10, 10)), TestSupport::Pattern::kTopLeft);
    // Nor is any overlay window made for it and left mapped out of sight.
    const QByteArray mapped = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid",
                    QString::number(ownerPid(VistrelProcesses::kCaptureServer))});
    for (const QByteArray& line : mapped.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const TestSupport::WindowGeometry at = TestSupport::windowGeometry(line.trimmed().toUInt());
        EXPECT_TRUE(at.x + at.width > 0 && at.y + at.height > 0)
            << "a window of the helper mapped at " << at.x << "," << at.y;
    }
}

TEST_F(CaptureProgram, AWindowPartlyOffTheScreensClickedInTheOverlayIsTakenWithAllItsPixels) {
    // 640 x 480, its left 299 pixels (less the window manager's border) beyond the first
    // screen's left edge.
    TestSupport::PatternWindowProcess wide({"--geometry", "640x480+300+900"});
    ASSERT_TRUE(wide.waitUntilShown());
    xdotool({QStringLiteral("windowmove"), QString::number(wide.window()), QStringLiteral("-299"),
             QStringLiteral("900")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return TestSupport::windowGeometry(wide.window()).x <= -290; }, 10s))
        << TestSupport::windowGeometry(wide.window()).x;
    ASSERT_TRUE(overlayOpenedWithoutEditor({150, 1100}));
    clickAt({150, 1100}, [&] { return grabRoot().pixel(150, 1100) == before.pixel(150, 1100); });
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    auto window = firstPendingCapture(&error);
    ASSERT_TRUE(window && window->capture()) << error.message.toStdString();
    const QImage picked = window->capture()->image();
    EXPECT_EQ(window->frameRect().size(), QSizeF(640, 480));
    // The quarters off the screen as they are on it, opaque.
    struct Probe {
        QPoint at;
        QColor color;
    };
    const Probe probes[] = {
        {{10, 10}, TestSupport::Pattern::kTopLeft},
        {{10, 470}, TestSupport::Pattern::kBottomLeft},
        {{310, 250}, TestSupport::Pattern::kBottomLeft},
        {{630, 470}, TestSupport::Pattern::kBottomRight},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(qAlpha(picked.pixel(probe.at)), 255) << probe.at.x() << "," << probe.at.y();
        EXPECT_EQ(QColor(picked.pixel(probe.at)).rgb(), probe.color.rgb())
            << probe.at.x() << "," << probe.at.y();
    }
}

TEST_F(CaptureProgram, TheOverlaysFullscreenButtonTakesTheWholeScreenAsItWas) {
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    // The button sits at the top of the first screen, in its middle.
    clickAt({720, 50});
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    auto screen = firstPendingCapture(&error);
    ASSERT_TRUE(screen && screen->capture()) << error.message.toStdString();
    EXPECT_EQ(screen->frameRect(), QRectF(0, 0, 1440, 1800));
    EXPECT_EQ(screen->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(0, 0, 1440, 1800));
}

namespace {

// Until the overlay shows the frozen screen darkened at `probe`.
bool overlayShows(const QImage& before, QPoint probe = {700, 1500}) {
    return TestSupport::waitUntil(
        [&] { return grabRoot().pixel(probe) == darkened(before.pixel(probe)); }, 20s);
}

} // namespace

// What a Wayland desktop's shortcut runs, tried here on the X11 desktop: the command hands its
// capture to the helper that runs, which does what that key does.
TEST_F(CaptureProgram, TheCaptureCommandStartsItsKeysCaptureInTheRunningHelperAndEnds) {
    ASSERT_TRUE(scene.shown);
    setShared(QStringLiteral("editAfterCapture"), false);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({480, 330});

    // The image kind is the image key: a region dragged in its overlay is taken.
    const auto [imageExit, imageSaid] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("image")});
    ASSERT_EQ(imageExit, 0) << imageSaid.toStdString();
    ASSERT_TRUE(overlayShows(before)) << helper->log().toStdString();
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(kDragged));
    const QString log = helper->log();
    EXPECT_TRUE(log.contains(QStringLiteral("Capture command: image")));
    EXPECT_TRUE(log.contains(QStringLiteral("Hot key: imageHotkeyPressed"))) << log.toStdString();

    // The region kind is the capture key of the current preset: its overlay, here cancelled.
    QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    before = grabWithPointerAt({480, 330});
    const auto [regionExit, regionSaid] = runCaptureCommand({QStringLiteral("--capture=region")});
    ASSERT_EQ(regionExit, 0) << regionSaid.toStdString();
    ASSERT_TRUE(overlayShows(before)) << helper->log().toStdString();
    EXPECT_TRUE(helper->waitForLog(QStringLiteral("Hot key: regionHotkeyPressed")));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(700, 1500) == before.pixel(700, 1500); }, 20s));
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

TEST_F(CaptureProgram, AWrongCaptureCommandIsRefusedWithWhatMayBeAskedAndStartsNothing) {
    const QStringList wrong[] = {
        {QStringLiteral("--capture"), QStringLiteral("regions")},
        {QStringLiteral("--capture")},
        {QStringLiteral("--capture=")},
        {QStringLiteral("--capture"), QStringLiteral("image"), QStringLiteral("--capture"),
         QStringLiteral("video")},
    };
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const auto [exit, said] = runCaptureCommand(arguments);
        EXPECT_EQ(exit, 2);
        EXPECT_TRUE(said.contains(QStringLiteral(
            "Usage: VistrelHelper2019 --capture "
            "<region|all-in-one|image|window|fullscreen|menu|video|start-pause|repeat>")))
            << said.toStdString();
    }
    // Nothing became a helper on the way.
    EXPECT_EQ(ownerPid(VistrelProcesses::kCaptureServer), 0);
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

TEST_F(CaptureProgram, TheFullscreenCommandTakesTheFirstScreenAsItWas) {
    ASSERT_TRUE(scene.shown);
    setShared(QStringLiteral("editAfterCapture"), false);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({480, 330});
    const auto [exit, said] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("fullscreen")});
    ASSERT_EQ(exit, 0) << said.toStdString();
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    const auto screen = firstPendingCapture(&error);
    ASSERT_TRUE(screen && screen->capture()) << error.message.toStdString();
    EXPECT_EQ(screen->frameRect(), QRectF(0, 0, 1440, 1800));
    EXPECT_EQ(screen->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(0, 0, 1440, 1800));
}

// With no helper running, the command is the helper: it takes the capture, and the rule that
// ends a helper without an editor waits for that capture.
TEST_F(CaptureProgram, WithNoHelperTheCommandBecomesTheHelperTakesTheCaptureAndThenEnds) {
    ASSERT_TRUE(scene.shown);
    before = grabWithPointerAt({480, 330});
    CaptureHelperProcess::Options options;
    options.arguments = {QStringLiteral("--capture"), QStringLiteral("fullscreen")};
    options.shared = {{QStringLiteral("editAfterCapture"), false},
                      {QStringLiteral("keepHelperAlwaysRunning"), false}};
    CaptureHelperProcess command(options);
    ASSERT_TRUE(command.waitForLog(QStringLiteral("Capture command: fullscreen")))
        << command.log().toStdString();
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << command.log().toStdString();
    Platform::Error error;
    const auto screen = firstPendingCapture(&error);
    ASSERT_TRUE(screen && screen->capture()) << error.message.toStdString();
    EXPECT_EQ(screen->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(0, 0, 1440, 1800));
    // No editor runs and none is kept: the helper ends once the capture is done.
    EXPECT_TRUE(command.process().waitForFinished(30000)) << command.log().toStdString();
    EXPECT_TRUE(command.log().contains(QStringLiteral("No editor runs; the capture helper quits")))
        << command.log().toStdString();
}

TEST_F(CaptureProgram, ADelayCountsDownInTheScreensCornerAndTheScreenIsTakenWithoutItsWindow) {
    ASSERT_TRUE(scene.shown);
    setShared(QStringLiteral("editAfterCapture"), false);
    setShared(QStringLiteral("useDelayCapture"), true);
    setShared(QStringLiteral("delayCaptureTime"), 1);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({480, 330});
    // The countdown's window covers the first screen's lower right corner while it counts.
    const QPoint corner(1440 - 10 - 20, 1800 - 10 - 20);
    const QPoint probe(700, 1500);
    bool counted = false;
    for (int attempt = 0; attempt < 5 && !counted; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("super+shift+s")});
        counted = TestSupport::waitUntil(
            [&] {
                const QImage now = grabRoot();
                // Not yet the overlay, which darkens everything.
                return now.pixel(corner) != before.pixel(corner) &&
                       now.pixel(probe) == before.pixel(probe);
            },
            1s);
    }
    ASSERT_TRUE(counted) << helper->log().toStdString();
    // The overlay follows, with the window gone from the picture it freezes.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(probe) == darkened(before.pixel(probe)); }, 10s))
        << helper->log().toStdString();
    clickAt({720, 50});
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    auto screen = firstPendingCapture(&error);
    ASSERT_TRUE(screen && screen->capture()) << error.message.toStdString();
    EXPECT_EQ(screen->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(0, 0, 1440, 1800))
        << "the countdown window is in the picture";
}

TEST_F(CaptureProgram, WithTheEditorRunningTheCaptureOpensAsADocumentOfThatPicture) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    setShared(QStringLiteral("editAfterCapture"), true);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    EditorProcess editor({});
    const quint32 window = editorWindowOnTheSecondMonitor(editor);
    ASSERT_NE(window, 0u) << "the editor's window";
    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));

    // The pending capture becomes a project of the autosave folder (beside the untitled one
    // the editor opened at its start), and its file goes.
    const std::shared_ptr<ImageDocument> document = projectOfTheCaptureWithin(autosave, 10s);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->backgroundImageRep()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(kDragged));
    // The window taken off the screen for the capture is back.
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return !visibleWindowsOf(editor.pid()).isEmpty(); }, 5s));
}

TEST_F(CaptureProgram, WithEditAfterCaptureOffTheHiddenEditorComesBackAndTakesInTheCaptureAtOnce) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    setShared(QStringLiteral("editAfterCapture"), false);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    EditorProcess editor({});
    const quint32 window = editorWindowOnTheSecondMonitor(editor);
    ASSERT_NE(window, 0u) << "the editor's window";
    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));

    // Nobody touches the editor: it comes back by itself, and the capture is taken from the
    // pending folder into a project of its own at once, not at the editor's next activation.
    const std::shared_ptr<ImageDocument> document = projectOfTheCaptureWithin(autosave, 10s);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->backgroundImageRep()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(kDragged));
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return visibleWindowsOf(editor.pid()).contains(window); }, 5s))
        << "the editor hidden for the capture did not come back";
    EXPECT_TRUE(editor.quit(window));
}

TEST_F(CaptureProgram, TwoRegionsTakenWithCtrlHeldOpenAsTheirPicturesPlacedOnOneCanvas) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    QuorbitAnnotations::registerAll();
    setShared(QStringLiteral("editAfterCapture"), true);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    EditorProcess editor({});
    const quint32 window = editorWindowOnTheSecondMonitor(editor);
    ASSERT_NE(window, 0u) << "the editor's window";
    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before));

    // One region on the pattern window, one on the desktop, Ctrl held over both drags.
    const QRect second(600, 400, 120, 80);
    // Each region is kept when the overlay shows it undarkened.
    const auto kept = [&](const QRect& region) {
        const QPoint inside = region.topLeft() + QPoint(region.width() / 4, region.height() / 4);
        return TestSupport::waitUntil(
            [&] { return grabRoot().pixel(inside) == before.pixel(inside); }, 5s);
    };
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    ASSERT_TRUE(kept(kDragged)) << "the first region does not show on the overlay";
    drag(second.topLeft(), second.topLeft() + QPoint(second.width(), second.height()));
    ASSERT_TRUE(kept(second)) << "the second region does not show on the overlay";
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});

    QList<std::shared_ptr<ImageGraphic>> images;
    QSizeF canvas;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            images = imageObjectsOfTheCapture(autosave, 2, &canvas);
            return !images.isEmpty();
        },
        10s));
    // The canvas is the rectangle enclosing both regions; each region is its own picture
    // where it lay in that rectangle (canvas points, y up).
    const QRect enclosing = kDragged.united(second);
    EXPECT_EQ(canvas, QSizeF(enclosing.size()));
    // The two regions, and the pointer's picture as a third piece.
    ASSERT_EQ(images.size(), 3);
    for (const QRect& region : {kDragged, second}) {
        SCOPED_TRACE(region.x());
        const QRectF expected(region.x() - enclosing.x(), enclosing.bottom() - region.bottom(),
                              region.width(), region.height());
        std::shared_ptr<ImageGraphic> found;
        for (const auto& image : images)
            if (image->boundingBox() == expected)
                found = image;
        ASSERT_TRUE(found) << "no picture at " << expected.x() << "," << expected.y();
        ASSERT_TRUE(found->image());
        EXPECT_EQ(found->image()->bitmap().convertToFormat(QImage::Format_RGB32),
                  before.copy(region));
    }
    // Quit as a person would, so nothing of the editor outlives the test.
    EXPECT_TRUE(editor.quit(window));
}

// A minimised editor is off the screen already: it stays minimised through the capture (never
// mapped while the overlay is up, nor when the capture is taken in) and is not in the picture.
TEST_F(CaptureProgram, AMinimisedEditorStaysMinimisedThroughACapture) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    setShared(QStringLiteral("editAfterCapture"), false);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    EditorProcess editor({});
    const quint32 window = editorWindowOnTheSecondMonitor(editor);
    ASSERT_NE(window, 0u) << "the editor's window";
    xdotool({QStringLiteral("windowminimize"), QString::number(window)});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !visibleWindowsOf(editor.pid()).contains(window); }, 10s));
    bool shown = false;
    const auto watch = [&] { shown = shown || visibleWindowsOf(editor.pid()).contains(window); };
    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    watch();
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    std::shared_ptr<ImageDocument> document;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            watch();
            document = projectOfTheCapture(autosave, [](const ImageDocument&) { return true; });
            return document != nullptr;
        },
        10s));
    EXPECT_EQ(document->backgroundImageRep()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(kDragged));
    // The editor has done with the capture once its project is written; a window it brought
    // back would be mapped by now.
    watch();
    EXPECT_FALSE(shown) << "the minimised editor came back during the capture";
    EXPECT_TRUE(editor.quit(window));
}

TEST_F(CaptureProgram, TheEditorWindowHiddenForACaptureComesBackWhereItWasWithItsSize) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    setShared(QStringLiteral("editAfterCapture"), true);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    EditorProcess editor({});
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }, 20s));
    QList<quint32> windows;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            windows = visibleWindowsOf(editor.pid());
            return !windows.isEmpty();
        },
        20s));
    // Put where the user wants it, on the second monitor, away from the region.
    const quint32 window = windows.first();
    xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("900"),
             QStringLiteral("700")});
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1740"),
             QStringLiteral("60")});
    TestSupport::WindowGeometry placed;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            placed = TestSupport::windowGeometry(window);
            return placed.width == 900 && placed.height == 700 && placed.x >= 1740 &&
                   placed.y >= 60;
        },
        5s))
        << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height;

    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return projectOfTheCapture(autosave, [](const ImageDocument&) { return true; }) !=
                   nullptr;
        },
        10s));
    TestSupport::WindowGeometry back;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            back = TestSupport::windowGeometry(window);
            return back == placed;
        },
        5s))
        << "back at " << back.x << "," << back.y << " " << back.width << "x" << back.height
        << ", was at " << placed.x << "," << placed.y << " " << placed.width << "x"
        << placed.height;
    EXPECT_TRUE(editor.quit(window));
}

TEST_F(CaptureProgram, AnEditorKilledBeforeItTookTheCaptureInLeavesItPendingForTheNextStart) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    setShared(QStringLiteral("editAfterCapture"), true);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    // A process group of its own: a stopped member of an orphaned group gets SIGHUP, so the
    // stopped editor would die, with this program, if the shell that started the test leaves
    // while it is stopped.
    EditorProcess editor({}, false, false, [] { ::setpgid(0, 0); });
    const quint32 window = editorWindowOnTheSecondMonitor(editor);
    ASSERT_NE(window, 0u) << "the editor's window";
    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    // The editor hid its window and answered; from here on it takes nothing in.
    const qint64 killed = editor.pid();
    ASSERT_EQ(::kill(pid_t(killed), SIGSTOP), 0);
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    // Written before the editor is told, and still there when the editor dies.
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << "no capture was written";
    // Still stopped, so it is this kill that ends it, not a hang-up that let it run on first.
    EXPECT_EQ(TestSupport::processState(killed), 'T');
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
    ASSERT_TRUE(editor.process().waitForFinished(5000));
    EXPECT_EQ(pendingCaptures().size(), 1);

    // The helper, finding no editor to tell, starts one with the file; that start takes the
    // capture into a project of its tray and empties the pending folder.
    const std::shared_ptr<ImageDocument> document = projectOfTheCaptureWithin(autosave, 30s);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->backgroundImageRep()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(kDragged));
    const qint64 next = ownerPid(VistrelProcesses::kEditor.identifier);
    EXPECT_GT(next, 0);
    EXPECT_NE(next, killed);
    quitEditorStartedByTheHelper([&] { return helper->log(); });
}

TEST_F(CaptureProgram, FromItsFirstFrameTheOverlayShowsTheScreenNeverABlackOne) {
    ASSERT_TRUE(scene.shown);
    setShared(QStringLiteral("editAfterCapture"), false);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({260, 210});
    // Small grabs in a tight loop from the key on, until the overlay's darkened screen shows:
    // a window put in place before it painted would show black for a frame or more.
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    grabber.setSharedMemoryAllowed(false);
    const QRect area(640, 1440, 120, 120);
    const QImage wanted = before.copy(area);
    const auto blackShare = [](const QImage& image) {
        qsizetype black = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                black += (image.pixel(x, y) & 0xffffff) == 0;
        return double(black) / ((image.height() / 4) * (image.width() / 4));
    };
    ASSERT_LT(blackShare(wanted), 0.1) << "the desktop there is not black to begin with";
    int grabs = 0, blackGrabs = 0;
    bool overlayShown = false;
    for (int attempt = 0; attempt < 5 && !overlayShown; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("super+shift+s")});
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1500 && !overlayShown) {
            const QImage shot = grabber.grab(area).convertToFormat(QImage::Format_RGB32);
            ++grabs;
            blackGrabs += blackShare(shot) > 0.5;
            overlayShown = shot.pixel(60, 60) == darkened(wanted.pixel(60, 60));
        }
    }
    ASSERT_TRUE(overlayShown) << helper->log().toStdString();
    EXPECT_EQ(blackGrabs, 0) << "of " << grabs << " grabs";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

TEST_F(CaptureProgram, TheOverlayShowsOnlyTheLivePointerNotOneFrozenWhereTheKeyWasPressed) {
    setShared(QStringLiteral("CaptureMouseCursor"), true);
    // The pointer rests on the pattern window, which draws its own magenta and cyan pointer.
    const QPoint pressedAt(260, 210);
    ASSERT_TRUE(overlayOpenedWithoutEditor(pressedAt));
    // The pointer moves on, still over the same window, which the overlay shows undimmed.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("440"), QStringLiteral("320")});
    const QRect formerPointer(pressedAt.x() - TestSupport::Pattern::kCursorHotX,
                              pressedAt.y() - TestSupport::Pattern::kCursorHotY,
                              TestSupport::Pattern::kCursorSize, TestSupport::Pattern::kCursorSize);
    QImage shown;
    int pointerPixels = 0;
    // Wait until the overlay's window highlight is painted, then look where the pointer was.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            shown = grabRoot();
            return shown.pixel(480, 200) == before.pixel(480, 200);
        },
        3s));
    for (int y = formerPointer.top(); y <= formerPointer.bottom(); ++y)
        for (int x = formerPointer.left(); x <= formerPointer.right(); ++x) {
            const QColor c(shown.pixel(x, y));
            if (c == TestSupport::Pattern::kCursorTop || c == TestSupport::Pattern::kCursorBottom)
                ++pointerPixels;
        }
    EXPECT_EQ(pointerPixels, 0) << "the pointer's picture is frozen in the overlay";

    // The capture still carries the pointer, as its own piece.
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture) << error.message.toStdString();
    ASSERT_EQ(capture->captureImages().size(), 1);
    EXPECT_EQ(capture->captureImages().first()->image().size(), QSizeF(16, 16));
}

TEST_F(CaptureProgram,
       ACopyIsOnTheClipboardWithItsNoticeAndAnEditorNotRunningStartsWithTheCapture) {
    ASSERT_TRUE(scene.shown);
    QuorbitDocument::registerAll();
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    setShared(QStringLiteral("editAfterCapture"), true);
    setShared(QStringLiteral("copyCaptureToClipboard"), true);
    answerKeepHelperRunningQuestionForTheEditor(true);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({480, 330});
    ASSERT_TRUE(openOverlay("super+shift+s", before)) << helper->log().toStdString();
    drag(kDragged.topLeft(), kDragged.topLeft() + QPoint(kDragged.width(), kDragged.height()));

    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); }, 5s))
        << helper->log().toStdString();
    EXPECT_EQ(notifications.shown,
              QStringList{QStringLiteral("Capture Copied | Your content is ready to be pasted.")});
    QImage pasted;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasFormat(QStringLiteral("image/png")))
                pasted = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
            return !pasted.isNull();
        },
        5s));
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), before.copy(kDragged));

    // No editor ran: the helper starts one with the capture, which becomes its document.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return projectOfTheCapture(autosave, [&](const ImageDocument& read) {
                       return read.backgroundImageRep()->image().convertToFormat(
                                  QImage::Format_RGB32) == before.copy(kDragged);
                   }) != nullptr;
        },
        20s))
        << helper->log().toStdString();
    quitEditorStartedByTheHelper([&] { return helper->log(); });
}

// A saved preset with an effect and a share task, started by its own hot key: the capture
// file the helper hands to the editor carries both, read back by the archive dump.
TEST_F(CaptureProgram, APresetsHotKeyWritesACaptureThatCarriesItsEffectAndShareTasks) {
    ASSERT_TRUE(scene.shown);
    CaptureProfiles::registerAll();
    answerKeepHelperRunningQuestionForTheEditor(true);
    const QString identifier = savePresetOnCtrlShift5([&](CaptureProfile& preset) {
        preset.profileName = QStringLiteral("Shared screen");
        preset.setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
        preset.previewInEditor = true;
        preset.addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(nullptr));
        preset.addShareDestinationTask(ShareDestinationTask::taskWithShareGUID(
            QStringLiteral("output-7"), QStringLiteral("Folder")));
    });
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    // Pressed until the helper has the combination (it registers it shortly after its start).
    const QString pressed = QStringLiteral("Hot key: capture preset ") + identifier;
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([&] { return helper->log().contains(pressed); }, 1s);
    }
    ASSERT_TRUE(fired) << helper->log().toStdString();

    // The editor the helper starts with the file takes it over: a second name keeps it.
    const QDir pending(URLVistrelDirectories::vistrelPendingCapturesURL());
    const QString kept = QDir(pending.filePath(QStringLiteral("..")))
                             .absoluteFilePath(QStringLiteral("kept.vistrelimagecapture"));
    QFile::remove(kept);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QStringList files = pendingCaptures();
            return !files.isEmpty() &&
                   ::link(QFile::encodeName(pending.filePath(files.first())).constData(),
                          QFile::encodeName(kept).constData()) == 0;
        },
        10s))
        << helper->log().toStdString();
    QProcess dump;
    dump.start(QStringLiteral(VISTREL_ARCHIVE_DUMP), {kept});
    ASSERT_TRUE(dump.waitForFinished(20000));
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    const QByteArray dumped = dump.readAllStandardOutput();
    const QJsonObject root =
        QJsonDocument::fromJson(dumped).object().value("$top").toObject().value("root").toObject();
    EXPECT_EQ(root.value("$class").toString(), "VistrelImageCapture");
    const QJsonArray effects =
        root.value("captureEffectTasksKey").toObject().value("NS.objects").toArray();
    ASSERT_EQ(effects.size(), 1) << dumped.toStdString();
    EXPECT_EQ(effects.at(0).toObject().value("$class").toString(), "CaptureEffectsTask");
    const QJsonArray tasks = root.value("captureTasksKey").toObject().value("NS.objects").toArray();
    ASSERT_EQ(tasks.size(), 1) << dumped.toStdString();
    EXPECT_EQ(tasks.at(0).toObject().value("$class").toString(), "ShareDestinationTask");
    EXPECT_TRUE(dumped.contains("output-7")) << dumped.toStdString();
    QFile::remove(kept);

    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(VistrelProcesses::kEditor.identifier) > 0; }, 20s))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().isEmpty(); }, 20s))
        << "the editor took it over";
    quitEditorStartedByTheHelper([&] { return helper->log(); });
}

// A person holding a preset's keys down: the server repeats the key (here after 30 ms, 100 a
// second, so repeats come during the capture and after it) and the helper takes one capture.
TEST_F(CaptureProgram, APresetsHotKeyHeldDownTakesOneCapture) {
    ASSERT_TRUE(scene.shown);
    CaptureProfiles::registerAll();
    const QString identifier = savePresetOnCtrlShift5([&](CaptureProfile& preset) {
        preset.profileName = QStringLiteral("Whole screen");
        preset.setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
        preset.previewInEditor = false;
    });
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    // Pressed until the helper has the combination (it registers it shortly after its start).
    const QString pressed = QStringLiteral("Hot key: capture preset ") + identifier;
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([&] { return helper->log().contains(pressed); }, 1s);
    }
    ASSERT_TRUE(fired) << helper->log().toStdString();
    const QString written = QStringLiteral("Capture written to ");
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().count(written) == helper->log().count(pressed); }, 20s))
        << helper->log().toStdString();
    const qsizetype pending = pendingCaptures().size();
    const qsizetype logged = helper->log().size();

    bool ok = false;
    TestSupport::runTool(QStringLiteral("xset"), {"r", "rate", "30", "100"}, &ok);
    ASSERT_TRUE(ok);
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+5")});
    // Held until its capture is written: the server repeats the key from the first 50-ms wait
    // before the grab on.
    const bool taken =
        TestSupport::waitUntil([&] { return helper->log().mid(logged).contains(written); }, 20s);
    const QString held =
        QStringLiteral("The hot key Shift+Ctrl+5 is held down: its repeats start nothing");
    const bool repeated = TestSupport::waitUntil(
        [&] {
            const QString since = helper->log().mid(logged);
            return since.contains(held) || since.count(pressed) > 1;
        },
        5s);
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+5")});
    TestSupport::runTool(QStringLiteral("xset"), {"r", "rate", "660", "25"}, &ok);
    ASSERT_TRUE(taken) << helper->log().toStdString();
    EXPECT_TRUE(repeated) << helper->log().toStdString();
    const QString since = helper->log().mid(logged);
    EXPECT_EQ(since.count(pressed), 1) << since.toStdString();
    EXPECT_FALSE(since.contains(QStringLiteral("A capture is in progress"))) << since.toStdString();
    EXPECT_EQ(pendingCaptures().size(), pending + 1);
}

// A preset carrying a red 10-point border and a shadow, with its editor switch off: its hot key
// still opens the capture in the editor, with both effects applied and no question asked, and
// the editor keeps that border as the settings last used.
TEST_F(CaptureProgram, APresetsEffectsReachTheEditorWhichAppliesThemToTheCapture) {
    ASSERT_TRUE(scene.shown);
    CaptureProfiles::registerAll();
    QuorbitDocument::registerAll();
    EffectPasses::registerAll();
    answerKeepHelperRunningQuestionForTheEditor(true);
    const QString identifier = savePresetOnCtrlShift5([&](CaptureProfile& preset) {
        preset.profileName = QStringLiteral("Framed screen");
        preset.setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
        preset.previewInEditor = false;
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(10);
        border->setEffectColor(Platform::Color::rgb(1, 0, 0));
        preset.addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(border));
        preset.addCaptureEffectTask(
            CaptureEffectsTask::taskWithEffect(std::make_shared<ShadowEffect>()));
    });
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    const QString pressed = QStringLiteral("Hot key: capture preset ") + identifier;
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([&] { return helper->log().contains(pressed); }, 1s);
    }
    ASSERT_TRUE(fired) << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(VistrelProcesses::kEditor.identifier) > 0; }, 20s))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().isEmpty(); }, 20s))
        << "the editor took it over";
    // The editor window shows the capture: no flatten question stands in its way.
    const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return visibleWindowsOf(editor).size() == 1; }, 20s));
    quitEditorStartedByTheHelper([&] { return helper->log(); });

    std::shared_ptr<ImageDocument> captured;
    const QDir autosave(AutoSaveDirectoryHelper::defaultAutoSaveDirectory());
    for (const QString& project : autosave.entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
        auto read = std::make_shared<ImageDocument>();
        if (read->initWithContentsOfURL(autosave.filePath(project), DocumentFileTypes::kProjectType,
                                        nullptr) &&
            !read->appliedEffects().isEmpty())
            captured = read;
    }
    ASSERT_TRUE(captured) << "no project of the capture holds effects";
    const auto effects = captured->appliedEffects();
    ASSERT_EQ(effects.size(), 2);
    const auto border = std::dynamic_pointer_cast<BorderEffect>(effects[0]);
    ASSERT_TRUE(border);
    EXPECT_EQ(border->borderWidth(), 10.0f);
    EXPECT_EQ(border->effectColor(), Platform::Color::rgb(1, 0, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<ShadowEffect>(effects[1]));
    // The border's 10 on every side, and the default shadow's 10 to the right and below.
    EXPECT_EQ(captured->canvasSize(), captured->docData()->backgroundSize() + QSizeF(30, 30));

    EffectsController remembered;
    const auto kept =
        std::dynamic_pointer_cast<BorderEffect>(remembered.panelEffectOfClass("BorderEffect"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->borderWidth(), 10.0f) << "the editor did not keep the preset's border";
}

// The Grab Text preset, with its own hot key and the copy to the clipboard on: the region
// dragged over a window of words becomes a capture that the editor the helper starts reads,
// and the words land on the clipboard as rich and plain text.
TEST_F(CaptureProgram, AGrabTextPresetsRegionIsReadByTheEditorAndItsWordsCopied) {
    ASSERT_TRUE(scene.shown);
    CaptureProfiles::registerAll();
    answerKeepHelperRunningQuestionForTheEditor(true);
    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("Words.png"));
    {
        QImage page(760, 160, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(36);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(30, 65, QStringLiteral("Harvest notes from the orchard"));
        painter.drawText(30, 125, QStringLiteral("mention a quiet pelican"));
        painter.end();
        ASSERT_TRUE(page.save(words));
    }
    TestSupport::PatternWindowProcess window({QStringLiteral("--image"), words,
                                              QStringLiteral("--geometry"),
                                              QStringLiteral("760x160+100+700")});
    ASSERT_TRUE(window.waitUntilShown());
    const QString identifier = savePresetOnCtrlShift5([&](CaptureProfile& preset) {
        preset.profileName = QStringLiteral("Words");
        preset.setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::GrabTextSelection));
        preset.captureCursor = false;
        preset.copyToClipboard = true;
        preset.previewInEditor = true;
    });
    QGuiApplication::clipboard()->clear();
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt({480, 330});
    const QPoint probe(700, 1500);
    const QString pressed = QStringLiteral("Hot key: capture preset ") + identifier;
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([&] { return helper->log().contains(pressed); }, 1s);
    }
    ASSERT_TRUE(fired) << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(probe) == darkened(before.pixel(probe)); }, 10s))
        << "no region overlay: " << helper->log().toStdString();
    drag({105, 705}, {855, 855});

    // The editor the helper starts reads the capture and copies its words.
    QString plain;
    QByteArray rich;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            plain = data ? data->text() : QString();
            rich = data ? data->data(QStringLiteral("text/rtf")) : QByteArray();
            return plain.contains(QStringLiteral("orchard")) &&
                   plain.contains(QStringLiteral("pelican"));
        },
        120s))
        << "on the clipboard: " << plain.toStdString() << "\n"
        << helper->log().toStdString();
    EXPECT_TRUE(plain.simplified().startsWith(QStringLiteral("Harvest notes from the orchard")))
        << plain.toStdString();
    EXPECT_TRUE(rich.startsWith("{\\rtf1")) << rich.left(80).toStdString();
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasImage())
        << "the text is copied, not the picture";
    quitEditorStartedByTheHelper([&] { return helper->log(); });
}

// What of the browser engine, the graphics driver, the movie codecs, the HEIF codec, the share
// plug-ins, the mobile-sharing server, OpenCV, Qt Network, the keyring's client and the TIFF and
// JPEG 2000 codecs and AT-SPI a process holds: the engine's library, the software renderer's,
// FFmpeg's, libheif, a plug-in of the share outputs' folder, the HTTP server's with its TLS,
// OpenCV's or the stitching plug-in, Qt Network's or the cloud's network plug-in, libsecret or its
// plug-in, libtiff, OpenJPEG or their plug-in, libatspi or its plug-in in its map, the renderer's
// threads.
struct HeavyParts {
    bool browserEngine = false;
    bool graphicsDriver = false;
    bool movieCodecs = false;
    bool heifCodec = false;
    bool sharePlugIns = false;
    bool mobileSharingServer = false;
    bool soundServerClient = false;
    bool screenCastStream = false;
    bool imageMath = false;
    bool networkStack = false;
    bool keyringClient = false;
    bool tiffCodec = false;
    bool accessibilityClient = false;
    int rendererThreads = 0;
};

HeavyParts heavyPartsOf(qint64 pid) {
    HeavyParts parts;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray text = maps.readAll();
        parts.browserEngine = text.contains("libQt6WebEngineCore");
        parts.graphicsDriver =
            text.contains("libLLVM") || text.contains("_dri.so") || text.contains("libgallium");
        parts.movieCodecs = text.contains("libavcodec") || text.contains("libavformat");
        parts.heifCodec = text.contains("libheif");
        parts.sharePlugIns = text.contains("/DefaultPlugins/");
        parts.mobileSharingServer = text.contains("libmicrohttpd") || text.contains("libgnutls") ||
                                    text.contains("VistrelHelperMobileSharing");
        parts.soundServerClient = text.contains("libpulse") || text.contains("libQt6Multimedia") ||
                                  text.contains("VistrelHelperMedia") ||
                                  text.contains("VistrelMediaDevices");
        parts.screenCastStream =
            text.contains("libpipewire") || text.contains("PlatformScreenCastStream");
        parts.imageMath = text.contains("libopencv") || text.contains("libKRVScrollingCapture") ||
                          text.contains("VistrelHelperScrollingStitch");
        parts.networkStack = text.contains("libQt6Network") || text.contains("KRVCloudNetwork");
        parts.keyringClient = text.contains("libsecret") || text.contains("PlatformSecretService");
        parts.tiffCodec = text.contains("libtiff") || text.contains("libopenjp2") ||
                          text.contains("PlatformTiffJpeg2000Codec");
        parts.accessibilityClient =
            text.contains("libatspi") || text.contains("PlatformAtspiService");
    }
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("llvmpipe"))
            ++parts.rendererThreads;
    }
    return parts;
}

// The helper idles without the browser engine, a graphics context, the movie codecs, the HEIF
// codec, the share plug-ins, the mobile-sharing server, Qt Multimedia with the sound server's
// client, PipeWire, OpenCV with the stitching engine, Qt Network, the keyring's client (no
// secret service runs), the TIFF and JPEG 2000 codecs or AT-SPI (with the libraries they bring); a
// web-page preset's hot key loads the engine, and the page typed into the window it opens
// becomes a pending capture.
TEST_F(CaptureProgram, TheBrowserEngineIsLoadedOnlyForAWebPageCapture) {
    TestSupport::LocalHttpServer server;
    server.route("/page.html",
                 {QByteArray("<!DOCTYPE html><html><body style='margin:0;background:#00ff00'>"
                             "<div style='height:900px'></div></body></html>")});
    CaptureProfiles::registerAll();
    setShared(QStringLiteral("editAfterCapture"), false);
    const QString identifier = savePresetOnCtrlShift5([&](CaptureProfile& preset) {
        preset.profileName = QStringLiteral("A page");
        preset.setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Webpage));
        preset.previewInEditor = false;
    });
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    const qint64 pid = ownerPid(VistrelProcesses::kCaptureServer);
    const HeavyParts idle = heavyPartsOf(pid);
    EXPECT_FALSE(idle.browserEngine);
    EXPECT_FALSE(idle.graphicsDriver);
    EXPECT_FALSE(idle.movieCodecs);
    EXPECT_FALSE(idle.heifCodec);
    EXPECT_FALSE(idle.sharePlugIns);
    EXPECT_FALSE(idle.mobileSharingServer);
    EXPECT_FALSE(idle.soundServerClient);
    EXPECT_FALSE(idle.screenCastStream);
    EXPECT_FALSE(idle.imageMath);
    EXPECT_FALSE(idle.networkStack);
    EXPECT_FALSE(idle.keyringClient) << "no secret service runs here";
    EXPECT_FALSE(idle.tiffCodec);
    EXPECT_FALSE(idle.accessibilityClient);
    EXPECT_EQ(idle.rendererThreads, 0);

    const QString pressed = QStringLiteral("Hot key: capture preset ") + identifier;
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([&] { return helper->log().contains(pressed); }, 1s);
    }
    ASSERT_TRUE(fired) << helper->log().toStdString();
    QList<quint32> window;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QByteArray out = TestSupport::runTool(
                "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                            "--name", "Web Page Capture"});
            window.clear();
            for (const QByteArray& line : out.split('\n'))
                if (!line.trimmed().isEmpty())
                    window << line.trimmed().toUInt();
            return !window.isEmpty();
        },
        20s))
        << helper->log().toStdString();
    EXPECT_TRUE(heavyPartsOf(pid).browserEngine);

    // Typed into the window's field, without its scheme, and taken with Return.
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window.first())});
    const QString address =
        server.url("/page.html").toString().mid(QStringLiteral("http://").size());
    xdotool({QStringLiteral("type"), QStringLiteral("--window"), QString::number(window.first()),
             address});
    xdotool({QStringLiteral("key"), QStringLiteral("--window"), QString::number(window.first()),
             QStringLiteral("Return")});
    ASSERT_TRUE(onePendingCaptureWithin(60s)) << helper->log().toStdString();
    Platform::Error error;
    const auto page = firstPendingCapture(&error);
    ASSERT_TRUE(page && page->capture()) << error.message.toStdString();
    EXPECT_GE(page->capture()->image().height(), 900);
    EXPECT_EQ(page->capture()->image().pixelColor(10, 10), QColor(0, 255, 0));
    ASSERT_TRUE(page->captureMetadata());
    EXPECT_EQ(page->captureMetadata()->webURL().value_or(QString()),
              server.url("/page.html").toString());
}

// ---- scrolling areas ------------------------------------------------------------------------

namespace {

// A PatternWindow with a scroll area in its lower half, right of the scene's window; the
// scroll area and the pattern above it in root pixels.
struct ScrollScene {
    // `inChild` as PatternWindowProcess takes it: a case that stops the window puts it in a
    // process group of its own.
    explicit ScrollScene(std::function<void()> inChild = {})
        : window({QStringLiteral("--scroll"), QStringLiteral("--geometry"),
                  QStringLiteral("300x400+700+150")},
                 std::move(inChild)) {}
    TestSupport::PatternWindowProcess window;
    bool shown = window.waitUntilShown();
    TestSupport::WindowGeometry client = TestSupport::windowGeometry(window.window());
    QRect area() const {
        return {client.x, client.y + client.height / 2, client.width, client.height / 2};
    }
    QPoint inArea() const { return area().center(); }
    QPoint inPattern() const { return {client.x + client.width / 4, client.y + client.height / 4}; }
    // Away from the pointer, where the overlay draws its crosshair and magnifier.
    QPoint areaCorner() const { return area().bottomLeft() + QPoint(10, -10); }
    QPoint outside() const { return {client.x - 20, client.y + client.height - 10}; }
};

// Hovers over the scroll area until the overlay shows `lit` undarkened and `dark` darkened,
// then clicks; the pending capture it makes.
std::shared_ptr<VistrelImageCapture> hoverAndClick(const ScrollScene& scroll, const QImage& before,
                                                   QPoint lit, QPoint dark, bool* shown) {
    const auto ready = [&] {
        const QImage now = grabRoot();
        return now.pixel(lit) == before.pixel(lit) &&
               now.pixel(dark) == darkened(before.pixel(dark));
    };
    TestSupport::movePointerTo(scroll.inArea() + QPoint(-20, 0));
    TestSupport::movePointerTo(scroll.inArea());
    *shown = TestSupport::waitUntil(ready, 10s);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    if (!onePendingCaptureWithin(20s))
        return nullptr;
    Platform::Error error;
    return firstPendingCapture(&error);
}

} // namespace

TEST_F(CaptureProgram, OverAScrollAreaTheOverlayOffersItAndAClickTakesExactlyItsPixels) {
    ScrollScene scroll;
    ASSERT_TRUE(scroll.shown);
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    bool shown = false;
    // The scroll area is lit, the pattern above it in the same window darkened.
    const auto capture =
        hoverAndClick(scroll, before, scroll.areaCorner(), scroll.inPattern(), &shown);
    EXPECT_TRUE(shown) << "the overlay did not offer the scroll area";
    ASSERT_TRUE(capture && capture->capture()) << helper->log().toStdString();
    const QRect area = scroll.area();
    EXPECT_EQ(capture->frameRect(),
              QRectF(area.x(), 1800 - area.y() - area.height(), area.width(), area.height()));
    EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32), before.copy(area));
}

TEST_F(CaptureProgram, WithoutAccessibilityAClickOverAScrollAreaTakesTheWholeWindow) {
    ScrollScene scroll;
    ASSERT_TRUE(scroll.shown);
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    bool shown = false;
    const auto capture =
        hoverAndClick(scroll, before, scroll.areaCorner(), scroll.outside(), &shown);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(capture && capture->capture()) << helper->log().toStdString();
    EXPECT_EQ(capture->frameRect().size(), QSizeF(scroll.client.width, scroll.client.height));
}

TEST_F(CaptureProgram, AStoppedProgramCostsEachPollAtMostHalfASecondAndItsWindowIsTaken) {
    // A process group of its own: a stopped member of an orphaned group gets SIGHUP, so the
    // stopped window would die, with this program, if the shell that started the test leaves
    // while it is stopped.
    ScrollScene scroll([] { ::setpgid(0, 0); });
    ASSERT_TRUE(scroll.shown);
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    ASSERT_EQ(::kill(pid_t(scroll.window.pid()), SIGSTOP), 0);
    bool shown = false;
    // The whole window is lit: the pattern as well as the area.
    const auto capture =
        hoverAndClick(scroll, before, scroll.inPattern(), scroll.outside(), &shown);
    ::kill(pid_t(scroll.window.pid()), SIGCONT);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(capture && capture->capture()) << helper->log().toStdString();
    EXPECT_EQ(capture->frameRect().size(), QSizeF(scroll.client.width, scroll.client.height));
    // Every abandoned probe is logged with its wait, none of which passed the bound by much.
    const QString log = helper->log();
    const QRegularExpression abandoned(
        QStringLiteral("abandoned the scroll-area probe after (\\d+) ms"));
    int count = 0;
    for (auto it = abandoned.globalMatch(log); it.hasNext(); ++count)
        EXPECT_LE(it.next().captured(1).toInt(), 600);
    EXPECT_GE(count, 1) << log.toStdString();
}

// ---- menus -------------------------------------------------------------------------------

namespace {

// The ids of the menus a --menubar PatternWindow has printed so far.
QList<quint32> shownMenus(TestSupport::PatternWindowProcess& window) {
    QList<quint32> menus;
    for (const QByteArray& line : window.output().split('\n'))
        if (line.startsWith("menu 0x"))
            menus << line.mid(7).trimmed().toUInt(nullptr, 16);
    return menus;
}

} // namespace

TEST_F(CaptureProgram, TheMenuKeyCountsDownAndTakesTheOpenMenusWithTheirOpener) {
    setShared(QStringLiteral("delayCaptureTime"), 3);
    setShared(QStringLiteral("editAfterCapture"), false);
    TestSupport::PatternWindowProcess window({QStringLiteral("--menubar"),
                                              QStringLiteral("--geometry"),
                                              QStringLiteral("300x300+700+150")});
    ASSERT_TRUE(window.waitUntilShown());
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    const TestSupport::WindowGeometry client = TestSupport::windowGeometry(window.window());
    TestSupport::movePointerTo({client.x + 150, client.y + 150});

    // The panel shows and counts; meanwhile the person opens File, then its submenu.
    ASSERT_TRUE(
        helper->pressHotKey(QStringLiteral("super+shift+e"), QStringLiteral("menuHotkeyPressed")))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Menu capture in 3 seconds"); }, 10s))
        << helper->log().toStdString();
    const QPoint file(client.x + 15, client.y + 9);
    TestSupport::movePointerTo(file);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shownMenus(window).size() >= 1; }, 5s));
    const TestSupport::WindowGeometry menu =
        TestSupport::windowGeometry(shownMenus(window).first());
    // "Recent" is the second item.
    TestSupport::movePointerTo({menu.x + 30, menu.y + menu.height * 3 / 4});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shownMenus(window).size() >= 2; }, 5s));
    const TestSupport::WindowGeometry submenu =
        TestSupport::windowGeometry(shownMenus(window).at(1));
    const QImage screen = settledGrab();

    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture) << error.message.toStdString();
    const QList<CaptureChunkRef> chunks = capture->captureImages();
    // The "File" item, the menu and the submenu, each at its place on transparency, and the
    // pointer last.
    ASSERT_EQ(chunks.size(), 4) << helper->log().toStdString();
    const QRectF frame = capture->frameRect();
    const auto rootRect = [&](const CaptureChunkRef& chunk) { return rootRectOf(chunk, frame); };
    EXPECT_TRUE(rootRect(chunks.at(0)).contains(file)) << "the opener";
    // The opener as the screen shows it with its menu open (no selection froze the screen).
    EXPECT_EQ(chunks.at(0)->image().image().convertToFormat(QImage::Format_RGB32),
              screen.copy(rootRect(chunks.at(0))));
    EXPECT_EQ(rootRect(chunks.at(1)), QRect(menu.x, menu.y, menu.width, menu.height));
    EXPECT_EQ(rootRect(chunks.at(2)), QRect(submenu.x, submenu.y, submenu.width, submenu.height));
    // Each menu's own picture: the submenu as on the screen, the menu where the submenu does
    // not cover it on the screen.
    const QRect subAt = rootRect(chunks.at(2));
    EXPECT_EQ(chunks.at(2)->image().image().convertToFormat(QImage::Format_RGB32),
              screen.copy(subAt));
    const QRect menuAt = rootRect(chunks.at(1));
    const QRect uncovered(0, 0, std::min(menuAt.width(), subAt.x() - menuAt.x()), menuAt.height());
    ASSERT_GT(uncovered.width(), 0);
    EXPECT_EQ(chunks.at(1)->image().image().convertToFormat(QImage::Format_RGB32).copy(uncovered),
              screen.copy(uncovered.translated(menuAt.topLeft())));
    const QImage whole = capture->renderImage().image();
    EXPECT_EQ(qAlpha(whole.pixel(whole.width() - 1, 0)), 0) << "around the menus is transparent";
}

TEST_F(CaptureProgram, TheMenuKeyWithNoMenuOpenSaysSo) {
    setShared(QStringLiteral("delayCaptureTime"), 3);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(
        helper->pressHotKey(QStringLiteral("super+shift+e"), QStringLiteral("menuHotkeyPressed")))
        << helper->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return helper->log().contains("Menu Capture Failed No menus were found to capture.");
        },
        20s))
        << helper->log().toStdString();
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

namespace {

// The client windows from the bottom of the window manager's stack to its top.
QList<quint32> stackedWindows() {
    const QByteArray out = TestSupport::runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QList<quint32> windows;
    const qsizetype hash = out.indexOf('#');
    if (hash < 0)
        return windows;
    for (const QByteArray& id : out.mid(hash + 1).split(','))
        if (const quint32 window = id.trimmed().toUInt(nullptr, 16))
            windows << window;
    return windows;
}

quint32 activeWindow() {
    return TestSupport::runTool("xdotool", {"getactivewindow"}).trimmed().toUInt();
}

} // namespace

// The person works in another program while the menu capture counts down; the alert that no
// menu was found is not left behind that program's window.
TEST_F(CaptureProgram, TheMenuCaptureFailedAlertComesInFrontOfTheProgramBeingWorkedIn) {
    setShared(QStringLiteral("delayCaptureTime"), 3);
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("500x400+400+300")});
    ASSERT_TRUE(window.waitUntilShown());
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(
        helper->pressHotKey(QStringLiteral("super+shift+e"), QStringLiteral("menuHotkeyPressed")))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Menu capture in 3 seconds"); }, 10s))
        << helper->log().toStdString();
    const TestSupport::WindowGeometry client = TestSupport::windowGeometry(window.window());
    TestSupport::movePointerTo({client.x + 250, client.y + 200});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // Typing in it until the capture has failed.
    QElapsedTimer typing;
    typing.start();
    while (
        typing.elapsed() < 30000 &&
        !TestSupport::waitUntil([&] { return helper->log().contains("Capture failed:"); }, 100ms))
        xdotool({QStringLiteral("key"), QStringLiteral("a")});
    ASSERT_TRUE(helper->log().contains("Menu Capture Failed No menus were found to capture."))
        << helper->log().toStdString();
    quint32 alert = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // Among the managed windows (the alert's title may be empty): the helper's, but
            // not its countdown panel.
            for (const quint32 shown : stackedWindows()) {
                const QByteArray about = TestSupport::runTool(
                    "xprop", {"-id", QString::number(shown), "_NET_WM_PID", "WM_NAME"});
                if (about.contains(" = " + QByteArray::number(helper->pid()) + "\n") &&
                    !about.contains("\"Menu Capture\"") &&
                    TestSupport::windowGeometry(shown).mapped)
                    alert = shown;
            }
            return alert != 0;
        },
        20s))
        << helper->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const QList<quint32> stack = stackedWindows();
            return activeWindow() == alert && !stack.isEmpty() && stack.last() == alert;
        },
        10s))
        << "active " << activeWindow() << ", the alert " << alert << ", top "
        << (stackedWindows().isEmpty() ? 0 : stackedWindows().last());
    if (HasFailure() && QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR)))
        grabRoot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/menu-capture-failed-alert.png"));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

namespace {

// The GTK 3 window of this folder's gtk-menu-window.py: a menu bar of "File" and "Edit", whose
// File menu has a "Recent" submenu. It prints its window, its menu-bar items' places and each
// menu's window as it maps.
class GtkMenuWindow {
public:
    explicit GtkMenuWindow(const QString& geometry) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VISTREL_GTK_MENU_WINDOW), QStringLiteral("--geometry"), geometry});
    }
    ~GtkMenuWindow() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }
    bool waitUntilShown() {
        return TestSupport::waitUntil([&] { return output().contains("item Edit "); }, 30s);
    }
    qint64 pid() const { return m_process.processId(); }
    // A menu-bar item's place in root pixels.
    QRect item(const QByteArray& title) {
        for (const QByteArray& line : output().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 6 && words[0] == "item" && words[1] == title)
                return QRect(words[2].toInt(), words[3].toInt(), words[4].toInt(),
                             words[5].toInt());
        }
        return {};
    }
    QList<quint32> shownMenus() {
        QList<quint32> menus;
        for (const QByteArray& line : output().split('\n'))
            if (line.startsWith("menu 0x"))
                menus << line.mid(7).trimmed().toUInt(nullptr, 16);
        return menus;
    }

private:
    QByteArray output() {
        m_process.waitForReadyRead(50);
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

// GTK's menus are windows of their own whose accessible objects hang under the menu-bar item;
// the item that opened the menu is taken with it, as the screen shows it.
TEST_F(CaptureProgram, TheMenuKeyTakesAnOpenGtkMenuWithTheMenuBarItemThatOpenedIt) {
    setShared(QStringLiteral("delayCaptureTime"), 3);
    setShared(QStringLiteral("editAfterCapture"), false);
    GtkMenuWindow window(QStringLiteral("320x240+700+150"));
    ASSERT_TRUE(window.waitUntilShown());
    const QRect file = window.item("File");
    ASSERT_FALSE(file.isEmpty());
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    TestSupport::movePointerTo({file.x() + 150, file.y() + 120});

    ASSERT_TRUE(
        helper->pressHotKey(QStringLiteral("super+shift+e"), QStringLiteral("menuHotkeyPressed")))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Menu capture in 3 seconds"); }, 10s))
        << helper->log().toStdString();
    TestSupport::movePointerTo(file.center());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.shownMenus().size() >= 1; }, 10s));
    const TestSupport::WindowGeometry menu =
        TestSupport::windowGeometry(window.shownMenus().first());
    // Off the menu, so that no item is lit and the screen stays as it is.
    TestSupport::movePointerTo({menu.x + menu.width + 40, menu.y + menu.height + 40});
    const QImage screen = settledGrab();

    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture) << error.message.toStdString();
    const QList<CaptureChunkRef> chunks = capture->captureImages();
    // The "File" item, the menu, and the pointer last.
    ASSERT_EQ(chunks.size(), 3) << helper->log().toStdString();
    const QRectF frame = capture->frameRect();
    const auto rootRect = [&](const CaptureChunkRef& chunk) { return rootRectOf(chunk, frame); };
    const QRect openerAt = rootRect(chunks.at(0));
    EXPECT_TRUE(openerAt.contains(file.center())) << "the opener";
    const QRect menuAt = rootRect(chunks.at(1));
    EXPECT_EQ(menuAt, QRect(menu.x, menu.y, menu.width, menu.height));
    // Both pieces as the screen shows them, the opener's band included.
    EXPECT_EQ(chunks.at(0)->image().image().convertToFormat(QImage::Format_RGB32),
              screen.copy(openerAt));
    EXPECT_EQ(chunks.at(1)->image().image().convertToFormat(QImage::Format_RGB32),
              screen.copy(menuAt));
    // In the composed picture, every pixel of the opener and of the menu is opaque and the
    // screen's.
    const QImage whole = capture->renderImage().image().convertToFormat(QImage::Format_ARGB32);
    const QPoint origin(int(frame.x()), int(1800 - frame.y() - frame.height()));
    const QRect taken = file.united(menuAt);
    int transparent = 0, different = 0;
    for (int y = taken.top(); y <= taken.bottom(); ++y)
        for (int x = taken.left(); x <= taken.right(); ++x) {
            if (!file.contains(x, y) && !menuAt.contains(x, y))
                continue;
            const QRgb p = whole.pixel(QPoint(x, y) - origin);
            transparent += qAlpha(p) != 255;
            different += qAlpha(p) == 255 && (p & 0xffffff) != (screen.pixel(x, y) & 0xffffff);
        }
    EXPECT_EQ(transparent, 0) << whole.width() << " x " << whole.height();
    EXPECT_EQ(different, 0);
    if (HasFailure() && QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR)))
        whole.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/gtk-menu-capture.png"));
}

// ---- the window picker ---------------------------------------------------------------------

namespace {

// Where the picker said the thumbnail of `window` goes, in root pixels; empty until it has.
QRect thumbnailOf(const QString& log, quint32 window) {
    const QRegularExpression place(
        QStringLiteral("thumbnail of window (\\d+) at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QRect found;
    for (auto it = place.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).toUInt() == window)
            found = QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                          m.captured(5).toInt());
    }
    return found;
}

// Three windows stacked so that each covers part of the one behind it: the scene's window
// at the back, its bottom-right corner under the second one.
struct StackedScene {
    TestSupport::PatternWindowProcess second{{QStringLiteral("--title"), QStringLiteral("Second"),
                                              QStringLiteral("--geometry"),
                                              QStringLiteral("300x200+350+250")}};
    bool secondShown = second.waitUntilShown();
    TestSupport::PatternWindowProcess third{{QStringLiteral("--title"), QStringLiteral("Third"),
                                             QStringLiteral("--geometry"),
                                             QStringLiteral("300x200+500+350")}};
    bool shown = secondShown && third.waitUntilShown();
};

// A place on the first screen away from every window: the desktop.
const QPoint kOnTheDesktop(1200, 1600);

// The picker is open once the desktop has dimmed and the thumbnails' places are known.
::testing::AssertionResult pickerOpened(const QImage& before, const std::function<QString()>& log,
                                        quint32 window) {
    // Pressed again while the helper has not taken it (its grab may not be in place yet).
    const QString taken = QStringLiteral("Hot key: exposeHotkeyPressed");
    const qsizetype earlier = log().count(taken);
    for (int attempt = 0; attempt < 5 && log().count(taken) == earlier; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("super+shift+m")});
        TestSupport::waitUntil([&] { return log().count(taken) > earlier; }, 4s);
    }
    if (!TestSupport::waitUntil([&] { return !thumbnailOf(log(), window).isEmpty(); }, 20s))
        return ::testing::AssertionFailure() << "no thumbnails: " << log().toStdString();
    const QRgb desktop = before.pixel(kOnTheDesktop);
    const bool dimmed = TestSupport::waitUntil(
        [&] {
            const QRgb now = grabRoot().pixel(kOnTheDesktop);
            return qRed(now) <= qRed(desktop) / 4 + 2 && qGreen(now) <= qGreen(desktop) / 4 + 2 &&
                   qBlue(now) <= qBlue(desktop) / 4 + 2;
        },
        10s);
    if (!dimmed)
        return ::testing::AssertionFailure() << "the desktop did not dim";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(CaptureProgram, TheWindowKeySpreadsTheWindowsAndAClickTakesTheChosenOnesOwnPixels) {
    ASSERT_TRUE(scene.shown);
    StackedScene stacked;
    ASSERT_TRUE(stacked.shown);
    setShared(QStringLiteral("editAfterCapture"), false);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt(kOnTheDesktop);
    const quint32 back = scene.pattern->window();
    ASSERT_TRUE(pickerOpened(
        before, [&] { return helper->log(); }, back));

    // Spread apart: no two thumbnails overlap any more (places are whole pixels that may
    // round a shared edge by one).
    const QString log = helper->log();
    const QList<QRect> places{thumbnailOf(log, back), thumbnailOf(log, stacked.second.window()),
                              thumbnailOf(log, stacked.third.window())};
    for (int i = 0; i < places.size(); ++i) {
        ASSERT_FALSE(places[i].isEmpty()) << log.toStdString();
        for (int j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(
                places[i].adjusted(1, 1, -1, -1).intersects(places[j].adjusted(1, 1, -1, -1)))
                << log.toStdString();
    }

    // Hovering the back window's thumbnail tints it and shows its name in a dark bubble.
    const QRect thumbnail = places.first();
    const QPoint inBubble = thumbnail.center() + QPoint(0, 11);
    const QRgb plain = settledGrab().pixel(inBubble);
    TestSupport::movePointerTo(thumbnail.center());
    const bool hovered = TestSupport::waitUntil(
        [&] {
            const QRgb now = grabRoot().pixel(inBubble);
            return now != plain && qRed(now) < 90 && qGreen(now) < 90 && qBlue(now) < 90;
        },
        10s);
    EXPECT_TRUE(hovered) << "no name bubble over the hovered thumbnail";

    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(onePendingCaptureWithin(20s)) << helper->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return helper->log().contains(
                QStringLiteral("Window picker: window %1 chosen").arg(back));
        },
        10s));
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    EXPECT_EQ(capture->frameRect().size(), QSizeF(300, 200));
    const QImage picked = capture->capture()->image();
    EXPECT_EQ(QColor(picked.pixel(10, 10)), TestSupport::Pattern::kTopLeft);
    // The corner the second window covers on the screen: the window's own pixels.
    EXPECT_EQ(QColor(picked.pixel(290, 190)), TestSupport::Pattern::kBottomRight);
}

TEST_F(CaptureProgram, EscapeInTheWindowPickerCancelsOnceAndLeavesTheScreenAsItWas) {
    ASSERT_TRUE(scene.shown);
    setShared(QStringLiteral("editAfterCapture"), false);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    before = grabWithPointerAt(kOnTheDesktop);
    ASSERT_TRUE(pickerOpened(
        before, [&] { return helper->log(); }, scene.pattern->window()));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Window picker: cancelled"); }, 20s))
        << helper->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return grabRoot() == before; }, 10s))
        << "the overlay stayed";
    EXPECT_EQ(helper->log().count(QStringLiteral("Window picker: cancelled")), 1);
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

TEST_F(CaptureProgram, WithoutCompositeTheWindowKeySaysWhyNoWindowCanBePicked) {
    ASSERT_TRUE(scene.shown);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(
        helper->pressHotKey(QStringLiteral("super+shift+m"), QStringLiteral("exposeHotkeyPressed")))
        << helper->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const QString log = helper->log();
            return log.contains("Capture failed: The pictures of the windows cannot be taken.") &&
                   log.contains("Composite extension");
        },
        20s))
        << helper->log().toStdString();
    EXPECT_FALSE(helper->log().contains("Window picker: cancelled"));
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

TEST_F(CaptureProgram, TheMenuPanelMovesOutOfTheWayOfAnOpenMenuAndCancelEndsTheCapture) {
    setShared(QStringLiteral("delayCaptureTime"), 8);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(
        helper->pressHotKey(QStringLiteral("super+shift+e"), QStringLiteral("menuHotkeyPressed")))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Menu capture in 8 seconds"); }, 10s))
        << helper->log().toStdString();
    quint32 panelWindow = 0;
    TestSupport::WindowGeometry panel;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QByteArray out = TestSupport::runTool(
                "xdotool", {"search", "--onlyvisible", "--name", "^Menu Capture$"});
            panelWindow = out.split('\n').first().trimmed().toUInt();
            if (panelWindow)
                panel = TestSupport::windowGeometry(panelWindow);
            return panelWindow != 0 && panel.mapped;
        },
        10s));
    // In the middle of the first screen.
    EXPECT_NEAR(panel.x + panel.width / 2, 720, 2);
    EXPECT_NEAR(panel.y + panel.height / 2, 900, 2);

    // A window whose File menu opens over the panel.
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--menubar"), QStringLiteral("--geometry"),
         QStringLiteral("300x300+%1+%2").arg(panel.x + 40).arg(panel.y - 70)});
    ASSERT_TRUE(window.waitUntilShown());
    const TestSupport::WindowGeometry client = TestSupport::windowGeometry(window.window());
    ASSERT_LT(client.y + 9, panel.y) << "the menu bar lies under the panel";
    TestSupport::movePointerTo({client.x + 15, client.y + 9});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shownMenus(window).size() >= 1; }, 5s));
    const TestSupport::WindowGeometry menu =
        TestSupport::windowGeometry(shownMenus(window).first());
    ASSERT_TRUE(QRect(menu.x, menu.y, menu.width, menu.height)
                    .intersects(QRect(panel.x, panel.y, panel.width, panel.height)));
    // To the lower-left corner of the first screen.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            panel = TestSupport::windowGeometry(panelWindow);
            return panel.x == 0 && panel.y + panel.height == 1800;
        },
        5s))
        << panel.x << "," << panel.y << " " << helper->log().toStdString();

    // The menu goes; the person cancels on the panel: nothing is captured.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    TestSupport::movePointerTo({panel.x + panel.width - 30, panel.y + panel.height / 2});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Menu capture cancelled"); }, 10s))
        << helper->log().toStdString();
    EXPECT_FALSE(TestSupport::waitUntil(
        [&] {
            return !pendingCaptures().isEmpty() || helper->log().contains("Menu Capture Failed");
        },
        10s))
        << helper->log().toStdString();
}

TEST_F(CaptureProgram,
       TheScrollKeyWithoutAccessibilityEndsTheOverlayAndShowsThePromptThatSwitchesItOn) {
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    xdotool({QStringLiteral("key"), QStringLiteral("s")});
    quint32 prompt = 0;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const QByteArray out = TestSupport::runTool(
                "xdotool", {"search", "--onlyvisible", "--name", "^Enable Scrolling Capture$"});
            prompt = out.split('\n').first().trimmed().toUInt();
            return prompt != 0;
        },
        10s))
        << helper->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return helper->log().contains("Scrolling areas need accessibility: the prompt shows");
        },
        10s));
    // The overlay has gone: the screen is as it was, but for the prompt.
    const TestSupport::WindowGeometry shown = TestSupport::windowGeometry(prompt);
    const QPoint away = shown.contains(700, 1500) ? QPoint(1300, 1700) : QPoint(700, 1500);
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return grabRoot().pixel(away) == before.pixel(away); }, 10s));
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

namespace {

// A document of 800 × 6000 pixels scrolled in an 800 × 600 viewport under a fixed bar of 48,
// its rendering written where the test can read it; in root pixels.
struct DocumentScene {
    explicit DocumentScene(const QString& folder, const QStringList& more = {})
        : path(QDir(folder).filePath(QStringLiteral("doc.png"))),
          window(QStringList{QStringLiteral("--document"), QStringLiteral("800x6000"),
                             QStringLiteral("--seed"), QStringLiteral("7"),
                             QStringLiteral("--header"), QString::number(kBar),
                             QStringLiteral("--write-document"), path, QStringLiteral("--geometry"),
                             QStringLiteral("816x648+540+300")} +
                 more) {
        shown = window.waitUntilShown(10s);
        client = TestSupport::windowGeometry(window.window());
        document = QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    QPoint inDocument() const { return {client.x + 400, client.y + kBar + 300}; }
    // The viewport as the window shows it now.
    QImage viewport() const {
        return grabRoot().copy(client.x, client.y + kBar, 800, client.height - kBar);
    }

    static constexpr int kBar = 48;
    QString path;
    TestSupport::PatternWindowProcess window;
    bool shown = false;
    TestSupport::WindowGeometry client;
    QImage document;
};

// Rows of `image` from `top` on against the document, columns 0 to 799: the count of pixels
// that differ by more than 2 in a channel.
qsizetype differingFromDocument(const QImage& image, int top, const QImage& document) {
    qsizetype differing = 0;
    for (int y = 0; y < document.height(); ++y) {
        if (top + y >= image.height())
            return differing + qsizetype(document.height() - y) * document.width();
        for (int x = 0; x < document.width(); ++x) {
            const QRgb a = image.pixel(x, top + y), b = document.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differing;
        }
    }
    return differing;
}

} // namespace

TEST_F(CaptureProgram, TheScrollKeyOverAWindowTakesItsWholeDocumentByTheWheelAndScrollsItBack) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path());
    ASSERT_TRUE(doc.shown);
    ASSERT_EQ(doc.document.size(), QSize(800, 6000));
    const QImage top = doc.viewport();
    ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument()));
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    ASSERT_TRUE(onePendingCaptureWithin(60s)) << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    // The bar once on top, then the document whole: the scroll bar's strip on the right moves.
    EXPECT_EQ(image.size(), QSize(doc.client.width, DocumentScene::kBar + 6000))
        << helper->log().toStdString();
    EXPECT_EQ(QColor(image.pixel(400, DocumentScene::kBar / 2)), QColor(40, 40, 90));
    EXPECT_EQ(differingFromDocument(image, DocumentScene::kBar, doc.document), 0);
    EXPECT_EQ(capture->captureMetadata() ? capture->captureMetadata()->appName() : QString(),
              QStringLiteral("PatternWindow"));
    // The clicks the other way put the document back where it was.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return doc.viewport() == top; }, 10s));
}

TEST_F(CaptureProgram, TheScrollKeyOverAnAccessibleAreaTakesItsDocumentThroughItsScrollBar) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path());
    ASSERT_TRUE(doc.shown);
    const QImage top = doc.viewport();
    ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument() + QPoint(-20, 0)));
    // The overlay offers the scrolling area: lit, while the bar above it in the same window is
    // darkened (both away from the crosshair through the pointer).
    const QPoint inBar(doc.client.x + 200, doc.client.y + DocumentScene::kBar / 2);
    const QPoint inArea(doc.client.x + 200, doc.client.y + DocumentScene::kBar + 100);
    TestSupport::movePointerTo(doc.inDocument());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage now = grabRoot();
            return now.pixel(inArea) == before.pixel(inArea) &&
                   now.pixel(inBar) == darkened(before.pixel(inBar));
        },
        10s))
        << helper->log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    ASSERT_TRUE(onePendingCaptureWithin(60s)) << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("Scrolling capture through the accessibility interface"))
        << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    // The area without its bar: the document alone.
    EXPECT_EQ(image.size(), QSize(800, 6000)) << helper->log().toStdString();
    EXPECT_EQ(differingFromDocument(image, 0, doc.document), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return doc.viewport() == top; }, 10s));
}

// Both ways through the bars: a document wider and taller than its viewport is taken in
// columns (down, one step sideways, up, ...) that meet in the whole document.
TEST_F(CaptureProgram, TheBothWaysKeyOverAnAccessibleAreaTakesTheWholeDocumentInColumns) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path(),
                      {QStringLiteral("--document"), QStringLiteral("1200x2000"),
                       QStringLiteral("--width"), QStringLiteral("600"),
                       QStringLiteral("--geometry"), QStringLiteral("616x648+540+300")});
    ASSERT_TRUE(doc.shown);
    ASSERT_EQ(doc.document.size(), QSize(1200, 2000));
    ASSERT_LT(doc.client.width, 700);
    const auto shown = [&] {
        return grabRoot().copy(doc.client.x, doc.client.y + DocumentScene::kBar, 600, 400);
    };
    const QImage top = shown();
    ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument() + QPoint(-120, 0)));
    const QPoint inBar(doc.client.x + 200, doc.client.y + DocumentScene::kBar / 2);
    const QPoint inArea(doc.client.x + 200, doc.client.y + DocumentScene::kBar + 100);
    TestSupport::movePointerTo(doc.inDocument() + QPoint(-100, 0));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage now = grabRoot();
            return now.pixel(inArea) == before.pixel(inArea) &&
                   now.pixel(inBar) == darkened(before.pixel(inBar));
        },
        10s))
        << helper->log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(onePendingCaptureWithin(90s)) << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("Scrolling capture through the accessibility interface"))
        << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(1200, 2000)) << helper->log().toStdString();
    EXPECT_EQ(differingFromDocument(image, 0, doc.document), 0);
    // Both bars are put back where they were.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return shown() == top; }, 10s));
}

namespace {

// A long text of numbered lines, as a person's notes; its path.
QString writeNumberedLines(const QString& folder, int count) {
    const QString path = QDir(folder).filePath(QStringLiteral("long.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        for (int i = 1; i <= count; ++i)
            file.write(QStringLiteral("Line %1 of the long text\n")
                           .arg(i, 3, 10, QLatin1Char('0'))
                           .toUtf8());
    return path;
}

// The line numbers text recognition reads in a picture of those lines, in its order (which
// takes the aligned words of a few lines as columns, so runs of numbers stand together); an
// "o" or "l" read for a digit counts as the digit.
QList<int> lineNumbersIn(const QImage& image) {
    QList<int> numbers;
    const auto text = OCREngine::processImage(image);
    if (!text)
        return numbers;
    static const QRegularExpression number(QStringLiteral("\\b[0-9oOlI]{3}\\b"));
    for (auto match = number.globalMatch(text->string()); match.hasNext();) {
        QString digits = match.next().captured(0);
        digits.replace(QRegularExpression(QStringLiteral("[oO]")), QStringLiteral("0"));
        digits.replace(QRegularExpression(QStringLiteral("[lI]")), QStringLiteral("1"));
        numbers << digits.toInt();
    }
    return numbers;
}

} // namespace

// Takes a text view of `lines` numbered lines with the scroll key through its bar once the
// overlay offers its area (`outside`, a point of its window beyond the area, darkened) and
// checks that every line is in the picture once, in order, as text recognition reads it
// (which may misread a number now and then).
void CaptureProgram::takeTextViewOfNumberedLines(
    qint64 pid, int lines,
    const std::function<QPoint(const TestSupport::WindowGeometry&)>& outside) {
    QList<quint32> windows;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            windows = visibleWindowsOf(pid);
            return !windows.isEmpty();
        },
        20s));
    const TestSupport::WindowGeometry client = TestSupport::windowGeometry(windows.first());
    const QPoint inText(client.x + client.width / 2, client.y + client.height / 2);
    ASSERT_TRUE(overlayOpenedWithoutEditor(inText + QPoint(-20, 0)));
    TestSupport::movePointerTo(inText);
    const QPoint beyond = outside(client);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage now = grabRoot();
            return now.pixel(inText) == before.pixel(inText) &&
                   now.pixel(beyond) == darkened(before.pixel(beyond));
        },
        10s))
        << helper->log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    ASSERT_TRUE(onePendingCaptureWithin(120s)) << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("Scrolling capture through the accessibility interface"))
        << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    const QList<int> numbers = lineNumbersIn(image);
    std::vector<int> seen(size_t(lines) + 1, 0);
    int outOfOrder = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (numbers[i] >= 1 && numbers[i] <= lines)
            ++seen[size_t(numbers[i])];
        outOfOrder += i > 0 && numbers[i] <= numbers[i - 1];
    }
    int missing = 0, repeated = 0;
    for (int line = 1; line <= lines; ++line) {
        missing += seen[size_t(line)] == 0;
        repeated += std::max(0, seen[size_t(line)] - 1);
    }
    QStringList read;
    for (const int number : numbers)
        read << QString::number(number);
    const std::string described = QStringLiteral("%1 × %2 px, read: %3\n%4")
                                      .arg(image.width())
                                      .arg(image.height())
                                      .arg(read.join(QLatin1Char(' ')), helper->log())
                                      .toStdString();
    EXPECT_LE(missing, 6) << described;
    EXPECT_LE(repeated, 3) << described;
    EXPECT_LE(outOfOrder, 3) << described;
    // For a look at what went wrong.
    if (HasFailure() && QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR)))
        image.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/text-view-capture.png"));
}

// A Qt plain-text view, whose bar counts lines of text, not pixels.
TEST_F(CaptureProgram, TheScrollKeyOverAQtTextViewTakesEveryLineOnceInOrder) {
    QTemporaryDir folder;
    const QString text = writeNumberedLines(folder.path(), 300);
    TestSupport::PatternWindowProcess view(
        {QStringLiteral("--text"), text, QStringLiteral("--header"), QStringLiteral("48"),
         QStringLiteral("--geometry"), QStringLiteral("800x700+400+200")});
    ASSERT_TRUE(view.waitUntilShown(10s));
    takeTextViewOfNumberedLines(view.pid(), 300, [](const TestSupport::WindowGeometry& client) {
        return QPoint(client.x + 200, client.y + 24);
    });
}

// GTK's text view (zenity's), whose bar counts pixels and whose pictures come with the
// overlay scroll bar drawn over the text. On a loaded desktop its bar is read now and then at
// its end after a step that moved the text by one step.
TEST_F(CaptureProgram, TheScrollKeyOverAGtkTextViewTakesEveryLineOnceInOrder) {
    QTemporaryDir folder;
    const QString text = writeNumberedLines(folder.path(), 300);
    // A large monospaced font, read back reliably.
    const QString css = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/gtk-3.0/gtk.css");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(css).path()));
    {
        QFile file(css);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("textview { font-family: \"DejaVu Sans Mono\"; font-size: 20px; }\n");
    }
    QProcess zenity;
    zenity.start(QStringLiteral("zenity"),
                 {QStringLiteral("--text-info"), QStringLiteral("--filename=") + text,
                  QStringLiteral("--width=700"), QStringLiteral("--height=600")});
    ASSERT_TRUE(zenity.waitForStarted(10000));
    takeTextViewOfNumberedLines(zenity.processId(), 300,
                                [](const TestSupport::WindowGeometry& client) {
                                    return QPoint(client.x + 20, client.y + client.height - 12);
                                });
    ::kill(pid_t(zenity.processId()), SIGTERM);
    zenity.waitForFinished(10000);
}

// With the editor running, the scrolling capture opens there as a project of the whole picture.
TEST_F(CaptureProgram, WithTheEditorRunningAScrollingCaptureOpensAsADocumentOfTheWholePicture) {
    QuorbitDocument::registerAll();
    setShared(QStringLiteral("editAfterCapture"), true);
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir(autosave).removeRecursively();
    QTemporaryDir folder;
    DocumentScene doc(folder.path());
    ASSERT_TRUE(doc.shown);
    EditorProcess editor({});
    const quint32 window = editorWindowOnTheSecondMonitor(editor);
    ASSERT_NE(window, 0u) << "the editor's window";
    before = grabWithPointerAt(doc.inDocument());
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    const std::shared_ptr<ImageDocument> document = projectOfTheCaptureWithin(autosave, 60s);
    ASSERT_TRUE(document);
    const QImage image =
        document->backgroundImageRep()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(doc.client.width, DocumentScene::kBar + 6000));
    EXPECT_EQ(differingFromDocument(image, DocumentScene::kBar, doc.document), 0);
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return !visibleWindowsOf(editor.pid()).isEmpty(); }, 5s));
}

// A browser takes no scripts here: its window, told by its class, scrolls by the wheel even
// where its tree offers bars that take values.
TEST_F(CaptureProgram, TheScrollKeyOverABrowsersAccessibleAreaScrollsItByTheWheel) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path(), {QStringLiteral("--class"), QStringLiteral("firefox")});
    ASSERT_TRUE(doc.shown);
    EXPECT_TRUE(TestSupport::runTool("xdotool", {"search", "--class", "^firefox$"})
                    .contains(QByteArray::number(doc.window.window())));
    const QImage top = doc.viewport();
    ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument() + QPoint(-20, 0)));
    const QPoint inBar(doc.client.x + 200, doc.client.y + DocumentScene::kBar / 2);
    TestSupport::movePointerTo(doc.inDocument());
    // The area is offered (the bar above it darkened), as for any accessible program.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return grabRoot().pixel(inBar) == darkened(before.pixel(inBar)); }, 10s))
        << helper->log().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    ASSERT_TRUE(onePendingCaptureWithin(60s)) << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("Scrolling capture of a browser by the wheel"))
        << helper->log().toStdString();
    EXPECT_FALSE(helper->log().contains("through the accessibility interface"));
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(800, 6000)) << helper->log().toStdString();
    EXPECT_EQ(differingFromDocument(image, 0, doc.document), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return doc.viewport() == top; }, 10s));
}

// A browser's page wider and taller than its window, taken both ways by the wheel: columns
// down, right, up, ... joined into the whole page, both bars put back. Firefox's tree tells
// both bars, so "x" starts it; Chromium's tells nothing, so only the combined button does.
TEST_F(CaptureProgram, BothWaysOverABrowsersPageTakesItsWholeWideAndTallDocumentByTheWheel) {
    struct Case {
        const char* windowClass;
        bool byButton;
    };
    for (const Case& c : {Case{"firefox", false}, Case{"Chromium", true}}) {
        SCOPED_TRACE(c.windowClass);
        QTemporaryDir folder;
        DocumentScene doc(folder.path(),
                          {QStringLiteral("--document"), QStringLiteral("1200x2000"),
                           QStringLiteral("--width"), QStringLiteral("600"),
                           QStringLiteral("--geometry"), QStringLiteral("616x648+540+300"),
                           QStringLiteral("--class"), QString::fromLatin1(c.windowClass)});
        ASSERT_TRUE(doc.shown);
        ASSERT_EQ(doc.document.size(), QSize(1200, 2000));
        const auto shown = [&] {
            return grabRoot().copy(doc.client.x, doc.client.y + DocumentScene::kBar, 600, 400);
        };
        const QImage top = shown();
        ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument() + QPoint(-120, 0)));
        const QPoint inBar(doc.client.x + 200, doc.client.y + DocumentScene::kBar / 2);
        const QPoint inArea(doc.client.x + 200, doc.client.y + DocumentScene::kBar + 100);
        TestSupport::movePointerTo(doc.inDocument() + QPoint(-100, 0));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                const QImage now = grabRoot();
                return now.pixel(inArea) == before.pixel(inArea) &&
                       now.pixel(inBar) == darkened(before.pixel(inBar));
            },
            10s))
            << helper->log().toStdString();
        if (c.byButton) {
            // "x" is no way in here: it starts nothing, and the button still does.
            xdotool({QStringLiteral("key"), QStringLiteral("x")});
            EXPECT_FALSE(TestSupport::waitUntil(
                [&] { return helper->log().contains("Scrolling capture of window"); }, 2s));
            // The combined button sits in the area's lower right corner.
            TestSupport::movePointerTo(
                {doc.client.x + doc.client.width - 40, doc.client.y + doc.client.height - 40});
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
        } else {
            xdotool({QStringLiteral("key"), QStringLiteral("x")});
        }
        ASSERT_TRUE(onePendingCaptureWithin(120s)) << helper->log().toStdString();
        EXPECT_TRUE(helper->log().contains("Scrolling capture of a browser by the wheel"))
            << helper->log().toStdString();
        Platform::Error error;
        const auto capture = firstPendingCapture(&error);
        ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
        const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(image.size(), QSize(1200, 2000)) << helper->log().toStdString();
        EXPECT_EQ(differingFromDocument(image, 0, doc.document), 0);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return shown() == top; }, 10s));
        if (::testing::Test::HasFailure())
            return;
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    }
}

namespace {

// The progress window of a running scrolling capture; 0 until it shows.
quint32 scrollingProgressWindow() {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--onlyvisible", "--name", "^Scrolling Capture$"});
    return out.split('\n').first().trimmed().toUInt();
}

} // namespace

// While the window scrolls, the shields take the clicks meant for other windows; Escape ends
// the capture with no file and no alert, and the document goes back to where it was.
TEST_F(CaptureProgram, DuringAScrollingCaptureClicksElsewhereGoNowhereAndEscapeCancelsIt) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path());
    ASSERT_TRUE(doc.shown);
    TestSupport::PatternWindowProcess other{{QStringLiteral("--clicks"),
                                             QStringLiteral("--geometry"),
                                             QStringLiteral("200x150+100+1200")}};
    ASSERT_TRUE(other.waitUntilShown());
    const QImage top = doc.viewport();
    ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument()));
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    ASSERT_TRUE(TestSupport::waitUntil([] { return scrollingProgressWindow() != 0; }, 20s))
        << helper->log().toStdString();
    // A click on the other window lands on its shield. The pointer comes back by itself.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("1275"),
             QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Scrolling capture cancelled"); }, 30s))
        << helper->log().toStdString();
    EXPECT_FALSE(other.output().contains("click")) << other.output().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([] { return scrollingProgressWindow() == 0; }, 10s));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return doc.viewport() == top; }, 10s));
    EXPECT_TRUE(pendingCaptures().isEmpty());
    EXPECT_FALSE(helper->log().contains("Capture failed")) << helper->log().toStdString();
    // The other window takes clicks again once the shields have gone.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("1275"),
             QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return other.output().contains("click"); }, 10s));
}

// A window whose content does not move under the wheel: the alert says so and nothing is
// written.
TEST_F(CaptureProgram, TheScrollKeyOverAWindowThatDoesNotScrollSaysSoAndWritesNothing) {
    ASSERT_TRUE(overlayOpenedWithoutEditor({260, 210}));
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return helper->log().contains("Capture failed"); }, 30s))
        << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("Capture failed: Scrolling Capture Failed Unable to capture "
                                       "full scrollable area. Try capturing the area "
                                       "using the Panoramic Scrolling Capture preset."))
        << helper->log().toStdString();
    EXPECT_TRUE(pendingCaptures().isEmpty());
}

// Stop keeps what was taken: a capture of the document's top part, shorter than the whole. The
// document is long enough that, however loaded the machine, the click lands while it scrolls.
TEST_F(CaptureProgram, StopInTheProgressWindowGivesTheDocumentsTopAsFarAsItWasScrolled) {
    QTemporaryDir folder;
    constexpr int kLength = 24000;
    DocumentScene doc(folder.path(),
                      {QStringLiteral("--document"), QStringLiteral("800x%1").arg(kLength)});
    ASSERT_TRUE(doc.shown);
    ASSERT_TRUE(overlayOpenedWithoutEditor(doc.inDocument()));
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    quint32 progress = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (progress = scrollingProgressWindow()) != 0; }, 20s))
        << helper->log().toStdString();
    // Stopped once the document has moved at least one step (on a loaded machine the first
    // step may come well after the progress window): the top rows of the viewport change.
    const QImage top = doc.viewport().copy(0, 0, 800, 80);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return doc.viewport().copy(0, 0, 800, 80) != top; }, 30s))
        << helper->log().toStdString();
    // Stop sits right of the window's middle in the row of buttons at its bottom.
    const TestSupport::WindowGeometry shown = TestSupport::windowGeometry(progress);
    xdotool({QStringLiteral("mousemove"), QString::number(shown.x + shown.width / 2 + 40),
             QString::number(shown.y + shown.height - 29), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(onePendingCaptureWithin(60s)) << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("Scrolling capture: stop asked"))
        << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(image.height(), doc.client.height);
    EXPECT_LT(image.height(), DocumentScene::kBar + kLength);
    // What it has is the document from its top.
    const int rows = image.height() - DocumentScene::kBar;
    EXPECT_EQ(differingFromDocument(image, DocumentScene::kBar, doc.document.copy(0, 0, 800, rows)),
              0);
}

namespace {

// A visible window of the given title; 0 until it shows.
quint32 windowNamed(const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--onlyvisible", "--name", QStringLiteral("^%1$").arg(title)});
    return out.split('\n').first().trimmed().toUInt();
}

// A panoramic preset on Ctrl+Shift+5 over the document: the helper started, the keys pressed
// until the overlay shows, the rectangle dragged inside the viewport and the HUD shown
// beside it; `rect` in root pixels.
class PanoramicProgram : public CaptureProgram {
protected:
    ::testing::AssertionResult hudShownOver(const DocumentScene& doc, const QRect& rect) {
        CaptureProfiles::registerAll();
        savePresetOnCtrlShift5([](CaptureProfile& preset) {
            preset.profileName = QStringLiteral("Panoramic Scrolling");
            preset.setSelectionTask(
                SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Panoramic));
            preset.previewInEditor = false;
        });
        setShared(QStringLiteral("editAfterCapture"), false);
        helper.emplace();
        if (!helper->started)
            return ::testing::AssertionFailure() << helper->log().toStdString();
        before = grabWithPointerAt(doc.inDocument());
        if (!openOverlay("ctrl+shift+5", before, QPoint(200, 1500)))
            return ::testing::AssertionFailure() << "no overlay: " << helper->log().toStdString();
        TestSupport::dragAcross(rect.topLeft(),
                                rect.topLeft() + QPoint(rect.width(), rect.height()));
        if (!TestSupport::waitUntil(
                [&] { return (hud = windowNamed(QStringLiteral("Panoramic Capture"))) != 0; }, 20s))
            return ::testing::AssertionFailure() << "no HUD: " << helper->log().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The HUD's Start/Stop button, at its left.
    void pressStartStop() {
        const TestSupport::WindowGeometry shown = TestSupport::windowGeometry(hud);
        xdotool({QStringLiteral("mousemove"), QString::number(shown.x + 52),
                 QString::number(shown.y + 32), QStringLiteral("click"), QStringLiteral("1")});
    }

    // Wheel clicks down over the document at a person's pace: each once the live preview has
    // taken the last one in.
    bool scrollByHand(const DocumentScene& doc, int clicks) {
        quint32 preview = 0;
        if (!TestSupport::waitUntil(
                [&] { return (preview = windowNamed(QStringLiteral("Panoramic Preview"))) != 0; },
                20s))
            return false;
        const TestSupport::WindowGeometry at = TestSupport::windowGeometry(preview);
        const auto shown = [&] { return grabRoot().copy(at.x, at.y, at.width, at.height); };
        // The first frame in the preview before the first click.
        if (!TestSupport::waitUntil(
                [&] { return QColor(shown().pixel(20, 20)) != QColor(Qt::black); }, 20s))
            return false;
        TestSupport::movePointerTo(doc.inDocument());
        for (int i = 0; i < clicks; ++i) {
            const QImage last = shown();
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
            if (!TestSupport::waitUntil([&] { return shown() != last; }, 20s))
                return false;
        }
        return true;
    }

    quint32 hud = 0;
};

// The document's rows [top, top + height) and columns [left, left + width) against `image`:
// the count of pixels that differ by more than 2 in a channel.
qsizetype differingFromDocumentPart(const QImage& image, const QImage& document, QPoint origin) {
    qsizetype differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = document.pixel(origin.x() + x, origin.y() + y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differing;
        }
    return differing;
}

} // namespace

// The person drags a rectangle over the document, presses Start, scrolls it by hand and
// presses Stop: one capture of the document over the scrolled rows, nothing of the HUD in it.
TEST_F(PanoramicProgram, APanoramicPresetTakesTheRectangleAsThePersonScrollsIt) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path());
    ASSERT_TRUE(doc.shown);
    const QPoint inViewport(100, 100);
    const QRect rect(doc.client.x + inViewport.x(),
                     doc.client.y + DocumentScene::kBar + inViewport.y(), 400, 300);
    ASSERT_TRUE(hudShownOver(doc, rect));
    pressStartStop();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Panoramic capture started"); }, 20s))
        << helper->log().toStdString();
    // Nothing of the HUD or its preview lies over the rectangle.
    const TestSupport::WindowGeometry placed = TestSupport::windowGeometry(hud);
    EXPECT_FALSE(QRect(placed.x, placed.y, placed.width, placed.height).intersects(rect));
    ASSERT_TRUE(scrollByHand(doc, 10)) << helper->log().toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grabRoot()
        .copy(doc.client.x - 20, doc.client.y - 20, 900, 900)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/panoramic-hud.png"));
    pressStartStop();
    ASSERT_TRUE(onePendingCaptureWithin(60s)) << helper->log().toStdString();
    Platform::Error error;
    const auto capture = firstPendingCapture(&error);
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    image.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/panoramic-capture.png"));
    EXPECT_EQ(image.width(), rect.width());
    EXPECT_GT(image.height(), rect.height() + 200) << helper->log().toStdString();
    EXPECT_EQ(capture->scale(), 1);
    EXPECT_EQ(capture->frameRect(),
              QRectF(rect.x(), 1800 - rect.y() - rect.height(), rect.width(), rect.height()))
        << helper->log().toStdString();
    // The document from the rectangle's top row on, as far as it was scrolled.
    EXPECT_EQ(differingFromDocumentPart(image, doc.document, inViewport), 0);
    EXPECT_EQ(capture->captureMetadata() ? capture->captureMetadata()->appName() : QString(),
              QStringLiteral("PatternWindow"));
    EXPECT_TRUE(TestSupport::waitUntil(
        [] { return windowNamed(QStringLiteral("Panoramic Capture")) == 0; }, 10s));
}

// Cancel in the progress window while the frames are stitched: nothing is written.
TEST_F(PanoramicProgram, CancelInTheProgressWindowLeavesNoCapture) {
    QTemporaryDir folder;
    DocumentScene doc(folder.path());
    ASSERT_TRUE(doc.shown);
    const QRect rect(doc.client.x, doc.client.y + DocumentScene::kBar, 800, 552);
    ASSERT_TRUE(hudShownOver(doc, rect));
    pressStartStop();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Panoramic capture started"); }, 20s))
        << helper->log().toStdString();
    ASSERT_TRUE(scrollByHand(doc, 40)) << helper->log().toStdString();
    pressStartStop();
    quint32 progress = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (progress = windowNamed(QStringLiteral("Vistrel"))) != 0; }, 20s))
        << helper->log().toStdString();
    const TestSupport::WindowGeometry shown = TestSupport::windowGeometry(progress);
    xdotool({QStringLiteral("mousemove"), QString::number(shown.x + 220),
             QString::number(shown.y + 79), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("Panoramic capture cancelled"); }, 60s))
        << helper->log().toStdString();
    EXPECT_TRUE(helper->log().contains("cancel asked while stitching"))
        << helper->log().toStdString();
    EXPECT_TRUE(
        TestSupport::waitUntil([] { return windowNamed(QStringLiteral("Vistrel")) == 0; }, 10s));
    EXPECT_TRUE(pendingCaptures().isEmpty());
    EXPECT_FALSE(helper->log().contains("Capture failed")) << helper->log().toStdString();
}

namespace {

qint64 scriptExecutorOwner() {
    return ownerPid("com.korvane.vistrel.AppleScriptExecutor");
}

} // namespace

// The helper starts the script executor and links to it; an executor that ends is started
// again at the next capture, and the helper ends it when it quits.
TEST_F(CaptureProgram, TheHelperKeepsItsScriptExecutorRunningAndEndsItAtQuit) {
    ASSERT_TRUE(overlayOpenedWithoutEditor({480, 330}));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    qint64 first = 0;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (first = scriptExecutorOwner()) > 0; }, 10s))
        << helper->log().toStdString();
    // The executor of the helper this test started, by its id.
    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().contains("The script executor ended; its link is dropped"); },
        10s))
        << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([] { return scriptExecutorOwner() == 0; }, 10s));
    ASSERT_TRUE(openOverlay("super+shift+s", before));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    qint64 second = 0;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return (second = scriptExecutorOwner()) > 0; }, 10s))
        << helper->log().toStdString();
    EXPECT_NE(second, first);
    ASSERT_TRUE(helper->terminate());
    EXPECT_TRUE(TestSupport::waitUntil([] { return scriptExecutorOwner() == 0; }, 10s));
}
