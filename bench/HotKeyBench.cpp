// Global hot keys. Needs an X display and a window manager:
//   scripts/test-env --wm -- build/bench/HotKeyBench
// Target: from starting `xdotool key super+shift+s` to the hot key's handler at most 20 ms
// median, through Qt's own connection and native event filter as in the helper (with
// xdotool's own 12 ms key delay, and without it). Beside it: one X round trip
// (GetInputFocus) on the same connection, an XTEST press to the handler (our own part), the
// start of xdotool by itself, and the same xdotool run to a bare XGrabKey of another
// combination on a plain connection: xdotool's own share, under which no hot-key code can go.
#include "Platform/Desktop/Application.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/XConnection.h"
#include "bench/BenchPlatformApplication.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <vector>

namespace {

Platform::Application& application() {
    return benchPlatformApplication("HotKeyBench");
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

// The hot key the benchmarks press, registered for one run; counts how often it fired.
class BenchHotKey {
public:
    explicit BenchHotKey(benchmark::State& state) : m_state(state) {
        Platform::Error error;
        m_registered = Platform::Display::HotKeyCenter::shared().registerHotKey(
            QStringLiteral("bench"), {1, 4608}, [this] { ++m_fired; }, &error);
        if (!m_registered)
            state.SkipWithError(error.message.toStdString().c_str());
    }
    ~BenchHotKey() {
        if (m_registered)
            Platform::Display::HotKeyCenter::shared().unregisterHotKey(QStringLiteral("bench"));
    }
    BenchHotKey(const BenchHotKey&) = delete;
    BenchHotKey& operator=(const BenchHotKey&) = delete;

    bool registered() const { return m_registered; }

    // Runs `trigger`, then the event loop until the handler ran (at most 2 s), and takes the
    // time as the iteration's. False when the hot key did not fire.
    template <typename Trigger> bool timeUntilFired(Trigger trigger) {
        const int before = m_fired;
        QElapsedTimer timer;
        timer.start();
        trigger();
        while (m_fired == before && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        const qint64 elapsed = timer.nsecsElapsed();
        m_state.SetIterationTime(double(elapsed) / 1e9);
        m_samples.push_back(double(elapsed) / 1e6);
        return m_fired != before;
    }

    void reportLatencies() {
        if (m_samples.empty())
            return;
        std::sort(m_samples.begin(), m_samples.end());
        m_state.counters["median_ms"] = m_samples[m_samples.size() / 2];
        m_state.counters["p90_ms"] = m_samples[m_samples.size() * 9 / 10];
    }

private:
    benchmark::State& m_state;
    bool m_registered = false;
    int m_fired = 0;
    std::vector<double> m_samples;
};

void BM_XdotoolKeyToHandler(benchmark::State& state) {
    application();
    BenchHotKey hotKey(state);
    if (!hotKey.registered())
        return;
    for (auto _ : state) {
        QStringList arguments{QStringLiteral("key")};
        // xdotool sleeps its key delay (12 ms unless told) between the keys of a combination.
        if (state.range(0) >= 0)
            arguments << QStringLiteral("--delay") << QString::number(state.range(0));
        arguments << QStringLiteral("super+shift+s");
        QProcess xdotool;
        const bool fired =
            hotKey.timeUntilFired([&] { xdotool.start(QStringLiteral("xdotool"), arguments); });
        // The releases come after the press: the next run must not overlap them.
        xdotool.waitForFinished(2000);
        if (!fired) {
            state.SkipWithError("the hot key did not fire");
            break;
        }
    }
    hotKey.reportLatencies();
}
BENCHMARK(BM_XdotoolKeyToHandler)
    ->Arg(-1) // xdotool's own delay
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// The same xdotool run to a bare grab of another combination (Super+Shift+D) on a connection
// of its own, with no Qt and no hot-key code: what xdotool takes to start and deliver a
// combination's press by itself. The hot key's case above less this is our part of it.
void BM_XdotoolKeyToBareGrab(benchmark::State& state) {
    application();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        state.SkipWithError("no X display");
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // D on the evdev keymap, as the keys below.
    constexpr xcb_keycode_t kD = 40;
    constexpr uint16_t kModifiers = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, kModifiers, kD,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
        std::free(error);
        xcb_disconnect(c);
        state.SkipWithError("Super+Shift+D is grabbed by another client");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        QStringList arguments{QStringLiteral("key")};
        if (state.range(0) >= 0)
            arguments << QStringLiteral("--delay") << QString::number(state.range(0));
        arguments << QStringLiteral("super+shift+d");
        QProcess xdotool;
        QElapsedTimer timer;
        timer.start();
        xdotool.start(QStringLiteral("xdotool"), arguments);
        bool pressed = false;
        while (!pressed && timer.elapsed() < 2000) {
            xcb_generic_event_t* event = xcb_poll_for_event(c);
            if (!event) {
                pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
                ::poll(&wait, 1, 5);
                continue;
            }
            pressed = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(event);
        }
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(double(elapsed) / 1e9);
        samples.push_back(double(elapsed) / 1e6);
        xdotool.waitForFinished(2000);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        if (!pressed) {
            state.SkipWithError("the grab did not see the press");
            break;
        }
    }
    xcb_ungrab_key(c, kD, root, kModifiers);
    xcb_disconnect(c);
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    }
}
BENCHMARK(BM_XdotoolKeyToBareGrab)
    ->Arg(-1) // xdotool's own delay
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// Our own part: from the key press sent through XTEST on a second connection (as xdotool does,
// without its process start and its key delay) to the handler.
void BM_XTestPressToHandler(benchmark::State& state) {
    application();
    BenchHotKey hotKey(state);
    if (!hotKey.registered())
        return;
    xcb_connection_t* sender = xcb_connect(nullptr, nullptr);
    // Super_L, Shift_L and S on the evdev keymap.
    constexpr uint8_t kSuper = 133, kShiftKey = 50, kS = 39;
    auto send = [&](uint8_t type, uint8_t key) {
        xcb_test_fake_input(sender, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (auto _ : state) {
        send(XCB_KEY_PRESS, kSuper);
        send(XCB_KEY_PRESS, kShiftKey);
        std::free(xcb_get_input_focus_reply(sender, xcb_get_input_focus(sender), nullptr));
        const bool fired = hotKey.timeUntilFired([&] {
            send(XCB_KEY_PRESS, kS);
            xcb_flush(sender);
        });
        send(XCB_KEY_RELEASE, kS);
        send(XCB_KEY_RELEASE, kShiftKey);
        send(XCB_KEY_RELEASE, kSuper);
        std::free(xcb_get_input_focus_reply(sender, xcb_get_input_focus(sender), nullptr));
        // A press stamped with the same server millisecond as the key's release is how X
        // reports auto-repeat, and the hot key ignores it: the next round's press must come
        // in a later millisecond, as a person's always does.
        QThread::msleep(2);
        if (!fired) {
            state.SkipWithError("the hot key did not fire");
            break;
        }
    }
    xcb_disconnect(sender);
    hotKey.reportLatencies();
}
BENCHMARK(BM_XTestPressToHandler)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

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
