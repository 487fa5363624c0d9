#pragma once

#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"

#include <opencv2/core.hpp>

#include <memory>

namespace ScrollingCapture {

// The width every frame of the live preview is scaled to.
constexpr int SmallImageWidth = 250;

cv::Mat ResizeImage(const cv::Mat& image, const cv::Size& size);

// The small live picture of a capture in progress, built apart from the real stitch: each frame
// is scaled to 250 pixels wide, measured against the previous scaled frame and laid onto a
// canvas that grows in whichever direction the capture moves. Not thread-safe.
class PreviewImage {
public:
    // The first frame lies at row `row`, column `col` of a canvas of `size`.
    PreviewImage(cv::Size size, int row, int col);
    PreviewImage();
    virtual ~PreviewImage() = default;

    // 0 laid, 1 not laid (no movement found), 3 the canvas could not be enlarged.
    int AddCapture(const cv::Mat& frame);
    int UpdatePreview(cv::Mat& scaled, cv::Rect placement, const Translation& translation);
    cv::Mat GetPreview() const;
    // The canvas scaled to fit the box with its aspect ratio; never enlarged.
    cv::Mat GetPreview(int maxWidth, int maxHeight) const;

    const cv::Rect& GetPlacement() const { return *m_placement; }
    const cv::Mat& GetCanvas() const { return *m_canvas; }

private:
    std::shared_ptr<cv::Mat> m_canvas;
    std::shared_ptr<cv::Mat> m_previous;
    PhaseCorrelationTranslationDetector m_detector;
    std::shared_ptr<cv::Rect> m_placement;
};

} // namespace ScrollingCapture
