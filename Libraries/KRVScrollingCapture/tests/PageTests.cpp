/*
 * Runs the whole stitching path through StitcherAdapter and compares the result with the page the
 * frames were cut from. One single-threaded run without a store is checked against the page
 * itself; the runs with more threads or a spilling store are then compared with that result. A
 * second test covers the adapter's answers without frames, its frame checks and the sharing of its
 * result.
 */
#include "Libraries/KRVScrollingCapture/Shared/MemoryEfficientImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Libraries/KRVScrollingCapture/tests/StitchingTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ScrollingCapture;
using namespace StitchingTest;

namespace {

cv::Mat stitchPage(const Page& page, int threads, std::shared_ptr<IImageProvider> store) {
    StitcherAdapter adapter(Both, false, threads, std::move(store));
    for (cv::Mat frame : page.frames())
        adapter.Add(frame);
    RecordingListener listener;
    adapter.setProgressListener(&listener);
    EXPECT_TRUE(adapter.stitchImages());
    EXPECT_EQ(listener.completions, std::vector<bool>{true});
    EXPECT_EQ(listener.progress.back(), 100);
    // The adapter ends with this function and its result shares pixels with the caller, so the
    // clone gives the test an image of its own.
    return adapter.getResult().clone();
}

} // namespace

// A page with a fixed header, footer and side panel, scrolled through 200-row frames: the
// content comes back pixel for pixel with the header and footer once, whatever the store and
// the thread count.
TEST(StitchedPage, ComesBackPixelForPixel) {
    const Page page;
    const cv::Mat result = stitchPage(page, 1, nullptr);
    ASSERT_EQ(result.size(), page.image.size());
    // The side panel beside the content is left out of the comparison; the header and footer are
    // compared over the full width.
    const cv::Rect box = page.contentBox();
    EXPECT_TRUE(same(result(box), page.image(box)));
    EXPECT_TRUE(same(result(cv::Rect(0, 0, Page::kWidth, Page::kHeader)),
                     page.image(cv::Rect(0, 0, Page::kWidth, Page::kHeader))));
    const cv::Rect footer(0, Page::kHeight - Page::kFooter, Page::kWidth, Page::kFooter);
    EXPECT_TRUE(same(result(footer), page.image(footer)));

    QTemporaryDir folder;
    const struct {
        const char* name;
        int threads;
        bool spill;
    } variants[] = {
        {"four threads", 4, false}, {"spill store at limit 0", 1, true}, {"both", 4, true}};
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        std::shared_ptr<IImageProvider> store;
        if (v.spill)
            store = std::make_shared<MemoryEfficientImageProvider>(folder.path().toStdString(), 0);
        EXPECT_TRUE(same(stitchPage(page, v.threads, store), result));
        // The local pointer still holds the store here, so the spill files have to be gone before
        // the store's destructor runs.
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}

TEST(StitcherAdapter, DefaultsAndEmptyStitch) {
    StitcherAdapter adapter;
    RecordingListener listener;
    adapter.setProgressListener(&listener);
    EXPECT_FALSE(adapter.stitchImages());
    EXPECT_EQ(listener.errors, (std::vector<std::pair<IStitcherListener::StitcherErrorCodes, bool>>{
                                   {IStitcherListener::NoImages, false}}));
    // Border detection answers its own completion; the wrapped stitcher's error is enough.
    EXPECT_EQ(listener.completions, std::vector<bool>{false});

    cv::Mat frame = randomTexture(20, 20, 1);
    // With no frame added there is no size to match. After the first one, a frame one column
    // wider, one with three channels and an empty one are refused.
    EXPECT_TRUE(adapter.Accepts(frame));
    adapter.Add(frame);
    EXPECT_FALSE(adapter.Accepts(randomTexture(20, 21, 1)));
    EXPECT_FALSE(adapter.Accepts(cv::Mat(20, 20, CV_8UC3)));
    EXPECT_FALSE(adapter.Accepts(cv::Mat()));

    adapter.setProgressListener(nullptr);
    ASSERT_TRUE(adapter.stitchImages());
    cv::Mat shared = adapter.getResult();
    // Writing through one returned matrix shows up in the next, so a caller that wants to keep or
    // change the result must clone it.
    shared.setTo(cv::Scalar::all(7));
    EXPECT_EQ(adapter.getResult().at<cv::Vec4b>(0, 0), cv::Vec4b(7, 7, 7, 7));
}
