// The display layer against the X server, each beside the plain xcb way of doing the same.
// Needs the test desktop of two 1440 x 1800 monitors:
//   scripts/test-env --monitors 1440x1800+0+0,1440x1800+1440+0 --wm -- build/bench/DisplayBench
#include "BenchMemory.h"

#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"

#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace Platform::Display;

namespace {

std::shared_ptr<XConnection> connection() {
    static std::shared_ptr<XConnection> shared = XConnection::open();
    return shared;
}

bool haveDisplay(benchmark::State& state) {
    if (connection())
        return true;
    state.SkipWithError("no X display: run under scripts/test-env --monitors ...");
    return false;
}

// Client windows for the window list: filled with a colour, mapped under the window manager.
std::vector<xcb_window_t> makeWindows(int count) {
    xcb_connection_t* c = connection()->connection();
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        const quint32 values[] = {0xff000000u | quint32(i * 0x070503)};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, connection()->root(), 40 * (i % 10),
                          50 * (i / 10), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c, w);
        windows.push_back(w);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return windows;
}

void destroyWindows(const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = connection()->connection();
    for (const xcb_window_t w : windows)
        xcb_destroy_window(c, w);
    xcb_flush(c);
}

// Lets the window manager take down the frames of destroyed windows before the next run.
void settle() {
    xcb_connection_t* c = connection()->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    usleep(200000);
}

} // namespace

// Target: a 2880 x 1800 grab in 10 ms or less (median).
static void GrabWholeScreen(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    XScreenGrabber grabber(connection());
    const QRect rect(0, 0, connection()->screenWidth(), connection()->screenHeight());
    for (auto _ : state) {
        QImage image = grabber.grab(rect);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["shm"] = grabber.usesSharedMemory();
}
BENCHMARK(GrabWholeScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Target: a grab's peak memory within 1.2 x W x H x 4 bytes, for a first grab (a fresh
// segment, argument 1) and for the GetImage path (argument 0).
static void GrabPeakMemory(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    const QRect rect(0, 0, connection()->screenWidth(), connection()->screenHeight());
    qint64 peak = 0;
    for (auto _ : state) {
        XScreenGrabber grabber(connection());
        grabber.setSharedMemoryAllowed(state.range(0) != 0);
        resetPeak();
        const qint64 before = statusBytes("VmRSS:");
        QImage image = grabber.grab(rect);
        benchmark::DoNotOptimize(image.constBits());
        peak = std::max(peak, statusBytes("VmHWM:") - before);
    }
    state.counters["peak_over_WxHx4"] = double(peak) / (double(rect.width()) * rect.height() * 4);
}
BENCHMARK(GrabPeakMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// A helper that prepares its grabber at start-up: the first capture is a warm one.
static void FirstGrabAfterPrepare(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    const QRect rect(0, 0, connection()->screenWidth(), connection()->screenHeight());
    for (auto _ : state) {
        state.PauseTiming();
        auto grabber = std::make_unique<XScreenGrabber>(connection());
        grabber->prepare(rect.size());
        state.ResumeTiming();
        QImage image = grabber->grab(rect);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        image = QImage();
        grabber.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstGrabAfterPrepare)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The baseline: one plain GetImage of the whole root.
static void GrabWholeScreenPlainGetImage(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    xcb_connection_t* c = connection()->connection();
    for (auto _ : state) {
        auto* reply =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection()->root(), 0,
                                              0, quint16(connection()->screenWidth()),
                                              quint16(connection()->screenHeight()), ~0u),
                                nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
    }
}
BENCHMARK(GrabWholeScreenPlainGetImage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Panoramic capture grabs 1200 x 800 over and over: 20 per second or more.
static void GrabPanoramicFrame(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    XScreenGrabber grabber(connection());
    for (auto _ : state) {
        QImage image = grabber.grab(QRect(100, 100, 1200, 800));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(GrabPanoramicFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Target: the list of 30 windows with their images in 60 ms or less.
static void WindowListWithImages(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    XWindowServer server(connection());
    server.startRedirection();
    const auto windows = makeWindows(30);
    for (auto _ : state) {
        const QList<WindowRecord> list = server.windowList();
        int images = 0;
        for (const WindowRecord& record : list)
            images += server.windowImage(record).hasImage();
        benchmark::DoNotOptimize(images);
        state.counters["windows"] = double(list.size());
    }
    destroyWindows(windows);
    settle();
}
BENCHMARK(WindowListWithImages)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The baseline: a QueryTree walk with one GetImage per mapped child of the root.
static void WindowListPlainQueryTree(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    xcb_connection_t* c = connection()->connection();
    const auto windows = makeWindows(30);
    for (auto _ : state) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, connection()->root()), nullptr);
        const xcb_window_t* children = xcb_query_tree_children(tree);
        int images = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable)
                continue;
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            if (!geometry)
                continue;
            auto* image =
                xcb_get_image_reply(c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, children[i], 0, 0,
                                                  geometry->width, geometry->height, ~0u),
                                    nullptr);
            images += image != nullptr;
            std::free(image);
            std::free(geometry);
        }
        std::free(tree);
        benchmark::DoNotOptimize(images);
    }
    destroyWindows(windows);
    settle();
}
BENCHMARK(WindowListPlainQueryTree)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Target: one 2560 x 1440 window image in 30 ms or less.
static void LargeWindowImage(benchmark::State& state) {
    if (!haveDisplay(state))
        return;
    XWindowServer server(connection());
    server.startRedirection();
    xcb_connection_t* c = connection()->connection();
    const xcb_window_t w = xcb_generate_id(c);
    const quint32 values[] = {0xff336699u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, connection()->root(), 0, 0, 2560, 1440, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(c, w);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    WindowRecord record;
    record.id = w;
    for (auto _ : state) {
        WindowImage image = server.windowImage(record);
        benchmark::DoNotOptimize(image.image.constBits());
    }
    xcb_destroy_window(c, w);
    xcb_flush(c);
}
BENCHMARK(LargeWindowImage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Target: the transparency test in 0.2 ms or less per window, sampling in place.
static void TransparencyTestLargeWindow(benchmark::State& state) {
    QImage image(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowInfo::isImageAllTransparent(image));
}
BENCHMARK(TransparencyTestLargeWindow)->Unit(benchmark::kMicrosecond);
