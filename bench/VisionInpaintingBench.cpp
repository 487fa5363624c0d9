// The flat-colour and Navier-Stokes inpainters beside OpenCV in the same run:
// - Dingo7 on a 3840 x 2160 picture with a 500 x 500 hole (< 100 ms), beside cv::inpaint
//   (Telea) of the same hole;
// - Navier-Stokes on a 1920 x 1080 picture with a 200 x 200 hole, radius 3, beside cv::inpaint
//   called directly: the wrapper is to add no more than 5 % of CPU time (both run on the calling
//   thread; on a loaded machine their wall times vary by a quarter from run to run);
// - the exemplar inpainter at (detail, quality) = (50, 50) and the three presets on an 800 x 600
//   picture with an 80 x 80 hole (< 5 s) and a 1920 x 1080 picture with a 200 x 150 hole
//   (< 60 s), one thread, its working memory at the peak under ten times the picture: patch count
//   and PSNR inside the hole against the undamaged picture, beside cv::inpaint (Telea,
//   Navier-Stokes) and the straight-line fill on the same inputs. Run alone for the peak:
//   build/bench/VisionBench --benchmark_filter=Exemplar
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/Dingo7Inpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/Lingo6Inpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/NavierStokesInpainter.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <malloc.h>

using namespace KRVV;

namespace {

// A photograph-like picture: soft gradients with fine noise, and a centred square hole.
struct Damaged {
    cv::Mat picture, hole;
};

Damaged damaged(int width, int height, int side, int type) {
    cv::Mat bgr(height, width, CV_8UC3);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const int n = int(random() % 7) - 3;
            line[x] = cv::Vec3b(uchar(60 + x * 120 / width + n), uchar(90 + y * 100 / height + n),
                                uchar(170 + n));
        }
    }
    Damaged d;
    if (type == CV_8UC4)
        cv::cvtColor(bgr, d.picture, cv::COLOR_BGR2BGRA);
    else
        d.picture = bgr;
    d.hole = cv::Mat::zeros(height, width, CV_8UC1);
    d.hole(cv::Rect((width - side) / 2, (height - side) / 2, side, side)).setTo(255);
    return d;
}

void BM_Dingo7At4K(benchmark::State& state) {
    const Damaged d = damaged(3840, 2160, 500, CV_8UC4);
    for (auto _ : state)
        benchmark::DoNotOptimize(Inpainting::Dingo7Inpainter().Inpaint(
            d.picture, d.hole, std::make_shared<Common::NoProgress>(),
            Common::CancellationToken::None()));
}
BENCHMARK(BM_Dingo7At4K)->Unit(benchmark::kMillisecond);

void BM_OpenCVTeleaAt4K(benchmark::State& state) {
    const Damaged d = damaged(3840, 2160, 500, CV_8UC3);
    for (auto _ : state) {
        cv::Mat filled;
        cv::inpaint(d.picture, d.hole, filled, 3.0, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(BM_OpenCVTeleaAt4K)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NavierStokesAt1080p(benchmark::State& state) {
    const Damaged d = damaged(1920, 1080, 200, CV_8UC3);
    for (auto _ : state)
        benchmark::DoNotOptimize(Inpainting::NavierStokesInpainter().Inpaint(
            d.picture, d.hole, std::make_shared<Common::NoProgress>(),
            Common::CancellationToken::None()));
}
BENCHMARK(BM_NavierStokesAt1080p)->Unit(benchmark::kMillisecond);

void BM_OpenCVNavierStokesAt1080p(benchmark::State& state) {
    const Damaged d = damaged(1920, 1080, 200, CV_8UC3);
    for (auto _ : state) {
        cv::Mat filled(d.picture.size(), d.picture.type());
        cv::inpaint(d.picture, d.hole, filled, 3.0, cv::INPAINT_NS);
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(BM_OpenCVNavierStokesAt1080p)->Unit(benchmark::kMillisecond);

// A picture with texture for patches to find: soft gradients, fine noise, stripes and
// panels, in Lab; the hole is a rectangle 50 pixels in from the top left corner.
struct LabHole {
    cv::Mat truth, damaged, hole;
};

LabHole labHole(int width, int height, cv::Size hole) {
    Damaged d = damaged(width, height, 2, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = (y / 40) % 2 * 20; x < width; x += 40)
            cv::line(d.picture, {x, y}, {x + 8, y}, cv::Scalar(40, 60, 90));
    cv::rectangle(d.picture, cv::Rect(width / 2, height / 3, width / 4, height / 5),
                  cv::Scalar(230, 230, 230), cv::FILLED);
    LabHole l;
    cv::cvtColor(d.picture, l.truth, cv::COLOR_BGR2Lab);
    l.hole = cv::Mat::zeros(height, width, CV_8UC1);
    l.hole(cv::Rect(cv::Point(50, 50), hole)).setTo(255);
    l.damaged = l.truth.clone();
    l.damaged.setTo(cv::Scalar::all(0), l.hole);
    return l;
}

// Outside the hole the fills leave the picture as it was, so the whole difference is the hole's.
double holePsnr(const cv::Mat& filled, const LabHole& l) {
    cv::Mat difference;
    cv::absdiff(filled, l.truth, difference);
    difference.convertTo(difference, CV_64F);
    const cv::Scalar perChannel = cv::sum(difference.mul(difference));
    const double total = perChannel[0] + perChannel[1] + perChannel[2];
    const double count = double(cv::countNonZero(l.hole)) * 3.0;
    return total == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (total / count));
}

// Resident now, from /proc/self/statm (pages).
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * 4096.0 / 1048576.0;
}

// The peak resident since the last reset ("VmHWM"), and its reset to the resident of now.
double peakMegabytes() {
    double peak = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                peak = std::atof(line + 6) / 1024.0;
        std::fclose(status);
    }
    return peak;
}

void resetPeak() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

std::shared_ptr<Inpainting::ExemplarInpainterParameters> preset(int which) {
    switch (which) {
    case 1:
        return std::make_shared<Inpainting::RealWorldExemplarInpainterParameters>();
    case 2:
        return std::make_shared<Inpainting::UIExemplarInpainterParameters>();
    case 3:
        return std::make_shared<Inpainting::GradientExemplarInpainterParameters>();
    default:
        return std::make_shared<Inpainting::ExemplarInpainterParameters>(50, 50);
    }
}

// Arguments: picture width, height, hole width, height, settings (0: detail and quality 50;
// 1 real world, 2 user interface, 3 gradient).
void BM_ExemplarFill(benchmark::State& state) {
    const LabHole l = labHole(int(state.range(0)), int(state.range(1)),
                              cv::Size(int(state.range(2)), int(state.range(3))));
    Inpainting::ExemplarInpainter inpainter(preset(int(state.range(4))));
    // One thread: OpenCV's own workers off for the run.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(0);
    // Memory an earlier case freed would otherwise be reused without showing in the resident
    // size, and a later case would look lighter than it is.
    ::malloc_trim(0);
    resetPeak();
    const double before = residentMegabytes();
    int patches = 0;
    cv::Mat filled;
    for (auto _ : state) {
        auto counting = std::make_shared<Common::CustomProgress>();
        patches = 0;
        counting->SetOnProgress([&](unsigned, unsigned, float) { ++patches; });
        filled = inpainter.Inpaint(l.damaged, l.hole, counting, Common::CancellationToken::None())
                     .clone();
    }
    // What the fill itself holds at its peak, beside the picture's own size; read before the
    // score below, whose double-precision differences would otherwise be the peak.
    const double working = peakMegabytes() - before;
    cv::setNumThreads(threads);
    state.counters["patches"] = patches;
    state.counters["psnr"] = filled.empty() ? 0.0 : holePsnr(filled, l);
    state.counters["workingMB"] = working;
    state.counters["pictureMB"] = double(l.truth.total() * l.truth.elemSize()) / 1048576.0;
}
BENCHMARK(BM_ExemplarFill)
    ->Args({800, 600, 80, 80, 0})
    ->Args({800, 600, 80, 80, 1})
    ->Args({800, 600, 80, 80, 2})
    ->Args({800, 600, 80, 80, 3})
    ->Args({1920, 1080, 200, 150, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same holes filled by OpenCV (0 Telea, 1 Navier-Stokes) and by the straight-line fill (2).
void BM_ExemplarBaselines(benchmark::State& state) {
    const LabHole l = labHole(int(state.range(0)), int(state.range(1)),
                              cv::Size(int(state.range(2)), int(state.range(3))));
    cv::Mat filled;
    for (auto _ : state) {
        switch (state.range(4)) {
        case 0:
            cv::inpaint(l.damaged, l.hole, filled, 3.0, cv::INPAINT_TELEA);
            break;
        case 1:
            cv::inpaint(l.damaged, l.hole, filled, 3.0, cv::INPAINT_NS);
            break;
        default: {
            cv::Mat rgba;
            cv::cvtColor(l.damaged, rgba, cv::COLOR_BGR2BGRA);
            cv::Mat out = Inpainting::Lingo6Inpainter().Inpaint(
                rgba, l.hole, std::make_shared<Common::NoProgress>(),
                Common::CancellationToken::None());
            cv::cvtColor(out, filled, cv::COLOR_BGRA2BGR);
        }
        }
    }
    state.counters["psnr"] = holePsnr(filled, l);
}
BENCHMARK(BM_ExemplarBaselines)
    ->Args({800, 600, 80, 80, 0})
    ->Args({800, 600, 80, 80, 1})
    ->Args({800, 600, 80, 80, 2})
    ->Args({1920, 1080, 200, 150, 0})
    ->Args({1920, 1080, 200, 150, 1})
    ->Args({1920, 1080, 200, 150, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace
