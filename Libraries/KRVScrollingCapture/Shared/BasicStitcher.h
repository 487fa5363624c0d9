#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IStitcher.h"
#include "Libraries/KRVScrollingCapture/Shared/ITranslationDetector.h"

#include <memory>

namespace ScrollingCapture {

// Joins the frames of a store: the detector measures every consecutive pair, the movements add
// up to a position per frame, and the frames are drawn in order onto one canvas, each meeting
// its predecessor in the middle of their overlap.
//
// A placement rectangle carries a frame's row offset in x and its column offset in y (width and
// height are the frame's), wherever it is passed.
class BasicStitcher : public IStitcher {
public:
    explicit BasicStitcher(std::shared_ptr<ITranslationDetector> detector);

    bool Stitch(IImageProvider& frames, cv::Mat& result, IStitcherListener* listener,
                int progressStart, int progressEnd, bool reportCompletion) override;
    std::vector<Translation> GetTranslations() const override { return m_translations; }
    virtual bool BuildResultImage(IImageProvider& frames, cv::Mat& out, IStitcherListener* listener,
                                  int progressStart, int progressEnd);

    // 0, or the listener's error code: NoTranslations, ResultAllocationFailed.
    int SizeResultImage(cv::Mat& canvas, cv::Rect& placement);
    // The canvas is the bounding box of the frames' positions, so frames that go back and forth
    // leave no empty bands; the placement is frame 0's.
    bool CalcResultImage(cv::Rect& placement, cv::Size& size);
    void CropSourceImage(cv::Mat& frame, int index, const cv::Rect& placement);

    std::shared_ptr<ITranslationDetector> GetDetector() const { return m_detector; }

private:
    std::shared_ptr<ITranslationDetector> m_detector;
    std::vector<Translation> m_translations;
    std::shared_ptr<cv::Size> m_frameSize;
    int m_frameType = 0;
};

} // namespace ScrollingCapture
