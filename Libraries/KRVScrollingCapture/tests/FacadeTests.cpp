/*
 * Drives a scrolling capture from the frames handed to it through to the finished picture, and
 * checks the conversions between Qt images and the engine's OpenCV matrices. Test matrices become
 * screen images, are added and stitched, and the result is turned back into a matrix for
 * comparison. Frames are kept in memory or spilled to a folder, and both ways must give the same
 * picture. A delegate with settable answers follows the progress and can stop the stitch. The
 * capture drops its progress listener when a stitch ends, so a second stitch reports nothing.
 */
#include "Libraries/KRVScrollingCapture/ImageOpenCV.h"
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"
#include "Libraries/KRVScrollingCapture/Shared/BasicBorderDetection.h"
#include "Libraries/KRVScrollingCapture/Shared/BasicStitcher.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"
#include "Libraries/KRVScrollingCapture/Shared/PreviewImage.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Libraries/KRVScrollingCapture/tests/StitchingTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace ScrollingCapture;
using namespace StitchingTest;
using Store = KRVScrollingCapture::FrameStore;

namespace {

// The screen grabber's image of a frame: premultiplied ARGB32.
Platform::Image screenImage(const cv::Mat& rgba) {
    QImage image(rgba.cols, rgba.rows, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            // setPixel stores the value unchanged in this format, so the colours passed in must
            // already be premultiplied by their alpha.
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
        }
    return Platform::Image(Platform::Bitmap(image));
}

cv::Mat matOf(const Platform::Bitmap& bitmap) {
    return ImageOpenCV::CVMat(bitmap.image());
}

class Delegate : public ScrollingProgressDelegate {
public:
    // Left empty it gives no answer, and continueScrolling then decides whether the stitch goes
    // on.
    std::optional<bool> stitchAnswer;
    // Atomic, so that the values can be read and changed whichever thread the stitch calls the
    // delegate on.
    std::atomic<bool> scrolling{true};
    std::atomic<int> lastProgress{-1};
    // The default lies above any percentage, so progress alone stops nothing unless a test lowers
    // it.
    std::atomic<int> stopAfterProgress{1000};

    bool continueScrolling() const override { return scrolling; }
    void setCurrentProgress(int percent) override { lastProgress = percent; }
    std::optional<bool> continueStitching() const override {
        // Tested before stitchAnswer, so reaching the limit overrides a yes.
        if (lastProgress >= stopAfterProgress)
            return false;
        return stitchAnswer;
    }
};

} // namespace

TEST(ImageOpenCV, ConvertsTheGrabbersPixelsToTheEnginesByteOrder) {
    QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    // The colours are no larger than the alpha of 128, as premultiplied pixels require, and they
    // must come through without being divided by it.
    image.setPixel(1, 0, qRgba(5, 6, 7, 128));
    const cv::Mat frame = ImageOpenCV::CVMat(image);
    ASSERT_EQ(frame.type(), CV_8UC4);
    EXPECT_EQ(frame.at<cv::Vec4b>(0, 0), cv::Vec4b(10, 20, 30, 255));
    EXPECT_EQ(frame.at<cv::Vec4b>(0, 1), cv::Vec4b(5, 6, 7, 128));
    // Back: four channels as premultiplied RGBA, one byte as grey.
    const QImage back = ImageOpenCV::imageWithCVMat(frame);
    EXPECT_EQ(back.format(), QImage::Format_RGBA8888_Premultiplied);
    // Two pixels of four bytes make the 8 bytes compared. With a single row, padding at the end of
    // a line does not matter.
    EXPECT_EQ(std::memcmp(back.constBits(), frame.data, 8), 0);
    EXPECT_EQ(ImageOpenCV::imageWithCVMat(cv::Mat(3, 3, CV_8UC1)).format(),
              QImage::Format_Grayscale8);
    EXPECT_TRUE(ImageOpenCV::bitmapImageRepresentation(QImage()).isNull());
    // A width of 0.5 holds no whole pixel, so the result is empty even though the bitmap inside
    // has pixels.
    EXPECT_TRUE(
        ImageOpenCV::CVMat(Platform::Image(QSizeF(0.5, 4), {Platform::Bitmap(image)})).empty());
}

// An opaque grab as Format_RGB32 takes the same single pass as the premultiplied one.
TEST(ImageOpenCV, AnOpaqueGrabInEitherFormatGivesTheSamePixels) {
    QImage opaque(3, 2, QImage::Format_RGB32);
    opaque.setPixel(0, 0, qRgb(10, 20, 30));
    opaque.setPixel(1, 0, qRgb(255, 0, 7));
    opaque.setPixel(2, 0, qRgb(0, 0, 0));
    opaque.setPixel(0, 1, qRgb(1, 2, 3));
    opaque.setPixel(1, 1, qRgb(200, 100, 50));
    opaque.setPixel(2, 1, qRgb(255, 255, 255));
    const cv::Mat fromRgb32 = ImageOpenCV::CVMat(opaque);
    const cv::Mat fromPremultiplied =
        ImageOpenCV::CVMat(opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    ASSERT_EQ(fromRgb32.type(), CV_8UC4);
    EXPECT_TRUE(same(fromRgb32, fromPremultiplied));
    // setPixel takes x before y while at takes the row first, so this is the pixel set at (1, 0).
    // RGB32 has no alpha of its own, and the matrix must show it as 255.
    EXPECT_EQ(fromRgb32.at<cv::Vec4b>(0, 1), cv::Vec4b(255, 0, 7, 255));
}

TEST(ScrollingCaptureFacade, StartsWithTheDefaultStitchAndPreview) {
    KRVScrollingCapture::create(false, 1);
    for (const auto& capture :
         {KRVScrollingCapture::create(), KRVScrollingCapture::create(true, 4)}) {
        EXPECT_EQ(capture->previewImageSize(), QSizeF(250, 250));
        EXPECT_FALSE(capture->errorDuringStitching());
        EXPECT_EQ(capture->currentImagePreview().isNull(), true);
        // With no delegate to ask, the answer is to go on.
        EXPECT_TRUE(capture->setCurrentProgress(5)) << "no delegate";
        ASSERT_NE(capture->progressListener(), nullptr);
        EXPECT_EQ(capture->stitcherAdapter()->progressListener(), capture->progressListener());
        // The stitchers are nested: border detection wraps the basic stitcher, which holds the
        // detector. Each cast opens one layer and is asserted before the next step dereferences
        // it.
        const auto borders =
            std::dynamic_pointer_cast<BasicBorderDetection>(capture->stitcherAdapter()->stitcher());
        ASSERT_TRUE(borders);
        EXPECT_EQ(borders->GetDifferenceThreshold(), 0u);
        EXPECT_EQ(borders->GetNeighbourThreshold(), 2u);
        const auto basic = std::dynamic_pointer_cast<BasicStitcher>(borders->GetWrappedStitcher());
        ASSERT_TRUE(basic);
        const auto detector =
            std::dynamic_pointer_cast<PhaseCorrelationTranslationDetector>(basic->GetDetector());
        ASSERT_TRUE(detector);
        EXPECT_EQ(detector->GetOrientation(), Both);
        const bool consistent = detector->GetExpectConsistentTranslations();
        // The thread count goes with the flag here: 4 where consistent translations are expected,
        // as in create(true, 4), and 1 where they are not.
        EXPECT_EQ(detector->GetThreadCount(), consistent ? 4u : 1u);
    }
}

TEST(ScrollingCaptureFacade, KeepsFramesThatDifferAndDropsWhatCannotBeStitched) {
    for (Store store : {Store::Spill, Store::Memory}) {
        // Made anew for each store, so the exact list of messages below holds those of one round
        // only.
        TestSupport::LogCapture log;
        auto capture = KRVScrollingCapture::create(store);
        const cv::Mat frame = randomTexture(60, 80, 1);
        capture->addImageToAdapter(screenImage(frame));
        // This call builds a second image of its own, so the repeat has to be recognised by its
        // pixels and not by sharing the same object.
        capture->addImageToAdapter(screenImage(frame));
        EXPECT_EQ(capture->stitcherAdapter()->Count(), 1u) << "the same image twice is kept once";
        ASSERT_NE(capture->previewImageCreator(), nullptr);
        // Fitted to a width of 250, a frame of 80 × 60 would be 60 * 250 / 80 = 187.5 rows high,
        // which is cut to 187.
        EXPECT_EQ(capture->previewImageCreator()->GetPlacement(), cv::Rect(0, 1, 250, 187));

        capture->addImageToAdapter(Platform::Image());
        // The first frame kept sets the size for the whole capture, so one extra row is enough for
        // a frame to be dropped.
        capture->addImageToAdapter(screenImage(randomTexture(61, 80, 2)));
        EXPECT_EQ(capture->stitcherAdapter()->Count(), 1u);
        EXPECT_EQ(log.messages(),
                  (QStringList{"Scrolling capture: dropped a frame without pixels",
                               "Scrolling capture: dropped a frame of 80 × 61 pixels, the "
                               "capture's frames are 80 × 60"}));
        const Platform::Bitmap preview = capture->currentImagePreview();
        ASSERT_FALSE(preview.isNull());
        EXPECT_EQ(preview.image().size(), QSize(250, 250));
    }
}

TEST(ScrollingCaptureFacade, StitchesAPageThroughEitherStore) {
    const Page page;
    cv::Mat first;
    for (Store store : {Store::Memory, Store::Spill}) {
        auto capture = KRVScrollingCapture::create(false, 4, store);
        auto delegate = std::make_shared<Delegate>();
        capture->setProgressDelegate(delegate);
        for (const cv::Mat& frame : page.frames())
            capture->addImageToAdapter(screenImage(frame));
        const cv::Mat result = matOf(capture->stitchAndReturnFinalImage());
        EXPECT_EQ(delegate->lastProgress.load(), 100);
        EXPECT_EQ(capture->progressListener(), nullptr);
        EXPECT_EQ(capture->stitcherAdapter()->progressListener(), nullptr);
        // Asserted before the content box is cut out below, because a smaller result might not
        // contain that box.
        ASSERT_EQ(result.size(), page.image.size());
        EXPECT_TRUE(same(result(page.contentBox()), page.image(page.contentBox())));
        // The picture from the memory store is kept, and the one from the spill store must match
        // it everywhere, also outside the content box.
        if (first.empty())
            first = result;
        else
            EXPECT_TRUE(same(result, first));
        // A second stitch reports to nothing.
        delegate->lastProgress = -1;
        capture->stitchAndReturnFinalImage();
        EXPECT_EQ(delegate->lastProgress.load(), -1);
    }
}

// What the panoramic capture's size limit reads: the preview's measure of the picture so far.
TEST(ScrollingCaptureFacade, TheEstimateOfThePictureFollowsItsFramesAsTheStitchJoinsThem) {
    const Page page;
    auto capture = KRVScrollingCapture::create(false, 4, Store::Memory);
    capture->setPreviewImageSize(QSizeF(200, 200));
    EXPECT_TRUE(capture->estimatedResultSize().isEmpty());
    // Rows of the page scrolled by hand under the rectangle, nothing fixed in it.
    std::vector<cv::Mat> frames;
    // Steps of 110 rows under a height of 200 leave neighbouring frames 90 rows in common. The
    // loop ends before a frame would reach past the page, so some rows at the bottom may be left
    // out. The estimate is therefore compared with the stitched result and not with the page.
    for (int top = 0; top + 200 <= Page::kHeight; top += 110)
        frames.push_back(page.image(cv::Rect(0, top, Page::kWidth, 200)).clone());
    capture->addImageToAdapter(screenImage(frames.front()));
    const QSize one = capture->estimatedResultSize();
    EXPECT_EQ(one.width(), frames.front().cols);
    for (size_t i = 1; i < frames.size(); ++i)
        capture->addImageToAdapter(screenImage(frames[i]));
    const QSize all = capture->estimatedResultSize();
    const cv::Mat result = matOf(capture->stitchAndReturnFinalImage());
    ASSERT_FALSE(result.empty());
    EXPECT_GT(all.height(), one.height());
    EXPECT_NEAR(all.width(), result.cols, result.cols * 0.05);
    // The tolerance grows with the picture: for a result 1000 rows high the estimate may be 50
    // rows off either way.
    EXPECT_NEAR(all.height(), result.rows, result.rows * 0.05) << one.height();
}

// An answer from continueStitching outranks continueScrolling: the first case stops although
// scrolling is still true. In the third the delegate says yes until the progress reaches 30 and no
// from then on, so a stitch already under way must also end without a picture.
TEST(ScrollingCaptureFacade, TheDelegateStopsTheStitch) {
    const Page page;
    struct Case {
        const char* name;
        std::optional<bool> stitchAnswer;
        bool scrolling;
        int stopAfter;
        bool stitched;
    } cases[] = {
        {"continueStitching answers no", false, true, 1000, false},
        {"without continueStitching, continueScrolling decides", std::nullopt, false, 1000, false},
        {"a stop in the middle of the detection", true, true, 30, false},
        {"both yes", true, true, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = KRVScrollingCapture::create(false, 2, Store::Memory);
        auto delegate = std::make_shared<Delegate>();
        delegate->stitchAnswer = c.stitchAnswer;
        delegate->scrolling = c.scrolling;
        delegate->stopAfterProgress = c.stopAfter;
        capture->setProgressDelegate(delegate);
        std::vector<cv::Mat> frames = page.frames();
        frames.resize(6);
        for (const cv::Mat& frame : frames)
            capture->addImageToAdapter(screenImage(frame));
        EXPECT_EQ(!capture->stitchAndReturnFinalImage().isNull(), c.stitched);
        // Checked for stopped and finished stitches alike, since the listener has to be dropped on
        // either way out.
        EXPECT_EQ(capture->progressListener(), nullptr);
    }
}

TEST(ScrollingCaptureFacade, NoFramesGiveNone) {
    auto capture = KRVScrollingCapture::create();
    EXPECT_TRUE(capture->stitchAndReturnFinalImage().isNull());
    EXPECT_EQ(capture->progressListener(), nullptr);
}

TEST(ScrollingCaptureFacade, ADroppedCaptureLetsGoOfItsFramesAndFolder) {
    // The count covers the frames of all adapters in the process, so it is compared with its value
    // before the test and not with zero.
    const long before = StitcherAdapter::LiveFrameCount();
    std::weak_ptr<KRVScrollingCapture> gone;
    QString folder;
    {
        auto capture = KRVScrollingCapture::create(false, 4);
        folder = capture->frameFolder();
        ASSERT_FALSE(folder.isEmpty());
        // The frames are pictures of the screen, so neither the group nor other users may read
        // their folder.
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        // A different texture for each k, since equal frames would be kept only once and the count
        // below would fall short of 3.
        for (int k = 0; k < 3; ++k)
            capture->addImageToAdapter(
                screenImage(randomTexture(30, 30, static_cast<std::uint64_t>(k))));
        EXPECT_EQ(StitcherAdapter::LiveFrameCount(), before + 3);
        // A weak pointer does not keep the capture alive. The end of this block drops the last
        // owner, and the frames and the folder have to go with it.
        gone = capture;
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(StitcherAdapter::LiveFrameCount(), before);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(ScrollingCaptureFacade, EngineFailuresAreLoggedAndAnswerNone) {
    TestSupport::LogCapture log;
    auto capture = KRVScrollingCapture::create(false, 1, Store::Spill);
    // Frames that went to disk and were lost there: the stitch cannot read them back.
    auto* adapter = capture->stitcherAdapter();
    ASSERT_NE(adapter, nullptr);
    cv::Mat frame = randomTexture(2000, 2000, 1);
    // A frame takes 2000 × 2000 × 4 = 16,000,000 bytes, and the loop ends as soon as a first file
    // appears in the folder. Adding straight to the adapter matters, as addImageToAdapter would
    // keep the repeated frame only once.
    for (int k = 0; k < 40; ++k) {
        adapter->Add(frame);
        if (!QDir(capture->frameFolder()).isEmpty())
            break;
    }
    for (const QString& name : QDir(capture->frameFolder()).entryList(QDir::Files))
        QFile::remove(capture->frameFolder() + "/" + name);
    // The read error thrown while stitching is caught inside the capture. The caller gets a null
    // picture and the reason goes to the log.
    EXPECT_TRUE(capture->stitchAndReturnFinalImage().isNull());
    EXPECT_TRUE(log.contains("Scrolling capture: stitching failed: Could not open or read file."));
    EXPECT_EQ(capture->progressListener(), nullptr);
}
