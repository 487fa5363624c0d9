// The detector, the stitcher, the static border detector and the factory, on shifted crops
// of one generated page.
#include "Libraries/Visorix/Shared/Stitching/MemoryEfficientImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/PhaseCorrelationTranslationDetector.h"
#include "Libraries/Visorix/Shared/Stitching/StaticBorderDetector.h"
#include "Libraries/Visorix/Shared/Stitching/Stitcher.h"
#include "Libraries/Visorix/Shared/Stitching/StitcherFactory.h"

#include "StitchingTestSupport.h"
#include "VisionTestSupport.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace {

using namespace StitchingTest;
using Common::CancellationToken;
using Common::ColorSpace;
using Common::FinishState;
using Stitching::PhaseCorrelationTranslationDetector;
using Stitching::Stitcher;
using Stitching::TranslationOrientation;
using VisionTest::RecordingProgress;
namespace fs = std::filesystem;

// Shared by the tests that do not cancel. Tests that do cancel make their own token, because
// Cancel() on a token reaches whoever holds a copy of it.
const CancellationToken none = CancellationToken::None();

// A fresh sink for calls whose progress is not under test. Calls that check starts, finishes or
// reports pass a RecordingProgress instead.
std::shared_ptr<Common::IProgress> quiet() {
    return std::make_shared<Common::NoProgress>();
}

// Error is named by the caller and F is deduced. An exception of another type is not caught here
// and fails the test, so a match proves the type as well as the text: std::invalid_argument is not
// a std::runtime_error, and the tests rely on that difference.
template <typename Error, typename F> std::string errorText(F&& f) {
    try {
        f();
    } catch (const Error& error) {
        return error.what();
    }
    // Returned rather than asserted, so that the caller's EXPECT_EQ prints this text beside the
    // message it wanted.
    return "(nothing thrown)";
}

// ---- the detector ----

TEST(StitchingDetector, FindsTheShiftOfEachOrientation) {
    // The page is larger than the crops, so each shifted crop shows real page content at its
    // edges. Translations are written rows first, then columns, and give the movement of the
    // content: the crop taken at row 30 instead of 20 shows everything 10 rows higher, hence {-10,
    // 0}, and the crop at column 16 instead of 10 gives {0, -6}. An orientation that excludes the
    // real direction must answer 0, as the horizontal case does for a vertical shift.
    const cv::Mat source = page(300, 120);
    const cv::Mat a = source(cv::Rect(10, 20, 100, 200)).clone();
    struct Case {
        const char* name;
        TranslationOrientation orientation;
        cv::Mat second;
        Translation expected;
    } cases[] = {
        {"equal frames", TranslationOrientation::Both, a.clone(), {0, 0}},
        {"content up 10, vertical",
         TranslationOrientation::Vertical,
         source(cv::Rect(10, 30, 100, 200)).clone(),
         {-10, 0}},
        {"content up 10, both",
         TranslationOrientation::Both,
         source(cv::Rect(10, 30, 100, 200)).clone(),
         {-10, 0}},
        {"content up 10, horizontal",
         TranslationOrientation::Horizontal,
         source(cv::Rect(10, 30, 100, 200)).clone(),
         {0, 0}},
        {"content down 7, vertical",
         TranslationOrientation::Vertical,
         source(cv::Rect(10, 13, 100, 200)).clone(),
         {7, 0}},
        {"content left 6, horizontal",
         TranslationOrientation::Horizontal,
         source(cv::Rect(16, 20, 100, 200)).clone(),
         {0, -6}},
        {"content up 5 and right 4, both",
         TranslationOrientation::Both,
         source(cv::Rect(6, 25, 100, 200)).clone(),
         {-5, 4}},
    };
    for (const Case& c : cases) {
        PhaseCorrelationTranslationDetector detector(c.orientation, false, 1);
        auto progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(detector.DetectTranslation(a, c.second, ColorSpace::Gray, progress, none),
                  c.expected)
            << c.name;
        // Comparing the whole list pins the number of finishes too: one, and no second call from
        // an inner step.
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished}) << c.name;
        const auto [primary, alternative] =
            detector.DetectTranslationWithAlternative(a, c.second, ColorSpace::Gray, quiet(), none);
        EXPECT_EQ(primary, c.expected) << c.name;
        // Without a repeating pattern the second peak of a real shift is weak: the alternative
        // is the primary. (Equal frames are another matter: their spectrum has no imaginary
        // part, which the sign-only normalisation turns into a second, nearly as high peak.)
        if (c.expected != Translation()) {
            EXPECT_EQ(alternative, primary) << c.name;
        }
    }
}

TEST(StitchingDetector, RefusesBadPairsAndStoresWithTheirMessages) {
    PhaseCorrelationTranslationDetector detector(TranslationOrientation::Vertical, false, 2);
    // The valid partner in each pair. It is flat, which does not matter, since the checks must
    // refuse the pair before its content counts.
    const cv::Mat grey(20, 20, CV_8UC1, cv::Scalar(1));
    struct Case {
        cv::Mat first, second;
        const char* message;
    } cases[] = {
        {cv::Mat(), grey, "'image1' or 'image2' is empty."},
        {grey, cv::Mat(20, 20, CV_8UC3),
         "'image1' and 'image2' must be 8 bit single channel images."},
        {cv::Mat(20, 20, CV_16UC1), grey,
         "'image1' and 'image2' must be 8 bit single channel images."},
        {grey, cv::Mat(21, 20, CV_8UC1), "'image1' and 'image2' must be the same size"},
    };
    for (const Case& c : cases) {
        auto progress = std::make_shared<RecordingProgress>();
        // A refused pair must both throw and report Failed to the progress it was given. A caller
        // that watches just the progress would otherwise wait for an end that does not come.
        EXPECT_EQ(errorText<std::invalid_argument>([&] {
                      detector.DetectTranslation(c.first, c.second, ColorSpace::Gray, progress,
                                                 none);
                  }),
                  c.message);
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed}) << c.message;
        EXPECT_EQ(errorText<std::invalid_argument>([&] {
                      detector.DetectTranslationWithAlternative(c.first, c.second, ColorSpace::Gray,
                                                                quiet(), none);
                  }),
                  c.message);
    }
    // One frame makes no pair, so a store needs at least two. This refusal goes through the
    // overload that takes a store, which has a message of its own.
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_EQ(errorText<std::invalid_argument>([&] {
                  detector.DetectTranslation(store({grey}), ColorSpace::Gray, progress, none);
              }),
              "'imageProvider' does not contain enough images.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});

    // The zero thread count is tried on the constructor and on both factory functions. The same
    // text is expected from all three, so the factory must neither correct the value nor word the
    // refusal differently.
    for (const auto& make : std::vector<std::function<void()>>{
             [] { PhaseCorrelationTranslationDetector(TranslationOrientation::Both, true, 0); },
             [] {
                 Stitching::StitcherFactory::CreateStitcher(TranslationOrientation::Vertical, false,
                                                            0);
             },
             [] {
                 Stitching::StitcherFactory::CreateStitcherWithStaticBorderDetector(
                     TranslationOrientation::Vertical, false, 0, 1, 3);
             }})
        EXPECT_EQ(errorText<std::invalid_argument>(make), "'threadCount' must be 1 or greater.");
}

TEST(StitchingDetector, OverAStoreEveryPairIsMeasuredOnWorkers) {
    const cv::Mat source = page(900, 80);
    // Eleven frames give ten pairs. The steps are uneven so that answers stored under the wrong
    // pair show up, and 75 twice is a pause that must come out as {0, 0}. The largest step, 300 to
    // 390, still leaves 70 of the 160 rows in common.
    const std::vector<int> offsets{0, 30, 75, 75, 140, 200, 230, 300, 390, 420, 500};
    const auto frames = scrolled(source, 160, offsets);
    std::vector<Translation> expected;
    // The scroll offset grows while the content moves up, so the sign turns: 0 to 30 is expected
    // as {-30, 0}.
    for (std::size_t k = 1; k < offsets.size(); ++k)
        expected.emplace_back(offsets[k - 1] - offsets[k], 0);
    // Ten pairs do not divide evenly among 3 or 8 workers, so some get more than others. The
    // answer must stay in frame order whichever worker ends first, and the consistency pass must
    // leave these clear shifts alone.
    for (unsigned threads : {1u, 3u, 8u})
        for (bool consistent : {false, true}) {
            PhaseCorrelationTranslationDetector detector(TranslationOrientation::Vertical,
                                                         consistent, threads);
            auto progress = std::make_shared<RecordingProgress>();
            EXPECT_EQ(detector.DetectTranslation(store(frames), ColorSpace::Gray, progress, none),
                      expected)
                << threads << " threads, consistent " << consistent;
            EXPECT_EQ(progress->starts, 1);
            EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
            // One report per pair. This has to be an ASSERT, because back() on an empty vector in
            // the next check would be undefined.
            ASSERT_EQ(progress->reports.size(), expected.size());
            EXPECT_FLOAT_EQ(progress->reports.back().percent, 100.0f);
        }
    // More workers than pairs: four threads share a single comparison, and the surplus ones must
    // find nothing to do.
    PhaseCorrelationTranslationDetector detector(TranslationOrientation::Vertical, false, 4);
    EXPECT_EQ(
        detector.DetectTranslation(store({frames[0], frames[1]}), ColorSpace::Gray, quiet(), none),
        std::vector<Translation>{expected[0]});
}

TEST(StitchingDetector, TheConsistencyPassPrefersAnAlternativeThatRepeatsThePreviousShift) {
    std::vector<Translation> results{{-10, 0}, {-3, 0}};
    // The second argument holds the alternative of each pair, at the same index as its result, and
    // results is changed in place. Pair 1 measured -3, but its alternative -10 equals the result
    // of pair 0, so it becomes -10.
    PhaseCorrelationTranslationDetector::MakeConsistent(results, {{-10, 0}, {-10, 0}});
    EXPECT_EQ(results, (std::vector<Translation>{{-10, 0}, {-10, 0}}));
    // A rewrite is seen by the next pair; an alternative repeating nothing is left.
    results = {{-10, 0}, {-3, 0}, {-4, 0}, {-2, 0}};
    // Traced by index: 0 has no predecessor and keeps -10 despite its alternative -1. At 1 the
    // alternative -10 matches and replaces -3. At 2 the alternative is compared with the rewritten
    // -10, not the old -3, and replaces -4. At 3 the alternative -7 matches nothing, so -2 stays.
    PhaseCorrelationTranslationDetector::MakeConsistent(results,
                                                        {{-1, 0}, {-10, 0}, {-10, 0}, {-7, 0}});
    EXPECT_EQ(results, (std::vector<Translation>{{-10, 0}, {-10, 0}, {-10, 0}, {-2, 0}}));
}

TEST(StitchingDetector, ACancelledTokenComparesNoPair) {
    const cv::Mat source = page(400, 60);
    auto provider = std::make_shared<WatchedStore>();
    for (const cv::Mat& frame : scrolled(source, 100, {0, 20, 40, 60}))
        provider->Add(frame);
    CancellationToken token(false);
    token.Cancel();
    auto progress = std::make_shared<RecordingProgress>();
    PhaseCorrelationTranslationDetector detector(TranslationOrientation::Vertical, false, 2);
    EXPECT_TRUE(detector.DetectTranslation(provider, ColorSpace::Gray, progress, token).empty());
    // Cancellation has to be looked at before a frame is fetched, since a read can mean loading a
    // file. The watched store shows that not even the first pair was read.
    EXPECT_EQ(provider->reads, 0);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
    EXPECT_TRUE(progress->reports.empty());

    // Cancelled while the workers run: still an empty answer, and no report after the cancel.
    CancellationToken later(false);
    // The lambda holds a copy of the token while the detector gets another. This works because
    // copies share one cancelled state. The cancel comes from within a read of frame 2, which
    // belongs to the pairs 1-2 and 2-3, so the run is already under way.
    provider->onRead = [later](std::uint64_t index) {
        if (index == 2)
            later.Cancel();
    };
    progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(detector.DetectTranslation(provider, ColorSpace::Gray, progress, later).empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

TEST(StitchingDetector, AnErrorInsideAWorkerReachesTheCaller) {
    const cv::Mat source = page(600, 60);
    auto frames = scrolled(source, 100, {0, 20, 40, 60, 80, 100, 120, 140});
    cv::Mat colour;
    // The colour frame keeps its size, so it is the type check that refuses it and not the size
    // check. Frame 5 is part of the pairs 4-5 and 5-6, so two workers may fail in the same run,
    // yet the caller must see one exception and one Failed.
    cv::cvtColor(frames[5], colour, cv::COLOR_GRAY2BGR);
    frames[5] = colour;
    PhaseCorrelationTranslationDetector detector(TranslationOrientation::Vertical, false, 4);
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_EQ(errorText<std::invalid_argument>([&] {
                  detector.DetectTranslation(store(frames), ColorSpace::Gray, progress, none);
              }),
              "'image1' and 'image2' must be 8 bit single channel images.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});

    // A store that fails to give a frame: the store's own error, raised on this thread.
    auto failing = std::make_shared<WatchedStore>();
    for (const cv::Mat& frame : scrolled(source, 100, {0, 20, 40, 60, 80}))
        failing->Add(frame);
    // Thrown from inside a read, so the error starts in the store and not in the comparison. It
    // has to arrive with its own type and text: errorText catches std::runtime_error here, and a
    // wrapper of another type would escape it.
    failing->onRead = [](std::uint64_t index) {
        if (index == 3)
            throw std::runtime_error("'filename' could not be read.");
    };
    progress = std::make_shared<RecordingProgress>();
    EXPECT_EQ(errorText<std::runtime_error>(
                  [&] { detector.DetectTranslation(failing, ColorSpace::Gray, progress, none); }),
              "'filename' could not be read.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});
}

// ---- the stitcher ----

// Rows numbered by value, so where each frame row lands on the canvas can be read off.
cv::Mat numberedRows(int rows, int cols, int first) {
    // The values run from 1 to 250 and then repeat. A frame made with first = 10 starts with the
    // value 11, which is also row 10 of a frame made with first = 0. Frames joined at the right
    // offset therefore equal one longer numberedRows picture.
    cv::Mat frame(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y)
        frame.row(y).setTo(cv::Scalar((first + y) % 250 + 1));
    return frame;
}

TEST(StitchingStitcher, TheCanvasIsTheBoundingBoxOfThePlacedFrames) {
    // 40 wide and 100 high; cv::Size and cv::Rect put the width first, while a Translation puts
    // the rows first. A frame moves against its translation. For down, back, down the tops lie at
    // 0, 10, 5 and 15, so the canvas ends at 15 + 100 = 115. For up and left the last frame lies
    // 15 above and 20 left of the first, which is therefore moved to x 20, y 15 to keep every
    // position at zero or more.
    const cv::Size frame(40, 100);
    struct Case {
        const char* name;
        std::vector<Translation> translations;
        cv::Rect first;
        cv::Size canvas;
    } cases[] = {
        {"scrolled down 10", {{-10, 0}}, {0, 0, 40, 100}, {40, 110}},
        {"scrolled up 10", {{10, 0}}, {0, 10, 40, 100}, {40, 110}},
        {"down, back a little, down", {{-10, 0}, {5, 0}, {-10, 0}}, {0, 0, 40, 100}, {40, 115}},
        {"right 20", {{0, -20}}, {0, 0, 40, 100}, {60, 100}},
        {"diagonal", {{-10, -20}}, {0, 0, 40, 100}, {60, 110}},
        {"up and left", {{10, 20}, {0, 0}, {5, 0}}, {20, 15, 40, 100}, {60, 115}},
    };
    for (const Case& c : cases) {
        const auto geometry = Stitcher::CalculateResultImageProperties(c.translations, frame);
        EXPECT_EQ(geometry.firstFrame, c.first) << c.name;
        EXPECT_EQ(geometry.canvas, c.canvas) << c.name;
    }
}

TEST(StitchingStitcher, SeamsCutTheOverlapInTheMiddleWithoutTouchingTheFrame) {
    const cv::Mat frame = numberedRows(100, 40, 0);
    // A const cv::Mat protects its header but not the pixels it shares, so a function taking one
    // could still write into the frame. The clone is what the last check compares with.
    const cv::Mat before = frame.clone();
    const cv::Rect rect(0, 0, 40, 100);
    // Scrolled down 10: rows 0..45 cut, 46..99 pasted.
    cv::Mat mask = Stitcher::CropAndGetMask(frame, {-10, 0}, rect);
    // With a shift of 10 the frames share 90 rows, whose middle is row 45. The seam row itself is
    // cut too, so pasting starts at 46 and leaves 54 rows of 40 pixels.
    EXPECT_EQ(cv::countNonZero(mask.rowRange(0, 46)), 0);
    EXPECT_EQ(cv::countNonZero(mask.rowRange(46, 100)), 54 * 40);
    // Scrolled up 10: rows 0..54 pasted.
    mask = Stitcher::CropAndGetMask(frame, {10, 0}, rect);
    // Scrolling up puts the shared rows at 10 to 99 of the new frame, with the middle at 55. That
    // row is again on the cut side, which leaves 0 to 54.
    EXPECT_EQ(cv::countNonZero(mask.rowRange(0, 55)), 55 * 40);
    EXPECT_EQ(cv::countNonZero(mask.rowRange(55, 100)), 0);
    // Sideways: a vertical seam.
    mask = Stitcher::CropAndGetMask(frame, {0, -10}, rect);
    // The same rule on the width: 40 - 10 = 30 shared columns, middle 15, so columns 0 to 15 are
    // cut and 24 remain.
    EXPECT_EQ(cv::countNonZero(mask.colRange(0, 16)), 0);
    EXPECT_EQ(cv::countNonZero(mask.colRange(16, 40)), 24 * 100);
    // Diagonal (-10, -20): the part below the line from (0, 90) to (20, 0) stays.
    mask = Stitcher::CropAndGetMask(frame, {-10, -20}, rect);
    // The arguments of at() are row, then column. Two points are probed on each side of the
    // slanted seam: row 80, column 0 is just above its lower end and is cut, while row 99, column
    // 0 is below it and kept.
    EXPECT_EQ(mask.at<uchar>(99, 0), 255);
    EXPECT_EQ(mask.at<uchar>(80, 0), 0);
    EXPECT_EQ(mask.at<uchar>(10, 30), 255);
    EXPECT_EQ(mask.at<uchar>(0, 10), 0);
    EXPECT_TRUE(same(frame, before));
}

TEST(StitchingStitcher, FramesArePastedAtTheirOffsetsAndTheCallersFramesStayAsTheyWere) {
    // The second frame's numbers start 10 later, which is the same as scrolling down by 10. The
    // fixed answer {-10, 0} thus matches the pixels, and this test depends on the placing and
    // pasting, not on correlation.
    const std::vector<cv::Mat> frames{numberedRows(100, 30, 0), numberedRows(100, 30, 10)};
    std::vector<cv::Mat> copies;
    // Copying a cv::Mat shares its pixels, so without clone() the copies would change along with
    // the frames and the comparison below would prove nothing.
    for (const cv::Mat& f : frames)
        copies.push_back(f.clone());
    Stitcher stitcher(std::make_shared<FixedDetector>(std::vector<Translation>{{-10, 0}}));
    auto progress = std::make_shared<RecordingProgress>();
    const auto [canvas, translations] =
        stitcher.Stitch(store(frames), ColorSpace::Gray, progress, none);
    ASSERT_EQ(canvas.size(), cv::Size(30, 110));
    EXPECT_TRUE(same(canvas, numberedRows(110, 30, 0)));
    EXPECT_EQ(translations, (std::vector<Translation>{{-10, 0}}));
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_TRUE(same(frames[k], copies[k])) << k;

    // A zero step pastes nothing; the next frame is placed from the last pasted one.
    const std::vector<cv::Mat> three{numberedRows(100, 30, 0), numberedRows(100, 30, 0),
                                     numberedRows(100, 30, 20)};
    // The first two frames are equal and the third starts 20 rows on. The canvas must therefore be
    // 100 + 20 = 120 rows.
    Stitcher withPause(std::make_shared<FixedDetector>(std::vector<Translation>{{0, 0}, {-20, 0}}));
    EXPECT_TRUE(same(withPause.Stitch(store(three), ColorSpace::Gray, quiet(), none).first,
                     numberedRows(120, 30, 0)));

    // One frame comes back as it is, sharing its pixels, without asking the detector.
    auto detector = std::make_shared<FixedDetector>(std::vector<Translation>{});
    // This callback runs inside the detector, so being called at all is the failure. The picture
    // must come back from the store directly.
    detector->whileRunning = [] { ADD_FAILURE() << "the detector was asked"; };
    progress = std::make_shared<RecordingProgress>();
    const auto one =
        Stitcher(detector).Stitch(store({frames[0]}), ColorSpace::Gray, progress, none);
    EXPECT_EQ(one.first.data, frames[0].data);
    EXPECT_TRUE(one.second.empty());
    EXPECT_EQ(progress->starts, 1);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    progress = std::make_shared<RecordingProgress>();
    // An empty store is refused by the stitcher itself, with a message different from the
    // detector's own about too few images.
    EXPECT_EQ(errorText<std::invalid_argument>(
                  [&] { stitcher.Stitch(store({}), ColorSpace::Gray, progress, none); }),
              "'imageProvider' cannot be empty.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});
}

TEST(StitchingStitcher, CancellingBetweenStagesGivesAnEmptyResult) {
    const std::vector<cv::Mat> frames{numberedRows(100, 30, 0), numberedRows(100, 30, 10)};
    CancellationToken token(false);
    auto detector = std::make_shared<FixedDetector>(std::vector<Translation>{{-10, 0}});
    // The fixed detector still returns a usable {-10, 0} after the cancel. An empty list from the
    // detector thus cannot be the sign of cancelling; the stitcher has to look at the token again
    // before it builds the picture.
    detector->whileRunning = [token] { token.Cancel(); };
    auto progress = std::make_shared<RecordingProgress>();
    const auto [canvas, translations] =
        Stitcher(detector).Stitch(store(frames), ColorSpace::Gray, progress, token);
    EXPECT_TRUE(canvas.empty());
    EXPECT_TRUE(translations.empty());
    // The detector reported Finished for its own stage. The caller's progress must not receive
    // that, but just the one Cancelled that describes the whole stitch.
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});

    progress = std::make_shared<RecordingProgress>();
    // The second stage called on its own with the token already cancelled: it must give an empty
    // picture and report for itself. {30, 100} is the width and height of one frame.
    EXPECT_TRUE(
        Stitcher(detector)
            .BuildResultImage(store(frames), {{-10, 0}}, {30, 100}, CV_8UC1, progress, token)
            .empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

// ---- the static border detector ----

struct BarredPage {
    // content is the full scrolled area without bars, and expected is the picture a right stitch
    // gives: top, content and bottom, each once.
    cv::Mat top, bottom, content, expected;
    std::vector<cv::Mat> frames;
};

// Frames 400 rows high: a 40-row bar above and a 20-row bar below 340 scrolled rows.
BarredPage barredPage(const std::vector<int>& offsets, int cols = 120) {
    // The offsets must not be empty and must end with the largest, since the page is made just
    // long enough for the last frame. For {0, 60, 130} the content has 130 + 340 = 470 rows and
    // the expected picture 530. Different seeds keep the bars from resembling the content.
    BarredPage p;
    p.top = page(40, cols, 7);
    p.bottom = page(20, cols, 8);
    p.content = page(offsets.back() + 340, cols, 9);
    p.frames = withBars(scrolled(p.content, 340, offsets), p.top, p.bottom);
    cv::vconcat(std::vector<cv::Mat>{p.top, p.content, p.bottom}, p.expected);
    return p;
}

std::shared_ptr<Stitching::StaticBorderDetector>
borderDetector(std::shared_ptr<Stitching::IStitcher> inner, unsigned threshold = 1,
               unsigned neighbours = 3) {
    // The defaults 1 and 3 are the settings the factory and tool tests use as well. The content
    // box test lowers the neighbour minimum to 2.
    return std::make_shared<Stitching::StaticBorderDetector>(inner, threshold, neighbours);
}

TEST(StitchingStaticBorders, BarsAreCutAwayBeforeStitchingAndPutBackOnce) {
    const BarredPage p = barredPage({0, 60, 130, 200, 250, 330});
    auto inner =
        Stitching::StitcherFactory::CreateStitcher(TranslationOrientation::Vertical, false, 4);
    auto detector = borderDetector(inner);
    auto& impl = detector->Impl();
    // FindContent gets a store of its own, so the stitch below starts from a store nothing has
    // handled. The ranges exclude their end: 40 to 380 are the 340 scrolled rows between the bars.
    const auto content =
        impl.FindContent(store(p.frames), ColorSpace::Gray, p.frames[0].size(), quiet(), none);
    EXPECT_EQ(content.rows, cv::Range(40, 380));
    EXPECT_EQ(content.cols, cv::Range(0, 120));

    auto progress = std::make_shared<RecordingProgress>();
    // Kept in a variable because stitching changes the caller's store, and its frames are looked
    // at afterwards. Code that needs the full frames again must fill a new store.
    const auto provider = store(p.frames);
    const auto [image, translations] = detector->Stitch(provider, ColorSpace::Gray, progress, none);
    EXPECT_TRUE(same(image, p.expected));
    EXPECT_EQ(translations.size(), p.frames.size() - 1);
    EXPECT_EQ(impl.TopBorder().rows, 40);
    EXPECT_EQ(impl.BottomBorder().rows, 20);
    EXPECT_TRUE(impl.LeftBorder().empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    // The three stages report within their thirds of the whole.
    bool inFirst = false, inLast = false;
    for (const auto& report : progress->reports) {
        inFirst |= report.percent < 33.4f;
        inLast |= report.percent > 66.6f;
        EXPECT_LE(report.percent, 100.0f);
    }
    // The outer thirds are what is tested. The limits 33.4 and 66.6 leave a little room for float
    // rounding at the boundaries.
    EXPECT_TRUE(inFirst && inLast);
    // The store now holds the cropped frames.
    EXPECT_EQ(provider->At(0).rows, 340);

    // A second run whose content reaches every edge adds no border, whatever the first saved.
    const auto plain = scrolled(page(500, 120, 3), 200, {0, 50, 100});
    // The same detector object is used again on purpose, because the borders are kept in it
    // between calls. Old bars left in place would be added to this picture, which should have just
    // the 100 + 200 = 300 rows the frames cover. Calling page again with the same seed gives the
    // same pixels to compare with.
    const auto again = detector->Stitch(store(plain), ColorSpace::Gray, quiet(), none).first;
    EXPECT_TRUE(same(again, page(500, 120, 3).rowRange(0, 300)));
    EXPECT_TRUE(impl.TopBorder().empty());
    EXPECT_TRUE(impl.BottomBorder().empty());
}

TEST(StitchingStaticBorders, TheContentBoxIgnoresNoiseAndRefusesWhatHasNone) {
    auto detector = borderDetector(
        std::make_shared<Stitcher>(std::make_shared<FixedDetector>(std::vector<Translation>{})), 1,
        2);
    auto& impl = detector->Impl();
    // Two flat frames that differ in known places. The changed block covers rows 10 to 29 and
    // columns 20 to 29, which is the box expected below. If the lone pixel at row 45, column 55
    // counted, the box would stretch to reach it.
    cv::Mat a(50, 60, CV_8UC1, cv::Scalar(100));
    cv::Mat b = a.clone();
    b(cv::Rect(20, 10, 10, 20)).setTo(150);
    b.at<uchar>(45, 55) = 200; // alone: noise for a neighbour minimum of 2
    const auto content = impl.FindContent(store({a, b}), ColorSpace::Gray, a.size(), quiet(), none);
    EXPECT_EQ(content.rows, cv::Range(10, 30));
    EXPECT_EQ(content.cols, cv::Range(20, 30));
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    EXPECT_TRUE(impl.IsNoise(difference, 45, 55));
    EXPECT_FALSE(impl.IsNoise(difference, 15, 25));
    EXPECT_FALSE(impl.IsNoise(difference, 10, 20)); // a corner: four changed pixels around it

    struct Case {
        std::vector<cv::Mat> frames;
        const char* message;
        bool invalidArgument;
    } cases[] = {
        {{a, a.clone(), a.clone()}, "A bad content boundary was detected.", false},
        {{a}, "'imageProvider' doesn't contain enough images to identify a content box.", true},
        {{}, "'imageProvider' is empty.", true},
    };
    // Equal frames have no changed pixel and so no box, which is a fault of the data and a
    // std::runtime_error. Too few frames are a wrong argument. The conditional evaluates one
    // branch, so the stitch runs once for each case.
    for (const Case& c : cases) {
        auto progress = std::make_shared<RecordingProgress>();
        const auto run = [&] {
            detector->Stitch(store(c.frames), ColorSpace::Gray, progress, none);
        };
        EXPECT_EQ(c.invalidArgument ? errorText<std::invalid_argument>(run)
                                    : errorText<std::runtime_error>(run),
                  c.message);
        // front() needs a non-empty list, hence the ASSERT. The first finish is what counts here;
        // how many follow is left open.
        ASSERT_FALSE(progress->finishes.empty()) << c.message;
        EXPECT_EQ(progress->finishes.front(), FinishState::Failed) << c.message;
    }
    cv::Mat nothing;
    EXPECT_EQ(errorText<std::invalid_argument>([&] { impl.ApplyBorders(nothing, quiet(), none); }),
              "'image' is empty.");
}

TEST(StitchingStaticBorders, CancellingBetweenStagesLeavesNoBorderedResult) {
    const BarredPage p = barredPage({0, 60, 130});
    CancellationToken token(false);
    // The answers fit the offsets 0, 60 and 130, so without the cancel this would be an ordinary
    // stitch. The token is cancelled after the content box was found and while the inner stitcher
    // runs, so the last stage, which adds the bars, must be left out.
    auto inner = std::make_shared<FixedDetector>(std::vector<Translation>{{-60, 0}, {-70, 0}});
    inner->whileRunning = [token] { token.Cancel(); };
    auto detector = borderDetector(std::make_shared<Stitcher>(inner));
    auto progress = std::make_shared<RecordingProgress>();
    const auto [image, translations] =
        detector->Stitch(store(p.frames), ColorSpace::Gray, progress, token);
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(translations.empty());
    ASSERT_FALSE(progress->finishes.empty());
    EXPECT_EQ(progress->finishes.back(), FinishState::Cancelled);

    CancellationToken before(false);
    before.Cancel();
    progress = std::make_shared<RecordingProgress>();
    // A new store with full frames, because the run above may already have cropped the other.
    // Cancelling before the start must leave the caller's frames untouched.
    const auto provider = store(p.frames);
    EXPECT_TRUE(detector->Stitch(provider, ColorSpace::Gray, progress, before).first.empty());
    EXPECT_EQ(provider->At(0).rows, 400); // nothing cropped
}

// ---- the factory and whole stitches ----

TEST(StitchingFactory, BuildsTheChainWithTheGivenSettings) {
    const auto plain =
        Stitching::StitcherFactory::CreateStitcher(TranslationOrientation::Horizontal, true, 3);
    const auto stitcher = std::dynamic_pointer_cast<Stitcher>(plain);
    // A failed dynamic_pointer_cast gives null, so the chain is asserted link by link before the
    // next pointer is followed.
    ASSERT_TRUE(stitcher);
    auto detector =
        std::dynamic_pointer_cast<PhaseCorrelationTranslationDetector>(stitcher->Detector());
    ASSERT_TRUE(detector);
    EXPECT_EQ(detector->Orientation(), TranslationOrientation::Horizontal);
    EXPECT_TRUE(detector->ConsistencyMode());
    EXPECT_EQ(detector->ThreadCount(), 3u);

    const auto wrapped = std::dynamic_pointer_cast<Stitching::StaticBorderDetector>(
        Stitching::StitcherFactory::CreateStitcherWithStaticBorderDetector(
            TranslationOrientation::Both, false, 5, 2, 4));
    ASSERT_TRUE(wrapped);
    // The wrapper and its implementation must hold the same inner stitcher, not two with equal
    // settings. Comparing shared pointers compares the objects' addresses.
    EXPECT_EQ(wrapped->Impl().Stitcher(), wrapped->WrappedStitcher());
    const auto inner = std::dynamic_pointer_cast<Stitcher>(wrapped->WrappedStitcher());
    ASSERT_TRUE(inner);
    detector = std::dynamic_pointer_cast<PhaseCorrelationTranslationDetector>(inner->Detector());
    ASSERT_TRUE(detector);
    EXPECT_EQ(detector->Orientation(), TranslationOrientation::Both);
    EXPECT_FALSE(detector->ConsistencyMode());
    EXPECT_EQ(detector->ThreadCount(), 5u);
}

// Gives each test an empty folder for frame files and removes it afterwards.
class SpillFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests apart when several run at the same time, so
        // that one does not read or delete another's frame files.
        folder = fs::temp_directory_path() /
                 ("stitching-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left if it ended before
        // TearDown.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(SpillFolder, AScrolledPageComesBackPixelForPixelFromEitherStore) {
    // Twelve frames with uneven steps, ending at 700: the content has 1040 rows and the expected
    // picture 1100.
    const BarredPage p = barredPage({0, 45, 110, 180, 260, 300, 370, 455, 520, 600, 640, 700});
    // The same frames go through both stores and must give the same pixels. A memory budget of 0
    // makes the second store work from its files, so cropping has to survive being written out and
    // read back.
    for (bool spill : {false, true}) {
        std::shared_ptr<Stitching::IImageProvider> provider;
        if (spill)
            provider =
                std::make_shared<Stitching::MemoryEfficientImageProvider>(folder.string() + "/", 0);
        else
            provider = std::make_shared<Stitching::SimpleImageProvider>();
        for (const cv::Mat& frame : p.frames)
            provider->Add(frame);
        const auto stitcher = Stitching::StitcherFactory::CreateStitcherWithStaticBorderDetector(
            TranslationOrientation::Vertical, true, 8, 1, 3);
        const auto [image, translations] =
            stitcher->Stitch(provider, ColorSpace::Gray, quiet(), none);
        EXPECT_TRUE(same(image, p.expected)) << "spill " << spill;
        if (!same(image, p.expected))
            cv::imwrite((fs::path(::getenv("HOME")) / "stitched.png").string(), image);
    }
    // The same page sideways, without bars.
    cv::Mat wide;
    // Rows become columns, so the vertical page turns into one 1040 wide and 120 high. Crops 340
    // wide at 0, 50, 90 and 170 cover columns 0 to 509, which is why the comparison ends at 510.
    cv::transpose(p.content, wide);
    std::vector<cv::Mat> frames;
    for (int offset : {0, 50, 90, 170})
        frames.push_back(wide(cv::Rect(offset, 0, 340, wide.rows)).clone());
    const auto stitcher =
        Stitching::StitcherFactory::CreateStitcher(TranslationOrientation::Horizontal, false, 2);
    const auto image = stitcher->Stitch(store(frames), ColorSpace::Gray, quiet(), none).first;
    EXPECT_TRUE(same(image, wide.colRange(0, 510)));
}

TEST_F(SpillFolder, EightWorkersOverASpillStoreThatReloadsFrames) {
    const cv::Mat source = page(2400, 96);
    std::vector<int> offsets;
    // The steps repeat as 57, 57, 36, starting 0, 57, 114, 150. A consistency pass that clung to
    // the previous shift would be wrong at each 36. The last frame starts at 1950 and ends at
    // 2150, inside the 2400 rows.
    for (int k = 0; k < 40; ++k)
        offsets.push_back(k * 50 + (k % 3) * 7);
    const auto frames = scrolled(source, 200, offsets);
    // Room for three frames: every worker's reads move others to files and back.
    auto provider = std::make_shared<Stitching::MemoryEfficientImageProvider>(folder.string() + "/",
                                                                              3 * 200 * 96);
    for (const cv::Mat& frame : frames)
        provider->Add(frame);
    std::vector<Translation> expected;
    for (std::size_t k = 1; k < offsets.size(); ++k)
        expected.emplace_back(offsets[k - 1] - offsets[k], 0);
    // The caller's progress is never entered by two workers at once.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto progress = std::make_shared<Common::CustomProgress>();
    // fetch_add returns the count before the increase, so anything but 0 means another thread is
    // still inside. Both variables are atomic because workers may run this callback, and they are
    // captured by reference, so they must outlive every detector run below.
    progress->SetOnProgress([&](unsigned, unsigned, float) {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        inside.fetch_sub(1);
    });
    // The rounds share one provider, so later ones start with a mix of loaded and saved frames
    // left by the earlier. The middle round turns the consistency pass on.
    for (int round = 0; round < 3; ++round) {
        PhaseCorrelationTranslationDetector detector(TranslationOrientation::Vertical, round == 1,
                                                     8);
        EXPECT_EQ(detector.DetectTranslation(provider, ColorSpace::Gray, progress, none), expected)
            << round;
    }
    EXPECT_FALSE(overlapped);
    // The budget is three frames of 200 * 96 = 19200 bytes. The limit checked is four, which
    // allows for one frame above the budget.
    EXPECT_LE(provider->MemoryUsage(), 4u * 200 * 96);
}

TEST_F(SpillFolder, ADamagedFrameFileFailsTheStitchOnTheCallersThread) {
    const cv::Mat source = page(600, 60);
    auto provider =
        std::make_shared<Stitching::MemoryEfficientImageProvider>(folder.string() + "/", 0);
    for (const cv::Mat& frame : scrolled(source, 100, {0, 20, 40, 60, 80, 100}))
        provider->Add(frame);
    // The frame must be in its file before the file is damaged. If it were still in memory, the
    // stitch would not need to read the file and the test would prove nothing.
    ASSERT_TRUE(provider->MatSaved(2));
    // A frame has 100 * 60 = 6000 pixels, so 100 bytes cannot hold it and loading must fail.
    fs::resize_file(provider->FramePath(2), 100);
    auto progress = std::make_shared<RecordingProgress>();
    const auto stitcher =
        Stitching::StitcherFactory::CreateStitcher(TranslationOrientation::Vertical, false, 4);
    EXPECT_EQ(errorText<std::runtime_error>(
                  [&] { stitcher->Stitch(provider, ColorSpace::Gray, progress, none); }),
              "'filename' could not be read.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});
    // The failed load must not change the store's record: the frame still counts as saved, not as
    // loaded.
    EXPECT_TRUE(provider->MatSaved(2));
}

#ifdef VISORIX_TOOL
TEST_F(SpillFolder, TheToolStitchesFrameFilesAsAPersonRunsIt) {
    // The steps are 70, 80, 60, 80 and 70. The content has 360 + 340 = 700 rows, and the two bars
    // bring it to the 760 the tool is expected to print.
    const BarredPage p = barredPage({0, 70, 150, 210, 290, 360});
    std::string frames;
    for (std::size_t k = 0; k < p.frames.size(); ++k) {
        const fs::path path = folder / ("frame" + std::to_string(k) + ".png");
        // PNG keeps the pixels exactly, so the tool's result can be compared pixel for pixel with
        // the expected picture.
        ASSERT_TRUE(cv::imwrite(path.string(), p.frames[k]));
        // The quotes keep a path with a space in it together as one argument.
        frames += " '" + path.string() + "'";
    }
    const fs::path out = folder / "stitched.png";
    for (const std::string& spill : {std::string(), " --spill '" + folder.string() + "'"}) {
        // Without this the second run could pass on the picture the first one wrote.
        fs::remove(out);
        const auto run =
            VisionTest::runTool("stitch --orientation vertical --threads 8 --static-borders 1 3" +
                                spill + frames + " --out '" + out.string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("-70 0\n-80 0\n-60 0\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("into 120 x 760"), std::string::npos) << run.output;
        // IMREAD_UNCHANGED keeps the single channel. The default would load three channels, and
        // same() compares the type too.
        EXPECT_TRUE(same(cv::imread(out.string(), cv::IMREAD_UNCHANGED), p.expected)) << spill;
    }
    struct Case {
        std::string arguments;
        std::string said;
    } cases[] = {
        {"stitch --orientation vertical --threads 0" + frames + " --out '" + out.string() + "'",
         "'threadCount' must be 1 or greater."},
        {"stitch --orientation diagonal --threads 2" + frames + " --out '" + out.string() + "'",
         "--orientation must be vertical, horizontal or both"},
        {"stitch --orientation vertical --threads 2 '" + (folder / "none.png").string() +
             "' --out '" + out.string() + "'",
         "cannot read the picture"},
        {"stitch --orientation vertical --threads 2 --static-borders 1 3 '" +
             (folder / "frame0.png").string() + "' '" + (folder / "frame0.png").string() +
             "' --out '" + out.string() + "'",
         "A bad content boundary was detected."},
    };
    // Each case must end with status 1 and name its reason, which tells a refusal from a crash.
    // The last case gives the same picture twice: nothing changes between the frames, so there is
    // no content box and the library's message reaches the output.
    for (const Case& c : cases) {
        const auto run = VisionTest::runTool(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}
#endif

} // namespace
