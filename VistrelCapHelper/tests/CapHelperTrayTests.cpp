// The helper's tray item as a person meets it: the built helper under the test desktop with a
// tray host (the X tray, or a panel on the session bus), each case on a desktop and session bus
// of its own.
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/ServerNames.h"

#include "TestSupport/MenuReading.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Geometry = TestSupport::WindowGeometry;

Geometry geometryOf(quint32 window) {
    return TestSupport::windowGeometry(window);
}

QList<quint32> windowsOf(qint64 pid, bool visibleOnly) {
    // Every criterion must hold (xdotool's default is any).
    QStringList arguments{"search", "--all"};
    if (visibleOnly)
        arguments << "--onlyvisible";
    arguments << "--pid" << QString::number(pid) << "--name"
              << "";
    QList<quint32> ids;
    for (const QByteArray& line : TestSupport::runTool("xdotool", arguments).split('\n'))
        if (!line.trimmed().isEmpty())
            ids << line.trimmed().toUInt();
    return ids;
}

// The helper's test build, kept running without an editor, counted as started once its
// status item shows.
class Helper : public CaptureHelperProcess {
public:
    explicit Helper(const QStringList& arguments)
        : CaptureHelperProcess(
              {.program = testBuildPath(), .arguments = arguments, .ready = Ready::StatusItem}) {}
    // The helper's mapped windows larger than the tray item.
    QList<Geometry> shownWindows() {
        QList<Geometry> shown;
        for (quint32 window : windowsOf(pid(), true)) {
            const Geometry g = geometryOf(window);
            if (g.mapped && (g.width > 32 || g.height > 32))
                shown << g;
        }
        return shown;
    }
};

// The capture window among the helper's windows (the only one 240 pixels high); empty when
// it is not shown.
Geometry captureStrip(Helper& helper) {
    for (const Geometry& g : helper.shownWindows())
        if (g.height == 240)
            return g;
    return {};
}

// Escape closes the panel once the window manager has given it the keyboard; on a loaded
// machine that may come after the first press.
bool escapeCloses(const std::function<bool()>& closed) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        TestSupport::runTool("xdotool", {"key", "Escape"});
        if (TestSupport::waitUntil(closed, std::chrono::seconds(1)))
            return true;
    }
    return false;
}

void clickAt(int x, int y, int button = 1) {
    TestSupport::runTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    TestSupport::runTool("xdotool", {"click", QString::number(button)});
}

// The screen as its pixels are now.
QImage grabScreen() {
    const QStringList size =
        QString::fromLocal8Bit(TestSupport::runTool("xdotool", {"getdisplaygeometry"}))
            .simplified()
            .split(QLatin1Char(' '));
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    grabber.setSharedMemoryAllowed(false);
    return grabber.grab(QRect(0, 0, size.value(0).toInt(), size.value(1).toInt()))
        .convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels inside `area` that differ between two pictures of the screen.
double changedShare(const QImage& before, const QImage& after, const Geometry& area) {
    int changed = 0, all = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (!before.rect().contains(x, y))
                continue;
            ++all;
            changed += before.pixel(x, y) != after.pixel(x, y);
        }
    return all ? double(changed) / all : 0;
}

// Settings for helpers that make real recordings: no countdown, and the finished movie left
// pending rather than opened in an editor.
void prepareRealRecordings() {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(false, QLatin1String(keySharedPref_ShowVideoCountdown));
    shared.setBool(false, QStringLiteral("editAfterCapture"));
    ASSERT_TRUE(shared.synchronize());
}

// A real recording as a person starts one: the video key until the overlay darkens `window`,
// a drag inside it, and Record in the panel beside the selection.
::testing::AssertionResult startRealRecording(Helper& helper, const Geometry& window) {
    // The desktop's own colour, away from the pattern and from the overlay's key legend.
    const QPoint probe(1500, 900);
    TestSupport::movePointerTo({window.x + 10, window.y + 10});
    const QRgb before = grabScreen().pixel(probe);
    // Pressed again until the helper took the key (a grab may come after the first press),
    // then the overlay is waited for.
    const int asked = helper.log().count("Capture asked for type 2");
    for (int attempt = 0; attempt < 10 && helper.log().count("Capture asked for type 2") == asked;
         ++attempt) {
        TestSupport::runTool("xdotool", {"key", "super+shift+v"});
        helper.waitForLog("Capture asked for type 2", asked + 1, 1s);
    }
    const bool darkened = TestSupport::waitUntil(
        [&] { return qGray(grabScreen().pixel(probe)) < qGray(before) - 8; }, 20s);
    if (!darkened)
        return ::testing::AssertionFailure() << "no overlay\n" << helper.log().toStdString();
    const QPoint from(window.x + 20, window.y + 40), to(window.x + 220, window.y + 190);
    TestSupport::runTool(
        "xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                    "1", "mousemove", QString::number(to.x() - 50), QString::number(to.y() - 50),
                    "mousemove", QString::number(to.x()), QString::number(to.y())});
    TestSupport::waitUntil([&] { return TestSupport::pointerLocation() == to; }, 10s);
    TestSupport::runTool("xdotool", {"mouseup", "1"});
    const QSize size = VideoSelectionViewController::kPanelSize;
    Geometry panel;
    TestSupport::waitUntil(
        [&] {
            for (const Geometry& g : helper.shownWindows())
                if (g.width == size.width() && g.height == size.height())
                    panel = g;
            return panel.width > 0;
        },
        10s);
    if (panel.width == 0)
        return ::testing::AssertionFailure() << "no panel\n" << helper.log().toStdString();
    const QPoint record =
        QPoint(panel.x, panel.y) + VideoSelectionViewController::kRecordFrame.center();
    clickAt(record.x(), record.y());
    TestSupport::movePointerTo({window.x + window.width + 100, window.y + 10});
    if (!helper.waitForLog("Recording started", 1, 30s))
        return ::testing::AssertionFailure() << "not recording\n" << helper.log().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HelperTray, AClickOnTheIconOpensThePresetPopoverAndAClickElsewhereClosesIt) {
    TestSupport::PatternWindowProcess other({"--geometry", "300x200+50+50"});
    ASSERT_TRUE(other.waitUntilShown());
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    EXPECT_TRUE(helper.shownWindows().isEmpty());

    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    QList<Geometry> shown;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !(shown = helper.shownWindows()).isEmpty(); }, 3s));
    const Geometry popover = shown.first();
    // Next to the item, and wholly on the screen above the tray at the bottom.
    EXPECT_LE(popover.y + popover.height, icon.y + 1);
    EXPECT_LT(std::abs(popover.x + popover.width / 2 - (icon.x + icon.width / 2)), popover.width);

    // An ordinary window titled as the panel, closed when another program's window is
    // clicked and becomes active.
    const QList<QByteArray> titled =
        TestSupport::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Vistrel Capture$"})
            .split('\n');
    EXPECT_FALSE(titled.value(0).trimmed().isEmpty());
    clickAt(200, 150);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));

    // Opened again, a click on the item itself closes it rather than opening it anew.
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open", 2));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !helper.shownWindows().isEmpty(); }, 3s));
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));
    EXPECT_EQ(helper.log().count("The preset pop-over is open"), 2);
}

TEST(HelperTray, ALeftOrARightClickShowsThePopoverInTheScreensPixelsBesideTheIcon) {
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    const QImage before = grabScreen();
    int opened = 0;
    for (int button : {1, 3}) {
        SCOPED_TRACE(button);
        clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2, button);
        ASSERT_TRUE(helper.waitForLog("The preset pop-over is open", ++opened))
            << helper.log().toStdString();
        QList<Geometry> shown;
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return !(shown = helper.shownWindows()).isEmpty(); }, 3s))
            << helper.log().toStdString();
        const Geometry popover = shown.first();
        // Drawn on the screen, not only mapped: what was there before is covered.
        double share = 0;
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return (share = changedShare(before, grabScreen(), popover)) > 0.5; }, 3s))
            << "only " << share * 100 << "% of the pop-over's place shows it";
        EXPECT_LT(std::abs(popover.x + popover.width / 2 - (icon.x + icon.width / 2)),
                  popover.width);
        EXPECT_LE(popover.y + popover.height, icon.y + 1);
        ASSERT_TRUE(escapeCloses([&] { return helper.shownWindows().isEmpty(); }));
    }
}

TEST(HelperTray, EscapeOrTheTraysStopEndsACountdownAndNothingIsCaptured) {
    // A countdown long enough that only a way out ends it within the test.
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(30, QStringLiteral("delayCaptureTime"));
    ASSERT_TRUE(shared.synchronize());
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    QDir(pending).removeRecursively();
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    // The menu key counts down with its panel on the screen.
    const auto startCountdown = [&](int count) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (helper.log().count("Menu capture in 30 seconds") >= count)
                break;
            TestSupport::runTool("xdotool", {"key", "super+shift+e"});
            helper.waitForLog("Menu capture in 30 seconds", count, 3s);
        }
        return helper.log().count("Menu capture in 30 seconds") == count &&
               TestSupport::waitUntil([&] { return helper.shownWindows().size() == 1; }, 5s);
    };

    ASSERT_TRUE(startCountdown(1)) << helper.log().toStdString();
    const Geometry panel = helper.shownWindows().first();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(helper.waitForLog("The countdown was stopped")) << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));

    // The helper is idle again: the next start counts down, and the tray item offers the stop.
    // The item is clicked again where the tray now shows it while neither the pop-over nor its
    // line in the log has come: once, in a whole suite at load 54, a click on the place read
    // at the start opened nothing during the whole countdown.
    ASSERT_TRUE(startCountdown(2)) << helper.log().toStdString();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (helper.log().contains("The preset pop-over is open") ||
            helper.shownWindows().size() > 1)
            break;
        const Geometry now = helper.trayIcon();
        clickAt(now.x + now.width / 2, now.y + now.height / 2);
        helper.waitForLog("The preset pop-over is open", 1, 8s);
    }
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    Geometry popover;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const Geometry& g : helper.shownWindows())
                if (g.x != panel.x || g.y != panel.y) {
                    popover = g;
                    return true;
                }
            return false;
        },
        3s));
    // Its one button, below its title.
    clickAt(popover.x + popover.width / 2, popover.y + popover.height * 3 / 4);
    ASSERT_TRUE(helper.waitForLog("The pop-over stops the countdown"))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.waitForLog("The countdown was stopped", 2)) << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));

    // Idle, the pop-over lists the presets again; no capture was made or tried.
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open", 2));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !helper.shownWindows().isEmpty(); }, 3s));
    EXPECT_TRUE(escapeCloses([&] { return helper.shownWindows().isEmpty(); }));
    EXPECT_FALSE(helper.log().contains("Menu Capture Failed")) << helper.log().toStdString();
    EXPECT_FALSE(helper.log().contains("A capture is in progress")) << helper.log().toStdString();
    EXPECT_TRUE(QDir(pending).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST(HelperTray, APlainDelayCountsDownInTheLowerRightCornerWhereItsOwnStopEndsIt) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(true, QStringLiteral("useDelayCapture"));
    shared.setObject(30, QStringLiteral("delayCaptureTime"));
    // The image capture's key: Super+Shift+S.
    shared.setInteger(4608, QStringLiteral("imageHotkeyFlag"));
    shared.setInteger(1, QStringLiteral("imageHotkeyCode"));
    ASSERT_TRUE(shared.synchronize());
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    QDir(pending).removeRecursively();
    Helper helper({});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const QString started = QStringLiteral("Capture asked for type 1 with selection type 1");
    for (int attempt = 0; attempt < 5 && !helper.log().contains(started); ++attempt) {
        TestSupport::runTool("xdotool", {"key", "super+shift+s"});
        helper.waitForLog(started, 1, 3s);
    }
    ASSERT_TRUE(helper.log().contains(started)) << helper.log().toStdString();

    // The window shows in the first screen's lower right corner, 10 pixels in from its edges.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().size() == 1; }, 5s))
        << helper.log().toStdString();
    const Geometry window = helper.shownWindows().first();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(window.x + window.width, area.right() + 1 - 10, 2);
    EXPECT_NEAR(window.y + window.height, area.bottom() + 1 - 10, 2);
    // The seconds count down: the window's picture changes where it stands.
    const QRect box(window.x, window.y, window.width, window.height);
    const QImage first = grabScreen().copy(box);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return grabScreen().copy(box) != first; }, 3s));
    EXPECT_EQ(helper.shownWindows().size(), 1);

    // Its button, below the seconds, ends the countdown: the window goes, nothing is captured.
    clickAt(window.x + window.width / 2, window.y + window.height - 22);
    ASSERT_TRUE(helper.waitForLog("The countdown window stops the countdown"))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.waitForLog("The countdown was stopped")) << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));
    EXPECT_FALSE(helper.log().contains("A capture is in progress")) << helper.log().toStdString();
    EXPECT_TRUE(QDir(pending).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// Every "captureDelayKey" of the dumped current presets whose "captureTypeKey" is `type`.
QList<double> currentDelaysOfType(qint32 type) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vistrel-archive-dump"),
        {URLVistrelDirectories::vistrelCaptureProfilesURL() + QLatin1Char('/') +
         QString::fromLatin1(CaptureProfileArchiver::kCurrentFileName)},
        &ok);
    QList<double> delays;
    std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& value) {
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            if (object.contains("captureDelayKey") && object.value("captureType").toInt(-1) == type)
                delays << object.value("captureDelayKey").toDouble();
            for (const QJsonValue& member : object)
                walk(member);
        } else if (value.isArray()) {
            for (const QJsonValue& member : value.toArray())
                walk(member);
        }
    };
    if (ok)
        walk(QJsonDocument::fromJson(json).object());
    return delays;
}

TEST(HelperTray, TheImageTabsDelaySetInThePopoverIsWhatItsCaptureWaits) {
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    QDir(pending).removeRecursively();
    {
        // The stored Image preset keeps the capture out of the editor, which this desktop lacks.
        QTemporaryDir own;
        Platform::UserDefaults ownDefaults(own.filePath("own.plist"));
        const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
        CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                        folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                        ownDefaults);
        auto image = archiver.currentCaptureProfileForType(CaptureProfile::Image);
        image->previewInEditor = false;
        image->captureDelay = 0;
        archiver.archiveCurrentCaptureProfile(*image);
        archiver.waitForPendingWrites();
    }
    // The overlay darkens everything but the window under the pointer: the pointer rests on
    // one window while the white quarter of the other shows the darkening.
    TestSupport::PatternWindowProcess hovered({"--geometry", "300x200+200+100"});
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x200+200+500"});
    ASSERT_TRUE(hovered.waitUntilShown());
    ASSERT_TRUE(pattern.waitUntilShown());
    const QPoint probe(200 + 225, 500 + 150);
    const QRgb before = grabScreen().pixel(probe);
    Helper helper({"--devices", "microphone,camera"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();

    // The Image tab, its delay button, 2 seconds typed and the pop-over closed.
    for (int attempt = 0;
         attempt < 5 && !helper.log().contains("The capture tabs show capture type 1"); ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+i"});
        helper.waitForLog("The capture tabs show capture type 1", 1, 2s);
    }
    ASSERT_TRUE(helper.log().contains("The capture tabs show capture type 1"))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "alt+t"});
    ASSERT_TRUE(helper.waitForLog("The delay pop-over is open")) << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"type", "2"});
    EXPECT_TRUE(
        TestSupport::waitUntil([] { return currentDelaysOfType(1) == QList<double>{2}; }, 5s))
        << currentDelaysOfType(1).size();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(helper.waitForLog("The delay pop-over closes")) << helper.log().toStdString();
    const QString ownPreferences = CaptureHelperProcess::ownPreferencesPath();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return Platform::UserDefaults(ownPreferences)
                       .integerForKey(QString::fromLatin1(
                           CaptureProfileArchiver::kCurrentCaptureTypeKey)) == 1;
        },
        5s));

    // Capture: the overlay darkens the screen no sooner than the delay, and a drag is a capture.
    TestSupport::movePointerTo({260, 160});
    QElapsedTimer sinceCapture;
    sinceCapture.start();
    TestSupport::runTool("xdotool", {"key", "alt+c"});
    ASSERT_TRUE(helper.waitForLog("The capture tabs start a capture of type 1 with a delay of 2 s"))
        << helper.log().toStdString();
    const auto overlayShown = [&] {
        const QRgb now = grabScreen().pixel(probe);
        return qGray(now) < qGray(before) - 8;
    };
    ASSERT_TRUE(TestSupport::waitUntil(overlayShown, 15s))
        << std::hex << before << " now " << grabScreen().pixel(probe) << std::dec << " windows " <<
        [&] {
            QString shown;
            for (const Geometry& g : helper.shownWindows())
                shown +=
                    QStringLiteral("%1x%2+%3+%4 ").arg(g.width).arg(g.height).arg(g.x).arg(g.y);
            return shown.toStdString();
        }()
        << " pointer " << TestSupport::pointerLocation().x() << ","
        << TestSupport::pointerLocation().y() << "\n"
        << helper.log().toStdString();
    EXPECT_GE(sinceCapture.elapsed(), 2000);
    TestSupport::runTool("xdotool", {"mousemove", "100", "100", "mousedown", "1", "mousemove",
                                     "200", "180", "mousemove", "300", "250"});
    TestSupport::waitUntil([] { return TestSupport::pointerLocation() == QPoint(300, 250); }, 5s);
    TestSupport::runTool("xdotool", {"mouseup", "1"});
    EXPECT_TRUE(helper.waitForLog("Capture written to", 1, 20s)) << helper.log().toStdString();
    EXPECT_EQ(QDir(pending).entryList({"*.vistrelimagecapture"}, QDir::Files).size(), 1);
}

TEST(HelperTray, TheVideoTabsMicrophonePaneListsTheMicrophoneAndItsSwitchMutesTheSharedChoice) {
    const QString sharedFile = VistrelSharedUserDefaults::filePathForGroup(
        VistrelSharedUserDefaults::defaultGroupIdentifier());
    {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setBool(false, QStringLiteral("muteAudio"));
        ASSERT_TRUE(shared.synchronize());
    }
    Helper helper({"--devices", "microphone,camera"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    for (int attempt = 0;
         attempt < 5 && !helper.log().contains("The capture tabs show capture type 2"); ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+v"});
        helper.waitForLog("The capture tabs show capture type 2", 1, 2s);
    }
    ASSERT_TRUE(helper.log().contains("The capture tabs show capture type 2"))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "alt+m"});
    ASSERT_TRUE(helper.waitForLog("The microphonePopover pop-over is open"))
        << helper.log().toStdString();
    // The pane lists the devices once the helper has read them, which may come after it opened.
    EXPECT_TRUE(helper.waitForLog("The microphone pane lists Test Microphone"))
        << helper.log().toStdString();
    // The pane's switch has the focus: Space turns the microphone off.
    TestSupport::runTool("xdotool", {"key", "space"});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return Platform::UserDefaults(sharedFile).boolForKey(QStringLiteral("muteAudio")); },
        5s))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(helper.waitForLog("The CaptureProfileMicrophoneViewController closes"))
        << helper.log().toStdString();
    // Closing stored the Video preset with the microphone off.
    EXPECT_TRUE(TestSupport::waitUntil(
        [] {
            const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
            QTemporaryDir own;
            Platform::UserDefaults ownDefaults(own.filePath("own.plist"));
            CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                            folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                            ownDefaults);
            return !archiver.currentCaptureProfileForType(CaptureProfile::Video)->micAudioRecording;
        },
        5s));
}

// The current presets as the helper stored them.
CaptureProfileRef storedCurrentPreset(qint32 type) {
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    QTemporaryDir own;
    Platform::UserDefaults ownDefaults(own.filePath("own.plist"));
    CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                    folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                    ownDefaults);
    return archiver.currentCaptureProfileForType(type);
}

// The process that owns a name on the session bus, 0 when none does.
qint64 ownerPid(const char* name) {
    return Platform::BusCredentials::session()->processId(QString::fromLatin1(name)).value_or(0);
}

// The editor the helper started for a capture, asked to quit as a person would (the kept
// helper means the editor asks nothing on the way out).
void quitEditorStartedByTheHelper() {
    const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier);
    ASSERT_GT(editor, 0);
    for (int attempt = 0; attempt < 10 && ownerPid(VistrelProcesses::kEditor.identifier) > 0;
         ++attempt) {
        const QList<quint32> windows = windowsOf(editor, true);
        if (!windows.isEmpty())
            TestSupport::runTool("xdotool",
                                 {"windowactivate", "--sync", QString::number(windows.first())});
        TestSupport::runTool("xdotool", {"key", "ctrl+q"});
        TestSupport::waitUntil([] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; },
                               1500ms);
    }
    EXPECT_EQ(ownerPid(VistrelProcesses::kEditor.identifier), 0);
}

TEST(HelperTray, BorderChosenInTheImageTabsEffectsTurnsTheEditorPreviewOnAndTheCaptureCarriesIt) {
    CaptureProfiles::registerAll();
    Effects::registerAll();
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    QDir(pending).removeRecursively();
    // As in the delay case: the pointer rests on one window, the other shows the darkening.
    TestSupport::PatternWindowProcess hovered({"--geometry", "300x200+200+100"});
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x200+200+500"});
    ASSERT_TRUE(hovered.waitUntilShown());
    ASSERT_TRUE(pattern.waitUntilShown());
    const QPoint probe(200 + 225, 500 + 150);
    const QRgb before = grabScreen().pixel(probe);
    {
        QTemporaryDir own;
        Platform::UserDefaults ownDefaults(own.filePath("own.plist"));
        const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
        CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                        folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                        ownDefaults);
        auto image = archiver.currentCaptureProfileForType(CaptureProfile::Image);
        image->previewInEditor = false;
        image->captureDelay = 0;
        archiver.archiveCurrentCaptureProfile(*image);
        archiver.waitForPendingWrites();
    }
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    for (int attempt = 0;
         attempt < 5 && !helper.log().contains("The capture tabs show capture type 1"); ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+i"});
        helper.waitForLog("The capture tabs show capture type 1", 1, 2s);
    }
    ASSERT_TRUE(helper.log().contains("The capture tabs show capture type 1"))
        << helper.log().toStdString();
    // The effects pop-up by its caption's key, opened with Space.
    ASSERT_TRUE(TestSupport::chooseMenuItemNamed(
        helper.pid(),
        [] {
            TestSupport::runTool("xdotool", {"key", "alt+e"});
            TestSupport::runTool("xdotool", {"key", "space"});
        },
        QStringLiteral("Border")))
        << "the effects menu did not open or take Border";
    const auto hasBorder = [](const CaptureProfileRef& preset) {
        if (!preset || !preset->captureEffectTasks || preset->captureEffectTasks->size() != 1)
            return false;
        const auto task =
            std::dynamic_pointer_cast<CaptureEffectsTask>(preset->captureEffectTasks->first());
        return task && std::dynamic_pointer_cast<BorderEffect>(task->effect()) != nullptr;
    };
    CaptureProfileRef stored;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return hasBorder(stored = storedCurrentPreset(CaptureProfile::Image)); }, 5s))
        << helper.log().toStdString();
    ASSERT_TRUE(stored);
    // An effect is applied in the editor: the preset goes there, whatever the switch said.
    EXPECT_TRUE(stored->previewInEditor);

    // Capture: a region dragged is written with the border task, and the editor the helper
    // starts takes the file over (a second name keeps it for the look inside).
    TestSupport::movePointerTo({260, 160});
    TestSupport::runTool("xdotool", {"key", "alt+c"});
    ASSERT_TRUE(helper.waitForLog("The capture tabs start a capture of type 1"))
        << helper.log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return qGray(grabScreen().pixel(probe)) < qGray(before) - 8; }, 15s))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"mousemove", "100", "100", "mousedown", "1", "mousemove",
                                     "200", "180", "mousemove", "300", "250"});
    TestSupport::waitUntil([] { return TestSupport::pointerLocation() == QPoint(300, 250); }, 5s);
    const QString kept =
        QDir(pending).absoluteFilePath(QStringLiteral("../kept.vistrelimagecapture"));
    QFile::remove(kept);
    TestSupport::runTool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QStringList files =
                QDir(pending).entryList({"*.vistrelimagecapture"}, QDir::Files);
            return !files.isEmpty() &&
                   ::link(QFile::encodeName(QDir(pending).filePath(files.first())).constData(),
                          QFile::encodeName(kept).constData()) == 0;
        },
        20s))
        << helper.log().toStdString();
    bool dumped = false;
    const QByteArray json = TestSupport::runTool(QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/../bin/vistrel-archive-dump"),
                                                 {kept}, &dumped);
    QFile::remove(kept);
    ASSERT_TRUE(dumped);
    const QJsonObject root =
        QJsonDocument::fromJson(json).object().value("$top").toObject().value("root").toObject();
    EXPECT_EQ(root.value("$class").toString(), "VistrelImageCapture");
    const QJsonArray effects =
        root.value("captureEffectTasksKey").toObject().value("NS.objects").toArray();
    ASSERT_EQ(effects.size(), 1) << json.toStdString();
    const QJsonObject task = effects.at(0).toObject();
    EXPECT_EQ(task.value("$class").toString(), "CaptureEffectsTask");
    EXPECT_TRUE(QJsonDocument(task).toJson().contains("\"BorderEffect\"")) << json.toStdString();

    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(VistrelProcesses::kEditor.identifier) > 0; }, 20s))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return QDir(pending).entryList({"*.vistrelimagecapture"}, QDir::Files).isEmpty(); },
        20s))
        << "the editor did not take the capture over";
    quitEditorStartedByTheHelper();
}

// The desktop's settings portal, served by the test on its session bus.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;
public slots:
    QDBusVariant Read(const QString&, const QString& key) {
        return QDBusVariant(
            QVariant::fromValue(QDBusVariant(key == QLatin1String("color-scheme") ? scheme : 0u)));
    }
signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

// How many pixels of `rect` on the screen have the colour `color`.
int pixelsOfColor(const QImage& screen, const QRect& rect, const QColor& color) {
    int count = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(screen.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(screen.width() - 1, rect.right()); ++x)
            if ((screen.pixel(x, y) & 0xffffff) == (color.rgb() & 0xffffff))
                ++count;
    return count;
}

TEST(HelperTray, TheTabsTakeTheDesktopsDarkOrLightAppearanceFromItsPortal) {
    FakeSettingsPortal portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    EXPECT_TRUE(helper.waitForLog("The desktop asks for the dark appearance"))
        << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    QList<Geometry> shown;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !(shown = helper.shownWindows()).isEmpty(); }, 3s));
    const QRect area(shown.first().x, shown.first().y, shown.first().width, shown.first().height);
    const QColor dark = KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), true);
    const QColor light = KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), false);
    // The tab fills a good part of the pop-over with the theme's panel colour.
    const int enough = area.width() * area.height() / 5;
    int darkPixels = 0;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return (darkPixels = pixelsOfColor(grabScreen(), area, dark)) > enough; }, 5s))
        << darkPixels << " of " << enough;
    EXPECT_LT(pixelsOfColor(grabScreen(), area, light), enough);

    // The desktop turns light: the open tab follows.
    emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                               QStringLiteral("color-scheme"), QDBusVariant(uint(2)));
    EXPECT_TRUE(helper.waitForLog("The desktop asks for the light appearance"))
        << helper.log().toStdString();
    int lightPixels = 0;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return (lightPixels = pixelsOfColor(grabScreen(), area, light)) > enough; }, 5s))
        << lightPixels << " of " << enough;
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

// The pixels of the audio meter's bars on the screen.
int meterBarPixels(const QImage& screen) {
    int count = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            if (std::abs(qRed(line[x]) - 72) < 8 && std::abs(qGreen(line[x]) - 190) < 8 &&
                std::abs(qBlue(line[x]) - 96) < 8)
                ++count;
    }
    return count;
}

// Under the test's own sound server, whose default source is a steady tone.
// The first device question is where Qt Multimedia and the sound server's client come in: the
// helper maps neither while the pane is closed.
TEST(HelperTraySound, TheMicrophonePanesMeterShowsTheLevelOfTheMicrophone) {
    Helper helper({});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    EXPECT_FALSE(TestSupport::mapsFile(helper.pid(), "libQt6Multimedia"));
    EXPECT_FALSE(TestSupport::mapsFile(helper.pid(), "libpulse"));
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    EXPECT_EQ(meterBarPixels(grabScreen()), 0);
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    for (int attempt = 0;
         attempt < 5 && !helper.log().contains("The capture tabs show capture type 2"); ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+v"});
        helper.waitForLog("The capture tabs show capture type 2", 1, 2s);
    }
    ASSERT_TRUE(helper.log().contains("The capture tabs show capture type 2"))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "alt+m"});
    ASSERT_TRUE(helper.waitForLog("The microphonePopover pop-over is open"))
        << helper.log().toStdString();
    // The tone fills most of the meter's 200 points: at least half of them in bars 18 high.
    int bars = 0;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return (bars = meterBarPixels(grabScreen())) > 100 * 18; }, 10s))
        << bars << "\n"
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::mapsFile(helper.pid(), "VistrelMediaDevices.so"));
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(helper.waitForLog("The CaptureProfileMicrophoneViewController closes"))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return meterBarPixels(grabScreen()) == 0; }, 5s));
}

// The saved presets' names and key combinations as the file holds them, newest first.
QList<std::pair<QString, QJsonValue>> savedPresetsOnDisk() {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vistrel-archive-dump"),
        {URLVistrelDirectories::vistrelCaptureProfilesURL() + QLatin1Char('/') +
         QString::fromLatin1(CaptureProfileArchiver::kSavedFileName)},
        &ok);
    QList<std::pair<QString, QJsonValue>> presets;
    std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& value) {
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            if (object.contains("indentifierKey"))
                presets.append(
                    {object.value("profileNameKey").toString(), object.value("hotkeyKey")});
            for (const QJsonValue& member : object)
                walk(member);
        } else if (value.isArray()) {
            for (const QJsonValue& member : value.toArray())
                walk(member);
        }
    };
    if (ok)
        walk(QJsonDocument::fromJson(json).object());
    return presets;
}

TEST(HelperTray, APresetMadeInThePanelIsNamedGetsItsOwnKeyAndKeepsBothAcrossARestart) {
    // The pointer rests on one window while the white quarter of the other shows whether the
    // region overlay darkens the screen.
    TestSupport::PatternWindowProcess hovered({"--geometry", "300x200+200+100"});
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x200+200+500"});
    ASSERT_TRUE(hovered.waitUntilShown());
    ASSERT_TRUE(pattern.waitUntilShown());
    const QPoint probe(200 + 225, 500 + 150);
    const QRgb before = grabScreen().pixel(probe);
    const auto overlayShown = [&] { return qGray(grabScreen().pixel(probe)) < qGray(before) - 8; };
    const auto overlayGone = [&] { return qGray(grabScreen().pixel(probe)) >= qGray(before) - 2; };

    auto helper = std::make_unique<Helper>(QStringList{"--devices", "microphone"});
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    const Geometry icon = helper->trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper->waitForLog("The preset pop-over is open")) << helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !helper->shownWindows().isEmpty(); }, 3s));

    // New Preset from Current Settings, named "Docs" in its row.
    for (int attempt = 0; attempt < 5 && !helper->log().contains("The add-preset menu is open");
         ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+n"});
        helper->waitForLog("The add-preset menu is open", 1, 2s);
    }
    ASSERT_TRUE(helper->log().contains("The add-preset menu is open"))
        << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"key", "c"});
    ASSERT_TRUE(helper->waitForLog("The preset list shows a rename field"))
        << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"type", "Docs"});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(helper->waitForLog("The preset is renamed \"Docs\""))
        << helper->log().toStdString();
    QList<std::pair<QString, QJsonValue>> saved;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return (saved = savedPresetsOnDisk()).value(0).first == "Docs"; }, 5s))
        << saved.size();

    // Its row is the list's first, at the top of the list that ends the panel: a click on the
    // row's key field, then Ctrl+Shift+5.
    const QList<QByteArray> titled =
        TestSupport::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Vistrel Capture$"})
            .split('\n');
    ASSERT_FALSE(titled.value(0).trimmed().isEmpty());
    const Geometry panel = geometryOf(titled.value(0).trimmed().toUInt());
    const int rows = std::min<int>(saved.size(), 3);
    const int rowHeight = 34;
    const int listTop =
        panel.y + panel.height - (saved.size() > 3 ? rowHeight * 7 / 2 : rowHeight * rows);
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    grabScreen()
        .copy(panel.x, panel.y, panel.width, panel.height)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-panel.png"));
    clickAt(panel.x + panel.width - 96, listTop + 16);
    TestSupport::runTool("xdotool", {"key", "ctrl+shift+5"});
    ASSERT_TRUE(helper->waitForLog("The preset's hot key is stored"))
        << helper->log().toStdString();
    // The archive written holds the new combination (key 23, Command and Shift).
    const auto keyOnDisk = [](const QJsonValue& key) {
        const QByteArray text = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        return text.contains("23") && text.contains(QByteArray::number(0x300));
    };
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            saved = savedPresetsOnDisk();
            return saved.value(0).first == "Docs" && keyOnDisk(saved.value(0).second);
        },
        5s))
        << QJsonDocument(QJsonArray{saved.value(0).second}).toJson().toStdString();

    // Closed by a click on another window, the key starts the region selection.
    clickAt(350, 200);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return helper->shownWindows().isEmpty(); }, 3s));
    TestSupport::runTool("xdotool", {"key", "ctrl+shift+5"});
    ASSERT_TRUE(TestSupport::waitUntil(overlayShown, 10s)) << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(TestSupport::waitUntil(overlayGone, 10s)) << helper->log().toStdString();

    // Another helper finds the preset with its name and its key.
    helper.reset();
    helper = std::make_unique<Helper>(QStringList{"--devices", "microphone"});
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    EXPECT_EQ(savedPresetsOnDisk().value(0).first, "Docs");
    TestSupport::movePointerTo({260, 160});
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        TestSupport::runTool("xdotool", {"key", "ctrl+shift+5"});
        shown = TestSupport::waitUntil(overlayShown, 3s);
    }
    EXPECT_TRUE(shown) << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(TestSupport::waitUntil(overlayGone, 10s));
}

TEST(HelperTray,
     ThePanelOverTheTrayKeepsItsBottomPerTabItsTooltipsOnScreenAndStaysOpenWhenDragged) {
    auto helper = std::make_unique<Helper>(QStringList{"--devices", "microphone"});
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    const Geometry icon = helper->trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    // The tray host's bar along the bottom (its other windows are small and off the screen).
    Geometry tray;
    for (const QByteArray& line :
         TestSupport::runTool("xdotool", {"search", "--class", "trayer"}).split('\n'))
        if (const quint32 id = line.trimmed().toUInt(); id != 0)
            if (const Geometry g = geometryOf(id); g.mapped && g.width > tray.width)
                tray = g;
    ASSERT_GT(tray.width, 32) << "no tray bar";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper->waitForLog("The preset pop-over is open")) << helper->log().toStdString();
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            window = TestSupport::runTool(
                         "xdotool", {"search", "--onlyvisible", "--name", "^Vistrel Capture$"})
                         .split('\n')
                         .value(0)
                         .trimmed()
                         .toUInt();
            return window != 0 && geometryOf(window).mapped;
        },
        5s));

    // A preset in the list, so that the list, its tooltip and its row menu are there.
    for (int attempt = 0; attempt < 5 && !helper->log().contains("The add-preset menu is open");
         ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+n"});
        helper->waitForLog("The add-preset menu is open", 1, 2s);
    }
    ASSERT_TRUE(helper->log().contains("The add-preset menu is open"))
        << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"key", "c"});
    ASSERT_TRUE(helper->waitForLog("The preset list shows a rename field"))
        << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"type", "Docs"});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(helper->waitForLog("The preset is renamed \"Docs\""))
        << helper->log().toStdString();

    // Every tab: the panel's bottom, where "Open Editor" and the list are, stays where it
    // opened, above the tray, however high the tab is.
    Geometry panel = geometryOf(window);
    const int bottom = panel.y + panel.height;
    EXPECT_LE(bottom, tray.y);
    QSet<int> heights{panel.height};
    const std::pair<const char*, const char*> tabs[] = {
        {"alt+v", "The capture tabs show capture type 2"},
        {"alt+a", "The capture tabs show capture type 0"},
        {"alt+i", "The capture tabs show capture type 1"},
    };
    for (const auto& [key, shown] : tabs) {
        SCOPED_TRACE(key);
        const int before = int(helper->log().count(QLatin1String(shown)));
        for (int attempt = 0; attempt < 5 && helper->log().count(QLatin1String(shown)) == before;
             ++attempt) {
            TestSupport::runTool("xdotool", {"key", key});
            helper->waitForLog(QLatin1String(shown), before + 1, 2s);
        }
        ASSERT_GT(helper->log().count(QLatin1String(shown)), before) << helper->log().toStdString();
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                panel = geometryOf(window);
                return panel.y + panel.height == bottom;
            },
            5s))
            << "the bottom went from " << bottom << " to " << panel.y + panel.height;
        heights << panel.height;
    }
    EXPECT_GT(heights.size(), 1) << "no tab changed the panel's height";
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    grabScreen()
        .copy(panel.x - 20, panel.y - 40, panel.width + 40, 1080 - panel.y + 40)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-panel-over-the-tray.png"));

    // The list is the panel's last part; its last row ends 0 to 2 pixels above the bottom.
    const int rowHeight = 32;
    const QPoint row(panel.x + 120, bottom - rowHeight / 2 - 1);
    const QList<quint32> beforeTooltip = windowsOf(helper->pid(), true);
    ASSERT_TRUE(TestSupport::movePointerTo(row));
    ASSERT_TRUE(helper->waitForLog("The preset tooltip shows", 1, 10s))
        << helper->log().toStdString();
    Geometry tooltip;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            for (quint32 shownWindow : windowsOf(helper->pid(), true))
                if (!beforeTooltip.contains(shownWindow) &&
                    (tooltip = geometryOf(shownWindow)).mapped && tooltip.height > 32)
                    return true;
            return false;
        },
        5s));
    EXPECT_GT(tooltip.height, 32);
    EXPECT_GE(tooltip.y, 0);
    EXPECT_LE(tooltip.y + tooltip.height, 1080)
        << "the tooltip ends " << tooltip.y + tooltip.height - 1080 << " px below the screen";
    EXPECT_GE(tooltip.x, 0);
    EXPECT_LE(tooltip.x + tooltip.width, 1920);
    grabScreen()
        .copy(std::min(panel.x, tooltip.x) - 20, std::min(panel.y, tooltip.y) - 40,
              std::max(panel.width, tooltip.x + tooltip.width - panel.x) + 60,
              1080 - std::min(panel.y, tooltip.y) + 40)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-panel-preset-tooltip.png"));

    // Dragged by its title bar it follows the pointer and stays open where it is dropped,
    // also while the window manager holds the keyboard through the drag.
    const QPoint grip(panel.x + 40, panel.y - 6);
    ASSERT_TRUE(TestSupport::movePointerTo(grip));
    TestSupport::runTool("xdotool", {"mousedown", "1"});
    const QPoint by(-400, -300);
    for (int step = 1; step <= 6; ++step)
        TestSupport::movePointerTo(grip + by * step / 6);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const Geometry now = geometryOf(window);
            return now.x == panel.x + by.x() && now.y == panel.y + by.y();
        },
        5s));
    // Held long enough for a panel that takes the move for another program's activation to
    // close: until it says it stays, or is gone.
    TestSupport::waitUntil(
        [&] {
            return helper->log().contains(
                       "The capture panel stays open while the window manager holds the "
                       "keyboard") ||
                   !geometryOf(window).mapped;
        },
        5s);
    TestSupport::runTool("xdotool", {"mouseup", "1"});
    const Geometry dropped = geometryOf(window);
    EXPECT_TRUE(dropped.mapped) << helper->log().toStdString();
    EXPECT_EQ(QPoint(dropped.x, dropped.y), QPoint(panel.x, panel.y) + by);
    // It still takes the keyboard: Escape closes it.
    EXPECT_TRUE(escapeCloses([&] { return !geometryOf(window).mapped; }))
        << helper->log().toStdString();
}

TEST(HelperTray, EditPresetOpensInTheMiddleOfTheScreenWithOnlyItsOwnButtons) {
    auto helper = std::make_unique<Helper>(QStringList{"--devices", "microphone"});
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    const Geometry icon = helper->trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper->waitForLog("The preset pop-over is open")) << helper->log().toStdString();
    for (int attempt = 0; attempt < 5 && !helper->log().contains("The add-preset menu is open");
         ++attempt) {
        TestSupport::runTool("xdotool", {"key", "alt+n"});
        helper->waitForLog("The add-preset menu is open", 1, 2s);
    }
    ASSERT_TRUE(helper->log().contains("The add-preset menu is open"))
        << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"key", "c"});
    ASSERT_TRUE(helper->waitForLog("The preset list shows a rename field"))
        << helper->log().toStdString();
    TestSupport::runTool("xdotool", {"type", "Docs"});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(helper->waitForLog("The preset is renamed \"Docs\""))
        << helper->log().toStdString();
    const quint32 window =
        TestSupport::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Vistrel Capture$"})
            .split('\n')
            .value(0)
            .trimmed()
            .toUInt();
    ASSERT_NE(window, 0u);
    const Geometry panel = geometryOf(window);

    // The row's settings button, the row's last control, then its menu's Edit.
    ASSERT_TRUE(TestSupport::chooseMenuItemNamed(
        helper->pid(), [&] { clickAt(panel.x + panel.width - 18, panel.y + panel.height - 17); },
        QStringLiteral("Edit")))
        << helper->log().toStdString();
    ASSERT_TRUE(helper->waitForLog("The preset editor is open")) << helper->log().toStdString();
    quint32 editor = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            editor = TestSupport::runTool("xdotool",
                                          {"search", "--onlyvisible", "--name", "^Edit Preset$"})
                         .split('\n')
                         .value(0)
                         .trimmed()
                         .toUInt();
            return editor != 0 && geometryOf(editor).mapped;
        },
        5s))
        << helper->log().toStdString();
    Geometry shown = geometryOf(editor);
    // In the middle of the screen (its title bar aside), not at an edge.
    EXPECT_LT(std::abs(shown.x + shown.width / 2 - 960), 20) << shown.x;
    EXPECT_LT(std::abs(shown.y + shown.height / 2 - 540), 30) << shown.y;
    // Its tab area and its row of Reset, Cancel and Save, without the panel's footer row and
    // list below them: shorter than the panel by at least the row and the list's one preset.
    EXPECT_LE(shown.height, panel.height - 32 - 20) << shown.height << " of " << panel.height;
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    grabScreen()
        .copy(shown.x - 10, shown.y - 30, shown.width + 20, shown.height + 40)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/edit-preset.png"));
    ASSERT_TRUE(TestSupport::closeThroughWindowManager(editor));
    EXPECT_TRUE(helper->waitForLog("The preset editor ends with Cancel"))
        << helper->log().toStdString();
}

TEST(HelperTray, APanoramicPresetShowsItsTutorialTheFirstTimeAndItsGotItMarksItSeen) {
    // The preset list shown, as it was left.
    Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
    own.setBool(true, QStringLiteral("presetToggleState"));
    ASSERT_TRUE(own.synchronize());
    // First-use tutorials on, for a user who has captured before but never panoramically.
    CaptureHelperProcess helper({.program = CaptureHelperProcess::testBuildPath(),
                                 .arguments = {"--devices", "microphone"},
                                 .shared = {{QLatin1String(keySharedPref_AutoShowOnboarding), true},
                                            {QStringLiteral("userHasCaptured"), true},
                                            {QStringLiteral("userHasUsedPanoramic"), false}},
                                 .ready = CaptureHelperProcess::Ready::StatusItem});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            window = TestSupport::runTool(
                         "xdotool", {"search", "--onlyvisible", "--name", "^Vistrel Capture$"})
                         .split('\n')
                         .value(0)
                         .trimmed()
                         .toUInt();
            return window != 0 && geometryOf(window).mapped;
        },
        5s));
    // The list's built-in "Panoramic Scrolling", its last row, loaded and captured with.
    const Geometry panel = geometryOf(window);
    const QString loaded = QStringLiteral("The panel loads the preset \"Panoramic Scrolling\"");
    for (int attempt = 0; attempt < 5 && !helper.log().contains(loaded); ++attempt) {
        clickAt(panel.x + 120, panel.y + panel.height - 17);
        helper.waitForLog(loaded, 1, 2s);
    }
    ASSERT_TRUE(helper.log().contains(loaded)) << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "alt+c"});
    // The panoramic tutorial, the one with a second button, says where it put its buttons.
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Accept: "), 20s)) << helper.log().toStdString();
    // The tutorial dims the whole screen itself, so each is told by its window: the overlay's
    // windows wait mapped beyond the screens until a selection moves them into place.
    const auto onScreen = [](const char* title) {
        const QByteArray found = TestSupport::runTool(
            "xdotool", {"search", "--onlyvisible", "--name", QString::fromLatin1(title)});
        for (const QByteArray& line : found.split('\n')) {
            if (line.trimmed().toUInt() == 0)
                continue;
            const Geometry g = geometryOf(line.trimmed().toUInt());
            if (g.mapped && QRect(g.x, g.y, g.width, g.height).intersects(QRect(0, 0, 1920, 1080)))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return onScreen("^Vistrel Tutorial$"); }, 20s))
        << helper.log().toStdString();
    EXPECT_FALSE(onScreen("^Vistrel selection overlay$"))
        << "the selection waits for the tutorial\n"
        << helper.log().toStdString();
    // Its "Got it!", where it says it put it (y-up in the window on the screen): the tutorial
    // is seen, and the selection it waited for goes on (Escape ends it).
    const QRegularExpressionMatch at =
        QRegularExpression(
            QStringLiteral("Accept: \\{\\{(\\d+), (\\d+)\\}, \\{(\\d+), (\\d+)\\}\\}"))
            .match(helper.log());
    ASSERT_TRUE(at.hasMatch()) << helper.log().toStdString();
    const QRect gotIt(at.captured(1).toInt(),
                      1080 - at.captured(2).toInt() - at.captured(4).toInt(),
                      at.captured(3).toInt(), at.captured(4).toInt());
    const auto seen = [&] {
        shared.synchronize();
        return shared.boolForKey(QStringLiteral("userHasUsedPanoramic"));
    };
    for (int attempt = 0; attempt < 5 && !seen(); ++attempt) {
        clickAt(gotIt.center().x(), gotIt.center().y());
        TestSupport::waitUntil(seen, 4s);
    }
    EXPECT_TRUE(seen()) << helper.log().toStdString();
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return onScreen("^Vistrel selection overlay$"); }, 20s))
        << "no selection after the tutorial\n"
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
}

TEST(HelperTray, DuringARegionSelectionTheKeyLegendSitsTopRightAndMovesOutOfThePointersWay) {
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x200+200+300"});
    ASSERT_TRUE(pattern.waitUntilShown());
    const QStringList size =
        QString::fromLocal8Bit(TestSupport::runTool("xdotool", {"getdisplaygeometry"}))
            .simplified()
            .split(QLatin1Char(' '));
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    TestSupport::movePointerTo({350, 400});
    // The legend: the helper's one window smaller than the screen while the overlay shows.
    const auto legend = [&]() -> Geometry {
        for (const Geometry& g : helper.shownWindows())
            if (g.width < width / 2 && g.height < height / 2)
                return g;
        return {};
    };
    Geometry shown;
    for (int attempt = 0; attempt < 5 && shown.width == 0; ++attempt) {
        TestSupport::runTool("xdotool", {"key", "super+shift+s"});
        TestSupport::waitUntil([&] { return (shown = legend()).width > 0; }, 3s);
    }
    ASSERT_GT(shown.width, 0) << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            shown = legend();
            return std::abs(shown.x + shown.width - (width - 10)) <= 2 &&
                   std::abs(shown.y - 10) <= 2;
        },
        3s))
        << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    grabScreen().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/key-legend.png"));

    // The pointer on it: it goes to the bottom-left corner.
    TestSupport::movePointerTo({shown.x + shown.width / 2, shown.y + shown.height / 2});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            shown = legend();
            return std::abs(shown.x - 10) <= 2 &&
                   std::abs(shown.y + shown.height - (height - 10)) <= 2;
        },
        3s))
        << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return legend().width == 0; }, 5s));
}

TEST(HelperTray, TheCaptureWindowDocksCollapsesExpandsMovesToTheOtherEdgeAndCaptures) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QStringLiteral("useCaptureUI"));
    ASSERT_TRUE(shared.synchronize());
    // Past its first three collapses: no welcome, whose longer wait has its own test.
    {
        Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
        own.setInteger(4, QStringLiteral("HoveredOverCaptureUICount"));
        ASSERT_TRUE(own.synchronize());
    }
    // Over the desktop the selection is the whole screen, left bright: once the strip is out
    // of its own capture the pointer rests on one window while the white quarter of the other
    // shows whether the region overlay darkens the screen.
    TestSupport::PatternWindowProcess hovered({"--geometry", "300x200+900+600"});
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x200+400+300"});
    ASSERT_TRUE(hovered.waitUntilShown());
    ASSERT_TRUE(pattern.waitUntilShown());
    const QPoint probe(400 + 225, 300 + 150);
    const QRgb before = grabScreen().pixel(probe);
    const QStringList size =
        QString::fromLocal8Bit(TestSupport::runTool("xdotool", {"getdisplaygeometry"}))
            .simplified()
            .split(QLatin1Char(' '));
    const int width = size.value(0).toInt();
    TestSupport::movePointerTo({600, 100});
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const auto strip = [&] { return captureStrip(helper); };
    Geometry shown;
    // Docked at the right edge, 88 points wide, then the 10-point tab a second later.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 88; }, 10s))
        << helper.log().toStdString();
    EXPECT_EQ(shown.x + shown.width, width);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 10; }, 5s))
        << helper.log().toStdString();
    EXPECT_EQ(shown.x + shown.width, width);

    // The pointer on the tab expands it.
    TestSupport::movePointerTo({shown.x + 5, shown.y + 120});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 88; }, 5s))
        << helper.log().toStdString();
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    grabScreen()
        .copy(shown.x - 40, shown.y - 40, shown.width + 40, shown.height + 80)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-window-strip.png"));

    // Dragged by its background and let go in the left half: docked left, the place kept.
    TestSupport::runTool("xdotool", {"mousemove", QString::number(shown.x + 44),
                                     QString::number(shown.y + 220), "mousedown", "1"});
    for (int x : {width - 200, width / 2, 300, 150})
        TestSupport::runTool("xdotool",
                             {"mousemove", QString::number(x), QString::number(shown.y + 220)});
    TestSupport::waitUntil([] { return TestSupport::pointerLocation().x() == 150; }, 5s);
    TestSupport::runTool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(helper.waitForLog("The capture window is docked left"))
        << helper.log().toStdString();
    // Docked, it folds to the tab 0.75 s later: a slow look may find either.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (shown = strip()).x == 0 && (shown.width == 88 || shown.width == 10); }, 5s))
        << shown.x << " " << shown.width;
    const QString ownPreferences = CaptureHelperProcess::ownPreferencesPath();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            Platform::UserDefaults own(ownPreferences);
            return own.integerForKey(QStringLiteral("lastCaptureDockOrientation")) == 2 &&
                   own.stringForKey(QStringLiteral("CaptureWindowOrigin"))
                       .startsWith(QStringLiteral("{0, "));
        },
        5s));

    // Its capture button starts a region selection (the strip folded once the pointer was
    // away: it opens again under it first).
    TestSupport::movePointerTo({5, shown.y + 120});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 88; }, 5s))
        << helper.log().toStdString();
    clickAt(shown.x + 44, shown.y + 12 + 32);
    ASSERT_TRUE(helper.waitForLog("The capture window starts a capture of type 5"))
        << helper.log().toStdString();
    // Out of its own capture, and back once the capture is over.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return strip().width == 0; }, 5s));
    TestSupport::movePointerTo({900 + 150, 600 + 100});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return qGray(grabScreen().pixel(probe)) < qGray(before) - 8; }, 15s))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return strip().width > 0; }, 10s))
        << helper.log().toStdString();
}

TEST(HelperTray,
     TheCaptureWindowsOtherCapturesMenuStartsACaptureAndItsOptionsStoreTheDelayAndQuit) {
    const QString sharedFile = VistrelSharedUserDefaults::filePathForGroup(
        VistrelSharedUserDefaults::defaultGroupIdentifier());
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QStringLiteral("useCaptureUI"));
    shared.setInteger(5, QStringLiteral("delayCaptureTime"));
    ASSERT_TRUE(shared.synchronize());
    TestSupport::PatternWindowProcess hovered({"--geometry", "300x200+300+600"});
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x200+400+200"});
    ASSERT_TRUE(hovered.waitUntilShown());
    ASSERT_TRUE(pattern.waitUntilShown());
    const QPoint probe(400 + 225, 200 + 150);
    const QRgb before = grabScreen().pixel(probe);
    TestSupport::movePointerTo({600, 100});
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const auto strip = [&] { return captureStrip(helper); };
    Geometry shown;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 88; }, 10s))
        << helper.log().toStdString();
    const int edge = shown.x + shown.width;

    // "More": the menu opens on the screen's side of the strip, 246 points in all, still at the
    // edge.
    TestSupport::movePointerTo({shown.x + 44, shown.y + 150});
    clickAt(shown.x + 44, shown.y + 98);
    ASSERT_TRUE(helper.waitForLog("The other-captures menu is open")) << helper.log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 246; }, 5s))
        << shown.width;
    EXPECT_EQ(shown.x + shown.width, edge);
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    grabScreen()
        .copy(shown.x - 20, shown.y - 20, shown.width + 20, shown.height + 40)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-window-menu.png"));

    // Its first entry, Image, starts a region capture.
    clickAt(shown.x + 79, shown.y + 18);
    ASSERT_TRUE(helper.waitForLog("The other-captures menu starts Image"))
        << helper.log().toStdString();
    TestSupport::movePointerTo({300 + 150, 600 + 100});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return qGray(grabScreen().pixel(probe)) < qGray(before) - 8; }, 15s))
        << helper.log().toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return qGray(grabScreen().pixel(probe)) >= qGray(before) - 2; }, 10s));

    // The options pop-over: a delay chosen is stored at once, and Quit ends the helper.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return strip().width > 0; }, 10s))
        << helper.log().toStdString();
    shown = strip();
    TestSupport::movePointerTo({shown.x + shown.width - 5, shown.y + 150});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width >= 88; }, 5s))
        << shown.width;
    const int stripX = shown.x + shown.width - 88;
    // The menu stays open after its capture; "More" again closes it.
    if (shown.width == 246) {
        clickAt(stripX + 44, shown.y + 98);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return (shown = strip()).width == 88; }, 5s))
            << shown.width;
    }
    clickAt(stripX + 44, shown.y + 132);
    ASSERT_TRUE(helper.waitForLog("The options pop-over is open")) << helper.log().toStdString();
    Geometry popover;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const Geometry& g : helper.shownWindows())
                if (g.height != 240 && g.height > 60)
                    popover = g;
            return popover.width > 0;
        },
        5s));
    EXPECT_LE(popover.x + popover.width, stripX + 2)
        << "beside the strip, on the screen's side: " <<
        [&] {
            std::string all;
            for (const Geometry& g : helper.shownWindows())
                all += std::to_string(g.x) + "," + std::to_string(g.y) + " " +
                       std::to_string(g.width) + "x" + std::to_string(g.height) + "; ";
            return all;
        }()
        << " strip at " << stripX;
    // The delay pop-up at the top right of the pop-over, from 5 seconds to 10.
    ASSERT_TRUE(TestSupport::chooseMenuItemNamed(
        helper.pid(), [&] { clickAt(popover.x + popover.width - 40, popover.y + 24); },
        QStringLiteral("10")))
        << "the delay menu did not open or take 10 seconds";
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return Platform::UserDefaults(sharedFile)
                       .integerForKey(QStringLiteral("delayCaptureTime")) == 10;
        },
        5s))
        << helper.log().toStdString();
    ASSERT_TRUE(helper.waitForLog("The capture delay is 10 s")) << helper.log().toStdString();
    grabScreen()
        .copy(popover.x - 10, popover.y - 10, popover.width + 120, popover.height + 20)
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-window-options.png"));
    clickAt(popover.x + popover.width / 2, popover.y + popover.height - 24);
    ASSERT_TRUE(helper.waitForLog("The capture window quits the helper"))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return helper.process().state() == QProcess::NotRunning; }, 20s))
        << helper.log().toStdString();
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
}

namespace {

// The capture window turned on, past its first three collapses (no welcome, whose longer wait
// has its own test), with `place` stored as its last origin and side when given.
void turnOnCaptureWindow(const QString& place = {}, int orientation = 0) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QStringLiteral("useCaptureUI"));
    ASSERT_TRUE(shared.synchronize());
    Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
    own.setInteger(4, QStringLiteral("HoveredOverCaptureUICount"));
    if (!place.isEmpty()) {
        own.setObject(place, QStringLiteral("CaptureWindowOrigin"));
        own.setInteger(orientation, QStringLiteral("lastCaptureDockOrientation"));
    }
    ASSERT_TRUE(own.synchronize());
}

} // namespace

TEST(HelperTray, APictureDraggedFromAnotherProgramOntoTheCaptureWindowsTabOpensInTheEditor) {
    turnOnCaptureWindow();
    QTemporaryDir folder;
    const QString orange = folder.filePath(QStringLiteral("dropped-orange.png"));
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(255, 128, 0));
    ASSERT_TRUE(picture.save(orange));
    TestSupport::PatternWindowProcess source(
        {"--geometry", "200x150+200+600", "--drag-file", orange});
    ASSERT_TRUE(source.waitUntilShown());
    TestSupport::movePointerTo({600, 100});
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    Geometry shown;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (shown = captureStrip(helper)).width == 10; }, 15s))
        << helper.log().toStdString();

    // Over X's drag protocol, from the other program's window onto the folded tab.
    const QString taken = QStringLiteral("The capture window takes a drop of ") +
                          QUrl::fromLocalFile(orange).toString();
    for (int attempt = 0; attempt < 3 && !helper.log().contains(taken); ++attempt) {
        TestSupport::dragAcross({300, 675}, {shown.x + 5, shown.y + 120});
        helper.waitForLog(taken, 1, 5s);
    }
    ASSERT_TRUE(helper.log().contains(taken)) << helper.log().toStdString();

    // The editor the helper starts shows the picture in a window of its name.
    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(VistrelProcesses::kEditor.identifier) > 0; }, 20s))
        << helper.log().toStdString();
    const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier);
    quint32 window = 0;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const QByteArray found = TestSupport::runTool(
                "xdotool", {"search", "--onlyvisible", "--pid", QString::number(editor), "--name",
                            "dropped-orange"});
            window = found.split('\n').value(0).trimmed().toUInt();
            return window != 0;
        },
        20s));
    if (window) {
        const QRect place(geometryOf(window).x, geometryOf(window).y, geometryOf(window).width,
                          geometryOf(window).height);
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return pixelsOfColor(grabScreen(), place, QColor(255, 128, 0)) > 160 * 120 / 4; },
            10s))
            << "the dropped picture is not on the editor's canvas";
    }
    quitEditorStartedByTheHelper();
}

// Under a desktop of two screens side by side, the second one shorter.
TEST(HelperTrayTwoScreens,
     TheCaptureWindowOfAScreenThatGoesDocksAtTheFirstScreensEdgeAndKeepsThatPlace) {
    // At the right edge of the second screen, 400 points up from the first screen's bottom.
    turnOnCaptureWindow(QStringLiteral("{3112, 400}"), 1);
    TestSupport::movePointerTo({600, 100});
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    Geometry shown;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (shown = captureStrip(helper)).width == 10; }, 15s))
        << helper.log().toStdString();
    EXPECT_EQ(shown.x + shown.width, 3200);
    EXPECT_EQ(shown.y, 1080 - 400 - 240);

    // The second screen unplugged: the tab goes to the first screen's right edge, all of it on
    // that screen, and that place is what the helper keeps.
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xrandr"),
                         {QStringLiteral("--delmonitor"), QStringLiteral("VISTREL-2")}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (shown = captureStrip(helper)).x + shown.width == 1920; }, 10s))
        << shown.x << " " << shown.width << "\n"
        << helper.log().toStdString();
    EXPECT_EQ(shown.width, 10);
    EXPECT_GE(shown.y, 0);
    EXPECT_LE(shown.y + shown.height, 1080);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
            return own.integerForKey(QStringLiteral("lastCaptureDockOrientation")) == 1 &&
                   own.stringForKey(QStringLiteral("CaptureWindowOrigin"))
                       .startsWith(QStringLiteral("{1910, "));
        },
        5s))
        << Platform::UserDefaults(CaptureHelperProcess::ownPreferencesPath())
               .stringForKey(QStringLiteral("CaptureWindowOrigin"))
               .toStdString();

    // And it still opens there under the pointer.
    TestSupport::movePointerTo({shown.x + 5, shown.y + 120});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (shown = captureStrip(helper)).width == 88; }, 5s))
        << helper.log().toStdString();
    EXPECT_EQ(shown.x + shown.width, 1920);
}

TEST(HelperTray, DuringARecordingTheItemCarriesTheRecordingMenuWithTheDevicesThereAre) {
    struct Case {
        const char* devices;
        const char* shows;
    };
    const Case cases[] = {
        {"microphone,camera,monitor", "Stop Recording | Pause Recording | Cancel Recording | Hide "
                                      "Recorder | Record Microphone [on] | "
                                      "Record System Audio | Record Webcam"},
        {"", "Stop Recording | Pause Recording | Cancel Recording | Hide Recorder"},
        {"camera",
         "Stop Recording | Pause Recording | Cancel Recording | Hide Recorder | Record Webcam"},
    };
    prepareRealRecordings();
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x240+400+200"});
    ASSERT_TRUE(pattern.waitUntilShown());
    const Geometry window = geometryOf(pattern.window());
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        QDir(pending).removeRecursively();
        Helper helper({"--devices", QString::fromLatin1(c.devices)});
        ASSERT_TRUE(helper.started) << helper.log().toStdString();
        const Geometry icon = helper.trayIcon();
        ASSERT_GT(icon.width, 0);
        ASSERT_TRUE(startRealRecording(helper, window));
        const auto clickIcon = [&] { clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2); };
        // Pause Recording pauses the recording; the menu then offers to resume.
        ASSERT_TRUE(TestSupport::chooseMenuItemNamed(helper.pid(), clickIcon,
                                                     QStringLiteral("Pause Recording")))
            << helper.log().toStdString();
        ASSERT_TRUE(helper.waitForLog("The recording menu shows:")) << helper.log().toStdString();
        EXPECT_TRUE(helper.log().contains(QStringLiteral("The recording menu shows: ") +
                                          QString::fromLatin1(c.shows) + QLatin1Char('\n')))
            << helper.log().toStdString();
        EXPECT_FALSE(helper.log().contains("The preset pop-over is open"));
        ASSERT_TRUE(helper.waitForLog("The recording is paused", 1, 20s))
            << helper.log().toStdString();
        // Stopping ends the recording into a pending movie and returns the item to its idle
        // form: the next click opens the pop-over.
        ASSERT_TRUE(TestSupport::chooseMenuItemNamed(helper.pid(), clickIcon,
                                                     QStringLiteral("Stop Recording")))
            << helper.log().toStdString();
        ASSERT_TRUE(
            helper.waitForLog("The recording menu shows: Stop Recording | Resume Recording"))
            << helper.log().toStdString();
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                return !QDir(pending).entryList({"*.vistrelvideocapture"}, QDir::Files).isEmpty();
            },
            60s))
            << helper.log().toStdString();
        ASSERT_TRUE(helper.waitForLog("Recorded ", 1, 30s)) << helper.log().toStdString();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                for (const Geometry& g : helper.shownWindows())
                    if (g.width == VideoSelectionViewController::kPanelSize.width())
                        return false;
                return true;
            },
            10s));
        clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
        EXPECT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    }
}

TEST(HelperTray, QuitDuringARecordingAsksAndOnlyQuitAnywayEndsTheHelperAndDeletesTheRecording) {
    prepareRealRecordings();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QLatin1String(keySharedPref_ShowCaptureWindow));
    // The capture window stays during the capture: its Quit is the one asked here.
    shared.setBool(false, QLatin1String(keySharedPref_HideDuringCapture));
    ASSERT_TRUE(shared.synchronize());
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x240+400+200"});
    ASSERT_TRUE(pattern.waitUntilShown());
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    QDir(pending).removeRecursively();
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const auto strip = [&] { return captureStrip(helper); };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return strip().width > 0; }, 10s))
        << helper.log().toStdString();
    ASSERT_TRUE(startRealRecording(helper, geometryOf(pattern.window())));
    const qint64 recorder = Platform::BusCredentials::session()
                                ->processId(QString::fromLatin1(Platform::ServerNames::kRecorder))
                                .value_or(0);
    EXPECT_GT(recorder, 0);
    // Gone, or ended and not yet reaped by whoever inherited it.
    const auto recorderGone = [&] {
        const char state = TestSupport::processState(recorder);
        return state == 0 || state == 'Z';
    };

    // The capture window's options pop-over, and its Quit.
    const auto chooseQuit = [&](int asked) {
        Geometry shown;
        TestSupport::waitUntil([&] { return (shown = strip()).width > 0; }, 10s);
        TestSupport::movePointerTo({shown.x + shown.width - 5, shown.y + 150});
        if (!TestSupport::waitUntil([&] { return (shown = strip()).width >= 88; }, 5s))
            return ::testing::AssertionFailure() << "the strip stays folded: " << shown.width;
        const int stripX = shown.x + shown.width - 88;
        const int opened = helper.log().count("The options pop-over is open");
        clickAt(stripX + 44, shown.y + 132);
        if (!helper.waitForLog("The options pop-over is open", opened + 1))
            return ::testing::AssertionFailure() << helper.log().toStdString();
        Geometry popover;
        TestSupport::waitUntil(
            [&] {
                for (const Geometry& g : helper.shownWindows())
                    if (g.height != 240 && g.height > 60 && g.x + g.width <= stripX + 2 &&
                        g.width != VideoSelectionViewController::kPanelSize.width())
                        popover = g;
                return popover.width > 0;
            },
            5s);
        if (popover.width == 0)
            return ::testing::AssertionFailure() << "no options pop-over";
        clickAt(popover.x + popover.width / 2, popover.y + popover.height - 24);
        if (!helper.waitForLog(
                "Asking: Do you want to quit Vistrel and delete the current recording?", asked,
                10s))
            return ::testing::AssertionFailure() << helper.log().toStdString();
        return ::testing::AssertionSuccess();
    };
    // Cancel (Escape) keeps the helper and the recording running.
    ASSERT_TRUE(chooseQuit(1));
    for (int press = 0;
         press < 10 && !helper.log().contains("The capture helper stays for its recording");
         ++press) {
        TestSupport::runTool("xdotool", {"key", "Escape"});
        helper.waitForLog("The capture helper stays for its recording", 1, 1s);
    }
    ASSERT_TRUE(helper.log().contains("The capture helper stays for its recording"))
        << helper.log().toStdString();
    EXPECT_EQ(helper.process().state(), QProcess::Running);
    EXPECT_FALSE(helper.log().contains("The recording is paused"));
    EXPECT_FALSE(helper.log().contains("Recording deleted"));
    // Quit Anyway (the default button) deletes the recording and ends the helper.
    ASSERT_TRUE(chooseQuit(2));
    for (int press = 0; press < 10 && helper.process().state() == QProcess::Running; ++press) {
        TestSupport::runTool("xdotool", {"key", "Return"});
        TestSupport::waitUntil([&] { return helper.process().state() == QProcess::NotRunning; },
                               1s);
    }
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return helper.process().state() == QProcess::NotRunning; }, 20s))
        << helper.log().toStdString();
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(helper.log().contains("Recording deleted for the quit"))
        << helper.log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(recorderGone, 20s)) << "the recorder goes too";
    EXPECT_TRUE(QDir(pending).entryList({"*.vistrelvideocapture"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                    .entryList({"*.mp4"}, QDir::Files)
                    .isEmpty());
}

// A desktop whose panel takes StatusNotifierItems (KDE's, GNOME's with the app-indicator
// extension): no X tray, only the watcher on the session bus.

namespace {

// The panel as the helper meets it on the bus: a StatusNotifierWatcher with a host
// registered, keeping the items that register with it.
class PanelStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    bool start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportAllSlots |
                                      QDBusConnection::ExportAllProperties |
                                      QDBusConnection::ExportAllSignals) &&
               bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    // The panel ends and starts again, knowing no item.
    bool restart() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_items.clear();
        return bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")) &&
               bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // A call on the registered item, as the panel makes it for a click at a place.
    QDBusMessage callItem(const QString& method, const QVariantList& arguments = {}) const {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_items.value(0), QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.kde.StatusNotifierItem"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }
    QVariant itemProperty(const QString& name) const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            m_items.value(0), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { m_items << service; }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

// The item's first picture: its size and how many of its pixels are not transparent.
std::pair<QSize, int> iconOf(const QVariant& value) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    QSize size;
    int opaque = 0;
    argument.beginArray();
    if (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        size = QSize(width, height);
        // ARGB, alpha first.
        for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
            opaque += quint8(bytes.at(i)) > 0;
    }
    while (!argument.atEnd()) {
        argument.beginStructure();
        argument.endStructure();
    }
    argument.endArray();
    return {size, opaque};
}

} // namespace

TEST(HelperPanelItem, TheItemRegistersWithThePanelAndAClickThereShowsThePopoverBesideThatPlace) {
    PanelStandIn panel;
    ASSERT_TRUE(panel.start()) << QDBusConnection::sessionBus().lastError().message().toStdString();
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panel.registeredItems().isEmpty(); }, 10s))
        << helper.log().toStdString();
    // One item: the helper's own, not Qt's tray icon beside it.
    TestSupport::waitUntil([&] { return panel.registeredItems().size() > 1; }, 500ms);
    EXPECT_EQ(panel.registeredItems().size(), 1) << panel.registeredItems().join(' ').toStdString();
    const auto [size, opaque] = iconOf(panel.itemProperty(QStringLiteral("IconPixmap")));
    EXPECT_EQ(size, QSize(22, 22));
    EXPECT_GT(opaque, 40) << "the item's picture is empty";

    const QStringList screenSize =
        QString::fromLocal8Bit(TestSupport::runTool("xdotool", {"getdisplaygeometry"}))
            .simplified()
            .split(QLatin1Char(' '));
    const int width = screenSize.value(0).toInt(), height = screenSize.value(1).toInt();
    ASSERT_GT(height, 200);
    struct Case {
        const char* method; // what the panel calls: a left click, a right click
        QPoint at;          // where it says the click was
        bool panelAtTop;
    };
    const Case cases[] = {
        {"Activate", QPoint(width - 300, 12), true},
        {"ContextMenu", QPoint(300, height - 12), false},
    };
    const QImage before = grabScreen();
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const QDBusMessage reply =
            panel.callItem(QString::fromLatin1(c.method), {c.at.x(), c.at.y()});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(helper.waitForLog("The preset pop-over is open", ++opened))
            << helper.log().toStdString();
        QList<Geometry> shown;
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return !(shown = helper.shownWindows()).isEmpty(); }, 3s))
            << helper.log().toStdString();
        const Geometry popover = shown.first();
        double share = 0;
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return (share = changedShare(before, grabScreen(), popover)) > 0.5; }, 3s))
            << "only " << share * 100 << "% of the pop-over's place shows it";
        // Centred on the place across, beside it up or down: below a panel at the top,
        // above one at the bottom, not covering the place itself.
        EXPECT_LT(std::abs(popover.x + popover.width / 2 - c.at.x()), 4)
            << popover.x << "+" << popover.width;
        if (c.panelAtTop) {
            EXPECT_GT(popover.y, c.at.y());
            EXPECT_LT(popover.y, c.at.y() + 40);
        } else {
            EXPECT_LT(popover.y + popover.height, c.at.y());
            EXPECT_GT(popover.y + popover.height, c.at.y() - 40);
        }
        ASSERT_TRUE(escapeCloses([&] { return helper.shownWindows().isEmpty(); }));
    }

    // A panel that restarts gets the item again.
    ASSERT_TRUE(panel.restart());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !panel.registeredItems().isEmpty(); }, 10s))
        << helper.log().toStdString();
}

TEST(HelperPanelItem, DuringARecordingEitherClickOnThePanelItemShowsTheRecordingMenuAtThatPlace) {
    prepareRealRecordings();
    TestSupport::PatternWindowProcess pattern({"--geometry", "300x240+400+200"});
    ASSERT_TRUE(pattern.waitUntilShown());
    PanelStandIn panel;
    ASSERT_TRUE(panel.start());
    Helper helper({"--devices", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panel.registeredItems().isEmpty(); }, 10s));
    ASSERT_TRUE(startRealRecording(helper, geometryOf(pattern.window())));
    int shownMenus = 0;
    for (const char* method : {"Activate", "ContextMenu"}) {
        SCOPED_TRACE(method);
        const QPoint at(400 + 200 * shownMenus, 12);
        const QList<Geometry> before = helper.shownWindows();
        const QDBusMessage reply = panel.callItem(QString::fromLatin1(method), {at.x(), at.y()});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(helper.waitForLog("The recording menu shows: Stop Recording", ++shownMenus))
            << helper.log().toStdString();
        Geometry menu;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                for (const Geometry& g : helper.shownWindows())
                    if (!before.contains(g))
                        return (menu = g).width > 0;
                return false;
            },
            3s));
        // The menu opens at the place, as a menu opens at a click.
        EXPECT_LE(std::abs(menu.x - at.x()), 2) << menu.x;
        EXPECT_LE(std::abs(menu.y - at.y()), 2) << menu.y;
        ASSERT_TRUE(escapeCloses([&] { return !helper.shownWindows().contains(menu); }));
    }
    EXPECT_FALSE(helper.log().contains("The preset pop-over is open"));
    EXPECT_FALSE(helper.log().contains("The recording is paused"))
        << "a menu shown and closed leaves the recording running";
}

#include "CapHelperTrayTests.moc"
