// Starts of the built editor that race each other, as a person double-clicking twice makes
// them: under the test desktop, with a session bus of their own.
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QList<quint32> visibleWindows(qint64 pid) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)});
    QList<quint32> ids;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(line.trimmed().toUInt());
    return ids;
}

bool ended(const QProcess& process) {
    return process.state() == QProcess::NotRunning;
}

} // namespace

// Two starts at the same moment, twenty times: one owns the editor's name and shows its
// window, the other hands over to it and ends; never both running, never a question about
// another editor running.
TEST(EditorStartRace, OfTwoStartsAtOnceOneRunsAndTheOtherHandsOverAndEnds) {
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        EditorProcess::prepareStart();
        QProcess first, second;
        for (QProcess* each : {&first, &second}) {
            each->setProgram(EditorProcess::path());
            each->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        first.start();
        second.start();
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(second.waitForStarted());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return ended(first) || ended(second); }, 60s))
            << "both starts run";
        QProcess& loser = ended(first) ? first : second;
        QProcess& winner = ended(first) ? second : first;
        EXPECT_EQ(loser.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(loser.exitCode(), 0);
        ASSERT_FALSE(ended(winner)) << "both starts ended";
        // Its one window, the editor's: no alert beside it.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return !visibleWindows(winner.processId()).isEmpty(); }, 30s));
        TestSupport::waitUntil([] { return false; }, 500ms);
        EXPECT_EQ(visibleWindows(winner.processId()).size(), 1);
        // The session's end: the editor quits the ordinary way, and its helper with it.
        winner.terminate();
        ASSERT_TRUE(winner.waitForFinished(30000));
        EXPECT_EQ(winner.exitStatus(), QProcess::NormalExit);
        EditorProcess::waitForTheHelperToLeave();
    }
}
