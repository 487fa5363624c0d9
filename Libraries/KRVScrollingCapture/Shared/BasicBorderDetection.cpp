/*
 * Separates the unchanging surround of a scrolled view from the part that moves. ExtractBorders
 * compares consecutive frames to find the changing box, saves up to four strips around it from the
 * first frame, and replaces the stored frames by their crops. ApplyBorders later lays those strips
 * around the stitched picture. The strips are the state the two passes share, so extraction has to
 * fill them before borders can be applied.
 */
#include "Libraries/KRVScrollingCapture/Shared/BasicBorderDetection.h"

#include "Libraries/KRVScrollingCapture/Shared/Messages.h"
#include "Platform/Core/Limits.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>

namespace ScrollingCapture {

// The strips start as empty matrices rather than null pointers, so the code can read empty(), rows
// and cols without a null check. An empty strip means that side has no border and adds 0 to any
// size.
BasicBorderDetection::BasicBorderDetection(std::shared_ptr<IStitcher> wrapped,
                                           unsigned int differenceThreshold,
                                           unsigned int neighbourThreshold)
    : BorderDetection(std::move(wrapped)), m_differenceThreshold(differenceThreshold),
      m_neighbourThreshold(neighbourThreshold), m_top(std::make_shared<cv::Mat>()),
      m_bottom(std::make_shared<cv::Mat>()), m_left(std::make_shared<cv::Mat>()),
      m_right(std::make_shared<cv::Mat>()) {}

bool BasicBorderDetection::ExtractBorders(IImageProvider& frames) {
    if (frames.IsEmpty()) {
        Messages::error("Error: Empty image list when extracting common borders.");
        return false;
    }
    const cv::Mat first = frames.GetImageAt(0)->clone();
    cv::Range rows;
    cv::Range cols;
    if (!FindContent(frames, first.size(), rows, cols)) {
        Messages::output("No content box was found.");
        return false;
    }
    // A box that fills the whole frame yields no strip, which counts as failure here. Both failure
    // exits come before the loop below, so the frames are then still uncropped.
    if (!CopyBorders(first, rows, cols)) {
        Messages::output("No borders were extracted.");
        return false;
    }
    const std::size_t count = frames.Count();
    for (std::size_t i = 0; i < count; ++i) {
        // The clone gives the crop pixels of its own. A plain submatrix would share the full
        // frame's buffer and keep all of it in memory.
        cv::Mat content = (*frames.GetImageAt(i))(rows, cols).clone();
        frames.SetImageAt(i, content);
    }
    return true;
}

bool BasicBorderDetection::FindContent(IImageProvider& frames, const cv::Size& frameSize,
                                       cv::Range& rows, cv::Range& cols) {
    const std::size_t count = frames.Count();
    if (count < 2) {
        Messages::error("Error: Not enough images to identify a content box.");
        return false;
    }
    // Both ranges start inverted, so the first content pixel moves every edge. For a frame 100
    // high and 80 wide they are rows 100 to 0 and columns 80 to 0. Over the later pairs the starts
    // only fall and the ends only rise, so the box is the union of all changes.
    rows = cv::Range(frameSize.height, 0);
    cols = cv::Range(frameSize.width, 0);
    cv::Mat previous;
    cv::cvtColor(*frames.GetImageAt(0), previous, cv::COLOR_RGBA2GRAY);
    for (std::size_t i = 1; i < count; ++i) {
        cv::Mat grey;
        cv::cvtColor(*frames.GetImageAt(i), grey, cv::COLOR_RGBA2GRAY);
        cv::Mat difference;
        cv::absdiff(grey, previous, difference);
        // A pair without any change fails only while no box exists yet. Once an earlier pair has
        // set the edges, the scan reaches the known top row and succeeds without moving anything.
        if (!FindTopAndLeftContentBoundary(difference, rows, cols)) {
            Messages::error(
                "Error: Failed to find top or left content boundary for image with index " +
                std::to_string(i) + ".");
            return false;
        }
        if (!FindBottomAndRightContentBoundary(difference, rows, cols)) {
            Messages::error(
                "Error: Failed to find bottom or right content boundary for image with index " +
                std::to_string(i) + ".");
            return false;
        }
        previous = grey;
    }
    if (!(rows.start < rows.end && cols.start < cols.end)) {
        Messages::error("Error: Bad content box created.");
        return false;
    }
    return true;
}

// Scans downwards and from the left. The first content pixel fixes the top; after that a row is
// read only up to the known left edge, since only a pixel further left can widen the box. If the
// first hit is row 12, column 20, row 13 is read from column 0 to 19.
bool BasicBorderDetection::FindTopAndLeftContentBoundary(cv::Mat& difference, cv::Range& rows,
                                                         cv::Range& cols) {
    bool topKnown = false;
    for (int row = 0; row < difference.rows; ++row) {
        // From the top found by earlier pairs onwards, this pair can no longer move the top edge,
        // only the left one.
        if (!topKnown && row >= rows.start)
            topKnown = true;
        const std::uint8_t* line = difference.ptr<std::uint8_t>(row);
        for (int col = 0; col < difference.cols; ++col) {
            if (topKnown && col >= cols.start)
                break;
            if (line[col] <= m_differenceThreshold)
                continue;
            bool isContent = false;
            if (!CheckNearestNeighbors(difference, row, col, isContent)) {
                Messages::error("Error: Nearest neighbor detection failed.");
                return false;
            }
            if (!isContent)
                continue;
            if (!topKnown) {
                rows.start = row;
                topKnown = true;
            }
            if (col < cols.start)
                cols.start = col;
        }
    }
    return topKnown;
}

// Mirrors the other scan, from the last row upwards and from the right. Range ends are exclusive,
// hence the + 1: a first hit at row 89, column 69 gives ends 90 and 70, and row 88 is then read
// only down to column 70.
bool BasicBorderDetection::FindBottomAndRightContentBoundary(cv::Mat& difference, cv::Range& rows,
                                                             cv::Range& cols) {
    bool bottomKnown = false;
    for (int row = difference.rows - 1; row >= 0; --row) {
        if (!bottomKnown && row < rows.end)
            bottomKnown = true;
        const std::uint8_t* line = difference.ptr<std::uint8_t>(row);
        for (int col = difference.cols - 1; col >= 0; --col) {
            if (bottomKnown && col < cols.end)
                break;
            if (line[col] <= m_differenceThreshold)
                continue;
            bool isContent = false;
            if (!CheckNearestNeighbors(difference, row, col, isContent)) {
                Messages::error("Error: Nearest neighbor detection failed.");
                return false;
            }
            if (!isContent)
                continue;
            if (!bottomKnown) {
                rows.end = row + 1;
                bottomKnown = true;
            }
            if (col >= cols.end)
                cols.end = col + 1;
        }
    }
    return bottomKnown;
}

// Filters out lone changed pixels, such as noise, by counting the changed ones among the up to
// eight neighbours. A false return means the image is too small and aborts the extraction; the
// verdict on the pixel is in isContent.
bool BasicBorderDetection::CheckNearestNeighbors(const cv::Mat& difference, int row, int col,
                                                 bool& isContent) {
    if (difference.rows < 2 || difference.cols < 2) {
        Messages::error("Error: Image too small to remove border.");
        return false;
    }
    unsigned int changed = 0;
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = col - 1; c <= col + 1; ++c) {
            // Neighbours outside the image are skipped and count as unchanged. A corner pixel has
            // three neighbours, so with a neighbour threshold of 3 it can never be content.
            if ((r == row && c == col) || r < 0 || c < 0 || r >= difference.rows ||
                c >= difference.cols)
                continue;
            if (difference.at<std::uint8_t>(r, c) > m_differenceThreshold)
                ++changed;
        }
    }
    isContent = changed > m_neighbourThreshold;
    return true;
}

// The top and bottom strips span the full width and own the corners; the side strips cover only
// the content rows, so no strips overlap. For a frame of 100 rows by 80 columns with content in
// rows 10 to 90 and columns 5 to 75, top and bottom are 10 by 80 and the sides 80 by 5.
bool BasicBorderDetection::CopyBorders(const cv::Mat& first, const cv::Range& rows,
                                       const cv::Range& cols) {
    const int height = first.rows;
    const int width = first.cols;
    if (rows.start > 0) {
        *m_top = first(cv::Range(0, rows.start), cv::Range::all()).clone();
        if (m_top->empty()) {
            Messages::error("Error: Failed to extract top border.");
            return false;
        }
    }
    if (rows.end < height) {
        *m_bottom = first(cv::Range(rows.end, height), cv::Range::all()).clone();
        if (m_bottom->empty()) {
            Messages::error("Error: Failed to extract bottom border.");
            return false;
        }
    }
    if (cols.start > 0) {
        *m_left = first(rows, cv::Range(0, cols.start)).clone();
        if (m_left->empty()) {
            Messages::error("Error: Failed to extract left border.");
            return false;
        }
    }
    if (cols.end < width) {
        *m_right = first(rows, cv::Range(cols.end, width)).clone();
        if (m_right->empty()) {
            Messages::error("Error: Failed to extract right border.");
            return false;
        }
    }
    if (m_left->empty() && m_right->empty() && m_top->empty() && m_bottom->empty()) {
        Messages::error("Error: No border has been extracted.");
        return false;
    }
    return true;
}

// The ranges returned say where the content goes in the final picture. Each is taken after the
// leading strip is added and before the trailing one, so its end excludes the latter. Content 500
// high with strips of 10 above and below gives rows 10 to 510 and a height of 520.
void BasicBorderDetection::CalculateFinalImageSize(const cv::Size& stitched, cv::Size& final,
                                                   cv::Range& rows, cv::Range& cols) {
    final = stitched;
    rows = cv::Range(0, stitched.height);
    cols = cv::Range(0, stitched.width);
    if (!m_top->empty()) {
        final.height += m_top->rows;
        rows = cv::Range(m_top->rows, final.height);
    }
    if (!m_bottom->empty())
        final.height += m_bottom->rows;
    if (!m_left->empty()) {
        final.width += m_left->cols;
        cols = cv::Range(m_left->cols, final.width);
    }
    if (!m_right->empty())
        final.width += m_right->cols;
}

// Works on a separate canvas and assigns it to the argument only at the end, so a false return
// leaves the stitched picture as it was.
bool BasicBorderDetection::ApplyBorders(cv::Mat& stitched) {
    if (stitched.empty()) {
        Messages::error("Error: Input image is empty.");
        return false;
    }
    if (m_top->empty() && m_bottom->empty() && m_left->empty() && m_right->empty()) {
        Messages::error("Error: No border has been extracted.");
        return false;
    }
    // The bordered size is checked before it is made: an over-committing allocator would not
    // refuse it.
    const std::int64_t finalWidth = std::int64_t(stitched.cols) + m_left->cols + m_right->cols;
    // The sums are made in 64 bits so that they cannot overflow an int before the check.
    const std::int64_t finalHeight = std::int64_t(stitched.rows) + m_top->rows + m_bottom->rows;
    if (!Platform::Limits::imageSizeAllowed(finalWidth, finalHeight)) {
        Messages::error("Error: Insufficient memory to apply borders.");
        return false;
    }
    cv::Size finalSize;
    cv::Range rows;
    cv::Range cols;
    CalculateFinalImageSize(stitched.size(), finalSize, rows, cols);
    cv::Mat final;
    try {
        final = cv::Mat(finalSize, stitched.type(), cv::Scalar::all(0));
        stitched.copyTo(final(rows, cols));
    } catch (const cv::Exception&) {
        Messages::error("Error: Insufficient memory to apply borders.");
        return false;
    }
    if (!AddBorders(rows, cols, final)) {
        Messages::error("Error: Failed to apply borders.");
        return false;
    }
    stitched = final;
    return true;
}

// Strips keep the size they had in the first frame, so the stitched picture must be at least as
// large as the content box for these ranges to fit. Where it is larger, the strips are not
// stretched, and the rest of the margin keeps the canvas's zero fill.
bool BasicBorderDetection::AddBorders(const cv::Range& rows, const cv::Range& cols,
                                      cv::Mat& final) {
    if (!m_top->empty())
        m_top->copyTo(final(cv::Range(0, rows.start), cv::Range(0, m_top->cols)));
    if (!m_bottom->empty())
        m_bottom->copyTo(final(cv::Range(rows.end, final.rows), cv::Range(0, m_bottom->cols)));
    if (!m_left->empty())
        m_left->copyTo(
            final(cv::Range(rows.start, rows.start + m_left->rows), cv::Range(0, cols.start)));
    if (!m_right->empty())
        m_right->copyTo(final(cv::Range(rows.start, rows.start + m_right->rows),
                              cv::Range(cols.end, final.cols)));
    return true;
}

} // namespace ScrollingCapture
