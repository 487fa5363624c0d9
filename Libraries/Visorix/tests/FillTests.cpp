// Content-aware fill: the two interpolation passes, their order, the refill switch of the
// second pass and the image-edge spans.
#include "VisionTestSupport.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/Lingo6Inpainter.h"

#include <gtest/gtest.h>

using namespace KRVV::Common;
using namespace KRVV::Inpainting;
using namespace VisionTest;

namespace {

cv::Mat row(std::initializer_list<int> values) {
    cv::Mat m(1, int(values.size()), CV_8UC1);
    int i = 0;
    for (const int v : values)
        m.at<uchar>(0, i++) = uchar(v);
    return m;
}

cv::Mat firstPassAlongRows(const cv::Mat& image, const cv::Mat& mask) {
    const Lingo6Inpainter inpainter;
    return inpainter.InpaintHorizontally(image, Lingo6Inpainter::GetPaddedBoundingRect(mask), mask,
                                         quiet(), CancellationToken::None(), false);
}

} // namespace

TEST(VisionFill, InterpolatesAcrossAMaskedRun) {
    struct Case {
        cv::Mat image;
        cv::Mat mask;
        cv::Mat expected;
    };
    const Case cases[] = {
        // One pixel between two: the truncated mean (t = 0.5).
        {row({9, 9, 10, 99, 21, 9, 9}), row({0, 0, 0, 1, 0, 0, 0}), row({9, 9, 10, 15, 21, 9, 9})},
        // A run of three from 0 to 255: 63, 127, 191.
        {row({9, 9, 0, 5, 5, 5, 255, 9, 9}), row({0, 0, 0, 1, 1, 1, 0, 0, 0}),
         row({9, 9, 0, 63, 127, 191, 255, 9, 9})},
        // Two runs on one line, each between its own ends.
        {row({9, 9, 0, 77, 100, 77, 77, 200, 9, 9}), row({0, 0, 0, 1, 0, 1, 1, 0, 0, 0}),
         row({9, 9, 0, 50, 100, 133, 166, 200, 9, 9})},
    };
    for (const Case& c : cases) {
        const cv::Mat filled = firstPassAlongRows(c.image, c.mask);
        EXPECT_TRUE(ImageUtilities::MatsEqual(filled, c.expected))
            << cv::format(filled, cv::Formatter::FMT_CSV);
    }

    // Every channel of a colour image on its own.
    cv::Mat colour(1, 5, CV_8UC4, cv::Scalar(9, 9, 9, 9));
    colour.at<cv::Vec4b>(0, 1) = cv::Vec4b(0, 100, 255, 255);
    colour.at<cv::Vec4b>(0, 3) = cv::Vec4b(255, 0, 0, 255);
    const cv::Mat filled = firstPassAlongRows(colour, row({0, 0, 1, 0, 0}));
    EXPECT_EQ(filled.at<cv::Vec4b>(0, 2), cv::Vec4b(127, 50, 127, 255));
}

TEST(VisionFill, SpansAtTheImageEdgeTakeTheirOtherEndAndNoOthersDo) {
    // Row 0 is masked from the left edge; row 1 far from it; row 2 up to one pixel from it,
    // whose own colour must stay; row 3 to the right edge; row 4 up to one pixel from it.
    cv::Mat image(5, 12, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            image.at<uchar>(y, x) = uchar(10 * x);
    cv::Mat mask = cv::Mat::zeros(5, 12, CV_8UC1);
    mask(cv::Rect(0, 0, 3, 1)).setTo(1);
    mask(cv::Rect(5, 1, 2, 1)).setTo(1);
    mask(cv::Rect(1, 2, 2, 1)).setTo(1);
    mask(cv::Rect(9, 3, 3, 1)).setTo(1);
    mask(cv::Rect(8, 4, 3, 1)).setTo(1);
    const cv::Mat filled = firstPassAlongRows(image, mask);

    const cv::Mat expected =
        (cv::Mat_<uchar>(5, 12) << 30, 30, 30, 30, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10, 20, 30,
         40, 50, 60, 70, 80, 90, 100, 110, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10,
         20, 30, 40, 50, 60, 70, 80, 80, 80, 80, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110);
    EXPECT_TRUE(ImageUtilities::MatsEqual(filled, expected))
        << cv::format(filled, cv::Formatter::FMT_CSV);
    // Nothing outside the mask is written.
    cv::Mat outside = mask == 0;
    EXPECT_TRUE(ImageUtilities::MatsEqual(filled & outside, image & outside));
}

TEST(VisionFill, TheSecondPassRefillsOnlyAfterAMarkedJump) {
    // Rows of [a, a, masked x3, b, b] with the masked bytes at 77, so that an untouched
    // line shows: the first span cannot switch the pass on; a jump of 100 does; a span
    // whose ends differ by more than 10 is left; another jump switches it off again.
    struct Line {
        int a, b;
        std::vector<int> expected;
    };
    const std::vector<Line> lines = {
        {0, 0, {77, 77, 77}},     {100, 105, {101, 102, 103}}, {100, 100, {100, 100, 100}},
        {100, 130, {77, 77, 77}}, {200, 200, {77, 77, 77}},
    };
    cv::Mat image(int(lines.size()), 7, CV_8UC1, cv::Scalar(77));
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8UC1);
    for (int y = 0; y < int(lines.size()); ++y) {
        image.at<uchar>(y, 0) = image.at<uchar>(y, 1) = uchar(lines[y].a);
        image.at<uchar>(y, 5) = image.at<uchar>(y, 6) = uchar(lines[y].b);
        mask(cv::Rect(2, y, 3, 1)).setTo(255);
    }
    const Lingo6Inpainter inpainter;
    const cv::Mat filled =
        inpainter.InpaintHorizontally(image, Lingo6Inpainter::GetPaddedBoundingRect(mask), mask,
                                      quiet(), CancellationToken::None(), true);
    for (int y = 0; y < int(lines.size()); ++y)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(filled.at<uchar>(y, 2 + i), lines[y].expected[i]) << "line " << y;
}

TEST(VisionFill, WorkAreaAndDirection) {
    cv::Mat mask = cv::Mat::zeros(10, 10, CV_8UC1);
    mask.at<uchar>(4, 5) = 1;
    mask.at<uchar>(6, 3) = 1;
    EXPECT_EQ(Lingo6Inpainter::GetPaddedBoundingRect(mask), cv::Rect(2, 3, 5, 5));
    mask.at<uchar>(0, 9) = 1;
    EXPECT_EQ(Lingo6Inpainter::GetPaddedBoundingRect(mask), cv::Rect(2, 0, 8, 8));

    const Lingo6Inpainter inpainter;
    EXPECT_FALSE(inpainter.HorizontalGradient(cv::Mat(8, 8, CV_8UC3, cv::Scalar(4, 5, 6))));
    cv::Mat downward(8, 8, CV_8UC1);
    for (int y = 0; y < 8; ++y)
        downward.row(y).setTo(30 * y);
    EXPECT_TRUE(inpainter.HorizontalGradient(downward));
    EXPECT_FALSE(inpainter.HorizontalGradient(downward.t()));
}

TEST(VisionFill, WholeFillKeepsItsInputsAndReportsItsEnd) {
    cv::Mat image(30, 40, CV_8UC4, cv::Scalar(20, 40, 60, 255));
    cv::Mat mask = cv::Mat::zeros(30, 40, CV_8UC1);
    mask(cv::Rect(10, 8, 12, 9)).setTo(255);
    image.setTo(cv::Scalar(250, 0, 0, 255), mask);
    const cv::Mat imageBefore = image.clone(), maskBefore = mask.clone();
    Lingo6Inpainter inpainter;
    auto progress = std::make_shared<RecordingProgress>();
    const cv::Mat filled = inpainter.Inpaint(image, mask, progress, CancellationToken::None());
    EXPECT_TRUE(ImageUtilities::MatsEqual(image, imageBefore));
    EXPECT_TRUE(ImageUtilities::MatsEqual(mask, maskBefore));
    EXPECT_TRUE(
        ImageUtilities::MatsEqual(filled, cv::Mat(30, 40, CV_8UC4, cv::Scalar(20, 40, 60, 255))));
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    // No masked pixel: a copy, after both passes' line reports.
    auto empty = std::make_shared<RecordingProgress>();
    const cv::Mat same =
        inpainter.Inpaint(image, cv::Mat::zeros(30, 40, CV_8UC1), empty, CancellationToken::None());
    EXPECT_TRUE(ImageUtilities::MatsEqual(same, image));
    EXPECT_NE(same.data, image.data);
    EXPECT_FALSE(empty->reports.empty());
    EXPECT_EQ(empty->finishes, std::vector<FinishState>{FinishState::Finished});

    CancellationToken token(false);
    auto cancelling = cancellingFromAnotherThread(token);
    EXPECT_TRUE(inpainter.Inpaint(image, mask, cancelling, token).empty());
    EXPECT_EQ(cancelling->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

TEST(VisionFill, RefusesMasksThatDoNotFitTheImage) {
    const cv::Mat image(30, 40, CV_8UC4, cv::Scalar(1, 2, 3, 255));
    struct Case {
        cv::Mat image;
        cv::Mat mask;
        const char* text;
    };
    const Case cases[] = {
        {image, cv::Mat::zeros(30, 41, CV_8UC1), "'mask' must be the size of 'image'."},
        {image, cv::Mat::zeros(0, 0, CV_8UC1), "'mask' must be the size of 'image'."},
        {image, cv::Mat::zeros(30, 40, CV_8UC3), "'mask' must be an 8 bit single channel image."},
        {cv::Mat(), cv::Mat::zeros(30, 40, CV_8UC1), "'image' is empty."},
        {cv::Mat(4, 4, CV_8UC(5), cv::Scalar(0)), cv::Mat::ones(4, 4, CV_8UC1),
         "'image' has an unsupported number of channels."},
    };
    Lingo6Inpainter inpainter;
    for (const Case& c : cases) {
        auto progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      inpainter.Inpaint(c.image, c.mask, progress, CancellationToken::None());
                  }),
                  c.text);
        EXPECT_EQ(progress->starts, 1);
    }
}
