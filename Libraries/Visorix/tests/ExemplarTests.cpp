// The exemplar inpainter: its parameters, the fill candidates' maths, the main loop's ends and
// fills of generated pictures with a known answer.
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainter.h"
#include "Libraries/Visorix/tests/VisionTestSupport.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <limits>
#include <vector>

using namespace KRVV::Common;
using namespace KRVV::Inpainting;
using VisionTest::invalidArgumentText;
using VisionTest::quiet;
using VisionTest::RecordingProgress;

namespace {

// The fields stand in the order of the five-argument constructor, so a row such as {9, 31, 1, 1,
// 1.0f} reads as patch, largest window, smallest window, neighbours and drop-off.
struct Five {
    int patch, maxWindow, minWindow;
    unsigned neighbours;
    float dropoff;
};

// Copies the values out, so it can be given a temporary, as the preset checks do.
Five fiveOf(const ExemplarInpainterParameters& p) {
    return {p.PatchSize(), p.MaxWindowSize(), p.MinWindowSize(), p.NumNeighbors(),
            p.ConfidenceDropoffFactor()};
}

// The mean squared difference inside the hole, as a peak signal-to-noise ratio in dB.
double holePsnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& hole) {
    // Both pictures must be 8-bit with three channels and of the same size, and the hole must have
    // at least one pixel, or the mean divides by zero. An error of 5 in every sample gives a mean
    // square of 25 and 10 * log10(65025 / 25), about 34.2 dB.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            if (!hole.at<uchar>(y, x))
                continue;
            for (int c = 0; c < 3; ++c) {
                const double d =
                    double(a.at<cv::Vec3b>(y, x)[c]) - double(b.at<cv::Vec3b>(y, x)[c]);
                sum += d * d;
            }
            count += 3;
        }
    const double mse = sum / count;
    // Equal pictures would divide by zero, so 99 dB stands for a perfect match and still compares
    // as greater than the thresholds.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Converts to OpenCV's 8-bit Lab, the form the inpainter asks for; each channel is stored in a
// byte, so the peak of 255 in the ratio fits.
cv::Mat lab(const cv::Mat& bgr) {
    cv::Mat converted;
    cv::cvtColor(bgr, converted, cv::COLOR_BGR2Lab);
    return converted;
}

// The rectangle has to lie inside the size, since OpenCV throws on a region that sticks out.
cv::Mat holeAt(cv::Size size, cv::Rect rect) {
    cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
    hole(rect).setTo(255);
    return hole;
}

} // namespace

TEST(VisionExemplar, DetailAndQualityMapToAcceptedParameters) {
    struct DetailCase {
        int detail, patch, maxWindow, minWindow;
    };
    // Detail below 0 acts like 0 and above 100 like 100. The patch grows while both windows
    // shrink, and all sizes are odd, so each has a middle pixel.
    const std::vector<DetailCase> details{{-5, 9, 255, 123}, {0, 9, 255, 123},  {10, 11, 233, 111},
                                          {25, 15, 199, 93}, {50, 21, 145, 63}, {75, 25, 89, 31},
                                          {90, 29, 55, 13},  {100, 31, 33, 1},  {250, 31, 33, 1}};
    struct QualityCase {
        int quality;
        unsigned neighbours;
        float dropoff;
    };
    // The rows follow 1 + quality / 25 in whole numbers for the neighbours and 1 + quality / 200
    // for the drop-off. Qualities 24 and 25 stand on both sides of a step: one neighbour with
    // 1.12, then two with 1.125.
    const std::vector<QualityCase> qualities{{-1, 1, 1.0f},   {0, 1, 1.0f},   {24, 1, 1.12f},
                                             {25, 2, 1.125f}, {50, 3, 1.25f}, {75, 4, 1.375f},
                                             {100, 5, 1.5f},  {300, 5, 1.5f}};
    // Crossing the two tables shows that detail moves only the sizes and quality only the
    // neighbours and the drop-off.
    for (const DetailCase& d : details)
        for (const QualityCase& q : qualities) {
            const auto p = std::make_shared<ExemplarInpainterParameters>(d.detail, q.quality);
            EXPECT_EQ(p->PatchSize(), d.patch) << d.detail;
            EXPECT_EQ(p->MaxWindowSize(), d.maxWindow) << d.detail;
            EXPECT_EQ(p->MinWindowSize(), d.minWindow) << d.detail;
            EXPECT_EQ(p->NumNeighbors(), q.neighbours) << q.quality;
            EXPECT_FLOAT_EQ(p->ConfidenceDropoffFactor(), q.dropoff) << q.quality;
            // The mapped values must also meet the constructor's own rules. The tightest case is
            // detail 100, where the largest window of 33 is just above the patch of 31. Braces are
            // needed, as parentheses around a lone name would declare a variable.
            EXPECT_NO_THROW(ExemplarInpainter{p}) << d.detail << ", " << q.quality;
        }

    const Five realWorld = fiveOf(RealWorldExemplarInpainterParameters());
    const Five ui = fiveOf(UIExemplarInpainterParameters());
    const Five gradient = fiveOf(GradientExemplarInpainterParameters());
    EXPECT_EQ(std::vector<int>({realWorld.patch, realWorld.maxWindow, realWorld.minWindow,
                                int(realWorld.neighbours)}),
              std::vector<int>({11, 43, 21, 3}));
    // Compared exactly, because a preset should hand back the very float it was given, with no
    // arithmetic in between.
    EXPECT_EQ(realWorld.dropoff, 1.415f);
    EXPECT_EQ(std::vector<int>({ui.patch, ui.maxWindow, ui.minWindow, int(ui.neighbours)}),
              std::vector<int>({15, 31, 1, 1}));
    EXPECT_EQ(ui.dropoff, 100.0f);
    EXPECT_EQ(std::vector<int>({gradient.patch, gradient.maxWindow, gradient.minWindow,
                                int(gradient.neighbours)}),
              std::vector<int>({15, 17, 17, 1}));
    EXPECT_EQ(gradient.dropoff, 1.0f);
}

TEST(VisionExemplar, ConstructionRefusesUnusableParameters) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Five five;
        const char* message;
    };
    // Each row breaks one rule and keeps the others, so the message shows which check fired. The
    // rows sit at the edges: a largest window equal to the patch is too small, and even sizes
    // fail. NaN compares false with everything, so the check has to ask for 1.0 or greater instead
    // of looking for less.
    const std::vector<Case> cases{
        {{1, 9, 1, 1, 1.0f}, "'patchSize' must be an odd number 3 or greater."},
        {{8, 31, 1, 1, 1.0f}, "'patchSize' must be an odd number 3 or greater."},
        {{9, 9, 1, 1, 1.0f}, "'maxWindowSize' must be an odd number greater than 'patchSize'."},
        {{9, 30, 1, 1, 1.0f}, "'maxWindowSize' must be an odd number greater than 'patchSize'."},
        {{9, 31, 0, 1, 1.0f}, "'minWindowSize' must be an odd number 1 or greater."},
        {{9, 31, 4, 1, 1.0f}, "'minWindowSize' must be an odd number 1 or greater."},
        {{9, 31, 1, 0, 1.0f}, "'numNeighbors' must be 1 or greater."},
        {{9, 31, 1, 1, 0.99f}, "'confidenceDropoffFactor' must be 1.0 or greater."},
        {{9, 31, 1, 1, nan}, "'confidenceDropoffFactor' must be 1.0 or greater."},
    };
    for (const Case& c : cases) {
        const Five& f = c.five;
        EXPECT_EQ(invalidArgumentText([&] {
                      ExemplarInpainter(f.patch, f.maxWindow, f.minWindow, f.neighbours, f.dropoff);
                  }),
                  c.message);
        // The record itself takes anything; the inpainter refuses it.
        const auto record = std::make_shared<ExemplarInpainterParameters>(
            f.patch, f.maxWindow, f.minWindow, f.neighbours, f.dropoff);
        // The same text is expected from both constructors, so a caller sees no difference between
        // passing numbers and passing a record.
        EXPECT_EQ(invalidArgumentText([&] { ExemplarInpainter{record}; }), c.message);
    }
    EXPECT_NO_THROW(ExemplarInpainter(9, 11, 123, 1, 1.0f))
        << "the smallest window may be the larger";
}

TEST(VisionExemplar, CandidateConfidencePriorityAndMasks) {
    // A 5 x 5 patch at (10, 10) of 30 x 30 maps; structure and kernel all 1, so S = 25.
    const cv::Mat structure(30, 30, CV_32FC1, cv::Scalar(1)), kernel(5, 5, CV_32FC1, cv::Scalar(1));
    const cv::Mat known(30, 30, CV_32FC1, cv::Scalar(1));
    const cv::Point centre(12, 12);
    struct Case {
        const char* name;
        std::vector<cv::Point> neighbours; // offsets from the centre
        float priority;
    };
    const float root2 = std::sqrt(2.0f);
    // Only three shapes score: the two straight lines with S, and the diagonal from top right to
    // bottom left with the square root of 2 times S, about 35.4. The other diagonal, corners,
    // ends, junctions and single pixels have a priority of 0.
    const std::vector<Case> cases{
        {"straight across", {{-1, 0}, {1, 0}}, 25.0f},
        {"straight down", {{0, -1}, {0, 1}}, 25.0f},
        {"top-right to bottom-left", {{1, -1}, {-1, 1}}, root2 * 25.0f},
        {"above and right", {{0, -1}, {1, 0}}, 0.0f},
        {"left and below", {{-1, 0}, {0, 1}}, 0.0f},
        {"top-left and bottom-right", {{-1, -1}, {1, 1}}, 0.0f},
        {"a tip", {{1, 0}}, 0.0f},
        {"a junction", {{-1, 0}, {1, 0}, {0, 1}}, 0.0f},
        {"alone", {}, 0.0f},
    };
    for (const Case& c : cases) {
        // A new map for each case keeps the neighbours of one shape out of the next.
        cv::Mat front = cv::Mat::zeros(30, 30, CV_8UC1);
        front.at<uchar>(centre) = 127;
        for (const cv::Point& offset : c.neighbours)
            front.at<uchar>(centre + offset) = 127;
        FillCandidate candidate(cv::Rect(10, 10, 5, 5));
        candidate.RefreshPriority(known, 1.0f, front, structure, kernel);
        EXPECT_FLOAT_EQ(candidate.Confidence(), 1.0f) << c.name;
        EXPECT_NEAR(candidate.Priority(), c.priority, 1e-4) << c.name;
    }

    // Five of 25 pixels unknown: the known mean at drop-off 1, towards the plain mean above it.
    cv::Mat partly = known.clone();
    // Clears the top row of the patch. The known sum is 20, so the mean is 20 / 20 = 1 over known
    // pixels and 20 / 25 = 0.8 over all. The expected values fit 0.8 + 0.2 / drop-off: 1.0 at 1
    // and 0.802 at 100.
    partly(cv::Rect(10, 10, 5, 1)).setTo(0);
    FillCandidate candidate(cv::Rect(10, 10, 5, 5));
    for (const auto& [dropoff, expected] :
         std::vector<std::pair<float, float>>{{1.0f, 1.0f}, {100.0f, 0.802f}}) {
        candidate.RefreshConfidence(partly, dropoff);
        EXPECT_NEAR(candidate.Confidence(), expected, 1e-5) << dropoff;
    }
    cv::Mat half(30, 30, CV_32FC1, cv::Scalar(0.5));
    for (float dropoff : {1.0f, 7.0f}) {
        candidate.RefreshConfidence(half, dropoff);
        EXPECT_FLOAT_EQ(candidate.Confidence(), 0.5f) << "no unknown pixels: S / N";
    }

    // The mask has the patch's own coordinates: row 0, column 3 is the picture's row 10, column
    // 13. The compare mask is its complement, 25 - 5 = 20 pixels.
    const cv::Mat inpaint = candidate.BuildInpaintMask(partly);
    EXPECT_EQ(cv::countNonZero(inpaint), 5);
    EXPECT_EQ(inpaint.at<uchar>(0, 3), 255);
    EXPECT_EQ(cv::countNonZero(FillCandidate::BuildCompareMask(inpaint)), 20);
    EXPECT_EQ(cv::countNonZero(candidate.BuildInpaintMask(known)), 0);
    EXPECT_EQ(cv::countNonZero(FillCandidate::BuildCompareMask(candidate.BuildInpaintMask(known))),
              25);
    // The centre comes from whole-number halves: 3 + 10 / 2 = 8 and 0 + 7 / 2 = 3, so an even
    // width rounds toward the right.
    EXPECT_EQ(FillCandidate(cv::Rect(3, 0, 10, 7)).Origin(), cv::Point(8, 3));
}

TEST(VisionExemplar, TheClosestMatchCountsMostInTheBlend) {
    auto weights = [](std::vector<std::int64_t> errors) {
        std::list<ExemplarCandidate> best;
        for (std::int64_t error : errors) {
            best.emplace_back(cv::Rect(0, 0, 3, 3));
            best.back().SetError(error);
        }
        return ExemplarBlendWeights(best);
    };
    struct Case {
        std::vector<std::int64_t> errors;
        std::vector<double> expected;
    };
    // The expected weights are 1 / (error + 1), scaled to a sum of 1. Errors 3 and 1 give 1/4 and
    // 1/2, hence 1/3 and 2/3, in the order of the list. Adding 1 keeps a perfect match from
    // dividing by zero.
    const std::vector<Case> cases{
        {{7}, {1.0}},
        {{0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {{0, 9}, {10.0 / 11, 1.0 / 11}},
        {{3, 1}, {1.0 / 3, 2.0 / 3}},
    };
    for (const Case& c : cases) {
        const auto w = weights(c.errors);
        // Stops the test on a wrong length, since the loop below indexes both lists.
        ASSERT_EQ(w.size(), c.expected.size());
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-12) << c.errors.size() << " errors, entry " << i;
    }
}

TEST(VisionExemplar, EndsOfAFill) {
    cv::Mat picture(40, 50, CV_8UC3);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            picture.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 5), uchar(y * 6), uchar((x + y) % 7 * 30));
    const cv::Mat image = lab(picture);
    ExemplarInpainter inpainter(5, 15, 5, 1, 1.0f);

    // The recorder collects reports and finishes, so each run gets a new one; otherwise the counts
    // of earlier runs would add up.
    auto progress = std::make_shared<RecordingProgress>();
    const cv::Mat unchanged = inpainter.Inpaint(image, cv::Mat::zeros(image.size(), CV_8UC1),
                                                progress, CancellationToken::None());
    EXPECT_TRUE(ImageUtilities::MatsEqual(unchanged, image));
    EXPECT_TRUE(progress->reports.empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    progress = std::make_shared<RecordingProgress>();
    // With every pixel in the hole there is nothing to copy from. That is a failed fill with an
    // empty result, not an exception.
    EXPECT_TRUE(inpainter
                    .Inpaint(image, cv::Mat(image.size(), CV_8UC1, cv::Scalar(255)), progress,
                             CancellationToken::None())
                    .empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});

    progress = std::make_shared<RecordingProgress>();
    const cv::Mat one = inpainter.Inpaint(image, holeAt(image.size(), {20, 20, 1, 1}), progress,
                                          CancellationToken::None());
    ASSERT_EQ(progress->reports.size(), 1u);
    EXPECT_EQ(progress->reports[0].percent, 100.0f);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    EXPECT_EQ(one.size(), image.size());
    // countNonZero takes a single channel, so the three are laid out side by side first. One
    // filled pixel changes at most three samples, and fewer if a copied value happens to match.
    EXPECT_EQ(cv::countNonZero(cv::Mat(one != image).reshape(1)) <= 3, true)
        << "only the hole changes";

    // Equal priorities (none of these front pixels has two front neighbours): the later one in
    // row order goes first, and its patch takes the pair's other pixel with it.
    progress = std::make_shared<RecordingProgress>();
    cv::Mat three = holeAt(image.size(), {8, 8, 1, 1});
    // The pair lies too far from the single pixel for one patch of 5 to cover both. Taking the
    // pair first fills 2 of 3 pixels, so the first report is 66.7 percent; the other order would
    // start at 33.3.
    three(cv::Rect(30, 25, 2, 1)).setTo(255);
    ASSERT_FALSE(inpainter.Inpaint(image, three, progress, CancellationToken::None()).empty());
    ASSERT_EQ(progress->reports.size(), 2u);
    EXPECT_NEAR(progress->reports[0].percent, 200.0f / 3.0f, 1e-3);
    EXPECT_EQ(progress->reports[1].percent, 100.0f);

    // Cancelled before the start: one patch is still filled, then nothing comes back.
    progress = std::make_shared<RecordingProgress>();
    // The hole of 144 pixels is larger than a patch of 25, so the one patch cannot complete it and
    // the run has to end as cancelled.
    EXPECT_TRUE(inpainter
                    .Inpaint(image, holeAt(image.size(), {10, 10, 12, 12}), progress,
                             CancellationToken(true))
                    .empty());
    EXPECT_TRUE(progress->reports.empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});

    struct Refusal {
        const char* name;
        cv::Mat image, mask;
        const char* message;
    };
    const std::vector<Refusal> refusals{
        {"three-channel mask", image, cv::Mat(image.size(), CV_8UC3, cv::Scalar::all(0)),
         "'selectionMask' must be an 8 bit single channel image."},
        {"mask of another size", image, cv::Mat::zeros(10, 10, CV_8UC1),
         "'selectionMask' must be the size of 'image'."},
        {"no picture", cv::Mat(), cv::Mat(), "'image' is empty."},
        {"four channels", cv::Mat(image.size(), CV_8UC4, cv::Scalar::all(9)),
         cv::Mat::zeros(image.size(), CV_8UC1),
         "'image' must be an 8 bit three channel Lab image."},
    };
    for (const Refusal& r : refusals) {
        progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      inpainter.Inpaint(r.image, r.mask, progress, CancellationToken::None());
                  }),
                  r.message)
            << r.name;
        // A refused argument both throws and closes the progress as failed, so whoever watches the
        // progress is not left waiting.
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed}) << r.name;
    }
}

TEST(VisionExemplar, FillsGeneratedPicturesCloseToTheirTruth) {
    const cv::Size size(160, 120);
    cv::Mat stripes(size, CV_8UC3), gradient(size, CV_8UC3),
        ui(size, CV_8UC3, cv::Scalar(236, 236, 236));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            stripes.at<cv::Vec3b>(y, x) =
                (x / 6) % 2 ? cv::Vec3b(40, 90, 200) : cv::Vec3b(230, 220, 30);
            // The largest values are 40 + 159 = 199 and 60 + 119 = 179, so the ramps stay within a
            // byte and never wrap.
            gradient.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(40 + x), uchar(60 + y), 120);
        }
    cv::rectangle(ui, cv::Rect(0, 0, 160, 22), cv::Scalar(60, 60, 60), cv::FILLED);
    cv::rectangle(ui, cv::Rect(20, 70, 60, 26), cv::Scalar(200, 120, 40), cv::FILLED);
    // On the panels the hole covers rows 40 to 63, between the header ending at row 21 and the
    // button starting at 70, so the truth is plain background. A patch of 21 centred on row 63
    // reaches down to row 73 and so touches the button.
    const cv::Rect hole(64, 40, 24, 24);
    struct Case {
        const char* name;
        cv::Mat picture;
        double threshold;
    };
    // Thresholds fixed from a first run (49.9, 35.3 and 21.4 dB), a few dB under what it gave;
    // on the panels the button's edge under the target's known pixels draws in patches of it.
    const std::vector<Case> cases{
        {"stripes", stripes, 45.0}, {"gradient", gradient, 32.0}, {"panels", ui, 19.0}};
    for (const Case& c : cases) {
        const cv::Mat truth = lab(c.picture);
        const cv::Mat mask = holeAt(size, hole);
        cv::Mat damaged = truth.clone();
        // The hole is blanked so that the true pixels cannot reach the result through the input.
        damaged.setTo(cv::Scalar::all(0), mask);
        const auto parameters = std::make_shared<ExemplarInpainterParameters>(50, 50);
        const cv::Mat filled = ExemplarInpainter(parameters)
                                   .Inpaint(damaged, mask, quiet(), CancellationToken::None());
        ASSERT_FALSE(filled.empty()) << c.name;
        const double psnr = holePsnr(filled, truth, mask);
        EXPECT_GT(psnr, c.threshold) << c.name;
        if (std::string(c.name) == "stripes") {
            cv::Mat telea;
            // Only the stripes are measured against OpenCV's own Telea method, on the same damaged
            // picture and mask, because a repeating pattern is where copying should win clearly.
            cv::inpaint(damaged, mask, telea, 3.0, cv::INPAINT_TELEA);
            EXPECT_GT(psnr, holePsnr(telea, truth, mask))
                << "patches copy stripes that diffusion blurs";
        }
    }
}
