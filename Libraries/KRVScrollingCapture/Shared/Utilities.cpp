/*
 * Pixel operations that let overlapping preview frames meet along a cut, together with a
 * similarity measure and random names. CropCaptureImage turns a translation into a line across the
 * frame, ClipCorner clears one side of that line column by column or row by row, and BlendImages
 * then skips the cleared pixels by using alpha as its mask. The random engine is the only state
 * that changes between calls.
 */
#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"

#include "Libraries/KRVScrollingCapture/Shared/Messages.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace ScrollingCapture {

const cv::Scalar PreviewBackground(0, 0, 0, 255);

const std::string Utilities::ALPHANUMERIC_CHARSET =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The count is cut to its low 32 bits. Any value will do as a seed: the standard library replaces
// one that would hold the engine at 0.
std::minstd_rand Utilities::RANDOM_ENGINE(
    static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count()));

namespace {

const cv::Scalar kTransparent(0, 0, 0, 0);

// Several spill stores may name files at once; the shared engine is not safe for that alone.
std::mutex& engineMutex() {
    // Built on first use, which the language makes thread-safe. Anything else here that draws from
    // the engine must hold this lock too.
    static std::mutex mutex;
    return mutex;
}

} // namespace

double Utilities::CalculateSimilarity(const cv::Mat& first, const cv::Mat& second) {
    cv::Mat firstGrey;
    cv::Mat secondGrey;
    cv::cvtColor(first, firstGrey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(second, secondGrey, cv::COLOR_RGBA2GRAY);
    cv::Mat difference;
    cv::absdiff(firstGrey, secondGrey, difference);
    const double sum = cv::sum(difference)[0];
    // Multiplying by -255.0 first keeps the product in floating point. A grey difference of 51 in
    // every pixel gives -0.2 + 1 = 0.8.
    return sum / (difference.rows * (difference.cols * -255.0)) + 1;
}

std::string Utilities::GenerateRandomAlphanumericString(unsigned int length) {
    // Both ends are included, so 0 to 61 covers exactly the 62 characters of the set; the two must
    // change together.
    std::uniform_int_distribution<int> pick(0, 61);
    std::string text;
    text.reserve(length);
    std::lock_guard<std::mutex> lock(engineMutex());
    for (unsigned int i = 0; i < length; ++i)
        text.push_back(ALPHANUMERIC_CHARSET[static_cast<std::size_t>(pick(RANDOM_ENGINE))]);
    return text;
}

void Utilities::MakeRowTransparent(cv::Mat& image, const cv::Point& point, bool towardStart) {
    // The point itself is cleared as well as everything from it to the chosen edge.
    const cv::Point end(towardStart ? 0 : image.cols - 1, point.y);
    cv::line(image, point, end, kTransparent, 1, cv::LINE_4, 0);
}

void Utilities::MakeColumnTransparent(cv::Mat& image, const cv::Point& point, bool towardStart) {
    const cv::Point end(point.x, towardStart ? 0 : image.rows - 1);
    cv::line(image, point, end, kTransparent, 1, cv::LINE_4, 0);
}

void Utilities::ClipCorner(cv::Mat& image, const cv::Point& p1, const cv::Point& p2,
                           bool towardStart) {
    const auto inside = [&image](const cv::Point& p) {
        return p.x >= 0 && p.x < image.cols && p.y >= 0 && p.y < image.rows;
    };
    // A shift larger than the frame ends here: width 250 and a shift of 300 give column -25, and
    // the frame stays uncut.
    if (!inside(p1) || !inside(p2)) {
        Messages::error("Points given are out of the bounds for the given matrix");
        return;
    }
    // A vertical line has no finite slope, so it is cut row by row instead.
    if (p1.x == p2.x) {
        for (int row = 0; row < image.rows; ++row)
            MakeRowTransparent(image, cv::Point(p1.x, row), towardStart);
        return;
    }
    if (p1.y == p2.y) {
        for (int col = 0; col < image.cols; ++col)
            MakeColumnTransparent(image, cv::Point(col, p1.y), towardStart);
        return;
    }
    // Rows count downwards, so a positive slope means the line rises to the right: (0, 60) to (80,
    // 20) gives 0.5, and each step right lowers y by 0.5.
    const float slope = static_cast<float>(p1.y - p2.y) / static_cast<float>(p2.x - p1.x);
    // Both walks below step before they clear, so the starting column is done here.
    MakeColumnTransparent(image, p1, towardStart);
    const float lastRow = static_cast<float>(image.rows - 1);
    const float lastCol = static_cast<float>(image.cols - 1);
    for (const float direction : {1.0f, -1.0f}) {
        float x = static_cast<float>(p1.x);
        float y = static_cast<float>(p1.y);
        bool rowEdge = false;
        bool colEdge = false;
        // Where the line leaves through the top or bottom, y is held at that edge while the
        // remaining columns are visited. The walk ends because the slope is not 0 here, so y
        // passes an edge as surely as x does.
        while (!(rowEdge && colEdge)) {
            x += direction;
            y -= direction * slope;
            if (y > lastRow) {
                y = lastRow;
                rowEdge = true;
            } else if (y < 0) {
                y = 0;
                rowEdge = true;
            }
            if (x > lastCol) {
                x = lastCol;
                colEdge = true;
            } else if (x < 0) {
                x = 0;
                colEdge = true;
            }
            MakeColumnTransparent(image, cv::Point(static_cast<int>(x), static_cast<int>(y)),
                                  towardStart);
        }
    }
}

void Utilities::CropCaptureImage(cv::Mat& frame, const Translation& translation,
                                 const cv::Rect& placement) {
    const int w = placement.width;
    const int h = placement.height;
    const int r = std::abs(translation.GetRows());
    const int c = std::abs(translation.GetCols());
    const int rows = translation.GetRows();
    const int cols = translation.GetCols();
    cv::Point p1;
    cv::Point p2;
    bool towardStart = false;
    // With h = 150 and rows -40, the overlap is the new frame's top 110 rows, and rows 0 to 55 are
    // cleared. With rows 40 it is the bottom 110, and rows 95 to 149 are cleared. Sideways
    // movement works the same on columns.
    if (rows == 0 && cols <= 0) {
        p1 = {(w - c) / 2, 0};
        p2 = {(w - c) / 2, h - 1};
        towardStart = true;
    } else if (rows == 0) {
        p1 = {c + (w - c) / 2, 0};
        p2 = {c + (w - c) / 2, h - 1};
    } else if (rows < 0 && cols == 0) {
        p1 = {0, (h - r) / 2};
        p2 = {w - 1, (h - r) / 2};
        towardStart = true;
    } else if (cols == 0) {
        p1 = {0, r + (h - r) / 2};
        p2 = {w - 1, r + (h - r) / 2};
    } else if (rows > 0 && cols > 0) {
        p1 = {c, h - 1};
        p2 = {w - 1, r};
    } else if (rows < 0 && cols < 0) {
        p1 = {0, h - r};
        p2 = {w - c, 0};
        towardStart = true;
    } else if (rows > 0) {
        p1 = {0, r};
        p2 = {w - c, h - 1};
    } else {
        p1 = {c, 0};
        p2 = {w - 1, h - r};
        towardStart = true;
    }
    ClipCorner(frame, p1, p2, towardStart);
}

void Utilities::BlendImages(const cv::Mat& source, cv::Mat& target, const cv::Range& rows,
                            const cv::Range& cols) {
    if (rows.size() != source.rows || cols.size() != source.cols) {
        Messages::error("The Ranges provided must be the same width and heigh as the source image");
        return;
    }
    if (rows.start < 0 || cols.start < 0 || rows.end > target.rows || cols.end > target.cols) {
        Messages::error("The Ranges provided must be within the bounds of the target image");
        return;
    }
    std::vector<cv::Mat> channels;
    cv::split(source, channels);
    cv::Mat region = target(rows, cols);
    // The region already has the source's size and, for 8-bit four-channel images, its type, so
    // the copy lands in the target's own pixels. Alpha only selects pixels: partly transparent
    // ones are copied as they are, not mixed.
    source.copyTo(region, channels[3]);
}

} // namespace ScrollingCapture
