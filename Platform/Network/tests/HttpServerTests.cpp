/*
 * Exercises the server over loopback sockets: raw request bytes go in through an `HttpWireClient`,
 * and the tests judge both the reply on the wire and what the handler saw. `Served` starts a
 * server whose factory gives each request a `RecordingExchange`, which notes its calls in a shared
 * `Journal`. Those calls come on the connections' threads, so the journal has a mutex, and a test
 * that must wait for a call does so through `waitFor`. Covered are the order of calls, pipelining,
 * early answers, exchanges cut short, limits, head deadlines and a start on a taken port.
 */
#include "Platform/Network/HttpServer.h"

#include "TestSupport/HttpWireClient.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using Platform::HttpServer;
using TestSupport::HttpWireClient;

namespace {

// What the exchanges of one server saw, filled on the connections' threads.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HttpServer::Request> heads;
    std::vector<std::size_t> pieces;
    qint64 bodyBytes = 0;
    int ends = 0;
    std::vector<HttpServer::EndReason> aborts;

    // The condition runs with `mutex` held, so it may read the journal but must not lock it again.
    // The result is false when the time runs out first, so a call that never comes fails the test
    // instead of hanging it.
    template <typename Condition>
    bool waitFor(Condition condition, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return condition(); });
    }
};

// Answers every request with its method, target and body size; "/early" answers at the head.
class RecordingExchange : public HttpServer::Exchange {
public:
    explicit RecordingExchange(Journal& journal) : m_journal(journal) {}
    std::optional<HttpServer::Response> begin(const HttpServer::Request& request) override {
        m_target = request.target;
        std::lock_guard lock(m_journal.mutex);
        m_journal.heads.push_back(request);
        m_journal.changed.notify_all();
        // `close` stays false here, so when the connection closes after "/early", that is the
        // server's own decision.
        if (request.target == "/early")
            return HttpServer::Response{403, {{"X-Early", "yes"}}, "early", false};
        return std::nullopt;
    }
    // Counts twice: `m_size` for this request's own answer, and the journal's totals over all
    // requests of the server, under the mutex. The bytes themselves are not kept.
    void body(const char*, std::size_t size) override {
        m_size += static_cast<qint64>(size);
        std::lock_guard lock(m_journal.mutex);
        m_journal.pieces.push_back(size);
        m_journal.bodyBytes += static_cast<qint64>(size);
        m_journal.changed.notify_all();
    }
    HttpServer::Response end() override {
        {
            std::lock_guard lock(m_journal.mutex);
            ++m_journal.ends;
            m_journal.changed.notify_all();
        }
        // Target and size let a test tell from the reply which request was answered: three bytes
        // posted to "/two" give "/two 3".
        return {200,
                {{"Content-Type", "text/plain"}},
                m_target + " " + QByteArray::number(m_size),
                false};
    }
    void aborted(HttpServer::EndReason reason) override {
        std::lock_guard lock(m_journal.mutex);
        m_journal.aborts.push_back(reason);
        m_journal.changed.notify_all();
    }

private:
    Journal& m_journal;
    QByteArray m_target;
    qint64 m_size = 0;
};

// The factory keeps a pointer to this object, which can be neither copied nor moved because the
// journal holds a mutex.
struct Served {
    explicit Served(HttpServer::Options options = {}) {
        server =
            std::make_unique<HttpServer>(std::move(options), [this](const HttpServer::Request&) {
                return std::make_unique<RecordingExchange>(journal);
            });
        Platform::Error error;
        // A fatal ASSERT returns from its function and cannot be used in a constructor, so a
        // failed start is recorded here and the test goes on.
        EXPECT_TRUE(server->start(&error)) << error.description().toStdString();
    }
    // Declared before `server` and so destroyed after it: the exchanges hold a reference to the
    // journal.
    Journal journal;
    std::unique_ptr<HttpServer> server;
};

// `extra` holds whole header lines, each with its own CRLF. The last CRLF added here is the empty
// line that ends the head.
QByteArray get(const QByteArray& target, const QByteArray& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Gives the head only. The caller appends the body, and can send fewer bytes than `length`
// promises to leave the request unfinished.
QByteArray post(const QByteArray& target, qint64 length) {
    return "POST " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) +
           "\r\n\r\n";
}

TEST(HttpServer, GivesTheRawHeadThenTheBodyInPiecesThenAsksForTheAnswer) {
    Served served;
    HttpWireClient client(served.server->port());
    ASSERT_TRUE(client.isConnected());

    // The target reaches the handler as sent: escapes and query kept.
    ASSERT_TRUE(client.send(get("/a/%2e%2e%2fb?x=1", "X-Mixed-Case: One\r\n")));
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "/a/%2e%2e%2fb?x=1 0");

    // A body of 300 KB arrives in several pieces, together all of it, on the same connection.
    const QByteArray body(300 * 1000, 'b');
    ASSERT_TRUE(client.send(post("/upload", body.size()) + body));
    reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "/upload 300000");

    std::lock_guard lock(served.journal.mutex);
    ASSERT_EQ(served.journal.heads.size(), 2u);
    const auto& first = served.journal.heads[0];
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.version, "HTTP/1.1");
    EXPECT_EQ(first.header("x-mixed-case"), QByteArray("One"));
    EXPECT_EQ(first.header("absent"), std::nullopt);
    EXPECT_EQ(first.peer.toString(), QStringLiteral("127.0.0.1"));
    // The index counts the earlier requests of the connection: 0 for the GET, 1 for the POST,
    // which also shows that the connection was reused.
    EXPECT_EQ(first.indexOnConnection, 0);
    EXPECT_EQ(served.journal.heads[1].indexOnConnection, 1);
    // How the body is cut up is not fixed, so the test asks only for more than one piece and the
    // right sum.
    EXPECT_GT(served.journal.pieces.size(), 1u);
    EXPECT_EQ(served.journal.bodyBytes, body.size());
    // The GET gets its `end` call too, although it has no body.
    EXPECT_EQ(served.journal.ends, 2);
    EXPECT_TRUE(served.journal.aborts.empty());
}

TEST(HttpServer, AnswersPipelinedRequestsInOrderAndHeadsSentByteByByte) {
    Served served;
    HttpWireClient client(served.server->port());
    // All three requests go out in one send. The body of the second is exactly the 3 bytes
    // announced, so the third head begins right after "abc" and would be misread if the server
    // took one byte too many or too few.
    ASSERT_TRUE(client.send(get("/one") + post("/two", 3) + "abc" + get("/three")));
    for (const QByteArray expected : {"/one 0", "/two 3", "/three 0"}) {
        const auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, expected);
    }

    HttpWireClient dribbler(served.server->port());
    const QByteArray head = get("/slow");
    // The 39 bytes of the head go out in 39 sends, so it has to be put together from small pieces,
    // and within the default head deadline of 5 seconds.
    for (char byte : head)
        ASSERT_TRUE(dribbler.send(QByteArray(1, byte)));
    const auto reply = dribbler.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "/slow 0");
}

TEST(HttpServer, AnAnswerAtTheHeadLeavesTheBodyUnreadAndClosesTheConnection) {
    Served served;
    HttpWireClient client(served.server->port());
    // A million bytes are announced and none are sent, so the reply can only come from the answer
    // given at the head.
    ASSERT_TRUE(client.send(post("/early", 1000000)));
    const auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->header("X-Early"), QByteArray("yes"));
    // The exchange did not ask for the close. With the body unread, bytes still to come could not
    // be told from a next request.
    EXPECT_EQ(reply->header("Connection"), QByteArray("close"));
    EXPECT_TRUE(client.waitForClose());
    std::lock_guard lock(served.journal.mutex);
    EXPECT_EQ(served.journal.bodyBytes, 0);
    EXPECT_EQ(served.journal.ends, 0);
    // The exchange answered: it is over, not aborted.
    EXPECT_TRUE(served.journal.aborts.empty());
}

TEST(HttpServer, EndsExchangesCutShortWithTheirReason) {
    HttpServer::Options options;
    // Short, so that the stalled request below is ended well within the 10 seconds `waitFor`
    // allows.
    options.idleTimeoutSeconds = 1;
    Served served(options);
    {
        // The peer goes away in the middle of the body.
        HttpWireClient client(served.server->port());
        ASSERT_TRUE(client.send(post("/cut", 100) + QByteArray(10, 'x')));
        // Waits until the 10 bytes have reached the exchange, so that the client leaving at the
        // end of this block cuts a body short and not a head.
        ASSERT_TRUE(served.journal.waitFor([&] { return served.journal.bodyBytes == 10; }));
    }
    ASSERT_TRUE(served.journal.waitFor([&] { return served.journal.aborts.size() == 1; }));
    EXPECT_EQ(served.journal.aborts[0], HttpServer::EndReason::ClientClosed);

    // A body that stops coming: the idle time ends it and closes the connection.
    HttpWireClient silent(served.server->port());
    ASSERT_TRUE(silent.send(post("/stalled", 100) + QByteArray(10, 'x')));
    ASSERT_TRUE(served.journal.waitFor([&] { return served.journal.aborts.size() == 2; }));
    EXPECT_EQ(served.journal.aborts[1], HttpServer::EndReason::TimedOut);
    EXPECT_TRUE(silent.waitForClose());

    // A stop in the middle of a body: the exchange hears of it before stop returns.
    HttpWireClient stopped(served.server->port());
    ASSERT_TRUE(stopped.send(post("/stopped", 100) + QByteArray(10, 'x')));
    // The count runs on through the test: 10 bytes from each of the three requests.
    ASSERT_TRUE(served.journal.waitFor([&] { return served.journal.bodyBytes == 30; }));
    // Called before the journal is locked: `aborted` takes that mutex on the connection's thread
    // and `stop` waits for it, so holding the lock here would deadlock. For the same reason the
    // third abort can be checked below without a `waitFor`.
    served.server->stop();
    EXPECT_FALSE(served.server->isRunning());
    std::lock_guard lock(served.journal.mutex);
    ASSERT_EQ(served.journal.aborts.size(), 3u);
    EXPECT_EQ(served.journal.aborts[2], HttpServer::EndReason::ServerStopped);
    EXPECT_EQ(served.journal.ends, 0);
}

TEST(HttpServer, KeepsItsBounds) {
    {
        SCOPED_TRACE("a head over the bound is refused with 431 and the connection closed");
        Served served;
        HttpWireClient client(served.server->port());
        // 40 KB of filler against the default bound of 32 KB for a head.
        ASSERT_TRUE(client.send(get("/big", "X-Filler: " + QByteArray(40 * 1024, 'f') + "\r\n")));
        const auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 431);
        EXPECT_TRUE(client.waitForClose());
        HttpWireClient huge(served.server->port());
        // The server may close while this megabyte is still being written, so neither the send nor
        // a reply is required to succeed. A reply that does come has to be an error, and the
        // connection has to close.
        huge.send(get("/huge", "X-Filler: " + QByteArray(1024 * 1024, 'f') + "\r\n"));
        const auto refused = huge.readReply();
        if (refused) {
            EXPECT_GE(refused->status, 400);
        }
        EXPECT_TRUE(huge.waitForClose());
        std::lock_guard lock(served.journal.mutex);
        // Neither head got as far as an exchange's `begin`.
        EXPECT_TRUE(served.journal.heads.empty());
    }
    {
        SCOPED_TRACE("a connection past the limit in all is closed unanswered");
        HttpServer::Options options;
        // The clients here share one address. The limit per address is raised from 4 to 16 so that
        // it does not stop them before the default limit of 16 in all is reached.
        options.maxConnectionsPerAddress = 16;
        // The held connections wait for a next head: long enough a deadline that none is ended
        // before the seventeenth comes, however loaded the machine.
        options.headTimeoutSeconds = 120;
        Served served(options);
        std::vector<std::unique_ptr<HttpWireClient>> open;
        for (int i = 0; i < 16; ++i) {
            open.push_back(std::make_unique<HttpWireClient>(served.server->port()));
            ASSERT_TRUE(open.back()->send(get("/held")));
            // The reply shows that the server has taken the connection and read its head. A
            // connection that has sent a head does not give way to a newcomer, so its place stays
            // held.
            ASSERT_TRUE(open.back()->readReply());
        }
        HttpWireClient seventeenth(served.server->port());
        // The result is left unchecked because the server may already have closed the connection.
        seventeenth.send(get("/refused"));
        EXPECT_FALSE(seventeenth.readReply());
        EXPECT_TRUE(seventeenth.waitForClose());
        open.pop_back();
        // A place freed is taken again (the server may still be closing the one that left).
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                // Each try needs a new connection, since one that was refused stays closed.
                HttpWireClient again(served.server->port());
                return again.send(get("/again")) && again.readReply().has_value();
            },
            10s));
    }
    {
        SCOPED_TRACE("a fifth connection of one address is closed unanswered");
        // By default 4 connections are allowed per address and 16 in all, so the fifth breaks the
        // first limit while staying far below the second.
        HttpServer::Options options;
        options.headTimeoutSeconds = 120;
        Served served(options);
        std::vector<std::unique_ptr<HttpWireClient>> open;
        for (int i = 0; i < 4; ++i) {
            open.push_back(std::make_unique<HttpWireClient>(served.server->port()));
            ASSERT_TRUE(open.back()->send(get("/held")));
            ASSERT_TRUE(open.back()->readReply());
        }
        HttpWireClient fifth(served.server->port());
        fifth.send(get("/refused"));
        EXPECT_FALSE(fifth.readReply());
        EXPECT_TRUE(fifth.waitForClose());
    }
    {
        SCOPED_TRACE("the last request a connection may make is answered and closes it");
        HttpServer::Options options;
        options.maxRequestsPerConnection = 3;
        Served served(options);
        HttpWireClient client(served.server->port());
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(client.send(get("/n")));
            const auto reply = client.readReply();
            ASSERT_TRUE(reply);
            // The first two replies must not announce a close; the third, with `i` at 2, must.
            EXPECT_EQ(reply->header("Connection") == QByteArray("close"), i == 2) << i;
        }
        EXPECT_TRUE(client.waitForClose());
    }
    {
        SCOPED_TRACE("a refused address gets no byte read");
        HttpServer::Options options;
        options.acceptConnection = [](const QHostAddress&) { return false; };
        Served served(options);
        HttpWireClient client(served.server->port());
        client.send(get("/refused"));
        EXPECT_FALSE(client.readReply());
        EXPECT_TRUE(client.waitForClose());
        std::lock_guard lock(served.journal.mutex);
        EXPECT_TRUE(served.journal.heads.empty());
    }
}

// Strangers that open every place and send their heads a byte at a time (never silent long
// enough for the idle timeout) neither keep a client out nor stay past the head deadline.
TEST(HttpServer, SlowHeadsNeitherKeepAClientOutNorOutstayTheirDeadline) {
    HttpServer::Options options;
    // Four places in all, with the limit per address raised out of the way, so that the four
    // strangers fill the server.
    options.maxConnections = 4;
    options.maxConnectionsPerAddress = 16;
    options.headTimeoutSeconds = 2;
    Served served(options);
    std::vector<std::unique_ptr<HttpWireClient>> strangers;
    for (int i = 0; i < 4; ++i) {
        strangers.push_back(std::make_unique<HttpWireClient>(served.server->port()));
        // The X-Slow line is left without its end, so the head stays incomplete however many "x"
        // bytes follow.
        ASSERT_TRUE(strangers.back()->send("GET /slow HTTP/1.1\r\nX-Slow: "));
    }
    // A client sending its request whole is answered though every place was taken.
    HttpWireClient client(served.server->port());
    ASSERT_TRUE(client.send(get("/client")));
    const auto reply = client.readReply();
    ASSERT_TRUE(reply) << "the client was kept out";
    EXPECT_EQ(reply->status, 200);
    // Every stranger is ended, however steadily it trickles.
    auto trickled = std::chrono::steady_clock::now();
    // A byte goes to every stranger about each 200 ms, far more often than the default idle time
    // of 30 seconds requires, so silence is not what ends them. A round stops at the first
    // stranger still open, and the next round begins with the trickle again.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            if (std::chrono::steady_clock::now() - trickled > 200ms) {
                trickled = std::chrono::steady_clock::now();
                for (auto& stranger : strangers)
                    stranger->send("x");
            }
            for (auto& stranger : strangers)
                if (!stranger->waitForClose(10ms))
                    return false;
            return true;
        },
        30s));
    // Tells which stranger is still connected if the wait above ran out.
    for (size_t i = 0; i < strangers.size(); ++i)
        EXPECT_TRUE(strangers[i]->waitForClose(10ms)) << "stranger " << i;
    std::lock_guard lock(served.journal.mutex);
    // The strangers' heads never became whole, so the client's is the only one an exchange saw.
    ASSERT_EQ(served.journal.heads.size(), 1u);
    EXPECT_EQ(served.journal.heads.front().target, QByteArray("/client"));
}

// A connection kept open after an answer has the head deadline again for its next request:
// trickling that head, or sending nothing, it is ended long before its idle time is up.
TEST(HttpServer, EveryHeadOnAKeptOpenConnectionHasTheDeadline) {
    struct Case {
        const char* name;
        QByteArray nextHeadBegins; // empty: silent after the answer
        bool trickles;
    };
    const Case cases[] = {
        {"the next head trickled a byte at a time", "GET /slow HTTP/1.1\r\nX-Slow: ", true},
        {"nothing more sent", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer::Options options;
        options.headTimeoutSeconds = 2;
        // Ten minutes, far more than the 60 seconds waited below, so a close within the wait
        // cannot come from the idle timeout.
        options.idleTimeoutSeconds = 600;
        Served served(options);
        HttpWireClient client(served.server->port());
        ASSERT_TRUE(client.send(get("/first")));
        const auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        // Had the server announced a close with this answer, the close seen below would say
        // nothing about the deadline.
        EXPECT_NE(reply->header("Connection"), std::optional<QByteArray>("close"));
        if (!c.nextHeadBegins.isEmpty()) {
            ASSERT_TRUE(client.send(c.nextHeadBegins));
        }
        auto trickled = std::chrono::steady_clock::now();
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                if (c.trickles && std::chrono::steady_clock::now() - trickled > 200ms) {
                    trickled = std::chrono::steady_clock::now();
                    // The result is ignored, since the server may close the connection between two
                    // bytes.
                    client.send("x");
                }
                return client.waitForClose(10ms);
            },
            60s))
            << "the connection stayed open";
        std::lock_guard lock(served.journal.mutex);
        // The second head was never completed or never begun, so only the first request reached an
        // exchange.
        ASSERT_EQ(served.journal.heads.size(), 1u);
        EXPECT_EQ(served.journal.heads.front().target, QByteArray("/first"));
    }
    {
        SCOPED_TRACE("requests that follow each other promptly are all answered on one connection");
        HttpServer::Options options;
        options.headTimeoutSeconds = 2;
        Served served(options);
        HttpWireClient client(served.server->port());
        // The 2 seconds count anew after each answer, so each head has to be prompt but the five
        // together need not fit into one deadline.
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(client.send(get("/n" + QByteArray::number(i))));
            const auto reply = client.readReply();
            ASSERT_TRUE(reply) << i;
            EXPECT_EQ(reply->body, "/n" + QByteArray::number(i) + " 0");
        }
    }
}

TEST(HttpServer, ReportsATakenPortAndStartsAgainAfterAStop) {
    Served first;
    HttpServer::Options options;
    // The first server was given port 0 and took a free one; the second asks for that same port by
    // number.
    options.port = first.server->port();
    // This factory makes no exchange, which the 404 at the end of the test depends on.
    HttpServer second(options, [](const HttpServer::Request&) { return nullptr; });
    Platform::Error error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_EQ(error.code, EADDRINUSE);
    EXPECT_FALSE(second.isRunning());

    first.server->stop();
    // The same object is started again, so a failed start has to leave it able to try once more
    // when the port is free.
    ASSERT_TRUE(second.start(&error)) << error.description().toStdString();
    // No exchange: 404.
    HttpWireClient client(second.port());
    ASSERT_TRUE(client.send(get("/none")));
    const auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
}

} // namespace
