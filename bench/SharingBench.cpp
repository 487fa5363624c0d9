// Sharing, each beside a baseline of the same run:
// - the Share menu of 50 outputs whose type checks take 2 ms each, configured ten times in a
//   row: the main thread's largest event delay, beside that of an idle event loop (target
//   ≤ 16 ms);
// - the File output of a 5120 × 2880 capture: the sharing PNG written and shared to a folder,
//   beside that PNG's write and a plain copy of it, each alone (target ≤ 1.2 × their sum +
//   50 ms);
// - the FTP output uploading 200 MB to a local FTP server (pyftpdlib, in its own process),
//   beside `curl -T` of the same file to the same server (target ≥ 0.8 × its throughput;
//   resident growth ≤ 16 MB).
#include "Common/Sharing/OutputManager.h"
#include "Common/Sharing/SharingManager.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/App/MenuManager.h"
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"
#include "TestSupport/LocalFileServers.h"
#include "bench/BenchMemory.h"
#include "bench/BenchWidgetApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

// The largest delay of a 2 ms timer on the main thread while `work` runs until `done`.
double largestEventDelayMs(const std::function<void()>& work, const std::function<bool()>& done) {
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QElapsedTimer clock;
    // Time of the previous tick in nanoseconds. It starts at 0, so the first gap counts from the
    // start of the clock.
    qint64 last = 0;
    qint64 worst = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The delay is the gap between two ticks less the 2 ms interval: ticks at 2 ms and 9 ms
        // give 9 - 2 - 2 = 5 ms. An early tick gives a negative value, which never replaces the
        // worst.
        worst = std::max(worst, now - last - 2'000'000);
        last = now;
    });
    clock.start();
    probe.start();
    // Runs on the calling thread with the probe already started, so time that the work itself
    // blocks shows up in the next tick.
    work();
    // The condition is polled between short passes of the event loop, which deliver both the
    // probe's ticks and whatever the work has queued for this thread.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return double(worst) / 1e6;
}

// Stands in for the real list of outputs. One call sleeps 50 × 2 ms = 100 ms at least, so a call
// made on the main thread would appear as a delay of that order. Each title carries the path and
// the index, which lets the benchmark tell whose menu it is looking at; without a path the titles
// read "none #0" to "none #49".
QList<ShareMenuEntry> fiftySlowOutputs(const std::optional<QString>& path, bool, const QString&) {
    QList<ShareMenuEntry> menu;
    for (int n = 0; n < 50; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ShareMenuEntry entry;
        entry.kind = ShareMenuEntry::Kind::Output;
        entry.title = QStringLiteral("%1 #%2").arg(path.value_or(QStringLiteral("none"))).arg(n);
        entry.profileGuid = QStringLiteral("G%1").arg(n);
        menu << entry;
    }
    return menu;
}

void BM_ShareMenuOf50SlowOutputsMainThreadDelay(benchmark::State& state) {
    ensureWidgetApplication("SharingBench");
    QMenuBar bar;
    TestEditorWindow window;
    MenuManager manager(bar, window, fiftySlowOutputs);
    double worst = 0;
    for (auto _ : state) {
        // The last title of the tenth and last configuration, n = 9 with entry 49.
        const QString last = QStringLiteral("/captures/9.png #49");
        worst =
            std::max(worst, largestEventDelayMs(
                                [&] {
                                    // Ten requests back to back, without returning to the event
                                    // loop between them.
                                    for (int n = 0; n < 10; ++n)
                                        manager.configureForDocumentURL(
                                            QStringLiteral("/captures/%1.png").arg(n));
                                },
                                [&] {
                                    // Both tests are needed: the count alone would also accept the
                                    // full menu of an earlier path.
                                    const auto actions = manager.shareMenu()->actions();
                                    return actions.size() == 50 && actions.last()->text() == last;
                                }));
        // Puts the menu back to the titles without a path and waits for them. Otherwise the next
        // pass would find the final menu of this one still in place and end at once. The test for
        // an empty menu comes first because first() needs an action.
        manager.configureForEmptySelection();
        while (manager.shareMenu()->actions().isEmpty() ||
               manager.shareMenu()->actions().first()->text() != QStringLiteral("none #0"))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    state.counters["largest_delay_ms"] = worst;
}

void BM_BaselineIdleEventLoopDelay(benchmark::State& state) {
    ensureWidgetApplication("SharingBench");
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        // Idles for one second, about as long as ten of the slow lists take one after another (10
        // × 100 ms).
        worst =
            std::max(worst, largestEventDelayMs([] {}, [&] { return elapsed.elapsed() >= 1000; }));
    }
    state.counters["largest_delay_ms"] = worst;
}

// A capture of the size asked with detail a PNG cannot fold away.
QImage bigCapture() {
    QImage image(5120, 2880, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // RGB32 holds four bytes a pixel, so a row can be written directly as QRgb. The pixel at
        // (100, 200) gets red 900 & 255 = 132, green 100 ^ 200 = 172 and blue 312 & 255 = 56. The
        // largest product x * y is under 15 million and fits an int.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (x ^ y) & 0xff, (x * y / 64) & 0xff);
    }
    return image;
}

// Counts finished shares in place of announcing them. Success and failure both raise the counter,
// so a wait on it also ends when a share fails. The benchmark spins on the counter without
// processing events, so the change has to come from another thread, hence the atomic.
class CompletionSharingManager : public SharingManager {
public:
    using SharingManager::SharingManager;
    std::atomic_int ended{0};

protected:
    void announceCompletionMessage(const std::optional<QString>&, const QString&, const QString&,
                                   const KRVSharingCaptureInfoRef&) override {
        ++ended;
    }
    void announceFailureMessage(const QString&, const QString&, const QString&,
                                const KRVSharingProfileRef&) override {
        ++ended;
    }
};

// A folder output set up once in a temporary directory and used by the three file benchmarks. The
// target folder has to exist and be written into the profile before anything is shared.
struct FileShareFixture {
    FileShareFixture() {
        ensureWidgetApplication("SharingBench");
        OutputManager::Options options;
        options.groupFolder = root.filePath(QStringLiteral("group"));
        options.pluginsFolder = QStringLiteral(VISTREL_PLUGINS_DIR);
        outputs = std::make_unique<OutputManager>(options);
        sharing = std::make_unique<CompletionSharingManager>(*outputs);
        // Keeps the identifier of the new output; the profile is looked up by it here and the
        // share is addressed to it later.
        output = outputs->addOutputWithName(QStringLiteral("Folder"),
                                            QStringLiteral("com.korvane.shareplugin.FileSystem"));
        auto profile = outputs->profileManager().profileForGuid(output);
        QDir().mkpath(target());
        profile->settings.insert(QStringLiteral("folder"), target());
        // The changed folder setting is handed back to the profile manager first and saved after
        // that.
        outputs->profileManager().setProfile(*profile, profile->pluginIdentifier);
        outputs->profileManager().saveProfiles();
    }
    QString target() const { return root.filePath(QStringLiteral("target")); }
    QString png() const { return root.filePath(QStringLiteral("Capture.png")); }
    // Removes the files but keeps the folder, which the output's profile still names.
    void clearTarget() {
        for (const QString& name : QDir(target()).entryList(QDir::Files))
            QFile::remove(QDir(target()).filePath(name));
    }
    QTemporaryDir root;
    QImage capture = bigCapture();
    // Declared before the sharing manager, which is built on a reference to it, so it would also
    // be destroyed after it.
    std::unique_ptr<OutputManager> outputs;
    std::unique_ptr<CompletionSharingManager> sharing;
    QString output;
};

FileShareFixture& fileShares() {
    // Made on first use and never deleted, so no destructor of it runs while the process exits.
    static auto* made = new FileShareFixture;
    return *made;
}

void BM_FileShareOf5120x2880Capture(benchmark::State& state) {
    FileShareFixture& f = fileShares();
    for (auto _ : state) {
        Platform::ImageCodecs::writeFile(f.png(), Platform::Bitmap(f.capture),
                                         Platform::BitmapFileType::PNG);
        // Read before the share starts, so that a share ending very quickly is still noticed.
        const int before = f.sharing->ended;
        // The source's size tells when the copy is complete: a missing file reports size 0 and a
        // partly written one a smaller size, so the wait goes on. A raised end counter stops it
        // too, as after a failure.
        const qint64 size = QFileInfo(f.png()).size();
        const QString written = QDir(f.target()).filePath(QStringLiteral("Capture.png"));
        f.sharing->shareToShareGuid(f.output, f.png());
        // Timed to the file written in the folder; the history record follows it.
        while (QFileInfo(written).size() != size && f.sharing->ended == before)
            std::this_thread::yield();
        state.PauseTiming();
        // Outside the clock, the share is first allowed to end and the manager to become idle.
        // Cleaning up sooner could remove files that the share is still using.
        while (f.sharing->ended == before)
            std::this_thread::yield();
        while (f.sharing->isSharing())
            std::this_thread::yield();
        // Expects exactly one file, which holds only because every pass, and the plain copy
        // benchmark too, empties the folder behind it.
        if (QDir(f.target()).entryList(QDir::Files).size() != 1)
            state.SkipWithError("the share wrote no file");
        f.clearTarget();
        QFile::remove(f.png());
        state.ResumeTiming();
    }
}

void BM_BaselineSharingPngWrite(benchmark::State& state) {
    FileShareFixture& f = fileShares();
    for (auto _ : state) {
        // The same write that opens the timed part of the share benchmark, so the two times can be
        // compared directly.
        Platform::ImageCodecs::writeFile(f.png(), Platform::Bitmap(f.capture),
                                         Platform::BitmapFileType::PNG);
        state.PauseTiming();
        QFile::remove(f.png());
        state.ResumeTiming();
    }
}

void BM_BaselinePlainCopyOfThePng(benchmark::State& state) {
    FileShareFixture& f = fileShares();
    // Written once before the loop, so only the copy is timed.
    Platform::ImageCodecs::writeFile(f.png(), Platform::Bitmap(f.capture),
                                     Platform::BitmapFileType::PNG);
    const QString copy = QDir(f.target()).filePath(QStringLiteral("copy.png"));
    for (auto _ : state) {
        QFile::copy(f.png(), copy);
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file, so without this removal the next pass
        // would copy nothing.
        QFile::remove(copy);
        state.ResumeTiming();
    }
    state.counters["png_MB"] = double(QFileInfo(f.png()).size()) / double(1 << 20);
    QFile::remove(f.png());
}

constexpr qint64 kUploadBytes = 200ll << 20;

// The server and the file to upload, shared by the upload benchmark and its curl baseline so that
// both send the same bytes to the same place.
struct FtpFixture {
    FtpFixture() {
        ensureWidgetApplication("SharingBench");
        // The server is given this folder as its root, so it is made first.
        QDir().mkpath(serverRoot());
        server = std::make_unique<TestSupport::LocalFtpServer>(
            serverRoot(), QStringLiteral("bench"), QStringLiteral("bench"));
        QFile out(file());
        out.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        // Fills the block with a fixed pattern instead of zeros: byte 2 is 262 & 255 = 6. The
        // pattern repeats every 256 bytes.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) & 0xff);
        // The block of 1 MiB divides the total evenly, so exactly 200 writes give the full size.
        // The file is closed at the end of the constructor, before an upload can read it.
        for (qint64 written = 0; written < kUploadBytes; written += block.size())
            out.write(block);
        plugins.loadAllBundles();
    }
    QString serverRoot() const { return root.filePath(QStringLiteral("server")); }
    QString file() const { return root.filePath(QStringLiteral("Upload.bin")); }
    void clearServer() {
        for (const QString& name : QDir(serverRoot()).entryList(QDir::Files))
            QFile::remove(QDir(serverRoot()).filePath(name));
    }
    QTemporaryDir root;
    std::unique_ptr<TestSupport::LocalFtpServer> server;
    KRVSharingPluginManager plugins{QStringLiteral(VISTREL_PLUGINS_DIR)};
};

FtpFixture& ftp() {
    static auto* made = new FtpFixture;
    return *made;
}

// Records only how a share ended. A cancelled share leaves ok false and the reason empty, so the
// benchmark treats it as not successful.
class QuietDelegate : public KRVSharingProgressDelegate {
public:
    bool shareUpdateProgress(float, const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                             qint64, qint64) override {
        return true;
    }
    void shareCompletedSuccessfully(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                                    const std::optional<QString>&) override {
        ok = true;
    }
    void shareFailed(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                     const KRVSharingError& e) override {
        reason = e.failureReason;
    }
    void shareCancelled(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&) override {}
    bool ok = false;
    QString reason;
};

void BM_FtpUploadOf200MB(benchmark::State& state) {
    FtpFixture& f = ftp();
    if (!f.server->started()) {
        state.SkipWithError("the local FTP server did not start");
        return;
    }
    // The user name and password match those the server was started with. The password goes into a
    // map of its own, apart from the plain settings.
    auto profile = std::make_shared<KRVSharingProfile>(
        KRVSharingProfile{QStringLiteral("B"),
                          QStringLiteral("com.korvane.shareplugin.FTP"),
                          {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("port"), f.server->port()},
                           {QStringLiteral("user"), QStringLiteral("bench")}},
                          {{QStringLiteral("password"), QStringLiteral("bench")}}});
    qint64 growth = 0;
    for (auto _ : state) {
        auto info = std::make_shared<KRVSharingCaptureInfo>();
        info->fileURL = f.file();
        info->title = QStringLiteral("Upload");
        // New for every pass, so the success of an earlier upload cannot hide a failure.
        QuietDelegate delegate;
        const qint64 before = statusBytes("VmRSS");
        resetPeak();
        // The result is read from the delegate right after this call, so the upload has to be
        // finished when it returns.
        f.plugins.shareHandlerForIdentifier(QStringLiteral("com.korvane.shareplugin.FTP"))
            ->shareCapture(info, &delegate, profile);
        // Peak memory above the level before the upload. Holding the whole file in memory would
        // show here as roughly 200 MB.
        growth = std::max(growth, statusBytes("VmHWM") - before);
        if (!delegate.ok)
            state.SkipWithError(delegate.reason.toUtf8().constData());
        state.PauseTiming();
        f.clearServer();
        state.ResumeTiming();
    }
    // Gives the throughput that is compared with curl's; both benchmarks count the same bytes per
    // pass.
    state.SetBytesProcessed(state.iterations() * kUploadBytes);
    state.counters["peak_growth_MB"] = double(growth) / double(1 << 20);
}

void BM_BaselineCurlUploadOf200MB(benchmark::State& state) {
    FtpFixture& f = ftp();
    if (!f.server->started()) {
        state.SkipWithError("the local FTP server did not start");
        return;
    }
    for (auto _ : state) {
        QProcess curl;
        // Option -sS hides the progress meter but keeps error messages. Starting the process is
        // part of the measured time.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-T"), f.file(), QStringLiteral("--user"),
                    QStringLiteral("bench:bench"),
                    QStringLiteral("ftp://127.0.0.1:%1/Upload.bin").arg(f.server->port())});
        // Waits up to ten minutes in place of the default 30 seconds.
        curl.waitForFinished(600000);
        if (curl.exitCode() != 0)
            state.SkipWithError("curl failed");
        state.PauseTiming();
        f.clearServer();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kUploadBytes);
}

} // namespace

// The iteration counts are fixed because a single pass is long; this one spends at least a second
// in the slow lists if all ten are built.
BENCHMARK(BM_ShareMenuOf50SlowOutputsMainThreadDelay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineIdleEventLoopDelay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileShareOf5120x2880Capture)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineSharingPngWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselinePlainCopyOfThePng)->Unit(benchmark::kMillisecond)->Iterations(5);
// Wall-clock time, since an upload mostly waits for the server and curl works in a process of its
// own; the main thread's CPU time would make both throughputs meaningless.
BENCHMARK(BM_FtpUploadOf200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BaselineCurlUploadOf200MB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
