// The video editor's player, offscreen, each picture painted at the view's size as the video
// view paints it:
//   20 s of 1080p30 playback: pictures shown more than one interval late, and the process's
//     CPU time beside `ffmpeg -re -i fixture -pix_fmt bgra -f null -` (decode and conversion
//     alone) in the same run;
//   100 exact seeks at random times in a 1080p file with a key frame every 60 pictures beside
//     decoding one whole group from its key frame;
//   a 60-step scrubber drag across a 60-s movie: each step's picture shown within 100 ms; and
//     the peak resident while a 2880 x 1800 movie plays;
//   how closely the sound and the pictures line up (needs the test's sound server);
//   the same 100 seeks through Qt's own QMediaPlayer, for the choice of player: its back end
//   is the one QT_MEDIA_BACKEND names (ffmpeg, gstreamer), reported as "backend_ffmpeg".
//   scripts/test-env --sound -- build/bench/VideoPlayerBench
#include "BenchWidgetApplication.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/Video/EditorVideoView.h"
#include "QuorbitEditor/Video/MoviePlayer.h"
#include "QuorbitEditor/Video/VideoController.h"
#include "bench/BenchMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

using namespace Platform::Media;

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void ensureApplication() {
    ensureOffscreenWidgetApplication("VideoPlayerBench");
}

// A coded movie made once per run; with `gop`, re-encoded with a key frame every `gop` pictures.
QString fixture(const QString& name, int frames, QSize size, int gop = 0) {
    ensureApplication();
    const QString movie = folder().filePath(name);
    if (QFileInfo::exists(movie))
        return movie;
    const QString made = gop ? folder().filePath("source-" + name) : movie;
    if (!MovieFixtures::writeCodedMovie(made, frames, 30, true, size))
        qFatal("the fixture could not be written");
    if (gop && !MovieFixtures::ffmpeg({"-i", made, "-c:v", "libx264", "-preset", "veryfast", "-g",
                                       QString::number(gop), "-keyint_min", QString::number(gop),
                                       "-sc_threshold", "0", "-c:a", "copy", movie}))
        qFatal("the fixture could not be re-encoded");
    return movie;
}

std::shared_ptr<const Composition> compositionOf(const QString& path) {
    const auto asset = Asset::open(path);
    if (!asset)
        qFatal("the fixture does not open");
    return std::make_shared<const Composition>(Composition::fromAsset(asset));
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until `done` holds or `timeoutMs` passes; false on the timeout. It
// waits in the loop (looking each millisecond), so that it costs the CPU figures nothing.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
        else if (timer.elapsed() > timeoutMs) {
            ok = false;
            loop.quit();
        }
    });
    look.start(1);
    loop.exec();
    return ok;
}

// The player with each new picture painted into a view-sized surface, fitted as the view
// fits it; with `atViewSize` the player is told that size, as the view tells it.
struct PaintedPlayer {
    PaintedPlayer(const QString& path, QSize view, bool atViewSize)
        : surface(view, QImage::Format_ARGB32_Premultiplied) {
        QObject::connect(&player, &MoviePlayer::frameChanged, [this] {
            const QImage& frame = player.currentFrame();
            const QSize fitted =
                frame.size().scaled(surface.size(), Qt::KeepAspectRatio).boundedTo(frame.size());
            QPainter painter(&surface);
            EditorVideoView::drawPicture(painter, QRect(QPoint(0, 0), fitted), frame);
            ++painted;
        });
        const auto composition = compositionOf(path);
        const QSize natural =
            composition->tracksWithMediaType(MediaType::Video).front()->sourceTrack()->naturalSize;
        if (atViewSize)
            player.setPictureSize(natural.scaled(view, Qt::KeepAspectRatio).boundedTo(natural));
        player.setComposition(composition);
        if (!runUntil(
                [this] {
                    return player.status() == MoviePlayer::Status::ReadyToPlay && painted > 0;
                },
                30000))
            qFatal("the player did not get ready");
    }
    MoviePlayer player;
    QImage surface;
    int painted = 0;
};

void BM_Playback1080p20s(benchmark::State& state) {
    const QString movie = fixture("playback.mp4", 600, QSize(1920, 1080));
    for (auto _ : state) {
        // The baseline: decoding and converting in real time, nothing shown.
        const double childrenBefore = childrenCpuSeconds();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-re", "-i",
                                                movie, "-pix_fmt", "bgra", "-f", "null", "-"});
        if (!ffmpeg.waitForFinished(120000))
            qFatal("ffmpeg did not finish");
        const double baseline = childrenCpuSeconds() - childrenBefore;

        PaintedPlayer painted(movie, {1280, 800}, state.range(0) != 0);
        const double cpuBefore = processCpuSeconds();
        painted.player.play();
        bool ended = false;
        QObject::connect(&painted.player, &MoviePlayer::didPlayToEnd, [&] { ended = true; });
        runUntil([&] { return ended; }, 60000);
        const double cpu = processCpuSeconds() - cpuBefore;
        const int shown = std::max(1, painted.player.shownFrameCount());
        state.counters["shown"] = shown;
        state.counters["late_pct"] = 100.0 * painted.player.lateFrameCount() / shown;
        state.counters["cpu_s"] = cpu;
        state.counters["ffmpeg_cpu_s"] = baseline;
        state.counters["cpu_ratio"] = cpu / std::max(1e-6, baseline);
    }
}
// Argument 1: decoded at the view's size.
BENCHMARK(BM_Playback1080p20s)->Unit(benchmark::kSecond)->Iterations(1)->Arg(0)->Arg(1);

void BM_ExactSeeksGop60(benchmark::State& state) {
    const QString movie = fixture("gop60.mp4", 600, QSize(1920, 1080), 60);
    for (auto _ : state) {
        // The baseline: one whole group decoded from its key frame (the median of five).
        const auto composition = compositionOf(movie);
        std::vector<double> gops;
        for (int run = 0; run < 5; ++run) {
            VideoTrackReader reader(*composition->tracksWithMediaType(MediaType::Video).front());
            QElapsedTimer timer;
            timer.start();
            reader.seek(MediaTime::make(120, 30));
            for (int frame = 0; frame < 60 && reader.next(); ++frame) {
            }
            gops.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(gops.begin(), gops.end());
        const double gop = gops[2];

        // A view as large as the movie: the pictures come at their own size, their codes read.
        PaintedPlayer painted(movie, {1920, 1200}, true);
        QRandomGenerator random(76);
        std::vector<double> seeks;
        int wrong = 0;
        for (int seek = 0; seek < 100; ++seek) {
            const int frame = int(random.bounded(600));
            const int before = painted.painted;
            QElapsedTimer timer;
            timer.start();
            painted.player.seek(MediaTime::make(frame, 30));
            if (!runUntil([&] { return painted.painted > before; }, 10000))
                qFatal("a seek showed nothing");
            seeks.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (MovieFixtures::decodeFrame(painted.player.currentFrame()) != frame)
                ++wrong;
        }
        std::sort(seeks.begin(), seeks.end());
        state.counters["seek_p95_ms"] = seeks[94];
        state.counters["seek_median_ms"] = seeks[49];
        state.counters["gop_decode_ms"] = gop;
        state.counters["p95_ratio"] = seeks[94] / gop;
        state.counters["wrong_pictures"] = wrong;
    }
}
BENCHMARK(BM_ExactSeeksGop60)->Unit(benchmark::kMillisecond)->Iterations(1);

// Qt's own player on the same file and the same seeks: how long until a picture comes after
// each setPosition (the middle of the frame asked for, as positions are in milliseconds)
// shows the frame asked for, and how often the first picture after it is another.
void BM_QtMediaPlayerSeeksGop60(benchmark::State& state) {
    const QString movie = fixture("gop60.mp4", 600, QSize(1920, 1080), 60);
    for (auto _ : state) {
        // Only when asked: Qt's GStreamer back end, its default, crashes where the GStreamer
        // plug-ins are missing, as on the test machines.
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) {
            state.SkipWithError(
                "set QT_MEDIA_BACKEND (ffmpeg, gstreamer) to measure Qt's own player");
            return;
        }
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        int arrived = 0;
        int code = -1;
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame& frame) {
            ++arrived;
            code = MovieFixtures::decodeFrame(frame.toImage());
        });
        QString failure;
        QObject::connect(&player, &QMediaPlayer::errorOccurred,
                         [&](QMediaPlayer::Error, const QString& text) {
                             failure = text.isEmpty() ? "error" : text;
                         });
        player.setSource(QUrl::fromLocalFile(movie));
        // A first picture: played until one comes, then paused.
        player.play();
        if (!runUntil([&] { return arrived > 0 || !failure.isEmpty(); }, 20000) ||
            !failure.isEmpty()) {
            state.SkipWithError(("QMediaPlayer plays nothing: " +
                                 (failure.isEmpty() ? QStringLiteral("no picture") : failure))
                                    .toStdString()
                                    .c_str());
            return;
        }
        player.pause();
        runUntil([&] { return player.playbackState() == QMediaPlayer::PausedState; }, 5000);
        // Seeks while paused; a back end that shows nothing for those is measured while playing.
        std::vector<double> seeks;
        int wrong = 0, firstWrong = 0, missing = 0;
        bool whilePlaying = false;
        for (int round = 0; round < 2 && seeks.empty(); ++round) {
            QRandomGenerator random(76);
            wrong = firstWrong = missing = 0;
            for (int seek = 0; seek < 100; ++seek) {
                const int frame = int(random.bounded(600));
                const int before = arrived;
                QElapsedTimer timer;
                timer.start();
                player.setPosition(qint64(frame) * 1000 / 30 + 16);
                if (!runUntil([&] { return arrived > before; }, 5000)) {
                    if (++missing == 3 && seeks.empty())
                        break;
                    continue;
                }
                if (code != frame)
                    ++firstWrong;
                // The time until the picture asked for shows; wrong when it does not within a
                // second.
                if (runUntil([&] { return code == frame; }, 1000))
                    seeks.push_back(double(timer.nsecsElapsed()) / 1e6);
                else
                    ++wrong;
            }
            if (seeks.empty()) {
                whilePlaying = true;
                player.play();
            }
        }
        std::sort(seeks.begin(), seeks.end());
        state.counters["backend_ffmpeg"] =
            qEnvironmentVariable("QT_MEDIA_BACKEND") == QLatin1String("ffmpeg");
        state.counters["while_playing"] = whilePlaying;
        state.counters["seek_p95_ms"] =
            seeks.empty() ? -1 : seeks[std::min<size_t>(seeks.size() - 1, seeks.size() * 95 / 100)];
        state.counters["seek_median_ms"] = seeks.empty() ? -1 : seeks[seeks.size() / 2];
        state.counters["right_pictures"] = double(seeks.size());
        state.counters["wrong_pictures"] = wrong;
        state.counters["first_picture_wrong"] = firstWrong;
        state.counters["no_picture"] = missing;
    }
}
BENCHMARK(BM_QtMediaPlayerSeeksGop60)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrubberDrag60Steps(benchmark::State& state) {
    const QString movie = fixture("sixty.mp4", 1800, QSize(1920, 1080));
    for (auto _ : state) {
        PaintedPlayer painted(movie, {1280, 800}, state.range(0) != 0);
        double worst = 0;
        // One step a frame of the display: the drag moves on whether or not the last picture came.
        for (int step = 0; step < 60; ++step) {
            const int before = painted.painted;
            QElapsedTimer timer;
            timer.start();
            painted.player.seek(MediaTime::make(step * 30 + 15, 30));
            runUntil([&] { return painted.painted > before; }, 10000);
            worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        }
        state.counters["worst_step_ms"] = worst;
    }
}
BENCHMARK(BM_ScrubberDrag60Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

void BM_PeakResidentPlaying2880x1800(benchmark::State& state) {
    const QString movie = fixture("retina.mp4", 150, QSize(2880, 1800));
    for (auto _ : state) {
        malloc_trim(0); // what the fixtures and the earlier runs left is not the player's
        resetPeak();
        const qint64 before = statusBytes("VmRSS");
        PaintedPlayer painted(movie, QSize(1440, 900), state.range(0) != 0);
        painted.player.play();
        bool ended = false;
        QObject::connect(&painted.player, &MoviePlayer::didPlayToEnd, [&] { ended = true; });
        runUntil([&] { return ended; }, 60000);
        state.counters["peak_resident_mb"] = double(statusBytes("VmHWM")) / (1 << 20);
        state.counters["resident_before_mb"] = double(before) / (1 << 20);
    }
}
BENCHMARK(BM_PeakResidentPlaying2880x1800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(0)
    ->Arg(1);

// What the sound server plays, read from its null sink's monitor on a thread of its own, each
// read stamped on the steady clock: the stream's samples and when each arrived.
class MonitorRecording {
public:
    static constexpr int kRate = 44100;
    MonitorRecording() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        // A short fragment: the null sink renders no further ahead than its monitor asks.
        const char* arguments[] = {
            "parec",        "-d",           "vistrel_out.monitor", "--raw", "--format=s16le",
            "--rate=44100", "--channels=1", "--latency-msec=5",    nullptr};
        if (posix_spawnp(&m_pid, "parec", &actions, nullptr, const_cast<char* const*>(arguments),
                         environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        m_fd = pipeEnds[0];
        m_reader = std::thread([this] {
            std::vector<qint16> chunk(4096);
            for (;;) {
                const ssize_t got = read(m_fd, chunk.data(), chunk.size() * sizeof(qint16));
                if (got <= 0)
                    break;
                const auto now = std::chrono::steady_clock::now();
                std::lock_guard lock(m_mutex);
                m_bytes.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(got));
                m_arrivals.push_back({now, m_bytes.size() / qsizetype(sizeof(qint16))});
            }
        });
    }
    ~MonitorRecording() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    bool started() const { return m_pid > 0; }
    qsizetype sampleCount() const {
        std::lock_guard lock(m_mutex);
        return m_bytes.size() / qsizetype(sizeof(qint16));
    }
    // Where each click starts (the first sound after a quarter second of quiet, loud within
    // 2 ms), on the
    // steady clock: the stream's start is the earliest any read allows (a read returns no
    // sooner than its last sample arrived), each sample 1/44100 s after the one before.
    std::vector<std::chrono::steady_clock::time_point> clickOnsets() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::chrono::steady_clock::time_point> onsets;
        if (m_arrivals.empty())
            return onsets;
        auto start = m_arrivals.front().first;
        for (const auto& [when, samples] : m_arrivals)
            start = std::min(start,
                             when - std::chrono::nanoseconds(qint64(samples) * 1000000000 / kRate));
        const auto* samples = reinterpret_cast<const qint16*>(m_bytes.constData());
        const qsizetype count = m_bytes.size() / qsizetype(sizeof(qint16));
        qsizetype quiet = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (std::abs(int(samples[i])) > 300 && quiet >= kRate / 4) {
                bool loud = false;
                for (qsizetype j = i; j < std::min(count, i + 100) && !loud; ++j)
                    loud = std::abs(int(samples[j])) > 6000;
                if (loud)
                    onsets.push_back(start +
                                     std::chrono::nanoseconds(qint64(i) * 1000000000 / kRate));
            }
            quiet = std::abs(int(samples[i])) > 300 ? 0 : quiet + 1;
        }
        return onsets;
    }

private:
    pid_t m_pid = 0;
    int m_fd = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    std::vector<std::pair<std::chrono::steady_clock::time_point, qsizetype>> m_arrivals;
};

// How closely sound and picture line up: a 10-s movie that flashes white for one picture and
// clicks (20 ms of 1 kHz) at the start of every second, played through the test's own sound
// server (`scripts/test-env --sound`). Each flash's hand-over to the view is set beside the
// click heard on the sink's monitor; positive offsets are pictures after their sound.
void BM_SoundAgainstPicture(benchmark::State& state) {
    ensureApplication();
    const QString movie = folder().filePath("flashes.mp4");
    if (!QFileInfo::exists(movie) &&
        !MovieFixtures::ffmpeg(
            {"-f", "lavfi", "-i",
             "color=c=black:s=320x240:r=30:d=10,drawbox=x=0:y=0:w=320:h=240:color=white:t=fill:"
             "enable='lt(mod(n,30),1)'",
             "-f", "lavfi", "-i",
             "aevalsrc='if(lt(mod(t,1),0.02),0.8*sin(2*PI*1000*t),0)':s=44100:d=10", "-c:v",
             "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
             movie}))
        qFatal("the flash movie could not be written");
    for (auto _ : state) {
        MonitorRecording monitor;
        if (!monitor.started()) {
            state.SkipWithError("no sound server (run under scripts/test-env --sound)");
            return;
        }
        MoviePlayer player;
        std::vector<std::chrono::steady_clock::time_point> flashes;
        bool white = false;
        QObject::connect(&player, &MoviePlayer::frameChanged, [&] {
            const QImage& frame = player.currentFrame();
            const bool nowWhite =
                !frame.isNull() && qGray(frame.pixel(frame.width() / 2, frame.height() / 2)) > 128;
            if (nowWhite && !white && player.isPlaying())
                flashes.push_back(std::chrono::steady_clock::now());
            white = nowWhite;
        });
        player.setComposition(compositionOf(movie));
        if (!runUntil([&] { return player.status() == MoviePlayer::Status::ReadyToPlay; }, 30000))
            qFatal("the player did not get ready");
        // The monitor runs before the sound starts.
        if (!runUntil([&] { return monitor.sampleCount() > MonitorRecording::kRate / 2; }, 10000))
            qFatal("the monitor hears nothing");
        player.play();
        const bool bySound = player.isClockedBySound();
        bool ended = false;
        QObject::connect(&player, &MoviePlayer::didPlayToEnd, [&] { ended = true; });
        runUntil([&] { return ended; }, 60000);
        // The last click heard before the recording stops.
        runUntil([&] { return false; }, 300);
        const auto clicks = monitor.clickOnsets();
        std::vector<double> offsets;
        for (const auto flash : flashes) {
            double nearest = 1e9;
            for (const auto click : clicks) {
                const double ms = std::chrono::duration<double, std::milli>(flash - click).count();
                if (std::abs(ms) < std::abs(nearest))
                    nearest = ms;
            }
            if (std::abs(nearest) < 500)
                offsets.push_back(nearest);
        }
        std::sort(offsets.begin(), offsets.end());
        state.counters["clocked_by_sound"] = bySound;
        state.counters["flashes"] = double(flashes.size());
        state.counters["clicks"] = double(clicks.size());
        state.counters["matched"] = double(offsets.size());
        if (!offsets.empty()) {
            state.counters["offset_min_ms"] = offsets.front();
            state.counters["offset_median_ms"] = offsets[offsets.size() / 2];
            state.counters["offset_max_ms"] = offsets.back();
        }
    }
}
BENCHMARK(BM_SoundAgainstPicture)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
