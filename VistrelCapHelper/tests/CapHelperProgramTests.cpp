// The editor and the capture helper as they run for a person: the built programs under the
// test desktop, each case on a session bus of its own.
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Diagnostics/CrashReports.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Libraries/KRVSharing/ShareHistory.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"
#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"

#include "Platform/Display/tests/FakeDesktopPortal.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/TestBundle.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QString buildRoot() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/..");
}

QString editorPath() {
    return buildRoot() + QStringLiteral("/bin/Vistrel2019");
}

QString helperPath() {
    return buildRoot() + QStringLiteral("/libexec/LoginItems/VistrelHelper2019");
}

const QString kHelperName = QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier);
const QString kImageStarted = QStringLiteral("Capture asked for type 1 with selection type 1");
const QString kCaptureCancelled = QStringLiteral("Capture cancelled");
const QString kHelperServer = QString::fromLatin1(VistrelProcesses::kCaptureServer);
const QString kResponseServer = QString::fromLatin1(VistrelProcesses::kResponseServer);

// The process that owns a bus name now, 0 for none.
qint64 ownerPid(const QString& name) {
    return Platform::BusCredentials::session()->processId(name).value_or(0);
}

bool alive(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 &&
           QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).exists();
}

void setKeepHelperAlwaysRunning(bool keep) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(keep, QStringLiteral("keepHelperAlwaysRunning"));
    ASSERT_TRUE(shared.synchronize());
}

QList<quint32> visibleWindows(qint64 pid) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)});
    QList<quint32> ids;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(line.trimmed().toUInt());
    return ids;
}

// A program the test starts, whose log it reads.
class Program {
public:
    // `inChild` runs in the new process before the program starts; only calls safe between
    // fork and exec.
    Program(const QString& path, const QStringList& arguments, std::function<void()> inChild = {}) {
        if (path.endsWith(QLatin1String("/bin/Vistrel2019")))
            answerUsageDataQuestionForTheEditor();
        m_process.setProgram(path);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        if (inChild)
            m_process.setChildProcessModifier(std::move(inChild));
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
        m_process.start();
        m_process.waitForStarted();
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool waitForExit(std::chrono::milliseconds timeout = 15s) {
        return TestSupport::waitUntil([this] { return !running(); }, timeout);
    }
    QString log() {
        m_log += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_log);
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// The editor's window, once it shows.
quint32 waitForWindow(Program& editor) {
    QList<quint32> found;
    TestSupport::waitUntil(
        [&] {
            found = visibleWindows(editor.pid());
            return !found.isEmpty();
        },
        20s);
    return found.isEmpty() ? 0 : found.first();
}

bool quitWithKey(Program& editor, quint32 window) {
    for (int attempt = 0; attempt < 10 && editor.running(); ++attempt) {
        TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
        TestSupport::runTool("xdotool", {"key", "ctrl+q"});
        editor.waitForExit(1500ms);
    }
    return !editor.running();
}

// Starts the editor and waits until its helper runs and has said so.
struct EditorWithHelper {
    // The question at quit whether the helper keeps running is answered before, unless a
    // test asks it.
    explicit EditorWithHelper(bool keepRunningQuestionAnswered = true) {
        answerKeepHelperRunningQuestionForTheEditor(keepRunningQuestionAnswered);
        token = Platform::DistributedNotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(VistrelProcesses::kCaptureHelperLaunched),
            [this](const Platform::DistributedNotification&) { ++launched; });
        editor = std::make_unique<Program>(editorPath(), QStringList());
        started = TestSupport::waitUntil(
            [this] { return launched > 0 && ownerPid(kHelperServer) > 0; }, 20s);
        helper = ownerPid(kHelperServer);
    }
    std::unique_ptr<Program> editor;
    Platform::ObserverToken token;
    int launched = 0;
    bool started = false;
    qint64 helper = 0;
};

} // namespace

TEST(CaptureHelperProgram, TheEditorStartsItsHelperWhichRefusesStrangersAndEndsWithTheEditor) {
    setKeepHelperAlwaysRunning(false);
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    EXPECT_EQ(pair.launched, 1);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pair.helper)).canonicalFilePath(),
              QFileInfo(helperPath()).canonicalFilePath());
    EXPECT_EQ(ownerPid(kHelperName), pair.helper);
    const quint32 window = waitForWindow(*pair.editor);
    ASSERT_NE(window, 0u);

    // This test program is neither of the two: its calls are refused and its notifications
    // ignored, by both programs.
    Platform::Error error;
    auto helperProxy = Platform::RemoteObjectProxy::connect(
        kHelperServer, QString::fromLatin1(VistrelProcesses::kCaptureHelperProtocol), &error);
    ASSERT_TRUE(helperProxy) << error.message.toStdString();
    EXPECT_FALSE(helperProxy->call(QStringLiteral("isTrusted"), {}, &error));
    EXPECT_EQ(error.code, Platform::IpcError::AccessDenied);
    auto editorProxy = Platform::RemoteObjectProxy::connect(
        kResponseServer, QString::fromLatin1(VistrelProcesses::kResponseProtocol), &error);
    ASSERT_TRUE(editorProxy) << error.message.toStdString();
    EXPECT_FALSE(editorProxy->call(QStringLiteral("helperWillQuit"), {}, &error));
    EXPECT_EQ(error.code, Platform::IpcError::AccessDenied);
    editorProxy->send(QStringLiteral("quitVistrel"), {});
    // Nor may a program from outside the bundle end either of them through the presence each
    // shows the session (it waits for the answer, so the refusal is of its program, not of a
    // caller already gone); what they tell anyone they still tell.
    for (const char* identifier :
         {VistrelProcesses::kCaptureHelper.identifier, VistrelProcesses::kEditor.identifier}) {
        SCOPED_TRACE(identifier);
        TestSupport::runTool("dbus-send", {"--session", "--print-reply", "--type=method_call",
                                           QStringLiteral("--dest=%1").arg(identifier), "/",
                                           Platform::RemoteOperation::interfaceName(
                                               QString::fromLatin1(ProcessPresence::kProtocol)) +
                                               QStringLiteral(".terminate")});
        EXPECT_EQ(ProcessPresence::versionOf(QString::fromLatin1(identifier)),
                  QString::fromLatin1(VistrelProcesses::kVersion));
    }
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return pair.editor->log().count("Refused terminate from") == 2; }, 5s))
        << pair.editor->log().toStdString();
    Platform::DistributedNotificationCenter::defaultCenter().post(
        QString::fromLatin1(VistrelProcesses::kCaptureHelperTerminate));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return pair.editor->log().contains("Refused a call from"); }, 5s));
    TestSupport::waitUntil([] { return false; }, 1s);
    EXPECT_TRUE(pair.editor->running());
    EXPECT_TRUE(alive(pair.helper));
    EXPECT_EQ(ownerPid(kHelperServer), pair.helper);

    // Quit with the helper not kept: it ends with the editor, and starts at no login.
    ASSERT_TRUE(quitWithKey(*pair.editor, window));
    EXPECT_EQ(pair.editor->process().exitStatus(), QProcess::NormalExit);
    // Told by the editor itself (the helper's log shares the editor's), before it ended.
    EXPECT_EQ(pair.editor->log().count("Ignored com.korvane.vistrel.captureHelperTerminate"), 1);
    EXPECT_TRUE(pair.editor->log().contains("The editor asked the capture helper to quit"))
        << pair.editor->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(pair.helper); }, 10s));
    EXPECT_EQ(ownerPid(kHelperServer), 0);
    EXPECT_FALSE(LoginItem::isEnabled(VistrelProcesses::kCaptureHelper));
}

// A helper killed while idle comes back by itself, once, with no input to the editor, and its
// capture key works; one killed during a capture brings the hidden editor back, which says so.
TEST(CaptureHelperProgram, AKilledHelperComesBackByItselfAndOneKilledInACaptureShowsTheEditor) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setInteger(4608, QStringLiteral("imageHotkeyFlag"));
    shared.setInteger(1, QStringLiteral("imageHotkeyCode"));
    shared.setBool(true, QStringLiteral("hideVistrelForCapture"));
    ASSERT_TRUE(shared.synchronize());
    setKeepHelperAlwaysRunning(false);
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    const quint32 window = waitForWindow(*pair.editor);
    ASSERT_NE(window, 0u);
    const auto relaunchedAfter = [&](qint64 killed, int launches) {
        qint64 again = 0;
        const bool back = TestSupport::waitUntil(
            [&] {
                again = ownerPid(kHelperServer);
                return again > 0 && again != killed && pair.launched == launches;
            },
            20s);
        return back ? again : 0;
    };
    // The capture key, pressed until the helper's capture has started (the editor is told).
    const auto captureStarts = [&](int count) {
        return TestSupport::waitUntil(
            [&] {
                TestSupport::runTool("xdotool", {"key", "super+shift+s"});
                return TestSupport::waitUntil(
                    [&] { return pair.editor->log().count(kImageStarted) >= count; }, 500ms);
            },
            20s);
    };

    ASSERT_EQ(::kill(static_cast<pid_t>(pair.helper), SIGKILL), 0);
    // No input reaches the editor: the pointer rests away from it.
    TestSupport::movePointerTo({5, 5});
    const qint64 second = relaunchedAfter(pair.helper, 2);
    ASSERT_GT(second, 0) << pair.editor->log().toStdString();
    EXPECT_TRUE(pair.editor->log().contains("The capture helper has gone; another is started"));
    // One kill, one new helper, and no alert: nothing was under way.
    TestSupport::waitUntil([] { return false; }, 1s);
    EXPECT_EQ(pair.launched, 2);
    EXPECT_EQ(visibleWindows(pair.editor->pid()), QList<quint32>{window});
    EXPECT_FALSE(pair.editor->log().contains("Telling: The capture was interrupted"));

    // Killed during a capture: the editor hid its window for it, and shows it again.
    ASSERT_TRUE(captureStarts(1)) << pair.editor->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !visibleWindows(pair.editor->pid()).contains(window); }, 10s))
        << "the editor was not hidden for the capture";
    ASSERT_EQ(::kill(static_cast<pid_t>(second), SIGKILL), 0);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return visibleWindows(pair.editor->pid()).contains(window); }, 10s))
        << pair.editor->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return pair.editor->log().contains("Telling: The capture was interrupted"); }, 10s))
        << pair.editor->log().toStdString();
    const qint64 third = relaunchedAfter(second, 3);
    ASSERT_GT(third, 0) << pair.editor->log().toStdString();
    // The note is an alert beside the window; its OK closes it.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return visibleWindows(pair.editor->pid()).size() == 2; }, 10s));
    for (int attempt = 0; attempt < 10 && visibleWindows(pair.editor->pid()).size() > 1;
         ++attempt) {
        for (const quint32 id : visibleWindows(pair.editor->pid()))
            if (id != window)
                TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(id)});
        TestSupport::runTool("xdotool", {"key", "Return"});
        TestSupport::waitUntil([&] { return visibleWindows(pair.editor->pid()).size() == 1; }, 1s);
    }
    // The third helper's capture key works.
    ASSERT_TRUE(captureStarts(2)) << pair.editor->log().toStdString();
    for (int attempt = 0; attempt < 20 && !visibleWindows(pair.editor->pid()).contains(window);
         ++attempt) {
        TestSupport::runTool("xdotool", {"key", "Escape"});
        TestSupport::waitUntil([&] { return visibleWindows(pair.editor->pid()).contains(window); },
                               500ms);
    }
    ASSERT_TRUE(quitWithKey(*pair.editor, window));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(third); }, 10s));
}

TEST(CaptureHelperProgram, TheEditorsCaptureButtonOpensTheHelpersCapturePanelWithoutATray) {
    setKeepHelperAlwaysRunning(false);
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    const quint32 window = waitForWindow(*pair.editor);
    ASSERT_NE(window, 0u);
    const auto panelShown = [] {
        return !TestSupport::runTool("xdotool",
                                     {"search", "--onlyvisible", "--name", "^Vistrel Capture$"})
                    .trimmed()
                    .isEmpty();
    };
    EXPECT_FALSE(panelShown());
    // The toolbar's second item, Capture, in the library's toolbar and the editor's alike.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
        TestSupport::runTool("xdotool", {"mousemove", "--window", QString::number(window), "95",
                                         "48", "click", "1"});
        shown = TestSupport::waitUntil(panelShown, 3s);
    }
    EXPECT_TRUE(shown) << pair.editor->log().toStdString();
    ASSERT_TRUE(quitWithKey(*pair.editor, window));
}

TEST(CaptureHelperProgram,
     WithOnlyTheCaptureWindowTheEditorsCaptureButtonShowsItWithItsWelcomeOnEveryDesktop) {
    setKeepHelperAlwaysRunning(false);
    // Three collapses behind it: the welcome comes only when asked for.
    {
        Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
        own.setInteger(4, QStringLiteral("HoveredOverCaptureUICount"));
        ASSERT_TRUE(own.synchronize());
    }
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    const quint32 window = waitForWindow(*pair.editor);
    ASSERT_NE(window, 0u);
    // Preferences ▸ General: "Capture window" (the editor's first start chose the tray item).
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QStringLiteral("useCaptureUI"));
    shared.setBool(false, QStringLiteral("useCaptureMenu"));
    ASSERT_TRUE(shared.synchronize());
    const auto shownNamed = [](const char* name) {
        return TestSupport::runTool(
                   "xdotool", {"search", "--onlyvisible", "--name", QString::fromLatin1(name)})
            .trimmed();
    };
    QByteArray strip;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !(strip = shownNamed("^Vistrel Capture Window$")).isEmpty(); }, 20s));
    // Kept on every desktop by the window manager: sticky, or on the desktop of all desktops.
    const auto everyDesktop = [&] {
        const QByteArray props =
            TestSupport::runTool("xprop", {"-id", QString::fromLatin1(strip.split('\n').first()),
                                           "_NET_WM_STATE", "_NET_WM_DESKTOP"});
        return props.contains("_NET_WM_STATE_STICKY") ||
               props.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
    };
    EXPECT_TRUE(TestSupport::waitUntil(everyDesktop, 5s));
    EXPECT_TRUE(shownNamed("^Vistrel Welcome$").isEmpty());
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
        TestSupport::runTool("xdotool", {"mousemove", "--window", QString::number(window), "95",
                                         "48", "click", "1"});
        shown =
            TestSupport::waitUntil([&] { return !shownNamed("^Vistrel Welcome$").isEmpty(); }, 3s);
    }
    EXPECT_TRUE(shown) << pair.editor->log().toStdString();
    EXPECT_TRUE(shownNamed("^Vistrel Capture$").isEmpty())
        << "no capture panel: the capture window answers";
    const TestSupport::WindowGeometry welcome =
        TestSupport::windowGeometry(shownNamed("^Vistrel Welcome$").split('\n').first().toUInt());
    const TestSupport::WindowGeometry at =
        TestSupport::windowGeometry(strip.split('\n').first().toUInt());
    EXPECT_EQ(welcome.x + welcome.width, at.x + at.width + 6)
        << "beside the strip at the right edge";
    EXPECT_GT(welcome.y, at.y);
    ASSERT_TRUE(quitWithKey(*pair.editor, window));
}

TEST(CaptureHelperProgram,
     AnEditorStartedWhileTheLastEditorsHelperQuitsStartsANewOneWithoutWaitingOnIt) {
    setKeepHelperAlwaysRunning(false);
    qint64 old = 0;
    int launched = 0;
    const Platform::ObserverToken token =
        Platform::DistributedNotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(VistrelProcesses::kCaptureHelperLaunched),
            [&](const Platform::DistributedNotification&) { ++launched; });
    std::optional<Program> second;
    {
        EditorWithHelper first;
        ASSERT_TRUE(first.started) << first.editor->log().toStdString();
        ASSERT_NE(waitForWindow(*first.editor), 0u);
        old = first.helper;
        // The helper hears of the editor's end only once the next editor is on its way: it
        // starts quitting while that editor asks for it. It is stopped while this test holds
        // the shared preferences' lock: stopped inside it, it would freeze every program that
        // writes them for the lock's whole time-out, which a quitting helper never does.
        {
            Platform::FileLock held(VistrelSharedUserDefaults::standardUserDefaults().filePath());
            ASSERT_TRUE(held.isLocked());
            ASSERT_EQ(::kill(static_cast<pid_t>(old), SIGSTOP), 0);
        }
        // A failed step below still lets the stopped helper go on, so it ends and the test
        // reports the failure instead of waiting on it for ever.
        struct Resume {
            qint64 pid;
            ~Resume() { ::kill(static_cast<pid_t>(pid), SIGCONT); }
        } resume{old};
        ASSERT_EQ(::kill(static_cast<pid_t>(first.editor->pid()), SIGKILL), 0);
        ASSERT_TRUE(first.editor->waitForExit());
        launched = 0;
        second.emplace(editorPath(), QStringList());
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return ownerPid(kResponseServer) == second->pid(); }, 20s))
            << second->log().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(old), SIGCONT), 0);
    }
    qint64 fresh = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            fresh = ownerPid(kHelperServer);
            return launched > 0 && fresh > 0 && fresh != old;
        },
        20s))
        << second->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(old); }, 10s));
    // Not waited for: an editor that started its helper while the old one still held the name
    // would have seen that helper end at once and tried again only after its launch's pending
    // time. Its one helper came up at the first try, after the old one had gone.
    EXPECT_EQ(launched, 1) << second->log().toStdString();
    EXPECT_FALSE(second->log().contains("Another capture helper runs"))
        << second->log().toStdString();
    // The quitting helper told the new editor nothing: it runs on with its window.
    const quint32 window = waitForWindow(*second);
    ASSERT_NE(window, 0u) << second->log().toStdString();
    EXPECT_TRUE(second->running());
    EXPECT_FALSE(second->log().contains("is not version")) << second->log().toStdString();
    EXPECT_TRUE(quitWithKey(*second, window)) << second->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(fresh); }, 10s));
}

TEST(CaptureHelperProgram, AHelperOfAnotherVersionMakesBothQuitAfterTheAlert) {
    // Kept running, so the editor does not end it as a left-over before it looks.
    setKeepHelperAlwaysRunning(true);
    // The helper's test build poses as the other version; the editor beside it in the test
    // bundle takes it for its own helper.
    const QString bundle = TestSupport::testBundlePath();
    Program helper(bundle + QStringLiteral("/libexec/LoginItems/VistrelHelper2019"),
                   {"--helper-version", "2018.0.0"});
    ASSERT_TRUE(TestSupport::waitUntil([] { return ownerPid(kHelperServer) > 0; }, 20s));
    Program editor(bundle + QStringLiteral("/bin/Vistrel2019"), {});
    const quint32 alert = waitForWindow(editor);
    ASSERT_NE(alert, 0u) << editor.log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return editor.log().contains("The capture helper that runs is not version 2019.1.8");
        },
        5s));
    // A file handed over while the launch waits for the answer is refused, not kept.
    TestSupport::TemporaryFolder folder;
    const QString file = folder.file("Early.vistproj");
    TestSupport::writeFile(file, "x");
    Program second(bundle + QStringLiteral("/bin/Vistrel2019"), {file});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(editor.log().contains("Ignored openFile for:" + file))
        << editor.log().toStdString();

    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(alert)});
    TestSupport::runTool("xdotool", {"key", "Return"});
    EXPECT_TRUE(editor.waitForExit()) << editor.log().toStdString();
    EXPECT_TRUE(helper.waitForExit()) << helper.log().toStdString();
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit) << helper.log().toStdString();
}

TEST(CaptureHelperProgram, ASecondHelperStartedByHandEndsAtOnce) {
    setKeepHelperAlwaysRunning(false);
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    Program second(helperPath(), {});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_TRUE(second.log().contains("Another capture helper runs")) << second.log().toStdString();
    EXPECT_EQ(ownerPid(kHelperServer), pair.helper);
    EXPECT_TRUE(pair.editor->running());
    EXPECT_EQ(pair.launched, 1);
}

TEST(CaptureHelperProgram, AStartRemovesTheUnfinishedCapturesAKilledHelperLeftAndNothingElse) {
    setKeepHelperAlwaysRunning(false);
    const QDir pending(URLVistrelDirectories::vistrelPendingCapturesURL());
    ASSERT_TRUE(QDir().mkpath(pending.path()));
    // Left by a helper killed after writing an archive aside, and by one killed inside the
    // write; both long unchanged.
    const QStringList abandoned = {QStringLiteral(".2026-01-02_03-04-05.678-0f1e.partial"),
                                   QStringLiteral("..2026-01-02_03-04-06.000-2a3b.partial.Ab12Cd")};
    // Being written by a live writer, and a finished capture.
    const QStringList kept = {QStringLiteral(".2026-01-02_03-04-07.000-4c5d.partial"),
                              QStringLiteral("2026-01-02_03-04-08.000.vistrelimagecapture")};
    for (const QString& name : abandoned + kept)
        TestSupport::writeFile(pending.filePath(name), "bytes");
    const timeval old[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const QString& name : abandoned)
        ASSERT_EQ(::utimes(QFile::encodeName(pending.filePath(name)).constData(), old), 0);

    // Started without an editor and not kept running, the helper ends after its start.
    Program helper(helperPath(), {});
    ASSERT_TRUE(helper.waitForExit()) << helper.log().toStdString();
    QStringList left = pending.entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected) << helper.log().toStdString();
    for (const QString& name : kept)
        QFile::remove(pending.filePath(name));
}

TEST(CaptureHelperProgram, AKeptHelperOutlivesTheEditorAndStartsAtLogin) {
    setKeepHelperAlwaysRunning(true);
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    const quint32 window = waitForWindow(*pair.editor);
    ASSERT_TRUE(quitWithKey(*pair.editor, window));
    TestSupport::waitUntil([] { return false; }, 1s);
    EXPECT_TRUE(alive(pair.helper));
    EXPECT_EQ(ownerPid(kHelperServer), pair.helper);
    EXPECT_TRUE(LoginItem::isEnabled(VistrelProcesses::kCaptureHelper));
    const QString entry =
        QString::fromUtf8(TestSupport::readFile(LoginItem::path(VistrelProcesses::kCaptureHelper)));
    EXPECT_TRUE(entry.contains(
        "\nExec=" + LoginItem::quotedForExec(QFileInfo(helperPath()).canonicalFilePath()) + "\n"))
        << entry.toStdString();
    // The helper is asked to quit like any program, and does.
    ASSERT_TRUE(ProcessPresence::requestTerminate(kHelperName));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(pair.helper); }, 10s));
}

// The editor's windows that show now, besides `known`.
QList<quint32> newWindows(Program& editor, const QList<quint32>& known) {
    QList<quint32> found;
    for (quint32 id : visibleWindows(editor.pid()))
        if (!known.contains(id))
            found.append(id);
    return found;
}

TEST(CaptureHelperProgram, QuitAsksWhetherTheHelperKeepsRunningAndCancelKeepsTheEditor) {
    setKeepHelperAlwaysRunning(false);
    EditorWithHelper pair(false);
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    const quint32 window = waitForWindow(*pair.editor);
    ASSERT_NE(window, 0u);
    const QList<quint32> before = visibleWindows(pair.editor->pid());
    QList<quint32> question;
    const auto ask = [&] {
        for (int attempt = 0; attempt < 10 && question.isEmpty(); ++attempt) {
            TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
            TestSupport::runTool("xdotool", {"key", "ctrl+q"});
            TestSupport::waitUntil(
                [&] {
                    question = newWindows(*pair.editor, before);
                    return !question.isEmpty();
                },
                1500ms);
        }
        return !question.isEmpty();
    };
    // Cancel (Escape): the editor and its helper go on.
    ASSERT_TRUE(ask()) << "no question at quit";
    TestSupport::runTool("xdotool",
                         {"windowactivate", "--sync", QString::number(question.first())});
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return newWindows(*pair.editor, before).isEmpty(); }, 5s));
    EXPECT_TRUE(pair.editor->running());
    EXPECT_TRUE(alive(pair.helper));
    EXPECT_FALSE(VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("keepHelperAlwaysRunning")));
    // "Run in Background" (the first button, Return): the editor ends, the helper stays and
    // starts at login from now on.
    question.clear();
    ASSERT_TRUE(ask()) << "no question at the second quit";
    TestSupport::runTool("xdotool",
                         {"windowactivate", "--sync", QString::number(question.first())});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(pair.editor->waitForExit()) << pair.editor->log().toStdString();
    EXPECT_TRUE(alive(pair.helper));
    EXPECT_TRUE(LoginItem::isEnabled(VistrelProcesses::kCaptureHelper));
    ASSERT_TRUE(ProcessPresence::requestTerminate(kHelperName));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(pair.helper); }, 10s));
}

TEST(CaptureHelperProgram, SigtermQuitsTheEditorTheOrdinaryWayOnceAndEndsTheHelper) {
    setKeepHelperAlwaysRunning(false);
    // A login item left from a kept helper: the ordinary quit switches it off.
    ASSERT_TRUE(LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, true));
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    ASSERT_NE(waitForWindow(*pair.editor), 0u);
    // Two signals in a row: the second one neither kills the editor nor starts a second quit.
    ::kill(static_cast<pid_t>(pair.editor->pid()), SIGTERM);
    ::kill(static_cast<pid_t>(pair.editor->pid()), SIGTERM);
    ASSERT_TRUE(pair.editor->waitForExit());
    EXPECT_EQ(pair.editor->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pair.editor->process().exitCode(), 0);
    EXPECT_EQ(pair.editor->log().count("Received SIGTERM"), 1);
    EXPECT_FALSE(LoginItem::isEnabled(VistrelProcesses::kCaptureHelper));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(pair.helper); }, 10s));
}

TEST(CaptureHelperProgram, TheEditorFollowsTheHelpersLaunchRequests) {
    setKeepHelperAlwaysRunning(false);
    struct Row {
        QString argument;
        QString logged;
        QString paneWindow; // the preferences window's title on the pane asked for
    };
    const Row rows[] = {
        {"-launchWindow CapturePreferences (null)", {}, "Capture"},
        {"-launchWindow SharingPreferences p-7", {}, "Outputs"},
        {"-launchWindow SharingPreferences (null)", {}, "Outputs"},
        {"-launchWindow CheckForUpdates (null)", "checkForUpdates: the update client", {}},
        {"-launchWindow Nonsense (null)",
         "Ignored the launch argument \"-launchWindow Nonsense (null)\"",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument.toStdString());
        Program editor(editorPath(), {row.argument});
        ASSERT_NE(waitForWindow(editor), 0u) << editor.log().toStdString();
        if (!row.logged.isEmpty()) {
            EXPECT_TRUE(
                TestSupport::waitUntil([&] { return editor.log().contains(row.logged); }, 5s))
                << editor.log().toStdString();
        }
        if (!row.paneWindow.isEmpty()) {
            // xdotool's search matches the pid or the name: the window is told by its name.
            EXPECT_TRUE(TestSupport::waitUntil(
                [&] {
                    for (quint32 id : visibleWindows(editor.pid()))
                        if (TestSupport::runTool("xdotool", {"getwindowname", QString::number(id)})
                                .trimmed() == row.paneWindow.toUtf8())
                            return true;
                    return false;
                },
                5s))
                << editor.log().toStdString();
        }
        ASSERT_TRUE(TestSupport::waitUntil([] { return ownerPid(kHelperServer) > 0; }, 10s));
        // Asked to quit like any program, the editor quits the ordinary way.
        ASSERT_TRUE(ProcessPresence::requestTerminate(
            QString::fromLatin1(VistrelProcesses::kEditor.identifier)));
        ASSERT_TRUE(editor.waitForExit());
        EXPECT_EQ(editor.process().exitCode(), 0);
        EXPECT_TRUE(TestSupport::waitUntil([] { return ownerPid(kHelperName) == 0; }, 10s));
    }
}

TEST(CaptureHelperProgram, AHelperThatHangsCostsTheEditorFiveSecondsAndCountsAsNotConnected) {
    setKeepHelperAlwaysRunning(true);
    // A process group of its own: a stopped member of an orphaned group gets SIGHUP, so the
    // stopped helper would die, and answer at once, if the shell that started this test
    // leaves while it waits (as one that left ctest running behind it does).
    Program helper(helperPath(), {}, [] { ::setpgid(0, 0); });
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return ownerPid(kHelperServer) == helper.pid(); }, 20s))
        << helper.log().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(helper.pid()), SIGSTOP), 0);
    // This test takes the editor's end of the link: the bundle is the build tree.
    CaptureUIController link({});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(link.isCaptureHelperTrusted());
    const qint64 waited = timer.elapsed();
    // The call waited for its time-out instead of failing at once (the bus measures the
    // five seconds on its own clock, from the send, so the test only tells the two apart),
    // and it ended.
    EXPECT_GE(waited, 2500) << helper.log().toStdString();
    EXPECT_LT(waited, 30000);
    // What did not answer was the stopped helper, not one that had left.
    EXPECT_TRUE(alive(helper.pid())) << helper.log().toStdString();
    // The link was dropped: what asks without connecting answers without a second time-out.
    timer.restart();
    EXPECT_FALSE(link.isVideoRecordingActive());
    EXPECT_LT(timer.elapsed(), 2500);
    ::kill(static_cast<pid_t>(helper.pid()), SIGCONT);
    ASSERT_TRUE(ProcessPresence::requestTerminate(kHelperName));
    EXPECT_TRUE(helper.waitForExit());
}

TEST(CaptureHelperProgram, AHelperThatQuitsOnItsOwnTakesTheEditorWithIt) {
    setKeepHelperAlwaysRunning(false);
    EditorWithHelper pair;
    ASSERT_TRUE(pair.started) << pair.editor->log().toStdString();
    ASSERT_NE(waitForWindow(*pair.editor), 0u);
    // The helper's ordinary quit (as from its menu): it tells the editor, which is served
    // because the call comes from its own helper, stops bringing the helper back, and quits.
    ASSERT_TRUE(ProcessPresence::requestTerminate(kHelperName));
    ASSERT_TRUE(pair.editor->waitForExit()) << pair.editor->log().toStdString();
    EXPECT_EQ(pair.editor->process().exitCode(), 0);
    EXPECT_FALSE(pair.editor->log().contains("Refused a call")) << pair.editor->log().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !alive(pair.helper); }, 10s));
    EXPECT_EQ(pair.launched, 1);
    EXPECT_EQ(ownerPid(kHelperName), 0);
}

TEST(CaptureHelperProgram,
     AHelperThatCrashesLeavesItsReportBesideTheEditorsWithoutCountingAsTheEditors) {
    setKeepHelperAlwaysRunning(true);
    const QDir reports(CrashReports::folder());
    const auto helperReports = [&] {
        return reports.entryList({QStringLiteral("VistrelHelper2019_*.crash")}, QDir::Files);
    };
    for (const QString& name : reports.entryList(QDir::Files))
        QFile::remove(reports.filePath(name));
    for (int crash = 0; crash < 2; ++crash) {
        Program helper(helperPath(), {});
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return ownerPid(kHelperServer) == helper.pid(); }, 20s))
            << helper.log().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(helper.pid()), SIGSEGV), 0);
        ASSERT_TRUE(helper.waitForExit());
        EXPECT_EQ(helper.process().exitStatus(), QProcess::CrashExit);
        ASSERT_EQ(helperReports().size(), crash + 1)
            << reports.entryList(QDir::Files).join(", ").toStdString();
    }
    const QString report = reports.filePath(helperReports().first());
    EXPECT_TRUE(TestSupport::readFile(report).startsWith("Process: VistrelHelper2019 ["))
        << report.toStdString();
    // Two crashes of the helper within the minute are not two of the editor's.
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults preferences(folder.file("editor.plist"));
    EXPECT_FALSE(
        CrashRecovery::evaluate(reports.path(), preferences, QDateTime::currentDateTimeUtc()));
}

// The editor's part played in this process: its link and its supervision of the helper, with
// the built helper as a child process it holds.
TEST(CaptureHelperProgram, WhenTheHeldHelperEndsTheLinkIsDroppedAndHoldingNoneEndsTheNextOne) {
    // Kept running, so a helper without an editor stays until it is ended.
    setKeepHelperAlwaysRunning(true);
    CaptureUIController link({});
    CaptureHelperLauncher launcher(link, {});
    TestSupport::LogCapture log;
    const auto startHeld = [&] {
        auto task = std::make_shared<QProcess>();
        task->setProgram(helperPath());
        task->setProcessChannelMode(QProcess::ForwardedChannels);
        launcher.setVistrelCapHelperTask(task);
        task->start();
        EXPECT_TRUE(task->waitForStarted());
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return ownerPid(kHelperServer) == task->processId(); }, 20s));
        return task;
    };

    const auto first = startHeld();
    ASSERT_TRUE(link.isCaptureHelperConnected());
    // The held helper ends without a word (as in a crash): the link to it goes.
    ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGKILL), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !link.hasCaptureHelperConnection(); }, 10s));
    EXPECT_TRUE(log.contains(
        QStringLiteral("The capture helper the editor holds has ended; its link is dropped")));

    // The next need connects to the helper held now (this process is not the editor, so the
    // helper would refuse its calls: the link itself is what is looked at).
    const auto second = startHeld();
    ASSERT_TRUE(link.isCaptureHelperConnected());
    EXPECT_TRUE(link.hasCaptureHelperConnection());

    // Holding none asks the held helper to end: it quits the ordinary way, not killed.
    launcher.setVistrelCapHelperTask(nullptr);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return second->state() == QProcess::NotRunning; }, 10s));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ownerPid(kHelperServer), 0);
}

namespace {

// A kept helper started alone, once its combinations are registered.
struct HelperAlone {
    // Presses the keys until the handler's line is logged once more, for at most `timeout`;
    // the capture it started is then ended with Escape, so the next keys reach the helper.
    // The keys are pressed until `line` is logged once more; nothing is cancelled after.
    bool starts(const QString& line, const char* keys, std::chrono::milliseconds timeout) {
        const qsizetype before = helper->log().count(line);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout.count()) {
            TestSupport::runTool("xdotool", {"key", keys});
            if (TestSupport::waitUntil([&] { return helper->log().count(line) > before; }, 100ms))
                return true;
        }
        return false;
    }
    bool fires(const QString& line, const char* keys, std::chrono::milliseconds timeout) {
        const qsizetype before = helper->log().count(line);
        const qsizetype cancelled = helper->log().count(kCaptureCancelled);
        QElapsedTimer timer;
        timer.start();
        bool fired = false;
        while (!fired && timer.elapsed() < timeout.count()) {
            TestSupport::runTool("xdotool", {"key", keys});
            fired =
                TestSupport::waitUntil([&] { return helper->log().count(line) > before; }, 100ms);
        }
        if (!fired)
            return false;
        for (int attempt = 0; attempt < 20 && helper->log().count(kCaptureCancelled) <= cancelled;
             ++attempt) {
            TestSupport::runTool("xdotool", {"key", "Escape"});
            TestSupport::waitUntil(
                [&] { return helper->log().count(kCaptureCancelled) > cancelled; }, 200ms);
        }
        return helper->log().count(kCaptureCancelled) > cancelled;
    }
    bool imageFires(const char* keys, std::chrono::milliseconds timeout) {
        return fires(kImageStarted, keys, timeout);
    }
    std::unique_ptr<CaptureHelperProcess> helper = std::make_unique<CaptureHelperProcess>();
    bool started = helper->started;
};

} // namespace

TEST(CaptureHelperProgram, TheImageHotKeyReachesTheHelperAndFollowsTheStoreWithoutARestart) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setInteger(4608, QStringLiteral("imageHotkeyFlag"));
    shared.setInteger(1, QStringLiteral("imageHotkeyCode"));
    ASSERT_TRUE(shared.synchronize());
    HelperAlone pair;
    ASSERT_TRUE(pair.started) << pair.helper->log().toStdString();
    const qint64 pid = pair.helper->pid();
    ASSERT_TRUE(pair.imageFires("super+shift+s", 5s)) << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->log().contains("Hot key: imageHotkeyPressed"));

    // The editor's path stores Option+Shift+S (only the modifiers change): the running helper
    // takes it, and the old combination is gone. (How soon is a speed goal, not a test's: on a
    // loaded machine the key's round trip alone can take longer than a second.)
    HotkeyManager editorSide(shared);
    ASSERT_TRUE(editorSide.storeAndNotifyHotKey({1, 2560}, 0));
    ASSERT_TRUE(shared.synchronize());
    ASSERT_TRUE(pair.imageFires("alt+shift+s", 10s)) << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->log().contains("Capture mode 0 now has the hot key Alt+Shift+S"));
    EXPECT_FALSE(pair.imageFires("super+shift+s", 500ms));

    // A new key code with new modifiers: the flags are in place when the code arrives.
    ASSERT_TRUE(editorSide.storeAndNotifyHotKey({7, 4096 | 512}, 0));
    ASSERT_TRUE(shared.synchronize());
    ASSERT_TRUE(pair.imageFires("super+shift+x", 2s)) << pair.helper->log().toStdString();
    // Never the new key with the old modifiers.
    EXPECT_FALSE(pair.helper->log().contains("now has the hot key Alt+Shift+X"));
    EXPECT_TRUE(pair.helper->log().contains("Capture mode 0 now has the hot key Super+Shift+X"));
    EXPECT_EQ(pair.helper->pid(), pid);
    EXPECT_TRUE(pair.helper->running());
}

// A Wayland desktop with the global-shortcuts portal (a portal of the test's own on the test's
// bus; the helper shows its windows on the X server as Xwayland would): the keys are bound
// there, and an Activated is the key's press.
TEST(CaptureHelperProgram, UnderWaylandTheKeysAreBoundThroughThePortalAndAnActivatedOneCaptures) {
    FakeDesktopPortal portal;
    ASSERT_TRUE(portal.registered);
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("QT_QPA_PLATFORM", "xcb");
    HelperAlone pair;
    ASSERT_TRUE(pair.started) << pair.helper->log().toStdString();
    const struct {
        int mode;
        const char* trigger;
    } launched[] = {{5, "LOGO+SHIFT+c"}, {0, "LOGO+SHIFT+s"}, {1, "LOGO+SHIFT+m"},
                    {4, "LOGO+SHIFT+e"}, {2, "LOGO+SHIFT+v"}, {10, "LOGO+SHIFT+r"},
                    {11, "LOGO+SHIFT+o"}};
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const auto& key : launched)
                if (portal.lastTrigger(QStringLiteral("captureMode.%1").arg(key.mode)).isEmpty())
                    return false;
            return true;
        },
        30s))
        << pair.helper->log().toStdString();
    for (const auto& key : launched)
        EXPECT_EQ(portal.lastTrigger(QStringLiteral("captureMode.%1").arg(key.mode)),
                  QString::fromLatin1(key.trigger))
            << key.mode;
    EXPECT_EQ(portal.sessions().size(), 1);
    ASSERT_TRUE(pair.helper->waitForLog(QStringLiteral("The desktop bound")))
        << pair.helper->log().toStdString();

    portal.press(QStringLiteral("captureMode.0"));
    ASSERT_TRUE(pair.helper->waitForLog(QStringLiteral("Hot key: imageHotkeyPressed")))
        << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->waitForLog(kImageStarted)) << pair.helper->log().toStdString();
    // The capture went on as a Wayland capture does: to the desktop's screenshot service.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return portal.screenshots() == 1; }, 30s))
        << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->running());
}

TEST(CaptureHelperProgram, ACombinationTheWindowManagerHoldsIsReportedAndTheHelperLivesOn) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    // openbox holds W-e, Super+E, for this.
    shared.setInteger(4096, QStringLiteral("menuHotkeyFlag"));
    shared.setInteger(14, QStringLiteral("menuHotkeyCode"));
    // A stored key code missing from the key table.
    shared.setInteger(4608, QStringLiteral("exposeHotkeyFlag"));
    shared.setInteger(52, QStringLiteral("exposeHotkeyCode"));
    ASSERT_TRUE(shared.synchronize());
    HelperAlone pair;
    ASSERT_TRUE(pair.started) << pair.helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return pair.helper->log().contains("The hot key Super+E for capture mode 4 was not "
                                               "registered: Super+E is in use by another program.");
        },
        5s))
        << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->log().contains(
        "The key code 52 of hot key captureMode.1 is not in the key table"));
    // The others work, and the helper is still there.
    ASSERT_TRUE(pair.imageFires("super+shift+s", 5s)) << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->running());
    EXPECT_EQ(ownerPid(kHelperServer), pair.helper->pid());

    // Changed to a free combination in the store, it is registered after all.
    HotkeyManager editorSide(shared);
    ASSERT_TRUE(editorSide.storeAndNotifyHotKey({14, 4608}, 4));
    ASSERT_TRUE(shared.synchronize());
    // The menu key starts its timed capture (no overlay to cancel).
    EXPECT_TRUE(pair.starts(QStringLiteral("Capture asked for type 1 with selection type 4"),
                            "super+shift+e", 3s))
        << pair.helper->log().toStdString();
}

TEST(CaptureHelperProgram, ASavedPresetsHotKeyStartsItsCaptureInTheHelper) {
    // The presets the helper will find: one on Ctrl+Shift+5, one on Super+E, which openbox
    // holds for itself.
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    TestSupport::TemporaryFolder scratch;
    Platform::UserDefaults scratchDefaults(scratch.file("defaults.plist"));
    QString quick, taken;
    {
        CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                        folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                        scratchDefaults);
        auto video = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
        video->profileName = QStringLiteral("Quick video");
        video->setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
        video->hotkeyCombo = Platform::Display::KeyCombo{23, 0x300};
        archiver.archiveCaptureProfile(video);
        auto held = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
        held->hotkeyCombo = Platform::Display::KeyCombo{14, 0x1000};
        archiver.archiveCaptureProfile(held);
        quick = video->identifier;
        taken = held->identifier;
    }
    HelperAlone pair;
    ASSERT_TRUE(pair.started) << pair.helper->log().toStdString();
    ASSERT_TRUE(pair.fires("Hot key: capture preset " + quick, "ctrl+shift+5", 5s))
        << pair.helper->log().toStdString();
    EXPECT_TRUE(pair.helper->log().contains("Capture asked for type 2 with selection type 3"));
    EXPECT_TRUE(pair.helper->log().contains("The hot key Super+E of a capture preset was not "
                                            "registered: Super+E is in use by another program."))
        << pair.helper->log().toStdString();
    EXPECT_FALSE(pair.fires("Hot key: capture preset " + taken, "super+e", 500ms));
    EXPECT_TRUE(pair.helper->running());
}

TEST(CaptureHelperProgram,
     APresetsShareRunsFromItsHotKeyWithoutTheEditorNotifiesAndJoinsTheHistory) {
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    // The output the helper will find: a File output into `target`.
    QTemporaryDir target;
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    QString fileOutput;
    {
        OutputManager outputs(options);
        fileOutput = outputs.addOutputWithName(
            QStringLiteral("Shots"), QStringLiteral("com.korvane.shareplugin.FileSystem"));
        ASSERT_FALSE(fileOutput.isEmpty());
        auto file = outputs.profileManager().profileForGuid(fileOutput);
        file->settings.insert(QStringLiteral("folder"), target.path());
        outputs.profileManager().setProfile(*file, file->pluginIdentifier);
        ASSERT_TRUE(outputs.profileManager().saveProfiles());
    }
    // A preset on Ctrl+Shift+5 that captures the whole screen and shares it without the editor.
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    TestSupport::TemporaryFolder scratch;
    Platform::UserDefaults scratchDefaults(scratch.file("defaults.plist"));
    QString toFolder;
    {
        CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                        folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                        scratchDefaults);
        const auto preset = [&](const QString& output, int keyCode) {
            auto made = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
            made->setSelectionTask(
                SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
            made->previewInEditor = false;
            made->addShareDestinationTask(
                ShareDestinationTask::taskWithShareGUID(output, QString()));
            made->hotkeyCombo = Platform::Display::KeyCombo{keyCode, 0x300};
            archiver.archiveCaptureProfile(made);
            return made->identifier;
        };
        toFolder = preset(fileOutput, 23);
    }
    // A window of known pixels on the screen the preset captures.
    TestSupport::PatternWindowProcess pattern;
    ASSERT_TRUE(pattern.waitUntilShown());
    const TestSupport::WindowGeometry placed = TestSupport::windowGeometry(pattern.window());

    HelperAlone pair;
    ASSERT_TRUE(pair.started) << pair.helper->log().toStdString();
    ASSERT_TRUE(pair.starts("Hot key: capture preset " + toFolder, "ctrl+shift+5", 5s))
        << pair.helper->log().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !QDir(target.path()).entryList({"*.png"}, QDir::Files).isEmpty(); }, 30s))
        << pair.helper->log().toStdString();
    const QString written =
        QDir(target.path()).filePath(QDir(target.path()).entryList({"*.png"}, QDir::Files).first());
    const QImage shot(written);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(placed.x + placed.width / 4, placed.y + placed.height / 4).rgb(),
              TestSupport::Pattern::kTopLeft.rgb());
    EXPECT_EQ(
        shot.pixelColor(placed.x + placed.width * 3 / 4, placed.y + placed.height * 3 / 4).rgb(),
        TestSupport::Pattern::kBottomRight.rgb());
    EXPECT_TRUE(visibleWindows(pair.helper->pid()).isEmpty())
        << "no editor, no window of the helper's";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); }, 10s));
    EXPECT_TRUE(notifications.shown.first().startsWith(QStringLiteral("File | ")))
        << notifications.shown.first().toStdString();
    // The notification goes out before the share is written into the history.
    QList<ShareHistoryItemModel> history;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            history =
                ShareHistoryArchiver::archiverWithUrl(options.groupFolder).shareHistoryItems();
            return !history.isEmpty();
        },
        10s));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().shareDestinationName, QStringLiteral("Shots"));
}
