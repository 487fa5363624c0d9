/*
 * Builds a small running picture of a capture: each frame is scaled, measured against the last
 * frame that was laid, cut along the middle of their overlap and blended onto a canvas. AddCapture
 * moves the placement rectangle and hands a copy of it to UpdatePreview, which enlarges the canvas
 * where the rectangle sticks out and then draws. Canvas, previous frame and placement carry over
 * between calls, so frames must come in capture order.
 */
#include "Libraries/KRVScrollingCapture/Shared/PreviewImage.h"

#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"
#include "Platform/Core/Limits.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace ScrollingCapture {

cv::Mat ResizeImage(const cv::Mat& image, const cv::Size& size) {
    cv::Mat resized;
    cv::resize(image, resized, size, 0, 0, cv::INTER_LINEAR);
    return resized;
}

PreviewImage::PreviewImage(cv::Size size, int row, int col)
    : m_canvas(std::make_shared<cv::Mat>(size.height, size.width, CV_8UC4, PreviewBackground)),
      m_detector(Both, false, 1), m_placement(std::make_shared<cv::Rect>(col, row, 0, 0)) {}

PreviewImage::PreviewImage() : PreviewImage(cv::Size(750, 750), SmallImageWidth, SmallImageWidth) {}

int PreviewImage::AddCapture(const cv::Mat& frame) {
    // The first frame fixes the scaled size for all later ones: 1000 x 600 becomes 250 x 150.
    if (m_placement->area() <= 0) {
        m_placement->width = SmallImageWidth;
        m_placement->height = static_cast<int>(SmallImageWidth * static_cast<double>(frame.rows) /
                                               static_cast<double>(frame.cols));
    }
    cv::Mat scaled = ResizeImage(frame, m_placement->size());
    int status = 0;
    // A first frame whose laying failed leaves an empty previous frame: the next one is laid as
    // a first frame again rather than measured against nothing.
    if (!m_previous || m_previous->empty()) {
        status = UpdatePreview(scaled, *m_placement, Translation());
        if (!m_previous)
            m_previous = std::make_shared<cv::Mat>();
    } else {
        const Translation translation = m_detector.DetectTranslation(*m_previous, scaled);
        // The previous frame is kept here, so the next one is measured against the last frame
        // laid.
        if (translation == Translation())
            return 1;
        // Content that moved up by 40 (rows -40) puts the new frame 40 rows further down, hence
        // the subtraction.
        m_placement->x -= translation.GetCols();
        m_placement->y -= translation.GetRows();
        status = UpdatePreview(scaled, *m_placement, translation);
    }
    if (status == 0)
        *m_previous = scaled;
    return status;
}

int PreviewImage::UpdatePreview(cv::Mat& scaled, cv::Rect placement,
                                const Translation& translation) {
    cv::Mat& canvas = *m_canvas;
    const int H = canvas.rows;
    const int W = canvas.cols;
    const int x = placement.x;
    const int y = placement.y;
    const int w = placement.width;
    const int h = placement.height;
    cv::Range targetRows(y, y + h);
    cv::Range targetCols(x, x + w);
    if (!(y >= 0 && x >= 0 && y + h <= H && x + w <= W)) {
        int shiftDown = 0;
        int shiftRight = 0;
        std::int64_t newHeight = H;
        std::int64_t newWidth = W;
        // With y = -30 on 750 rows the canvas grows to 780, the old picture moves down by 30 and
        // the new frame starts at row 0.
        if (y < 0) {
            m_placement->y = 0;
            shiftDown = -y;
            targetRows = cv::Range(0, h);
            newHeight = std::int64_t(H) - y;
        }
        if (targetRows.end > H)
            newHeight += targetRows.end - H;
        if (x < 0) {
            m_placement->x = 0;
            shiftRight = -x;
            targetCols = cv::Range(0, w);
            newWidth = std::int64_t(W) - x;
        }
        if (targetCols.end > W)
            newWidth += targetCols.end - W;
        if (!Platform::Limits::imageSizeAllowed(newWidth, newHeight))
            return 3;
        try {
            auto grown =
                std::make_shared<cv::Mat>(static_cast<int>(newHeight), static_cast<int>(newWidth),
                                          CV_8UC4, PreviewBackground);
            canvas.copyTo((*grown)(cv::Rect(shiftRight, shiftDown, W, H)));
            // Swapped in only after the copy succeeded, so a failed enlargement keeps the old
            // canvas.
            m_canvas = grown;
        } catch (const cv::Exception&) {
            return 3;
        }
    }
    if (m_previous && !m_previous->empty())
        Utilities::CropCaptureImage(scaled, translation, cv::Rect(0, 0, w, h));
    // Growing replaces the matrix that the local reference names, so the canvas is fetched through
    // the member again.
    Utilities::BlendImages(scaled, *m_canvas, targetRows, targetCols);
    return 0;
}

cv::Mat PreviewImage::GetPreview() const {
    return m_canvas->clone();
}

cv::Mat PreviewImage::GetPreview(int maxWidth, int maxHeight) const {
    const int rows = m_canvas->rows;
    const int cols = m_canvas->cols;
    int width = cols;
    int height = rows;
    // Height is limited first, then the width that results: 1000 x 750 in a 250 x 250 box becomes
    // 333 x 250, then 250 x 187.
    if (rows > maxHeight) {
        width = static_cast<int>(maxHeight * (static_cast<double>(cols) / rows));
        height = maxHeight;
    }
    if (width > maxWidth) {
        height = static_cast<int>(maxWidth * (static_cast<double>(height) / width));
        width = maxWidth;
    }
    // A very thin canvas can round down to no pixels: 10 x 5000 in a box 250 high has width 0.
    if (width < 1 || height < 1)
        return cv::Mat();
    return ResizeImage(*m_canvas, cv::Size(width, height));
}

} // namespace ScrollingCapture
