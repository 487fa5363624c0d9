// The scroll-area probe against a Qt program over the accessibility bus, beside a bare
// org.freedesktop.DBus.Peer.Ping round trip to the same program; and the probes whose wait
// passed 100 ms with the program running and stopped. Needs the test desktop with its
// accessibility bus:
//   scripts/test-env --wm --a11y -- build/bench/AccessibilityBench
#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"
#include "Platform/Accessibility/AccessibilityProbe.h"
#include "Platform/Accessibility/AtspiAccessibilityService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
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
        t->process->start(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../tests/PatternWindow"),
                          {QStringLiteral("--scroll"), QStringLiteral("--geometry"),
                           QStringLiteral("300x400+100+100")});
        if (!t->process->waitForReadyRead(10000))
            return t;
        AtspiAccessibilityService& service = AtspiAccessibilityService::shared();
        AccessibilityQueries ax(service);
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

// The service with every lookup counted and timed by kind, to tell where a probe's time goes.
class CountingService final : public AccessibilityService {
public:
    explicit CountingService(AccessibilityService& inner) : m_inner(inner) {}
    struct Kind {
        std::atomic<int> calls{0};
        std::atomic<qint64> micros{0};
    };
    enum {
        AtPoint,
        Parent,
        Children,
        RoleOf,
        Name,
        States,
        Extents,
        Value,
        Url,
        AppName,
        Pid,
        Kinds
    };
    static const char* kindName(int k) {
        static const char* names[] = {"at_point", "parent",   "children", "role",
                                      "name",     "states",   "extents",  "value",
                                      "doc_url",  "app_name", "pid"};
        return names[k];
    }
    Kind kinds[Kinds];
    void reset() {
        for (Kind& k : kinds) {
            k.calls = 0;
            k.micros = 0;
        }
    }
    bool isAvailable() const override { return m_inner.isAvailable(); }
    Element elementAtPoint(qint64 pid, QPoint p) override {
        return timed(AtPoint, [&] { return m_inner.elementAtPoint(pid, p); });
    }
    Element parent(const Element& e) override {
        return timed(Parent, [&] { return m_inner.parent(e); });
    }
    std::vector<Element> children(const Element& e) override {
        return timed(Children, [&] { return m_inner.children(e); });
    }
    Role role(const Element& e) override {
        return timed(RoleOf, [&] { return m_inner.role(e); });
    }
    QString name(const Element& e) override {
        return timed(Name, [&] { return m_inner.name(e); });
    }
    std::uint32_t states(const Element& e) override {
        return timed(States, [&] { return m_inner.states(e); });
    }
    QRect extents(const Element& e) override {
        return timed(Extents, [&] { return m_inner.extents(e); });
    }
    std::optional<ValueRange> value(const Element& e) override {
        return timed(Value, [&] { return m_inner.value(e); });
    }
    QString documentUrl(const Element& e) override {
        return timed(Url, [&] { return m_inner.documentUrl(e); });
    }
    QString applicationName(const Element& e) override {
        return timed(AppName, [&] { return m_inner.applicationName(e); });
    }
    qint64 processId(const Element& e) override {
        return timed(Pid, [&] { return m_inner.processId(e); });
    }
    void post(std::function<void()> task) override { m_inner.post(std::move(task)); }

private:
    template <typename F> auto timed(int kind, F f) -> decltype(f()) {
        const auto start = std::chrono::steady_clock::now();
        auto result = f();
        kinds[kind].calls += 1;
        kinds[kind].micros += std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
        return result;
    }
    AccessibilityService& m_inner;
};

Element probeOnce(const AccessibilityQueries& ax, qint64 pid, QPoint point,
                  const std::function<bool()>& cancelled) {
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
    AccessibilityQueries ax(service);
    AccessibilityProbe probe(service);
    const qint64 pid = t->process->processId();
    std::vector<double> ms;
    int over100 = 0;
    for (auto _ : state) {
        const auto outcome = probe.run(
            [&](const auto& cancelled) { return probeOnce(ax, pid, t->point, cancelled); });
        ms.push_back(
            double(std::chrono::duration_cast<std::chrono::microseconds>(outcome.waited).count()) /
            1000.0);
        over100 += outcome.waited > 100ms;
    }
    report(state, ms);
    state.counters["polls_over_100ms"] = over100;
}
BENCHMARK(BM_ScrollAreaProbe)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same probe with its lookups counted: calls per probe and milliseconds per probe by kind.
void BM_ScrollAreaProbeLookups(benchmark::State& state) {
    Target* t = target();
    if (!t->area) {
        state.SkipWithError("no scroll area found: run under scripts/test-env --wm --a11y");
        return;
    }
    CountingService counting(AtspiAccessibilityService::shared());
    AccessibilityQueries ax(counting);
    AccessibilityProbe probe(counting);
    const qint64 pid = t->process->processId();
    int probes = 0;
    for (auto _ : state) {
        probe.run([&](const auto& cancelled) { return probeOnce(ax, pid, t->point, cancelled); });
        ++probes;
    }
    int total = 0;
    for (int k = 0; k < CountingService::Kinds; ++k) {
        const auto& kind = counting.kinds[k];
        total += kind.calls;
        if (kind.calls == 0)
            continue;
        state.counters[std::string(CountingService::kindName(k)) + "_calls"] =
            double(kind.calls) / probes;
        state.counters[std::string(CountingService::kindName(k)) + "_ms"] =
            double(kind.micros) / 1000.0 / probes;
    }
    state.counters["lookups_per_probe"] = double(total) / probes;
}
BENCHMARK(BM_ScrollAreaProbeLookups)->Iterations(50)->Unit(benchmark::kMillisecond);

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
    AccessibilityQueries ax(service);
    AccessibilityProbe probe(service);
    const qint64 pid = t->process->processId();
    ::kill(pid_t(pid), SIGSTOP);
    std::vector<double> ms;
    int over100 = 0;
    for (auto _ : state) {
        const auto outcome = probe.run(
            [&](const auto& cancelled) { return probeOnce(ax, pid, t->point, cancelled); });
        ms.push_back(
            double(std::chrono::duration_cast<std::chrono::microseconds>(outcome.waited).count()) /
            1000.0);
        over100 += outcome.waited > 100ms;
    }
    ::kill(pid_t(pid), SIGCONT);
    report(state, ms);
    state.counters["polls_over_100ms"] = over100;
}
BENCHMARK(BM_ScrollAreaProbeProgramStopped)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
