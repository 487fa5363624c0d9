#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString peerProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/SharedStorePeer");
}

QString nextLine(QProcess& peer, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    TestSupport::waitUntil(
        [&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; }, timeout);
    return peer.canReadLine() ? QString::fromUtf8(peer.readLine()).trimmed() : QString();
}

bool finished(QProcess& peer) {
    return peer.state() == QProcess::NotRunning || peer.waitForFinished(15000);
}

} // namespace

// Both applications open the store of the same group; a switch flipped in one reaches the
// observers of the other, both ways.
TEST(SharedStoreBetweenProcesses, MuteAudioReachesTheOtherProcessesObserver) {
    VistrelSharedUserDefaults& store = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    const QString key = QLatin1String(keySharedPref_MuteAudio);
    QList<Platform::UserDefaults::Change> heard;
    auto token = store.addObserver(
        key, [&](const Platform::UserDefaults::Change& change) { heard.append(change); });

    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(peerProgram(), {QStringLiteral("mute")});
    ASSERT_EQ(nextLine(peer), QStringLiteral("ready"));
    store.setBool(true, key);
    EXPECT_EQ(nextLine(peer), QStringLiteral("heard true"));

    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !heard.isEmpty() && heard.last().fromOtherProcess; },
                               std::chrono::seconds(10)));
    EXPECT_FALSE(heard.last().newValue.toBool());
    EXPECT_FALSE(store.boolForKey(key));
    ASSERT_TRUE(finished(peer));
    EXPECT_EQ(peer.exitCode(), 0);
}

// Each process adds its tags one call at a time while the other does the same; every call
// re-reads and rewrites the whole file, so without the lock between them tags would be lost.
TEST(SharedStoreBetweenProcesses, TagsAddedByBothProcessesAtOnceAreAllKept) {
    constexpr int kEach = 100;
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(peerProgram(), {QStringLiteral("tags"), QString::number(kEach)});
    ASSERT_EQ(nextLine(peer), QStringLiteral("ready"));
    for (int i = 0; i < kEach; ++i) {
        LibraryMetadataHelper::addTagsToArray({QStringLiteral("parent-%1").arg(i)});
        QThread::usleep(500);
    }
    LibraryMetadataHelper::waitForPendingUpdates();
    EXPECT_EQ(nextLine(peer, std::chrono::seconds(30)), QStringLiteral("done"));
    ASSERT_TRUE(finished(peer));
    EXPECT_EQ(peer.exitCode(), 0);

    const QStringList tags = LibraryMetadataHelper::tagsArray();
    const QSet<QString> unique(tags.begin(), tags.end());
    EXPECT_EQ(tags.size(), 2 * kEach);
    int missing = 0;
    for (int i = 0; i < kEach; ++i) {
        missing += !unique.contains(QStringLiteral("parent-%1").arg(i));
        missing += !unique.contains(QStringLiteral("child-%1").arg(i));
    }
    EXPECT_EQ(missing, 0);
}

// The editor and the capture helper count into one file; each count re-reads and rewrites it
// under the lock, so neither program's counts are lost.
TEST(SharedStoreBetweenProcesses, UsageCountedByBothProcessesAtOnceAllArrive) {
    constexpr int kEach = 100;
    UsageCounts counts;
    QFile::remove(counts.path());
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(peerProgram(), {QStringLiteral("counts"), QString::number(kEach)});
    ASSERT_EQ(nextLine(peer), QStringLiteral("ready"));
    for (int i = 0; i < kEach; ++i) {
        // Each count on disk before the next, so that the two processes' writes interleave.
        counts.trackEvent(QStringLiteral("Editor"), QStringLiteral("Crop Used"), std::nullopt);
        UsageCounts::waitForPendingCounts();
    }
    counts.stop();
    EXPECT_EQ(nextLine(peer, std::chrono::seconds(30)), QStringLiteral("done"));
    ASSERT_TRUE(finished(peer));
    EXPECT_EQ(peer.exitCode(), 0);
    EXPECT_EQ(counts.countFor(QStringLiteral("Editor"), QStringLiteral("Crop Used")), 2 * kEach);
}
