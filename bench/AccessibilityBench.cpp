// The scroll-area probe against a Qt program over the accessibility bus, beside a bare
// org.freedesktop.DBus.Peer.Ping round trip to the same program; and the probes whose wait
// passed 100 ms with the program running and stopped. Needs the test desktop with its
// accessibility bus:
//   scripts/test-env --wm --a11y -- build/bench/AccessibilityBench
#include "Libraries/KRVRegionSelection/AXUIHelper.h"
#include "Platform/Accessibility/AccessibilityProbe.h"
#include "Platform/Accessibility/AtspiAccessibilityService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace Platform::Accessibility;
using namespace std::chrono_literals;

namespace {

struct Target {
    std::unique_ptr<QProcess> process;
    QPoint point; // inside the scroll area
    Element area;
};

Target* target() {
    static Target* shared = [] {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        auto* t = new Target;
        t->process = std::make_unique<QProcess>();
        t->process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/PatternWindow"),
                          {QStringLiteral("--scroll"), QStringLiteral("--geometry"), QStringLiteral("300x400+100+100")});
        if (!t->process->waitForReadyRead(10000))
            return t;
        AtspiAccessibilityService& service = AtspiAccessibilityService::shared();
        AXUIHelper ax(service);
        // The client area is near where it was asked for; its lower half is the scroll area.
        t->point = QPoint(250, 400);
        for (int i = 0; i < 200 && !t->area; ++i) {
            t->area = ax.getCurrentScrollableUIElementForWindowInfo(
                nullptr, ax.copyElementAtPoint(t->point, t->process->processId()));
            if (!t->area)
                QThread::msleep(25);
        }
        return t;
    }();
    return shared;
}

Element probeOnce(const AXUIHelper& ax, qint64 pid, QPoint point, const std::function<bool()>& cancelled) {
    const Element hover = ax.copyElementAtPoint(point, pid);
    Element area = ax.getCurrentScrollableUIElementForWindowInfo(nullptr, hover, cancelled);
    if (area && !cancelled())
        ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, area);
    return area;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_ScrollAreaProbe(benchmark::State& state) {
    Target* t = target();
    if (!t->area) {
        state.SkipWithError("no scroll area found: run under scripts/test-env --wm --a11y");
        return;
    }
    AtspiAccessibilityService& service = AtspiAccessibilityService::shared();
    AXUIHelper ax(service);
    AccessibilityProbe probe(service);
    const qint64 pid = t->process->processId();
    std::vector<double> ms;
    int over100 = 0;
    for (auto _ : state) {
        const auto outcome = probe.run([&](const auto& cancelled) { return probeOnce(ax, pid, t->point, cancelled); });
        ms.push_back(double(std::chrono::duration_cast<std::chrono::microseconds>(outcome.waited).count()) / 1000.0);
        over100 += outcome.waited > 100ms;
    }
    report(state, ms);
    state.counters["polls_over_100ms"] = over100;
}
BENCHMARK(BM_ScrollAreaProbe)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PingBaseline(benchmark::State& state) {
    Target* t = target();
    if (!t->area) {
        state.SkipWithError("no scroll area found: run under scripts/test-env --wm --a11y");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state)
        ms.push_back(double(AtspiAccessibilityService::shared().ping(t->area).count()) / 1000.0);
    report(state, ms);
}
BENCHMARK(BM_PingBaseline)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ScrollAreaProbeProgramStopped(benchmark::State& state) {
    Target* t = target();
    if (!t->area) {
        state.SkipWithError("no scroll area found: run under scripts/test-env --wm --a11y");
        return;
    }
    AtspiAccessibilityService& service = AtspiAccessibilityService::shared();
    AXUIHelper ax(service);
    AccessibilityProbe probe(service);
    const qint64 pid = t->process->processId();
    ::kill(pid_t(pid), SIGSTOP);
    std::vector<double> ms;
    int over100 = 0;
    for (auto _ : state) {
        const auto outcome = probe.run([&](const auto& cancelled) { return probeOnce(ax, pid, t->point, cancelled); });
        ms.push_back(double(std::chrono::duration_cast<std::chrono::microseconds>(outcome.waited).count()) / 1000.0);
        over100 += outcome.waited > 100ms;
    }
    ::kill(pid_t(pid), SIGCONT);
    report(state, ms);
    state.counters["polls_over_100ms"] = over100;
}
BENCHMARK(BM_ScrollAreaProbeProgramStopped)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
