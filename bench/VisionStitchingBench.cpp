// The vision engine's stitcher family, each beside a baseline on the same frames in the same
// run:
// - 20 scrolled 1920 x 1080 grey frames stitched with 1, 4 and 8 threads (8 threads < 3 s,
//   >= 4 x faster than 1 thread, peak resident < 1.5 GB), beside cv::Stitcher in SCANS mode and
//   the capture helper's stitching framework at the same thread counts; each result's mean
//   error against the page it was cut from;
// - the static border detector on those frames with a 40-row and a 20-row bar (<= 1 s on top
//   of the plain stitch);
// - the detector's sign-only normalisation of the cross-power spectrum beside division by the
//   complex magnitude, on noisy frames with a moving pointer: how often each finds the shift;
// - the spill store with 60 frames of 1920 x 1080 x 4 under its 200 MiB limit: peak resident
//   (<= limit + 2 frames + working set), write and read-back throughput beside plain write and
//   read calls of the same bytes (>= 0.7 x), each frame made in fresh memory in both; and the
//   store's calls alone beside the write calls alone.
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Libraries/Visorix/Shared/Common/MathUtilities.h"
#include "Libraries/Visorix/Shared/Stitching/MemoryEfficientImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/PhaseCorrelationTranslationDetector.h"
#include "Libraries/Visorix/Shared/Stitching/SimpleImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/StitcherFactory.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#ifdef VISTREL_HAVE_OPENCV_STITCHING
#include <opencv2/stitching.hpp>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace KRVV;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 20;

// Resident peak of the process, from /proc, and a fresh start of it.
double peakMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The peak starts again from what is resident now: memory freed by earlier benchmarks that the
// allocator keeps counts in both, so figures are reported above the resident start.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A screen-like grey page: boxes, lines and words over faint noise.
cv::Mat page(int rows, int cols, unsigned seed) {
    cv::Mat image(rows, cols, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, 228, 244);
    for (int k = 0; k < rows * cols / 3000; ++k) {
        const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows));
        const int shade = rng.uniform(0, 200);
        if (k % 3 == 0)
            cv::rectangle(image, a, a + cv::Point(rng.uniform(5, 160), rng.uniform(4, 40)),
                          cv::Scalar(shade), -1);
        else
            cv::putText(image, "Scrolled page", a, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(shade),
                        1);
    }
    return image;
}

struct Scroll {
    cv::Mat page;
    std::vector<int> offsets;
    std::vector<cv::Mat> frames;
};

const Scroll& scroll() {
    static const Scroll s = [] {
        Scroll made;
        int offset = 0;
        for (int k = 0; k < kFrames; ++k) {
            made.offsets.push_back(offset);
            offset += 250 + (k * 37) % 120;
        }
        made.page = page(made.offsets.back() + kHeight, kWidth, 90);
        for (int o : made.offsets)
            made.frames.push_back(made.page(cv::Rect(0, o, kWidth, kHeight)).clone());
        return made;
    }();
    return s;
}

double meanError(const cv::Mat& result, const cv::Mat& expected) {
    if (result.size() != expected.size())
        return -1;
    cv::Mat a = result, b = expected;
    if (a.channels() != 1)
        cv::cvtColor(a, a, a.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return cv::mean(difference)[0];
}

void report(benchmark::State& state, const cv::Mat& result, const cv::Mat& expected,
            double startMB) {
    state.counters["peak_MB"] = peakMB() - startMB;
    state.counters["right_size"] = result.size() == expected.size();
    state.counters["rows"] = result.rows;
    state.counters["mean_abs_error"] = meanError(result, expected);
}

void FamilyStitch(benchmark::State& state) {
    const Scroll& s = scroll();
    const auto threads = unsigned(state.range(0));
    cv::Mat result;
    resetPeak();
    const double startMB = residentMB();
    for (auto _ : state) {
        auto store = std::make_shared<Stitching::SimpleImageProvider>();
        for (const cv::Mat& frame : s.frames)
            store->Add(frame);
        const auto stitcher = Stitching::StitcherFactory::CreateStitcher(
            Stitching::TranslationOrientation::Vertical, false, threads);
        result =
            stitcher
                ->Stitch(store, Common::ColorSpace::Gray, std::make_shared<Common::NoProgress>(),
                         Common::CancellationToken::None())
                .first;
    }
    report(state, result, s.page, startMB);
}
BENCHMARK(FamilyStitch)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void FamilyStitchBaselineCaptureFramework(benchmark::State& state) {
    const Scroll& s = scroll();
    std::vector<cv::Mat> rgba;
    for (const cv::Mat& frame : s.frames) {
        cv::Mat converted;
        cv::cvtColor(frame, converted, cv::COLOR_GRAY2RGBA);
        rgba.push_back(converted);
    }
    cv::Mat result;
    resetPeak();
    const double startMB = residentMB();
    for (auto _ : state) {
        state.PauseTiming();
        StitcherAdapter adapter(ScrollingCapture::Vertical, false, int(state.range(0)));
        for (const cv::Mat& frame : rgba) {
            cv::Mat header = frame;
            adapter.Add(header);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(adapter.stitchImages());
        result = adapter.getResult();
    }
    if (!result.empty())
        cv::cvtColor(result, result, cv::COLOR_RGBA2GRAY);
    report(state, result, s.page, startMB);
}
BENCHMARK(FamilyStitchBaselineCaptureFramework)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

#ifdef VISTREL_HAVE_OPENCV_STITCHING
void FamilyStitchBaselineCvStitcherScans(benchmark::State& state) {
    const Scroll& s = scroll();
    std::vector<cv::Mat> bgr;
    for (const cv::Mat& frame : s.frames) {
        cv::Mat converted;
        cv::cvtColor(frame, converted, cv::COLOR_GRAY2BGR);
        bgr.push_back(converted);
    }
    cv::setNumThreads(int(state.range(0)));
    cv::Mat result;
    int status = -1;
    resetPeak();
    const double startMB = residentMB();
    for (auto _ : state) {
        auto stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        status = int(stitcher->stitch(bgr, result));
    }
    cv::setNumThreads(-1);
    state.counters["status"] = status;
    report(state, result, s.page, startMB);
}
BENCHMARK(FamilyStitchBaselineCvStitcherScans)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
#endif

// The same frames between a 40-row bar above and a 20-row bar below; arg 1 with the border
// detector, 0 the plain stitch of the same barred frames.
void StaticBorders(benchmark::State& state) {
    const Scroll& s = scroll();
    const cv::Mat top = page(40, kWidth, 1);
    const cv::Mat bottom = page(20, kWidth, 2);
    std::vector<cv::Mat> barred;
    for (const cv::Mat& frame : s.frames) {
        cv::Mat joined;
        cv::vconcat(std::vector<cv::Mat>{top, frame(cv::Rect(0, 0, kWidth, kHeight - 60)), bottom},
                    joined);
        barred.push_back(joined);
    }
    cv::Mat expected;
    cv::vconcat(
        std::vector<cv::Mat>{top, s.page.rowRange(0, s.offsets.back() + kHeight - 60), bottom},
        expected);
    const bool borders = state.range(0) != 0;
    cv::Mat result;
    for (auto _ : state) {
        auto store = std::make_shared<Stitching::SimpleImageProvider>();
        for (const cv::Mat& frame : barred)
            store->Add(frame);
        const auto stitcher =
            borders ? Stitching::StitcherFactory::CreateStitcherWithStaticBorderDetector(
                          Stitching::TranslationOrientation::Vertical, false, 8, 1, 3)
                    : Stitching::StitcherFactory::CreateStitcher(
                          Stitching::TranslationOrientation::Vertical, false, 8);
        result =
            stitcher
                ->Stitch(store, Common::ColorSpace::Gray, std::make_shared<Common::NoProgress>(),
                         Common::CancellationToken::None())
                .first;
    }
    state.counters["right_size"] = result.size() == expected.size();
    state.counters["mean_abs_error"] = meanError(result, expected);
}
BENCHMARK(StaticBorders)
    ->ArgName("borders")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// The shift by the peak of the correlation surface, with the spectrum normalised by its
// complex magnitude (the textbook form) instead of by the sign of each part.
Stitching::Translation magnitudeShift(const cv::Mat& a, const cv::Mat& b) {
    const cv::Size size(cv::getOptimalDFTSize(a.cols), cv::getOptimalDFTSize(2 * a.rows));
    const cv::Mat fa = Common::MathUtilities::FourierTransform(a, size);
    const cv::Mat fb = Common::MathUtilities::FourierTransform(b, size);
    cv::Mat product;
    cv::mulSpectrums(fa, fb, product, 0, true);
    for (int y = 0; y < product.rows; ++y) {
        auto* p = product.ptr<cv::Vec2f>(y);
        for (int x = 0; x < product.cols; ++x) {
            const float m = std::sqrt(p[x][0] * p[x][0] + p[x][1] * p[x][1]) + 1e-12f;
            p[x] /= m;
        }
    }
    const cv::Mat surface = Common::MathUtilities::InverseFourierTransform(product);
    int peak[2] = {0, 0};
    cv::minMaxIdx(surface, nullptr, nullptr, nullptr, peak);
    return {peak[0] < size.height / 2 ? -peak[0] : size.height - peak[0], 0};
}

// Arguments: the noise's standard deviation, and the page: 0 the usual one, 1 a few faint flat
// boxes with little to lock on to, 2 many flat boxes of some contrast.
void NormalisationHits(benchmark::State& state) {
    const int pairs = 60;
    const double sigma = double(state.range(0));
    cv::Mat source = page(400 + pairs * 60, 640, 5);
    if (state.range(1) != 0) {
        // 1: a few faint boxes; 2: many boxes of some contrast, no fine texture.
        const bool some = state.range(1) == 2;
        source.setTo(235);
        cv::RNG rng(6);
        for (int k = 0; k < (some ? 300 : 40); ++k) {
            const cv::Point a(rng.uniform(0, 640), rng.uniform(0, source.rows));
            cv::rectangle(source, a, a + cv::Point(rng.uniform(20, 300), rng.uniform(6, 80)),
                          cv::Scalar(rng.uniform(some ? 150 : 215, 235)), -1);
        }
    }
    std::mt19937 random(22);
    int signHits = 0, magnitudeHits = 0;
    Stitching::PhaseCorrelationTranslationDetector detector(
        Stitching::TranslationOrientation::Vertical, false, 1);
    for (auto _ : state) {
        signHits = magnitudeHits = 0;
        int offset = 0;
        for (int k = 0; k < pairs; ++k) {
            const int step = 5 + int(random() % 50);
            const auto frame = [&](int at, cv::Point cursor) {
                cv::Mat f = source(cv::Rect(0, at, 640, 400)).clone();
                cv::Mat noise(f.size(), CV_16SC1);
                cv::randn(noise, 0, sigma);
                cv::Mat wide;
                f.convertTo(wide, CV_16S);
                cv::Mat(wide + noise).convertTo(f, CV_8U);
                // A pointer that does not scroll with the page.
                const std::vector<cv::Point> arrow{cursor, cursor + cv::Point(0, 20),
                                                   cursor + cv::Point(6, 15),
                                                   cursor + cv::Point(14, 14)};
                cv::fillConvexPoly(f, arrow, cv::Scalar(0));
                return f;
            };
            const cv::Mat a = frame(offset, {int(random() % 600), int(random() % 360)});
            const cv::Mat b = frame(offset + step, {int(random() % 600), int(random() % 360)});
            const Stitching::Translation truth(-step, 0);
            signHits += detector.DetectTranslation(a, b, Common::ColorSpace::Gray,
                                                   std::make_shared<Common::NoProgress>(),
                                                   Common::CancellationToken::None()) == truth;
            magnitudeHits += magnitudeShift(a, b) == truth;
            offset += step;
        }
    }
    state.counters["pairs"] = pairs;
    state.counters["sign_only_hits"] = signHits;
    state.counters["magnitude_hits"] = magnitudeHits;
}
BENCHMARK(NormalisationHits)
    ->ArgNames({"noise", "page"})
    ->Args({12, 0})
    ->Args({40, 0})
    ->Args({12, 1})
    ->Args({40, 1})
    ->Args({12, 2})
    ->Args({40, 2})
    ->Args({80, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

std::string benchFolder() {
    char pattern[] = "/tmp/visorix-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string();
}

// Every frame-sized block its own mapping, given back when let go, in both spill cases: a new
// frame is then memory never touched before whichever case runs first. glibc's moving mapping
// threshold would otherwise rise at the first frame the store lets go, and the case run after
// would make its frames in memory the one before freed, at a fraction of the cost. The spill
// cases run last, so no other case sees the fixed threshold.
void framesFromFreshMemory() {
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// 60 frames of 1920 x 1080 x 4 added and read back in random order; each frame is made just
// before it is added, so what stays resident is the store's.
void SpillStore(benchmark::State& state) {
    framesFromFreshMemory();
    const cv::Mat source(kHeight + 60, kWidth, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    const std::string folder = benchFolder();
    double writeSeconds = 0, addSeconds = 0, readSeconds = 0, written = 0, read = 0, peak = 0;
    std::mt19937 random(60);
    for (auto _ : state) {
        resetPeak();
        const double startMB = residentMB();
        Stitching::MemoryEfficientImageProvider store(folder);
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 60; ++k) {
            cv::Mat frame = source(cv::Rect(0, k, kWidth, kHeight)).clone();
            const auto added = std::chrono::steady_clock::now();
            store.Add(frame);
            addSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - added).count();
        }
        writeSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (std::uint64_t k = 0; k < store.Count(); ++k)
            written += store.MatSaved(k) ? double(kWidth) * kHeight * 4 : 0;
        std::vector<std::uint64_t> order(60);
        for (std::uint64_t k = 0; k < 60; ++k)
            order[k] = k;
        std::shuffle(order.begin(), order.end(), random);
        start = std::chrono::steady_clock::now();
        for (std::uint64_t k : order) {
            const bool onDisk = store.MatSaved(k);
            benchmark::DoNotOptimize(store.At(k).data);
            read += onDisk ? double(kWidth) * kHeight * 4 : 0;
        }
        readSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, peakMB() - startMB);
    }
    ::rmdir(folder.c_str());
    state.counters["write_MB_per_s"] = written / 1e6 / writeSeconds;
    // The store's own calls, without making the frames.
    state.counters["add_calls_MB_per_s"] = written / 1e6 / addSeconds;
    state.counters["frames_made_ms"] =
        (writeSeconds - addSeconds) * 1e3 / double(state.iterations());
    state.counters["read_MB_per_s"] = read / 1e6 / readSeconds;
    state.counters["peak_over_start_MB"] = peak;
    state.counters["limit_plus_2_frames_MB"] =
        (209715200.0 + 2.0 * kWidth * kHeight * 4) / 1048576.0;
}
BENCHMARK(SpillStore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same bytes through plain calls: each frame made as the store's caller makes it and
// written; read back in the same random order, each read followed by one frame written out,
// as the store makes room for what it reads. With "kept" the frames stay in memory as the
// store keeps them (those within its limit, the oldest written when a new one comes), and the
// frame written is an old one, as the store's is; without, each frame is written as it is made
// and let go at once.
void SpillStoreBaselinePlainWriteRead(benchmark::State& state) {
    framesFromFreshMemory();
    const bool kept = state.range(0) != 0;
    const cv::Mat source(kHeight + 60, kWidth, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    const std::size_t length = std::size_t(kWidth) * kHeight * 4;
    const std::string folder = benchFolder();
    double writeSeconds = 0, callSeconds = 0, readSeconds = 0, written = 0, read = 0;
    std::mt19937 random(60);
    for (auto _ : state) {
        const std::size_t resident = std::size_t(209715200 / length);
        const int files = 60 - int(resident);
        auto writeOut = [&](const cv::Mat& frame, int k) {
            const auto called = std::chrono::steady_clock::now();
            const std::string path = folder + std::to_string(k);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            benchmark::DoNotOptimize(::write(fd, frame.data, length));
            ::close(fd);
            callSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - called).count();
        };
        std::deque<cv::Mat> inMemory;
        int next = 0;
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 60; ++k) {
            cv::Mat frame = source(cv::Rect(0, k, kWidth, kHeight)).clone();
            if (!kept) {
                if (k < files)
                    writeOut(frame, k);
                continue;
            }
            if (inMemory.size() >= resident) {
                writeOut(inMemory.front(), next++);
                inMemory.pop_front();
            }
            inMemory.push_back(std::move(frame));
        }
        writeSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        inMemory.clear();
        written += double(files) * double(length);
        std::vector<int> order(files);
        for (int k = 0; k < files; ++k)
            order[std::size_t(k)] = k;
        std::shuffle(order.begin(), order.end(), random);
        start = std::chrono::steady_clock::now();
        for (int k : order) {
            cv::Mat back(kHeight, kWidth, CV_8UC4);
            const std::string path = folder + std::to_string(k);
            int fd = ::open(path.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(::read(fd, back.data, length));
            ::close(fd);
            ::unlink(path.c_str());
            const std::string out = folder + "out" + std::to_string(k);
            fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            benchmark::DoNotOptimize(::write(fd, back.data, length));
            ::close(fd);
            ::unlink(out.c_str());
        }
        readSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        read += double(files) * double(length);
    }
    ::rmdir(folder.c_str());
    state.counters["write_MB_per_s"] = written / 1e6 / writeSeconds;
    // The write calls alone, without making the frames.
    state.counters["write_calls_MB_per_s"] = written / 1e6 / callSeconds;
    state.counters["frames_made_ms"] =
        (writeSeconds - callSeconds) * 1e3 / double(state.iterations());
    state.counters["read_MB_per_s"] = read / 1e6 / readSeconds;
}
BENCHMARK(SpillStoreBaselinePlainWriteRead)
    ->ArgName("kept")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace
