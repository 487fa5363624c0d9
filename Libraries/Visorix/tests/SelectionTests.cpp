// Seeded region growing, the magic wand, global colour selection and lasso snapping.
#include "VisionTestSupport.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Selection/GlobalWandSelector.h"
#include "Libraries/Visorix/Shared/Selection/LassoSelector.h"
#include "Libraries/Visorix/Shared/Selection/WandSelector.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <limits>
#include <set>
#include <span>

using namespace KRVV::Common;
using namespace KRVV::Selection;
using namespace VisionTest;

namespace {

// With every colour accepted, only the picture's borders and the mask can stop a growth, which
// lets a test look at those alone.
AssociationFunction acceptAll() {
    return [](cv::Scalar_<uchar>, cv::Scalar_<uchar>) { return true; };
}

// Comparing with 0 turns each mask into 0 and 255 first, so any nonzero byte counts as selected
// and soft values do not make two selections differ.
bool sameSelection(const cv::Mat& a, const cv::Mat& b) {
    return ImageUtilities::MatsEqual(a != 0, b != 0);
}

// Takes the stack by value because reading one means popping it; the caller's stack stays whole.
// The points come out last pushed first.
std::vector<cv::Point> points(PointStack stack) {
    std::vector<cv::Point> result;
    for (; !stack.empty(); stack.pop())
        result.push_back(stack.top());
    return result;
}

// What a refusal reports: a failure only where the operation says so.
std::vector<FinishState> failedIf(bool reported) {
    // An empty list means that no finish was reported at all, which differs from a finish that
    // reports failure.
    return reported ? std::vector<FinishState>{FinishState::Failed} : std::vector<FinishState>{};
}

struct RefusedClick {
    cv::Mat image;
    cv::Point point;
    float tolerance;
    const char* text;
};

// Each click is refused with its text, after the start is reported and before any finish.
template <typename Selector>
void expectRefusals(Selector& selector, std::span<const RefusedClick> clicks) {
    // Works for any selector whose Select takes a picture, a point, a tolerance, a progress and a
    // token. The new recorder for each click keeps the count of starts at one.
    for (const RefusedClick& c : clicks) {
        auto progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      selector.Select(c.image, c.point, c.tolerance, progress,
                                      CancellationToken::None());
                  }),
                  c.text);
        EXPECT_EQ(progress->starts, 1);
        EXPECT_TRUE(progress->finishes.empty());
    }
}

} // namespace

TEST(VisionRegionGrowing, EdgeCases) {
    // cv::Mat takes rows before columns: this is 5 wide and 6 high, hence 30 pixels and the box
    // (0, 0, 5, 6).
    const cv::Mat uniform(6, 5, CV_8UC3, cv::Scalar(10, 20, 30));
    const auto all = ImageUtilities::ConnectedComponentFromOrigin(
        uniform, {2, 3}, acceptAll(), PointStack(), quiet(), CancellationToken::None());
    // Id 0 marks a growth that ran to its end, even one that found nothing, as further down. A
    // cancelled growth has -1.
    EXPECT_EQ(all.Id(), 0);
    EXPECT_EQ(all.ElementCount(), 30u);
    EXPECT_EQ(all.BoundingBox(), cv::Rect(0, 0, 5, 6));
    // Stopping at the picture's border is not a rejection: termination points are pixels that were
    // tested and refused.
    EXPECT_TRUE(all.TerminationPoints().empty());

    const cv::Mat single(1, 1, CV_8UC1, cv::Scalar(5));
    const auto one = ImageUtilities::ConnectedComponentFromOrigin(
        single, {0, 0}, AssociationFunctionFactory::DeltaE2000(1), PointStack(), quiet(),
        CancellationToken::None());
    EXPECT_EQ(one.ElementCount(), 1u);
    EXPECT_TRUE(one.TerminationPoints().empty());

    cv::Mat excluding = cv::Mat::ones(6, 5, CV_8UC1);
    // Row 3, column 2 is the origin {2, 3} itself. With the start closed by the mask nothing
    // grows, and the closed pixel is not listed as rejected, because it was never tested.
    excluding.at<uchar>(3, 2) = 0;
    const auto none = ImageUtilities::ConnectedComponentFromOrigin(
        uniform, excluding, {2, 3}, acceptAll(), PointStack(), quiet(), CancellationToken::None());
    EXPECT_EQ(none.Id(), 0);
    EXPECT_EQ(none.ElementCount(), 0u);
    EXPECT_TRUE(none.TerminationPoints().empty());
}

TEST(VisionRegionGrowing, DiagonalsDoNotJoinAndRejectionsAreKeptOnce) {
    // Bright pixels on a checkerboard: from one of them nothing else is reached.
    cv::Mat board(4, 4, CV_8UC1);
    // Bright where x + y is even, so (1, 1) is bright, its four direct neighbours are dark, and
    // further bright pixels touch it only at the corners.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            board.at<uchar>(y, x) = (x + y) % 2 ? 0 : 200;
    const auto grown = ImageUtilities::ConnectedComponentFromOrigin(
        board, {1, 1}, AssociationFunctionFactory::DeltaE2000(5), PointStack(), quiet(),
        CancellationToken::None());
    EXPECT_EQ(grown.ElementCount(), 1u);
    const auto rejected = points(grown.TerminationPoints());
    EXPECT_EQ(rejected.size(), 4u);
    // (1, 0), (0, 1), (2, 1), (1, 2), each once, although several could lead there.
    std::set<std::pair<int, int>> distinct;
    // The list has four entries and so does the set, which folds repeats together; so no point was
    // listed twice.
    for (const cv::Point& p : rejected)
        distinct.insert({p.x, p.y});
    EXPECT_EQ(distinct.size(), 4u);

    // A dark column between two bright ones: every bright pixel meets the same dark pixels.
    cv::Mat stripes(3, 3, CV_8UC1, cv::Scalar(200));
    stripes.col(1).setTo(0);
    // This pixel, x = 1 in the top row, is the bridge between the two bright columns. The growth
    // crosses it and takes 3 + 3 + 1 = 7 pixels. The two dark pixels left in the column are met
    // from both sides but must be listed once each.
    stripes.at<uchar>(0, 1) = 200;
    const auto around = ImageUtilities::ConnectedComponentFromOrigin(
        stripes, {0, 2}, AssociationFunctionFactory::DeltaE2000(5), PointStack(), quiet(),
        CancellationToken::None());
    const auto stops = points(around.TerminationPoints());
    EXPECT_EQ(around.ElementCount(), 7u);
    EXPECT_EQ(stops.size(), 2u);
}

TEST(VisionRegionGrowing, GivenPendingPointsStartTheGrowthAndTheOriginGivesTheColour) {
    cv::Mat image(1, 6, CV_8UC1, cv::Scalar(50));
    image.at<uchar>(0, 0) = 200;
    // Only the origin's colour (200) is accepted: the pending point at x = 4 (50) is
    // rejected, and the origin itself is never reached.
    PointStack pending;
    // A non-empty stack replaces the origin as the place to start, while the origin still supplies
    // the colour to compare with. The two roles are separate, which resuming a growth depends on.
    pending.push({4, 0});
    const auto grown = ImageUtilities::ConnectedComponentFromOrigin(
        image, {0, 0}, AssociationFunctionFactory::DeltaE2000(5), pending, quiet(),
        CancellationToken::None());
    EXPECT_EQ(grown.ElementCount(), 0u);
    EXPECT_EQ(points(grown.TerminationPoints()), std::vector<cv::Point>{cv::Point(4, 0)});

    // Out-of-image points handed in are dropped, not read.
    PointStack outside;
    // These lie just left and just right of the valid range 0 to 5. The predicate accepts
    // everything, so a count of 0 shows they were dropped. It also shows that the origin does not
    // step in when points were given but none is usable.
    outside.push({-1, 0});
    outside.push({6, 0});
    const auto safe = ImageUtilities::ConnectedComponentFromOrigin(
        image, {0, 0}, acceptAll(), outside, quiet(), CancellationToken::None());
    EXPECT_EQ(safe.ElementCount(), 0u);
}

TEST(VisionRegionGrowing, ResumedGrowthEqualsAFreshOneAndLeavesTheMaskAlone) {
    const cv::Mat image = patchwork(120, 90, 7);
    const cv::Point origin(3, 86);
    // The first tolerance of each pair is the smaller. Resuming works in that direction only: what
    // the tight growth accepted, the loose one accepts too.
    for (const auto& [tight, loose] :
         {std::pair{2.0f, 6.0f}, std::pair{1.0f, 30.0f}, std::pair{5.0f, 5.5f}}) {
        const auto first = ImageUtilities::ConnectedComponentFromOrigin(
            image, origin, AssociationFunctionFactory::DeltaE2000(tight), PointStack(), quiet(),
            CancellationToken::None());
        cv::Mat allowed;
        // Open everywhere except on the pixels the first growth accepted. The ones it rejected
        // stay open, since the looser tolerance has to test them again.
        cv::bitwise_not(ImageUtilities::ToMask(first), allowed);
        // A plain copy would share its pixels with the mask and change along with it, so the check
        // for an untouched mask needs a clone.
        const cv::Mat before = allowed.clone();
        // Goes on from the first growth's rejected pixels, with the same origin so that the
        // reference colour stays the same. The result holds only what is new.
        const auto resumed = ImageUtilities::ConnectedComponentFromOrigin(
            image, allowed, origin, AssociationFunctionFactory::DeltaE2000(loose),
            first.TerminationPoints(), quiet(), CancellationToken::None());
        const auto fresh = ImageUtilities::ConnectedComponentFromOrigin(
            image, origin, AssociationFunctionFactory::DeltaE2000(loose), PointStack(), quiet(),
            CancellationToken::None());
        EXPECT_TRUE(ImageUtilities::MatsEqual(allowed, before));
        cv::Mat joined;
        cv::bitwise_or(ImageUtilities::ToMask(first), ImageUtilities::ToMask(resumed), joined);
        EXPECT_TRUE(ImageUtilities::MatsEqual(joined, ImageUtilities::ToMask(fresh)))
            << tight << " then " << loose;
        // Together with the equal union this shows that the two parts do not overlap: a pixel
        // taken twice would make the sum larger.
        EXPECT_EQ(first.ElementCount() + resumed.ElementCount(), fresh.ElementCount());
    }
}

TEST(VisionRegionGrowing, ProgressFailuresAndCancellation) {
    const cv::Mat image(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    struct Case {
        cv::Mat image;
        cv::Point origin;
        const char* text;
        // Whether the refusal also reports a Failed finish. The empty picture and the outside
        // origin do; the unsupported channel count throws without any finish.
        bool failedReported;
    };
    // The origin x = 4 is the first column past a picture 4 wide, and -1 the last one before it,
    // so both sides of the range are tried.
    const Case cases[] = {
        {cv::Mat(), {0, 0}, "'inputImage' is empty.", true},
        {image, {-1, 0}, "'origin' is out of bounds.", true},
        {image, {4, 0}, "'origin' is out of bounds.", true},
        {cv::Mat(2, 2, CV_8UC(5), cv::Scalar(0)),
         {0, 0},
         "'image' has an unsupported number of channels.",
         false},
    };
    for (const Case& c : cases) {
        auto progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      ImageUtilities::ConnectedComponentFromOrigin(c.image, c.origin, acceptAll(),
                                                                   PointStack(), progress,
                                                                   CancellationToken::None());
                  }),
                  c.text);
        EXPECT_EQ(progress->starts, 1);
        // The start and one report of -1 come before the checks, so they are present for each
        // refusal.
        ASSERT_EQ(progress->reports.size(), 1u);
        EXPECT_EQ(progress->reports[0].percent, -1.0f);
        EXPECT_EQ(progress->finishes, failedIf(c.failedReported));
    }

    // The mask has 3 rows and the picture 4. Both are 8 bit, so the size alone causes the refusal.
    EXPECT_EQ(invalidArgumentText([&] {
                  ImageUtilities::ConnectedComponentFromOrigin(image, cv::Mat::ones(3, 4, CV_8UC1),
                                                               {0, 0}, acceptAll(), PointStack(),
                                                               quiet(), CancellationToken::None());
              }),
              "'mask' must be an 8 bit single channel image of the size of 'inputImage'.");

    // The token starts uncancelled and is cancelled from another thread while the growth runs, so
    // the growth has to notice a change made outside its own thread.
    CancellationToken token(false);
    auto progress = cancellingFromAnotherThread(token);
    const auto cancelled = ImageUtilities::ConnectedComponentFromOrigin(
        image, {2, 2}, acceptAll(), PointStack(), progress, token);
    // A cancelled growth returns instead of throwing. It keeps what it had accepted so far, here
    // the start pixel alone, and the id -1 tells it apart from a finished growth of one pixel.
    EXPECT_EQ(cancelled.Id(), -1);
    EXPECT_EQ(cancelled.ElementCount(), 1u);
    EXPECT_EQ(cancelled.begin()->Position(), cv::Point(2, 2));
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

TEST(VisionWand, SelectsTheClickedAreaAndRefinesLikeAFreshSelect) {
    WandSelector selector;
    const cv::Mat uniform(20, 30, CV_8UC3, cv::Scalar(90, 128, 128));
    const cv::Mat whole =
        selector.Select(uniform, {4, 4}, 1, quiet(), CancellationToken::None()).Matrix();
    // Counts the bytes that are exactly 255, not merely nonzero ones: 20 * 30 = 600 for the whole
    // picture.
    EXPECT_EQ(cv::countNonZero(whole == 255), 600);

    const cv::Mat image = patchwork(120, 90, 11);
    const cv::Point click(2, 87);
    const WandSelection start =
        selector.Select(image, click, 2, quiet(), CancellationToken::None());
    EXPECT_EQ(start.Matrix().at<uchar>(click), 255);
    // Held by pointer so that each round can replace it with a newly constructed copy, without
    // assigning one selection to another.
    auto current = std::make_unique<WandSelection>(start);
    // Each round refines the result of the one before, not the start. The first four widen the
    // tolerance from 2 up to 100; the last drops from 100 to 3, so refining has to be able to give
    // pixels back.
    for (const float tolerance : {4.0f, 9.0f, 30.0f, 100.0f, 3.0f}) {
        auto progress = std::make_shared<RecordingProgress>();
        const WandSelection refined =
            current->Refine(tolerance, progress, CancellationToken::None());
        const WandSelection fresh =
            selector.Select(image, click, tolerance, quiet(), CancellationToken::None());
        EXPECT_TRUE(sameSelection(refined.Matrix(), fresh.Matrix())) << tolerance;
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
        // Applies to the widening rounds only. The mask holds the whole selection, but the
        // component holds just the growth of this step: the new count minus the previous one. When
        // the tolerance falls there is no such difference to compare.
        if (tolerance > current->Tolerance()) {
            // Only the added pixels are tested and kept.
            EXPECT_EQ(
                refined.Component().ElementCount(),
                unsigned(cv::countNonZero(fresh.Matrix()) - cv::countNonZero(current->Matrix())));
        }
        // Comes last because the comparison above needs the selection from before this round.
        current = std::make_unique<WandSelection>(refined);
    }
    // The receiver is untouched by its refinements.
    EXPECT_TRUE(sameSelection(
        start.Matrix(),
        selector.Select(image, click, 2, quiet(), CancellationToken::None()).Matrix()));
}

TEST(VisionWand, CancellationFromAnotherThreadGivesAnEmptyMask) {
    WandSelector selector;
    const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(90, 128, 128));
    CancellationToken token(false);
    auto progress = cancellingFromAnotherThread(token);
    const WandSelection cancelled = selector.Select(image, {10, 10}, 5, progress, token);
    // The mask is an empty matrix, not one full of zeros, so a caller can tell a cancelled
    // selection from one that found nothing.
    EXPECT_TRUE(cancelled.Matrix().empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
    // A cancelled selection refines afresh rather than from a mask it does not have.
    const WandSelection again = cancelled.Refine(10, quiet(), CancellationToken::None());
    // The picture has one colour, so the new growth takes all 200 * 200 pixels, with no use of the
    // missing mask.
    EXPECT_EQ(cv::countNonZero(again.Matrix()), 200 * 200);
}

TEST(VisionWand, RefusesBadArgumentsWithTheirTexts) {
    WandSelector selector;
    const cv::Mat image(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    // The valid tolerances lie above 0 and go up to 100 inclusive. NaN needs its own case: every
    // ordering comparison with it is false, so a test of the form "too small or too large" would
    // let it pass.
    const RefusedClick clicks[] = {
        {image, {0, 0}, 0.0f, kThresholdText},
        {image, {0, 0}, 100.5f, kThresholdText},
        {image, {0, 0}, std::numeric_limits<float>::quiet_NaN(), kThresholdText},
        {image, {4, 1}, 10.0f, "'origin' is out of bounds."},
        {cv::Mat(), {0, 0}, 10.0f, "'inputImage' is empty."},
        {cv::Mat(2, 2, CV_8UC(5), cv::Scalar(0)),
         {0, 0},
         10.0f,
         "'image' has an unsupported number of channels."},
    };
    expectRefusals(selector, clicks);
    // The upper limit itself is allowed, unlike the lower one, where 0 is refused above.
    EXPECT_NO_THROW(selector.Select(image, {0, 0}, 100.0f, quiet(), CancellationToken::None()));
}

TEST(VisionGlobalColour, SelectsSeparatePatchesAndRefinesLikeAFreshSelect) {
    GlobalWandSelector selector;
    cv::Mat twoPatches(10, 20, CV_8UC3, cv::Scalar(200, 128, 128));
    // Both patches have the same colour but do not touch. A click in the first must take the
    // second too: 3 * 3 + 4 * 4 = 25 pixels. A connected growth would stop at 9.
    twoPatches(cv::Rect(1, 1, 3, 3)).setTo(cv::Scalar(50, 140, 110));
    twoPatches(cv::Rect(15, 5, 4, 4)).setTo(cv::Scalar(50, 140, 110));
    const cv::Mat mask =
        selector.Select(twoPatches, {2, 2}, 5, quiet(), CancellationToken::None()).Matrix();
    EXPECT_EQ(cv::countNonZero(mask), 9 + 16);
    // Row 6, column 16 lies in the second patch, which spans x 15 to 18 and y 5 to 8.
    EXPECT_EQ(mask.at<uchar>(6, 16), 255);

    const cv::Mat image = patchwork(90, 60, 3);
    const cv::Point click(40, 57);
    const GlobalWandSelection start =
        selector.Select(image, click, 2, quiet(), CancellationToken::None());
    // Here each tolerance refines the start, made with 2, and not the previous result. The values
    // cover the same, a smaller, a larger and a much larger tolerance.
    for (const float tolerance : {2.0f, 1.0f, 6.0f, 40.0f}) {
        const GlobalWandSelection refined =
            start.Refine(tolerance, quiet(), CancellationToken::None());
        EXPECT_TRUE(sameSelection(
            refined.Matrix(),
            selector.Select(image, click, tolerance, quiet(), CancellationToken::None()).Matrix()))
            << tolerance;
        EXPECT_EQ(refined.Tolerance(), tolerance);
    }
}

TEST(VisionGlobalColour, ProgressOfSmallImagesAndCancellation) {
    GlobalWandSelector selector;
    const cv::Mat small(10, 15, CV_8UC3, cv::Scalar(5, 128, 128));
    auto progress = std::make_shared<RecordingProgress>();
    selector.Select(small, {0, 0}, 5, progress, CancellationToken::None());
    // Fewer pixels than reports: one report per pixel.
    EXPECT_EQ(progress->reports.size(), 150u);
    EXPECT_FLOAT_EQ(progress->reports.back().percent, 100.0f);

    CancellationToken token(false);
    auto cancelling = cancellingFromAnotherThread(token);
    // With no earlier mask to fall back on, a cancelled Select gives an empty matrix. A cancelled
    // Refine, tested next, hands back the mask it started from.
    EXPECT_TRUE(selector.Select(small, {0, 0}, 5, cancelling, token).Matrix().empty());
    EXPECT_EQ(cancelling->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

TEST(VisionGlobalColour, ACancelledRefineKeepsTheToleranceItsMaskAnswersTo) {
    GlobalWandSelector selector;
    const cv::Mat image = patchwork(90, 60, 5);
    const cv::Point click(10, 57);
    const GlobalWandSelection start =
        selector.Select(image, click, 2, quiet(), CancellationToken::None());
    CancellationToken token(false);
    const GlobalWandSelection cancelled =
        start.Refine(30, cancellingFromAnotherThread(token), token);
    // Tolerance and mask must stay a pair. A selection that claimed 30 while holding the mask for
    // 2 would say more than it contains, and a later refinement could not tell which pixels are
    // still untested.
    EXPECT_EQ(cancelled.Tolerance(), 2.0f);
    EXPECT_TRUE(sameSelection(cancelled.Matrix(), start.Matrix()));
    // So refining it later still tests every pixel the larger tolerance may take.
    EXPECT_TRUE(sameSelection(
        cancelled.Refine(30, quiet(), CancellationToken::None()).Matrix(),
        selector.Select(image, click, 30, quiet(), CancellationToken::None()).Matrix()));
}

TEST(VisionGlobalColour, RefusesBadArgumentsWithTheirTexts) {
    GlobalWandSelector selector;
    const cv::Mat image(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    // The point {0, 4} is one row below the picture. The global selector names the argument
    // 'position' and the picture 'image', where the wand's texts say 'origin' and 'inputImage'.
    const RefusedClick clicks[] = {
        {image, {0, 0}, 0.0f, kThresholdText},
        {image, {0, 0}, std::numeric_limits<float>::quiet_NaN(), kThresholdText},
        {image, {0, 4}, 10.0f, "'position' is out of bounds."},
        {cv::Mat(), {0, 0}, 10.0f, "'image' is empty."},
    };
    expectRefusals(selector, clicks);
}

namespace {

// A dark object on a uniform background, and a lasso drawn loosely around it.
struct LassoScene {
    LassoScene() {
        image = cv::Mat(80, 100, CV_8UC3, cv::Scalar(230, 128, 128));
        object = cv::Mat::zeros(80, 100, CV_8UC1);
        // Half-axes 18 and 12 round (50, 40) reach x 32 to 68 and y 28 to 52. The lasso's radius
        // of 32 reaches x 18 to 82 and y 8 to 72, so background lies between object and outline on
        // every side, and the outline stays inside the picture.
        cv::ellipse(object, cv::Point(50, 40), cv::Size(18, 12), 0, 0, 360, cv::Scalar(255),
                    cv::FILLED);
        // The object's mask limits the painting, so the mask is also the exact selection the tests
        // expect back.
        image.setTo(cv::Scalar(60, 150, 100), object);
        lasso = cv::Mat::zeros(80, 100, CV_8UC1);
        cv::circle(lasso, cv::Point(50, 40), 32, cv::Scalar(255), cv::FILLED);
    }
    cv::Mat image, object, lasso;
};

} // namespace

TEST(VisionLasso, SnapsAroundAnObjectOnAUniformBackground) {
    const LassoScene scene;
    LassoSelector selector;
    auto progress = std::make_shared<RecordingProgress>();
    const LassoSelection snapped =
        selector.Select(scene.image, scene.lasso, 10, progress, CancellationToken::None());
    // Snapping takes away the background under the lasso, and what is left must be the object to
    // the pixel.
    EXPECT_TRUE(sameSelection(snapped.Matrix(), scene.object));
    // One growth covers the background under the whole outline.
    EXPECT_EQ(snapped.Seeds().size(), 1u);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    // The number of reports is part of what callers get: ten for one selection.
    EXPECT_EQ(progress->reports.size(), 10u);

    // Soft lasso bytes over the object stay as they were.
    cv::Mat soft = scene.lasso.clone();
    // The object's part of the lasso becomes 250 and the rest stays 255. Afterwards the count of
    // 250s and the count of all nonzero bytes both equal the object's size, so the background is
    // gone and no 250 was rewritten as 255.
    soft.setTo(250, scene.object);
    const cv::Mat softSnapped =
        selector.Select(scene.image, soft, 10, quiet(), CancellationToken::None()).Matrix();
    EXPECT_EQ(cv::countNonZero(softSnapped == 250), cv::countNonZero(scene.object));
    EXPECT_EQ(cv::countNonZero(softSnapped), cv::countNonZero(scene.object));

    // A lasso that selects nothing is accepted: no seed is found and no pixel is selected.
    const cv::Mat nothing = cv::Mat::zeros(80, 100, CV_8UC1);
    const LassoSelection empty =
        selector.Select(scene.image, nothing, 10, quiet(), CancellationToken::None());
    EXPECT_TRUE(empty.Seeds().empty());
    EXPECT_EQ(cv::countNonZero(empty.Matrix()), 0);
}

TEST(VisionLasso, RefineNeverAddsAndKeepsTheSeeds) {
    LassoScene scene;
    // A faint halo round the object: a larger tolerance lets the background take it.
    cv::Mat halo;
    // The 7 x 7 element widens the object by up to 3 pixels. Taking the object away again leaves
    // just the rim, which is then painted 215, between the background's 230 and the object's 60.
    cv::dilate(scene.object, halo, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
    halo.setTo(0, scene.object);
    scene.image.setTo(cv::Scalar(215, 128, 128), halo);
    LassoSelector selector;
    const LassoSelection tight =
        selector.Select(scene.image, scene.lasso, 3, quiet(), CancellationToken::None());
    const LassoSelection loose = tight.Refine(12, quiet(), CancellationToken::None());
    // Has to be an ASSERT: the loop below watches only the end of the loose list, so with fewer
    // seeds in the tight one it would run past that end.
    ASSERT_EQ(loose.Seeds().size(), tight.Seeds().size());
    auto a = tight.Seeds().begin();
    for (auto b = loose.Seeds().begin(); b != loose.Seeds().end(); ++a, ++b)
        EXPECT_EQ(a->first, b->first);
    cv::Mat gained;
    // Pixels in the loose result that the tight one lacks. A larger tolerance lets the background
    // take more, so the selection may shrink but not gain.
    cv::bitwise_and(loose.Matrix(), ~tight.Matrix(), gained);
    EXPECT_EQ(cv::countNonZero(gained), 0);
    // Strictly smaller, so that a refinement which did nothing fails here. At 3 the halo stays
    // selected; at 12 the background swallows it and only the object is left.
    EXPECT_LT(cv::countNonZero(loose.Matrix()), cv::countNonZero(tight.Matrix()));
    EXPECT_TRUE(sameSelection(loose.Matrix(), scene.object));

    // Refining with the tolerance already in use must change nothing.
    const LassoSelection same = tight.Refine(3, quiet(), CancellationToken::None());
    EXPECT_TRUE(sameSelection(same.Matrix(), tight.Matrix()));
}

TEST(VisionLasso, CancellationAndBadArguments) {
    const LassoScene scene;
    LassoSelector selector;
    // Cancelled from the beginning, so Select has to return an empty mask and no seeds, with one
    // Cancelled finish.
    CancellationToken token(true);
    auto progress = std::make_shared<RecordingProgress>();
    const LassoSelection cancelled = selector.Select(scene.image, scene.lasso, 10, progress, token);
    EXPECT_TRUE(cancelled.Matrix().empty());
    EXPECT_TRUE(cancelled.Seeds().empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});

    struct Case {
        cv::Mat lasso;
        float tolerance;
        const char* text;
        bool failedReported;
    };
    // The tolerance is checked first: the second case has an empty lasso as well, yet gets the
    // tolerance text and no finish. Errors in the mask come later and do report Failed. A 0 x 0
    // mask has the right type, so it falls under the size text.
    const Case cases[] = {
        {scene.lasso, 0.0f, kThresholdText, false},
        {cv::Mat(), 101.0f, kThresholdText, false},
        {cv::Mat(80, 100, CV_8UC3, cv::Scalar(255)), 10.0f,
         "'selectionMask' must be an 8 bit single channel image.", true},
        {cv::Mat::zeros(80, 99, CV_8UC1), 10.0f, "'selectionMask' must be the size of 'image'.",
         true},
        {cv::Mat::zeros(0, 0, CV_8UC1), 10.0f, "'selectionMask' must be the size of 'image'.",
         true},
    };
    for (const Case& c : cases) {
        auto recording = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      selector.Select(scene.image, c.lasso, c.tolerance, recording,
                                      CancellationToken::None());
                  }),
                  c.text);
        EXPECT_EQ(recording->finishes, failedIf(c.failedReported));
    }
}

namespace {
// The growth pixel by pixel from a stack, as the definition reads: what it accepts and what
// it tests and rejects, as sets.
struct GrownSets {
    // Sets forget the order, which differs between the two ways of growing, and they also hide
    // repeats, so the test compares the counts separately.
    std::set<std::pair<int, int>> accepted, rejected;
};

GrownSets GrowPixelByPixel(const cv::Mat& image, const cv::Mat* mask, cv::Point origin,
                           const AssociationFunction& predicate, std::vector<cv::Point> starts) {
    GrownSets sets;
    cv::Mat tested = cv::Mat::zeros(image.size(), CV_8UC1);
    // The colour comes from the origin even when the growth starts elsewhere, just as in the
    // library.
    const cv::Scalar_<uchar> reference = ImageUtilities::ElementFromMat(image, origin).Value();
    // Without starting points the origin is the start. If any are given it is not added, even if
    // none of them turns out usable.
    if (starts.empty())
        starts.push_back(origin);
    while (!starts.empty()) {
        const cv::Point p = starts.back();
        starts.pop_back();
        // The bounds test has to come first, because the matrix reads after it are valid only for
        // points inside. Points outside, already tested or closed by the mask are dropped here and
        // do not count as rejected.
        if (!ImageUtilities::PointWithinMat(image, p) || tested.at<uchar>(p) ||
            (mask && !mask->at<uchar>(p)))
            continue;
        // Marked before the predicate is asked, so a rejected pixel is also tested just once,
        // however many neighbours lead to it.
        tested.at<uchar>(p) = 1;
        if (!predicate(reference, ImageUtilities::ElementFromMat(image, p).Value())) {
            sets.rejected.insert({p.x, p.y});
            continue;
        }
        sets.accepted.insert({p.x, p.y});
        // Four directions and no diagonals. The neighbours are pushed unchecked; the test at the
        // top of the loop sorts them out when they are popped.
        for (const cv::Point d :
             {cv::Point(0, -1), cv::Point(-1, 0), cv::Point(1, 0), cv::Point(0, 1)})
            starts.push_back(p + d);
    }
    return sets;
}

// Brings the library's result into the same form as the reference. The termination points go
// through points(), which empties a copy and not the component's own stack.
GrownSets SetsOf(const ImageComponent<uchar>& component) {
    GrownSets sets;
    for (const auto& element : component)
        sets.accepted.insert({element.Position().x, element.Position().y});
    for (const cv::Point& p : points(component.TerminationPoints()))
        sets.rejected.insert({p.x, p.y});
    return sets;
}
} // namespace

// The growth goes run by run along rows; it must accept and reject exactly the pixels a growth
// pixel by pixel does, with and without a mask and from handed-in points.
TEST(VisionRegionGrowing, RunByRunEqualsPixelByPixel) {
    // The fixed seed makes the pictures repeatable from run to run. The mask and both pictures
    // draw from this one generator, so adding or moving a draw changes everything drawn after it.
    std::mt19937 random(53);
    const auto blotches = [&](int width, int height, int levels) {
        cv::Mat image(height, width, CV_8UC1, cv::Scalar(100));
        // For 80 x 60 this draws 4800 / 40 = 120 discs with radii 1 to 4. Three levels give the
        // greys 100, 140 and 180; two give 100 and 140. Level 0 is the background colour, so some
        // discs cut into earlier ones and make ragged shapes.
        for (int i = 0; i < width * height / 40; ++i)
            cv::circle(image, {int(random() % unsigned(width)), int(random() % unsigned(height))},
                       1 + int(random() % 4),
                       cv::Scalar(100 + 40 * int(random() % unsigned(levels))), cv::FILLED);
        return image;
    };
    cv::Mat holes(60, 80, CV_8UC1);
    for (int y = 0; y < holes.rows; ++y)
        for (int x = 0; x < holes.cols; ++x)
            holes.at<uchar>(y, x) = random() % 3 ? 255 : 0;
    const cv::Mat image = blotches(80, 60, 3), sparse = blotches(80, 60, 2);
    const struct Case {
        const char* name;
        cv::Mat image;
        // A null pointer selects the overload without a mask, and makes the reference treat every
        // pixel as open.
        const cv::Mat* mask;
        cv::Point origin;
        // Empty means that growth starts at the origin. The last case mixes in a point outside the
        // picture, the same point twice and the last pixel, (79, 59), to try dropping, repeats and
        // the corner.
        std::vector<cv::Point> starts;
    } cases[] = {
        {"blotches", image, nullptr, {0, 0}, {}},
        {"fewer blotches", sparse, nullptr, {40, 30}, {}},
        {"through a mask", image, &holes, {1, 1}, {}},
        {"from handed-in points",
         image,
         &holes,
         {0, 0},
         {{5, 5}, {70, 50}, {-3, 4}, {79, 59}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointStack pending;
        for (const cv::Point& p : c.starts)
            pending.push(p);
        const auto predicate = AssociationFunctionFactory::DeltaE2000(5);
        const auto grown =
            c.mask ? ImageUtilities::ConnectedComponentFromOrigin(c.image, *c.mask, c.origin,
                                                                  predicate, pending, quiet(),
                                                                  CancellationToken::None())
                   : ImageUtilities::ConnectedComponentFromOrigin(
                         c.image, c.origin, predicate, pending, quiet(), CancellationToken::None());
        const GrownSets expected = GrowPixelByPixel(c.image, c.mask, c.origin, predicate, c.starts);
        // Guards against a comparison that proves nothing: if the reference had accepted only a
        // few pixels or rejected none, two trivial growths could agree by chance.
        ASSERT_GT(expected.accepted.size(), 20u);
        ASSERT_FALSE(expected.rejected.empty());
        const GrownSets found = SetsOf(grown);
        EXPECT_EQ(found.accepted, expected.accepted);
        EXPECT_EQ(found.rejected, expected.rejected);
        // The component's own count includes repeats that the sets have folded together, so a
        // pixel delivered by two runs would show up here and not in the comparison of sets.
        EXPECT_EQ(grown.ElementCount(), expected.accepted.size()) << "each pixel once";
        EXPECT_EQ(grown.TerminationPoints().size(), expected.rejected.size()) << "each once";
    }
}
