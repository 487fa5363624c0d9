// Saving a cut movie: a 60-s 1080p30 H.264 + AAC recording made in the run, two cuts, written
// by MP4Writer beside ffmpeg doing the same cuts (select/aselect, setpts, libx264 veryfast
// CRF 23 and AAC 128 kbit/s), each with its peak resident size; and an undo with 50 cuts
// beside one composition build.
//   build/bench/VideoWriteBench
#include "BenchWidgetApplication.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Video/MP4Writer.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "bench/BenchMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

using namespace Platform::Media;

namespace {

// The fixture is made with exactly this many frames, and frameExact takes the cuts from it to know
// how many the saved movie must hold.
constexpr int kFrames = 1800; // 60 s at 30 frames per second
// The cuts, in frames of the source: 10–15 s, then 30–40 s of the source (20–30 s after the first).
constexpr int kCut1From = 300, kCut1To = 450, kCut2From = 900, kCut2To = 1200;

// The directory is made at the first call and removed with its contents when the program ends, so
// the fixture and both saved movies need no clean-up of their own.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void ensureApplication() {
    ensureOffscreenWidgetApplication("VideoWriteBench");
}

// The movie is written once, at the first call, and later calls get the same path. The two writing
// benchmarks call this before their loops, so the encoding stays out of their times.
const QString& fixture() {
    static const QString path = [] {
        ensureApplication();
        const QString movie = folder().filePath("recording.mp4");
        if (!MovieFixtures::writeCodedMovie(movie, kFrames, 30, true, QSize(1920, 1080)))
            qFatal("the fixture could not be written");
        return movie;
    }();
    return path;
}

// Checks a saved movie by its pictures: decodeFrame reads back the source frame number drawn into
// an image, and the numbers must run on without a gap except where the cuts are.
bool frameExact(const QString& path) {
    const auto asset = Asset::open(path);
    if (!asset)
        return false;
    const Composition composition = Composition::fromAsset(asset);
    VideoTrackReader reader(*composition.tracksWithMediaType(MediaType::Video).front());
    int expected = 0;
    int count = 0;
    while (auto sample = reader.next()) {
        // Jumps over a cut before the comparison. After frame 299 `expected` becomes 300, the loop
        // carries it to 450, and so the 301st frame read must show 450; in the same way 900
        // becomes 1200.
        while ((expected >= kCut1From && expected < kCut1To) ||
               (expected >= kCut2From && expected < kCut2To))
            ++expected;
        if (MovieFixtures::decodeFrame(sample->image) != expected)
            return false;
        ++expected;
        ++count;
    }
    // A movie that ends early passes the loop above, so the count decides: 1800 - 150 - 300 = 1350
    // frames.
    return count == kFrames - (kCut1To - kCut1From) - (kCut2To - kCut2From);
}

void BM_MP4WriterTwoCuts(benchmark::State& state) {
    const QString source = fixture();
    const auto asset = Asset::open(source);
    Composition composition = Composition::fromAsset(asset);
    composition.removeTimeRange(
        {MediaTime::make(kCut1From, 30), MediaTime::make(kCut1To - kCut1From, 30)});
    // Times here are those of the composition already shortened by the first cut, so the start
    // moves back by its length: 900 - 150 = 750 frames, or 25 s, for a length of 10 s. Swapping
    // the two removals would need other numbers.
    composition.removeTimeRange({MediaTime::make(kCut2From - (kCut1To - kCut1From), 30),
                                 MediaTime::make(kCut2To - kCut2From, 30)});
    const auto shared = std::make_shared<const Composition>(composition);
    const QString out = folder().filePath("ours.mp4");
    qint64 peak = 0;
    qint64 before = 0;
    for (auto _ : state) {
        malloc_trim(0); // what the fixture's encoder freed goes back first
        // The peak is reset after the trim and before the writer exists, so that the fixture's
        // encoding does not count in it. The resident size read next shows how much of the peak
        // was there before writing.
        resetPeak();
        before = statusBytes("VmRSS");
        MP4Writer writer;
        writer.setMixAudioTracks(true);
        writer.writeAsset(shared, out, {});
        // The peak and the result are read after this wait; sooner, they would describe a write
        // still going on.
        writer.waitUntilFinished();
        peak = statusBytes("VmHWM");
        if (!writer.completedSuccessfully())
            state.SkipWithError(writer.error().recoverySuggestion.toUtf8().constData());
    }
    state.counters["peakMB"] = double(peak) / 1e6;
    state.counters["residentBeforeMB"] = double(before) / 1e6;
    // Checked after the loop, so decoding the saved movie adds neither to the time nor to the
    // peak.
    state.counters["frameExact"] = frameExact(out) ? 1 : 0;
}

void BM_FfmpegTwoCuts(benchmark::State& state) {
    const QString source = fixture();
    // between() includes both its ends, hence the - 1: frames 300 to 449 and 900 to 1199 are
    // dropped, the same as the half-open ranges above. The sum of the two tests acts as an "or".
    const QString keep = QStringLiteral("not(between(n\\,%1\\,%2)+between(n\\,%3\\,%4))")
                             .arg(kCut1From)
                             .arg(kCut1To - 1)
                             .arg(kCut2From)
                             .arg(kCut2To - 1);
    // Sound is selected by time instead of frame number: frame 300 becomes 300 / 30.0 = 10 s and
    // frame 900 becomes 30 s.
    const QString keepSound = QStringLiteral("not(between(t\\,%1\\,%2)+between(t\\,%3\\,%4))")
                                  .arg(kCut1From / 30.0)
                                  .arg(kCut1To / 30.0 - 1e-6)
                                  .arg(kCut2From / 30.0)
                                  .arg(kCut2To / 30.0 - 1e-6);
    for (auto _ : state) {
        // setpts and asetpts number what is left afresh from zero. Without them the kept frames
        // and samples would hold their old times, and the cuts would remain as gaps.
        if (!MovieFixtures::ffmpeg({"-i",
                                    source,
                                    "-vf",
                                    "select='" + keep + "',setpts=N/FRAME_RATE/TB",
                                    "-af",
                                    "aselect='" + keepSound + "',asetpts=N/SR/TB",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "veryfast",
                                    "-crf",
                                    "23",
                                    "-c:a",
                                    "aac",
                                    "-b:a",
                                    "128k",
                                    "-ar",
                                    "44100",
                                    "-movflags",
                                    "+faststart",
                                    folder().filePath("ffmpeg.mp4")}))
            state.SkipWithError("ffmpeg failed");
    }
    // The largest resident size of a child waited for: ffmpeg is the only child of this run.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    // Linux reports ru_maxrss in units of 1024 bytes; the result is in millions of bytes, like the
    // counter of BM_MP4WriterTwoCuts.
    state.counters["peakMB"] = double(children.ru_maxrss) * 1024 / 1e6;
}

// Grouping by event is off and the cuts are bracketed one by one, so a single undo() takes back
// one cut, not all of them. With 50 cuts the last starts at 1.0 + 49 * 0.5 = 25.5 s, well inside
// the 60-s movie.
std::shared_ptr<VideoDocument> documentWithCuts(int cuts) {
    auto document = VideoDocument::newDocumentWithURL(fixture());
    document->undoManager()->setGroupsByEvent(false);
    for (int i = 0; i < cuts; ++i) {
        CutAction action;
        action.startTime = 1.0 + i * 0.5;
        action.endTime = action.startTime + 0.1;
        document->undoManager()->beginUndoGrouping();
        document->cutWithParameters(action);
        document->undoManager()->endUndoGrouping();
    }
    return document;
}

// An undo uses up the last cut, so each round gets a new document; building it with its 50 cuts
// happens while the timer is paused.
void BM_UndoWith50Cuts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = documentWithCuts(50);
        state.ResumeTiming();
        document->undoManager()->undo();
        benchmark::DoNotOptimize(document->composition());
    }
}

// The yardstick for the undo: opening the movie and building its composition once, with no cuts.
void BM_OneCompositionBuild(benchmark::State& state) {
    for (auto _ : state) {
        const auto asset = Asset::open(fixture());
        benchmark::DoNotOptimize(Composition::fromAsset(asset));
    }
}

} // namespace

// Wall time is what compares here: ffmpeg works in a child process, which the CPU time of the
// benchmark's own thread would leave out.
BENCHMARK(BM_MP4WriterTwoCuts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegTwoCuts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The count is fixed because the library would otherwise repeat until enough time is measured, and
// the paused building of documents would make that long.
BENCHMARK(BM_UndoWith50Cuts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OneCompositionBuild)->Unit(benchmark::kMillisecond)->Iterations(10);
