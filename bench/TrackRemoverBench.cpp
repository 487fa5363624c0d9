// Rewriting a recording of about 1 GB with its first sound track only (MP4TrackRemovingWriter,
// copied, nothing re-encoded) beside `cp` of the same file and beside the same stream copy by
// the ffmpeg command in the same run; all read it from the page cache after a first pass. The
// fixture (1080p Motion JPEG with two AAC tracks, made by ffmpeg) is cut off at 1 GB.
//   build/bench/TrackRemoverBench   (TRACK_REMOVER_FIXTURE=file uses a fixture made before)
#include "Common/VistrelCommon/Movies/MP4TrackRemovingWriter.h"
#include "Platform/Media/tests/MovieFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "TrackRemoverBench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

const QString& fixture() {
    static const QString path = [] {
        ensureApplication();
        // A fixture kept from an earlier run, for profiling without making it again.
        if (const QString kept = qEnvironmentVariable("TRACK_REMOVER_FIXTURE");
            QFileInfo::exists(kept))
            return kept;
        const QString movie = folder().filePath("recording.mp4");
        if (!MovieFixtures::ffmpeg({"-f",   "lavfi", "-i",   "testsrc2=size=1920x1080:rate=30",
                                    "-f",   "lavfi", "-i",   "sine=frequency=440",
                                    "-f",   "lavfi", "-i",   "sine=frequency=880",
                                    "-map", "0:v",   "-map", "1:a",
                                    "-map", "2:a",   "-c:v", "mjpeg",
                                    "-q:v", "1",     "-c:a", "aac",
                                    "-t",   "900",   "-fs",  "1000M",
                                    movie}))
            qFatal("the fixture could not be written");
        return movie;
    }();
    return path;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(fixture()).size());
    state.counters["fileMB"] = double(QFileInfo(fixture()).size()) / 1e6;
}

void BM_CopyWithCp(benchmark::State& state) {
    const QString source = fixture();
    const QString out = folder().filePath("cp.mp4");
    for (auto _ : state) {
        QFile::remove(out);
        if (QProcess::execute(QStringLiteral("cp"), {source, out}) != 0)
            state.SkipWithError("cp failed");
    }
    QFile::remove(out);
    setBytes(state);
}

// The same rewrite by the ffmpeg command: every track but the second and later sound tracks,
// copied, to an MP4. A copy of packets, unlike cp's copy of the file within the kernel.
void BM_StreamCopyWithFfmpeg(benchmark::State& state) {
    const QString source = fixture();
    const QString out = folder().filePath("ffmpeg.mp4");
    for (auto _ : state) {
        QFile::remove(out);
        if (!MovieFixtures::ffmpeg(
                {"-i", source, "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "mp4", out}))
            state.SkipWithError("ffmpeg failed");
    }
    state.counters["outMB"] = double(QFileInfo(out).size()) / 1e6;
    QFile::remove(out);
    setBytes(state);
}

void BM_TrackRemover(benchmark::State& state) {
    const QString source = fixture();
    const QString out = folder().filePath("shared.mp4");
    for (auto _ : state) {
        QFile::remove(out);
        std::optional<bool> written;
        MP4TrackRemovingWriter::writeNewMP4ByOnlyKeepingFirstAudioTrackWithInputFileURL(
            source, out, [&](bool success) { written = success; });
        // Sleeps until the completion's event comes (the timed form of processEvents spins).
        while (!written)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!written.value_or(false))
            state.SkipWithError("the track remover failed");
    }
    state.counters["outMB"] = double(QFileInfo(out).size()) / 1e6;
    QFile::remove(out);
    setBytes(state);
}

} // namespace

BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StreamCopyWithFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TrackRemover)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
