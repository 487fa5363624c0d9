// The webcam window's cost while it shows a camera: fake 1080p frames at 30 a second reach it
// on the camera's thread. Target: at most 10 % of one core beside the bare frame source (the
// same frames with nobody listening), because only the kept frame is converted. For scale, a
// listener that converts every frame (as the window would if it turned each one into an image
// and threw it away) is measured too.
//
//   build/bench/WebcamBench
#include "BenchWidgetApplication.h"
#include "VistrelCapHelper/CameraCaptureWindowController.h"
#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFramesPerSecond = 30;
constexpr int kFrames = 90;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::atomic<int> g_conversions{0};

// A frame in the camera's buffer, BGRA.
class BufferFrame final : public WebcamFrame {
public:
    explicit BufferFrame(const uchar* pixels) : m_pixels(pixels) {}
    QImage toImage() const override {
        ++g_conversions;
        return QImage(m_pixels, kWidth, kHeight, kWidth * 4, QImage::Format_ARGB32_Premultiplied)
            .copy();
    }

private:
    const uchar* m_pixels;
};

// Fills a buffer per frame as a camera driver would, paced at 30 frames a second, and hands
// each to the handler on its own thread.
class PacedSource final : public WebcamFrameSource {
public:
    PacedSource() : m_buffers(3, std::vector<uchar>(size_t(kWidth) * kHeight * 4)) {}
    QList<CaptureDevice> videoDevices() const override { return {{"bench", "Bench Camera"}}; }
    bool selectDevice(const std::optional<QString>&) override { return true; }
    bool prepareOutput() override { return true; }
    QWidget* makePreview(QWidget*) override { return nullptr; }
    void startRunning() override {}
    void stopRunning() override {}
    bool isRunning() const override { return false; }
    void setFrameHandler(FrameHandler handler) override {
        std::lock_guard lock(m_lock);
        m_handler = std::move(handler);
    }
    Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }

    void run(int frames) {
        std::thread camera([&] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) {
                std::vector<uchar>& buffer = m_buffers[size_t(i) % m_buffers.size()];
                std::memset(buffer.data(), i & 0xff, buffer.size());
                {
                    std::lock_guard lock(m_lock);
                    if (m_handler)
                        m_handler(BufferFrame(buffer.data()));
                }
                next += std::chrono::microseconds(1000000 / kFramesPerSecond);
                std::this_thread::sleep_until(next);
            }
        });
        camera.join();
    }

private:
    std::vector<std::vector<uchar>> m_buffers;
    std::mutex m_lock;
    FrameHandler m_handler;
};

void report(benchmark::State& state, double cpu, double wall, int conversions) {
    state.counters["core_percent"] = 100.0 * cpu / wall;
    state.counters["conversions"] = conversions;
}

template <typename Arrange> void measure(benchmark::State& state, Arrange arrange) {
    ensureWidgetApplication("WebcamBench");
    for (auto _ : state) {
        PacedSource source;
        g_conversions = 0;
        [[maybe_unused]] auto keep = arrange(source);
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        source.run(kFrames);
        const double cpu = processCpuSeconds() - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        QCoreApplication::processEvents();
        report(state, cpu, wall, g_conversions);
    }
}

void BM_BareFrameSource(benchmark::State& state) {
    measure(state, [](PacedSource&) { return 0; });
}

void BM_WebcamWindowShowingTheCamera(benchmark::State& state) {
    measure(state, [](PacedSource& source) {
        auto window = std::make_shared<CameraCaptureWindowController>(source);
        window->showWindow();
        return window;
    });
}

void BM_ConvertingEveryFrame(benchmark::State& state) {
    measure(state, [](PacedSource& source) {
        source.setFrameHandler([](const WebcamFrame& frame) {
            const QImage image = frame.toImage();
            benchmark::DoNotOptimize(image.constBits());
        });
        return 0;
    });
}

} // namespace

BENCHMARK(BM_BareFrameSource)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebcamWindowShowingTheCamera)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ConvertingEveryFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
