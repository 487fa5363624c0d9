// The flat-colour and Navier-Stokes inpainters: the ring colour count, progress, refusals and
// cancellation.
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/Dingo7Inpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/NavierStokesInpainter.h"
#include "Libraries/Visorix/tests/VisionTestSupport.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <filesystem>
#include <vector>

#include <unistd.h>

using namespace KRVV::Common;
using namespace KRVV::Inpainting;
using VisionTest::invalidArgumentText;
using VisionTest::quiet;
using VisionTest::RecordingProgress;
using VisionTest::runTool;
using VisionTest::writePgm;

namespace {

// Three columns: column 0 selected, column 1 the ring (top to bottom in the given colours),
// column 2 far off in a colour of its own.
struct RingPicture {
    cv::Mat image, mask;
};

RingPicture ringOf(const std::vector<cv::Scalar>& ring, int type = CV_8UC3) {
    // The values 7 and 99 occur in none of the ring colours used below, so a result showing either
    // would mean that the far column or the hole itself had been counted.
    RingPicture p{cv::Mat(int(ring.size()), 3, type, cv::Scalar(7, 7, 7, 7)),
                  cv::Mat::zeros(int(ring.size()), 3, CV_8UC1)};
    p.image.col(0).setTo(cv::Scalar::all(99));
    for (int y = 0; y < int(ring.size()); ++y) {
        // A 1 x 1 matrix of the picture's own type turns the scalar into the right number of
        // channels, so one line serves one, three and four channels. Size and type match the
        // target, so copyTo writes into the picture and does not allocate a new matrix.
        cv::Mat(1, 1, type, ring[std::size_t(y)]).copyTo(p.image(cv::Rect(1, y, 1, 1)));
        p.mask.at<uchar>(y, 0) = 255;
    }
    return p;
}

// Writes the runs out in order: two white and one black become white, white, black. The order
// matters because it decides ties.
std::vector<cv::Scalar> repeated(std::vector<std::pair<cv::Scalar, int>> runs) {
    std::vector<cv::Scalar> colours;
    for (const auto& [colour, n] : runs)
        colours.insert(colours.end(), std::size_t(n), colour);
    return colours;
}

cv::Scalar at(const cv::Mat& image, int x, int y) {
    // The element has four channels for any picture, and those the picture lacks read as 0. A
    // three-channel result therefore equals a scalar given with three values, whose fourth is 0 as
    // well.
    const auto value = ImageUtilities::ElementFromMat(image, {x, y}).Value();
    return cv::Scalar(value[0], value[1], value[2], value[3]);
}

} // namespace

TEST(VisionDingo7, FillsWithTheRingsMostFrequentColour) {
    const cv::Scalar white(255, 255, 255), black(0, 0, 0), red(0, 0, 255), blue(255, 0, 0),
        grey(10, 10, 10);
    struct Case {
        const char* name;
        std::vector<cv::Scalar> ring;
        cv::Scalar expected;
        int type = CV_8UC3;
    };
    // A leader gives way only to a higher count. In the interleaved tie black gets its third pixel
    // in row 4 and white in row 5, so black stays. Counting by channel sum would put red and blue
    // together at 9 and beat the 6 grey pixels. The two four-channel colours differ by 1 in the
    // last channel only.
    const std::vector<Case> cases{
        {"4 white, 5 black", repeated({{white, 4}, {black, 5}}), black},
        // Red and blue have one channel sum but are two colours: grey leads with 6.
        {"4 red, 5 blue, 6 grey", repeated({{red, 4}, {blue, 5}, {grey, 6}}), grey},
        {"5 blue after 4 red", repeated({{red, 4}, {blue, 5}}), blue},
        {"a tie keeps the first leader", repeated({{white, 3}, {black, 3}}), white},
        {"an interleaved tie", {black, white, black, white, black, white}, black},
        {"the fourth channel counts",
         repeated({{cv::Scalar(10, 20, 30, 40), 2}, {cv::Scalar(10, 20, 30, 41), 3}}),
         cv::Scalar(10, 20, 30, 41), CV_8UC4},
        {"one channel", repeated({{cv::Scalar(200), 2}, {cv::Scalar(50), 1}}), cv::Scalar(200),
         CV_8UC1},
    };
    for (const Case& c : cases) {
        const RingPicture p = ringOf(c.ring, c.type);
        const cv::Mat filled =
            Dingo7Inpainter().Inpaint(p.image, p.mask, quiet(), CancellationToken::None());
        for (int y = 0; y < p.image.rows; ++y)
            EXPECT_EQ(at(filled, 0, y), c.expected) << c.name << " row " << y;
        // colRange leaves out its end, so this compares columns 1 and 2: the ring and the far
        // column must come back unchanged.
        EXPECT_TRUE(ImageUtilities::MatsEqual(filled.colRange(1, 3), p.image.colRange(1, 3)))
            << c.name;
    }

    // A white picture with a 10 x 10 hole becomes white again; a 1 x 1 window grows no ring.
    const cv::Mat page(30, 30, CV_8UC3, cv::Scalar::all(255));
    cv::Mat hole = cv::Mat::zeros(30, 30, CV_8UC1);
    hole(cv::Rect(10, 10, 10, 10)).setTo(255);
    // countNonZero takes a single channel only, so reshape(1) lays the three channels side by
    // side. Every byte that is not 255 is then counted, in the hole and around it.
    EXPECT_EQ(
        cv::countNonZero(
            Dingo7Inpainter().Inpaint(page, hole, quiet(), CancellationToken::None()).reshape(1) !=
            255),
        0);
    // With no ring there is no colour to count, and the hole comes out as zeros, while the pixels
    // outside it keep their white.
    const cv::Mat unringed =
        Dingo7Inpainter(1).Inpaint(page, hole, quiet(), CancellationToken::None());
    EXPECT_EQ(at(unringed, 12, 12), cv::Scalar(0, 0, 0, 0));
    EXPECT_EQ(at(unringed, 2, 2), cv::Scalar(255, 255, 255, 0));
    // An empty selection is not an error: the picture comes back as it was.
    EXPECT_TRUE(
        ImageUtilities::MatsEqual(Dingo7Inpainter().Inpaint(page, cv::Mat::zeros(30, 30, CV_8UC1),
                                                            quiet(), CancellationToken::None()),
                                  page));
}

TEST(VisionDingo7, ProgressRefusalsAndCancellation) {
    const cv::Mat image(25, 40, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat mask = cv::Mat::zeros(25, 40, CV_8UC1);
    mask(cv::Rect(5, 5, 4, 4)).setTo(1);
    auto progress = std::make_shared<RecordingProgress>();
    Dingo7Inpainter().Inpaint(image, mask, progress, CancellationToken::None());
    // Whole numbers up to 100 are exact in a float, so the list can be compared directly. That
    // fixes the number of reports and their order as well as their values.
    std::vector<float> percents;
    for (const auto& r : progress->reports)
        percents.push_back(r.percent);
    EXPECT_EQ(percents, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    for (int size : {0, -3})
        EXPECT_EQ(invalidArgumentText([&] { Dingo7Inpainter{size}; }),
                  "'searchWindowSize' must be 1 or greater.");

    struct Refusal {
        const char* name;
        cv::Mat image, mask;
        const char* message;
    };
    // The case without a picture passes an empty mask too. A default cv::Mat has the 8 bit single
    // channel type, and the two sizes agree, so the empty picture is the only thing left to
    // refuse.
    const std::vector<Refusal> refusals{
        {"three-channel mask", image, cv::Mat(25, 40, CV_8UC3, cv::Scalar::all(0)),
         "'selectionMask' must be an 8 bit single channel image."},
        {"mask of another size", image, cv::Mat::zeros(25, 41, CV_8UC1),
         "'selectionMask' must be the size of 'image'."},
        {"no picture", cv::Mat(), cv::Mat(), "'image' is empty."},
        {"sixteen-bit picture", cv::Mat(25, 40, CV_16UC1, cv::Scalar(9)), mask,
         "'image' has an unsupported number of channels."},
    };
    for (const Refusal& r : refusals) {
        // A new recorder for each case, so the list of finishes holds this call's entry only. A
        // refusal throws and also reports Failed exactly once.
        progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      Dingo7Inpainter().Inpaint(r.image, r.mask, progress,
                                                CancellationToken::None());
                  }),
                  r.message)
            << r.name;
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed}) << r.name;
    }

    // The token is cancelled before the call. An empty matrix comes back without an exception, and
    // one Cancelled finish is reported with no percentage before it.
    progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(Dingo7Inpainter().Inpaint(image, mask, progress, CancellationToken(true)).empty());
    EXPECT_TRUE(progress->reports.empty());
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});
}

TEST(VisionNavierStokes, WrapsOpenCVsInpainting) {
    EXPECT_EQ(NavierStokesInpainter().InpaintRadius(), 3.0);
    cv::Mat image(60, 80, CV_8UC3);
    // The largest values are 79 * 3 = 237 and 59 * 4 = 236, so neither gradient overflows a byte
    // and the picture has no sudden jumps that would spoil the comparison below.
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 3), uchar(y * 4), 128);
    cv::Mat hole = cv::Mat::zeros(image.size(), CV_8UC1);
    hole(cv::Rect(30, 20, 12, 10)).setTo(255);

    auto progress = std::make_shared<RecordingProgress>();
    const cv::Mat filled =
        NavierStokesInpainter(5.0).Inpaint(image, hole, progress, CancellationToken::None());
    // OpenCV's own result is the reference. Radius and method must be the same as in the wrapped
    // call, or the exact comparison means nothing.
    cv::Mat direct;
    cv::inpaint(image, hole, direct, 5.0, cv::INPAINT_NS);
    EXPECT_TRUE(ImageUtilities::MatsEqual(filled, direct));
    // The ratio is taken over the whole picture against the untouched original, so it tests how
    // well the fill fits and not merely that the two calls agree.
    EXPECT_GT(cv::PSNR(filled, image), 35.0) << "a smooth gradient continues into the hole";
    ASSERT_EQ(progress->reports.size(), 1u);
    // cv::inpaint is one call without progress of its own, so a single report with percent -1
    // stands in for the steps.
    EXPECT_EQ(progress->reports[0].percent, -1.0f);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Finished});

    EXPECT_TRUE(ImageUtilities::MatsEqual(
        NavierStokesInpainter().Inpaint(image, cv::Mat::zeros(image.size(), CV_8UC1), quiet(),
                                        CancellationToken::None()),
        image));

    // Cancelled before: the inpainting runs, then nothing comes back.
    progress = std::make_shared<RecordingProgress>();
    EXPECT_TRUE(
        NavierStokesInpainter().Inpaint(image, hole, progress, CancellationToken(true)).empty());
    // Unlike the flat-colour inpainter, which reports nothing when already cancelled, this one has
    // made its start and its single report by then.
    EXPECT_EQ(progress->starts, 1);
    EXPECT_EQ(progress->reports.size(), 1u);
    EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Cancelled});

    struct Refusal {
        const char* name;
        cv::Mat image, mask;
        const char* message;
    };
    // Four channels are refused here, whereas the flat-colour inpainter fills such pictures.
    const std::vector<Refusal> refusals{
        {"three-channel mask", image, cv::Mat(image.size(), CV_8UC3, cv::Scalar::all(0)),
         "'selectionMask' must be an 8 bit single channel image."},
        {"mask of another size", image, cv::Mat::zeros(10, 10, CV_8UC1),
         "'selectionMask' must be the size of 'image'."},
        {"four channels", cv::Mat(image.size(), CV_8UC4, cv::Scalar::all(3)), hole,
         "'image' has an unsupported number of channels."},
        {"no picture", cv::Mat(), cv::Mat(), "'image' is empty."},
    };
    for (const Refusal& r : refusals) {
        progress = std::make_shared<RecordingProgress>();
        EXPECT_EQ(invalidArgumentText([&] {
                      NavierStokesInpainter().Inpaint(r.image, r.mask, progress,
                                                      CancellationToken::None());
                  }),
                  r.message)
            << r.name;
        // The one report is made before the arguments are checked, so it is present even for a
        // refused call.
        EXPECT_EQ(progress->reports.size(), 1u) << r.name;
        EXPECT_EQ(progress->finishes, std::vector<FinishState>{FinishState::Failed}) << r.name;
    }
}

TEST(VisionDingo7, TheToolFillsAHoleWithEachInpainter) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("visorix-inpaint-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    cv::Mat picture(40, 60, CV_8UC1, cv::Scalar(180));
    cv::Mat hole = cv::Mat::zeros(40, 60, CV_8UC1);
    hole(cv::Rect(20, 10, 15, 12)).setTo(255);
    // Blackens the hole, so the picture given to the tool no longer holds the 180 that surrounds
    // it there.
    picture.setTo(0, hole);
    writePgm(folder / "picture.pgm", picture);
    writePgm(folder / "hole.pgm", hole);
    // Starts with a space because it is appended straight after the method name or the last
    // option.
    const std::string files = " --in '" + (folder / "picture.pgm").string() + "' --mask '" +
                              (folder / "hole.pgm").string() + "' --out '" +
                              (folder / "filled.png").string() + "'";
    for (const char* method : {"exemplar", "dingo7", "ns", "lingo6"}) {
        // Without this, the file left by the previous method would satisfy the size check below.
        // If a method writes nothing, file_size throws and the test fails.
        std::filesystem::remove(folder / "filled.png");
        const auto run = runTool(std::string("inpaint --method ") + method + files);
        EXPECT_EQ(run.status, 0) << method << ": " << run.output;
        // For the exemplar method the line before the summary must end in "patches", so the text
        // sought is "patches", a line break, then "exemplar filled in ". The other methods are
        // matched on the summary alone.
        const std::string exemplar = std::string(method) == "exemplar" ? "patches\n" : "";
        EXPECT_NE(run.output.find(exemplar + method + " filled in "), std::string::npos)
            << run.output;
        EXPECT_GT(std::filesystem::file_size(folder / "filled.png"), 0u) << method;
    }
    const auto unknown = runTool("inpaint --method paint" + files);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("is not one of exemplar, dingo7, ns, lingo6"), std::string::npos)
        << unknown.output;
    // This text names the option --window and not 'searchWindowSize', the name the inpainter's own
    // refusal of 0 uses.
    const auto badWindow = runTool("inpaint --method dingo7 --window 0" + files);
    EXPECT_EQ(badWindow.status, 1);
    EXPECT_NE(badWindow.output.find("--window must be a whole number of 1 or more"),
              std::string::npos)
        << badWindow.output;
    // A patch of 8 is even and so breaks the odd-number rule. The output must carry the text
    // naming 'patchSize', and the tool must end with status 1.
    const auto refused = runTool("inpaint --method exemplar --patch 8 --max-window 31 --min-window "
                                 "1 --neighbours 1 --dropoff 1" +
                                 files);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("'patchSize' must be an odd number 3 or greater."),
              std::string::npos)
        << refused.output;
    // The checks on the tool's results are EXPECTs, which carry on after a failure, so the folder
    // is removed even when one of them fails.
    std::filesystem::remove_all(folder);
}
