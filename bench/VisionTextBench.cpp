// Stroke-width text detection on a 1920 x 1080 page of rendered lines (dark on light; 31 laid
// out, of which the 28 that reach the page are scored) and its inverse, on one thread, beside
// Tesseract's layout analysis (text-line boxes) and OpenCV's MSER regions of the same page, in the
// same run:
// - time per stage (both transforms, components, letter filter, pairing, chaining, pruning),
//   candidate and pair counts; target: 2 s in total and 1 GB at the peak;
// - lines found (a line counts when one box covers 90 % of its drawn box), false boxes (those
//   touching no line) and time of each; target: at least Tesseract's lines, in no more than
//   five times its time.
// Run alone for the peak: build/bench/VisionBench --benchmark_filter=Text
#include "Libraries/Visorix/Shared/Common/Algorithms.h"
#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthBasedTextDetector.h"
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthTransformer.h"

#include <benchmark/benchmark.h>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace KRVV;

namespace {

// Tesseract measured on one thread, like the detector.
const bool kOneThread = [] { return setenv("OMP_THREAD_LIMIT", "1", 1) == 0; }();

struct Page {
    cv::Mat gray;
    std::vector<cv::Rect> lines;
};

// 31 lines of words in three sizes, dark on light, each line's drawn box kept. The last three
// fall below the page: they leave no ink and no line to find (an empty box would count as found
// by any box, or by none).
Page textPage(bool inverse) {
    Page page;
    page.gray = cv::Mat(1080, 1920, CV_8UC1, cv::Scalar(246));
    const std::vector<std::string> words{
        "capture", "window",  "region", "annotation", "arrow",      "callout",
        "editor",  "library", "share",  "export",     "screenshot", "video",
        "panel",   "toolbar", "preset", "recording",  "stamp",      "highlight",
        "step",    "magnify", "blur",   "crop",       "canvas",     "layer"};
    std::mt19937 random(31);
    const double scales[] = {0.7, 0.9, 1.1};
    int y = 12;
    for (int line = 0; line < 31; ++line) {
        const double scale = scales[line % 3];
        std::string text;
        for (int w = 0; w < 9; ++w)
            text += (w ? " " : "") + words[random() % words.size()];
        int baseline = 0;
        const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, 2, &baseline);
        y += size.height;
        cv::putText(page.gray, text, cv::Point(40, y), cv::FONT_HERSHEY_SIMPLEX, scale,
                    cv::Scalar(25), 2, cv::LINE_AA);
        // The line's box is that of its ink: descenders only where the words have them.
        cv::Mat ink = cv::Mat::zeros(page.gray.size(), CV_8UC1);
        cv::putText(ink, text, cv::Point(40, y), cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255),
                    2, cv::LINE_AA);
        const cv::Rect drawn = cv::boundingRect(ink);
        if (!drawn.empty())
            page.lines.push_back(drawn);
        y += baseline + 10;
    }
    if (inverse)
        page.gray = 255 - page.gray;
    return page;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Lines covered to 90 % by one box ("lines"; "alone" when that box is also no more than half
// as high again as the line, so one box over two lines counts for neither), and boxes that
// touch no line. A line not found is told as "missed_split" when two or more boxes each cover
// a tenth of it and together 85 % (the line cut in two at a gap), or "missed_short" when one box
// covers 80 % of it (the line found, less a part of its ink: a dot, a first letter).
void score(benchmark::State& state, const Page& page, const std::vector<cv::Rect>& boxes) {
    int found = 0, alone = 0, falseBoxes = 0, split = 0, shortOf = 0;
    for (const cv::Rect& line : page.lines) {
        bool covered = false, single = false;
        int parts = 0;
        double partsCover = 0, bestCover = 0;
        for (const cv::Rect& box : boxes) {
            const double cover = double((box & line).area()) / double(line.area());
            const bool covers = cover >= 0.9;
            covered = covered || covers;
            single = single || (covers && box.height <= 1.5 * line.height);
            bestCover = std::max(bestCover, cover);
            if (cover >= 0.1) {
                ++parts;
                partsCover += cover;
            }
        }
        found += covered ? 1 : 0;
        alone += single ? 1 : 0;
        if (!covered && parts >= 2 && partsCover >= 0.85)
            ++split;
        else if (!covered && bestCover >= 0.8)
            ++shortOf;
    }
    for (const cv::Rect& box : boxes) {
        bool touches = false;
        for (const cv::Rect& line : page.lines)
            touches = touches || (box & line).area() > 0;
        falseBoxes += touches ? 0 : 1;
    }
    state.counters["lines"] = found;
    state.counters["alone"] = alone;
    state.counters["of"] = double(page.lines.size());
    state.counters["false"] = falseBoxes;
    state.counters["boxes"] = double(boxes.size());
    state.counters["missed_split"] = split;
    state.counters["missed_short"] = shortOf;
}

void BM_TextStrokeWidth(benchmark::State& state) {
    const Page page = textPage(state.range(0) != 0);
    std::vector<cv::Rect> boxes;
    for (auto _ : state) {
        const auto blocks = Recognition::StrokeWidthBasedTextDetector().FindText(
            page.gray, std::make_shared<Common::NoProgress>(), Common::CancellationToken::None());
        boxes.clear();
        for (const auto& block : blocks)
            boxes.push_back(block.BoundingBox());
    }
    score(state, page, boxes);
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_TextStrokeWidth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The detector's stages one by one, as its run chains them.
void BM_TextStrokeWidthStages(benchmark::State& state) {
    const Page page = textPage(state.range(0) != 0);
    auto none = [] { return std::make_shared<Common::NoProgress>(); };
    const auto token = Common::CancellationToken::None();
    const Recognition::StrokeWidthBasedTextDetector detector;
    double t[6] = {};
    double candidates = 0, letters = 0, pairs = 0, blocks = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const cv::Mat a =
            Recognition::StrokeWidthTransformer().Transform(page.gray, true, none(), token);
        const cv::Mat b =
            Recognition::StrokeWidthTransformer().Transform(page.gray, false, none(), token);
        t[0] += since(start);
        start = std::chrono::steady_clock::now();
        const std::list<cv::Scalar_<uchar>> noStroke{cv::Scalar_<uchar>(255, 0, 0, 0)};
        const auto scale = Common::AssociationFunctionFactory::Scale(3.0);
        auto ca = Common::ImageUtilities::ConnectedComponents(a, noStroke, true, false, scale, {},
                                                              none(), token);
        auto cb = Common::ImageUtilities::ConnectedComponents(b, noStroke, true, false, scale, {},
                                                              none(), token);
        t[1] += since(start);
        candidates = double(ca.size() + cb.size());
        start = std::chrono::steady_clock::now();
        detector.FilterComponentsForLetterCandidates(ca, none(), token);
        detector.FilterComponentsForLetterCandidates(cb, none(), token);
        t[2] += since(start);
        letters = double(ca.size() + cb.size());
        start = std::chrono::steady_clock::now();
        const auto pa = detector.PairAndFilterUnpairedComponents(ca, none(), token);
        const auto pb = detector.PairAndFilterUnpairedComponents(cb, none(), token);
        t[3] += since(start);
        pairs = double(pa.size() + pb.size());
        start = std::chrono::steady_clock::now();
        auto found = detector.ConstructTextBlocks(ca, pa, none(), token);
        found.splice(found.end(), detector.ConstructTextBlocks(cb, pb, none(), token));
        t[4] += since(start);
        start = std::chrono::steady_clock::now();
        Common::Algorithms::RemoveEncapsulatedRegions_InPlace(found);
        t[5] += since(start);
        blocks = double(found.size());
    }
    const double n = double(state.iterations());
    const char* names[] = {"transforms_ms", "components_ms", "filter_ms",
                           "pairing_ms",    "chaining_ms",   "pruning_ms"};
    for (int i = 0; i < 6; ++i)
        state.counters[names[i]] = t[i] / n;
    state.counters["candidates"] = candidates;
    state.counters["letters"] = letters;
    state.counters["pairs"] = pairs;
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_TextStrokeWidthStages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Tesseract's page layout: the text lines it would read, without reading them.
void BM_TextTesseractLayout(benchmark::State& state) {
    const Page page = textPage(state.range(0) != 0);
    tesseract::TessBaseAPI api;
    if (!kOneThread || api.Init(nullptr, "eng") != 0) {
        state.SkipWithError("Tesseract could not start (eng traineddata missing?)");
        return;
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    std::vector<cv::Rect> boxes;
    for (auto _ : state) {
        api.SetImage(page.gray.data, page.gray.cols, page.gray.rows, 1, int(page.gray.step));
        std::unique_ptr<tesseract::PageIterator> lines(api.AnalyseLayout());
        boxes.clear();
        if (lines) {
            do {
                int left = 0, top = 0, right = 0, bottom = 0;
                if (lines->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    boxes.emplace_back(left, top, right - left, bottom - top);
            } while (lines->Next(tesseract::RIL_TEXTLINE));
        }
    }
    score(state, page, boxes);
    api.End();
}
BENCHMARK(BM_TextTesseractLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// OpenCV's maximally stable regions: letter-like regions, not grouped into lines.
void BM_TextOpenCVMSER(benchmark::State& state) {
    const Page page = textPage(state.range(0) != 0);
    std::vector<cv::Rect> boxes;
    for (auto _ : state) {
        std::vector<std::vector<cv::Point>> regions;
        cv::MSER::create()->detectRegions(page.gray, regions, boxes);
    }
    score(state, page, boxes);
}
BENCHMARK(BM_TextOpenCVMSER)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
