// The uploader service's client, each beside a baseline of the same run, against the fake
// service on a private bus the benchmark starts (standing for the system bus):
// - 1,000 `clientVersion` calls through `UploaderProxy`, beside 1,000 calls of the same
//   method through a bare QDBusInterface (target ≤ 2 ×); both from a worker, as the proxy's
//   waiting calls refuse the main thread;
// - the main thread's largest event delay while a set-up runs an install that takes 3 s
//   (target ≤ 16 ms), beside the same measure with nothing running.
#include "Libraries/DrovelUploader/UploaderConnectionXPC.h"
#include "Libraries/DrovelUploader/UploaderProxy.h"
#include "Libraries/DrovelUploader/tests/FakeDrovelUploaderProcess.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderInstaller.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderStatusWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

// A private bus (the test desktop's configuration: none of the machine's services start on it),
// the fake service on it, and a GUI application for the status window.
struct Bus {
    Bus() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=" TEST_SESSION_BUS_CONFIG),
                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        daemon.waitForReadyRead(30000);
        const QByteArray address = daemon.readLine().trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        fake = std::make_unique<FakeDrovelUploaderProcess::Fake>(
            QStringList{QStringLiteral("--client-version"), QStringLiteral("2.1.1")});
    }
    ~Bus() {
        fake.reset();
        daemon.terminate();
        daemon.waitForFinished(10000);
    }
    QProcess daemon;
    QApplication* application = nullptr;
    std::unique_ptr<FakeDrovelUploaderProcess::Fake> fake;
};

Bus& bus() {
    static Bus shared;
    return shared;
}

void BM_ClientVersionBareInterface(benchmark::State& state) {
    bus();
    std::atomic<int> answered{0};
    for (auto _ : state) {
        std::thread worker([&] {
            QDBusInterface uploader(QString::fromLatin1(UploaderConnectionXPC::kServiceName),
                                    QString::fromLatin1(UploaderConnectionXPC::kObjectPath),
                                    QString::fromLatin1(UploaderConnectionXPC::kInterface),
                                    QDBusConnection::systemBus());
            for (int i = 0; i < 1000; ++i) {
                const QDBusReply<QString> reply = uploader.call(QStringLiteral("clientVersion"));
                answered += reply.isValid() && reply.value() == QLatin1String("2.1.1");
            }
        });
        worker.join();
    }
    if (answered != 1000 * int(state.iterations()))
        state.SkipWithError("the fake service did not answer every call");
}
BENCHMARK(BM_ClientVersionBareInterface)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_ClientVersionProxy(benchmark::State& state) {
    bus();
    std::atomic<int> answered{0};
    for (auto _ : state) {
        std::thread worker([&] {
            for (int i = 0; i < 1000; ++i)
                answered += UploaderProxy::sharedProxy().clientVersion() == QStringLiteral("2.1.1");
        });
        worker.join();
    }
    if (answered != 1000 * int(state.iterations()))
        state.SkipWithError("the fake service did not answer every call");
}
BENCHMARK(BM_ClientVersionProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The largest gap between 1-ms timer ticks on the main thread over `span`, in ms.
double largestEventDelay(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 largest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        largest = std::max(largest, now - last);
        last = now;
    });
    tick.start(1);
    while (clock.elapsed() < span.count())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(largest) / 1e6;
}

void BM_MainThreadDelayIdle(benchmark::State& state) {
    bus();
    double delay = 0;
    for (auto _ : state)
        delay = largestEventDelay(std::chrono::milliseconds(3200));
    state.counters["largest_delay_ms"] = delay;
}
BENCHMARK(BM_MainThreadDelayIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MainThreadDelayDuringInstall(benchmark::State& state) {
    bus();
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("Uploader")));
    QFile sums(folder.filePath(QStringLiteral("Uploader/SHA256SUMS")));
    sums.open(QIODevice::WriteOnly);
    sums.close();
    // An install that takes 3 s and then fails, as a slow administrator prompt would.
    UploaderInstaller::setInstallation(
        {{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 3; exit 1")},
         QStringLiteral("/bin/true"),
         folder.filePath(QStringLiteral("Uploader"))});
    double delay = 0;
    for (auto _ : state) {
        UploaderInstaller::setUpUploader();
        delay = largestEventDelay(std::chrono::milliseconds(3200));
    }
    state.counters["largest_delay_ms"] = delay;
    if (UploaderStatusWindow* window = UploaderStatusWindow::existingStatusWindow())
        window->closeWindow();
    UploaderInstaller::setInstallation({});
}
BENCHMARK(BM_MainThreadDelayDuringInstall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
