/*
 * Checks the distributed notification center over a real session bus, with a helper process or a
 * second, separately named connection as the other party. Observers record what they receive in
 * local variables, and the tests wait on those with TestSupport::waitUntil. To show that something
 * was not delivered, several tests wait for a well-formed notification sent after it: messages
 * from one connection arrive in the order sent, so by then the earlier ones have been dealt with.
 */
#include "Platform/Core/PropertyList.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "TestSupport/HandBinaryPropertyList.h"
#include "TestSupport/TestSupport.h"

#include "PeerProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointF>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Mixes several kinds of value, so that one lost or changed on the way shows up. The byte length
// is given because the data starts with a zero byte, at which a C string would end; 3.25 has an
// exact binary form, so it can be compared for equality. The helper process has to build the same
// dictionary when it posts.
QVariantMap expectedUserInfo(const QString& text) {
    return {{QStringLiteral("text"), text},
            {QStringLiteral("number"), 42},
            {QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), true}},
            {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
            {QStringLiteral("nested"), QVariantMap{{QStringLiteral("pi"), 3.25}}}};
}

} // namespace

TEST(DistributedNotificationCenter, NotificationWithUserInfoArrivesFromAnotherProcess) {
    auto& center = DistributedNotificationCenter::defaultCenter();
    // Declared before the tokens so that it outlives them: locals are destroyed in reverse order,
    // and the observer writes into it by reference.
    std::vector<DistributedNotification> received;
    int otherNames = 0;
    ObserverToken token =
        center.addObserver(QStringLiteral("com.korvane.vistrel.captureHelperLaunched"),
                           [&](const DistributedNotification& n) { received.push_back(n); });
    ObserverToken all = center.addObserver(QString(), [&](const DistributedNotification& n) {
        if (n.name != QLatin1String("com.korvane.vistrel.captureHelperLaunched"))
            ++otherNames;
    });

    PeerProcess peer({QStringLiteral("post"),
                      QStringLiteral("com.korvane.vistrel.captureHelperLaunched"),
                      QStringLiteral("héllo")});
    ASSERT_EQ(peer.firstLine(), "ready");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !received.empty(); }));

    // A reference into the vector, which another delivery could reallocate; its last use comes
    // before the next wait below.
    const DistributedNotification& n = received.front();
    EXPECT_EQ(n.name, QStringLiteral("com.korvane.vistrel.captureHelperLaunched"));
    EXPECT_EQ(n.userInfo, expectedUserInfo(QStringLiteral("héllo")));
    EXPECT_TRUE(n.sender.startsWith(QLatin1Char(':')));
    EXPECT_EQ(otherNames, 0);

    // A dropped token stops delivery.
    token.remove();
    const size_t count = received.size();
    // The condition never holds, so this just waits out the 300 ms for a delivery that should not
    // come; its result is ignored.
    TestSupport::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(received.size(), count);
}

TEST(DistributedNotificationCenter, PostedNotificationReachesAnotherProcess) {
    PeerProcess peer({QStringLiteral("observe"),
                      QStringLiteral("com.korvane.vistrel.captureCleanupNotification")});
    ASSERT_EQ(peer.firstLine(), "ready");
    auto& center = DistributedNotificationCenter::defaultCenter();
    // Posted until the observer has it: its subscription may reach the bus after "ready".
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // ASSERT_TRUE inside a lambda marks the test as failed but returns from the lambda alone,
        // so the wait below still goes on.
        ASSERT_TRUE(center.post(QStringLiteral("com.korvane.vistrel.captureCleanupNotification"),
                                expectedUserInfo(QStringLiteral("to the peer"))));
    });
    timer.start(50);
    QByteArray line;
    // The helper prints what it received as a line of base64. Repeated posts may produce several
    // lines; the first is enough, and canReadLine() keeps half a line from being taken.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        if (peer.process().canReadLine())
            line = peer.process().readLine().trimmed();
        return !line.isEmpty();
    }));
    const std::optional<QVariant> info = PropertyList::parse(QByteArray::fromBase64(line));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->toMap(), expectedUserInfo(QStringLiteral("to the peer")));
}

TEST(DistributedNotificationCenter, RefusesUserInfoThatIsNotAPropertyList) {
    Error error;
    EXPECT_FALSE(DistributedNotificationCenter::defaultCenter().post(
        QStringLiteral("com.korvane.vistrel.test"),
        {{QStringLiteral("bad"), QVariant(QPointF(1, 2))}}, &error));
    EXPECT_FALSE(error.isNull());
    // An empty name is refused even with acceptable user info; addObserver() takes it to mean all
    // names. `error` still holds the first failure, so the return value alone is checked.
    EXPECT_FALSE(DistributedNotificationCenter::defaultCenter().post(QString(), {}, &error));
}

TEST(DistributedNotificationCenter, DropsHostileSignalsAndKeepsDelivering) {
    TestSupport::LogCapture logs;
    auto& center = DistributedNotificationCenter::defaultCenter();
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hostile"));
    ASSERT_TRUE(bus.isConnected());
    // Only what the hostile connection sent: this process's own posts of the tests before
    // are broadcasts too, and one may still be on its way back.
    QStringList names;
    ObserverToken token = center.addObserver(QString(), [&](const DistributedNotification& n) {
        if (n.sender == bus.baseService())
            names << n.name;
    });
    auto signal = [] {
        return QDBusMessage::createSignal(QLatin1String(DistributedNotificationCenter::kPath),
                                          QLatin1String(DistributedNotificationCenter::kInterface),
                                          QLatin1String(DistributedNotificationCenter::kSignal));
    };
    // Three messages each break a different rule: an int and a string where a string and bytes
    // belong, bytes with a binary property list header but no such content, and a readable list
    // whose top level is an array. `good` is valid, its empty bytes meaning no user info.
    QDBusMessage wrongKinds = signal();
    wrongKinds << 17 << QStringLiteral("x");
    QDBusMessage garbage = signal();
    garbage << QStringLiteral("garbage") << QByteArray("bplist00 not really");
    QDBusMessage notADictionary = signal();
    notADictionary << QStringLiteral("array")
                   << PropertyList::serialize(QVariantList{1}, PropertyListFormat::Binary);
    QDBusMessage good = signal();
    good << QStringLiteral("good") << QByteArray();
    for (const QDBusMessage& m : {wrongKinds, garbage, notADictionary, good})
        ASSERT_TRUE(bus.send(m));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return names.contains(QStringLiteral("good")); }));
    // Compares the whole list, so a delivery of any of the three earlier messages would show as an
    // extra entry.
    EXPECT_EQ(names, QStringList{QStringLiteral("good")});
    EXPECT_TRUE(logs.contains(QStringLiteral("Dropped the distributed notification garbage")));
    QDBusConnection::disconnectFromBus(QStringLiteral("hostile"));
}

TEST(DistributedNotificationCenter, AHugeNotificationLeavesObserversListening) {
    TestSupport::LogCapture logs;
    QStringList names;
    ObserverToken token = DistributedNotificationCenter::defaultCenter().addObserver(
        QString(), [&](const DistributedNotification& n) { names << n.name; });
    // A round trip to the bus daemon, so the subscription is in place before the flood.
    ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().post(QStringLiteral("subscribed")));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return names.contains(QStringLiteral("subscribed")); }));

    // The name passed is what the helper posts after its oversized notification. Its arrival is
    // the real check: it shows that this connection still reads after the huge message.
    PeerProcess peer({QStringLiteral("flood"), QStringLiteral("after the flood")});
    ASSERT_EQ(peer.firstLine(30000), "sent");
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return names.contains(QStringLiteral("after the flood")); },
                               std::chrono::seconds(20)));
    EXPECT_FALSE(names.contains(QStringLiteral("huge")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Dropped a distributed notification from")));
}

// Every process on the bus receives every broadcast. One that would crash or hang a reader
// must cost an observer nothing when it carries another name, and be dropped when it carries
// the observed one.
TEST(DistributedNotificationCenter, HostileUserInfoIsReadOnlyForObservedNamesAndDropped) {
    TestSupport::LogCapture logs;
    auto& center = DistributedNotificationCenter::defaultCenter();
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hostile2"));
    ASSERT_TRUE(bus.isConnected());
    QStringList names;
    auto fromHostile = [&](const DistributedNotification& n) {
        if (n.sender == bus.baseService())
            names << n.name;
    };
    // No observer with an empty name is registered here: it would make `unrelated` an observed
    // name too, and its payloads would be read.
    ObserverToken observed = center.addObserver(QStringLiteral("observed"), fromHostile);
    ObserverToken good = center.addObserver(QStringLiteral("good"), fromHostile);
    const QByteArray payloads[] = {TestSupport::hiddenNestingXmlPropertyList(),
                                   TestSupport::sharedArraysPropertyList(40)};
    for (const QString& name : {QStringLiteral("unrelated"), QStringLiteral("observed")}) {
        for (const QByteArray& payload : payloads) {
            QDBusMessage m =
                QDBusMessage::createSignal(QLatin1String(DistributedNotificationCenter::kPath),
                                           QLatin1String(DistributedNotificationCenter::kInterface),
                                           QLatin1String(DistributedNotificationCenter::kSignal));
            m << name << payload;
            ASSERT_TRUE(bus.send(m));
        }
    }
    QDBusMessage last =
        QDBusMessage::createSignal(QLatin1String(DistributedNotificationCenter::kPath),
                                   QLatin1String(DistributedNotificationCenter::kInterface),
                                   QLatin1String(DistributedNotificationCenter::kSignal));
    // Sent last on the same connection, so its arrival means the four signals before it (two
    // names, two payloads each) have been handled.
    last << QStringLiteral("good") << QByteArray();
    ASSERT_TRUE(bus.send(last));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return names.contains(QStringLiteral("good")); }));
    EXPECT_EQ(names, QStringList{QStringLiteral("good")});
    EXPECT_TRUE(logs.contains(QStringLiteral("Dropped the distributed notification observed")));
    // No observer here would have recorded `unrelated` in any case, so the log is the evidence:
    // reading its payloads should have left a line like the one for `observed`.
    EXPECT_FALSE(logs.contains(QStringLiteral("unrelated")));
    QDBusConnection::disconnectFromBus(QStringLiteral("hostile2"));
}
