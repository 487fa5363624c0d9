/*
 * Runs a RemoteMessageFeed against a local HTTP server, a manual clock and a temporary folder, and
 * checks what reaches the PendingInAppMessages queue. The fixture builds feed and queue on the
 * same defaults, so a test can replace either one and see what the stored state carries over. A
 * read goes from the address in the defaults through the server to the queue, while takeMessages
 * hands over bytes without a server. The daily limit follows the manual clock, so tests move time
 * on or remove the last-read key before they read again.
 */
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/InAppMessages/RemoteMessageFeed.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::LocalHttpServer;

namespace {

// With no setting changed and the clock in 2026, the first two entries reach the queue. The third
// has expired, the fourth has no text and the fifth is not an object, so the list also shows that
// a bad entry does not spoil its neighbours.
const QByteArray kFeed = R"([
    {"text":"A remote tip","messagetype":"tip"},
    {"text":"A promotion","messagetype":"promotional"},
    {"text":"Long gone","expirationdate":"2001-01-01"},
    {"notext":1}, 7
])";

class FeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        InAppMessage::registerArchiveClasses();
        // The defaults must exist before makeQueue, which passes on their raw pointer.
        defaults =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        queue = makeQueue();
    }
    // Each queue uses the same file and defaults, so a second one stands for a new start of the
    // editor. In an assignment to the member the new queue is built while the old one still lives,
    // so it finds just what was stored by then.
    std::unique_ptr<PendingInAppMessages> makeQueue() {
        PendingInAppMessages::Services services;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.center = &center;
        services.fileLocation = folder.file(QStringLiteral("InAppMessages"));
        return std::make_unique<PendingInAppMessages>(services);
    }
    // The feed gets a raw pointer to the current queue. After the queue is replaced, a new feed
    // has to be made as well.
    std::unique_ptr<RemoteMessageFeed> makeFeed() {
        RemoteMessageFeed::Services services;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.queue = queue.get();
        // Shorter than the ten seconds read() waits, so a stalled answer can time out within the
        // wait.
        services.timeout = 2s;
        return std::make_unique<RemoteMessageFeed>(services);
    }
    void useAddress(const QUrl& url) {
        defaults->setObject(url.toString(), QString::fromLatin1(RemoteMessageFeed::kFeedURLKey));
    }
    // Reads once and waits for the read to end; false when no read started.
    bool read(RemoteMessageFeed& feed) {
        // True means that a read started, not that it brought messages: the bad feeds below return
        // true too.
        if (!feed.loadRemoteMessages())
            return false;
        // Checked before waitUntil, while the read is still under way: the queue reports loading
        // and offers no message until the read ends.
        EXPECT_TRUE(queue->loadingMessages());
        EXPECT_FALSE(queue->messageToShow());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !feed.isReading(); }, 10s));
        EXPECT_FALSE(queue->loadingMessages());
        return true;
    }
    QStringList texts() const {
        QStringList list;
        for (const auto& message : *queue->messages())
            list << message->message();
        return list;
    }

    // Members are destroyed in reverse order, so the queue goes before the defaults, centre and
    // clock it points to, and the folder with their files goes last.
    TestSupport::TemporaryFolder folder;
    Platform::ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(10, 0))};
    Platform::NotificationCenter center;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<PendingInAppMessages> queue;
    LocalHttpServer server;
};

} // namespace

TEST_F(FeedTest, MessagesAreQueuedOnceAcrossStartsAndReadOnlyOnceADay) {
    server.route(QStringLiteral("/feed"), {kFeed, "application/json"});
    // Nothing is read while no address is set.
    EXPECT_FALSE(makeFeed()->loadRemoteMessages());
    // The refused call above does not use up the day: the read below starts at the same clock
    // time.
    useAddress(server.url(QStringLiteral("/feed")));
    {
        // The block ends this feed before the queue it points to is replaced.
        auto feed = makeFeed();
        ASSERT_TRUE(read(*feed));
        EXPECT_EQ(texts(),
                  (QStringList{QStringLiteral("A remote tip"), QStringLiteral("A promotion")}));
        // Within the day nothing is read again.
        clock.advance(23h);
        EXPECT_FALSE(feed->loadRemoteMessages());
    }
    // The refused calls sent no request: just the one read reached the server.
    EXPECT_EQ(server.requestCount(QStringLiteral("/feed")), 1);
    // A new start a day later reads again and queues nothing twice, even after a dismissal.
    clock.advance(2h);
    // The clock now stands 25 hours after the first read, past the daily limit.
    queue = makeQueue();
    ASSERT_EQ(queue->messages()->size(), 2);
    // The tip is now gone from the queue, so a comparison with the queued messages could not keep
    // it out. The set of offered messages in the defaults has to do that.
    queue->dismissMessage(queue->messages()->first());
    // A read that queues nothing leaves the queue file alone, and still tells the banner.
    const QString file = folder.file(QStringLiteral("InAppMessages"));
    // With the file moved away, a write by the queue would show as a new file under the old name.
    // This comes after the dismissal, which may itself write.
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".kept")));
    int changes = 0;
    const auto token =
        center.addObserver(QString::fromLatin1(PendingInAppMessages::bannerNotificationsChanged),
                           nullptr, [&](const Platform::Notification&) { ++changes; });
    auto feed = makeFeed();
    ASSERT_TRUE(read(*feed));
    EXPECT_EQ(server.requestCount(QStringLiteral("/feed")), 2);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("A promotion")});
    EXPECT_FALSE(QFile::exists(file));
    // Moving the clock lets a notification that waits on a timer arrive before the count is
    // checked.
    clock.advance(1s);
    EXPECT_GE(changes, 1);
}

TEST_F(FeedTest, SettingsDecideWhatIsReadAndKept) {
    server.route(QStringLiteral("/feed"), {kFeed, "application/json"});
    useAddress(server.url(QStringLiteral("/feed")));
    // Setting 0 stops the read before it starts. Setting 1 lets it run but keeps the promotion
    // out, so one of the two valid messages remains.
    queue->setMessageSetting(0);
    EXPECT_FALSE(makeFeed()->loadRemoteMessages());
    queue->setMessageSetting(1);
    auto feed = makeFeed();
    ASSERT_TRUE(read(*feed));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("A remote tip")});
}

TEST_F(FeedTest, BadFeedsAndAddressesChangeNothing) {
    // Ten bytes over the limit even before the brackets are added.
    const QByteArray big(RemoteMessageFeed::kMaxFeedBytes + 10, ' ');
    server.route(QStringLiteral("/big"), {QByteArray("[") + big + "]", "application/json"});
    server.route(QStringLiteral("/stall"),
                 {kFeed, "application/json", 200, LocalHttpServer::Response::Kind::StallBody});
    // The page contains something that looks like a message list, which must not be picked out of
    // the markup.
    server.route(QStringLiteral("/html"), {"<html><body>[{\"text\":\"x\"}]</body></html>"});
    server.route(QStringLiteral("/object"),
                 {R"({"text":"one message, not a list"})", "application/json"});
    server.route(QStringLiteral("/missing"), {"", "text/plain", 404});
    for (const char* path : {"/big", "/stall", "/html", "/object", "/missing"}) {
        SCOPED_TRACE(path);
        // The clock stands still in this test, so without this the daily limit would refuse each
        // path after the first.
        defaults->removeObjectForKey(QString::fromLatin1(RemoteMessageFeed::kLastReadKey));
        useAddress(server.url(QString::fromLatin1(path)));
        auto feed = makeFeed();
        ASSERT_TRUE(read(*feed));
        EXPECT_TRUE(queue->messages()->isEmpty());
    }
    // Plain http to another host, and other schemes, are not even asked.
    for (const char* address : {"http://tips.vistrel.invalid/feed", "file:///etc/passwd",
                                "ftp://127.0.0.1/feed", "feed"}) {
        // With no last read stored, a refusal can come from the address alone and not from the
        // daily limit.
        defaults->removeObjectForKey(QString::fromLatin1(RemoteMessageFeed::kLastReadKey));
        useAddress(QUrl(QString::fromLatin1(address)));
        EXPECT_FALSE(makeFeed()->loadRemoteMessages()) << address;
    }
    // An https address may name another host, while plain http passes for the loopback host.
    EXPECT_TRUE(RemoteMessageFeed::isAllowedAddress(
        QUrl(QStringLiteral("https://tips.vistrel.invalid/feed"))));
    EXPECT_TRUE(
        RemoteMessageFeed::isAllowedAddress(QUrl(QStringLiteral("http://127.0.0.1:8080/feed"))));
}

TEST_F(FeedTest, TheOfferedSetStaysBounded) {
    QByteArray many = "[";
    // Twenty more than the offered set may hold, each with its own text, so none drops out as a
    // duplicate.
    for (int i = 0; i < RemoteMessageFeed::kMaxOffered + 20; ++i)
        many += (i ? "," : "") + QByteArray("{\"text\":\"m") + QByteArray::number(i) + "\"}";
    many += "]";
    auto feed = makeFeed();
    feed->takeMessages(many);
    // The two limits are separate: the offered set and the queue are each cut to their own maximum
    // by the same call.
    EXPECT_EQ(
        defaults->stringArrayForKey(QString::fromLatin1(RemoteMessageFeed::kOfferedKey)).size(),
        RemoteMessageFeed::kMaxOffered);
    EXPECT_EQ(queue->messages()->size(), PendingInAppMessages::kMaxMessages);
}

TEST_F(FeedTest, DigestsStoredByEarlierVersionsStillMatch) {
    // The offered set outlives the editor: a message's digest is the SHA-256 of its compact JSON
    // (keys sorted, UTF-8, no spaces), whatever computes it. These values were made outside the
    // editor from that form, so a different digest or JSON writer that changed them would offer
    // every message again.
    const QString earlier =
        QStringLiteral("37a56f1ddea1897a23918d73fcaf7a1f9c9a45a15d27065794ae4b2521ed0932");
    defaults->setObject(QStringList{earlier}, QString::fromLatin1(RemoteMessageFeed::kOfferedKey));
    // Spaces, key order and the extra key test the normal form: the first entry has to be hashed
    // as {"priority":3,"text":"Größe – ändern"} to match the stored digest.
    const QByteArray feed =
        R"([ { "text" : "Größe – ändern", "priority" : 3 }, {"text":"New one"} ])";
    // The result counts the messages queued, not those read: two entries come in and one is new.
    EXPECT_EQ(makeFeed()->takeMessages(feed), 1);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("New one")});
    // The new digest goes behind the stored one, which stays in place.
    EXPECT_EQ(
        defaults->stringArrayForKey(QString::fromLatin1(RemoteMessageFeed::kOfferedKey)),
        (QStringList{
            earlier,
            QStringLiteral("61a4ddcc9fd5ed620d460ced20938f10b92f1332f57c6934a88d0b8ac49a387e")}));
}
