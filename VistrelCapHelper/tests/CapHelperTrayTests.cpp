// The helper's tray item as a person meets it: the built helper under the test desktop with a
// tray host, each case on a desktop and session bus of its own.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Ipc/BusCredentials.h"

#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString helperPath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../libexec/LoginItems/VistrelHelper2019");
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

Geometry geometryOf(quint32 window) {
    const QString info = QString::fromLocal8Bit(
        TestSupport::runTool("xwininfo", {"-id", QString::number(window)}));
    auto number = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    Geometry g;
    g.x = number("Absolute upper-left X");
    g.y = number("Absolute upper-left Y");
    g.width = number("Width");
    g.height = number("Height");
    g.mapped = info.contains(QLatin1String("IsViewable"));
    return g;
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

void clickAt(int x, int y) {
    TestSupport::runTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    TestSupport::runTool("xdotool", {"click", "1"});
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
