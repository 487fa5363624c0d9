/*
 * Turns a gray picture into a map of stroke widths by finding edges, taking horizontal and
 * vertical gradients, and casting a ray from each edge pixel that has a gradient. Transform
 * prepares the edge map and gradients and hands them to StrokeWidthTransform, which walks the rays
 * and writes their lengths. A ray counts only if the edge it reaches faces back towards its start.
 * Both methods keep their working data in locals, poll the token, and close the progress they
 * started on each return path.
 */
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthTransformer.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace KRVV::Recognition {

using Common::CancellationToken;
using Common::FinishState;
using Common::IProgress;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The angle between two directions, taken round the circle: +pi and -pi are one direction.
double AngleBetween(double a, double b) {
    double d = std::fmod(std::fabs(a - b), kTwoPi);
    // Two atan2 angles can differ by up to a full turn, so a gap above pi is replaced by the
    // shorter way round: 3.1 and -3.1 differ by 6.2, which becomes about 0.08.
    if (d > kTwoPi / 2)
        d = kTwoPi - d;
    return d;
}

} // namespace

cv::Mat StrokeWidthTransformer::Transform(cv::Mat image, bool darkOnLight,
                                          std::shared_ptr<IProgress> progress,
                                          CancellationToken token) const {
    progress->OnStart();
    if (image.empty() || image.total() == 0) {
        progress->OnFinish(FinishState::Finished);
        return cv::Mat();
    }
    if (image.type() != CV_8UC1) {
        // The failure is reported before the throw, so a listener told of the start also hears of
        // an end.
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'grayImage' must be an 8 bit single channel image.");
    }
    const cv::Mat edges = Common::ImageUtilities::Edges(image, 1);
    progress->OnProgress(1, 2, 33);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    cv::Mat gx, gy;
    // Signed values keep the gradient's direction, and 16 bits are wide enough: the Scharr weights
    // on one side add up to 16, so an 8-bit picture yields at most 16 * 255 = 4080 either way.
    cv::Scharr(image, gx, CV_16S, 1, 0, 1, 0, cv::BORDER_REFLECT_101);
    progress->OnProgress(1, 2, 67);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    cv::Scharr(image, gy, CV_16S, 0, 1, 1, 0, cv::BORDER_REFLECT_101);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    cv::Mat widths =
        StrokeWidthTransform(edges, gx, gy, darkOnLight,
                             std::make_shared<Common::NestedProgress>(progress, 2, 2), token);
    // A cancelled ray pass comes back as an empty matrix, so the token is read again before the
    // result is reported as finished.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    progress->OnFinish(FinishState::Finished);
    return widths;
}

cv::Mat StrokeWidthTransformer::StrokeWidthTransform(cv::Mat edges, cv::Mat gx, cv::Mat gy,
                                                     bool darkOnLight,
                                                     std::shared_ptr<IProgress> progress,
                                                     CancellationToken token) const {
    progress->OnStart();
    const int rows = edges.rows, cols = edges.cols;
    Common::PixelProgressReporter reporter(rows * cols, 200, progress, 1, 1);
    // Starting at 255 lets the first accepted ray through a pixel win, since widths stop at 254.
    cv::Mat widths(rows, cols, CV_8UC1, cv::Scalar(NoStroke));
    std::vector<cv::Point> ray;
    for (int y = 0; y < rows; ++y) {
        const uchar* edgeRow = edges.ptr<uchar>(y);
        const short* gxRow = gx.ptr<short>(y);
        const short* gyRow = gy.ptr<short>(y);
        for (int x = 0; x < cols; ++x) {
            // Without a gradient there is no direction to walk, and the division by the sum below
            // would be by zero.
            if (edgeRow[x] == 0 || (gxRow[x] == 0 && gyRow[x] == 0))
                continue;
            const double gradX = gxRow[x], gradY = gyRow[x];
            const double angle = std::atan2(gradY, gradX);
            const double sum = std::fabs(gradX) + std::fabs(gradY);
            // The two steps add up to one in absolute value, so a gradient of (300, 100) moves
            // 0.75 across and 0.25 down, and no step skips a pixel along either axis. The gradient
            // points to the brighter side, hence the reversal for dark strokes.
            double dx = gradX / sum, dy = gradY / sum;
            if (darkOnLight)
                dx = -dx, dy = -dy;
            ray.assign(1, cv::Point(x, y));
            double px = x, py = y;
            for (;;) {
                px += dx, py += dy;
                const cv::Point p(static_cast<int>(px), static_cast<int>(py));
                // A small step can land in the same pixel again: from x = 10 a step of 0.75
                // truncates back to 10. Without this test the starting edge pixel would at once be
                // taken for the far edge.
                if (p == ray.back())
                    continue;
                if (p.x < 0 || p.y < 0 || p.x >= cols || p.y >= rows) {
                    // An empty ray fails the size test below, so a ray that leaves the picture
                    // writes nothing.
                    ray.clear();
                    break;
                }
                if (edges.at<uchar>(p) != 0) {
                    ray.push_back(p);
                    break;
                }
                ray.push_back(p);
            }
            if (ray.size() > 1) {
                // The ray ends at an edge pixel; it crosses a stroke when some edge pixel
                // around that end faces back along the ray.
                const cv::Point q = ray.back();
                bool opposite = false;
                for (int ny = q.y - 1; ny <= q.y + 1 && !opposite; ++ny) {
                    if (ny < 0 || ny >= rows)
                        continue;
                    for (int nx = q.x - 1; nx <= q.x + 1; ++nx) {
                        if (nx < 0 || nx >= cols || edges.at<uchar>(ny, nx) == 0)
                            continue;
                        // Across a stroke the far gradient points the opposite way, so negating it
                        // brings back roughly the starting angle. A start of (400, 0) and an end
                        // of (-380, 20) give 0 and about -0.05, well inside the tolerance.
                        const double angleN = std::atan2(-double(gy.at<short>(ny, nx)),
                                                         -double(gx.at<short>(ny, nx)));
                        if (AngleBetween(angle, angleN) <= OppositeTolerance) {
                            opposite = true;
                            break;
                        }
                    }
                }
                if (opposite) {
                    const double ddx = q.x - x, ddy = q.y - y;
                    // The width is the straight distance between the two end pixels with its
                    // fraction dropped: (10, 5) to (13, 9) gives 5, and a diagonal neighbour at
                    // 1.41 gives 1.
                    const double length = std::sqrt(ddx * ddx + ddy * ddy);
                    // A stroke too wide for a byte is as wide as a byte can say, not its low
                    // bits: a wrapped 256 would read as the thinnest stroke of all.
                    const uchar width =
                        length >= double(LongestStroke) ? LongestStroke : uchar(int(length));
                    // Rays of different lengths can cross one pixel. Keeping the smaller makes the
                    // result independent of the scan order: 7 then 4, or 4 then 7, both leave 4.
                    for (const cv::Point& point : ray) {
                        uchar& value = widths.at<uchar>(point);
                        if (width < value)
                            value = width;
                    }
                }
            }
            if (token.Cancelled()) {
                progress->OnFinish(FinishState::Cancelled);
                return cv::Mat();
            }
            reporter.PixelProcessed();
        }
    }
    progress->OnFinish(FinishState::Finished);
    return widths;
}

} // namespace KRVV::Recognition
