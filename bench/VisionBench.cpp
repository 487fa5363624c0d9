// The vision engine's click-time work, each beside an OpenCV counterpart on the same
// generated, seeded screenshot-like picture in the same run:
// - colour predicate calls per second, plain and remembered per reference colour;
// - the magic wand over a region covering the whole picture (2880 x 1800 < 150 ms,
//   5120 x 2880 < 400 ms), beside cv::floodFill;
// - lasso snapping around a window at 2880 x 1800 (< 1 s), beside one cv::Canny of the mask;
// - content-aware fill of a 500 x 500 hole at 2880 x 1800 (< 100 ms), beside cv::inpaint
//   (Telea) of the same hole;
// - Smart Move detection at 1920 x 1080 (<= 0.3 s) and 2880 x 1800 (<= 1 s, peak memory
//   < 1.2 GB), and its phases, beside cv::connectedComponentsWithStats of the thresholded
//   picture;
// - dominant colours of the reduced picture (< 200 ms), beside one cv::kmeans of its samples;
// - Auto-Simplify at 2880 x 1800 (< 3 s) and its stages.
#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/Lingo6Inpainter.h"
#include "Libraries/Visorix/Shared/Recognition/DominantColors.h"
#include "Libraries/Visorix/Shared/Recognition/TextBlockDetector.h"
#include "Libraries/Visorix/Shared/Selection/GlobalWandSelector.h"
#include "Libraries/Visorix/Shared/Selection/LassoSelector.h"
#include "Libraries/Visorix/Shared/Selection/WandSelector.h"
#include "Libraries/Visorix/Shared/SmartMove/SmartMove.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <sys/resource.h>

#include <chrono>
#include <random>
#include <vector>

using namespace KRVV;

namespace {

// Shared by the predicates, the wands, the lasso and Smart Move, so their times belong to the same
// notion of "close enough".
constexpr float kTolerance = 10.0f;

// The bare desktop as 8-bit RGBA, with a faint noise, so that a wand on it meets many close
// colours, not one. `random` goes on from where the noise leaves it.
cv::Mat noisyDesktop(int width, int height, std::mt19937& random) {
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        auto* line = image.ptr<cv::Vec4b>(y);
        for (int x = 0; x < width; ++x) {
            // n runs from -2 to 2 and shifts the three colour channels together, which gives five
            // colours, from (56, 94, 138) to (60, 98, 142). The cast comes before the subtraction
            // because the generator's result is unsigned and 0 - 2 would wrap round.
            const int n = int(random() % 5) - 2;
            line[x] = cv::Vec4b(uchar(58 + n), uchar(96 + n), uchar(140 + n), 255);
        }
    }
    return image;
}

// A desktop with windows, title bars and lines of text.
cv::Mat screenshot(int width, int height) {
    // The seed is fixed and the numbers are taken with %, not with a standard distribution, whose
    // results differ between libraries. The same size therefore gives the same picture in any run,
    // for our code and for OpenCV's.
    std::mt19937 random(2880);
    cv::Mat image = noisyDesktop(width, height, random);
    // Draws a pale frame, a title bar 44 pixels high and rows of dark boxes standing for letters.
    // It draws from the shared generator, so a change to the first window also changes the text of
    // the second.
    auto window = [&](cv::Rect frame, cv::Scalar title) {
        cv::rectangle(image, frame, cv::Scalar(250, 250, 250, 255), cv::FILLED);
        cv::rectangle(image, cv::Rect(frame.x, frame.y, frame.width, 44), title, cv::FILLED);
        // Rows start 70 pixels below the top, clear of the title bar, and are 26 apart as long as
        // 16 pixels still fit. At full size the first window spans 120 to 1420, so its rows run
        // from 190 to 1386: 47 rows.
        for (int y = frame.y + 70; y + 16 < frame.br().y; y += 26)
            for (int x = frame.x + 30; x + 60 < frame.br().x;) {
                // A word has 2 to 10 letters, each 4 to 9 pixels wide and 9 to 14 high.
                const int letters = 2 + int(random() % 9);
                for (int i = 0; i < letters; ++i) {
                    const int w = 4 + int(random() % 6), h = 9 + int(random() % 6);
                    // The top is set from the height, so letters of different heights stand on one
                    // line, y + 15. Letters are 2 pixels apart and words 12, the 2 after the last
                    // letter and 10 more.
                    cv::rectangle(image, cv::Rect(x, y + 15 - h, w, h), cv::Scalar(30, 30, 30, 255),
                                  cv::FILLED);
                    x += w + 2;
                }
                x += 10;
            }
    };
    // Positions and sizes of the windows are given for 2880 x 1800 and scaled to the picture. At
    // 720 x 450 the factor is 0.25 and the first window becomes 25, 30, 375 x 325. The title bar
    // and the letters keep their pixel sizes, so a smaller picture holds fewer words, not smaller
    // ones.
    const double sx = width / 2880.0, sy = height / 1800.0;
    auto scaled = [&](int x, int y, int w, int h) {
        return cv::Rect(int(x * sx), int(y * sy), int(w * sx), int(h * sy));
    };
    window(scaled(100, 120, 1500, 1300), cv::Scalar(225, 225, 228, 255));
    window(scaled(1900, 200, 850, 700), cv::Scalar(200, 210, 235, 255));
    return image;
}

// Used for the predicates, the wands and the lasso, which get their picture in Lab; the fill,
// Smart Move and Auto-Simplify get RGBA. The calls stand before the timed loops, so the conversion
// is not measured.
cv::Mat lab(const cv::Mat& rgba) {
    return Common::ImageUtilities::ChangeColorSpace(rgba, Common::ColorSpace::RGBA,
                                                    Common::ColorSpace::Lab);
}

// A picture the wand covers whole: the noisy desktop alone.
cv::Mat desktop(int width, int height) {
    std::mt19937 random(5120);
    return noisyDesktop(width, height, random);
}

// Compares one reference colour with the 720 * 450 = 324000 pixels of a small screenshot. The
// pixels are copied into a flat vector first, so that the loop measures the predicate and not the
// access to the picture.
void BM_DeltaE2000Calls(benchmark::State& state, bool memoised) {
    const cv::Mat picture = lab(screenshot(720, 450));
    std::vector<cv::Scalar_<uchar>> colours;
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x) {
            const auto p = picture.at<cv::Vec3b>(y, x);
            colours.emplace_back(p[0], p[1], p[2], 0);
        }
    // Made once before the loop, so whatever the remembering kind has stored in one round is there
    // for the next. Its figure is mainly that of a filled memory.
    const auto predicate = memoised
                               ? Common::AssociationFunctionFactory::MemoisedDeltaE2000(kTolerance)
                               : Common::AssociationFunctionFactory::DeltaE2000(kTolerance);
    // Index 162000 is the first pixel of row 225, left of the first window: a desktop colour. The
    // pass thus meets both near colours, the desktop's, and far ones, the windows' and letters'.
    const cv::Scalar_<uchar> reference = colours[colours.size() / 2];
    for (auto _ : state) {
        int accepted = 0;
        for (const auto& c : colours)
            accepted += predicate(reference, c);
        benchmark::DoNotOptimize(accepted);
    }
    // Turns the time into predicate calls per second.
    state.SetItemsProcessed(state.iterations() * int64_t(colours.size()));
}
BENCHMARK_CAPTURE(BM_DeltaE2000Calls, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeltaE2000Calls, memoised, true)->Unit(benchmark::kMillisecond);

// The click at (10, 10) must reach the entire picture. The two sizes have 5.2 and 14.7 million
// pixels, so time that grows with the area should rise about 2.8 times.
void BM_WandWholePicture(benchmark::State& state) {
    const cv::Mat picture = lab(desktop(int(state.range(0)), int(state.range(1))));
    Selection::WandSelector selector;
    for (auto _ : state) {
        const auto selection =
            selector.Select(picture, {10, 10}, kTolerance, std::make_shared<Common::NoProgress>(),
                            Common::CancellationToken::None());
        // A wand that stopped early would look fast, so a selection that misses even one pixel
        // fails the benchmark instead of giving a time.
        if (cv::countNonZero(selection.Matrix()) != picture.rows * picture.cols)
            state.SkipWithError("the wand did not cover the picture");
    }
}
BENCHMARK(BM_WandWholePicture)
    ->Args({2880, 1800})
    ->Args({5120, 2880})
    ->Unit(benchmark::kMillisecond);

void BM_OpenCVFloodFillWholePicture(benchmark::State& state) {
    const cv::Mat picture = lab(desktop(int(state.range(0)), int(state.range(1))));
    for (auto _ : state) {
        cv::Mat work = picture.clone();
        // floodFill wants a mask one pixel larger on each side, and does not enter mask pixels
        // that are already set, so it starts from zeros in each round.
        cv::Mat mask = cv::Mat::zeros(picture.rows + 2, picture.cols + 2, CV_8UC1);
        // The range is fixed, so pixels are compared with the clicked one and not with their
        // neighbours, by at most 4 in each channel. Filling goes to 4 neighbours, and 255 << 8 is
        // the value written to the mask; the picture itself is left as it was.
        cv::floodFill(work, mask, {10, 10}, cv::Scalar(), nullptr, cv::Scalar(4, 4, 4),
                      cv::Scalar(4, 4, 4),
                      4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        benchmark::DoNotOptimize(mask.data);
    }
}
BENCHMARK(BM_OpenCVFloodFillWholePicture)
    ->Args({2880, 1800})
    ->Args({5120, 2880})
    ->Unit(benchmark::kMillisecond);

// Runs on the picture with windows. The click at (10, 10) is on the desktop, as the first window
// begins only at (100, 120).
void BM_GlobalColour(benchmark::State& state) {
    const cv::Mat picture = lab(screenshot(2880, 1800));
    Selection::GlobalWandSelector selector;
    for (auto _ : state) {
        const auto selection =
            selector.Select(picture, {10, 10}, kTolerance, std::make_shared<Common::NoProgress>(),
                            Common::CancellationToken::None());
        benchmark::DoNotOptimize(selection.Matrix().data);
    }
}
BENCHMARK(BM_GlobalColour)->Unit(benchmark::kMillisecond);

// A lasso drawn loosely around the second window.
cv::Mat lassoAroundWindow() {
    // The ellipse has the same centre as the second window: 1900 + 850 / 2 = 2325 and 200 + 700 /
    // 2 = 550. At the middle of the sides it leaves 95 pixels left and right and 70 above and
    // below for the snapping to close. If the window moves in screenshot(), this must move with
    // it.
    cv::Mat lasso = cv::Mat::zeros(1800, 2880, CV_8UC1);
    cv::ellipse(lasso, cv::Point(2325, 550), cv::Size(520, 420), 0, 0, 360, cv::Scalar(255),
                cv::FILLED);
    return lasso;
}

void BM_LassoSnapping(benchmark::State& state) {
    const cv::Mat picture = lab(screenshot(2880, 1800));
    const cv::Mat lasso = lassoAroundWindow();
    Selection::LassoSelector selector;
    for (auto _ : state) {
        const auto selection =
            selector.Select(picture, lasso, kTolerance, std::make_shared<Common::NoProgress>(),
                            Common::CancellationToken::None());
        benchmark::DoNotOptimize(selection.Matrix().data);
    }
}
BENCHMARK(BM_LassoSnapping)->Unit(benchmark::kMillisecond);

// A yardstick for the order of size only: Canny finds the outline of the drawn mask and does not
// look at the picture.
void BM_OpenCVCannyOfLasso(benchmark::State& state) {
    const cv::Mat lasso = lassoAroundWindow();
    for (auto _ : state) {
        cv::Mat edges;
        cv::Canny(lasso, edges, 64, 128, 3, false);
        benchmark::DoNotOptimize(edges.data);
    }
}
BENCHMARK(BM_OpenCVCannyOfLasso)->Unit(benchmark::kMillisecond);

// Marks 250000 pixels to be filled, with 255. The square lies within the first window, below its
// title bar, so it is surrounded by white paper and text instead of plain desktop.
cv::Mat hole() {
    cv::Mat mask = cv::Mat::zeros(1800, 2880, CV_8UC1);
    mask(cv::Rect(400, 500, 500, 500)).setTo(255);
    return mask;
}

void BM_ContentAwareFill(benchmark::State& state) {
    const cv::Mat picture = screenshot(2880, 1800);
    const cv::Mat mask = hole();
    Inpainting::Lingo6Inpainter inpainter;
    for (auto _ : state) {
        const cv::Mat filled =
            inpainter.Inpaint(picture, mask, std::make_shared<Common::NoProgress>(),
                              Common::CancellationToken::None());
        benchmark::DoNotOptimize(filled.data);
    }
}
BENCHMARK(BM_ContentAwareFill)->Unit(benchmark::kMillisecond);

void BM_OpenCVInpaintTelea(benchmark::State& state) {
    cv::Mat picture;
    // cv::inpaint takes pictures of one or three channels, so the alpha goes first, outside the
    // timed loop.
    cv::cvtColor(screenshot(2880, 1800), picture, cv::COLOR_RGBA2RGB);
    const cv::Mat mask = hole();
    for (auto _ : state) {
        cv::Mat filled;
        cv::inpaint(picture, mask, filled, 3, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(filled.data);
    }
}
BENCHMARK(BM_OpenCVInpaintTelea)->Unit(benchmark::kMillisecond)->Iterations(1);

// In units of 1024 * 1024 bytes. This is the highest mark of the process since its start and does
// not fall again, so benchmarks run earlier in the same process count in it too; filter for one
// benchmark to see its own peak.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Smart Move as the facade runs it: the drawn RGBA picture, the user's default tolerance.
void BM_SmartMoveDetection(benchmark::State& state) {
    const cv::Mat picture = screenshot(int(state.range(0)), int(state.range(1)));
    std::size_t found = 0;
    for (auto _ : state) {
        // The predicate is asked for inside the loop, unlike in BM_DeltaE2000Calls, so getting it
        // is part of the measured time.
        const auto components = Common::SmartMove::GetSmartMoveComponents(
            picture, Common::AssociationFunctionFactory::MemoisedDeltaE2000(kTolerance),
            Common::SmartMove::SmartMoveParams());
        found = components.size();
    }
    // The picture is the same in each run, so a changed number of components means that the
    // detection changed, not its input.
    state.counters["components"] = double(found);
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_SmartMoveDetection)
    ->Args({1920, 1080})
    ->Args({2880, 1800})
    ->Unit(benchmark::kMillisecond);

// The phases: labelling with the size filter, then merging, then sorting.
void BM_SmartMovePhases(benchmark::State& state) {
    const cv::Mat picture = screenshot(2880, 1800);
    const Common::SmartMove::SmartMoveParams params;
    const double area = double(picture.rows) * double(picture.cols);
    // The size filter is handed to the labelling, so its cost is counted in label_ms. Its limits
    // are written out here, and a change to those of the detection has to be carried over by hand.
    auto accept = [&](const Common::ImageComponent<uchar>& c) {
        return Common::SmartMove::AcceptComponentSize(c, area, 0.001, 1.0, 50, 5);
    };
    double label = 0, merge = 0, sort = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The three steps hand on one list, which merging and sorting change in place, so their
        // order matters. Each clock reading ends one phase and starts the next, so no time falls
        // between them.
        auto components = Common::ImageUtilities::ConnectedComponents(
            picture, {}, true, true,
            Common::AssociationFunctionFactory::MemoisedDeltaE2000(kTolerance), accept,
            std::make_shared<Common::NoProgress>(), Common::CancellationToken::None());
        const auto t1 = std::chrono::steady_clock::now();
        Common::SmartMove::CombineComponentsByDistance({picture.cols, picture.rows}, 5, 5.0,
                                                       components,
                                                       std::make_shared<Common::NoProgress>());
        const auto t2 = std::chrono::steady_clock::now();
        Common::SmartMove::SortComponentsByAreaIncreasing(components);
        const auto t3 = std::chrono::steady_clock::now();
        label += std::chrono::duration<double, std::milli>(t1 - t0).count();
        merge += std::chrono::duration<double, std::milli>(t2 - t1).count();
        sort += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    // The sums are divided by the number of rounds, which makes the counters means per run,
    // comparable with the time of BM_SmartMoveDetection at the same size.
    state.counters["label_ms"] = label / n;
    state.counters["merge_ms"] = merge / n;
    state.counters["sort_ms"] = sort / n;
}
BENCHMARK(BM_SmartMovePhases)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenCVConnectedComponentsWithStats(benchmark::State& state) {
    cv::Mat gray, binary;
    cv::cvtColor(screenshot(int(state.range(0)), int(state.range(1))), gray, cv::COLOR_RGBA2GRAY);
    // With THRESH_OTSU the threshold is worked out from the picture and the 0 given is ignored.
    // Both conversions come before the loop, so only the labelling, with 8 neighbours, is timed.
    cv::threshold(gray, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    for (auto _ : state) {
        cv::Mat labels, stats, centroids;
        benchmark::DoNotOptimize(
            cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8));
    }
}
BENCHMARK(BM_OpenCVConnectedComponentsWithStats)
    ->Args({1920, 1080})
    ->Args({2880, 1800})
    ->Unit(benchmark::kMillisecond);

// The facade reduces a 2880 x 1800 picture by 4 to 720 x 450 before clustering.
void BM_DominantColours(benchmark::State& state) {
    cv::Mat reduced;
    // INTER_AREA averages blocks of 4 x 4 pixels, so letters blend with the paper and the
    // clustering meets colours in between as well.
    cv::resize(screenshot(2880, 1800), reduced, cv::Size(720, 450), 0, 0, cv::INTER_AREA);
    for (auto _ : state) {
        // Puts OpenCV's generator for this thread back to one state, so that random draws from it
        // repeat from round to round.
        cv::theRNG().state = 1;
        benchmark::DoNotOptimize(Recognition::FindDominantColors(4, reduced).size());
    }
}
BENCHMARK(BM_DominantColours)->Unit(benchmark::kMillisecond);

void BM_OpenCVKMeansOnce(benchmark::State& state) {
    cv::Mat reduced;
    cv::resize(screenshot(2880, 1800), reduced, cv::Size(720, 450), 0, 0, cv::INTER_AREA);
    const cv::Mat samples = Recognition::ConvertToBGR_32F(reduced);
    for (auto _ : state) {
        // k-means++ draws its starting centres from this generator. Without the reset, rounds
        // could start from other centres and need a different number of steps.
        cv::theRNG().state = 1;
        cv::Mat labels, centres;
        // One attempt with four clusters, the number also asked of FindDominantColors. The
        // criterion is COUNT alone, so 10 steps are the limit and the 1.0 has no say.
        cv::kmeans(samples, 4, labels, cv::TermCriteria(cv::TermCriteria::COUNT, 10, 1.0), 1,
                   cv::KMEANS_PP_CENTERS, centres);
        benchmark::DoNotOptimize(centres.data);
    }
}
BENCHMARK(BM_OpenCVKMeansOnce)->Unit(benchmark::kMillisecond);

void BM_AutoSimplify(benchmark::State& state) {
    const cv::Mat picture = screenshot(2880, 1800);
    std::size_t blocks = 0;
    for (auto _ : state) {
        cv::theRNG().state = 1;
        // A new manager for each round, so that blocks do not pile up and the counter gives those
        // of a single run.
        Recognition::SuiManager manager;
        Recognition::SuiMorphologyBasedTextBlockDetector detector;
        detector.Process(picture, manager, 5, std::make_shared<Common::NoProgress>(),
                         Common::CancellationToken::None());
        blocks = manager.Size();
    }
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_AutoSimplify)->Unit(benchmark::kMillisecond)->Iterations(3);

// Auto-Simplify's stages one by one, in milliseconds per run.
void BM_AutoSimplifyStages(benchmark::State& state) {
    const cv::Mat picture = screenshot(2880, 1800);
    Recognition::SuiMorphologyBasedTextBlockDetector detector;
    // The stages below are called directly, so the detail level has to be set first. It is the 5
    // that BM_AutoSimplify passes to Process; keep the two equal, or the stages no longer compare
    // with the total.
    detector.DetailLevelToTechnicalSettings(5);
    double t[5] = {};
    auto ms = [](auto a, auto b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        cv::theRNG().state = 1;
        Recognition::SuiManager manager;
        const auto t0 = std::chrono::steady_clock::now();
        // Only the search for rectangles uses the sharpened picture; the colours and the
        // background are read from the original.
        const cv::Mat sharpened = detector.Unsharp(picture);
        const auto t1 = std::chrono::steady_clock::now();
        // Reads from the inside out: find, drop the small rectangles, then prune the rest. The
        // second pruning thus sees fewer rectangles, and all three steps count in rects_ms.
        const auto rects = detector.PruneOutsideRects(
            detector.PruneSmallRects(detector.FindInterestingRects(sharpened)));
        const auto t2 = std::chrono::steady_clock::now();
        // Fills the manager, which the palette stage then works on, so this has to come before it.
        // The adding is counted in rectColours_ms.
        for (const auto& [rect, colour] : detector.FindRectColors(picture, rects))
            manager.Add({{rect}, Recognition::SuiTextBlocks::CustomColor, colour});
        const auto t3 = std::chrono::steady_clock::now();
        detector.FindDominantColorsForManager(manager);
        const auto t4 = std::chrono::steady_clock::now();
        manager.SetBackgroundColor(detector.FindBackgroundColor(picture));
        const auto t5 = std::chrono::steady_clock::now();
        // The places in t follow the order of the stages, and the counters below read them by the
        // same index; a new stage must be added in both.
        t[0] += ms(t0, t1), t[1] += ms(t1, t2), t[2] += ms(t2, t3), t[3] += ms(t3, t4),
            t[4] += ms(t4, t5);
    }
    const double n = double(state.iterations());
    state.counters["unsharp_ms"] = t[0] / n;
    state.counters["rects_ms"] = t[1] / n;
    state.counters["rectColours_ms"] = t[2] / n;
    state.counters["palette_ms"] = t[3] / n;
    state.counters["background_ms"] = t[4] / n;
}
BENCHMARK(BM_AutoSimplifyStages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
