// The script executor and the login item as built: the executor serves the process that
// started it and no other, runs no script, and leaves a name that is taken; the login item
// waits until SIGTERM ends it with 0.
#include "Common/VistrelLink/LinkOperations.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "Platform/Ipc/ServerNames.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// Starts the built executor and login item as real child processes and judges them from outside,
// by their replies on the session bus and by their exit codes. An Executor launches the program,
// waits until the bus reports that very child as owner of the executor's name, and hands out
// proxies bound to its process id. Since one bus name is shared by whoever starts an executor,
// each test asserts the serving flag before it connects. Programs are found relative to the test
// binary, in the libexec directory beside its own.
QString libexec(const char* program) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/") +
           QString::fromLatin1(program);
}

// Gives 0 when no owner's process id is known, so callers can compare plain numbers.
qint64 executorOwner() {
    return Platform::BusCredentials::session()
        ->processId(QString::fromLatin1(Platform::ServerNames::kScriptExecutor))
        .value_or(0);
}

struct Executor {
    QProcess process;
    bool serving = false;
    Executor() {
        process.setProgram(libexec("VistrelScriptExecutor2019"));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        // The order matters: QProcess reports process id 0 for a child that did not start, which
        // would equal the 0 of an unowned name. Asking for the start first keeps that case from
        // counting as serving.
        serving =
            process.waitForStarted() &&
            TestSupport::waitUntil([&] { return executorOwner() == process.processId(); }, 10s);
    }
    // Waits after the kill so that the child is gone, and its bus connection with it, before
    // another test starts an executor under the same name.
    ~Executor() {
        if (process.state() != QProcess::NotRunning) {
            process.kill(); // our own child
            process.waitForFinished(5000);
        }
    }
    std::shared_ptr<Platform::RemoteObjectProxy> connect() {
        Platform::RemoteObjectProxy::Options options;
        // Ties the proxy to this child, so an executor started by someone else is not taken for
        // it.
        options.expectedProcessId = process.processId();
        options.timeout = 2s;
        return Platform::RemoteObjectProxy::connect(
            QString::fromLatin1(Platform::ServerNames::kScriptExecutor),
            QStringLiteral("AppleScriptExecutionerProtocol"), options, nullptr);
    }
};

} // namespace

TEST(ScriptExecutor, EveryScriptGetsNoResultAndTheErrorVariantSaysWhy) {
    Executor executor;
    ASSERT_TRUE(executor.serving);
    const auto proxy = executor.connect();
    ASSERT_TRUE(proxy);
    Platform::Error error;
    const QString script =
        QStringLiteral("tell application \"Finder\" to get name of front window");
    // Two layers of result are checked: the optional tells whether the call was answered at all,
    // the variant inside it what the script returned. An unrun script is an answered call with an
    // invalid variant.
    const auto plain =
        proxy->call(CaptureHelperOperations::executeApplescript.selector, {script}, &error);
    ASSERT_TRUE(plain.has_value()) << error.message.toStdString();
    EXPECT_FALSE(plain->isValid());
    // The second argument, an invalid variant, fills the place of the error; the error comes back
    // as a map in the reply.
    const auto withError =
        proxy->call(CaptureHelperOperations::executeApplescriptWithError.selector,
                    {script, QVariant()}, &error);
    ASSERT_TRUE(withError.has_value()) << error.message.toStdString();
    EXPECT_EQ(withError->toMap().value(QStringLiteral("NSAppleScriptErrorMessage")).toString(),
              QStringLiteral("Scripts cannot be run on this system."));
    // A script past 64 KiB is refused; the executor goes on serving.
    EXPECT_FALSE(proxy
                     ->call(CaptureHelperOperations::executeApplescript.selector,
                            {QString(64 * 1024 + 1, QLatin1Char('x'))}, &error)
                     .has_value());
    // The refused script had 64 * 1024 + 1 = 65537 characters. The same proxy is used again here,
    // so the refusal must not have cost the caller its connection.
    EXPECT_TRUE(
        proxy->call(CaptureHelperOperations::executeApplescript.selector, {script}).has_value());
}

TEST(ScriptExecutor, ASecondExecutorLeavesWithZeroAndAStrangerIsRefused) {
    Executor first;
    ASSERT_TRUE(first.serving);
    QProcess second;
    // The first executor already holds the name at this point, so this one has to give up by
    // itself.
    second.start(libexec("VistrelScriptExecutor2019"), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // An unchanged owner shows that the second one did not take the name over before leaving.
    EXPECT_EQ(executorOwner(), first.process.processId());
    // Another process of the user (not the executor's parent) is refused.
    QProcess stranger;
    // gdbus is a child of this test and thus a sibling of the executor, not its parent. The
    // argument is an empty byte array with its type spelled out.
    stranger.start(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QString::fromLatin1(Platform::ServerNames::kScriptExecutor),
         QStringLiteral("--object-path"), QStringLiteral("/"), QStringLiteral("--method"),
         QStringLiteral("com.korvane.vistrel.AppleScriptExecutionerProtocol.executeApplescript"),
         QStringLiteral("@ay []")});
    ASSERT_TRUE(stranger.waitForFinished(15000));
    EXPECT_NE(stranger.exitCode(), 0);
    // A non-zero exit could come from some other failure of the call, so the error text must also
    // speak of a refusal.
    const QByteArray refusal = stranger.readAllStandardError();
    EXPECT_TRUE(refusal.contains("AccessDenied") || refusal.contains("may not use"))
        << refusal.toStdString();
    // Its parent is still served.
    const auto proxy = first.connect();
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(
        proxy->call(CaptureHelperOperations::executeApplescript.selector, {QStringLiteral("x")})
            .has_value());
}

TEST(LoginItem, WaitsUntilSigtermEndsItWithZero) {
    QProcess item;
    item.start(libexec("LoginItems/VistrelLaunchAtLogin"), {});
    ASSERT_TRUE(item.waitForStarted());
    // False here means the 300 ms ran out with the process still running.
    EXPECT_FALSE(item.waitForFinished(300)); // it waits
    item.terminate();
    ASSERT_TRUE(item.waitForFinished(10000));
    // SIGTERM's default action would be reported as CrashExit, so a normal exit with 0 shows that
    // the program handles the signal itself.
    EXPECT_EQ(item.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(item.exitCode(), 0);
}
