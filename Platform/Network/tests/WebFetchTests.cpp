/*
 * Drives WebFetch::start against a local HTTP server and checks which result arrives: the body, or
 * an error with a domain and a code. The cases cover the byte limit, redirects, refused schemes
 * and hosts, the time-out, a head turned down by the caller, and cancelling. Tests that need an
 * answer go through fetch(), which holds the handle and waits until the callback has run or its
 * own wait is over. They check done first, because the other fields of an Outcome mean nothing
 * before that.
 */
#include "Platform/Network/WebFetch.h"

#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Platform::WebFetch;
using TestSupport::LocalHttpServer;
using Kind = LocalHttpServer::Response::Kind;

namespace {

// Tells a fetch that never called back from one that called back with an error; without done, both
// would look like a missing body.
struct Outcome {
    bool done = false;
    std::optional<QByteArray> body;
    Platform::Error error;
};

// Runs one fetch to its end and answers what it delivered.
Outcome fetch(const QUrl& url, WebFetch::Options options = {},
              std::chrono::milliseconds wait = 5s) {
    Outcome outcome;
    // The handle must live through the wait, since dropping it silences the callback and done
    // would stay false. It is declared after outcome and so destroyed before it, which matters
    // because the callback writes into outcome by reference.
    auto running = WebFetch::start(url, std::move(options),
                                   [&](std::optional<QByteArray> body, const Platform::Error& e) {
                                       outcome.done = true;
                                       outcome.body = std::move(body);
                                       outcome.error = e;
                                   });
    // When wait runs out first, outcome goes back with done false, so a fetch that hangs becomes a
    // failed assertion and not a stuck test run.
    TestSupport::waitUntil([&] { return outcome.done; }, wait);
    return outcome;
}

TEST(WebFetch, AnswersTheBodyOrTheReasonItWasRefused) {
    LocalHttpServer server;
    const QByteArray hundred(100, 'x');
    server.route("/ok", {hundred});
    // 101 bytes against the limit of 100 set in the loop below.
    server.route("/big", {hundred + "y"});
    // The body is five bytes, well under the limit, while 1000000 bytes are announced. TooLarge
    // can therefore come only from the announced length, not from counting what arrived.
    server.route("/announced", {"short", "text/plain", 200, Kind::Complete, 1000000});
    server.route("/redirect-file",
                 {"", "text/plain", 302, Kind::Complete, -1, {"Location: file:///etc/passwd"}});
    server.route("/redirect-ok", {"",
                                  "text/plain",
                                  302,
                                  Kind::Complete,
                                  -1,
                                  {"Location: " + server.url("/ok").toEncoded()}});
    server.route("/missing-page", {"gone", "text/plain", 404});
    // Under the test sandbox only this machine's hosts may be reached. The outside hosts of
    // these cases are reserved names and addresses that reach nothing anywhere.
    server.route("/redirect-outside", {"",
                                       "text/plain",
                                       302,
                                       Kind::Complete,
                                       -1,
                                       {"Location: https://feed.example.invalid/feed"}});

    struct Case {
        const char* name;
        QUrl url;
        std::optional<WebFetch::ErrorCode> error; // none: the body arrives
    };
    const Case cases[] = {
        {"exactly the limit", server.url("/ok"), std::nullopt},
        {"one byte over the limit", server.url("/big"), WebFetch::TooLarge},
        {"announced over the limit", server.url("/announced"), WebFetch::TooLarge},
        {"redirect to an allowed scheme", server.url("/redirect-ok"), std::nullopt},
        {"redirect to a local file", server.url("/redirect-file"), WebFetch::SchemeRefused},
        {"a file address", QUrl("file:///etc/passwd"), WebFetch::SchemeRefused},
        {"HTTP error status", server.url("/missing-page"), WebFetch::NetworkFailed},
        {"nobody listening", QUrl("http://127.0.0.1:1/"), WebFetch::NetworkFailed},
        {"a host outside this machine", QUrl("https://feed.example.invalid/feed"),
         WebFetch::HostRefused},
        {"redirect to a host outside this machine", server.url("/redirect-outside"),
         WebFetch::HostRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebFetch::Options options;
        options.maxBytes = 100;
        const Outcome outcome = fetch(c.url, options);
        // A failed ASSERT leaves the whole test and not just this case, so the cases after it do
        // not run.
        ASSERT_TRUE(outcome.done);
        if (!c.error) {
            ASSERT_TRUE(outcome.body.has_value()) << outcome.error.description().toStdString();
            EXPECT_EQ(*outcome.body, hundred);
        } else {
            EXPECT_FALSE(outcome.body.has_value());
            EXPECT_EQ(outcome.error.domain, Platform::kWebFetchErrorDomain);
            EXPECT_EQ(outcome.error.code, *c.error) << outcome.error.description().toStdString();
        }
    }
    // One request comes from the first case and one from following /redirect-ok. The other
    // redirects point elsewhere and must add nothing.
    EXPECT_EQ(server.requestCount("/ok"), 2) << "the refused redirect was not followed";
}

TEST(WebFetch, UnderTheSandboxOnlyThisMachinesHostsAreReachable) {
    // The table below holds only for a process started with exactly this list, so the test stops
    // here when the environment differs.
    ASSERT_EQ(qgetenv("VISTREL_REACHABLE_HOSTS"), QByteArray("127.0.0.1,localhost,::1"));
    // Only the listed names pass, not names that merely look like this machine's.
    const struct {
        const char* url;
        bool reachable;
    } cases[] = {
        {"http://127.0.0.1:8080/page.html", true},
        {"http://localhost/feed", true},
        {"http://[::1]:9/", true},
        {"data:text/plain,hello", true},
        {"https://feed.example.invalid/redirect.asp", false},
        {"http://localhost.example.invalid/", false},
        {"http://127.0.0.1.example.invalid/", false},
    };
    // The ports play no part in the answer, and a data address passes without having a host.
    // localhost.example.invalid begins with a listed name and still fails, which rules out a mere
    // prefix comparison.
    for (const auto& c : cases)
        EXPECT_EQ(WebFetch::isReachableHost(QUrl(QString::fromLatin1(c.url))), c.reachable)
            << c.url;
}

TEST(WebFetch, AStalledServerEndsInTheTimeOutWhileTheEventLoopRuns) {
    LocalHttpServer server;
    // One route stops in the middle of its body and the other never answers, so the time-out is
    // checked both during a transfer and before one begins.
    server.route("/stall", {QByteArray(1000, 'a'), "text/plain", 200, Kind::StallBody});
    server.route("/silent", {"", "text/plain", 200, Kind::NeverAnswer});

    for (const char* path : {"/stall", "/silent"}) {
        SCOPED_TRACE(path);
        // A ticking timer shows whether the event loop was kept waiting.
        QElapsedTimer sinceTick;
        // Must be running before the first tick, because restart() needs a valid start to measure
        // from.
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer ticker;
        // restart() answers the milliseconds since the previous tick and begins again, so
        // longestGap ends as the longest pause between two ticks.
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        // A tick is due every 20 ms. The bound of 400 ms below leaves room for late ticks on a
        // slow machine, yet lies under the 600 ms time-out.
        ticker.start(20);
        WebFetch::Options options;
        options.timeout = 600ms;
        QElapsedTimer elapsed;
        // Started before the fetch, so the reading includes its whole time-out; a fetch that gave
        // up early with the same code would fall short of 600.
        elapsed.start();
        const Outcome outcome = fetch(server.url(path), options);
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.error.code, WebFetch::TimedOut);
        EXPECT_GE(elapsed.elapsed(), 600);
        EXPECT_LT(longestGap, 400) << "the event loop was blocked";
    }
}

TEST(WebFetch, TurnedDownHeadStopsBeforeTheRest) {
    LocalHttpServer server;
    // Only the first half arrives, so a fetch that waited for the whole body would time out.
    server.route("/page", {QByteArray(400, '<'), "text/html", 200, Kind::StallBody});
    // Three bytes are fewer than the 16 of headBytes, so the head offered here is the complete
    // body.
    server.route("/tiny", {"<p>", "text/html"});

    for (const char* path : {"/page", "/tiny"}) {
        SCOPED_TRACE(path);
        QByteArray seen;
        WebFetch::Options options;
        // Longer than the 2 s that fetch() is given below. An answer in time can then come only
        // from the refused head, not from the time-out.
        options.timeout = 3s;
        options.headBytes = 16;
        options.acceptHead = [&](const QByteArray& head) {
            seen = head;
            return false;
        };
        const Outcome outcome = fetch(server.url(path), options, 2s);
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.error.code, WebFetch::NotWanted);
        // One side is made a QByteArray so that text is compared and not pointers. For /page
        // exactly 16 bytes are expected, though the server sends more than that.
        EXPECT_EQ(seen, QByteArray(path == QByteArray("/page") ? QByteArray(16, '<') : "<p>"));
    }
}

TEST(WebFetch, ACancelledOrDroppedFetchNeverAnswers) {
    LocalHttpServer server;
    server.route("/ok", {"hello"});
    bool called = false;
    auto cancelled =
        WebFetch::start(server.url("/ok"), {},
                        [&](std::optional<QByteArray>, const Platform::Error&) { called = true; });
    cancelled->cancel();
    {
        // The scheme is refused without any network, so the answer could be ready at once. As
        // called must stay false, start may not call back from within itself, nor after the handle
        // is gone at the closing brace.
        auto dropped = WebFetch::start(
            QUrl("file:///x"), {},
            [&](std::optional<QByteArray>, const Platform::Error&) { called = true; });
    }
    // Gives a request already on its way up to 300 ms to reach the server. The result is ignored,
    // since a cancelled fetch may never get that far.
    TestSupport::waitUntil([&] { return server.requestCount("/ok") > 0; }, 300ms);
    // The condition never holds, so this runs the full 200 ms and gives a late callback time to
    // show itself.
    TestSupport::waitUntil([] { return false; }, 200ms);
    EXPECT_FALSE(called);
}

} // namespace
