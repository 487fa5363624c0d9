// The in-app message queue's costs beside their baselines in the same run:
// - one trigger report over 200 queued messages of 10 triggers each, with its save, against a
//   plain keyed-archive write of the same list (target ≤ 20 ms and ≤ 1.5 × the baseline);
// - a 1 MiB feed of 500 messages taken in (parsed, hashed, filtered, queued) against the
//   `QJsonDocument` parse of the same bytes and against the work no take-in can skip (that parse,
//   and each message's compact JSON and digest, by which an offered message is known again),
//   and the whole read from a local server (fetched, taken in, saved) against a `WebFetch` of
//   the same feed plus its parse (target ≤ 1.5 ×);
// - the feed's 500 digests through libcrypto, as the feed makes them, beside Qt's own SHA-256,
//   and the compact JSON they are made of through `CompactJson` beside `QJsonDocument::toJson`.
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Network/WebFetch.h"
#include "QuorbitEditor/InAppMessages/CompactJson.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/InAppMessages/RemoteMessageFeed.h"
#include "TestSupport/LocalHttpServer.h"
#include "bench/BenchApplication.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray messageJson(int index, int triggers) {
    QByteArray json = "{\"text\":\"Message number " + QByteArray::number(index) +
                      " with a sentence of ordinary length for a tip\",\"priority\":" +
                      QByteArray::number(index % 9) +
                      ",\"buttons\":[{\"text\":\"Open\",\"actiontype\":\"url\",\"data\":\"https://"
                      "www.example.org/" +
                      QByteArray::number(index) + "\"}],\"triggers\":[";
    for (int t = 0; t < triggers; ++t)
        json += (t ? "," : "") + QByteArray("{\"TriggerName\":\"Editor: Tool ") +
                QByteArray::number(t) + "\",\"TriggerMin\":1000000}";
    return json + "]}";
}

struct Fixture {
    QTemporaryDir dir;
    Platform::ManualClock clock;
    Platform::NotificationCenter center;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<PendingInAppMessages> queue;

    Fixture() {
        InAppMessage::registerArchiveClasses();
        defaults =
            std::make_unique<Platform::UserDefaults>(dir.filePath(QStringLiteral("editor.plist")));
        PendingInAppMessages::Services services;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.center = &center;
        services.fileLocation = dir.filePath(QStringLiteral("InAppMessages"));
        queue = std::make_unique<PendingInAppMessages>(services);
    }
    void fill(int count, int triggers) {
        for (int i = 0; i < count; ++i)
            queue->appendMessage(InAppMessage::fromJSON(messageJson(i, triggers)));
    }
};

void BM_PlainArchiveWriteOf200Messages(benchmark::State& state) {
    Fixture fixture;
    fixture.fill(200, 10);
    const QString path = fixture.dir.filePath(QStringLiteral("plain"));
    for (auto _ : state) {
        QVariantList list;
        for (const auto& message : *fixture.queue->messages())
            list.append(Platform::toVariant(message));
        const QByteArray data = Platform::KeyedArchiver::archivedData(list);
        benchmark::DoNotOptimize(Platform::FileSystem::writeFileAtomically(path, data));
    }
}
BENCHMARK(BM_PlainArchiveWriteOf200Messages)->Unit(benchmark::kMillisecond);

void BM_TriggerReportOver200MessagesWithSave(benchmark::State& state) {
    Fixture fixture;
    fixture.fill(200, 10);
    for (auto _ : state)
        fixture.queue->triggerMessagesWithTrigger(QStringLiteral("Editor: Tool 7"));
}
BENCHMARK(BM_TriggerReportOver200MessagesWithSave)->Unit(benchmark::kMillisecond);

QByteArray feedOf500() {
    QByteArray feed = "[";
    for (int i = 0; i < 500; ++i) {
        QByteArray one = messageJson(i, 10);
        // About 2 KiB each: 1 MiB in all.
        one.insert(one.size() - 1, ",\"padding\":\"" + QByteArray(1200, 'x') + "\"");
        feed += (i ? "," : "") + one;
    }
    return feed + "]";
}

void BM_FeedParseBaseline(benchmark::State& state) {
    const QByteArray feed = feedOf500();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(feed));
    state.counters["bytes"] = double(feed.size());
}
BENCHMARK(BM_FeedParseBaseline)->Unit(benchmark::kMillisecond);

void BM_FeedParseCompactAndDigestBaseline(benchmark::State& state) {
    const QByteArray feed = feedOf500();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(feed);
        for (const QJsonValue value : document.array())
            benchmark::DoNotOptimize(QString::fromLatin1(
                ConnectDigest::sha256(CompactJson::write(value.toObject())).toHex()));
    }
}
BENCHMARK(BM_FeedParseCompactAndDigestBaseline)->Unit(benchmark::kMillisecond);

void BM_FeedTakenIn(benchmark::State& state) {
    const QByteArray feed = feedOf500();
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        RemoteMessageFeed::Services services;
        services.defaults = fixture->defaults.get();
        services.clock = &fixture->clock;
        services.queue = fixture->queue.get();
        RemoteMessageFeed reader(services);
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader.takeMessages(feed));
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FeedTakenIn)->Unit(benchmark::kMillisecond);

// Each message of the feed in the compact form its digest is made of.
QList<QByteArray> compactMessagesOf500() {
    QList<QByteArray> list;
    for (const QJsonValue value : QJsonDocument::fromJson(feedOf500()).array())
        list.append(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return list;
}

void BM_FeedDigestsQtBaseline(benchmark::State& state) {
    const QList<QByteArray> messages = compactMessagesOf500();
    for (auto _ : state)
        for (const QByteArray& json : messages)
            benchmark::DoNotOptimize(QCryptographicHash::hash(json, QCryptographicHash::Sha256));
}
BENCHMARK(BM_FeedDigestsQtBaseline)->Unit(benchmark::kMillisecond);

void BM_FeedDigests(benchmark::State& state) {
    const QList<QByteArray> messages = compactMessagesOf500();
    for (auto _ : state)
        for (const QByteArray& json : messages)
            benchmark::DoNotOptimize(ConnectDigest::sha256(json));
}
BENCHMARK(BM_FeedDigests)->Unit(benchmark::kMillisecond);

void BM_FeedCompactJsonQtBaseline(benchmark::State& state) {
    const QJsonArray array = QJsonDocument::fromJson(feedOf500()).array();
    for (auto _ : state)
        for (const QJsonValue value : array)
            benchmark::DoNotOptimize(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}
BENCHMARK(BM_FeedCompactJsonQtBaseline)->Unit(benchmark::kMillisecond);

void BM_FeedCompactJson(benchmark::State& state) {
    const QJsonArray array = QJsonDocument::fromJson(feedOf500()).array();
    for (auto _ : state)
        for (const QJsonValue value : array)
            benchmark::DoNotOptimize(CompactJson::write(value.toObject()));
}
BENCHMARK(BM_FeedCompactJson)->Unit(benchmark::kMillisecond);

void spinUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct FeedServer {
    TestSupport::LocalHttpServer server;
    QUrl url;
    FeedServer() {
        TestSupport::LocalHttpServer::Response reply;
        reply.contentType = "application/json";
        reply.body = feedOf500();
        server.route(QStringLiteral("/feed.json"), reply);
        url = server.url(QStringLiteral("/feed.json"));
    }
};

void BM_FeedFetchAndParseBaseline(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    FeedServer feed;
    Platform::WebFetch::Options options;
    options.maxBytes = RemoteMessageFeed::kMaxFeedBytes;
    for (auto _ : state) {
        bool done = false;
        auto fetch = Platform::WebFetch::start(
            feed.url, options, [&](std::optional<QByteArray> body, const Platform::Error&) {
                benchmark::DoNotOptimize(
                    QJsonDocument::fromJson(body.value_or(QByteArray())).array().size());
                done = true;
            });
        spinUntil([&] { return done; });
    }
}
BENCHMARK(BM_FeedFetchAndParseBaseline)->Unit(benchmark::kMillisecond);

void BM_FeedReadFromTheServer(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    FeedServer feed;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        fixture->defaults->setObject(feed.url.toString(),
                                     QString::fromLatin1(RemoteMessageFeed::kFeedURLKey));
        RemoteMessageFeed::Services services;
        services.defaults = fixture->defaults.get();
        services.clock = &fixture->clock;
        services.queue = fixture->queue.get();
        RemoteMessageFeed reader(services);
        state.ResumeTiming();
        if (!reader.loadRemoteMessages()) {
            state.SkipWithError("the feed was not read");
            break;
        }
        spinUntil([&] { return !reader.isReading(); });
        state.PauseTiming();
        benchmark::DoNotOptimize(fixture->queue->messages()->size());
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FeedReadFromTheServer)->Unit(benchmark::kMillisecond);

} // namespace
