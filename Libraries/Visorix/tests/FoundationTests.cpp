// Progress, cancellation, the colour predicates, statistics and the mask helpers of the
// vision engine.
#include "VisionTestSupport.h"

#include "Libraries/Visorix/Shared/Common/Algorithms.h"
#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Common/MathUtilities.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainterParameters.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace KRVV::Common;
using namespace VisionTest;

namespace {

// The arguments are cast to uchar and wrap modulo 256, so a value outside 0 to 255 becomes another
// colour without any error. The fourth channel defaults to 0, so tests that care about it must
// pass it.
cv::Scalar_<uchar> colour(int c0, int c1, int c2, int c3 = 0) {
    return cv::Scalar_<uchar>(uchar(c0), uchar(c1), uchar(c2), uchar(c3));
}

} // namespace

// Stage numbers count from 1. Without weights each stage gets an equal share: stage 3 of 4 at 50 %
// is 2 * 25 + 12.5 = 62.5. With weights the earlier ones are summed first: stage 2 of {92, 6, 2}
// at 50 % is 92 + 3 = 95.
TEST(VisionProgress, NestedStagesMapIntoTheParentsRange) {
    struct Case {
        std::vector<unsigned> weights;
        unsigned stages;
        unsigned stage;
        float percent;
        float expected;
    };
    const Case cases[] = {
        {{}, 4, 3, 50.0f, 62.5f},           {{}, 4, 1, 100.0f, 25.0f},
        {{92, 6, 2}, 3, 1, 100.0f, 92.0f},  {{92, 6, 2}, 3, 2, 50.0f, 95.0f},
        {{92, 6, 2}, 3, 3, 100.0f, 100.0f},
    };
    for (const Case& c : cases) {
        auto parent = std::make_shared<RecordingProgress>();
        NestedProgress nested(parent, 7, c.stages, c.weights);
        // The 99 is a step count that fits no case, so it would show up in the parent's report if
        // it were passed through.
        nested.OnProgress(c.stage, 99, c.percent);
        // Must be an ASSERT: the lines below index reports[0], which does not exist if nothing was
        // reported.
        ASSERT_EQ(parent->reports.size(), 1u);
        EXPECT_FLOAT_EQ(parent->reports[0].percent, c.expected)
            << "stage " << c.stage << " of " << c.stages;
        // The stage counter and count are the nested sink's, not the report's.
        EXPECT_EQ(parent->reports[0].step, 7u);
        EXPECT_EQ(parent->reports[0].steps, c.stages);
    }
}

// A nested stage that ends is not the end of the whole operation, so the parent must not hear of
// its start, its normal finish or its cancellation. A failure is the one state that goes through.
TEST(VisionProgress, NestedPassesOnOnlyAFailure) {
    auto parent = std::make_shared<RecordingProgress>();
    NestedProgress nested(parent, 1, 2);
    nested.OnStart();
    nested.OnFinish(FinishState::Finished);
    nested.OnFinish(FinishState::Cancelled);
    EXPECT_EQ(parent->starts, 0);
    EXPECT_TRUE(parent->finishes.empty());
    nested.OnFinish(FinishState::Failed);
    EXPECT_EQ(parent->finishes, std::vector<FinishState>{FinishState::Failed});
    // The step given to the constructor was 1, so one increment makes it 2.
    nested.IncrementStep();
    EXPECT_EQ(nested.CurrentStep(), 2u);
}

// Each construction breaks one rule only: three weights for two stages still add up to 100, and
// {50, 30, 30} has the right count but adds up to 110. The patterns are regular expressions
// matched against the dying process's stderr, so parentheses are escaped and the inner spaces
// count. Googletest runs suites whose name ends in DeathTest before the others, which here keeps
// them ahead of the test that starts threads.
TEST(VisionProgressDeathTest, NestedWeightsMustMatchTheStages) {
    auto parent = std::make_shared<NoProgress>();
    EXPECT_DEATH(NestedProgress(parent, 1, 2, {50, 30, 20}),
                 "stepWeights.size\\(\\) == _reportTotalSteps");
    EXPECT_DEATH(NestedProgress(parent, 1, 3, {50, 30, 30}),
                 "std::accumulate\\( stepWeights.begin\\(\\), stepWeights.end\\(\\), 0 \\) == 100");
}

// Up to about a hundred reports are made, spaced by a whole number of pixels. 50 pixels report
// each time, 2 % apart; 1000 report on every 10th. For 1099 the spacing is 1099 / 100 = 10, which
// gives 1099 / 10 = 109 reports of 1 % each.
TEST(VisionProgress, PixelReporterThrottlesReports) {
    struct Case {
        int pixels;
        std::size_t reports;
        float first;
        float last;
    };
    const Case cases[] = {
        {50, 50, 2.0f, 100.0f},
        {1000, 100, 1.0f, 100.0f},
        // Truncating division: the last reports pass 100 %, and receivers do not clamp.
        {1099, 109, 1.0f, 109.0f},
    };
    for (const Case& c : cases) {
        auto parent = std::make_shared<RecordingProgress>();
        PixelProgressReporter reporter(c.pixels, parent, 2, 3);
        for (int i = 0; i < c.pixels; ++i)
            reporter.PixelProcessed();
        ASSERT_EQ(parent->reports.size(), c.reports) << c.pixels << " pixels";
        EXPECT_FLOAT_EQ(parent->reports.front().percent, c.first);
        EXPECT_FLOAT_EQ(parent->reports.back().percent, c.last);
        EXPECT_EQ(parent->reports.back().step, 2u);
        EXPECT_EQ(parent->reports.back().steps, 3u);
    }
}

TEST(VisionProgress, PixelReporterForNoPixelsOrNoReportsDoesNotDivideByZero) {
    auto parent = std::make_shared<RecordingProgress>();
    // Constructing it is the whole check: an integer division by the pixel count would already
    // stop the program here.
    PixelProgressReporter empty(0, parent, 1, 1);
    // The zero is the requested number of reports, a second possible divisor. The pixels are still
    // counted, and the last report must reach 100 %.
    PixelProgressReporter noReports(10, 0, parent, 1, 1);
    for (int i = 0; i < 10; ++i)
        noReports.PixelProcessed();
    EXPECT_FLOAT_EQ(parent->reports.back().percent, 100.0f);
}

TEST(VisionProgress, CustomProgressCallsWhatItWasGivenAndIgnoresTheRest) {
    // No callback is set at all, so each of the three calls must cope with an empty function;
    // calling an empty std::function would throw std::bad_function_call.
    CustomProgress silent;
    silent.OnStart();
    silent.OnProgress(1, 1, 50.0f);
    silent.OnFinish(FinishState::Finished);

    CustomProgress custom;
    std::vector<FinishState> finishes;
    float percent = 0;
    custom.SetOnProgress([&](unsigned, unsigned, float p) { percent = p; });
    custom.SetOnFinish([&](FinishState state) { finishes.push_back(state); });
    // No start callback was set on this one, so a partly equipped sink is covered as well. The two
    // callbacks that are set write to locals by reference, which must therefore outlive the sink's
    // last call.
    custom.OnStart();
    custom.OnProgress(1, 2, 37.5f);
    custom.OnFinish(FinishState::Cancelled);
    EXPECT_FLOAT_EQ(percent, 37.5f);
    EXPECT_EQ(finishes, std::vector<FinishState>{FinishState::Cancelled});
}

TEST(VisionCancellation, CopiesShareOneFlagAcrossThreads) {
    CancellationToken token(false);
    const CancellationToken copyBefore = token;
    std::atomic<bool> seen{false};
    // A worker polls its own copy while another thread cancels through the original.
    std::thread worker([copy = token, &seen] {
        // The deadline turns a flag that is not shared into a failed expectation after ten seconds
        // instead of a test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!copy.Cancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Read once more after the loop, because the loop also ends on the deadline, and only the
        // flag itself tells the two apart.
        seen = copy.Cancelled();
    });
    std::thread canceller([&token] { token.Cancel(); });
    canceller.join();
    // Both threads must be joined before the expectations: they hold references to locals, and the
    // worker's result is final only once it has ended.
    worker.join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(copyBefore.Cancelled());

    CancellationToken other(false);
    // The opposite direction: cancelling through a copy must reach the token it was copied from.
    CancellationToken otherCopy = other;
    otherCopy.Cancel();
    EXPECT_TRUE(other.Cancelled());

    // None() stands for work that cannot be cancelled. Cancel() on it has no effect, so one caller
    // cannot stop another's work by way of it.
    const CancellationToken none = CancellationToken::None();
    none.Cancel();
    EXPECT_FALSE(none.Cancelled());
    EXPECT_TRUE(CancellationToken(true).Cancelled());
}

// The same colours are tried on both sides of their distance and in both orders, and then pairs
// that differ in channel 3 only or not at all. The plain and the memoised predicate must agree on
// each case.
TEST(VisionPredicates, DeltaE2000Cases) {
    struct Case {
        cv::Scalar_<uchar> reference;
        cv::Scalar_<uchar> candidate;
        float threshold;
        bool accepted;
    };
    // Only channel 0 differs: 10 / SL with L' = 105, about 5.49.
    const Case cases[] = {
        {colour(100, 128, 128), colour(110, 128, 128), 6.0f, true},
        {colour(100, 128, 128), colour(110, 128, 128), 5.0f, false},
        {colour(110, 128, 128), colour(100, 128, 128), 5.0f, false},
        {colour(100, 128, 128, 0), colour(100, 128, 128, 255), 0.001f, true},
        {colour(0, 0, 0), colour(0, 0, 0), 0.001f, true},
        {colour(255, 255, 255), colour(255, 255, 255), 100.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssociationFunctionFactory::DeltaE2000(c.threshold)(c.reference, c.candidate),
                  c.accepted);
        EXPECT_EQ(
            AssociationFunctionFactory::MemoisedDeltaE2000(c.threshold)(c.reference, c.candidate),
            c.accepted);
    }
    // SL = 1 + 0.015 * 55^2 / sqrt(20 + 55^2), about 1.822, where 55 is L' - 50, and 10 / 1.822 is
    // about 5.49. The byte of channel 0 enters as L unscaled; converting it to 0 to 100 first
    // would change this number and the meaning of every threshold.
    EXPECT_NEAR(AssociationFunctionFactory::DeltaE2000Distance(colour(100, 128, 128),
                                                               colour(110, 128, 128)),
                5.49, 0.005);
}

TEST(VisionPredicates, DeltaE2000IsSymmetricAndIgnoresChannelThree) {
    // The fixed seed makes a failure repeatable with the same compiler. Another compiler may
    // evaluate the arguments of colour() in a different order and so build other colours from the
    // same numbers.
    std::mt19937 random(2000);
    for (int i = 0; i < 2000; ++i) {
        const auto a = colour(int(random() % 256), int(random() % 256), int(random() % 256),
                              int(random() % 256));
        const auto b = colour(int(random() % 256), int(random() % 256), int(random() % 256),
                              int(random() % 256));
        const double d = AssociationFunctionFactory::DeltaE2000Distance(a, b);
        // Compared for exact equality, not within a tolerance: a threshold close to the distance
        // could otherwise accept a pair in one order and refuse it in the other.
        EXPECT_EQ(d, AssociationFunctionFactory::DeltaE2000Distance(b, a));
        EXPECT_EQ(d, AssociationFunctionFactory::DeltaE2000Distance(colour(a[0], a[1], a[2], 7),
                                                                    colour(b[0], b[1], b[2], 9)));
    }
}

// A memoised predicate carries state between calls, so it is called repeatedly as one object and
// checked against the stateless one.
TEST(VisionPredicates, MemoisedAnswersEqualThePlainOnesAcrossReferenceChanges) {
    const auto plain = AssociationFunctionFactory::DeltaE2000(12.5f);
    const auto memoised = AssociationFunctionFactory::MemoisedDeltaE2000(12.5f);
    std::mt19937 random(24);
    // Few references and few candidate colours, so that remembered answers are reused,
    // also after the reference has changed and changed back.
    std::vector<cv::Scalar_<uchar>> palette;
    for (int i = 0; i < 64; ++i)
        palette.push_back(colour(int(random() % 256), int(random() % 256), int(random() % 256)));
    for (int i = 0; i < 20000; ++i) {
        // The reference changes every 500 calls and cycles through four colours, so each comes
        // back after 2000 calls. Answers remembered for one reference must not be given for the
        // next.
        const auto& reference = palette[(i / 500) % 4];
        auto candidate = palette[random() % palette.size()];
        // The candidate is a copy, so the palette stays as it was. The random fourth channel
        // checks that a remembered answer does not depend on it.
        candidate[3] = uchar(random() % 256);
        ASSERT_EQ(memoised(reference, candidate), plain(reference, candidate)) << i;
    }
}

// The valid range is above 0 up to and including 100. NaN needs its own case because every ordered
// comparison with it is false, so a check such as "threshold <= 0 || threshold > 100" would let it
// through. The refusal comes when the predicate is made, before any colours are compared.
TEST(VisionPredicates, ThresholdsOutsideTheRangeAreRefused) {
    const float refused[] = {0.0f, -1.0f, 100.5f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (const float threshold : refused) {
        EXPECT_EQ(invalidArgumentText([&] { AssociationFunctionFactory::DeltaE2000(threshold); }),
                  kThresholdText)
            << threshold;
        EXPECT_EQ(
            invalidArgumentText([&] { AssociationFunctionFactory::MemoisedDeltaE2000(threshold); }),
            kThresholdText)
            << threshold;
    }
    EXPECT_NO_THROW(AssociationFunctionFactory::DeltaE2000(100.0f));
}

TEST(VisionPredicates, ScaleCases) {
    const auto three = AssociationFunctionFactory::Scale(3);
    EXPECT_TRUE(three(colour(30, 10, 0, 0), colour(10, 30, 0, 0)));
    EXPECT_FALSE(three(colour(31, 10, 0, 0), colour(10, 10, 0, 0)));
    // A factor and its reciprocal must give the same predicate. The loops start at 0, so zero
    // against zero and zero against a positive value are compared too.
    const auto half = AssociationFunctionFactory::Scale(0.5);
    const auto two = AssociationFunctionFactory::Scale(2);
    for (int a = 0; a < 40; a += 3)
        for (int b = 0; b < 40; b += 7)
            EXPECT_EQ(half(colour(a, 1, 1, 1), colour(b, 1, 1, 1)),
                      two(colour(a, 1, 1, 1), colour(b, 1, 1, 1)));
    EXPECT_EQ(invalidArgumentText([] { AssociationFunctionFactory::Scale(-1); }),
              "'factor' is negative.");
}

// The constant 3.14159265 is slightly smaller than pi, and results depend on that. Replacing it
// with M_PI would shift angles in their last digits and fail this test.
TEST(VisionMath, AnglesUseTheEightDecimalPi) {
    EXPECT_DOUBLE_EQ(MathUtilities::ToRadians(180), 3.14159265);
    EXPECT_NE(MathUtilities::ToRadians(180), M_PI);
    // The arguments are y, then x. atan2 returns the full pi, which is then divided by the shorter
    // constant, so the result lies just above 180.
    EXPECT_NEAR(MathUtilities::DegreeAtan2(0, -1), 180.0000002, 1e-7);
    EXPECT_GT(MathUtilities::DegreeAtan2(0, -1), 180.0);
    // atan2 gives about -90.0000001 here; negative angles are raised by 360, which leaves
    // 269.9999999.
    EXPECT_NEAR(MathUtilities::DegreeAtan2(-1, 0), 269.9999999, 1e-7);
    EXPECT_EQ(MathUtilities::DegreeAtan2(0, 0), 0.0);
    // Negative zero is not less than zero, so it is not raised to 360 and keeps its sign.
    EXPECT_TRUE(std::signbit(MathUtilities::DegreeAtan2(-0.0, 1)));
    // The angle in radians is a little too small for the same reason, so the sine stays just below
    // one half.
    EXPECT_LT(MathUtilities::DegreeSin(30), 0.5);
    EXPECT_NEAR(MathUtilities::DegreeSin(30), 0.5, 1e-9);
    EXPECT_EQ(MathUtilities::EuclideanDistance({0, 0}, {3, 4}), 5.0);
    EXPECT_EQ(MathUtilities::EuclideanDistance({3, 4}, {0, 0}), 5.0);
}

TEST(VisionMath, FourierTransformCentresAndRoundTrips) {
    const cv::Mat m = (cv::Mat_<uchar>(2, 2) << 1, 2, 3, 4);
    // The 2 x 2 input is centred in the 5 x 5 area with an offset of (5 - 2) / 2 = 1, so its
    // values land in rows and columns 1 and 2 with zeros around them.
    const cv::Mat spectrum = MathUtilities::FourierTransform(m, cv::Size(5, 5));
    ASSERT_EQ(spectrum.type(), CV_32FC2);
    cv::Mat placed;
    cv::dft(spectrum, placed, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    EXPECT_NEAR(placed.at<float>(1, 1), 1.0f, 1e-4);
    EXPECT_NEAR(placed.at<float>(2, 2), 4.0f, 1e-4);
    EXPECT_NEAR(placed.at<float>(0, 0), 0.0f, 1e-4);

    const cv::Mat back =
        MathUtilities::InverseFourierTransform(MathUtilities::FourierTransform(m, m.size()));
    // The inverse transform is not scaled, so values come back multiplied by the number of
    // elements: 3 * 4 = 12. A caller that needs the original values has to divide.
    EXPECT_NEAR(back.at<float>(1, 0), 3.0f * 4, 1e-3);
}

TEST(VisionStatistics, MeansVariancesAndMedians) {
    const std::vector<cv::Scalar_<uchar>> none;
    // The mean of nothing is NaN in all four channels, not 0, so callers have to test for an empty
    // range themselves.
    const cv::Scalar emptyMean = MathUtilities::Mean(none.begin(), none.end());
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(std::isnan(emptyMean[c]));
    const std::vector<cv::Scalar_<uchar>> one{colour(5, 5, 5, 5)};
    const cv::Scalar oneVariance = MathUtilities::DiagonalVariance(
        one.begin(), one.end(), MathUtilities::Mean(one.begin(), one.end()));
    // The variance divides by n - 1, which is 0 for one element, and gives NaN.
    EXPECT_TRUE(std::isnan(oneVariance[0]));
    const std::vector<cv::Scalar_<uchar>> two{colour(1, 0, 0), colour(3, 0, 0)};
    // The mean of 1 and 3 is 2, and (1 + 1) / (2 - 1) = 2; dividing by n would give 1.
    EXPECT_EQ(MathUtilities::DiagonalVariance(two.begin(), two.end(),
                                              MathUtilities::Mean(two.begin(), two.end()))[0],
              2.0);

    struct Case {
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {{{1, 7, 3, 5}, 4}, {{1, 7, 3}, 3}, {{9}, 9}};
    // Each case is copied because the table is const and Median gets iterators it may write
    // through. An even count averages the middle two: 1, 3, 5, 7 gives (3 + 5) / 2 = 4.
    for (Case c : cases)
        EXPECT_EQ(MathUtilities::Median(c.values.begin(), c.values.end()), c.median);
    std::vector<double> empty;
    EXPECT_TRUE(std::isnan(MathUtilities::Median(empty.begin(), empty.end())));
    const std::vector<cv::Scalar_<uchar>> three{colour(1, 9, 0, 2), colour(7, 3, 0, 2),
                                                colour(3, 6, 0, 2)};
    // The median is taken in each channel separately: 1, 7, 3 gives 3 and 9, 3, 6 gives 6. The
    // result need not be one of the input colours in general.
    EXPECT_EQ(MathUtilities::MarginalMedian(three.begin(), three.end()), cv::Scalar(3, 6, 0, 2));
}

TEST(VisionComponents, BoundingBoxStatisticsAndSplicing) {
    using Component = ImageComponent<uchar>;
    Component::ElementList elements{{{2, 5}, colour(1, 0, 0)}, {{4, 3}, colour(3, 0, 0)}};
    // The list is handed over with std::move and is expected to be empty afterwards, so a caller
    // must not go on using its elements.
    Component component(3, cv::Size(10, 10), std::move(elements), nullptr);
    EXPECT_TRUE(elements.empty());
    // The box includes both end pixels: x from 2 to 4 is a width of 3, and y from 3 to 5 a height
    // of 3.
    EXPECT_EQ(component.BoundingBox(), cv::Rect(2, 3, 3, 3));
    EXPECT_EQ(component.Mean()[0], 2.0);
    EXPECT_EQ(component.DiagonalVariance()[0], 2.0);
    EXPECT_EQ(component.MarginalMedian()[0], 2.0);

    Component::ElementList far{{{9, 9}, colour(0, 0, 0)}};
    Component other(4, cv::Size(10, 10), far, nullptr);
    // Splicing moves the elements, so the source ends up with none. The box was already read
    // above, so it must be brought up to date: with (9, 9) added it spans x 2 to 9 and y 3 to 9.
    component.SpliceElementsFromComponent(other);
    EXPECT_EQ(other.ElementCount(), 0u);
    EXPECT_EQ(component.ElementCount(), 3u);
    EXPECT_EQ(component.BoundingBox(), cv::Rect(2, 3, 8, 7));

    EXPECT_EQ(invalidArgumentText([] {
                  // In an image 10 wide the last valid x is 9, so 10 is the first position to be
                  // refused.
                  Component::ElementList edge{{{10, 0}, colour(0, 0, 0)}};
                  Component tooSmall(0, cv::Size(10, 10), edge, nullptr);
              }),
              "'sourceImageSize' is too small to contain 'elements'.");
}

// The two lists hold the same points in another order, with other colours and another first
// argument, and still compare equal. A different image size alone makes components unequal.
TEST(VisionComponents, EqualityComparesPositionsAndSizeOnly) {
    using Component = ImageComponent<uchar>;
    const Component::ElementList ab{{{1, 1}, colour(1, 0, 0)}, {{2, 1}, colour(2, 0, 0)}};
    const Component::ElementList ba{{{2, 1}, colour(9, 0, 0)}, {{1, 1}, colour(8, 0, 0)}};
    EXPECT_TRUE(Component(1, cv::Size(4, 4), ab, nullptr) ==
                Component(2, cv::Size(4, 4), ba, nullptr));
    EXPECT_FALSE(Component(1, cv::Size(4, 4), ab, nullptr) ==
                 Component(1, cv::Size(5, 4), ab, nullptr));
}

TEST(VisionComponents, ListHelpers) {
    using Component = ImageComponent<uchar>;
    auto box = [](int x, int y, int w, int h) {
        // Two opposite corner pixels are enough to give the component the wanted bounding box.
        Component::ElementList e{{{x, y}, colour(0, 0, 0)},
                                 {{x + w - 1, y + h - 1}, colour(0, 0, 0)}};
        return Component(0, cv::Size(100, 100), e, nullptr);
    };
    std::vector<Component> list{box(0, 0, 10, 10), box(0, 0, 5, 5), box(20, 20, 5, 5)};
    EXPECT_TRUE(Algorithms::RegionEncapsulated(list.begin(), list.end(), box(0, 0, 5, 5)));
    // The range holds only a component equal to the one asked about, which does not count as
    // enclosing it. An empty range encloses nothing either.
    EXPECT_FALSE(
        Algorithms::RegionEncapsulated(list.begin() + 1, list.begin() + 2, box(0, 0, 5, 5)));
    EXPECT_FALSE(Algorithms::RegionEncapsulated(list.begin(), list.begin(), box(0, 0, 5, 5)));
    // Ordered pairs leave out an element paired with itself: 3 * 2 = 6.
    EXPECT_EQ(Algorithms::OrderedPairs(list).size(), 6u);
    // Elements for which the predicate is true are removed, not kept, so only the box at x = 20 is
    // left.
    Algorithms::Filter_InPlace(list, [](const Component& c) { return c.BoundingBox().x == 0; });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].BoundingBox().x, 20);
    EXPECT_EQ(Algorithms::KRVV_CLAMP(12, 0, 10), 10);
}

TEST(VisionMasks, HoleFillingRingVersusDiagonalGap) {
    // A closed ring of 255 one pixel thick around the single hole at row 2, column 2.
    const cv::Mat ring = (cv::Mat_<uchar>(5, 5) << 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 0,
                          255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0);
    cv::Mat disc = ring.clone();
    disc.at<uchar>(2, 2) = 255;
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::FillSelectionMaskHoles(ring), disc));

    // The hole meets the outside only at a corner: 4-connectivity does not pass there.
    cv::Mat diagonal = ring.clone();
    diagonal.at<uchar>(1, 1) = 0;
    cv::Mat filledDiagonal = disc.clone();
    filledDiagonal.at<uchar>(1, 1) = 0;
    filledDiagonal.at<uchar>(2, 2) = 255;
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::FillSelectionMaskHoles(diagonal),
                                          filledDiagonal));
    // An opening along an edge lets the outside in.
    cv::Mat open = ring.clone();
    // This pixel lies directly above the hole and shares an edge with it, unlike the corner
    // removed before.
    open.at<uchar>(1, 2) = 0;
    EXPECT_EQ(ImageUtilities::FillSelectionMaskHoles(open).at<uchar>(2, 2), 0);

    // Placed inside a large picture, only its box is filled: the same result as over the whole.
    cv::Mat large = cv::Mat::zeros(300, 400, CV_8UC1);
    ring.copyTo(large(cv::Rect(200, 120, 5, 5)));
    diagonal.copyTo(large(cv::Rect(10, 280, 5, 5)));
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::FillSelectionMaskHoles(large),
                                          ImageUtilities::FillSelectionMaskHolesOfWhole(large)));
    // Rect takes x first and at() takes the row first: the ring placed at x 200, y 120 has its
    // hole at row 122, column 202. The next line checks that the missing corner of the second
    // shape stays unselected.
    EXPECT_EQ(ImageUtilities::FillSelectionMaskHoles(large).at<uchar>(122, 202), 255);
    EXPECT_EQ(ImageUtilities::FillSelectionMaskHoles(large).at<uchar>(281, 11), 0);
    EXPECT_EQ(
        cv::countNonZero(ImageUtilities::FillSelectionMaskHoles(cv::Mat::zeros(20, 20, CV_8UC1))),
        0);

    cv::Mat soft = cv::Mat::zeros(3, 3, CV_8UC1);
    soft.at<uchar>(1, 1) = 100;
    // Any non-zero value counts as selected and comes out as 255, so partial selection strengths
    // do not survive the filling.
    EXPECT_EQ(ImageUtilities::FillSelectionMaskHoles(soft).at<uchar>(1, 1), 255);

    using Component = ImageComponent<uchar>;
    Component::ElementList elements;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (ring.at<uchar>(y, x))
                elements.emplace_back(cv::Point(x, y), colour(0, 0, 0));
    const Component component(0, cv::Size(5, 5), elements, nullptr);
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::ToMask(component), ring));
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::ToFilledMask(component), disc));
}

TEST(VisionMasks, GrowingShrinkingAndComparing) {
    cv::Mat dot = cv::Mat::zeros(6, 6, CV_8UC1);
    dot.at<uchar>(0, 0) = 255;
    const cv::Mat grown = ImageUtilities::ExpandSelectionMat(dot, 2);
    // Growing by 2 gives a square of 5 x 5, of which the image corner leaves 3 x 3 = 9. That (2,
    // 2) is set shows that the diagonal is covered as well.
    EXPECT_EQ(cv::countNonZero(grown), 9);
    EXPECT_EQ(grown.at<uchar>(2, 2), 255);
    // Growing by 0 returns the same pixel buffer, not a copy, so writing to the result would also
    // change the input.
    EXPECT_EQ(ImageUtilities::ExpandSelectionMat(dot, 0).data, dot.data);
    // Taking one pixel from each side of two rows leaves none, and the result is an empty matrix
    // instead of an error.
    EXPECT_TRUE(ImageUtilities::DeflateMat(cv::Mat::zeros(2, 5, CV_8UC1), 1).empty());

    EXPECT_TRUE(ImageUtilities::MatsEqual(cv::Mat(), cv::Mat()));
    EXPECT_FALSE(
        ImageUtilities::MatsEqual(cv::Mat::zeros(2, 2, CV_8UC1), cv::Mat::zeros(2, 3, CV_8UC1)));
    cv::Mat a(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat b = a.clone();
    b.at<cv::Vec3b>(1, 1)[2] = 4;
    EXPECT_FALSE(ImageUtilities::MatsEqual(a, b));

    EXPECT_FALSE(ImageUtilities::PointWithinMat(dot, {6, 0}));
    EXPECT_TRUE(ImageUtilities::PointWithinMat(dot, {0, 5}));
    EXPECT_TRUE(ImageUtilities::CheckPointSelected(dot, 0, 0));
    // A point outside the mask counts as not selected, so callers may ask about neighbours of
    // border pixels.
    EXPECT_FALSE(ImageUtilities::CheckPointSelected(dot, -1, 0));

    const cv::Mat lab(1, 1, CV_8UC3, cv::Scalar(40, 80, 120));
    // The sum is divided by four even for three channels: (40 + 80 + 120 + 0) / 4 = 60, not 80.
    // Thresholds compared with this value depend on that.
    EXPECT_FLOAT_EQ(ImageUtilities::CalculateAvgMean(&lab), 60.0f);
    EXPECT_FLOAT_EQ(ImageUtilities::CalculateColorDeviation(&lab), 0.0f);
    const cv::Mat tooMany(2, 2, CV_8UC(5), cv::Scalar(0));
    // Five channels give 0 here and no exception, unlike the element access functions.
    EXPECT_FLOAT_EQ(ImageUtilities::CalculateAvgMean(&tooMany), 0.0f);
}

TEST(VisionMasks, ColourSpaceConversions) {
    const cv::Mat rgba(1, 1, CV_8UC4, cv::Scalar(200, 100, 50, 7));
    const cv::Mat gray = ImageUtilities::ChangeColorSpace(rgba, ColorSpace::RGBA, ColorSpace::Gray);
    ASSERT_EQ(gray.type(), CV_8UC1);
    // The weighted sum is 59.8 + 58.7 + 5.7 = 124.2; the tolerance of 1 allows for rounding to a
    // byte.
    EXPECT_NEAR(gray.at<uchar>(0, 0), 0.299 * 200 + 0.587 * 100 + 0.114 * 50, 1.0);
    const cv::Mat bgra = ImageUtilities::ChangeColorSpace(rgba, ColorSpace::RGBA, ColorSpace::BGRA);
    EXPECT_EQ(bgra.at<cv::Vec4b>(0, 0), cv::Vec4b(50, 100, 200, 7));
    const cv::Mat rgb(1, 1, CV_8UC3, cv::Scalar(1, 2, 3));
    const cv::Mat copy = ImageUtilities::ChangeColorSpace(rgb, ColorSpace::RGB, ColorSpace::RGB);
    // Converting to the same colour space still has to return separate pixels, so that a caller
    // can change the result and keep its source.
    EXPECT_NE(copy.data, rgb.data);
    EXPECT_TRUE(ImageUtilities::MatsEqual(copy, rgb));
    const cv::Mat lab = ImageUtilities::ChangeColorSpace(rgba, ColorSpace::RGBA, ColorSpace::Lab);
    EXPECT_EQ(lab.type(), CV_8UC3);
}

TEST(VisionMasks, ExactErrorTexts) {
    const cv::Mat empty;
    const cv::Mat gray = cv::Mat::zeros(4, 4, CV_8UC1);
    const cv::Mat five(2, 2, CV_8UC(5), cv::Scalar(0));
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[&] {
             ImageUtilities::ElementFromMat(empty, {0, 0});
         },
         "'image' is empty."},
        {[&] {
             ImageUtilities::ElementFromMat(gray, {4, 0});
         },
         "'position' is out of bounds."},
        {[&] {
             ImageUtilities::ElementFromMat(five, {0, 0});
         },
         "'image' has an unsupported number of channels."},
        {[&] {
             // A clone, because the shared matrix is const and the function needs one it can write
             // to.
             cv::Mat target = five.clone();
             ImageUtilities::SetMatElement(target, MatElement<uchar>({0, 0}, colour(1, 1, 1)));
         },
         "'image' has an unsupported number of channels."},
        {[&] { ImageUtilities::Edges(empty, 3); }, "'grayImage' is empty."},
        {[&] { ImageUtilities::Edges(cv::Mat::zeros(4, 4, CV_8UC3), 3); },
         "'grayImage' must be an 8 bit single channel image."},
        {[&] { ImageUtilities::Edges(gray, 2); }, "'blurKernelSize' must be an odd number."},
        {[&] { ImageUtilities::ChangeColorSpace(empty, ColorSpace::RGBA, ColorSpace::Lab); },
         "'image' is empty."},
        {[&] {
             // These masks differ in size only, and those of the next case in type only, so each
             // reaches its own message.
             ImageUtilities::CombineMasks({gray, cv::Mat::zeros(4, 5, CV_8UC1)});
         },
         "All elements in 'masks' must be the same size."},
        {[&] {
             ImageUtilities::CombineMasks({gray, cv::Mat::zeros(4, 4, CV_8UC3)});
         },
         "All elements in 'masks' must have data type 'CV_8UC1' (single channel unsigned char)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invalidArgumentText(c.call), c.text);

    cv::Mat one = gray.clone();
    one.at<uchar>(1, 1) = 9;
    // A single mask comes back with its value 9 unchanged, not raised to 255.
    EXPECT_TRUE(ImageUtilities::MatsEqual(ImageUtilities::CombineMasks({one}), one));
    EXPECT_TRUE(ImageUtilities::CombineMasks({}).empty());
}

TEST(VisionMasks, ElementAccessReadsAndWritesOnlyTheImagesChannels) {
    cv::Mat gray = cv::Mat::zeros(2, 2, CV_8UC1);
    gray.at<uchar>(1, 0) = 77;
    // The position is x, then y, so {0, 1} is row 1, column 0. Channels the image does not have
    // read as 0.
    EXPECT_EQ(ImageUtilities::ElementFromMat(gray, {0, 1}).Value(), colour(77, 0, 0, 0));
    cv::Mat bgr = cv::Mat::zeros(1, 2, CV_8UC3);
    ImageUtilities::SetMatElement(bgr, MatElement<uchar>({0, 0}, colour(1, 2, 3, 4)));
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
    // Writing four bytes to a three-channel pixel would put the 4 into the first byte of this
    // neighbour.
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0));
}

TEST(VisionEdges, OutlineOfALassoArea) {
    cv::Mat mask = cv::Mat::zeros(40, 40, CV_8UC1);
    cv::rectangle(mask, cv::Rect(10, 10, 20, 20), cv::Scalar(255), cv::FILLED);
    const cv::Mat edges = ImageUtilities::Edges(mask, 3);
    // The border of a 20 x 20 square has 76 pixels; the lower limit of 60 leaves room for corners
    // rounded by the blur. The two points below, inside and outside, show that only the outline is
    // marked.
    EXPECT_GT(cv::countNonZero(edges), 60);
    EXPECT_EQ(edges.at<uchar>(20, 20), 0);
    EXPECT_EQ(edges.at<uchar>(2, 2), 0);
    EXPECT_EQ(cv::countNonZero(ImageUtilities::Edges(cv::Mat::zeros(8, 8, CV_8UC1), 1)), 0);
}

TEST(VisionInpainting, ExemplarRecords) {
    const KRVV::Inpainting::ExemplarCandidate candidate(cv::Rect(10, 20, 5, 7));
    // The origin is the centre of the rectangle, not its top left corner, with halves truncated:
    // 10 + 5 / 2 = 12 and 20 + 7 / 2 = 23.
    EXPECT_EQ(candidate.Origin(), cv::Point(12, 23));
    EXPECT_EQ(candidate.GetError(), 0);
    // Pins the defaults, since code that builds the parameters without setting them relies on
    // these values.
    const KRVV::Inpainting::GradientExemplarInpainterParameters preset;
    EXPECT_EQ(preset._patchSize, 15);
    EXPECT_EQ(preset._maxWindowSize, 17);
    EXPECT_EQ(preset._numNeighbors, 1u);
}
