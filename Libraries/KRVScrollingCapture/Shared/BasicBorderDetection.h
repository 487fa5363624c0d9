#pragma once

#include "Libraries/KRVScrollingCapture/Shared/BorderDetection.h"

#include <memory>

namespace ScrollingCapture {

// Finds the content box (the bounding box of every pixel that changes between consecutive
// frames), keeps the unchanging area around it as up to four borders cut from the first frame,
// crops the frames to the box, and puts the borders back around the stitched content.
class BasicBorderDetection : public BorderDetection {
public:
    // A grey difference counts as a change when greater than the difference threshold; a
    // changed pixel is content when more than the neighbour threshold of its neighbours changed.
    BasicBorderDetection(std::shared_ptr<IStitcher> wrapped, unsigned int differenceThreshold,
                         unsigned int neighbourThreshold);

    bool ExtractBorders(IImageProvider& frames) override;
    bool ApplyBorders(cv::Mat& stitched) override;
    virtual bool FindContent(IImageProvider& frames, const cv::Size& frameSize, cv::Range& rows,
                             cv::Range& cols);
    virtual bool CopyBorders(const cv::Mat& first, const cv::Range& rows, const cv::Range& cols);
    virtual bool AddBorders(const cv::Range& rows, const cv::Range& cols, cv::Mat& final);

    bool FindTopAndLeftContentBoundary(cv::Mat& difference, cv::Range& rows, cv::Range& cols);
    bool FindBottomAndRightContentBoundary(cv::Mat& difference, cv::Range& rows, cv::Range& cols);
    bool CheckNearestNeighbors(const cv::Mat& difference, int row, int col, bool& isContent);
    void CalculateFinalImageSize(const cv::Size& stitched, cv::Size& final, cv::Range& rows,
                                 cv::Range& cols);

    unsigned int GetDifferenceThreshold() const { return m_differenceThreshold; }
    unsigned int GetNeighbourThreshold() const { return m_neighbourThreshold; }
    std::shared_ptr<IStitcher> GetWrappedStitcher() const { return m_stitcher; }
    const cv::Mat& GetTopBorder() const { return *m_top; }
    const cv::Mat& GetBottomBorder() const { return *m_bottom; }
    const cv::Mat& GetLeftBorder() const { return *m_left; }
    const cv::Mat& GetRightBorder() const { return *m_right; }

private:
    unsigned int m_differenceThreshold;
    unsigned int m_neighbourThreshold;
    std::shared_ptr<cv::Mat> m_top;
    std::shared_ptr<cv::Mat> m_bottom;
    std::shared_ptr<cv::Mat> m_left;
    std::shared_ptr<cv::Mat> m_right;
};

} // namespace ScrollingCapture
