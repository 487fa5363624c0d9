#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/IStitcher.h"
#include "Libraries/KRVScrollingCapture/Shared/IStitcherListener.h"
#include "Libraries/KRVScrollingCapture/Shared/ScrollOrientation.h"

#include <atomic>
#include <memory>

// The one stitching object a capture owns: it is the frame store the stitcher reads, holds the
// stitcher (border detection, difference threshold 0 and neighbour threshold 2, around the basic
// stitcher around the phase-correlation detector) and the result, and carries the listener
// into the stitch. Frames live in the store it is given: the in-memory one unless a spill store
// is passed.
class StitcherAdapter : public ScrollingCapture::IImageProvider {
public:
    StitcherAdapter();
    StitcherAdapter(ScrollingCapture::ScrollOrientation orientation, bool expectConsistent,
                    int threads, std::shared_ptr<ScrollingCapture::IImageProvider> store = nullptr);
    ~StitcherAdapter() override;

    std::size_t Count() override { return m_store->Count(); }
    bool IsEmpty() override { return m_store->IsEmpty(); }
    std::shared_ptr<cv::Mat> GetImageAt(std::size_t index) override {
        return m_store->GetImageAt(index);
    }
    void SetImageAt(std::size_t index, cv::Mat& image) override {
        m_store->SetImageAt(index, image);
    }
    void Clear() override;
    void Add(cv::Mat& image) override;
    std::shared_ptr<cv::Mat> GetLastImage() override { return m_store->GetLastImage(); }

    // Whether a frame may join the kept ones: an 8-bit four-channel matrix with pixels, of the
    // first kept frame's size. Others would only reach OpenCV's assertions in the stitch.
    bool Accepts(const cv::Mat& frame);
    cv::Size firstFrameSize() const { return m_firstSize; }

    // Progress 0 to 100, completion reported once at the end.
    bool stitchImages();
    // Shares the result's pixels.
    cv::Mat getResult() const { return m_result; }
    void setProgressListener(ScrollingCapture::IStitcherListener* listener) {
        m_listener = listener;
    }
    ScrollingCapture::IStitcherListener* progressListener() const { return m_listener; }
    std::shared_ptr<ScrollingCapture::IStitcher> stitcher() const { return m_stitcher; }
    std::shared_ptr<ScrollingCapture::IImageProvider> store() const { return m_store; }

    // Frames held by every adapter of the process, so a test sees a dropped capture let go.
    static long LiveFrameCount() { return s_liveFrames.load(); }

private:
    std::shared_ptr<ScrollingCapture::IImageProvider> m_store;
    cv::Mat m_result;
    std::shared_ptr<ScrollingCapture::IStitcher> m_stitcher;
    ScrollingCapture::IStitcherListener* m_listener = nullptr;
    long m_frames = 0;
    cv::Size m_firstSize;

    static std::atomic<long> s_liveFrames;
};
