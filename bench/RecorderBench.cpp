// The recording engine against ffmpeg's own x11grab with the same preset and CRF, both over
// the same moving pattern in the same run: missed frames, CPU seconds, peak memory; at the
// recorder's own preset (veryfast) and at ultrafast, the preset the leanest recorders are
// compared at. The Wayland path (the screen-cast portal's PipeWire stream, here the recorder
// tests' portal with a PipeWire daemon of the run's own, streaming a moving block) beside the
// X11 grab at 1080p30 in the same run. And the audio path's peak-and-mute step beside a memcpy
// of the same buffer.
// Targets: no missed frame at 2880 x 1800 and 60 frames per second; at ultrafast, 1080p30 at
// most ~3 CPU seconds per 10 s; the Wayland path no dearer and missing no more than the X one.
//   scripts/test-env --monitors 2880x1800+0+0 --dbus --sound -- build/bench/RecorderBench
//   (RECORDER_BENCH_LONG=1 adds the 60-second memory run and the ten-minute stop time)
#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/ScreenRecorder.h"
#include "Platform/Display/PortalScreenCast.h"
#include "VistrelRecorder/VistrelRecorderBuilder.h"
#include "bench/BenchMemory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString benchDir() {
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath()
        .section(QLatin1Char('/'), 0, -2);
}

// The moving pattern over the whole area being recorded.
class Pattern {
public:
    Pattern(int width, int height) {
        m_process.start(QDir(benchDir()).filePath(QStringLiteral("../tests/PatternWindow")),
                        {QStringLiteral("--moving"), QStringLiteral("--geometry"),
                         QStringLiteral("%1x%2+0+0").arg(width).arg(height)});
        m_process.waitForStarted();
        m_process.waitForReadyRead(20000); // "window 0x…" once painted
    }
    ~Pattern() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// A Wayland desktop's screen-cast portal as the recorder's tests run it: a PipeWire daemon and
// its session manager in a runtime folder of their own, and the tests' portal streaming a
// moving block of the size asked on the run's session bus.
class ScreenCastDesktop {
public:
    ScreenCastDesktop(int width, int height) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"),
                           m_runtime.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_runtime.filePath(QStringLiteral("config")));
        start(m_pipeWire, QStringLiteral("pipewire"), {}, environment);
        if (!waitFor([&] {
                return QFileInfo::exists(m_runtime.filePath(QStringLiteral("pipewire-0")));
            }))
            return;
        start(m_sessionManager, QStringLiteral("wireplumber"), {}, environment);
        start(m_portal, QDir(benchDir()).filePath(QStringLiteral("../tests/ScreenCastTestPortal")),
              {QStringLiteral("--size"), QStringLiteral("%1x%2").arg(width).arg(height)},
              environment);
        m_ready = waitFor([] {
            return QDBusConnection::sessionBus().interface() &&
                   QDBusConnection::sessionBus().interface()->isServiceRegistered(
                       QStringLiteral("org.freedesktop.portal.Desktop"));
        });
    }
    ~ScreenCastDesktop() {
        for (QProcess* process : {&m_portal, &m_sessionManager, &m_pipeWire}) {
            process->terminate();
            process->waitForFinished(10000);
        }
    }
    std::shared_ptr<Platform::Display::ScreenCastSession> session(Platform::Error* error) {
        if (!m_ready) {
            *error = Platform::Error{QStringLiteral("bench"), 1,
                                     QStringLiteral("no PipeWire or portal (run with --dbus)")};
            return nullptr;
        }
        Platform::Display::PortalScreenCast portal;
        return portal.start({}, error);
    }

private:
    static void start(QProcess& process, const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForStarted();
    }
    template <typename Condition> static bool waitFor(Condition condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    QTemporaryDir m_runtime;
    QProcess m_pipeWire, m_sessionManager, m_portal;
    bool m_ready = false;
};

constexpr int kSeconds = 10;

// The presets the cases run at, by the fourth argument.
const char* presetOf(benchmark::State& state) {
    return state.range(3) == 0 ? "veryfast" : "ultrafast";
}

// One recording of `seconds` by the engine, its figures as the state's counters. With
// `flatness`, the resident size is read each second: its rise from the tenth second to the
// end tells whether memory stays flat over a long recording.
void record(benchmark::State& state, int width, int height, int fps, int seconds, bool flatness,
            const char* preset = "veryfast", bool screenCast = false) {
    std::optional<Pattern> pattern;
    std::optional<ScreenCastDesktop> desktop;
    std::shared_ptr<Platform::Display::ScreenCastSession> session;
    if (screenCast) {
        desktop.emplace(width, height);
        Platform::Error error;
        session = desktop->session(&error);
        if (!session) {
            state.SkipWithError(error.message.toUtf8().constData());
            return;
        }
    } else {
        pattern.emplace(width, height);
    }
    QTemporaryDir folder;
    for (auto _ : state) {
        KRVCapture::CaptureOptions options;
        options.regionWidth = width;
        options.regionHeight = height;
        options.frameRate = fps;
        options.cursorCaptureMode = 1;
        options.audioCaptureMode = 0;
        options.encoderPreset = preset;
        options.outputPath = folder.filePath(QStringLiteral("ours.mp4")).toStdString();
        options.tempFolderPath = folder.path().toStdString();
        options.screenCast = session;
        auto factory = std::make_shared<MP4CaptureHandlerFactory>(options);
        auto recorder = std::make_shared<KRVCapture::ScreenRecorder>();
        Platform::Error error;
        if (!KRVCapture::RecorderBuilder::build(recorder, options, factory, &error) ||
            !recorder->prepareRecording(&error)) {
            state.SkipWithError(error.message.toUtf8().constData());
            return;
        }
        resetPeak();
        const double cpu = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer wall;
        wall.start();
        recorder->startRecording();
        double residentAt10 = 0, residentMax = 0;
        int nextSample = 1;
        while (recorder->elapsedTime() < seconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (flatness && recorder->elapsedTime() >= nextSample) {
                const double resident = double(statusBytes("VmRSS")) / 1e6;
                if (nextSample == 10)
                    residentAt10 = resident;
                if (nextSample >= 10)
                    residentMax = std::max(residentMax, resident);
                ++nextSample;
            }
        }
        QElapsedTimer stop;
        stop.start();
        recorder->stopRecording(&error);
        state.SetIterationTime(double(wall.elapsed()) / 1000);
        const double frames = double(recorder->framesRecorded() + recorder->framesMissed());
        state.counters["missed"] = double(recorder->framesMissed());
        state.counters["missed_pct"] =
            frames > 0 ? 100.0 * double(recorder->framesMissed()) / frames : 0;
        state.counters["queue_full"] = double(recorder->framesDroppedAtQueue());
        state.counters["cpu_s"] = cpuSeconds(RUSAGE_SELF) - cpu;
        state.counters["peak_MB"] = double(statusBytes("VmHWM")) / 1e6;
        state.counters["stop_ms"] = double(stop.elapsed());
        if (flatness) {
            state.counters["rss_at_10s_MB"] = residentAt10;
            state.counters["rss_rise_after_10s_MB"] = residentMax - residentAt10;
        }
    }
}

void Ours(benchmark::State& state) {
    record(state, int(state.range(0)), int(state.range(1)), int(state.range(2)), kSeconds, false,
           presetOf(state));
    state.SetLabel(presetOf(state));
}

// Long runs at 1080p30, behind RECORDER_BENCH_LONG=1 (eleven minutes): memory over 60 s, and
// the stop time of a ten-minute recording (finishing and the rewrite with the index first).
void OursFlatOver60s(benchmark::State& state) {
    record(state, 1920, 1080, 30, 60, true);
}
void OursStopAfter10min(benchmark::State& state) {
    record(state, 1920, 1080, 30, 600, false);
}
const bool kLongRuns = [] {
    if (qEnvironmentVariableIntValue("RECORDER_BENCH_LONG") != 1)
        return false;
    benchmark::RegisterBenchmark("OursFlatOver60s", OursFlatOver60s)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("OursStopAfter10min", OursStopAfter10min)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    return true;
}();

void Baseline(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1)), fps = int(state.range(2));
    Pattern pattern(width, height);
    QTemporaryDir folder;
    for (auto _ : state) {
        const double cpu = cpuSeconds(RUSAGE_CHILDREN);
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer wall;
        wall.start();
        ffmpeg.start(QStringLiteral("/usr/bin/time"),
                     {QStringLiteral("-f"),
                      QStringLiteral("peak_kb %M"),
                      QStringLiteral("ffmpeg"),
                      QStringLiteral("-y"),
                      QStringLiteral("-f"),
                      QStringLiteral("x11grab"),
                      QStringLiteral("-framerate"),
                      QString::number(fps),
                      QStringLiteral("-video_size"),
                      QStringLiteral("%1x%2").arg(width).arg(height),
                      QStringLiteral("-draw_mouse"),
                      QStringLiteral("1"),
                      QStringLiteral("-i"),
                      QString::fromLocal8Bit(qgetenv("DISPLAY")),
                      QStringLiteral("-t"),
                      QString::number(kSeconds),
                      QStringLiteral("-c:v"),
                      QStringLiteral("libx264"),
                      QStringLiteral("-preset"),
                      QString::fromLatin1(presetOf(state)),
                      QStringLiteral("-crf"),
                      QStringLiteral("23"),
                      QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"),
                      folder.filePath(QStringLiteral("baseline.mp4"))});
        ffmpeg.waitForFinished(120000);
        state.SetIterationTime(double(wall.elapsed()) / 1000);
        const QString log = QString::fromLocal8Bit(ffmpeg.readAll());
        const auto last = [&](const QString& expression) {
            QRegularExpressionMatchIterator it = QRegularExpression(expression).globalMatch(log);
            double value = 0;
            while (it.hasNext())
                value = it.next().captured(1).toDouble();
            return value;
        };
        const double dup = last(QStringLiteral("dup=(\\d+)"));
        state.counters["missed"] = dup;
        state.counters["missed_pct"] = 100.0 * dup / (kSeconds * fps);
        state.counters["cpu_s"] = cpuSeconds(RUSAGE_CHILDREN) - cpu;
        state.counters["peak_MB"] = last(QStringLiteral("peak_kb (\\d+)")) * 1024 / 1e6;
    }
    state.SetLabel(presetOf(state));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const auto& size : {std::pair{1920, 1080}, std::pair{2880, 1800}})
        for (int fps : {30, 60})
            for (int preset : {0, 1})
                b->Args({size.first, size.second, fps, preset});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK(Ours)->Apply(Sizes);
BENCHMARK(Baseline)->Apply(Sizes);

// The same engine reading the screen-cast stream instead of grabbing the X root, beside
// Ours/1920/1080/30/0 of the same run.
void OursScreenCast(benchmark::State& state) {
    // The portal's calls wait in an event loop.
    static int argc = 1;
    static char name[] = "RecorderBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
    record(state, int(state.range(0)), int(state.range(1)), int(state.range(2)), kSeconds, false,
           presetOf(state), true);
    state.SetLabel(presetOf(state));
}
BENCHMARK(OursScreenCast)
    ->Args({1920, 1080, 30, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The audio path: one 10 ms buffer of the microphone, muted, through the handler's peak and
// the mixer, beside a memcpy of it.
void PeakAndMute(benchmark::State& state) {
    VistrelVideoCaptureHandler handler("/nonexistent/movie.mp4", "/tmp", QSize(64, 64), 0, 1.0f,
                                       VistrelVideoCaptureHandler::kMPEG4AACFormat);
    KRVCapture::AudioInput microphone("Microphone");
    const KRVCapture::AudioStreamDescription format{44100, 2, 8, 32, true};
    handler.addInput(&microphone, format);
    handler.setMute(true);
    std::vector<float> buffer(441 * 2, 0.5f);
    const long before = g_allocations.load();
    for (auto _ : state) {
        handler.audioEvent(&microphone, buffer.data(), buffer.size() * sizeof(float), format);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["allocations"] = double(g_allocations.load() - before);
}
BENCHMARK(PeakAndMute);

void MemcpyOfTheSameBuffer(benchmark::State& state) {
    std::vector<float> source(441 * 2, 0.5f), target(441 * 2);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(MemcpyOfTheSameBuffer);

} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
