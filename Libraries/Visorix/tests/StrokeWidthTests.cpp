// The stroke-width transform and the text detector built on it: ray casting on small edge
// maps, the letter filter and pairing boundaries, chaining into blocks, and whole runs on
// rendered text.
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthBasedTextDetector.h"
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthTransformer.h"
#include "Libraries/Visorix/tests/VisionTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace KRVV::Common;
using namespace KRVV::Recognition;
using VisionTest::invalidArgumentText;
using VisionTest::quiet;
using VisionTest::RecordingProgress;
using VisionTest::runTool;
using VisionTest::writePgm;

namespace {

using Component = ImageComponent<uchar>;
using ComponentList = std::list<Component>;

// One edge pixel of a hand-made map with the gradient stored at it. The components are 16 bit
// signed to match the CV_16SC1 maps they are written into, since a gradient pointing left or up is
// negative.
struct EdgePixel {
    cv::Point at;
    short gx, gy;
};

// Feeds hand-made maps straight to StrokeWidthTransform, so a case decides which pixels are edges
// and where each gradient points, with no edge detector in between. Pixels not listed are no edge
// and have a zero gradient. Each listed point must lie inside `size`, as at() is used to write it.
cv::Mat castRays(cv::Size size, const std::vector<EdgePixel>& pixels, bool darkOnLight) {
    cv::Mat edges = cv::Mat::zeros(size, CV_8UC1);
    cv::Mat gx = cv::Mat::zeros(size, CV_16SC1), gy = cv::Mat::zeros(size, CV_16SC1);
    for (const EdgePixel& p : pixels) {
        edges.at<uchar>(p.at) = 255;
        gx.at<short>(p.at) = p.gx;
        gy.at<short>(p.at) = p.gy;
    }
    return StrokeWidthTransformer().StrokeWidthTransform(edges, gx, gy, darkOnLight, quiet(),
                                                         CancellationToken::None());
}

// All 255 but for the listed runs of one value each.
cv::Mat widthsOf(cv::Size size, const std::vector<std::pair<std::vector<cv::Point>, int>>& runs) {
    // 255 marks a pixel no stroke was written to. Runs are applied in order, so where two cross
    // the later one wins; a case with crossing rays must list the shorter ray last.
    cv::Mat expected(size, CV_8UC1, cv::Scalar(255));
    for (const auto& [points, value] : runs)
        for (const cv::Point& p : points)
            expected.at<uchar>(p) = uchar(value);
    return expected;
}

// Both ends are included: row(5, 2, 8) gives seven pixels, although the ray across them is 8 - 2 =
// 6 long.
std::vector<cv::Point> row(int y, int from, int to) {
    std::vector<cv::Point> points;
    for (int x = from; x <= to; ++x)
        points.emplace_back(x, y);
    return points;
}

// The upright counterpart of row, again with both ends included; `from` above `to` gives an empty
// run.
std::vector<cv::Point> column(int x, int from, int to) {
    std::vector<cv::Point> points;
    for (int y = from; y <= to; ++y)
        points.emplace_back(x, y);
    return points;
}

// A candidate whose box is filled with `count` pixels (all when -1), row by row, of the
// given stroke widths in turn.
Component candidate(int id, cv::Rect box, std::vector<uchar> widths = {3}, int count = -1) {
    Component::ElementList elements;
    // With 25 pixels in a 10 x 10 box, the first 24 fill rows 0 and 1 and four pixels of row 2,
    // and the 25th goes to (9, 9). The bounding box is then the full 10 x 10, while the fill is
    // exactly 25 of 100.
    const int total = count < 0 ? box.area() : count;
    for (int i = 0; i < total; ++i) {
        // The last pixel takes the far corner, so the box is the one asked for.
        const cv::Point p = i + 1 == total && total > 1
                                ? cv::Point(box.x + box.width - 1, box.y + box.height - 1)
                                : cv::Point(box.x + i % box.width, box.y + i / box.width);
        // The widths repeat in turn: {2, 4} over 16 pixels gives eight of each. The width sits in
        // the first channel, the other three stay 0.
        elements.emplace_back(p,
                              cv::Scalar_<uchar>(widths[std::size_t(i) % widths.size()], 0, 0, 0));
    }
    // The components belong to a 400 x 400 picture, so the boxes used in the cases have to lie
    // within it.
    return Component(id, cv::Size(400, 400), std::move(elements), nullptr);
}

// Keeps the order of the list, so a caller that compares without sorting also checks that order.
std::vector<int> idsOf(const ComponentList& list) {
    std::vector<int> ids;
    for (const Component& c : list)
        ids.push_back(c.Id());
    return ids;
}

// Sets the token when the operation's first report carrying `step` arrives.
class CancelAtStep : public RecordingProgress {
public:
    // A negative percent matches whatever the step reports; otherwise both step and percent must
    // match. The token is stored as a copy, and the tests rely on cancelling that copy being seen
    // through the token handed to the operation.
    CancelAtStep(CancellationToken token, unsigned step, float percent = -1)
        : _token(token), _step(step), _percent(percent) {}
    void OnProgress(unsigned step, unsigned steps, float percent) override {
        // Recorded before cancelling, so the report that set off the cancel is itself in `reports`
        // and the tests can check that it is the last one.
        RecordingProgress::OnProgress(step, steps, percent);
        // The percent is compared exactly, so a test has to name the very value the operation
        // reports, such as 67.0f, and not one merely close to it.
        if (step == _step && (_percent < 0 || percent == _percent))
            _token.Cancel();
    }

private:
    CancellationToken _token;
    unsigned _step;
    float _percent;
};

// A line of text as drawn and the box it should be found in; page fills these and the tests
// compare found blocks against them.
struct DrawnLine {
    std::string text;
    cv::Rect box;
};

// Lines of text in two sizes written with the plain Hershey font, without descenders, on a
// background that looks like a photograph: a soft gradient with blurred noise.
cv::Mat page(bool darkOnLight, std::vector<DrawnLine>& lines, bool withText = true) {
    cv::Mat image(360, 640, CV_8UC1);
    // For dark text the ground runs from 200 at the left to 239 at the right (639 * 40 / 640 =
    // 39); for light text it runs from 20 at the top to 59 at the bottom.
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            image.at<uchar>(y, x) =
                uchar(darkOnLight ? 200 + x * 40 / image.cols : 20 + y * 40 / image.rows);
    cv::Mat noise(image.size(), CV_8UC1);
    // The noise is written to an unsigned 8 bit picture, so draws below zero become 0 and the
    // noise only brightens. The numbers come from OpenCV's shared default generator, which moves
    // on with each call, so two pages made in one test differ in their noise.
    cv::randn(noise, 0, 6);
    cv::GaussianBlur(noise, noise, cv::Size(5, 5), 0);
    image += noise;
    // The page without text returns here, with the same kind of ground and `lines` left as it was
    // passed in.
    if (!withText)
        return image;
    const cv::Scalar ink(darkOnLight ? 30 : 230);
    const std::vector<std::pair<std::string, double>> texts{{"STROKE WIDTH 2048", 1.2},
                                                            {"Noted lines of text", 0.9},
                                                            {"HEADLINE ABOVE", 1.6},
                                                            {"small note 1234", 0.8}};
    // `y` is the baseline of the next line, not its top, because putText places text by its bottom
    // left corner.
    int y = 60;
    for (const auto& [text, scale] : texts) {
        int baseline = 0;
        const int thickness = scale > 1.0 ? 3 : 2;
        const cv::Size size =
            cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, thickness, &baseline);
        cv::putText(image, text, cv::Point(30, y), cv::FONT_HERSHEY_SIMPLEX, scale, ink, thickness,
                    cv::LINE_AA);
        // getTextSize gives the height above the baseline, so the box reaches up from `y`. That
        // fits only text without descenders; a 'g' or 'p' would hang out below it.
        lines.push_back({text, cv::Rect(30, y - size.height, size.width, size.height)});
        y += size.height + 50;
    }
    return image;
}

} // namespace

// Each case compares the whole map, so it checks the pixels that must stay at 255 as well as those
// the rays write.
TEST(VisionStrokeWidth, RaysWriteTheirLengthAcrossTheStroke) {
    const cv::Size size(12, 10);
    struct Case {
        const char* name;
        cv::Size size;
        std::vector<EdgePixel> edges;
        bool darkOnLight;
        cv::Mat expected;
    };
    // In the first case the ray from (2, 5) runs right until (8, 5), whose gradient points back at
    // it, and writes 6 to all seven pixels. Dark on light turns the rays round, so they run off
    // the picture and write nothing. In the crossing case the rays are 10 and 6 long and share (5,
    // 5), which ends up as 6. Since 255 means no stroke, wide strokes stop at 254: both 256 and
    // 300 give 254, while 253 is kept as it is.
    const std::vector<Case> cases{
        {"two facing edges",
         size,
         {{{2, 5}, 100, 0}, {{8, 5}, -100, 0}},
         false,
         widthsOf(size, {{row(5, 2, 8), 6}})},
        {"the same edges, dark on light: both rays leave",
         size,
         {{{2, 5}, 100, 0}, {{8, 5}, -100, 0}},
         true,
         widthsOf(size, {})},
        // The ray back from (8, 5) starts at +pi and meets the reversed gradient at -pi: one
        // direction, so it is kept.
        {"a ray from +pi meeting -pi",
         size,
         {{{2, 5}, 0, 0}, {{8, 5}, -100, 0}},
         false,
         widthsOf(size, {{row(5, 2, 8), 6}})},
        {"an end that does not face back",
         size,
         {{{2, 5}, 0, 100}, {{8, 5}, -100, 0}},
         false,
         widthsOf(size, {})},
        {"crossing rays keep the shorter",
         cv::Size(13, 10),
         {{{1, 5}, 100, 0}, {{11, 5}, -100, 0}, {{5, 2}, 0, 100}, {{5, 8}, 0, -100}},
         false,
         widthsOf(cv::Size(13, 10), {{row(5, 1, 11), 10}, {column(5, 2, 8), 6}})},
        // 300 pixels is more than a byte says: the widest width, not 300 - 256 = 44.
        {"a stroke 300 wide saturates",
         cv::Size(320, 10),
         {{{10, 5}, 100, 0}, {{310, 5}, -100, 0}},
         false,
         widthsOf(cv::Size(320, 10), {{row(5, 10, 310), 254}})},
        {"a stroke 256 wide saturates",
         cv::Size(320, 10),
         {{{10, 5}, 100, 0}, {{266, 5}, -100, 0}},
         false,
         widthsOf(cv::Size(320, 10), {{row(5, 10, 266), 254}})},
        {"a stroke 253 wide is exact",
         cv::Size(320, 10),
         {{{10, 5}, 100, 0}, {{263, 5}, -100, 0}},
         false,
         widthsOf(cv::Size(320, 10), {{row(5, 10, 263), 253}})},
    };
    for (const Case& c : cases) {
        const cv::Mat widths = castRays(c.size, c.edges, c.darkOnLight);
        // A map of the wrong size ends the test here, before the pixels are compared.
        ASSERT_EQ(widths.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(ImageUtilities::MatsEqual(widths, c.expected)) << c.name;
    }
}

// Runs Transform from picture to width map. Besides the result, each run checks how the operation
// finished: an empty picture is a normal finish with an empty result, a wrong pixel type fails, a
// cancelled token gives an empty map.
TEST(VisionStrokeWidth, TransformOfWholePicturesAndBadInput) {
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(StrokeWidthTransformer()
                    .Transform(cv::Mat(), true, progress, CancellationToken::None())
                    .empty());
    EXPECT_EQ(progress->starts, 1);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    const cv::Mat uniform(40, 50, CV_8UC1, cv::Scalar(128));
    const cv::Mat widths =
        StrokeWidthTransformer().Transform(uniform, false, quiet(), CancellationToken::None());
    EXPECT_EQ(widths.size(), uniform.size());
    // Without edges there are no rays, so each pixel keeps 255.
    EXPECT_EQ(cv::countNonZero(widths != 255), 0);

    // A light bar 6 wide on dark ground: its pixels carry widths near 6 in the light-on-dark
    // map, none in the other.
    cv::Mat bar(40, 50, CV_8UC1, cv::Scalar(20));
    // The bar covers columns 20 to 25 and rows 5 to 34, so row 20, column 22, read below, lies
    // well inside it. at() takes the row first, whereas Rect takes x first.
    bar(cv::Rect(20, 5, 6, 30)).setTo(230);
    const cv::Mat light =
        StrokeWidthTransformer().Transform(bar, false, quiet(), CancellationToken::None());
    const cv::Mat dark =
        StrokeWidthTransformer().Transform(bar, true, quiet(), CancellationToken::None());
    const uchar middle = light.at<uchar>(20, 22);
    // A range and not exactly 6, as the edges found may lie a pixel or so off the sides of the
    // bar.
    EXPECT_GE(middle, 5);
    EXPECT_LE(middle, 8);
    // Read as dark on light, the rays leave the bar on both sides and meet no facing edge, so its
    // inside is left unwritten.
    EXPECT_EQ(dark.at<uchar>(20, 22), 255);

    // A recorder adds up its events, so each checked run gets a new one.
    progress = std::make_shared<RecordingProgress>();
    EXPECT_EQ(invalidArgumentText([&] {
                  StrokeWidthTransformer().Transform(cv::Mat(8, 8, CV_8UC3), true, progress,
                                                     CancellationToken::None());
              }),
              "'grayImage' must be an 8 bit single channel image.");
    // The exception reaches the caller, and the progress is still told of the end, as Failed.
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});

    // Cancelled before the call: the edges are found, the gradients are not.
    progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(
        StrokeWidthTransformer().Transform(bar, false, progress, CancellationToken(true)).empty());
    // One report shows that work stopped at the first check after the edges: a token cancelled
    // beforehand does not stop the call at its very start.
    ASSERT_EQ(progress->reports.size(), 1u);
    EXPECT_EQ(progress->reports[0].percent, 33.0f);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});

    // Cancelled once the first gradient is taken, and during the rays.
    for (float percent : {67.0f, -1.0f}) {
        // A token stays cancelled once set, so each round needs its own.
        CancellationToken token(false);
        // 67 picks the report of step 1 with that percent; -1 goes with step 2 and takes its first
        // report, whatever its percent.
        auto cancelling = std::make_shared<CancelAtStep>(token, percent < 0 ? 2u : 1u, percent);
        EXPECT_TRUE(StrokeWidthTransformer().Transform(bar, false, cancelling, token).empty())
            << percent;
        EXPECT_EQ(cancelling->finishes, std::vector<FinishState>{FinishState::Cancelled})
            << percent;
    }
}

// Puts candidates on both sides of each limit of the letter filter and compares the ids that stay.
// The filter edits the list in place, so the result is read from the list itself.
TEST(VisionTextDetector, LetterFilterBoundaries) {
    struct Case {
        const char* name;
        std::vector<Component> candidates;
        std::vector<int> kept;
    };
    // A row of 4 x 4 letters, 8 apart and starting 2 inside the origin. Six of them end at x = 2 +
    // 40 + 4 = 46, so they fit a container 60 wide, and with 16 pixels each they pass the area
    // limit by themselves.
    auto inside = [](int firstId, cv::Point origin, int count) {
        std::vector<Component> small;
        for (int i = 0; i < count; ++i)
            small.push_back(
                candidate(firstId + i, cv::Rect(origin.x + 2 + i * 8, origin.y + 2, 4, 4)));
        return small;
    };
    // Takes the first list by value and returns the longer one, so calls can be nested to build
    // two containers with their letters.
    auto with = [](std::vector<Component> list, const std::vector<Component>& more) {
        list.insert(list.end(), more.begin(), more.end());
        return list;
    };
    // A pixel count of 16 stays and 15 goes; 4 / 20 = 0.2 stays and 4 / 21 = 0.19 goes; 25 of 100
    // pixels stay and 24 go. Fifteen widths of 1 and one of 100 have a mean of 7.2 and a deviation
    // of about 24, whereas 2 and 4 in turn have a mean of 3 and a deviation of 1. The twin
    // containers hold five letters and each other: were the twin counted, that would be six and
    // both would go.
    const std::vector<Case> cases{
        {"area 15 against 16", {candidate(0, {0, 0, 3, 5}), candidate(1, {10, 0, 4, 4})}, {1}},
        {"side ratio 0.2 against less",
         {candidate(0, {0, 0, 4, 20}), candidate(1, {10, 0, 4, 21})},
         {0}},
        {"fill 25 against 24 pixels",
         {candidate(0, {0, 0, 10, 10}, {3}, 25), candidate(1, {20, 0, 10, 10}, {3}, 24)},
         {0}},
        {"uneven stroke",
         {candidate(0, {0, 0, 4, 4}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 100}),
          candidate(1, {10, 0, 4, 4}, {2, 4})},
         {1}},
        // The container of five stays and its letters go as lying inside it; the container
        // of six goes, so its letters stay.
        {"holding five against six",
         with(with({candidate(0, {0, 0, 60, 20})}, inside(10, {0, 0}, 5)),
              with({candidate(1, {0, 100, 60, 20})}, inside(20, {0, 100}, 6))),
         {0, 20, 21, 22, 23, 24, 25}},
        {"a twin of the container does not count",
         with({candidate(0, {0, 0, 60, 20}), candidate(1, {0, 0, 60, 20})}, inside(10, {0, 0}, 5)),
         {0, 1}},
        {"inside another, and equal boxes",
         {candidate(0, {0, 0, 20, 20}), candidate(1, {2, 2, 5, 5}), candidate(2, {40, 0, 6, 6}),
          candidate(3, {40, 0, 6, 6})},
         {0, 2, 3}},
    };
    for (const Case& c : cases) {
        ComponentList list(c.candidates.begin(), c.candidates.end());
        auto progress = std::make_shared<RecordingProgress>();
        StrokeWidthBasedTextDetector().FilterComponentsForLetterCandidates(
            list, progress, CancellationToken::None());
        std::vector<int> kept = idsOf(list), expected = c.kept;
        // Sorted on both sides, so these cases check which candidates stay and not their order.
        std::sort(kept.begin(), kept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected) << c.name;
        // One report follows each of the five rules, 17 percent apart, which puts the last at 85.
        ASSERT_EQ(progress->reports.size(), 5u) << c.name;
        EXPECT_EQ(progress->reports.back().percent, 85.0f) << c.name;
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished}) << c.name;
    }

    // Cancelled after each rule: the list stays as filtered up to there.
    const std::vector<std::pair<float, std::vector<int>>> stops{
        {17, {1, 2, 3}}, {34, {1, 2, 3}}, {51, {1, 3}}, {68, {1}}, {85, {1}}};
    // Candidate 0 has 15 pixels and goes with the first rule. The second finds nothing to remove
    // here. The third takes candidate 2 for its sides of 4 and 21, the fourth candidate 3 for its
    // 24 pixels in 100, and the fifth leaves candidate 1 alone.
    for (const auto& [percent, kept] : stops) {
        ComponentList list{candidate(0, {0, 0, 3, 5}), candidate(1, {10, 0, 4, 4}),
                           candidate(2, {20, 0, 4, 21}), candidate(3, {40, 0, 10, 10}, {3}, 24)};
        CancellationToken token(false);
        auto progress = std::make_shared<CancelAtStep>(token, 1u, percent);
        StrokeWidthBasedTextDetector().FilterComponentsForLetterCandidates(list, progress, token);
        EXPECT_EQ(idsOf(list), kept) << percent;
        // The report that cancelled is the last one, so no further rule ran after it.
        EXPECT_EQ(progress->reports.back().percent, percent);
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled}) << percent;
    }
}

// Checks which two letters count as neighbours. The ratios are those of the first, left letter to
// the second, so swapping two boxes can change the answer: heights 8 and 20 pair, 20 and 8 do not.
TEST(VisionTextDetector, PairingBoundaries) {
    using Pairs = std::list<std::pair<int, int>>;
    struct Case {
        const char* name;
        cv::Rect a, b;
        std::vector<uchar> widthsA, widthsB;
        bool paired;
    };
    // The centre of this box is (5, 10), so a neighbour may start at x = 5 but not at 4. The box
    // at (15, 26) has its centre at (20, 36), and 26 / 15 puts it just over 60 degrees down.
    // Widths 3 and 7.5 give 0.4 and pair, 3 and 8 give 0.375 and do not; 10.5 to 5 is 2.1 and
    // pairs, 11 to 5 is 2.2 and does not. Two zero widths give 0 / 0, for which every ordered
    // comparison is false, and such letters are accepted.
    const cv::Rect a(0, 0, 10, 20);
    // Widths given as two values have the mean of the two as their median.
    const std::vector<Case> cases{
        {"beside, a little lower", a, {15, 2, 10, 18}, {3}, {3}, true},
        {"centres 30 apart", a, {30, 0, 10, 20}, {3}, {3}, true},
        {"centres 31 apart", a, {31, 0, 10, 20}, {3}, {3}, false},
        {"starting left of the centre", a, {4, 0, 10, 20}, {3}, {3}, false},
        {"overlapping from the centre", a, {5, 0, 10, 20}, {3}, {3}, true},
        {"60 degrees down", a, {15, 26, 10, 20}, {3}, {3}, false},
        {"top too far down", a, {15, 27, 10, 20}, {3}, {3}, false},
        {"width ratio 0.4", a, {15, 0, 10, 20}, {3}, {7, 8}, true},
        {"width ratio below 0.4", a, {15, 0, 10, 20}, {3}, {8}, false},
        {"width ratio 2.1", a, {15, 0, 10, 20}, {10, 11}, {5}, true},
        {"width ratio above 2.1", a, {15, 0, 10, 20}, {11}, {5}, false},
        {"width ratio not a number", a, {15, 0, 10, 20}, {0}, {0}, true},
        {"heights 20 and 8", a, {15, 0, 10, 8}, {3}, {3}, false},
        {"heights 8 and 20", {0, 0, 10, 8}, {15, 0, 10, 20}, {3}, {3}, true},
        {"heights 21 and 10", {0, 0, 10, 21}, {15, 0, 10, 10}, {3}, {3}, true},
        {"heights 22 and 10", {0, 0, 10, 22}, {15, 0, 10, 10}, {3}, {3}, false},
    };
    for (const Case& c : cases) {
        // Two pixels each, at the near and the far corner, are enough to fix the box and make the
        // median that of just the two widths given.
        ComponentList list{candidate(0, c.a, c.widthsA, 2), candidate(1, c.b, c.widthsB, 2)};
        auto progress = std::make_shared<RecordingProgress>();
        const Pairs pairs = StrokeWidthBasedTextDetector().PairAndFilterUnpairedComponents(
            list, progress, CancellationToken::None());
        EXPECT_EQ(pairs, (c.paired ? Pairs{{0, 1}} : Pairs{})) << c.name;
        // Letters left without a partner are taken out of the list, so without a pair both are
        // gone.
        EXPECT_EQ(list.size(), c.paired ? 2u : 0u) << c.name;
        // The single report at 50 percent is checked only for the cases with a pair.
        if (c.paired) {
            ASSERT_EQ(progress->reports.size(), 1u) << c.name;
            EXPECT_EQ(progress->reports[0].percent, 50.0f) << c.name;
        }
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished}) << c.name;
    }

    // A middle letter is the right one of a pair and the left of another and stays once; a
    // letter far off goes.
    ComponentList line{candidate(7, {0, 0, 10, 20}), candidate(8, {15, 0, 10, 20}),
                       candidate(9, {30, 0, 10, 20}), candidate(4, {200, 200, 10, 20})};
    const Pairs linePairs = StrokeWidthBasedTextDetector().PairAndFilterUnpairedComponents(
        line, quiet(), CancellationToken::None());
    // Letters 7 and 9 have centres exactly 30 apart, so they still pair across the one between
    // them. Each pair names its left letter first.
    EXPECT_EQ(linePairs, (Pairs{{7, 8}, {7, 9}, {8, 9}}));
    EXPECT_EQ(idsOf(line), (std::vector<int>{7, 8, 9}));

    // Cancelled once a pair is found: no pairs, the letters untouched.
    ComponentList untouched{candidate(7, {0, 0, 10, 20}), candidate(8, {15, 0, 10, 20}),
                            candidate(4, {200, 200, 10, 20})};
    CancellationToken token(false);
    token.Cancel();
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(StrokeWidthBasedTextDetector()
                    .PairAndFilterUnpairedComponents(untouched, progress, token)
                    .empty());
    // Letter 4 has no partner and would be removed in a full run. That it is still here shows the
    // cancel is honoured before the list is changed.
    EXPECT_EQ(idsOf(untouched), (std::vector<int>{7, 8, 4}));
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

// Pairs are the edges of a graph with letters as vertices, and each connected group has to become
// one block, whichever way its pairs point.
TEST(VisionTextDetector, ChainsBecomeBlocks) {
    using IdSets = std::multiset<std::set<int>>;
    // Letter n is the single pixel (n, 0) of a 20 x 2 picture, so a block's pixels name its
    // letters.
    auto letter = [](int id, int x) {
        // `x` must be below 20 to lie in the picture. Id and position are separate arguments so
        // that two letters can have the same id and still be told apart by their pixel.
        Component::ElementList e{{{x, 0}, cv::Scalar_<uchar>(3, 0, 0, 0)}};
        return Component(id, cv::Size(20, 2), std::move(e), nullptr);
    };
    // Reads row 0 of each mask back into letter positions, which equal the ids in the cases below.
    // The multiset ignores the order of the blocks but would still show a block returned twice.
    auto lettersOf = [](const std::list<TextBlock>& blocks) {
        IdSets sets;
        for (const TextBlock& block : blocks) {
            std::set<int> ids;
            for (int x = 0; x < block.Mask().cols; ++x)
                if (block.Mask().at<uchar>(0, x))
                    ids.insert(x);
            sets.insert(ids);
        }
        return sets;
    };
    struct Case {
        const char* name;
        std::vector<int> letters;
        std::list<std::pair<int, int>> pairs;
        IdSets blocks;
    };
    // In the case of three heads, 1 and 2 both lead to 3, 3 leads to 4, and 5 leads to 4 as well,
    // so following the arrows from any one head misses the other two; still all five form one
    // block. The reversed listing must give the same. A letter in no pair becomes a block by
    // itself.
    const std::vector<Case> cases{
        {"nothing", {}, {}, {}},
        {"1-2-3", {1, 2, 3}, {{1, 2}, {2, 3}}, {{1, 2, 3}}},
        {"1-2 and 3-2 share 2", {1, 2, 3}, {{1, 2}, {3, 2}}, {{1, 2, 3}}},
        {"1-2 and 3-4", {1, 2, 3, 4}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        {"three heads reaching 4",
         {1, 2, 3, 4, 5},
         {{1, 3}, {2, 3}, {3, 4}, {5, 4}},
         {{1, 2, 3, 4, 5}}},
        {"the same five, listed the other way",
         {5, 4, 3, 2, 1},
         {{5, 4}, {3, 4}, {2, 3}, {1, 3}},
         {{1, 2, 3, 4, 5}}},
        {"a letter in no pair", {1, 2, 3}, {{1, 2}}, {{1, 2}, {3}}},
    };
    for (const Case& c : cases) {
        ComponentList list;
        for (int id : c.letters)
            list.push_back(letter(id, id));
        auto progress = std::make_shared<RecordingProgress>();
        const auto blocks = StrokeWidthBasedTextDetector().ConstructTextBlocks(
            list, c.pairs, progress, CancellationToken::None());
        EXPECT_EQ(lettersOf(blocks), c.blocks) << c.name;
        // The letters are moved out of the list into the blocks, so the caller's list ends up
        // empty.
        EXPECT_TRUE(list.empty()) << c.name;
        std::vector<float> percents;
        for (const auto& r : progress->reports)
            percents.push_back(r.percent);
        // The same four reports are expected for each case, even for the one without letters.
        EXPECT_EQ(percents, (std::vector<float>{20, 40, 60, 80})) << c.name;
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished}) << c.name;
    }

    // Two letters with one id: the first goes into the block, the second stays behind.
    ComponentList twins{letter(1, 1), letter(1, 7), letter(2, 2)};
    // The pair names id 1, which two letters share. The block holds the pixels at 1 and 2, and the
    // letter left in the list is the one at 7.
    const auto blocks = StrokeWidthBasedTextDetector().ConstructTextBlocks(
        twins, {{1, 2}}, quiet(), CancellationToken::None());
    EXPECT_EQ(lettersOf(blocks), (IdSets{{1, 2}}));
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins.front().BoundingBox().x, 7);

    // A pair naming a letter that is not there.
    ComponentList one{letter(1, 1)};
    auto progress = std::make_shared<RecordingProgress>();
    // Letter 1 exists, so it is the second id of the pair, 5, that cannot be found and ends the
    // call.
    EXPECT_EQ(invalidArgumentText([&] {
                  StrokeWidthBasedTextDetector().ConstructTextBlocks(one, {{1, 5}}, progress,
                                                                     CancellationToken::None());
              }),
              "The destination vertex cannot be found.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});

    // Cancelled at each report: nothing comes back.
    for (float percent : {20.0f, 40.0f, 60.0f, 80.0f}) {
        // The list and the token are made anew for each round, since a run may take letters from
        // the one and cancels the other.
        ComponentList list{letter(1, 1), letter(2, 2)};
        CancellationToken token(false);
        auto cancelling = std::make_shared<CancelAtStep>(token, 1u, percent);
        EXPECT_TRUE(StrokeWidthBasedTextDetector()
                        .ConstructTextBlocks(list, {{1, 2}}, cancelling, token)
                        .empty())
            << percent;
        EXPECT_EQ(cancelling->finishes, std::vector<FinishState>{FinishState::Cancelled})
            << percent;
    }
}

TEST(VisionTextDetector, FindsEachRenderedLineAndNothingElse) {
    // The polarity is used only to draw the page. FindText is not told of it, so one call has to
    // find dark text and light text alike.
    for (bool darkOnLight : {true, false}) {
        std::vector<DrawnLine> lines;
        const cv::Mat image = page(darkOnLight, lines);
        auto progress = std::make_shared<RecordingProgress>();
        const auto blocks =
            StrokeWidthBasedTextDetector().FindText(image, progress, CancellationToken::None());
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
        for (const DrawnLine& line : lines) {
            bool covered = false;
            // One single block must cover at least 90 percent of the drawn box; parts of a line in
            // several blocks do not add up. Boxes that do not touch intersect in an empty
            // rectangle of area 0.
            for (const TextBlock& block : blocks)
                covered =
                    covered || (block.BoundingBox() & line.box).area() >= 0.9 * line.box.area();
            EXPECT_TRUE(covered) << (darkOnLight ? "dark on light: " : "light on dark: ")
                                 << line.text;
        }
        // The counterpart to the check above: the same kind of ground without text must give no
        // block, so texture alone is not taken for letters.
        std::vector<DrawnLine> none;
        progress = std::make_shared<RecordingProgress>();
        EXPECT_TRUE(
            StrokeWidthBasedTextDetector()
                .FindText(page(darkOnLight, none, false), progress, CancellationToken::None())
                .empty());
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});
    }
}

// Covers the runs of FindText that return no blocks, and tells them apart by their finish: nothing
// to find is Finished, a wrong picture is Failed, a cancel is Cancelled.
TEST(VisionTextDetector, EmptyBadAndCancelledRuns) {
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(StrokeWidthBasedTextDetector()
                    .FindText(cv::Mat(), progress, CancellationToken::None())
                    .empty());
    EXPECT_EQ(progress->starts, 1);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    progress = std::make_shared<RecordingProgress>();
    // A picture of one gray value has no edges, so the steps after edge finding get nothing to
    // work on and the run must still finish normally.
    EXPECT_TRUE(
        StrokeWidthBasedTextDetector()
            .FindText(cv::Mat(30, 30, CV_8UC1, cv::Scalar(90)), progress, CancellationToken::None())
            .empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    progress = std::make_shared<RecordingProgress>();
    EXPECT_EQ(invalidArgumentText([&] {
                  StrokeWidthBasedTextDetector().FindText(
                      cv::Mat(30, 30, CV_8UC3, cv::Scalar::all(90)), progress,
                      CancellationToken::None());
              }),
              "'grayImage' must be an 8 bit single channel image.");
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed});

    std::vector<DrawnLine> lines;
    const cv::Mat image = page(true, lines);
    progress = std::make_shared<RecordingProgress>();
    // The page does hold text, so the empty result comes from the cancelled token and not from the
    // picture.
    EXPECT_TRUE(
        StrokeWidthBasedTextDetector().FindText(image, progress, CancellationToken(true)).empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});

    // Cancelled while each of the ten steps runs: every step reports into its own tenth.
    for (unsigned step = 1; step <= 10; ++step) {
        CancellationToken token(false);
        // No percent is given, so the first report of the step cancels, whatever its value.
        auto cancelling = std::make_shared<CancelAtStep>(token, step);
        EXPECT_TRUE(StrokeWidthBasedTextDetector().FindText(image, cancelling, token).empty())
            << step;
        EXPECT_EQ(cancelling->finishes, std::vector<FinishState>{FinishState::Cancelled}) << step;
        ASSERT_FALSE(cancelling->reports.empty()) << step;
        // The last report belongs to the cancelled step, which shows that no later step began to
        // report.
        EXPECT_EQ(cancelling->reports.back().step, step) << step;
    }
}

// Runs the built tool as a separate process and checks what a user sees: the exit status, the
// printed boxes and the picture written.
TEST(VisionTextDetector, TheToolPrintsAndDrawsTheLines) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("visorix-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<DrawnLine> lines;
    writePgm(folder / "page.pgm", page(false, lines));
    // The paths are put in single quotes because the command goes through a shell; a folder path
    // that itself holds a single quote would break the command.
    const auto run = runTool("text --in '" + (folder / "page.pgm").string() + "' --out '" +
                             (folder / "blocks.png").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream printed(run.output);
    std::size_t count = 0;
    std::string rest;
    // Takes the number and leaves the rest of the first line, with its leading space, to getline.
    // The boxes can then be read from the next line on.
    printed >> count;
    std::getline(printed, rest);
    EXPECT_EQ(rest, " blocks (x y width height)");
    std::vector<cv::Rect> boxes;
    cv::Rect r;
    // Stops at the end of the output or at the first thing that is no number. Error messages are
    // merged into the same output, so a stray message among the boxes would show as a count that
    // does not match.
    while (printed >> r.x >> r.y >> r.width >> r.height)
        boxes.push_back(r);
    EXPECT_EQ(boxes.size(), count);
    for (const DrawnLine& line : lines) {
        bool covered = false;
        for (const cv::Rect& box : boxes)
            covered = covered || (box & line.box).area() >= 0.9 * line.box.area();
        EXPECT_TRUE(covered) << line.text << "\n" << run.output;
    }
    std::ifstream drawn(folder / "blocks.png", std::ios::binary);
    // Zeroed first, so a missing or empty file leaves no letters here and fails the comparison.
    // The first byte of a PNG file is not a letter; the name follows in the next three.
    char signature[4] = {};
    drawn.read(signature, 4);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    writePgm(folder / "white.pgm", cv::Mat(8, 8, CV_8UC1, cv::Scalar(255)));
    const auto tolerance = runTool("tolerance --in '" + (folder / "white.pgm").string() + "'");
    EXPECT_EQ(tolerance.status, 0);
    EXPECT_EQ(tolerance.output, "2\n");

    // No file of this name was written to the folder. The message can be looked for in `output`
    // because runTool collects stderr together with stdout.
    const auto missing = runTool("text --in '" + (folder / "none.png").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the picture"), std::string::npos) << missing.output;
    std::filesystem::remove_all(folder);
}
