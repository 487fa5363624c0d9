/*
 * Checks how a page picture is turned into text blocks with palette colours, on pictures small
 * enough for the expected numbers to be worked out by hand. Process fills a SuiManager with blocks
 * and reports its steps to a RecordingProgress, while other tests call the clustering, pruning,
 * outside-colour and palette functions directly. The detail level sets kernel and minimum sizes
 * that stay in the detector, so tests that look for or prune small rectangles set a level first.
 * Several tests reuse one detector or manager from step to step, so the order of their statements
 * matters.
 */
#include "Libraries/Visorix/Shared/Recognition/DominantColors.h"
#include "Libraries/Visorix/Shared/Recognition/TextBlockDetector.h"
#include "Libraries/Visorix/tests/VisionTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <set>

using namespace KRVV::Recognition;
using KRVV::Common::CancellationToken;
using KRVV::Common::FinishState;
using VisionTest::RecordingProgress;

namespace {

// Dark "text lines" on a light page, beside a coloured panel.
cv::Mat Page() {
    cv::Mat page(240, 320, CV_8UC4, cv::Scalar(240, 240, 240, 255));
    // Words are 24 wide and start every 30 pixels, which leaves gaps of 6. That is well under the
    // 21-wide closing kernel of detail level 5, so the words of a line can join into one block.
    for (int line = 0; line < 4; ++line)
        for (int word = 0; word < 5; ++word)
            cv::rectangle(page, cv::Rect(20 + word * 30, 30 + line * 40, 24, 10),
                          cv::Scalar(30, 30, 30, 255), cv::FILLED);
    // The last word ends at x = 164, so 36 pixels separate it from the panel, more than the same
    // kernel spans.
    cv::rectangle(page, cv::Rect(200, 30, 90, 160), cv::Scalar(40, 90, 200, 255), cv::FILLED);
    return page;
}

} // namespace

TEST(VisionDominantColours, MostFrequentFirstWhiteGivesGreyAndBadCounts) {
    // Clustering draws on OpenCV's random generator, so a fixed state makes the groups repeatable
    // from run to run.
    cv::theRNG().state = 12345;
    cv::Mat image(10, 10, CV_8UC4, cv::Scalar(255, 0, 0, 255));
    // The rows painted over the red fill set the counts: 3 rows of blue are 30 pixels, one row of
    // green and one of transparent black are 10 each, and 100 - 50 = 50 stay red.
    image(cv::Rect(0, 0, 10, 3)).setTo(cv::Scalar(0, 0, 255, 255));
    image(cv::Rect(0, 3, 10, 1)).setTo(cv::Scalar(0, 255, 0, 255));
    image(cv::Rect(0, 4, 10, 1)).setTo(cv::Scalar(0, 0, 0, 0));
    const auto colours = FindDominantColors(4, image);
    ASSERT_EQ(colours.size(), 4u);
    std::vector<int> counts;
    for (const auto& c : colours)
        counts.push_back(c.Count());
    EXPECT_EQ(counts, (std::vector<int>{50, 30, 10, 10}));
    EXPECT_FLOAT_EQ(colours[0].RedChannel(), 255) << "RGBA input becomes blue, green, red";
    EXPECT_FLOAT_EQ(colours[0].BlueChannel(), 0);
    EXPECT_FLOAT_EQ(colours[1].BlueChannel(), 255);
    // The last two (10 each) in either order: green and transparent-as-black.
    std::set<std::pair<float, float>> lastTwo{{colours[2].GreenChannel(), colours[2].RedChannel()},
                                              {colours[3].GreenChannel(), colours[3].RedChannel()}};
    EXPECT_EQ(lastTwo, (std::set<std::pair<float, float>>{{255, 0}, {0, 0}}));

    // One distinct colour still yields the four entries asked for, and each of them reads as the
    // same grey, 146 of 255, instead of white.
    const auto white = FindDominantColors(4, cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(255)));
    ASSERT_EQ(white.size(), 4u);
    for (const auto& c : white) {
        EXPECT_FLOAT_EQ(c.Red(), 146.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.ColorComponent(0), 146.0f / 255.0f);
    }

    // Five clusters cannot be made from 2 x 2 = 4 pixels, and zero clusters is refused even for a
    // picture with enough of them.
    EXPECT_THROW(FindDominantColors(5, cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(9))), cv::Exception);
    EXPECT_THROW(FindDominantColors(0, image), cv::Exception);
    // Each pixel becomes one row of three floats, so 2 x 3 pixels give 6 rows. The third input
    // channel (3) comes first and the alpha value (4) is dropped.
    const cv::Mat samples = ConvertToBGR_32F(cv::Mat(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4)));
    EXPECT_EQ(samples.size(), cv::Size(3, 6));
    EXPECT_EQ(samples.at<float>(5, 0), 3.0f);
}

TEST(VisionTextBlocks, DetailLevelsClampToTheTable) {
    // Levels below 1 act as 1 and levels above 10 act as 10. In these rows the gradient kernel is
    // level + 1 and the closing width 4 x level + 1, so level 5 gives 6 and 21. The minimum width
    // grows by 2 a level from level 2 on, but level 1 has 8, not 10.
    struct Case {
        int level, gradient, closing, width, height;
    } cases[] = {{-3, 2, 5, 8, 6},   {0, 2, 5, 8, 6},      {1, 2, 5, 8, 6},     {2, 3, 9, 12, 7},
                 {5, 6, 21, 18, 10}, {10, 11, 41, 28, 15}, {11, 11, 41, 28, 15}};
    SuiMorphologyBasedTextBlockDetector detector;
    for (const auto& c : cases) {
        detector.DetailLevelToTechnicalSettings(c.level);
        EXPECT_EQ(detector.GradientKernelSize(), cv::Size(c.gradient, c.gradient)) << c.level;
        EXPECT_EQ(detector.ClosingKernelSize(), cv::Size(c.closing, 1)) << c.level;
        EXPECT_EQ(detector.MinimumWidth(), c.width) << c.level;
        EXPECT_EQ(detector.MinimumHeight(), c.height) << c.level;
    }
}

TEST(VisionTextBlocks, ProgressSequenceCancellationAndBadInput) {
    cv::theRNG().state = 7;
    SuiMorphologyBasedTextBlockDetector detector;
    SuiManager manager;
    auto progress = std::make_shared<RecordingProgress>();
    detector.Process(Page(), manager, 5, progress, CancellationToken::None());
    ASSERT_EQ(progress->reports.size(), 10u);
    // Compared exactly, so the order of the arithmetic counts: 3 / 10 as a float times 100 gives
    // 30.000002, while 3 x 100 / 10 would give 30.
    const float expected[] = {10, 20, 30.000002f, 40, 50, 60.000004f, 70, 80, 90, 100};
    for (unsigned i = 0; i < 10; ++i) {
        EXPECT_EQ(progress->reports[i].step, i + 1);
        EXPECT_EQ(progress->reports[i].steps, 10u);
        EXPECT_EQ(progress->reports[i].percent, expected[i]) << i;
    }
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    EXPECT_GT(manager.Size(), 0u);
    EXPECT_TRUE(manager.HasColors());
    for (auto b = manager.CBegin(); b != manager.CEnd(); ++b)
        EXPECT_TRUE(b->colorIndex >= 0 && b->colorIndex < 4);

    // The manager still holds the blocks and palette of the first run. The extra block makes sure
    // there is something to clear.
    manager.Add(SuiTextBlocks{{cv::Rect(0, 0, 1, 1)}, SuiTextBlocks::CustomColor, {}});
    auto cancelled = std::make_shared<RecordingProgress>();
    detector.Process(Page(), manager, 5, cancelled, CancellationToken(true));
    EXPECT_EQ(cancelled->starts, 1);
    EXPECT_TRUE(cancelled->reports.empty());
    EXPECT_EQ(cancelled->finishes, std::vector<FinishState>{FinishState::Cancelled});
    EXPECT_EQ(manager.Size(), 0u) << "blocks are cleared before the token is asked";
    EXPECT_TRUE(manager.HasColors()) << "the palette stays";

    // Channel counts just outside the accepted 3 and 4. The caller gets the exception and the
    // progress also hears one start and one Failed ending, so neither side is left waiting.
    for (int channels : {2, 5}) {
        auto bad = std::make_shared<RecordingProgress>();
        EXPECT_EQ(VisionTest::invalidArgumentText([&] {
                      detector.Process(cv::Mat(8, 8, CV_8UC(channels), cv::Scalar::all(0)), manager,
                                       5, bad, CancellationToken::None());
                  }),
                  "Input Matrix needs 3 or 4 channels");
        EXPECT_EQ(bad->starts, 1);
        EXPECT_TRUE(bad->reports.empty());
        EXPECT_EQ(bad->finishes, std::vector<FinishState>{FinishState::Failed});
    }
    // Unlike a wrong channel count, an empty picture makes Process return normally, and only the
    // progress tells of the failure.
    auto empty = std::make_shared<RecordingProgress>();
    detector.Process(cv::Mat(0, 0, CV_8UC4), manager, 5, empty, CancellationToken::None());
    EXPECT_TRUE(empty->reports.empty());
    EXPECT_EQ(empty->finishes, std::vector<FinishState>{FinishState::Failed})
        << "an ending the waiting caller hears of";

    // An even picture has no edges, hence no blocks, and without blocks no palette is built.
    SuiManager flat;
    auto flatProgress = std::make_shared<RecordingProgress>();
    detector.Process(cv::Mat(50, 50, CV_8UC4, cv::Scalar(10, 200, 30, 255)), flat, 5, flatProgress,
                     CancellationToken::None());
    EXPECT_EQ(flat.Size(), 0u);
    EXPECT_FALSE(flat.HasColors());
    EXPECT_EQ(flat.BackgroundColor()[1], 200) << "the background is still found";
}

TEST(VisionTextBlocks, PruningAndFillRatio) {
    SuiMorphologyBasedTextBlockDetector detector;
    detector.DetailLevelToTechnicalSettings(4); // minimum 16 x 9
    // Both limits are strict: a width of 16 or a height of 9 equals the minimum and is dropped,
    // and only 17 x 10 exceeds both.
    EXPECT_EQ(detector.PruneSmallRects({{0, 0, 16, 20}, {0, 0, 17, 9}, {0, 0, 17, 10}}),
              (std::vector<cv::Rect>{{0, 0, 17, 10}}));
    const cv::Rect outer(0, 0, 50, 50), inner(10, 10, 5, 5), alone(60, 0, 10, 10);
    // A rectangle that contains another one is dropped and the inner one is kept.
    EXPECT_EQ(detector.PruneOutsideRects({outer, inner, alone}),
              (std::vector<cv::Rect>{inner, alone}));
    // Equal rectangles count as containing each other, so both copies go and not even one remains.
    EXPECT_EQ(detector.PruneOutsideRects({alone, alone, inner}), (std::vector<cv::Rect>{inner}));

    // A filled triangle covers about half of its box; a thin diagonal line far less than 30 %.
    detector.DetailLevelToTechnicalSettings(1);
    cv::Mat shapes(100, 200, CV_8UC3, cv::Scalar::all(255));
    const std::vector<cv::Point> triangle{{10, 10}, {70, 10}, {10, 70}};
    cv::fillConvexPoly(shapes, triangle, cv::Scalar::all(0));
    cv::line(shapes, {120, 10}, {190, 90}, cv::Scalar::all(0), 1);
    const auto found = detector.FindInterestingRects(shapes);
    ASSERT_EQ(found.size(), 1u);
    // The bounds are loose because the gradient and closing steps can widen a shape. They still
    // identify the triangle, as the line only begins at x = 120.
    EXPECT_LE(found[0].x, 10);
    EXPECT_GE(found[0].br().x, 70);
}

TEST(VisionTextBlocks, OutsideStripsSkipTheRowBelow) {
    cv::Mat image(10, 10, CV_8UC3, cv::Scalar::all(0));
    image.row(6).setTo(cv::Scalar::all(200)); // directly under (2, 2, 4, 4): skipped
    image.row(7).setTo(cv::Scalar::all(100));
    cv::Scalar out;
    ASSERT_TRUE(SuiMorphologyBasedTextBlockDetector::FindOutsideColor(image, {2, 2, 4, 4}, out));
    // Three strips are black and the lower one is 100, so the mean is 100 / 4 = 25. Reading row 6
    // instead would give 200 / 4 = 50.
    EXPECT_DOUBLE_EQ(out[0], 25.0) << "mean of four strips, the lower one from row 7";

    // A single free row and column beside the 9 x 9 rectangle yields no colour. With 8 x 8 two are
    // free, which is enough, even though nothing lies above or to the left.
    struct Case {
        cv::Rect rect;
        bool found;
    } cases[] = {{{0, 0, 10, 10}, false}, {{0, 0, 9, 9}, false}, {{0, 0, 8, 8}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(SuiMorphologyBasedTextBlockDetector::FindOutsideColor(image, c.rect, out),
                  c.found)
            << c.rect;
}

TEST(VisionTextBlocks, PaletteIndicesAreTheClusters) {
    cv::theRNG().state = 99;
    SuiMorphologyBasedTextBlockDetector detector;
    SuiManager manager;
    const cv::Scalar colours[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Each of the four colours is used by two blocks, so a correct cluster averages two equal
    // colours and gives exactly that colour back. Merging two colours would break the equality
    // below.
    for (int i = 0; i < 8; ++i)
        manager.Add(SuiTextBlocks{
            {cv::Rect(0, 0, 10 + i, 10)}, SuiTextBlocks::CustomColor, colours[i % 4]});
    detector.FindDominantColorsForManager(manager);
    ASSERT_EQ(manager.Colors().size(), 4u);
    std::set<int> used;
    for (auto b = manager.CBegin(); b != manager.CEnd(); ++b) {
        used.insert(b->colorIndex);
        // Every block's palette colour is its own colour: no two clusters share an index.
        EXPECT_EQ(manager.GetColor(*b), b->color) << b->colorIndex;
    }
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3}));

    // A copy, so that the later check compares against the old palette and not the manager's
    // current one. The new block colours match no entry in it, so a rebuild would show.
    const auto palette = manager.Colors();
    manager.ClearSUIBlocks();
    manager.Add(SuiTextBlocks{{cv::Rect(0, 0, 5, 5)}, SuiTextBlocks::CustomColor, {9, 9, 9}});
    manager.Add(SuiTextBlocks{{cv::Rect(0, 0, 5, 5)}, SuiTextBlocks::CustomColor, {8, 9, 9}});
    detector.FindDominantColorsForManager(manager);
    EXPECT_EQ(manager.Colors(), palette) << "an existing palette is kept";

    SuiManager none;
    detector.FindDominantColorsForManager(none);
    EXPECT_FALSE(none.HasColors());
    // With no palette to look in, a CustomColor block answers with its own colour.
    SuiTextBlocks custom{{}, SuiTextBlocks::CustomColor, {1, 2, 3}};
    EXPECT_EQ(none.GetColor(custom), cv::Scalar(1, 2, 3));
}

// Kept as the palette rules were tuned: hue is a plain number, and the grey of a red-first
// picture is weighed with blue-first codes (red counts as blue).
TEST(VisionTextBlocks, HueIsNotWrappedAndChannelsAreTakenAsBlueFirst) {
    struct Case {
        cv::Scalar a, b;
        // The second pair differs by 3 and 4, which gives the straight-line distance 5. In the
        // first, hues 0 and 179 are 179 apart, though they are neighbours on the hue circle.
        double distance;
    } cases[] = {{{0, 255, 255}, {179, 255, 255}, 179.0}, {{10, 0, 0}, {13, 4, 0}, 5.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(HsvDistance(c.a, c.b), c.distance);

    // Pure red (RGBA) on black: with blue-first weights its grey is 0.114 x 255 = 29, so the
    // edge is weak, but a blue-first picture of the same red gives 76.
    SuiMorphologyBasedTextBlockDetector detector;
    detector.DetailLevelToTechnicalSettings(1);
    cv::Mat redFirst(40, 60, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    redFirst(cv::Rect(10, 10, 30, 12)).setTo(cv::Scalar(255, 0, 0, 255));
    cv::Mat grey;
    cv::cvtColor(redFirst, grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(grey.at<uchar>(15, 15), 29);
    // Even this weak edge is enough for one block, and the 30 x 12 bar is clear of the 8 x 6
    // minimum of level 1.
    EXPECT_EQ(detector.FindInterestingRects(redFirst).size(), 1u);
}
