#pragma once

// The built capture helper as the program tests of both programs start it: alone, before or
// without an editor (an editor started later finds it running and keeps it), on a desktop
// whose user has answered before the questions a case is not about; its log read as it comes,
// and ended by the test's end if it still runs.

#include "Common/VistrelCommon/Settings/FeatureSwitchLoader.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/BusCredentials.h"
#include "TestSupport/TestBundle.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <utility>

#include <gtest/gtest.h>

class CaptureHelperProcess {
public:
    // When a start counts as done: once the helper holds its capture server's name on the
    // session bus, or once it has shown its status item (in a tray or on a panel).
    enum class Ready { ServerName, StatusItem };
    // How a helper that still runs at the test's end leaves: killed, or asked to quit first
    // (what it keeps at its quit, such as a sign-in, is then as a user leaves it).
    enum class Ending { Kill, QuitThenKill };

    struct Options {
        // The shipped program unless given (testBuildPath()).
        QString program;
        QStringList arguments;
        // Shared preferences the case sets before the start, beside the earlier answers.
        QVariantMap shared;
        Ready ready = Ready::ServerName;
        Ending ending = Ending::Kill;
    };

    // The tutorial before a first region capture has its own tests; elsewhere a region
    // selection opens at once.
    static inline bool showsCaptureTutorial = false;

    static QString path() {
        return QCoreApplication::applicationDirPath() +
               QStringLiteral("/../libexec/LoginItems/VistrelHelper2019");
    }
    // The helper's test build in the test bundle (VistrelCapHelper/tests/TestHelperMain.cpp).
    static QString testBuildPath() {
        return TestSupport::testBundlePath() +
               QStringLiteral("/libexec/LoginItems/VistrelHelper2019");
    }

    // The helper's own preferences, beside the shared store.
    static QString ownPreferencesPath() {
        return Platform::Paths::configHome() + QLatin1Char('/') +
               QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier) +
               QStringLiteral(".plist");
    }

    CaptureHelperProcess() : CaptureHelperProcess(Options{}) {}
    explicit CaptureHelperProcess(const Options& options) : m_ending(options.ending) {
        answerEarlierQuestions(options.shared);
        m_process.setProgram(options.program.isEmpty() ? path() : options.program);
        m_process.setArguments(options.arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
        m_process.start();
        m_process.waitForStarted();
        if (options.ready == Ready::StatusItem)
            started =
                waitForLog(QStringLiteral("The status item is shown"), std::chrono::seconds(20));
        else
            started = TestSupport::waitUntil(
                [] {
                    return Platform::BusCredentials::session()
                               ->processId(QString::fromLatin1(VistrelProcesses::kCaptureServer))
                               .value_or(0) > 0;
                },
                std::chrono::seconds(20));
    }
    ~CaptureHelperProcess() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        if (m_ending == Ending::QuitThenKill && terminate())
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    CaptureHelperProcess(const CaptureHelperProcess&) = delete;
    CaptureHelperProcess& operator=(const CaptureHelperProcess&) = delete;

    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }

    // What the helper logged so far (its standard error).
    QString log() {
        m_log += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_log);
    }
    bool waitForLog(const QString& text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return waitForLog(text, 1, timeout);
    }
    // Until the log holds the text `count` times.
    bool waitForLog(const QString& text, int count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return TestSupport::waitUntil([&] { return log().count(text) >= count; }, timeout);
    }

    // Quits as the session's end asks it to; false when it was still there 20 s later.
    bool terminate() {
        m_process.terminate();
        return m_process.waitForFinished(20000);
    }

    // Presses the hot key until the helper tells it took it ("Hot key: <handler>" once more
    // than before): right after the start a key may come before its grab is in place.
    bool pressHotKey(const QString& keys, const QString& handler) {
        const QString taken = QStringLiteral("Hot key: ") + handler;
        const qsizetype before = log().count(taken);
        for (int attempt = 0; attempt < 5; ++attempt) {
            TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
            if (waitForLog(taken, int(before) + 1, std::chrono::seconds(4)))
                return true;
        }
        return false;
    }

    // The status item: the helper's small mapped window inside the tray host; none after 10 s.
    TestSupport::WindowGeometry trayIcon() {
        TestSupport::WindowGeometry found;
        TestSupport::waitUntil(
            [&] {
                const QByteArray out = TestSupport::runTool(
                    "xdotool", {"search", "--all", "--pid", QString::number(pid()), "--name", ""});
                for (const QByteArray& line : out.split('\n')) {
                    if (line.trimmed().toUInt() == 0)
                        continue;
                    const TestSupport::WindowGeometry g =
                        TestSupport::windowGeometry(line.trimmed().toUInt());
                    if (g.mapped && g.width >= 16 && g.width <= 32 && g.height >= 16 &&
                        g.height <= 32) {
                        found = g;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(10));
        return found;
    }

    bool started = false;

private:
    // What this desktop's user answered before: the helper stays running without an editor,
    // the tutorial before a first region capture was gone through (unless a case shows it),
    // and the low-space question before a video or All-in-One capture is not to be asked
    // again: how full a shared test machine's disk is belongs in no case but that alert's own.
    // The editor ran before too: its start stored the release switches, and its usage-data
    // question was answered, so an editor a case starts through the helper asks nothing.
    static void answerEarlierQuestions(const QVariantMap& more = {}) {
        VistrelSharedUserDefaults::initializeSharedPrefs();
        FeatureSwitchLoader::loadFeatureSwitches();
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("askedToSendUsageData"));
        EXPECT_TRUE(editor.synchronize());
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
        shared.setBool(showsCaptureTutorial, QLatin1String(keySharedPref_AutoShowOnboarding));
        for (auto it = more.begin(); it != more.end(); ++it)
            shared.setObject(it.value(), it.key());
        EXPECT_TRUE(shared.synchronize());
        Platform::UserDefaults own(ownPreferencesPath());
        own.setBool(true, QStringLiteral("HideDiskSpaceNeededAlert"));
        EXPECT_TRUE(own.synchronize());
    }

    Ending m_ending;
    QProcess m_process;
    QByteArray m_log;
};

// The helper's command line run as a desktop shortcut runs it, to its end: its exit code
// (-1 when it crashed or never ended) and what it wrote on its standard error.
inline std::pair<int, QString> runCaptureCommand(const QStringList& arguments) {
    QProcess command;
    command.start(CaptureHelperProcess::path(), arguments);
    if (!command.waitForFinished(60000)) {
        command.kill();
        command.waitForFinished(5000);
        return {-1, QStringLiteral("did not end")};
    }
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
            QString::fromLocal8Bit(command.readAllStandardError())};
}
