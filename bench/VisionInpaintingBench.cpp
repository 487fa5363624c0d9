// The flat-colour and Navier-Stokes inpainters beside OpenCV in the same run:
// - Dingo7 on a 3840 x 2160 picture with a 500 x 500 hole (< 100 ms), beside cv::inpaint
//   (Telea) of the same hole;
// - Navier-Stokes on a 1920 x 1080 picture with a 200 x 200 hole, radius 3, beside cv::inpaint
//   called directly: the wrapper is to add no more than 5 %.
#include "Libraries/Visorix/Shared/Inpainting/Dingo7Inpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/NavierStokesInpainter.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <random>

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

} // namespace
