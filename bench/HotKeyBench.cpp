// Global hot keys. Needs an X display and a window manager:
//   scripts/test-env --wm -- build/bench/HotKeyBench
// Target: from starting `xdotool key super+shift+s` to the hot key's handler at most 20 ms
// median (with xdotool's own 12 ms key delay, and without it), through Qt's own connection and native event filter as in the helper; beside it,
// one X round trip (GetInputFocus) on the same connection.
#include "Platform/Desktop/Application.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/XConnection.h"

#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

Platform::Application& application() {
    static int argc = 1;
    static char name[] = "HotKeyBench";
    static char* argv[] = {name, nullptr};
    static auto* app = [] {
        Platform::Application::prepareProcess();
        return new Platform::Application(argc, argv);
    }();
    return *app;
}

void BM_GetInputFocusRoundTrip(benchmark::State& state) {
    application();
    const auto connection = Platform::Display::XConnection::forProcess();
    if (!connection || !connection->isQtConnection()) {
        state.SkipWithError("no X display on Qt's connection");
        return;
    }
    xcb_connection_t* c = connection->connection();
    for (auto _ : state)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
BENCHMARK(BM_GetInputFocusRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_XdotoolKeyToHandler(benchmark::State& state) {
    application();
    auto& center = Platform::Display::HotKeyCenter::shared();
    int fired = 0;
    Platform::Error error;
    if (!center.registerHotKey(QStringLiteral("bench"), {1, 4608}, [&] { ++fired; }, &error)) {
        state.SkipWithError(error.message.toStdString().c_str());
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const int before = fired;
        QElapsedTimer timer;
        timer.start();
        QStringList arguments{QStringLiteral("key")};
        // xdotool sleeps its key delay (12 ms unless told) between the keys of a combination.
        if (state.range(0) >= 0)
            arguments << QStringLiteral("--delay") << QString::number(state.range(0));
        arguments << QStringLiteral("super+shift+s");
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        while (fired == before && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(double(elapsed) / 1e9);
        samples.push_back(double(elapsed) / 1e6);
        // The releases come after the press: the next run must not overlap them.
        xdotool.waitForFinished(2000);
        if (fired == before) {
            state.SkipWithError("the hot key did not fire");
            break;
        }
    }
    center.unregisterHotKey(QStringLiteral("bench"));
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
}
BENCHMARK(BM_XdotoolKeyToHandler)
    ->Arg(-1) // xdotool's own delay
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// What starting xdotool costs by itself: a run that sends nothing and only asks the server.
void BM_XdotoolStartAndRoundTrip(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
        process.waitForFinished(2000);
    }
}
BENCHMARK(BM_XdotoolStartAndRoundTrip)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
