/*
 * Tests connected-component labelling and the Smart Move search built on it, mostly with small
 * images and boxes whose results can be counted by hand. Helpers build components from bare corner
 * points and run the labelling with a chosen comparison. The search itself labels with a size
 * filter, merges overlapping neighbours and sorts by area, and the cases check these stages alone
 * and then together. A recording progress object shows what was reported and how a run ended. The
 * merge is also compared with a plain walk over all pairs, which needs seeded input that comes out
 * the same on each call.
 */
#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/SmartMove/SmartMove.h"
#include "Libraries/Visorix/Shared/SmartMove/SmartMoveTolerance.h"
#include "Libraries/Visorix/tests/VisionTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <vector>

using namespace KRVV::Common;
using namespace KRVV::Common::SmartMove;
using VisionTest::RecordingProgress;

namespace {

// Exact match on all four values, so a pixel joins only pixels of its very own colour.
AssociationFunction Equal() {
    return [](cv::Scalar_<uchar> a, cv::Scalar_<uchar> b) { return a == b; };
}

// Elements spanning the given box (its corners only), id as given.
ImageComponent<uchar> Boxed(int id, cv::Rect box, cv::Size source = {2000, 2000}) {
    // Two corner points are enough where a test looks at the box and not at the pixels: a 20 by 20
    // box at (10, 10) becomes the points (10, 10) and (29, 29). A 1 by 1 box gives the same point
    // twice, so the element count is 2 for any size.
    ImageComponent<uchar>::ElementList elements;
    elements.emplace_back(cv::Point(box.x, box.y), cv::Scalar_<uchar>());
    elements.emplace_back(cv::Point(box.x + box.width - 1, box.y + box.height - 1),
                          cv::Scalar_<uchar>());
    return ImageComponent<uchar>(id, source, std::move(elements), nullptr);
}

std::list<ImageComponent<uchar>> Label(const cv::Mat& image, bool eight, bool seed,
                                       AssociationFunction association,
                                       std::list<cv::Scalar_<uchar>> skip = {}) {
    // The empty filter keeps each component that is found, down to a single pixel, so the counts
    // are those of the labelling alone.
    return ImageUtilities::ConnectedComponents(image, skip, eight, seed, association, {},
                                               std::make_shared<NoProgress>(),
                                               CancellationToken::None());
}

} // namespace

TEST(VisionLabelling, ConnectivityComparisonAndSkippedValues) {
    // Diagonal neighbours are equal and side neighbours differ. With eight neighbours the 16
    // pixels form two interleaved components of 8; with four neighbours each pixel stays alone.
    cv::Mat checker(4, 4, CV_8UC1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            checker.at<uchar>(y, x) = (x + y) % 2 ? 200 : 10;
    const auto eight = Label(checker, true, true, Equal());
    ASSERT_EQ(eight.size(), 2u);
    EXPECT_EQ(eight.front().ElementCount(), 8u);
    EXPECT_EQ(eight.front().Id(), 0);
    EXPECT_EQ(eight.back().Id(), 1);
    const auto four = Label(checker, false, true, Equal());
    ASSERT_EQ(four.size(), 16u);
    int id = 0;
    // Ids follow the raster position: id 6 must sit at column 6 % 4 = 2 and row 6 / 4 = 1.
    for (const auto& component : four) {
        EXPECT_EQ(component.Id(), id);
        EXPECT_EQ(component.BoundingBox(), cv::Rect(id % 4, id / 4, 1, 1)) << "raster order";
        ++id;
    }

    // A gradient of steps of 2: chain comparison runs across it, seed comparison does not.
    cv::Mat gradient(1, 20, CV_8UC1);
    for (int x = 0; x < 20; ++x)
        gradient.at<uchar>(0, x) = uchar(2 * x);
    // Tolerance 5 spans two steps of 2 but not three. From a seed of 0 the pixels 0, 2 and 4 join
    // and 6 starts the next component, so 20 pixels give six components of three and one of two, 7
    // in all. Compared with the neighbour instead, each step is only 2 and the whole row is one
    // component.
    const AssociationFunction close = [](cv::Scalar_<uchar> a, cv::Scalar_<uchar> b) {
        return std::abs(int(a[0]) - int(b[0])) <= 5;
    };
    EXPECT_EQ(Label(gradient, true, false, close).size(), 1u);
    EXPECT_EQ(Label(gradient, true, true, close).size(), 7u);

    cv::Mat uniform(5, 5, CV_8UC3, cv::Scalar(7, 8, 9));
    uniform.at<cv::Vec3b>(2, 2) = cv::Vec3b(255, 0, 0);
    // A three-channel pixel is compared as four values with 0 in the fourth, so the skip value
    // carries 0 there too. If it did not match, the centre pixel would come back as a second
    // component.
    const auto holed = Label(uniform, true, true, Equal(), {cv::Scalar_<uchar>(255, 0, 0, 0)});
    ASSERT_EQ(holed.size(), 1u);
    EXPECT_EQ(holed.front().ElementCount(), 24u);
    EXPECT_TRUE(holed.front().TerminationPoints().empty()) << "skipped pixels are no stops";

    // There is no neighbour to compare with, yet the seed itself must come back as a component.
    const auto single = Label(cv::Mat(1, 1, CV_8UC4, cv::Scalar::all(3)), true, true, Equal());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single.front().ElementCount(), 1u);
}

TEST(VisionLabelling, FilterProgressCancellationAndBadInput) {
    // 1000 pixels: with reports half a percent apart there are at most 200, one for every 5
    // pixels.
    const cv::Mat image(10, 100, CV_8UC1, cv::Scalar(5));
    auto progress = std::make_shared<RecordingProgress>();
    // The filter refuses everything. An empty result is still a run that finished, so start and
    // finish are reported once each.
    const auto none = ImageUtilities::ConnectedComponents(
        image, {}, true, true, Equal(), [](const ImageComponent<uchar>&) { return false; },
        progress, CancellationToken::None());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(progress->starts, 1);
    ASSERT_EQ(progress->finishes.size(), 1u);
    EXPECT_EQ(progress->finishes[0], FinishState::Finished);
    ASSERT_FALSE(progress->reports.empty());
    EXPECT_FLOAT_EQ(progress->reports.front().percent, 0.5f);
    EXPECT_LE(progress->reports.size(), 200u);

    // A cancelled run gives back no partial list and reports a single finish, with the state
    // Cancelled.
    CancellationToken token(false);
    auto cancelling = VisionTest::cancellingFromAnotherThread(token);
    const auto cancelled =
        ImageUtilities::ConnectedComponents(image, {}, true, true, Equal(), {}, cancelling, token);
    EXPECT_TRUE(cancelled.empty());
    EXPECT_EQ(cancelling->finishes, std::vector<FinishState>{FinishState::Cancelled});

    // An empty image is not an error: the list is empty and the run ends as Finished.
    auto empty = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(ImageUtilities::ConnectedComponents(cv::Mat(), {}, true, true, Equal(), {}, empty,
                                                    CancellationToken::None())
                    .empty());
    EXPECT_EQ(empty->finishes, std::vector<FinishState>{FinishState::Finished});

    // Input refused by an exception gets no finish report, unlike the empty image above.
    auto five = std::make_shared<RecordingProgress>();
    EXPECT_EQ(VisionTest::invalidArgumentText([&] {
                  ImageUtilities::ConnectedComponents(cv::Mat(3, 3, CV_8UC(5), cv::Scalar(0)), {},
                                                      true, true, Equal(), {}, five,
                                                      CancellationToken::None());
              }),
              "'image' has an unsupported number of channels.");
    EXPECT_TRUE(five->finishes.empty());
}

TEST(VisionSmartMove, SizeAndIgnoredRectangleFilter) {
    const double area = 1000.0 * 1000.0;
    // The box area is held against 50 and each side has to be more than 5: 6 x 9 = 54 passes, 7 x
    // 7 = 49 is too small, and 5 x 20 = 100 fails on its short side alone. At the top, 995 x 995 =
    // 990025 is more than 99 percent of the million pixels, while 990 x 989 = 979110 is not.
    struct Case {
        cv::Rect box;
        bool kept;
    } cases[] = {
        {{0, 0, 6, 9}, true},   {{0, 0, 7, 7}, false},     {{0, 0, 5, 20}, false},
        {{0, 0, 20, 5}, false}, {{0, 0, 995, 995}, false}, {{0, 0, 990, 989}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptComponentSize(Boxed(0, c.box), area, 0.001, 1.0, 50, 5), c.kept) << c.box;
    // One element alone is refused even with the limits at zero, so the refusal does not come from
    // the minimum sizes.
    ImageComponent<uchar>::ElementList one;
    one.emplace_back(cv::Point(3, 3), cv::Scalar_<uchar>());
    EXPECT_FALSE(AcceptComponentSize(ImageComponent<uchar>(0, {10, 10}, std::move(one), nullptr),
                                     100, 0, 0, 0, 0));

    // The box covers columns and rows 10 to 29. A rectangle equal to it contains it, and one match
    // in the list is enough. In the third check each rectangle misses an edge: the first starts at
    // column 11, the second ends at row 28.
    const auto component = Boxed(0, {10, 10, 20, 20});
    EXPECT_TRUE(IsContainedInIgnoredRect(component, {{10, 10, 20, 20}}));
    EXPECT_TRUE(IsContainedInIgnoredRect(component, {{0, 0, 5, 5}, {0, 0, 40, 40}}));
    EXPECT_FALSE(IsContainedInIgnoredRect(component, {{11, 10, 20, 20}, {10, 10, 20, 19}}));
    EXPECT_FALSE(IsContainedInIgnoredRect(component, {}));
}

TEST(VisionSmartMove, MergesByOverlapAndCentreDistance) {
    // 1000 x 800: maximum distance 45, maximum area 40000.
    struct Case {
        // The distance limit is 5 percent of the mean side, (1000 + 800) / 2 = 900, and the area
        // limit 5 percent of 800000 pixels. The centres of the first pair are 44 apart and within
        // 45; those of the second are 46 apart, which fails although the boxes share 54 columns.
        cv::Rect a, b;
        bool merge;
    } cases[] = {
        {{0, 0, 100, 10}, {44, 0, 100, 10}, true},
        {{0, 0, 100, 10}, {46, 0, 100, 10}, false},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false},    // touching, no common pixel
        {{0, 0, 300, 200}, {10, 10, 10, 10}, false}, // above the maximum area
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOverlapingAndWithinDistance(45.0, 40000.0, Boxed(0, c.a), Boxed(1, c.b)),
                  c.merge)
            << c.a << c.b;

    // Boxes 0 and 2 share no pixel and come together only through box 1. Box 2 takes in 1 and
    // grows to (10, 10, 30, 30), which now overlaps 0 with the centres about 21 apart. The later
    // component in the list survives, hence id 2.
    ComponentList xyz;
    xyz.push_back(Boxed(0, {0, 0, 20, 20}));
    xyz.push_back(Boxed(1, {10, 10, 20, 20}));
    xyz.push_back(Boxed(2, {20, 20, 20, 20}));
    auto progress = std::make_shared<RecordingProgress>();
    CombineComponentsByDistance({1000, 800}, 5, 5.0, xyz, progress);
    ASSERT_EQ(xyz.size(), 1u);
    EXPECT_EQ(xyz.front().Id(), 2);
    EXPECT_EQ(xyz.front().BoundingBox(), cv::Rect(0, 0, 40, 40));
    std::vector<float> percents;
    for (const auto& r : progress->reports)
        percents.push_back(r.percent);
    // One report for each of the five passes, at 100 * pass / 5, although a single component is
    // left long before the last one.
    EXPECT_EQ(percents, (std::vector<float>{0, 20, 40, 60, 80}));

    ComponentList empty;
    // An empty list gives no report at all: the recorder is the one used above and must still hold
    // five.
    CombineComponentsByDistance({10, 10}, 5, 5.0, empty, progress);
    EXPECT_EQ(progress->reports.size(), 5u);

    // The box areas are 100, 25, 100 and 25, so both ties test that the sort is stable.
    ComponentList sorted;
    sorted.push_back(Boxed(0, {0, 0, 10, 10}));
    sorted.push_back(Boxed(1, {0, 0, 5, 5}));
    sorted.push_back(Boxed(2, {0, 0, 20, 5}));
    sorted.push_back(Boxed(3, {0, 0, 25, 1}));
    SortComponentsByAreaIncreasing(sorted);
    std::vector<int> ids;
    for (const auto& c : sorted)
        ids.push_back(c.Id());
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 0, 2})) << "equal areas keep their order";
}

namespace {
// Three flat rectangles on white, one inside an ignored area.
cv::Mat Screen() {
    // The rectangles cover 800, 3600 and 100 pixels and do not touch. The white around them has a
    // box as large as the whole image.
    cv::Mat image(200, 300, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    cv::rectangle(image, cv::Rect(10, 10, 40, 20), cv::Scalar(200, 0, 0, 255), cv::FILLED);
    cv::rectangle(image, cv::Rect(100, 50, 60, 60), cv::Scalar(0, 0, 200, 255), cv::FILLED);
    cv::rectangle(image, cv::Rect(200, 150, 10, 10), cv::Scalar(0, 150, 0, 255), cv::FILLED);
    return image;
}
} // namespace

TEST(VisionSmartMove, SearchOrdersByAreaAndReportsItsStages) {
    SmartMoveParams params;
    auto progress = std::make_shared<RecordingProgress>();
    params.progress = progress;
    // Covers columns 195 to 224 and rows 145 to 174, and so the whole square at (200, 150).
    params.SetIgnoreRects({{195, 145, 30, 30}});
    // Handing the list back to its own setter must not lose it, or the square would turn up below
    // as a third component.
    params.SetIgnoreRects(params.GetIgnoreRects());
    const auto found =
        GetSmartMoveComponents(Screen(), AssociationFunctionFactory::DeltaE2000(5), params);
    ASSERT_EQ(found.size(), 2u) << "the background (99 %) and the ignored square are dropped";
    EXPECT_EQ(found.front().BoundingBox(), cv::Rect(10, 10, 40, 20));
    EXPECT_EQ(found.back().BoundingBox(), cv::Rect(100, 50, 60, 60));
    EXPECT_EQ(progress->starts, 1);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    ASSERT_GE(progress->reports.size(), 8u);
    const auto n = progress->reports.size();
    // Labelling's last report, then its end, the merge passes, the end of merging, sorting.
    const std::vector<float> tail = {92, 92, 93.2f, 94.4f, 95.6f, 96.8f, 98, 100};
    // Counting from the end keeps the check independent of how many reports the labelling makes,
    // and the assertion on at least 8 keeps n - 7 from wrapping. The last seven are held against
    // tail[1] to tail[7]. Merging has the six points from 92 to 98, so each of its five passes is
    // worth 1.2.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(progress->reports[n - 7 + i].percent, tail[i + 1], 1e-4) << i;
    EXPECT_EQ(progress->reports.back().step, 3u);
    for (const auto& r : progress->reports)
        EXPECT_LE(r.percent, 100.0f);

    // The token is cancelled before the search starts. The result is empty, and the finish is
    // still reported.
    SmartMoveParams cancelled;
    auto cancelProgress = std::make_shared<RecordingProgress>();
    cancelled.progress = cancelProgress;
    cancelled.token = CancellationToken(true);
    EXPECT_TRUE(
        GetSmartMoveComponents(Screen(), AssociationFunctionFactory::DeltaE2000(5), cancelled)
            .empty());
    EXPECT_EQ(cancelProgress->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

// RGBA bytes play L, a and b: red and blue of the same brightness are told apart only by
// the "b" byte, and a change of alpha alone never separates two pixels.
TEST(VisionSmartMove, ColourBytesAreComparedAsTheyAreDrawn) {
    cv::Mat image(40, 80, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    cv::rectangle(image, cv::Rect(0, 0, 40, 40), cv::Scalar(100, 100, 100, 255), cv::FILLED);
    // The halves differ only in alpha, 255 against 10, and at tolerance 1 they still form one
    // component of 40 x 80 = 3200 pixels.
    cv::rectangle(image, cv::Rect(40, 0, 40, 40), cv::Scalar(100, 100, 100, 10), cv::FILLED);
    const auto labelled = Label(image, true, true, AssociationFunctionFactory::DeltaE2000(1));
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_EQ(labelled.front().ElementCount(), 3200u);
}

// The drawn RGBA bytes are the predicate's L, a and b: red 100 and 110 with green and blue
// 128 are 5.49 apart, so they join at tolerance 6 and part at 5.
TEST(VisionSmartMove, RedGreenBlueBytesArePlayedAsLab) {
    cv::Mat image(20, 40, CV_8UC4, cv::Scalar(100, 128, 128, 255));
    // The sub-rectangle shares its pixels with the image, so setTo recolours the right half of the
    // image itself.
    image(cv::Rect(20, 0, 20, 20)).setTo(cv::Scalar(110, 128, 128, 255));
    struct Case {
        float tolerance;
        std::size_t components;
    } cases[] = {{6.0f, 1}, {5.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(
            Label(image, true, true, AssociationFunctionFactory::DeltaE2000(c.tolerance)).size(),
            c.components)
            << c.tolerance;
}

// Not keeping the elements of a component whose box already fails the size filter changes
// nothing in the result: same components, same ids, same pixels.
TEST(VisionLabelling, ComponentsRejectedByBoxAreaGiveTheSameResult) {
    cv::Mat image = Screen();
    cv::rectangle(image, cv::Rect(0, 0, 300, 4), cv::Scalar(10, 10, 10, 255), cv::FILLED);
    const double area = 300.0 * 200.0;
    auto accept = [&](const ImageComponent<uchar>& c) {
        return AcceptComponentSize(c, area, 0.001, 1.0, 50, 5);
    };
    const auto predicate = AssociationFunctionFactory::DeltaE2000(5);
    const auto all = ImageUtilities::ConnectedComponents(image, {}, true, true, predicate, accept,
                                                         std::make_shared<NoProgress>(),
                                                         CancellationToken::None());
    // The extra last argument limits the box area, here to 99 percent of 60000 = 59400 pixels. It
    // goes with the share the filter allows: a smaller limit could drop the elements of components
    // that the filter would accept.
    const auto bounded = ImageUtilities::ConnectedComponents(
        image, {}, true, true, predicate, accept, std::make_shared<NoProgress>(),
        CancellationToken::None(), 0.99 * area);
    ASSERT_EQ(all.size(), 4u) << "the bar, two rectangles and the square; no background";
    // The loop below advances both lists together and tests only the end of one, so equal lengths
    // must be certain first.
    ASSERT_EQ(bounded.size(), all.size());
    for (auto a = all.begin(), b = bounded.begin(); a != all.end(); ++a, ++b) {
        EXPECT_EQ(a->Id(), b->Id());
        EXPECT_TRUE(*a == *b);
        EXPECT_EQ(a->TerminationPoints().size(), b->TerminationPoints().size());
    }
}

namespace {
// The merge as the walk over all pairs did it, kept to check the indexed merge against.
void AllPairsCombine(cv::Size imageSize, int passes, double percent, ComponentList& components) {
    // Both limits must equal those of the merge under test. The sum is halved in integers before
    // the conversion, so an odd sum loses its half. 480 x 300 gives 390 and, at 5 percent, a
    // distance of 19.5.
    const double maximumDistance =
        percent / 100.0 * double((imageSize.width + imageSize.height) / 2);
    const double maximumArea = double(imageSize.width) * double(imageSize.height) * 0.05;
    // Later passes matter because a component that has grown may now reach one it was compared
    // with while it was still smaller.
    for (int pass = 0; pass < passes; ++pass)
        for (auto a = components.end(); a != components.begin();) {
            // The walk goes from the last component to the first and a takes in only earlier ones,
            // so which id survives depends on this direction.
            --a;
            for (auto b = a; b != components.begin();) {
                --b;
                if (IsOverlapingAndWithinDistance(maximumDistance, maximumArea, *a, *b)) {
                    // a grows at once, and the remaining candidates are tested against its larger
                    // box.
                    a->SpliceElementsFromComponent(*b);
                    // erase returns the element after the removed one, and the decrement at the
                    // top of the loop then lands on the one before it, so none is skipped. In a
                    // list, a stays valid through the erase.
                    b = components.erase(b);
                }
            }
        }
}

// Seeded boxes of mixed sizes in `size`, many of them overlapping, a few too large to merge.
ComponentList RandomBoxes(unsigned seed, cv::Size size, int count) {
    // The generator's sequence is fixed by the standard and only plain remainders are taken from
    // it, so a seed stands for one exact list.
    std::mt19937 random(seed);
    ComponentList boxes;
    for (int i = 0; i < count; ++i) {
        const int kind = int(random() % 10);
        // One kind in ten has sides of 200 to 499, four have sides of 2 to 16, and the other five
        // go up to 81 by 61.
        const int w =
            kind == 0 ? 200 + int(random() % 300) : 2 + int(random() % (kind < 5 ? 15 : 80));
        const int h =
            kind == 0 ? 200 + int(random() % 300) : 2 + int(random() % (kind < 5 ? 15 : 60));
        // Both differences must stay above zero, so size has to be more than 499 in each
        // direction. The 1000 x 800 field leaves room even for the largest box.
        const int x = int(random() % unsigned(size.width - w)),
                  y = int(random() % unsigned(size.height - h));
        boxes.push_back(Boxed(i, {x, y, w, h}, size));
    }
    return boxes;
}

// A desktop with a window of text lines, as Smart Move meets it, labelled with the search's
// own size filter.
ComponentList LabelledDesktop(unsigned seed) {
    std::mt19937 random(seed);
    cv::Mat image(300, 480, CV_8UC4, cv::Scalar(140, 96, 58, 255));
    cv::rectangle(image, cv::Rect(20, 20, 300, 240), cv::Scalar(250, 250, 250, 255), cv::FILLED);
    cv::rectangle(image, cv::Rect(20, 20, 300, 22), cv::Scalar(225, 225, 228, 255), cv::FILLED);
    // Fourteen lines, 14 pixels apart, from y = 55 to y = 237. The letters stand on a common base,
    // and the gap of one or two pixels after each keeps them separate components.
    for (int y = 55; y + 10 < 255; y += 14)
        for (int x = 30; x + 40 < 315;) {
            const int letters = 2 + int(random() % 7);
            for (int i = 0; i < letters; ++i) {
                const int w = 3 + int(random() % 5), h = 6 + int(random() % 5);
                cv::rectangle(image, cv::Rect(x, y + 10 - h, w, h), cv::Scalar(30, 30, 30, 255),
                              cv::FILLED);
                x += w + 1 + int(random() % 2);
            }
            x += 6;
        }
    // Discs of radius 3 to 14 beside the window. Their centres start at column 340, so they stay
    // clear of its last column, 319, but may overlap one another.
    for (int i = 0; i < 40; ++i)
        cv::circle(image, cv::Point(340 + int(random() % 130), 10 + int(random() % 280)),
                   3 + int(random() % 12), cv::Scalar(random() % 256, random() % 256, 90, 255),
                   cv::FILLED);
    const double area = double(image.rows) * double(image.cols);
    // The minimum sizes are lower than in the tests above so that letters survive: 3 by 7 gives 21
    // against the limit of 20, while 3 by 6 gives 18 and is dropped.
    return ImageUtilities::ConnectedComponents(
        image, {}, true, true, AssociationFunctionFactory::MemoisedDeltaE2000(10),
        [&](const ImageComponent<uchar>& c) {
            return AcceptComponentSize(c, area, 0.001, 1.0, 20, 2);
        },
        std::make_shared<NoProgress>(), CancellationToken::None());
}

// What is compared of a component after merging. Each random box brings two corner points, so
// there elements is twice the number of boxes merged into one.
struct Merged {
    int id;
    cv::Rect box;
    unsigned elements;
    bool operator==(const Merged&) const = default;
};

// GoogleTest prints through this when summaries differ, instead of showing raw bytes.
std::ostream& operator<<(std::ostream& out, const Merged& m) {
    return out << m.id << " " << m.box << " " << m.elements;
}

// Keeps the order of the list, so comparing two summaries compares the order of the components as
// well.
std::vector<Merged> Summary(const ComponentList& components) {
    std::vector<Merged> summary;
    for (const auto& c : components)
        summary.push_back({c.Id(), c.BoundingBox(), c.ElementCount()});
    return summary;
}
} // namespace

// The merge finds its pairs through an index over the box centres; the result must be the
// walk over all pairs', component for component and in the same order.
TEST(VisionSmartMove, IndexedMergeEqualsTheWalkOverAllPairs) {
    const cv::Size field(1000, 800), desktop(480, 300);
    // In the field 1, 5, 20 and 100 percent are distances of 9, 45, 180 and 900; on the desktop 5
    // and 12 percent are 19.5 and 46.8. At 0 percent the centres have to coincide.
    const struct Case {
        const char* name;
        std::function<ComponentList()> input;
        cv::Size size;
        int passes;
        double percent;
    } cases[] = {
        {"scattered boxes", [&] { return RandomBoxes(1, field, 400); }, field, 5, 5.0},
        {"denser boxes", [&] { return RandomBoxes(2, field, 1500); }, field, 5, 5.0},
        {"short distance", [&] { return RandomBoxes(3, field, 1500); }, field, 5, 1.0},
        {"long distance", [&] { return RandomBoxes(4, field, 600); }, field, 3, 20.0},
        {"any distance", [&] { return RandomBoxes(5, field, 300); }, field, 2, 100.0},
        {"centres must meet", [&] { return RandomBoxes(6, field, 300); }, field, 5, 0.0},
        {"one pass", [&] { return RandomBoxes(7, field, 800); }, field, 1, 5.0},
        {"labelled desktop", [] { return LabelledDesktop(8); }, desktop, 5, 5.0},
        {"labelled desktop, far", [] { return LabelledDesktop(9); }, desktop, 5, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built twice because merging changes the list in place; the same seed gives the same
        // components.
        ComponentList reference = c.input(), indexed = c.input();
        ASSERT_GT(reference.size(), 50u);
        AllPairsCombine(c.size, c.passes, c.percent, reference);
        CombineComponentsByDistance(c.size, c.passes, c.percent, indexed,
                                    std::make_shared<NoProgress>());
        // Without this check two untouched lists would pass as equal. At 0 percent there may be
        // nothing to merge, so that case is left out.
        if (c.percent > 0) {
            EXPECT_LT(reference.size(), c.input().size()) << "the case merges something";
        }
        EXPECT_EQ(Summary(indexed), Summary(reference));
    }
}

TEST(VisionSmartMove, ToleranceRemapAndProposal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value, fromLow, fromHigh, toLow, toHigh, expected;
    };
    // The mapping is linear and does not clamp: 15 lies half a range beyond 10 and comes out as
    // 150, and -5 as -50. With the target reversed, 0 maps to 100.
    const std::vector<Case> cases{
        {5, 0, 10, 0, 100, 50},
        {15, 0, 10, 0, 100, 150},
        {0, 0, 10, 100, 0, 100},
        {-5, 0, 10, 0, 100, -50},
        // A source range of one point has no slope: its low end comes back.
        {7, 3, 3, 0, 100, 3},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(
            CalculateSmartMoveToleranceScaling(c.value, c.fromLow, c.fromHigh, c.toLow, c.toHigh),
            c.expected)
            << c.value << " from " << c.fromLow << ".." << c.fromHigh;
    // A NaN at either end of the source range is passed on and not taken for a range of one point.
    EXPECT_TRUE(std::isnan(CalculateSmartMoveToleranceScaling(5, nan, 10, 0, 100)));
    EXPECT_TRUE(std::isnan(CalculateSmartMoveToleranceScaling(5, 0, nan, 0, 100)));

    const cv::Mat white(8, 8, CV_8UC4, cv::Scalar::all(255)),
        black(8, 8, CV_8UC4, cv::Scalar::all(0));
    EXPECT_FLOAT_EQ(GetSmartMoveAutoTolerance(&white), 2.0f);
    EXPECT_FLOAT_EQ(GetSmartMoveAutoTolerance(&black), 5.0f);
    // Half black, half white: mean 127.5 and spread 127.5 in every channel.
    cv::Mat halves = black.clone();
    // This writes into a clone. A plain copy of the header would share its pixels with black and
    // change that image too.
    halves.rowRange(0, 4).setTo(cv::Scalar::all(255));
    EXPECT_NEAR(GetSmartMoveAutoTolerance(&halves), 8.0f * 3.5f, 1e-3);
}
