// The cloud client, each beside a baseline of the same run:
// - 1,000 `destinationsWithBlock` of 200 destinations from a local server: the mean, beside a
//   bare QNetworkAccessManager GET and QJsonDocument parse of the same reply, and beside that
//   GET and parse with the records made into destinations on the main thread (target ≤ 1.5 ×
//   the latter, `ratio_to_converted`: callers need the destinations, and making them costs
//   more than the parse; the conversion alone, beside the parse alone, in two cases of their
//   own),
//   and the main thread's largest event delay meanwhile (target ≤ 16 ms);
// - a 200 MB storage upload to a local server that discards what it reads, beside a streamed
//   QNetworkAccessManager PUT of the same file (target ≥ 0.8 × its throughput; resident growth
//   ≤ 32 MB).
#include "Libraries/KRVCloud/KRVStorage.h"
#include "Libraries/KRVCloud/tests/FakeCloud.h"
#include "Libraries/KRVCloudLibrary/KCLCore.h"
#include "Libraries/KRVCloudLibrary/KCLModels.h"
#include "Platform/Core/DispatchQueue.h"
#include "bench/BenchMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

// Each client benchmark runs its baselines first and the client afterwards, in one iteration
// against servers on the local machine, so the reported ratios compare like with like. The main
// thread drives everything: a round starts a request, then pumps Qt events until a flag or reply
// says it has ended, which also lets timers and main-queue blocks run. Results leave through
// `state.counters`, not through the framework's own times. The upload case first signs in to a
// fake cloud, then sends its bytes to a server on a thread of its own, so that reading them does
// not occupy the measured loop.
QCoreApplication& application() {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both must be
    // static.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Created on the first call and shared by later ones, since a process may hold only one
    // application object. It is never deleted.
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Polls `done` on the calling thread between short runs of the event loop. There is no time limit:
// it returns only once the condition holds. A condition set from another thread must therefore be
// atomic.
void spinUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The largest delay of a 2 ms timer on the main thread while `done` is not yet true.
struct EventDelayProbe {
    // Ticks are delivered only while the thread that made the probe processes events, so anything
    // that holds up that thread shows as a late tick.
    QTimer probe;
    QElapsedTimer clock;
    qint64 last = 0;
    // Lateness is the gap between two ticks less the 2 ms interval: ticks at 2 ms and 9 ms give 9
    // - 2 - 2 = 5 ms. Starting from 0 means early ticks never count.
    qint64 worst = 0;
    EventDelayProbe() {
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last - 2'000'000);
            last = now;
        });
        clock.start();
        probe.start();
    }
    double worstMs() const { return double(worst) / 1e6; }
};

// Builds the reply body once, so that each path parses the same bytes. Every tenth record, from n
// = 0 to n = 190, gets the type "Present", 20 in all; the other 180 get "Plendor".
QByteArray twoHundredDestinations() {
    QJsonArray list;
    for (int n = 0; n < 200; ++n)
        list.append(QJsonObject{
            {QStringLiteral("DestinationId"), QStringLiteral("dest-%1").arg(n)},
            {QStringLiteral("DestinationType"),
             n % 10 ? QStringLiteral("Plendor") : QStringLiteral("Present")},
            {QStringLiteral("Name"), QStringLiteral("Destination number %1").arg(n)},
            {QStringLiteral("Description"),
             QStringLiteral("A team folder with a longer description")},
            {QStringLiteral("Logo"), QStringLiteral("https://cdn.example/logo/%1.png").arg(n)},
            {QStringLiteral("ValidActions"),
             QJsonArray{QStringLiteral("isDrovel"), QStringLiteral("canPublish")}},
            {QStringLiteral("Attributes"), QJsonObject{{QStringLiteral("teamId"), n}}}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void BM_Destinations(benchmark::State& state) {
    application();
    TestSupport::LocalHttpServer server;
    TestSupport::LocalHttpServer::Response reply;
    reply.contentType = "application/json";
    reply.body = twoHundredDestinations();
    server.route(QStringLiteral("/api/v1/destinations?actions=&assetScaleFactor=2"), reply);
    const QUrl url = server.url(QStringLiteral("/api/v1/destinations?actions=&assetScaleFactor=2"));
    // The client gets the root of the same server, so its requests and the bare ones are answered
    // by the same process.
    const auto core =
        std::make_shared<KCLCore>(KCLEndpoint::endpointWithHost(server.url({}).toString()));
    constexpr int kRounds = 1000;
    for (auto _ : state) {
        // Baseline: the bare GET and parse.
        QNetworkAccessManager manager;
        QElapsedTimer bare;
        bare.start();
        for (int n = 0; n < kRounds; ++n) {
            QNetworkReply* got = manager.get(QNetworkRequest(url));
            spinUntil([&] { return got->isFinished(); });
            benchmark::DoNotOptimize(QJsonDocument::fromJson(got->readAll()).array().size());
            got->deleteLater();
        }
        // Total nanoseconds over the rounds, then over 1e3, give microseconds per round:
        // 500,000,000 ns over 1,000 rounds is 500 us.
        const double bareMean = double(bare.nsecsElapsed()) / kRounds / 1e3;
        // The same, with the 200 records made into destinations as the list's callers get them:
        // the work no call of the client can leave out, done where the reply lands.
        QElapsedTimer converted;
        converted.start();
        for (int n = 0; n < kRounds; ++n) {
            QNetworkReply* got = manager.get(QNetworkRequest(url));
            spinUntil([&] { return got->isFinished(); });
            const QList<KCLDestination> list =
                KCLDestination::listFromJSON(QJsonDocument::fromJson(got->readAll()).array());
            benchmark::DoNotOptimize(list.size());
            got->deleteLater();
        }
        const double convertedMean = double(converted.nsecsElapsed()) / kRounds / 1e3;
        QElapsedTimer ours;
        // Made after both baselines, so their parsing on the main thread does not count as delay.
        // It keeps ticking through the main-queue rounds below as well.
        EventDelayProbe probe;
        ours.start();
        for (int n = 0; n < kRounds; ++n) {
            // Atomic because the completion can run on a pool thread while the main thread polls
            // it.
            std::atomic<bool> done{false};
            core->destinationsWithBlock(
                [&](const QList<KCLDestination>& list, const Platform::Error&) {
                    benchmark::DoNotOptimize(list.size());
                    // Set last: once it is true the main thread may end the round, and the
                    // captured flag goes out of scope.
                    done = true;
                });
            spinUntil([&] { return done.load(); });
        }
        const double oursMean = double(ours.nsecsElapsed()) / kRounds / 1e3;
        // As a window takes the list: the completion hands it to the main queue, which wakes
        // the main loop (a flag set on a pool thread wakes nothing: the loop above sleeps in
        // its poll until its 1 ms is up).
        QElapsedTimer onMain;
        onMain.start();
        for (int n = 0; n < kRounds; ++n) {
            // A plain bool is enough here, as the block that sets it and the loop that reads it
            // both run on the main thread.
            bool done = false;
            core->destinationsWithBlock(
                [&](const QList<KCLDestination>& list, const Platform::Error&) {
                    // The size is copied into the block because the block runs later, when the
                    // list passed by reference to the completion may be gone. `done` can be
                    // captured by reference, since the round waits for it.
                    Platform::DispatchQueue::main()->async([&done, size = list.size()] {
                        benchmark::DoNotOptimize(size);
                        done = true;
                    });
                });
            spinUntil([&] { return done; });
        }
        const double onMainMean = double(onMain.nsecsElapsed()) / kRounds / 1e3;
        state.counters["main_queue_mean_us"] = onMainMean;
        state.counters["main_queue_ratio"] = onMainMean / bareMean;
        state.counters["bare_mean_us"] = bareMean;
        state.counters["ours_mean_us"] = oursMean;
        state.counters["ratio"] = oursMean / bareMean;
        state.counters["converted_mean_us"] = convertedMean;
        // With means of 400 us bare, 600 us converted and 750 us for the client, `ratio` is 1.875
        // but this is 1.25, within the target.
        state.counters["ratio_to_converted"] = oursMean / convertedMean;
        state.counters["main_delay_ms"] = probe.worstMs();
    }
}
// One iteration is enough, as it already holds four loops of 1,000 requests, and a further one
// would overwrite the counters.
BENCHMARK(BM_Destinations)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the client does with a list reply beyond its parse, beside that parse.
void BM_Parse200Destinations(benchmark::State& state) {
    const QByteArray reply = twoHundredDestinations();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(reply).array().size());
}
BENCHMARK(BM_Parse200Destinations)->Unit(benchmark::kMicrosecond);

void BM_Convert200Destinations(benchmark::State& state) {
    // Parsed before the timed loop, so only the making of destinations is measured.
    const QJsonArray array = QJsonDocument::fromJson(twoHundredDestinations()).array();
    for (auto _ : state)
        benchmark::DoNotOptimize(KCLDestination::listFromJSON(array).size());
}
BENCHMARK(BM_Convert200Destinations)->Unit(benchmark::kMicrosecond);

// Reads each request's headers, discards its body, answers {"id"}.
class DiscardServer {
public:
    DiscardServer() {
        m_thread.start();
        m_server = new QTcpServer;
        // An object can be moved only from the thread it lives in and only without a parent, so
        // the server is made here, unparented, and handed over before it listens.
        m_server->moveToThread(&m_thread);
        // Runs on the server's thread and blocks until done, so the port is known when the
        // constructor returns. It would deadlock if called from `m_thread` itself.
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                // Port 0 lets the system choose a free port, which is why the number is read back
                // afterwards.
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                // With the server as context object the handler runs on its thread, where the
                // accepted sockets also live.
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection())
                        serve(socket);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~DiscardServer() {
        // The server must be deleted on its own thread while that thread's event loop still runs,
        // hence before `quit`. The wait is needed because a QThread may not be destroyed while
        // running.
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // `path` is empty or starts with a slash; the empty one gives the bare base address used as
    // the storage setting.
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private:
    void serve(QTcpSocket* socket) {
        auto head = std::make_shared<QByteArray>();
        // Negative while the headers are still being read, then the count of body bytes yet to
        // come. Shared pointers keep this state alive in the handler after `serve` returns.
        auto left = std::make_shared<qint64>(-1);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, left] {
            // Drains all that has arrived, because `readyRead` is not repeated for bytes already
            // announced.
            while (socket->bytesAvailable() > 0) {
                if (*left < 0) {
                    *head += socket->read(4096);
                    // Searches everything gathered so far, so a blank line split across two reads
                    // is still found.
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    // Stays 0 for a request without the header, which is then answered as soon as
                    // its headers end. Otherwise the body bytes read along with the headers are
                    // taken off: 4096 bytes read, headers ending at 116 and a length of 5000 leave
                    // 5000 - (4096 - 116 - 4) = 1024.
                    qint64 length = 0;
                    for (const QByteArray& line : head->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    *left = length - (head->size() - end - 4);
                    head->clear();
                } else {
                    *left -= socket->read(1 << 20).size();
                }
                // Tested in the same pass as the headers, so a body that came whole with them, or
                // an empty one, is answered without waiting for more data.
                if (*left == 0) {
                    const QByteArray body = "{\"id\":\"discarded\"}";
                    socket->write("HTTP/1.1 201 Created\r\nContent-Type: "
                                  "application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending reply has been written out.
                    socket->disconnectFromHost();
                    *left = -1;
                }
            }
        });
    }
    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};

void BM_Upload200MB(benchmark::State& state) {
    application();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("big.bin"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'x');
        for (int n = 0; n < 200; ++n)
            out.write(block);
    }
    // The file is 200 blocks of 1,048,576 bytes, so 209.7152 decimal megabytes; an upload of 0.5 s
    // counts as about 419 MB/s.
    constexpr double kMegabytes = 200.0 * 1024 * 1024 / 1e6;
    DiscardServer discard;
    FakeCloud cloud;
    QVariantMap settings = cloud.environmentSettings();
    // Replaces only the storage address: sign-in still goes to the fake cloud, while uploads go to
    // the discarding server.
    settings.insert(QStringLiteral("storageURL"), discard.url(QString()).toString());
    auto environment = KRVEnvironment::customEnvironment(settings);
    environment->registerConfiguration(KRVOAuth2ClientConfiguration::configurationWithClientID(
        QStringLiteral("client-1"), QStringLiteral("com.korvane.vistrel2019://"),
        QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("krv.default")));
    const auto account = KRVAccount::accountWithConfiguration(environment);
    // Sign-in starts only after the account has settled as signed out.
    spinUntil([&] { return account->status() == KRVAccount::kStatusSignedOut; });
    {
        QNetworkAccessManager manager;
        // Plays the browser's part in the sign-in. Redirects are left unfollowed because the
        // authorization code is in the query of the Location header, which is then exchanged with
        // the same state string.
        QNetworkRequest authorize(account->authorizationURLWithState(QStringLiteral("bench")));
        authorize.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = manager.get(authorize);
        spinUntil([&] { return reply->isFinished(); });
        const QUrlQuery back(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
        std::atomic<bool> done{false};
        account->signInWithAuthorizationCode(back.queryItemValue(QStringLiteral("code")),
                                             QStringLiteral("bench"),
                                             [&](bool, const Platform::Error&) { done = true; });
        spinUntil([&] { return done.load(); });
    }
    const auto storage = KRVStorage::storageForAccount(account);
    for (auto _ : state) {
        QNetworkAccessManager manager;
        QFile source(file);
        source.open(QIODevice::ReadOnly);
        QNetworkRequest put(discard.url(QStringLiteral("/api/v1/files/bare.bin")));
        put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
        QElapsedTimer bare;
        bare.start();
        // The body is streamed from `source`, which must stay open until the reply finishes; the
        // wait below ensures it.
        QNetworkReply* sent = manager.put(put, &source);
        spinUntil([&] { return sent->isFinished(); });
        const double bareSeconds = double(bare.nsecsElapsed()) / 1e9;
        sent->deleteLater();

        // Read after the bare upload, so memory that one left resident is not charged to the
        // client. The peak is reset before the client starts, for the same reason.
        const qint64 before = statusBytes("VmRSS");
        resetPeak();
        QElapsedTimer ours;
        ours.start();
        const auto upload = storage->uploadFromFile(file, QStringLiteral("ours.bin"));
        std::atomic<bool> done{false};
        upload->setCompletionHandler([&](const QString&, const Platform::Error&) { done = true; });
        spinUntil([&] { return done.load(); });
        const double oursSeconds = double(ours.nsecsElapsed()) / 1e9;
        storage->finishTask(upload);
        state.counters["bare_MBps"] = kMegabytes / bareSeconds;
        state.counters["ours_MBps"] = kMegabytes / oursSeconds;
        // Both send the same bytes, so the inverse ratio of times is the ratio of throughputs: 0.4
        // s bare against 0.5 s gives 0.8. Higher is better here, unlike in the destinations case.
        state.counters["ratio"] = bareSeconds / oursSeconds;
        state.counters["rss_growth_MB"] = double(statusBytes("VmHWM") - before) / 1e6;
        // Is 1 only if the client took its file id from the discarding server's reply, so a failed
        // upload cannot pass for a fast one.
        state.counters["ok"] = upload->remoteFileID() == QLatin1String("discarded");
    }
}
BENCHMARK(BM_Upload200MB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
