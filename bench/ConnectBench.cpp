// Mobile sharing's upload path: a 500 MB file sent over 127.0.0.1 to the server and stored
// by its file receiver (digest checked), beside writing the same bytes to a file in the same
// folder in pieces of the same size. Targets: ≥ 150 MB/s and ≥ 0.7 × the plain write; the
// server's resident growth ≤ 16 MB. And info requests while the resolver never answers: p99
// ≤ 20 ms, beside version requests.
#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"
#include "Libraries/KRVConnect/tests/ConnectTestSupport.h"
#include "TestSupport/HttpWireClient.h"
#include "TestSupport/MobileConnectClient.h"
#include "bench/BenchMemory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

constexpr qint64 kUploadBytes = 500LL * 1000 * 1000;
constexpr int kPiece = 256 * 1024;

QCoreApplication& application() {
    static int argc = 1;
    // QCoreApplication keeps references to argc and argv, so all three are static and outlive this
    // call. The name is a writable array because argv holds char pointers.
    static char name[] = "ConnectBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A paired server and phone in one process. Members are destroyed in reverse order, so the phone
// and the server go before the database, the upload folder and the storage they were built on.
struct Served {
    explicit Served(
        KRVConnectServer::Environment environment = ConnectTest::loopbackEnvironment()) {
        application();
        database = std::make_shared<KRVConnectServerDatabase>(storage.storage(),
                                                              Platform::Clock::system());
        // The port passed is 0, so clients ask listeningPort() for the real one.
        server = std::make_unique<KRVConnectServer>(0, QStringLiteral("vistrel"),
                                                    QStringLiteral("bench"), database,
                                                    std::move(environment));
        delegate = std::make_shared<ConnectTest::RecordingDelegate>();
        // Set before the factory receives the delegate. The upload loop empties this same folder
        // between rounds.
        delegate->folder = QDir(folder.path()).filePath(QStringLiteral("MobileUploads"));
        server->startWithError(nullptr);
        server->addReceiverFactory(std::make_shared<FileReceiverFactory>(delegate));
        // The phone reads its pairing from the code this server has just issued, so it is built
        // last.
        const auto code = server->newPairingCode();
        phone = std::make_unique<TestSupport::MobileConnectClient>(
            *TestSupport::MobileConnectClient::pairingFromCodeText(code->qrCodeString()));
    }
    ConnectTest::MemoryStorage storage;
    QTemporaryDir folder;
    std::shared_ptr<KRVConnectServerDatabase> database;
    std::unique_ptr<KRVConnectServer> server;
    std::shared_ptr<ConnectTest::RecordingDelegate> delegate;
    std::unique_ptr<TestSupport::MobileConnectClient> phone;
};

// The body: a repeated piece, its digest worked out once.
const QByteArray& piece() {
    static const QByteArray bytes = [] {
        QByteArray out(kPiece, '\0');
        // Only the low 8 bits are kept. i * 131 alone would repeat every 256 bytes; mixing in i >>
        // 7 stretches the period to 32768. For example, i = 128 gives 0x80 ^ 1 = 0x81.
        for (int i = 0; i < kPiece; ++i)
            out[i] = static_cast<char>((i * 131) ^ (i >> 7));
        return out;
    }();
    return bytes;
}

QByteArray bodyDigest() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Cuts the body exactly as the upload loop does: 1907 whole pieces, then a last one of 91392
    // bytes. A different cut-off would make the announced digest wrong.
    for (qint64 sent = 0; sent < kUploadBytes; sent += kPiece)
        hash.addData(QByteArrayView(piece()).first(
            static_cast<qsizetype>(std::min<qint64>(kPiece, kUploadBytes - sent))));
    return hash.result().toHex();
}

void BM_UploadOverLoopback(benchmark::State& state) {
    Served served;
    // Hashed before the timed loop, and before the memory baseline, so neither the hashing nor the
    // shared piece counts against the upload.
    const QByteArray digest = bodyDigest();
    const qint64 rssBefore = statusBytes("VmRSS");
    resetPeak();
    for (auto _ : state) {
        // The request is built with an empty body; length and digest are filled in by hand because
        // the 500 MB follow separately, piece by piece.
        auto request = served.phone->upload("movie.mp4", {});
        request.contentLength = kUploadBytes;
        request.contentDigest = std::optional<QByteArray>(digest);
        TestSupport::HttpWireClient client(served.server->listeningPort());
        client.send(served.phone->bytes(request));
        for (qint64 sent = 0; sent < kUploadBytes; sent += kPiece)
            client.send(piece().left(
                static_cast<qsizetype>(std::min<qint64>(kPiece, kUploadBytes - sent))));
        // The clock runs until the reply, so the rate covers the server's handling as well as the
        // sending.
        const auto reply = client.readReply(std::chrono::minutes(2));
        if (!reply || reply->status != 200)
            state.SkipWithError("the upload was not stored");
        // Untimed: events queued for this thread are handled, then the stored file is removed so
        // that uploads don't pile up on disk.
        state.PauseTiming();
        QCoreApplication::processEvents();
        for (const QString& name : QDir(served.delegate->folder).entryList(QDir::Files))
            QFile::remove(QDir(served.delegate->folder).filePath(name));
        state.ResumeTiming();
    }
    // kIsRate divides by elapsed time: three uploads in 6 s give 1500 / 6 = 250 MB/s.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(kUploadBytes) / 1e6 *
                                                    static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    // Client and server share the process, so this growth includes the client's share too.
    state.counters["peak growth MB"] = static_cast<double>(statusBytes("VmHWM") - rssBefore) / 1e6;
}
// Wall time is needed because this thread's CPU time would leave out its waits for the server.
BENCHMARK(BM_UploadOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainWriteSameFolder(benchmark::State& state) {
    QTemporaryDir folder;
    const QByteArray path =
        QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("plain.mp4")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (qint64 written = 0; written < kUploadBytes; written += kPiece) {
            // A short write counts as a failure. The fsync and close after the loop are timed as
            // well, unlike the unlink.
            const auto size = static_cast<size_t>(std::min<qint64>(kPiece, kUploadBytes - written));
            if (::write(fd, piece().constData(), size) != static_cast<ssize_t>(size))
                state.SkipWithError("write failed");
        }
        ::fsync(fd);
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.constData());
        state.ResumeTiming();
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(kUploadBytes) / 1e6 *
                                                    static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWriteSameFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A resolver that never answers (until the bench ends).
struct StuckResolver {
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::optional<QString> lookup() {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and lets a lookup that starts after release()
        // return at once.
        released.wait(lock, [&] { return done; });
        return std::nullopt;
    }
    void release() {
        std::lock_guard lock(mutex);
        done = true;
        released.notify_all();
    }
};

void requestLatencies(benchmark::State& state, const QByteArray& target, bool stuck) {
    auto resolver = std::make_shared<StuckResolver>();
    auto environment = ConnectTest::loopbackEnvironment();
    // Without stuck, the environment keeps its own lookup. The lambda shares ownership, so the
    // resolver lives as long as any copy of it.
    if (stuck)
        environment.reverseLookup = [resolver](const QString&) { return resolver->lookup(); };
    Served served(environment);
    std::vector<double> times;
    for (auto _ : state) {
        TestSupport::MobileConnectClient::Request request;
        request.target = target;
        request.sign = target != "/krv/version";
        // Each request gets a new client, made before the timer starts; building the request
        // bytes, signed or not, is timed.
        TestSupport::HttpWireClient client(served.server->listeningPort());
        QElapsedTimer timer;
        timer.start();
        client.send(served.phone->bytes(request));
        const auto reply = client.readReply(std::chrono::seconds(10));
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!reply || reply->status != 200)
            state.SkipWithError("no answer");
    }
    std::sort(times.begin(), times.end());
    // With 500 sorted samples the index is 499 * 0.99 = 494.01, cut to 494: the sixth slowest.
    state.counters["p99 ms"] =
        times.empty() ? 0
                      : times[static_cast<size_t>(static_cast<double>(times.size() - 1) * 0.99)];
    // Must come before served is destroyed on return, since a lookup still waiting would otherwise
    // never finish.
    resolver->release();
}

void BM_InfoWhileTheResolverNeverAnswers(benchmark::State& state) {
    requestLatencies(state, "/krv/v1/info", true);
}
BENCHMARK(BM_InfoWhileTheResolverNeverAnswers)->Iterations(500)->UseRealTime();

void BM_Version(benchmark::State& state) {
    requestLatencies(state, "/krv/version", false);
}
BENCHMARK(BM_Version)->Iterations(500)->UseRealTime();

} // namespace
