// The pieces of the link between the two programs, on a private session bus.
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/tests/BundleTestAccess.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "Platform/Ipc/WireFormat.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const Platform::RemoteOperation kPing{QStringLiteral("ping"), {}, true, false};

// A server that only lets `executable` call, and this process's answer from it.
Platform::Error callAllowing(const QString& executable, const QString& name) {
    Platform::RemoteObjectServer server(QStringLiteral("LinkTestProtocol"));
    server.addOperation(kPing, [](const QVariantList&, Platform::Error*) {
        return std::optional<QVariant>(QStringLiteral("pong"));
    });
    server.setAllowedCallerExecutable(executable);
    Platform::Error error;
    EXPECT_TRUE(server.registerName(name, &error)) << error.message.toStdString();
    auto proxy =
        Platform::RemoteObjectProxy::connect(name, QStringLiteral("LinkTestProtocol"), &error);
    EXPECT_TRUE(proxy);
    if (!proxy)
        return error;
    // Asked without blocking: the server answers from this very thread.
    std::optional<Platform::RemoteObjectProxy::Result> result;
    proxy->callAsync(kPing.selector, {}, [&result](const auto& r) { result = r; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }, 10s));
    if (result && result->ok()) {
        EXPECT_EQ(result->value->toString(), QStringLiteral("pong"));
    }
    return result ? result->error : error;
}

} // namespace

TEST(PeerChecks, OnlyTheNamedProgramMayCallAServer) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_TRUE(callAllowing(self, QStringLiteral("com.korvane.test.PeerA")).isNull());
    const Platform::Error refused =
        callAllowing(QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath(),
                     QStringLiteral("com.korvane.test.PeerB"));
    EXPECT_EQ(refused.code, Platform::IpcError::AccessDenied);
    // A program that does not exist matches nobody, not everybody.
    EXPECT_EQ(callAllowing(QStringLiteral("/nonexistent/VistrelHelper2019"),
                           QStringLiteral("com.korvane.test.PeerC"))
                  .code,
              Platform::IpcError::AccessDenied);
}

TEST(PeerChecks, ASenderIsThePeerOnlyWhenItRunsThePeersProgram) {
    const QString unique = Platform::WireFormat::sessionBus().baseService();
    ASSERT_FALSE(unique.isEmpty());
    // This test program is neither the editor nor the helper of its bundle.
    EXPECT_FALSE(VistrelProcesses::isPeerSender(unique, VistrelProcesses::kEditor));
    EXPECT_FALSE(VistrelProcesses::isPeerSender(unique, VistrelProcesses::kCaptureHelper));
    EXPECT_FALSE(
        VistrelProcesses::isPeerSender(QStringLiteral(":1.9999"), VistrelProcesses::kEditor));
    EXPECT_FALSE(VistrelProcesses::isPeerSender(QString(), VistrelProcesses::kEditor));
    // Laid out so that this very program is the "editor", the same sender is the peer.
    TestSupport::TemporaryFolder bundle;
    QDir().mkpath(bundle.file("bin"));
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    ASSERT_TRUE(QFile::link(self, bundle.file("bin/Vistrel2019")));
    Platform::BundleTestAccess::setMainRoot(bundle.path());
    EXPECT_TRUE(VistrelProcesses::isPeerSender(unique, VistrelProcesses::kEditor));
    Platform::BundleTestAccess::setMainRoot(QString());
}

TEST(PeerWatch, FollowsTheNamesOwnerWithoutAsking) {
    const QString name = QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier);
    PeerWatch watch(name);
    EXPECT_FALSE(watch.isRunning());
    int changes = 0;
    QObject::connect(&watch, &PeerWatch::runningChanged, [&changes] { ++changes; });
    {
        ProcessPresence presence;
        ASSERT_TRUE(presence.start(VistrelProcesses::kCaptureHelper, VistrelProcesses::kEditor,
                                   QStringLiteral("2018.0.0"), {}));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return watch.isRunning(); }));
        // What versionOf and nameOf ask, asked without blocking this thread, which serves.
        auto proxy = Platform::RemoteObjectProxy::connect(
            name, QString::fromLatin1(ProcessPresence::kProtocol));
        ASSERT_TRUE(proxy);
        QStringList answers;
        for (const char* selector : {"versionNumber", "localizedName"})
            proxy->callAsync(QString::fromLatin1(selector), {}, [&answers](const auto& r) {
                answers << r.value.value_or(QVariant()).toString();
            });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answers.size() == 2; }));
        EXPECT_EQ(answers, (QStringList{"2018.0.0", "VistrelHelper"}));
        // A second owner of the same identity is refused: one helper per session.
        ProcessPresence second;
        Platform::Error error;
        EXPECT_FALSE(second.start(VistrelProcesses::kCaptureHelper, VistrelProcesses::kEditor,
                                  QStringLiteral("2019.1.8"), {}, &error));
        EXPECT_EQ(error.code, Platform::IpcError::NameTaken);
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !watch.isRunning(); }));
    EXPECT_EQ(changes, 2);
    // Nothing answers for a program that does not run.
    EXPECT_EQ(ProcessPresence::versionOf(name), QString());
}

TEST(RunningApplications, ListsEveryVersionOfTheFamiliesAndNothingElse) {
    ProcessPresence ours;
    ASSERT_TRUE(ours.start(VistrelProcesses::kRecorder, VistrelProcesses::kEditor,
                           QStringLiteral("2019.1.8"), {}));
    Platform::RemoteObjectServer other(QStringLiteral("VistrelRunningApplication"));
    ASSERT_TRUE(other.registerName(QStringLiteral("com.korvane.vistrel.capturehelper2018")));
    Platform::RemoteObjectServer stranger(QStringLiteral("VistrelRunningApplication"));
    ASSERT_TRUE(stranger.registerName(QStringLiteral("org.example.Vistrel2019")));
    QStringList found = RunningApplications::identifiers();
    found.sort();
    EXPECT_EQ(found, (QStringList{"com.korvane.VistrelRecorder2019",
                                  "com.korvane.vistrel.capturehelper2018"}));
}

// Left-over processes: the same program of the same user counts only in this session.
TEST(LeftOverProcesses, OnlyProcessesOfThisSessionCount) {
    TestSupport::TemporaryFolder bundle;
    QDir().mkpath(bundle.file("libexec/LoginItems"));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath(),
                            bundle.file("libexec/LoginItems/VistrelHelper2019")));
    QFile::setPermissions(bundle.file("libexec/LoginItems/VistrelHelper2019"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Platform::BundleTestAccess::setMainRoot(bundle.path());
    const QString program = VistrelProcesses::executable(VistrelProcesses::kCaptureHelper);

    QProcess ours;
    ours.start(program, {QStringLiteral("30")});
    QProcess otherSession;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/tmp/another-session-bus"));
    otherSession.setProcessEnvironment(environment);
    otherSession.start(program, {QStringLiteral("30")});
    QProcess noSession;
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    noSession.setProcessEnvironment(environment);
    noSession.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(ours.waitForStarted() && otherSession.waitForStarted() &&
                noSession.waitForStarted());

    const auto found = LeftOverProcesses::find({VistrelProcesses::kCaptureHelper});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].pid, ours.processId());
    EXPECT_TRUE(LeftOverProcesses::end({VistrelProcesses::kCaptureHelper}));
    EXPECT_TRUE(ours.waitForFinished(2000));
    EXPECT_EQ(otherSession.state(), QProcess::Running);
    EXPECT_EQ(noSession.state(), QProcess::Running);
    otherSession.kill();
    noSession.kill();
    otherSession.waitForFinished();
    noSession.waitForFinished();
    Platform::BundleTestAccess::setMainRoot(QString());
}

TEST(LoginItem, TheAutostartEntryStartsTheHelperWhateverItsPath) {
    struct Row {
        const char* path;
        const char* exec;
    };
    const Row rows[] = {
        {"/opt/vistrel/libexec/LoginItems/VistrelHelper2019",
         R"("/opt/vistrel/libexec/LoginItems/VistrelHelper2019")"},
        {"/home/a b/100% $HOME/`x`/\"q\"/back\\slash",
         R"("/home/a b/100%% \\$HOME/\\`x\\`/\\"q\\"/back\\\\slash")"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LoginItem::quotedForExec(QString::fromUtf8(row.path)),
                  QString::fromUtf8(row.exec))
            << row.path;

    const QString file = LoginItem::path(VistrelProcesses::kCaptureHelper);
    EXPECT_TRUE(file.endsWith("/autostart/com.korvane.vistrel.capturehelper2019.desktop"));
    EXPECT_FALSE(LoginItem::isEnabled(VistrelProcesses::kCaptureHelper));
    ASSERT_TRUE(LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, true));
    const QString text = QString::fromUtf8(TestSupport::readFile(file));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains(
        "\nExec=" +
        LoginItem::quotedForExec(VistrelProcesses::executable(VistrelProcesses::kCaptureHelper)) +
        "\n"));
    ASSERT_TRUE(LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, false));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, false));
}
