// The built recorder's start on a private session bus: its name, its announcement, and who
// may call it.
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "TestSupport/TestSupport.h"
#include "VistrelRecorder/tests/RecorderTestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kName = QStringLiteral("com.korvane.vistrel.recorderServer");

// Both recorders are given the same name. The first must answer its parent with plausible idle
// values, and the second must exit with an error while the first keeps the name and its
// connection.
TEST(RecorderProcess, ServesUnderItsNameAnswersItsParentAndASecondOneOfTheNameEndsSilently) {
    RecorderProcess first;
    first.start({QStringLiteral("-recorderServerConnectionName"), kName});
    ASSERT_TRUE(first.waitForLaunch()) << first.log().toStdString();
    Platform::Error error;
    auto proxy = first.connect(kName, &error);
    ASSERT_TRUE(proxy) << error.message.toStdString();
    // Neutral answers before a recording is prepared.
    EXPECT_EQ(proxy->call(QStringLiteral("isRecording"), {}).value_or(true).toBool(), false);
    // The fallbacks in these checks differ from the expected values, so a call that fails outright
    // cannot pass as a right answer: here a failure gives false where true is expected.
    EXPECT_EQ(proxy->call(QStringLiteral("pauseRecording"), {}).value_or(false).toBool(), true);
    EXPECT_EQ(proxy->call(QStringLiteral("duration"), {}).value_or(-1).toDouble(), 0.0);
    EXPECT_EQ(proxy->call(QStringLiteral("peakAudioLevel"), {}).value_or(0).toDouble(),
              -100000000.0);
    EXPECT_TRUE(proxy->call(QStringLiteral("videoURL"), {})
                    .value_or(QString())
                    .toString()
                    .endsWith(QStringLiteral(".mp4")));

    RecorderProcess second;
    second.start({QStringLiteral("-recorderServerConnectionName"), kName});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_NE(second.process().exitCode(), 0);
    // Both objects observe the same notification, so an announcement by the second recorder would
    // raise this count to 2 as well.
    EXPECT_EQ(first.launches(), 1);
    EXPECT_EQ(second.launches(), 0) << "the second announced itself";
    // The first goes on serving.
    EXPECT_TRUE(proxy->call(QStringLiteral("muted"), {}).has_value());
}

TEST(RecorderProcess, WithoutANameItServesUnderTheDefaultOne) {
    RecorderProcess recorder;
    recorder.start({});
    ASSERT_TRUE(recorder.waitForLaunch()) << recorder.log().toStdString();
    // The connection expects the process id of this child, so an answer from some other process
    // under the default name is not what is asked for.
    EXPECT_TRUE(recorder.connect(QStringLiteral("com.korvane.vistrel.RecorderServerString")));
}

TEST(RecorderProcess, ACommandLineItCannotUseEndsItWithAnErrorAndNoAnnouncement) {
    // Each row is one start that must fail: the arguments, the text looked for in the log, and
    // optionally a fault that selects the test build.
    const struct {
        const char* name;
        QStringList arguments;
        QString message;
        // The test build is started with this fault instead.
        QString fault;
    } rows[] = {
        {"name without its value",
         {QStringLiteral("-recorderServerConnectionName")},
         QStringLiteral("needs a value"),
         {}},
        {"invalid bus name",
         {QStringLiteral("-recorderServerConnectionName"), QStringLiteral("not a name")},
         QString(),
         {}},
        {"unknown fault", {}, QStringLiteral("unknown fault"), QStringLiteral("nonsense")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecorderProcess recorder;
        // Rows without a fault run the regular program; the last one runs the test build, which
        // receives "nonsense" through its environment.
        if (row.fault.isEmpty())
            recorder.start(row.arguments);
        else
            recorder.startTestBuild(row.fault, row.arguments);
        ASSERT_TRUE(recorder.waitForExit());
        EXPECT_NE(recorder.process().exitCode(), 0);
        EXPECT_TRUE(recorder.log().contains(row.message)) << recorder.log().toStdString();
        EXPECT_EQ(recorder.launches(), 0);
    }
}

TEST(RecorderProcess, OnlyTheProcessThatStartedItMayCallIt) {
    // Started through a shell, the recorder's parent is the shell, and this test a stranger.
    QProcess shell;
    // The program path comes after the script and so becomes $0, quoted to survive spaces. The "&"
    // makes the recorder a child of the shell, and "wait" keeps the shell alive as its parent.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" -recorderServerConnectionName %1 & wait").arg(kName),
                 RecorderProcess::program()});
    ASSERT_TRUE(shell.waitForStarted());
    Platform::Error error;
    std::shared_ptr<Platform::RemoteObjectProxy> proxy;
    // No RecorderProcess counts launches here, so the test polls until the name can be reached.
    // The assignment inside the condition keeps the proxy that succeeded for the calls below.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return (proxy = Platform::RemoteObjectProxy::connect(
                        kName, QStringLiteral("RecorderProtocol"))) != nullptr;
        },
        20s));
    for (const char* selector : {"isRecording", "setDirectoryURL:", "cancelRecording"}) {
        SCOPED_TRACE(selector);
        // A selector ending in a colon takes an argument, so only "setDirectoryURL:" is given one;
        // the refusal must be the same with and without arguments.
        const QVariantList arguments = QString::fromLatin1(selector).endsWith(QLatin1Char(':'))
                                           ? QVariantList{QStringLiteral("/tmp")}
                                           : QVariantList{};
        EXPECT_FALSE(proxy->call(QString::fromLatin1(selector), arguments, &error));
        EXPECT_EQ(error.message, QStringLiteral("The caller may not use this server."));
    }
    shell.terminate();
    // The shell does not pass SIGTERM on; its child ends with it through the parent-death signal.
    shell.kill();
    shell.waitForFinished(10000);
    // A name that can no longer be reached shows that the recorder went with its shell. Another
    // test here starts under the same name and would fail if it were still held.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return !Platform::RemoteObjectProxy::connect(kName, QStringLiteral("RecorderProtocol"));
        },
        20s));
}

} // namespace
