#include "Platform/Core/Format.h"
#include "Platform/Core/NotificationCenter.h"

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
