#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

using Platform::UserDefaults;

namespace {

QString peerProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/SharedDefaultsPeer");
}

// The next line the peer prints, or empty when it prints none in time.
QString nextLine(QProcess& peer, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    TestSupport::waitUntil(
        [&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; }, timeout);
    return peer.canReadLine() ? QString::fromUtf8(peer.readLine()).trimmed() : QString();
}

// waitForFinished() answers false for a process that has already finished.
bool finished(QProcess& peer) {
    return peer.state() == QProcess::NotRunning || peer.waitForFinished(10000);
}

} // namespace

TEST(SharedDefaultsBetweenProcesses, AChangeReachesTheOtherProcessesObservers) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("Preferences/group.plist"));
    UserDefaults store(path, UserDefaults::Sharing::AppGroup);
    QList<UserDefaults::Change> heard;
    auto token = store.addObserver(QStringLiteral("fromChild"),
                                   [&](const UserDefaults::Change& c) { heard.append(c); });

    QProcess peer;
    peer.start(peerProgram(), {QStringLiteral("observe"), path});
    ASSERT_EQ(nextLine(peer), QStringLiteral("ready"));
    QElapsedTimer latency;
    latency.start();
    store.setInteger(42, QStringLiteral("fromParent"));
    EXPECT_EQ(nextLine(peer), QStringLiteral("seen 42"));
    RecordProperty("delivery_ms", static_cast<int>(latency.elapsed()));

    ASSERT_TRUE(TestSupport::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard.first().newValue.toLongLong(), 7);
    EXPECT_TRUE(heard.first().fromOtherProcess);
    EXPECT_EQ(store.integerForKey(QStringLiteral("fromChild")), 7);
    ASSERT_TRUE(finished(peer));
    EXPECT_EQ(peer.exitCode(), 0);
}

TEST(SharedDefaultsBetweenProcesses, InterleavedWritesOfBothProcessesAreAllKept) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("Preferences/group.plist"));
    constexpr int kEach = 100;
    UserDefaults store(path, UserDefaults::Sharing::AppGroup);
    QProcess peer;
    peer.start(peerProgram(), {QStringLiteral("interleave"), path, QString::number(kEach)});
    ASSERT_EQ(nextLine(peer), QStringLiteral("ready"));
    for (int i = 0; i < kEach; ++i) {
        store.setInteger(i, QStringLiteral("parent-%1").arg(i));
        TestSupport::waitUntil([] { return false; }, std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(nextLine(peer, std::chrono::seconds(20)), QStringLiteral("done %1").arg(kEach));
    ASSERT_TRUE(finished(peer));
    // Both processes wrote many times while the other did too.
    EXPECT_GT(store.fileWriteCount(), 2);

    ASSERT_TRUE(store.synchronize());
    const auto parsed = Platform::PropertyList::parse(TestSupport::readFile(path));
    ASSERT_TRUE(parsed.has_value());
    const QVariantMap contents = parsed->toMap();
    int missing = 0;
    for (int i = 0; i < kEach; ++i) {
        missing += !contents.contains(QStringLiteral("parent-%1").arg(i));
        missing += !contents.contains(QStringLiteral("child-%1").arg(i));
        EXPECT_EQ(store.integerForKey(QStringLiteral("child-%1").arg(i)), i);
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(contents.size(), 2 * kEach);
}

// A peer stopped while it holds the store's lock (SIGSTOP, a debugger) must not freeze this
// process: after the deadline the store reports an error, keeps serving what it last read
// and keeps the change for the next try. The second synchronize comes while the store's own
// retry of the write is already waiting for the lock; it keeps to the same deadline.
TEST(SharedDefaultsBetweenProcesses, AStoppedPeerHoldingTheLockDoesNotFreezeTheStore) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("Preferences/group.plist"));
    UserDefaults store(path, UserDefaults::Sharing::AppGroup);
    store.setInteger(1, QStringLiteral("before"));
    ASSERT_TRUE(store.synchronize());

    QProcess peer;
    // A process group of its own: a stopped member of an orphaned group gets SIGHUP, so the
    // peer would die, and free the lock, when the shell that started this test leaves.
    peer.setChildProcessModifier([] { ::setpgid(0, 0); });
    peer.start(peerProgram(), {QStringLiteral("hold"), path});
    ASSERT_EQ(nextLine(peer), QStringLiteral("locked"));
    const auto pid = static_cast<pid_t>(peer.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);

    Platform::Error error;
    for (int value : {2, 3}) {
        SCOPED_TRACE(value);
        store.setInteger(value, QStringLiteral("during"));
        if (value == 3)
            TestSupport::waitUntil([] { return false; }, 3 * UserDefaults::kCoalescingDelay);
        QElapsedTimer waited;
        waited.start();
        error = {};
        EXPECT_FALSE(store.synchronize(&error));
        EXPECT_GE(waited.elapsed(), 4500);
        EXPECT_LT(waited.elapsed(), 8000);
        EXPECT_EQ(error.code, ETIMEDOUT) << error.description().toStdString();
        EXPECT_EQ(store.integerForKey(QStringLiteral("before")), 1);
        EXPECT_EQ(store.integerForKey(QStringLiteral("during")), value);
    }

    ::kill(pid, SIGCONT);
    peer.kill();
    ASSERT_TRUE(finished(peer));
    EXPECT_TRUE(store.synchronize(&error)) << error.description().toStdString();
    UserDefaults reader(path, UserDefaults::Sharing::AppGroup);
    EXPECT_EQ(reader.integerForKey(QStringLiteral("during")), 3);
}

TEST(SharedDefaultsBetweenProcesses, TheWriteWhileAProcessEndsKeepsItsDates) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("Preferences/editor.plist"));
    QProcess peer;
    peer.start(peerProgram(), {QStringLiteral("lastwrite"), path});
    ASSERT_TRUE(finished(peer));
    ASSERT_EQ(peer.exitCode(), 0);
    const QByteArray file = TestSupport::readFile(path);
    EXPECT_TRUE(file.contains("<date>2026-12-28T08:30:05Z</date>")) << file.toStdString();
    TestSupport::LogCapture logs;
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.objectForKey(QStringLiteral("installedVistrelDate")).toDateTime(),
              QDateTime(QDate(2026, 12, 28), QTime(8, 30, 5), Qt::UTC));
    EXPECT_TRUE(reopened.boolForKey(QStringLiteral("hasLaunchedVistrelPreviously")));
    EXPECT_FALSE(logs.contains(QStringLiteral("left out")));
}
