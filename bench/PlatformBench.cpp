#include "Platform/Core/Format.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

// A post reaches every observer on each pointer move of a drag, so it must stay cheap.
static void NotificationPostTenObservers(benchmark::State& state) {
    Platform::NotificationCenter center;
    std::vector<Platform::ObserverToken> tokens;
    int calls = 0;
    for (int i = 0; i < 10; ++i)
        tokens.push_back(center.addObserver(QStringLiteral("moved"), nullptr,
                                            [&](const Platform::Notification&) { ++calls; }));
    const QString name = QStringLiteral("moved");
    for (auto _ : state)
        center.post(name);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(NotificationPostTenObservers);

static void FormatMixed(benchmark::State& state) {
    const QString fmt = QStringLiteral("%@ is %d px wide at %.1f%%");
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::format(fmt, QStringLiteral("capture"), 2880, 66.7));
}
BENCHMARK(FormatMixed);

// The stores time their writes on the main loop, which needs an application.
static void ensureApplication() {
    static int argc = 1;
    static char name[] = "PlatformBench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Preferences are read on every redraw and pointer move; a read must stay under 1 µs.
static void UserDefaultsRead(benchmark::State& state) {
    ensureApplication();
    QTemporaryDir folder;
    Platform::UserDefaults defaults(folder.filePath(QStringLiteral("bench.plist")));
    QVariantMap registered;
    for (int i = 0; i < 50; ++i)
        registered.insert(QStringLiteral("registered%1").arg(i), i);
    defaults.registerDefaults(registered);
    for (int i = 0; i < 50; ++i)
        defaults.setInteger(i, QStringLiteral("stored%1").arg(i));
    defaults.synchronize();
    defaults.setBool(true, QStringLiteral("pending"));
    const QString keys[] = {QStringLiteral("pending"), QStringLiteral("stored17"),
                            QStringLiteral("registered33"), QStringLiteral("missing")};
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults.boolForKey(keys[k++ & 3]));
}
BENCHMARK(UserDefaultsRead);

// A change in one application must reach the other one's observers within 500 ms. Two stores
// on one file see each other exactly as the two processes do (lock, folder watch, re-read).
static void UserDefaultsSharedDelivery(benchmark::State& state) {
    ensureApplication();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Preferences/group.plist"));
    Platform::UserDefaults writer(path, Platform::UserDefaults::Sharing::AppGroup);
    Platform::UserDefaults reader(path, Platform::UserDefaults::Sharing::AppGroup);
    qint64 seen = -1;
    auto token = reader.addObserver(
        QStringLiteral("value"),
        [&](const Platform::UserDefaults::Change& change) { seen = change.newValue.toLongLong(); });
    qint64 next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        writer.setInteger(++next, QStringLiteral("value"));
        while (seen != next && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(UserDefaultsSharedDelivery)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
