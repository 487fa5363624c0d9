// The stitching framework's work, each beside a baseline measured on the same frames in the
// same run:
// - one pair of frames at 1280 x 800 and 2560 x 1600 through the phase-correlation detector
//   (target: at most 5 x cv::phaseCorrelate of the same grey pair at one thread), and four
//   pairs at once with 1 and 4 threads (peak resident at 2560 x 1600 with 4 threads <= 2 GB);
// - the whole stitch of 8 frames of 1280 x 800 scrolled by 300, beside cv::Stitcher in SCANS
//   mode when OpenCV's stitching module is there (no slower at 1 thread, <= 0.6 x at 4);
// - 40 frames of 1440 x 900 scrolled by 600 at 4 threads (<= 10 s), the peak resident with the
//   spill store (<= 1 GB) beside the in-memory store's;
// - adding one 2560 x 1600 frame to a capture (similarity and preview, <= 15 ms) beside one
//   cv::cvtColor of it;
// - the spill store with 100 frames of 1440 x 900 under a 100 MB limit read by 4 threads:
//   write throughput beside plain write calls of the same bytes (>= 0.7 x).
#include "Libraries/KRVScrollingCapture/Shared/BasicImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"
#include "Libraries/KRVScrollingCapture/Shared/MemoryEfficientImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"
#include "Libraries/KRVScrollingCapture/Shared/PreviewImage.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"
#include "bench/BenchMemory.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>
#ifdef VISTREL_HAVE_OPENCV_STITCHING
#include <opencv2/stitching.hpp>
#endif

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace ScrollingCapture;

namespace {

// A page of smooth shapes over fine noise, like a screen of text and pictures, seeded.
cv::Mat page(int rows, int cols) {
    cv::Mat image(rows, cols, CV_8UC4, cv::Scalar(240, 240, 240, 255));
    // The fixed seed makes calls with the same size give the same page, so a benchmark and its
    // baseline work on equal pixels.
    cv::RNG rng(78);
    // One shape per 4,000 pixels keeps the density alike at each size: a page of 1280 x 1000 gets
    // 320. One in three is a filled rectangle, the others are text; parts that reach over the edge
    // are clipped.
    for (int k = 0; k < rows * cols / 4000; ++k) {
        const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows));
        const cv::Scalar colour(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255), 255);
        if (k % 3 == 0)
            cv::rectangle(image, a, a + cv::Point(rng.uniform(5, 120), rng.uniform(5, 30)), colour,
                          -1);
        else
            cv::putText(image, "Scrolling", a, cv::FONT_HERSHEY_SIMPLEX, 0.5, colour, 1);
    }
    cv::Mat noise(rows, cols, CV_8UC4);
    // The upper bound is exclusive, so the noise is 0 to 7 and the background of 240 ends up
    // between 233 and 240. The subtraction saturates, so a dark channel stops at 0 instead of
    // wrapping round to a bright value.
    rng.fill(noise, cv::RNG::UNIFORM, 0, 8);
    image -= noise;
    // The noise was subtracted from the alpha channel too; this makes the page opaque again.
    image.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    return image;
}

// Frame k starts at row k * step, so the source needs at least rows + (count - 1) * step rows, or
// OpenCV throws on the rectangle. Each frame is cloned and owns its pixels; otherwise the frames
// would be views into one page.
std::vector<cv::Mat> scrolledFrames(const cv::Mat& source, int rows, int count, int step) {
    std::vector<cv::Mat> frames;
    for (int k = 0; k < count; ++k)
        frames.push_back(source(cv::Rect(0, k * step, source.cols, rows)).clone());
    return frames;
}

// The high-water mark only ever rises, so a caller that wants the peak of one stage calls
// resetPeak() just before it. MB here means a million bytes.
void reportPeak(benchmark::State& state) {
    state.counters["peak_MB"] = static_cast<double>(statusBytes("VmHWM")) / 1e6;
}

void Pair(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 10 / 16;
    // Two frames 150 rows apart need height + 150 rows, so the 200 spare rows are enough. The
    // baseline builds the same page and the same pair.
    const cv::Mat source = page(height + 200, width);
    const auto frames = scrolledFrames(source, height, 2, 150);
    PhaseCorrelationTranslationDetector detector(Both, false, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.DetectTranslation(frames[0], frames[1]));
}
BENCHMARK(Pair)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond)->Iterations(5);

void PairBaselinePhaseCorrelate(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 10 / 16;
    const cv::Mat source = page(height + 200, width);
    const auto frames = scrolledFrames(source, height, 2, 150);
    for (auto _ : state) {
        // Declared inside the loop, so allocating and converting count as part of the baseline.
        // cv::phaseCorrelate takes single-channel floating-point images, hence the two conversions
        // for each frame.
        cv::Mat a, b, fa, fb;
        cv::cvtColor(frames[0], a, cv::COLOR_RGBA2GRAY);
        cv::cvtColor(frames[1], b, cv::COLOR_RGBA2GRAY);
        a.convertTo(fa, CV_32F);
        b.convertTo(fb, CV_32F);
        benchmark::DoNotOptimize(cv::phaseCorrelate(fa, fb));
    }
}
BENCHMARK(PairBaselinePhaseCorrelate)
    ->Arg(1280)
    ->Arg(2560)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Four pairs over a store, per pair.
void FourPairs(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 10 / 16;
    // Five frames make four neighbouring pairs; the last one starts at row 600 and ends exactly at
    // the bottom of the page.
    const cv::Mat source = page(height + 4 * 150, width);
    BasicImageProvider store;
    for (cv::Mat frame : scrolledFrames(source, height, 5, 150))
        store.Add(frame);
    PhaseCorrelationTranslationDetector detector(Both, false,
                                                 static_cast<unsigned int>(state.range(1)));
    // Called after the setup, so the peak leaves out what building the page took for a moment. The
    // page and the stored frames are still resident and do count.
    resetPeak();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(detector.DetectTranslation(store, nullptr, 0, 90));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Each round covers four pairs: two rounds taking 0.8 s together give 800 / 8 = 100 ms a pair.
    state.counters["per_pair_ms"] =
        seconds * 1000.0 / (4.0 * static_cast<double>(state.iterations()));
    reportPeak(state);
}
// Wall time is used because the work is spread over threads, and the default CPU time covers only
// the main one.
BENCHMARK(FourPairs)
    ->Args({1280, 1})
    ->Args({1280, 4})
    ->Args({2560, 1})
    ->Args({2560, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Mean difference over the first three channels, leaving alpha out, so it serves RGBA and BGR
// images alike. Images of different size give -1, which no real mean can be; an empty result
// compared with a page ends there too.
double meanAbsoluteError(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size())
        return -1;
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar sums = cv::sum(difference);
    return (sums[0] + sums[1] + sums[2]) / (3.0 * a.total());
}

void WholeStitch(benchmark::State& state) {
    // Eight frames of 800 rows, each 300 further down, cover exactly 2,900 rows. A correct stitch
    // therefore has the size of the page and can be compared with it pixel by pixel.
    const cv::Mat source = page(800 + 7 * 300, 1280);
    const auto frames = scrolledFrames(source, 800, 8, 300);
    cv::Mat result;
    for (auto _ : state) {
        state.PauseTiming();
        // A new adapter each round, filled while the clock stands still, so that no round starts
        // from an earlier one's result.
        StitcherAdapter adapter(Both, false, static_cast<int>(state.range(0)));
        for (const cv::Mat& frame : frames) {
            // The adapter gets its own copy, so nothing it does to the pixels can reach the frames
            // of the next round.
            cv::Mat copy = frame.clone();
            adapter.Add(copy);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(adapter.stitchImages());
        // Cloned because the result is compared after the loop, when the adapter is gone. The copy
        // falls inside the timed part.
        result = adapter.getResult().clone();
    }
    state.counters["right_size"] = result.size() == source.size();
    state.counters["mean_abs_error"] = meanAbsoluteError(result, source);
}
BENCHMARK(WholeStitch)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#ifdef VISTREL_HAVE_OPENCV_STITCHING
void WholeStitchBaselineScans(benchmark::State& state) {
    const cv::Mat source = page(800 + 7 * 300, 1280);
    const auto frames = scrolledFrames(source, 800, 8, 300);
    // cv::Stitcher works on three-channel images; the conversion is done before the timing.
    std::vector<cv::Mat> bgr;
    for (const cv::Mat& frame : frames) {
        cv::Mat converted;
        cv::cvtColor(frame, converted, cv::COLOR_RGBA2BGR);
        bgr.push_back(converted);
    }
    // This setting holds for the whole process, so the call after the loop puts the default back
    // for the benchmarks that follow.
    cv::setNumThreads(static_cast<int>(state.range(0)));
    cv::Mat result;
    int status = -1;
    for (auto _ : state) {
        auto stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        status = static_cast<int>(stitcher->stitch(bgr, result));
    }
    cv::setNumThreads(-1);
    cv::Mat expected;
    cv::cvtColor(source, expected, cv::COLOR_RGBA2BGR);
    // 0 is cv::Stitcher::OK. With any other status, the size and error counters don't describe a
    // finished stitch.
    state.counters["status"] = status;
    state.counters["right_size"] = result.size() == expected.size();
    state.counters["mean_abs_error"] = meanAbsoluteError(result, expected);
}
BENCHMARK(WholeStitchBaselineScans)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
#endif

void FortyFrames(benchmark::State& state) {
    const bool spill = state.range(0) != 0;
    // 900 + 39 * 600 is 24,300 rows, about 140 MB of pixels. The page stays alive during the
    // stitch, so it is part of the peak for both kinds of store.
    const cv::Mat source = page(900 + 39 * 600, 1440);
    QTemporaryDir folder;
    for (auto _ : state) {
        state.PauseTiming();
        // Stays null when not spilling, and the adapter is then given the null pointer.
        std::shared_ptr<IImageProvider> store;
        if (spill)
            store = std::make_shared<MemoryEfficientImageProvider>(folder.path().toStdString());
        auto adapter = std::make_unique<StitcherAdapter>(Both, false, 4, store);
        for (int k = 0; k < 40; ++k) {
            // A clone takes 1440 * 900 * 4 bytes, about 5.2 MB, so the 40 frames come to about 207
            // MB. Without the clone, they would share the page's memory and the comparison of the
            // stores would mean little.
            cv::Mat frame = source(cv::Rect(0, k * 600, 1440, 900)).clone();
            adapter->Add(frame);
        }
        // Adding the frames is over by now, so the peak covers the stitch and what is resident
        // when it starts.
        resetPeak();
        state.ResumeTiming();
        benchmark::DoNotOptimize(adapter->stitchImages());
        state.PauseTiming();
        reportPeak(state);
        adapter.reset();
        state.ResumeTiming();
    }
}
// The spilling case is registered first, so memory that the in-memory case leaves with the
// allocator can't raise its peak.
BENCHMARK(FortyFrames)
    ->ArgName("spill")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void AddFrame(benchmark::State& state) {
    const cv::Mat source = page(1600 + 400, 2560);
    const auto frames = scrolledFrames(source, 1600, 2, 100);
    PreviewImage preview(cv::Size(200, 200), 1, 0);
    // The first frame is laid down before the loop, so a round only measures adding to a preview
    // already begun.
    preview.AddCapture(frames[0]);
    int k = 0;
    for (auto _ : state) {
        // What a capture does for each grabbed frame: compare with the last kept one, then lay
        // it on the preview.
        const cv::Mat& frame = frames[static_cast<std::size_t>(++k % 2)];
        // k alternates, so odd rounds compare frame 0 with the frame 100 rows further down, and
        // even rounds compare frame 0 with itself. Twenty rounds give ten of each.
        benchmark::DoNotOptimize(Utilities::CalculateSimilarity(frames[0], frame));
        benchmark::DoNotOptimize(preview.AddCapture(frame));
    }
}
BENCHMARK(AddFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void AddFrameBaselineCvtColor(benchmark::State& state) {
    const cv::Mat frame = page(1600, 2560);
    // Kept outside the loop, so only the first round allocates it.
    cv::Mat grey;
    for (auto _ : state)
        cv::cvtColor(frame, grey, cv::COLOR_RGBA2GRAY);
}
BENCHMARK(AddFrameBaselineCvtColor)->Unit(benchmark::kMillisecond)->Iterations(20);

void SpillStore(benchmark::State& state) {
    const cv::Mat frame = page(900, 1440);
    QTemporaryDir folder;
    double bytes = 0;
    for (auto _ : state) {
        // A frame is about 5.2 MB, so the limit holds some 19 of the 100 frames. The store is
        // declared before the threads that refer to it and outlives them, as they are joined
        // within the round.
        MemoryEfficientImageProvider store(folder.path().toStdString(), 100ull * 1000 * 1000);
        std::atomic<bool> done{false};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&store, &done] {
                // The readers ask for the last frame but one while the main thread adds more.
                // Frames are only added here, so an index taken from Count() stays valid even if
                // the count has grown by the time of the read.
                while (!done)
                    if (store.Count() > 2)
                        benchmark::DoNotOptimize(store.GetImageAt(store.Count() - 2));
            });
        // One frame's pixels stand for every frame: what is measured is the store's writing.
        cv::Mat shown = frame;
        for (int k = 0; k < 100; ++k)
            store.Add(shown);
        // Set after the last frame is added: the readers spin until they see it, and the joins
        // would never return without it.
        done = true;
        for (std::thread& reader : readers)
            reader.join();
        // Only frames reported as saved count as written; those held only in memory would inflate
        // the rate.
        for (std::size_t k = 0; k < store.Count(); ++k)
            if (store.IsMatSaved(k))
                bytes += static_cast<double>(frame.total() * frame.elemSize());
    }
    // kIsRate divides the sum over all rounds by the measured time, which is wall time here
    // because of UseRealTime().
    state.counters["MB_per_s_written"] =
        benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(SpillStore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void SpillStoreBaselineWrite(benchmark::State& state) {
    const cv::Mat frame = page(900, 1440);
    QTemporaryDir folder;
    double bytes = 0;
    const std::size_t length = frame.total() * frame.elemSize();
    for (auto _ : state) {
        for (int k = 0; k < 100; ++k) {
            const std::string path =
                (folder.path() + QStringLiteral("/plain-%1").arg(k)).toStdString();
            // No sync is requested, so this measures write calls into the page cache rather than
            // the disk itself.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            benchmark::DoNotOptimize(::write(fd, frame.data, length));
            ::close(fd);
        }
        // Emptying the folder makes each round create its files anew. The removal is timed as
        // well.
        for (int k = 0; k < 100; ++k)
            ::unlink((folder.path() + QStringLiteral("/plain-%1").arg(k)).toStdString().c_str());
        bytes += 100.0 * static_cast<double>(length);
    }
    state.counters["MB_per_s_written"] =
        benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(SpillStoreBaselineWrite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
