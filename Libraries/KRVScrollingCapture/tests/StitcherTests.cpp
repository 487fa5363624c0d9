/*
 * Tests the stitching parts one at a time: the pixel helpers, BasicStitcher, border detection and
 * the preview. Detection by image content is mostly replaced by a detector that returns given
 * translations, and frames are often one flat value, so each expected row can be worked out by
 * hand. A translation holds the row offset first and is negative when the view moves down or
 * right. Listeners and captured messages show which failure was reported and whether completion
 * was announced.
 */
#include "Libraries/KRVScrollingCapture/Shared/BasicBorderDetection.h"
#include "Libraries/KRVScrollingCapture/Shared/BasicImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/BasicStitcher.h"
#include "Libraries/KRVScrollingCapture/Shared/PreviewImage.h"
#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"
#include "Libraries/KRVScrollingCapture/tests/StitchingTestSupport.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace ScrollingCapture;
using namespace StitchingTest;

namespace {

// The three colour channels are equal, so channel order does not matter to these tests, and alpha
// is 255 so that a cleared pixel stands out.
cv::Mat solid(int rows, int cols, int value) {
    return cv::Mat(rows, cols, CV_8UC4, cv::Scalar(value, value, value, 255));
}

// Rows (or columns) whose pixels are all transparent.
std::vector<int> transparentRows(const cv::Mat& image) {
    std::vector<int> rows;
    for (int r = 0; r < image.rows; ++r) {
        std::vector<cv::Mat> channels;
        cv::split(image.row(r), channels);
        // Channel 3 is alpha, so the image must have four channels. To test columns, the caller
        // transposes the image first.
        if (cv::countNonZero(channels[3]) == 0)
            rows.push_back(r);
    }
    return rows;
}

// Both ends are included: range(0, 230) holds 231 values. It is empty when from is greater than
// to.
std::vector<int> range(int from, int to) {
    std::vector<int> values;
    for (int v = from; v <= to; ++v)
        values.push_back(v);
    return values;
}

} // namespace

TEST(StitchingUtilities, SimilarityIsOneMinusTheMeanGreyDifference) {
    const cv::Mat frame = randomTexture(30, 40, 3);
    cv::Mat lighter;
    cv::Mat grey(30, 40, CV_8UC4, cv::Scalar(100, 100, 100, 255));
    cv::Mat greyPlusOne(30, 40, CV_8UC4, cv::Scalar(101, 101, 101, 255));
    EXPECT_EQ(Utilities::CalculateSimilarity(frame, frame), 1.0);
    EXPECT_EQ(Utilities::CalculateSimilarity(solid(30, 40, 0), solid(30, 40, 255)), 0.0);
    // One grey level of difference in each pixel costs 1/255, so the similarity is about 0.9961.
    // Identical frames give exactly 1 and black against white exactly 0.
    EXPECT_DOUBLE_EQ(Utilities::CalculateSimilarity(grey, greyPlusOne), 1.0 - 1.0 / 255.0);
}

TEST(StitchingUtilities, RandomStringsUseTheAlphanumericSet) {
    EXPECT_EQ(Utilities::GenerateRandomAlphanumericString(0), "");
    // 2000 draws from 62 characters make it very likely that each character turns up, so a stray
    // one would hardly stay hidden.
    const std::string text = Utilities::GenerateRandomAlphanumericString(2000);
    ASSERT_EQ(text.size(), 2000u);
    EXPECT_EQ(text.find_first_not_of(Utilities::ALPHANUMERIC_CHARSET), std::string::npos);
    EXPECT_EQ(Utilities::ALPHANUMERIC_CHARSET.size(), 62u);
}

// The cut lies in the middle of the overlap and the middle line itself is cleared. Scrolling 500
// rows down by 40 leaves an overlap of 460 rows starting at row 0, so rows 0 to 230 go. Scrolling
// up, the overlap starts at row 40 and the cut at 40 + 230 = 270. Moving right by 30 on 300
// columns gives 30 + 270 / 2 = 165.
TEST(StitchingUtilities, CropCaptureImageClearsThePreviousFramesSideOfTheOverlap) {
    struct Case {
        const char* name;
        Translation translation;
        cv::Size size; // width, height
        bool byRows;
        std::vector<int> transparent;
    } cases[] = {
        {"scrolled down 40 on 250 x 500", {-40, 0}, {250, 500}, true, range(0, 230)},
        {"scrolled up 40", {40, 0}, {250, 500}, true, range(40 + 460 / 2, 499)},
        {"moved right 30 on 300 wide", {0, 30}, {300, 50}, false, range(165, 299)},
        {"moved left 30", {0, -30}, {300, 50}, false, range(0, 135)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat frame = solid(c.size.height, c.size.width, 9);
        Utilities::CropCaptureImage(frame, c.translation,
                                    cv::Rect(0, 0, c.size.width, c.size.height));
        if (c.byRows) {
            EXPECT_EQ(transparentRows(frame), c.transparent);
        } else {
            // Transposing turns columns into rows, so the row helper can report cleared columns.
            cv::Mat turned;
            cv::transpose(frame, turned);
            EXPECT_EQ(transparentRows(turned), c.transparent);
        }
    }
}

TEST(StitchingUtilities, CropCaptureImageCutsDiagonalMovesAlongTheOverlapsDiagonal) {
    // Moved down-right: the overlap's corner toward the previous frame (bottom right) is cut.
    const struct {
        // The translation is row first, but cv::Point is x first. For {20, -20} the overlap is
        // rows 20 to 99 and columns 0 to 79, so the bottom left corner, Point(0, 99), is cut and
        // the top right, Point(99, 0), is kept.
        Translation translation;
        cv::Point kept;
        cv::Point cut;
    } cases[] = {
        {{20, 20}, {0, 0}, {99, 99}},
        {{-20, -20}, {99, 99}, {0, 0}},
        {{20, -20}, {99, 0}, {0, 99}},
        {{-20, 20}, {0, 99}, {99, 0}},
    };
    for (const auto& c : cases) {
        cv::Mat frame = solid(100, 100, 9);
        Utilities::CropCaptureImage(frame, c.translation, cv::Rect(0, 0, 100, 100));
        EXPECT_EQ(frame.at<cv::Vec4b>(c.kept)[3], 255) << c.translation;
        EXPECT_EQ(frame.at<cv::Vec4b>(c.cut)[3], 0) << c.translation;
    }
}

TEST(StitchingUtilities, BadPointsAndRangesChangeNothingAndSaySo) {
    MessageCapture messages;
    cv::Mat frame = solid(10, 10, 9);
    const cv::Mat before = frame.clone();
    // Valid coordinates on a 10 × 10 matrix end at 9, so a 10 is just outside.
    Utilities::ClipCorner(frame, {0, 0}, {10, 5}, true);
    cv::Mat target = solid(20, 20, 1);
    const cv::Mat targetBefore = target.clone();
    // The first call asks for 11 rows from a 10-row source. The other two have the right size but
    // leave the 20-row target, one past its end and one before column 0. Each call adds one
    // message, and the order is checked.
    Utilities::BlendImages(frame, target, cv::Range(0, 11), cv::Range(0, 10));
    Utilities::BlendImages(frame, target, cv::Range(15, 25), cv::Range(0, 10));
    Utilities::BlendImages(frame, target, cv::Range(0, 10), cv::Range(-1, 9));
    EXPECT_TRUE(same(frame, before));
    EXPECT_TRUE(same(target, targetBefore));
    EXPECT_EQ(messages.errors(),
              (std::vector<std::string>{
                  "Points given are out of the bounds for the given matrix",
                  "The Ranges provided must be the same width and heigh as the source image",
                  "The Ranges provided must be within the bounds of the target image",
                  "The Ranges provided must be within the bounds of the target image"}));
}

TEST(StitchingUtilities, BlendImagesCopiesOnlyPixelsWithAlpha) {
    cv::Mat target = solid(20, 20, 1);
    cv::Mat source = solid(10, 10, 200);
    // The upper five source rows become fully transparent. Placed at row 5, target row 6 is source
    // row 1 and keeps its old value, while row 12 is source row 7 and takes the new one. Pixel (2,
    // 2) lies outside the ranges.
    source(cv::Rect(0, 0, 10, 5)).setTo(cv::Scalar::all(0));
    Utilities::BlendImages(source, target, cv::Range(5, 15), cv::Range(5, 15));
    EXPECT_EQ(target.at<cv::Vec4b>(6, 6), cv::Vec4b(1, 1, 1, 255));
    EXPECT_EQ(target.at<cv::Vec4b>(12, 6), cv::Vec4b(200, 200, 200, 255));
    EXPECT_EQ(target.at<cv::Vec4b>(2, 2), cv::Vec4b(1, 1, 1, 255));
}

namespace {

// Gathers what one run leaves behind, so the result and the listener's records can be checked
// after the stitcher and store are gone.
struct Stitched {
    bool ok = false;
    cv::Mat result;
    RecordingListener listener;
};

// Frames of 100 rows and 10 columns; frame k is filled with 10 × (k + 1).
void stitchFixed(Stitched& out, const std::vector<Translation>& translations, int frames,
                 int stopAt = -1) {
    // This detector answers with the given translations, so the flat frames need no texture to
    // match.
    BasicStitcher stitcher(std::make_shared<FixedDetector>(translations));
    BasicImageProvider store;
    for (int k = 0; k < frames; ++k) {
        // The value leads back to the frame when divided by 10. It must stay within 255, which
        // allows 25 frames.
        cv::Mat frame = solid(100, 10, 10 * (k + 1));
        store.Add(frame);
    }
    // -1 lets the run finish, and 0 stops it at the first progress report.
    out.listener.stopAtProgressCall = stopAt;
    out.ok = stitcher.Stitch(store, out.result, &out.listener, 0, 100, true);
}

// The frame whose value fills each row of the result (0 for transparent rows).
std::vector<int> rowOwners(const cv::Mat& result) {
    std::vector<int> owners;
    for (int r = 0; r < result.rows; ++r) {
        const cv::Vec4b pixel = result.at<cv::Vec4b>(r, 5);
        // Gives frame numbers counted from 1, leaving 0 for rows that no frame covers.
        owners.push_back(pixel[3] == 0 ? 0 : pixel[0] / 10);
    }
    return owners;
}

// Expands pairs of owner and row count into one entry per row: {{1, 71}, {2, 40}} becomes 71 ones
// followed by 40 twos.
std::vector<int> runs(const std::vector<std::pair<int, int>>& spans) {
    std::vector<int> owners;
    for (const auto& [owner, count] : spans)
        owners.insert(owners.end(), static_cast<std::size_t>(count), owner);
    return owners;
}

} // namespace

// Scrolling down by 40, each new frame overlaps the last by 60 rows and loses its rows 0 to 30.
// Frame 2 at row 40 therefore shows from row 71 and frame 3 at row 80 from row 111, which gives
// 71, 40 and 69 rows. Scrolling up, the cut falls at 40 + 30 = 70, so frame 3 shows rows 0 to 69
// and frame 2 shows 70 to 109.
TEST(BasicStitcher, CanvasIsTheBoundingBoxOfTheFramesPositions) {
    struct Case {
        const char* name;
        // In the back-and-forth case frame 2 at row 10 shows rows 10 to 64 and frame 3 at row 25
        // shows 68 to 124. Frame 4 at row 0 is cut at 25 + 37 = 62 and covers rows 0 to 61. That
        // leaves rows 62 to 64 to frame 2 and 65 to 67 to frame 1.
        std::vector<Translation> translations;
        int height;
        std::vector<int> owners;
    } cases[] = {
        // Frames at rows 0, 40, 80; each new frame covers the lower half of the overlap onward.
        {"scrolled down by 40", {{-40, 0}, {-40, 0}}, 180, runs({{1, 71}, {2, 40}, {3, 69}})},
        // Frames at rows 80, 40, 0.
        {"scrolled up by 40", {{40, 0}, {40, 0}}, 180, runs({{3, 70}, {2, 40}, {1, 70}})},
        // Frames at rows 20, 10, 25, 0: 125 rows, no empty band where the user scrolled back.
        {"back and forth",
         {{10, 0}, {-15, 0}, {25, 0}},
         125,
         runs({{4, 62}, {2, 3}, {1, 3}, {3, 57}})},
        // The second frame is not drawn and the third starts from the first one's place.
        {"a still step is left undrawn", {{0, 0}, {-40, 0}}, 140, runs({{1, 71}, {3, 69}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stitched s;
        stitchFixed(s, c.translations, static_cast<int>(c.translations.size()) + 1);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.result.rows, c.height);
        EXPECT_EQ(s.result.cols, 10);
        EXPECT_EQ(rowOwners(s.result), c.owners);
        EXPECT_EQ(s.listener.completions, std::vector<bool>{true});
    }
}

TEST(BasicStitcher, PlacementCarriesTheRowOffsetInXAndTheColumnOffsetInY) {
    BasicStitcher stitcher(std::make_shared<FixedDetector>(std::vector<Translation>{{30, -7}}));
    BasicImageProvider store;
    for (int k = 0; k < 2; ++k) {
        cv::Mat frame = solid(100, 50, 10);
        store.Add(frame);
    }
    cv::Mat result;
    ASSERT_TRUE(stitcher.Stitch(store, result, nullptr, 0, 100, false));
    cv::Rect placement;
    cv::Size size;
    ASSERT_TRUE(stitcher.CalcResultImage(placement, size));
    // The second frame lies 30 rows above the first and 7 columns to its right, so the first frame
    // starts at row 30, column 0. The row goes into x and the column into y, so this is not a
    // rectangle to cut from the result directly. Its width and height keep their usual meaning,
    // and the canvas is 50 + 7 wide and 100 + 30 high.
    EXPECT_EQ(placement, cv::Rect(30, 0, 50, 100));
    EXPECT_EQ(size, cv::Size(57, 130));
    EXPECT_EQ(result.size(), size);
}

TEST(BasicStitcher, ProgressAndStops) {
    {
        SCOPED_TRACE("eleven frames: 90 to the detection, 90 ... 99 and 100 to the build");
        Stitched s;
        // Ten translations join eleven frames. The fixed detector reports no progress of its own,
        // so the list begins with the build's 90.
        stitchFixed(s, std::vector<Translation>(10, {-10, 0}), 11);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.listener.progress,
                  (std::vector<int>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100}));
    }
    {
        SCOPED_TRACE("one frame is the result after one report of 100");
        Stitched s;
        stitchFixed(s, {}, 1);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.listener.progress, std::vector<int>{100});
        EXPECT_EQ(s.result.rows, 100);
    }
    {
        SCOPED_TRACE("a stop at the build's first report draws nothing more");
        Stitched s;
        stitchFixed(s, {{-40, 0}, {-40, 0}}, 3, 0);
        // A stop counts as a failure: the result stays empty, the listener hears Stopped, and
        // completion is announced once, as false.
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.result.empty());
        EXPECT_EQ(s.listener.errors,
                  (std::vector<std::pair<IStitcherListener::StitcherErrorCodes, bool>>{
                      {IStitcherListener::Stopped, false}}));
        EXPECT_EQ(s.listener.completions, std::vector<bool>{false});
    }
    {
        SCOPED_TRACE("a stop on a single frame");
        Stitched s;
        // A single frame needs no build, but its one report is still a point at which the run can
        // be stopped.
        stitchFixed(s, {}, 1, 0);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.listener.errors.size(), 1u);
    }
}

// Failures reach the log, the listener or both, depending on their kind. Missing frames are told
// to the listener only, missing translations to the log only. Completion is announced as false
// once in each case.
TEST(BasicStitcher, FailuresReportTheirCodesAndMessages) {
    struct Case {
        const char* name;
        // The frames in the last case lie 70000 rows apart, so the canvas would need 70000 + 100 =
        // 70100 rows.
        std::vector<Translation> translations;
        int frames;
        std::vector<std::string> messages;
        std::vector<std::pair<IStitcherListener::StitcherErrorCodes, bool>> errors;
    } cases[] = {
        {"no frames", {}, 0, {}, {{IStitcherListener::NoImages, false}}},
        {"no translations", {}, 2, {"Error: Failed to detect translations."}, {}},
        // Checked before it is made: nothing is allocated for a canvas past the image limits.
        {"canvas past the limits",
         {{-70000, 0}},
         2,
         {"Error: Failed to size the resulting image.", "Error: Failed to build the Result image."},
         {{IStitcherListener::ResultAllocationFailed, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so messages from one case do not count in the next.
        MessageCapture messages;
        Stitched s;
        stitchFixed(s, c.translations, c.frames);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.result.empty());
        EXPECT_EQ(messages.errors(), c.messages);
        EXPECT_EQ(s.listener.errors, c.errors);
        EXPECT_EQ(s.listener.completions, std::vector<bool>{false});
    }
}

TEST(BorderDetection, FixedHeaderFooterAndSidePanelAreTakenOffOnce) {
    const Page page;
    // Frames of 400 rows taken every 120 rows. Without the 40-row header and 20-row footer each
    // has 340 rows of content, and the 15-column side panel leaves 585 of 600 columns.
    std::vector<cv::Mat> frames = page.frames(400, 120);
    frames.resize(4);
    BasicImageProvider store;
    for (cv::Mat& frame : frames)
        store.Add(frame);
    auto stitcher = std::make_shared<BasicStitcher>(
        std::make_shared<FixedDetector>(std::vector<Translation>(3, Translation(-120, 0))));
    BasicBorderDetection borders(stitcher, 0, 2);
    ASSERT_TRUE(borders.ExtractBorders(store));
    EXPECT_TRUE(same(borders.GetTopBorder(), page.image(cv::Rect(0, 0, 600, 40))));
    EXPECT_TRUE(same(borders.GetBottomBorder(), page.image(cv::Rect(0, 2980, 600, 20))));
    EXPECT_TRUE(borders.GetLeftBorder().empty());
    // The top and bottom borders own the corners, so the side border is only as high as the
    // content.
    EXPECT_EQ(borders.GetRightBorder().size(), cv::Size(15, 340));
    // Extraction also crops the stored frames in place, so what is stitched afterwards holds
    // content only.
    for (std::size_t i = 0; i < store.Count(); ++i)
        EXPECT_EQ(store.GetImageAt(i)->size(), cv::Size(585, 340));

    // Four content strips of 340 rows at steps of 120 make 340 + 3 × 120 = 700 rows. Putting the
    // borders back adds 15 columns and 40 + 20 rows, which gives 600 × 760.
    cv::Mat stitched = solid(700, 585, 7);
    ASSERT_TRUE(borders.ApplyBorders(stitched));
    EXPECT_EQ(stitched.size(), cv::Size(600, 760));
    // The side panel stands beside the first frame's content only; below it stays transparent.
    EXPECT_EQ(stitched.at<cv::Vec4b>(40 + 339, 590)[3], 255);
    EXPECT_EQ(stitched.at<cv::Vec4b>(40 + 340, 590), cv::Vec4b(0, 0, 0, 0));
}

// The bordered image is checked against the image limits before it is made.
TEST(BorderDetection, ABorderedResultPastTheLimitsIsRefused) {
    cv::Mat first = solid(8, 4, 0);
    cv::Mat second = first.clone();
    // Only row 0 stays the same in both frames, so it becomes a top border one row high.
    second(cv::Rect(0, 1, 4, 7)).setTo(cv::Scalar(255, 255, 255, 255));
    BasicImageProvider store;
    store.Add(first);
    store.Add(second);
    BasicBorderDetection borders(nullptr, 0, 2);
    ASSERT_TRUE(borders.ExtractBorders(store));
    ASSERT_EQ(borders.GetTopBorder().rows, 1);
    MessageCapture messages;
    // The added border row would bring the image to 65536 rows, which is refused.
    cv::Mat stitched(65535, 4, CV_8UC4, cv::Scalar::all(1));
    // Shares the pixels and keeps them alive, so an equal address afterwards means the image was
    // not replaced.
    const cv::Mat before = stitched;
    EXPECT_FALSE(borders.ApplyBorders(stitched));
    EXPECT_EQ(stitched.data, before.data);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"Error: Insufficient memory to apply borders."});
}

TEST(BorderDetection, ContentBoxNeedsChangedNeighbours) {
    struct Case {
        const char* name;
        std::vector<cv::Rect> changes; // changed between frame 0 and frame 1
        // Ranges exclude their end: a change at 10 that is 20 long gives {10, 30}. The 2 × 2
        // change at 44 stretches the box to 46, while the single pixel at 45 leaves it at 30.
        cv::Range rows;
        cv::Range cols;
    } cases[] = {
        {"a blinking one-pixel caret is not content",
         {{10, 10, 20, 20}, {45, 45, 1, 1}},
         {10, 30},
         {10, 30}},
        {"a 2 x 2 change is", {{10, 10, 20, 20}, {44, 44, 2, 2}}, {10, 46}, {10, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat first = solid(50, 50, 0);
        cv::Mat second = first.clone();
        for (const cv::Rect& change : c.changes)
            second(change).setTo(cv::Scalar(255, 255, 255, 255));
        BasicImageProvider store;
        store.Add(first);
        store.Add(second);
        // Finding the content box does not use the wrapped stitcher, so none is given.
        BasicBorderDetection borders(nullptr, 0, 2);
        cv::Range rows, cols;
        ASSERT_TRUE(borders.FindContent(store, first.size(), rows, cols));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
    }
}

// A refused extraction must leave the store as it was. In the first case the search already fails
// on the frame at index 1, although the third frame differs. When all pixels change, the content
// box fills the frame and no border is left to take off.
TEST(BorderDetection, FramesWithoutFixedBordersStayWhole) {
    struct Case {
        const char* name;
        std::vector<cv::Mat> frames;
        std::vector<std::string> errors;
        std::vector<std::string> outputs;
    } cases[] = {
        {"identical first frames",
         {solid(20, 20, 5), solid(20, 20, 5), solid(20, 20, 6)},
         {"Error: Failed to find top or left content boundary for image with index 1."},
         {"No content box was found."}},
        {"change everywhere",
         {randomTexture(20, 20, 1), randomTexture(20, 20, 2)},
         {"Error: No border has been extracted."},
         {"No borders were extracted."}},
        {"one frame",
         {solid(20, 20, 5)},
         {"Error: Not enough images to identify a content box."},
         {"No content box was found."}},
        {"no frames", {}, {"Error: Empty image list when extracting common borders."}, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture messages;
        BasicImageProvider store;
        for (cv::Mat& frame : c.frames)
            store.Add(frame);
        BasicBorderDetection borders(nullptr, 0, 2);
        EXPECT_FALSE(borders.ExtractBorders(store));
        for (std::size_t i = 0; i < store.Count(); ++i)
            EXPECT_EQ(store.GetImageAt(i)->data, c.frames[i].data);
        EXPECT_EQ(messages.errors(), c.errors);
        EXPECT_EQ(messages.outputs(), c.outputs);
    }
}

namespace {

// A wrapped stitcher that answers as told.
class FixedStitcher : public IStitcher {
public:
    explicit FixedStitcher(bool ok) : m_ok(ok) {}
    // Notes which completion flag the border detection passed on. On failure the result is left
    // untouched.
    bool Stitch(IImageProvider&, cv::Mat& result, IStitcherListener*, int, int,
                bool completion) override {
        completionAsked = completion;
        if (m_ok)
            result = cv::Mat(5, 5, CV_8UC4, cv::Scalar::all(3));
        return m_ok;
    }
    std::vector<Translation> GetTranslations() const override { return {}; }
    // Starts as true, so finding it false later proves both that Stitch ran and that it was told
    // not to announce completion.
    bool completionAsked = true;

private:
    bool m_ok;
};

// Border detection whose two phases answer as told.
class ScriptedBorders : public BorderDetection {
public:
    ScriptedBorders(std::shared_ptr<IStitcher> wrapped, bool extracted, bool applied)
        : BorderDetection(std::move(wrapped)), m_extracted(extracted), m_applied(applied) {}
    bool ExtractBorders(IImageProvider&) override { return m_extracted; }
    bool ApplyBorders(cv::Mat&) override { return m_applied; }

private:
    bool m_extracted;
    bool m_applied;
};

} // namespace

// The border detection announces completion itself, once and only when asked, so the wrapped
// stitcher is told not to. Extracting no borders is not a failure: the wrapped result stands as it
// is. If borders were found but cannot be put back, the listener's reply to the error decides the
// outcome, and without a listener the run fails.
TEST(BorderDetection, StitchPassesTheWrappedResultAndTheBorderReply) {
    struct Case {
        const char* name;
        bool wrappedOk, extracted, applied, withListener, reply, completion;
        bool expected;
        std::vector<bool> completions;
        std::vector<std::string> messages;
    } cases[] = {
        {"nothing found, wrapped succeeds",
         true,
         false,
         false,
         true,
         false,
         true,
         true,
         {true},
         {}},
        {"wrapped fails",
         false,
         true,
         true,
         true,
         false,
         true,
         false,
         {false},
         {"Error: Failed to stitch images."}},
        {"borders do not go back: the reply decides",
         true,
         true,
         false,
         true,
         true,
         true,
         true,
         {true},
         {"Error: Found borders, but failed to apply them to result image."}},
        {"borders do not go back, no listener",
         true,
         true,
         false,
         false,
         true,
         true,
         false,
         {},
         {"Error: Found borders, but failed to apply them to result image."}},
        {"no completion asked", true, false, false, true, false, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture messages;
        auto wrapped = std::make_shared<FixedStitcher>(c.wrappedOk);
        ScriptedBorders borders(wrapped, c.extracted, c.applied);
        RecordingListener listener;
        listener.errorReply = c.reply;
        BasicImageProvider store;
        cv::Mat result;
        EXPECT_EQ(borders.Stitch(store, result, c.withListener ? &listener : nullptr, 0, 100,
                                 c.completion),
                  c.expected);
        EXPECT_FALSE(wrapped->completionAsked);
        EXPECT_EQ(listener.completions, c.completions);
        EXPECT_EQ(messages.errors(), c.messages);
        // Only the case in which the wrapped stitcher succeeds, applying fails and a listener is
        // present gets here.
        if (c.extracted && !c.applied && c.withListener && c.wrappedOk) {
            EXPECT_EQ(listener.errors,
                      (std::vector<std::pair<IStitcherListener::StitcherErrorCodes, bool>>{
                          {IStitcherListener::BordersNotApplied, true}}));
        }
    }
}

TEST(PreviewImage, FramesAreScaledTo250AndLaidWhereTheyMoved) {
    const cv::Mat page = randomTexture(700, 250, 5);
    PreviewImage preview(cv::Size(250, 250), 1, 0);
    // A 1000 x 2000 first frame: 250 x 500 scaled, laid at row 1 of a canvas grown to 501 rows.
    cv::Mat big;
    // Enlarging four times with nearest neighbour repeats each pixel, so the preview's scaling by
    // 250 / 1000 has a known picture to return to.
    cv::resize(page(cv::Rect(0, 0, 250, 500)), big, cv::Size(1000, 2000), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(preview.AddCapture(big), 0);
    EXPECT_EQ(preview.GetCanvas().size(), cv::Size(250, 501));
    EXPECT_EQ(preview.GetPlacement(), cv::Rect(0, 1, 250, 500));
    EXPECT_EQ(preview.AddCapture(big), 1) << "an identical frame is not laid";
    EXPECT_EQ(preview.GetCanvas().size(), cv::Size(250, 501));

    // 40 scaled rows further down: laid 40 rows lower, the canvas grows by 40.
    PreviewImage scrolled(cv::Size(250, 250), 1, 0);
    ASSERT_EQ(scrolled.AddCapture(page(cv::Rect(0, 0, 250, 500))), 0);
    ASSERT_EQ(scrolled.AddCapture(page(cv::Rect(0, 40, 250, 500))), 0);
    // The first frame sits at row 1, so 40 rows further down is row 41, and 41 + 500 gives the 541
    // rows of the canvas.
    EXPECT_EQ(scrolled.GetPlacement(), cv::Rect(0, 41, 250, 500));
    EXPECT_EQ(scrolled.GetCanvas().size(), cv::Size(250, 541));
    EXPECT_TRUE(
        same(scrolled.GetCanvas()(cv::Rect(0, 1, 250, 540)), page(cv::Rect(0, 0, 250, 540))));

    // Moving up past the top grows the canvas upward; what was laid moves down.
    PreviewImage upward(cv::Size(250, 250), 1, 0);
    ASSERT_EQ(upward.AddCapture(page(cv::Rect(0, 100, 250, 500))), 0);
    ASSERT_EQ(upward.AddCapture(page(cv::Rect(0, 50, 250, 500))), 0);
    EXPECT_EQ(upward.GetPlacement().y, 0);
    // Going up 50 rows from row 1 ends at -49. The canvas gains 49 rows at the top, 501 + 49 =
    // 550, and the newest frame starts at row 0.
    EXPECT_EQ(upward.GetCanvas().rows, 550);
    EXPECT_TRUE(
        same(upward.GetCanvas()(cv::Rect(0, 0, 250, 550)), page(cv::Rect(0, 50, 250, 550))));
}

TEST(PreviewImage, GetPreviewFitsTheBoxWithoutEnlarging) {
    PreviewImage tall(cv::Size(250, 501), 0, 0);
    // The height limits the scale to 200 / 501. The width of 250 × 200 / 501 = 99.8 is cut down to
    // 99, not rounded up.
    EXPECT_EQ(tall.GetPreview(200, 200).size(), cv::Size(99, 200));
    PreviewImage small(cv::Size(100, 100), 0, 0);
    EXPECT_EQ(small.GetPreview(200, 200).size(), cv::Size(100, 100));
    PreviewImage wide(cv::Size(1000, 100), 0, 0);
    // Here the width is the limit: 200 / 1000 brings the 100 rows down to 20.
    EXPECT_EQ(wide.GetPreview(200, 200).size(), cv::Size(200, 20));
}
