// The helper's tray item as a person meets it: the built helper under the test desktop with a
// tray host, each case on a desktop and session bus of its own.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"

#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString helperPath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../libexec/LoginItems/VistrelHelper2019");
}

using Geometry = TestSupport::WindowGeometry;

Geometry geometryOf(quint32 window) {
    return TestSupport::windowGeometry(window);
}

QList<quint32> windowsOf(qint64 pid, bool visibleOnly) {
    // Every criterion must hold (xdotool's default is any).
    QStringList arguments{"search", "--all"};
    if (visibleOnly)
        arguments << "--onlyvisible";
    arguments << "--pid" << QString::number(pid) << "--name" << "";
    QList<quint32> ids;
    for (const QByteArray& line : TestSupport::runTool("xdotool", arguments).split('\n'))
        if (!line.trimmed().isEmpty())
            ids << line.trimmed().toUInt();
    return ids;
}

// The built helper, kept running without an editor, its log read as it comes.
class Helper {
public:
    explicit Helper(const QStringList& arguments) {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
        EXPECT_TRUE(shared.synchronize());
        m_process.setProgram(helperPath());
        m_process.setArguments(arguments);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
        m_process.start();
        m_process.waitForStarted();
        started = TestSupport::waitUntil([this] { return log().contains("The status item is shown"); },
                                         20s);
    }
    ~Helper() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    QString log() {
        m_log += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_log);
    }
    bool waitForLog(const QString& text, int count = 1, std::chrono::milliseconds timeout = 5s) {
        return TestSupport::waitUntil([&] { return log().count(text) >= count; }, timeout);
    }
    // The tray item: the helper's small window inside the tray host.
    Geometry trayIcon() {
        Geometry found;
        TestSupport::waitUntil(
            [&] {
                for (quint32 window : windowsOf(pid(), false)) {
                    const Geometry g = geometryOf(window);
                    if (g.mapped && g.width >= 16 && g.width <= 32 && g.height >= 16 && g.height <= 32) {
                        found = g;
                        return true;
                    }
                }
                return false;
            },
            10s);
        return found;
    }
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
    bool started = false;

private:
    QProcess m_process;
    QByteArray m_log;
};

void clickAt(int x, int y, int button = 1) {
    TestSupport::runTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    TestSupport::runTool("xdotool", {"click", QString::number(button)});
}

// The screen as its pixels are now.
QImage grabScreen() {
    const QStringList size = QString::fromLocal8Bit(TestSupport::runTool("xdotool", {"getdisplaygeometry"}))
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

} // namespace

TEST(HelperTray, AClickOnTheIconOpensThePresetPopoverAndAClickElsewhereClosesIt) {
    Helper helper({"--devices-for-testing", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    EXPECT_TRUE(helper.shownWindows().isEmpty());

    clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    QList<Geometry> shown;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !(shown = helper.shownWindows()).isEmpty(); }, 3s));
    const Geometry popover = shown.first();
    // Next to the item, and wholly on the screen above the tray at the bottom.
    EXPECT_LE(popover.y + popover.height, icon.y + 1);
    EXPECT_LT(std::abs(popover.x + popover.width / 2 - (icon.x + icon.width / 2)), popover.width);

    // A click on the desktop closes it and reaches nothing of the helper.
    clickAt(20, 20);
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
    Helper helper({"--devices-for-testing", "microphone"});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const Geometry icon = helper.trayIcon();
    ASSERT_GT(icon.width, 0) << "no tray item was docked";
    const QImage before = grabScreen();
    int opened = 0;
    for (int button : {1, 3}) {
        SCOPED_TRACE(button);
        clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2, button);
        ASSERT_TRUE(helper.waitForLog("The preset pop-over is open", ++opened)) << helper.log().toStdString();
        QList<Geometry> shown;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !(shown = helper.shownWindows()).isEmpty(); }, 3s));
        const Geometry popover = shown.first();
        // Drawn on the screen, not only mapped: what was there before is covered.
        double share = 0;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return (share = changedShare(before, grabScreen(), popover)) > 0.5; }, 3s))
            << "only " << share * 100 << "% of the pop-over's place shows it";
        EXPECT_LT(std::abs(popover.x + popover.width / 2 - (icon.x + icon.width / 2)), popover.width);
        EXPECT_LE(popover.y + popover.height, icon.y + 1);
        clickAt(20, 20);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));
    }
}

TEST(HelperTray, DuringARecordingTheItemCarriesTheRecordingMenuWithTheDevicesThereAre) {
    struct Case {
        const char* devices;
        const char* shows;
    };
    const Case cases[] = {
        {"microphone,camera,monitor",
         "Stop Recording | Pause Recording | Cancel Recording | Hide Recorder | Record Microphone [on] | "
         "Record System Audio | Record Webcam"},
        {"", "Stop Recording | Pause Recording | Cancel Recording | Hide Recorder"},
        {"camera", "Stop Recording | Pause Recording | Cancel Recording | Hide Recorder | Record Webcam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        Helper helper({"--devices-for-testing", QString::fromLatin1(c.devices), "--recording-for-testing"});
        ASSERT_TRUE(helper.started) << helper.log().toStdString();
        const Geometry icon = helper.trayIcon();
        ASSERT_GT(icon.width, 0);
        clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
        ASSERT_TRUE(helper.waitForLog("The recording menu shows:")) << helper.log().toStdString();
        EXPECT_TRUE(helper.log().contains(QStringLiteral("The recording menu shows: ") +
                                          QString::fromLatin1(c.shows) + QLatin1Char('\n')))
            << helper.log().toStdString();
        EXPECT_FALSE(helper.log().contains("The preset pop-over is open"));

        // The second item pauses; the menu then offers to resume.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !helper.shownWindows().isEmpty(); }, 3s));
        TestSupport::runTool("xdotool", {"key", "Down", "Down", "Return"});
        ASSERT_TRUE(helper.waitForLog("HelperCaptureActionsStandIn pauseRecording"))
            << helper.log().toStdString();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));
        clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
        ASSERT_TRUE(helper.waitForLog("The recording menu shows: Stop Recording | Resume Recording"))
            << helper.log().toStdString();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !helper.shownWindows().isEmpty(); }, 3s));
        // Stopping returns the item to its idle form: the next click opens the pop-over.
        TestSupport::runTool("xdotool", {"key", "Down", "Return"});
        ASSERT_TRUE(helper.waitForLog("HelperCaptureActionsStandIn stopRecording")) << helper.log().toStdString();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return helper.shownWindows().isEmpty(); }, 3s));
        clickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
        EXPECT_TRUE(helper.waitForLog("The preset pop-over is open")) << helper.log().toStdString();
    }
}
