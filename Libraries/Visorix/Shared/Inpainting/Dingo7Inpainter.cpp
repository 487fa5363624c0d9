/*
 * Fills a selection with the colour most common just outside it. Inpaint first refuses unsuitable
 * input, then builds a ring mask by growing the selection and cutting the selection back out. One
 * pass over the image counts the ring's colours, and the winner is painted into a clone, so the
 * caller's pixels stay unchanged. Refusal, cancellation and success each report a finish before
 * leaving.
 */
#include "Libraries/Visorix/Shared/Inpainting/Dingo7Inpainter.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace KRVV::Inpainting {

using Common::CancellationToken;
using Common::FinishState;
using Common::IProgress;

namespace {

// The finish is reported before the throw, so the sink still hears how the operation ended. The
// function does not return, which lets Inpaint list its checks one after another.
void Refuse(IProgress& progress, const char* message) {
    progress.OnFinish(FinishState::Failed);
    throw std::invalid_argument(message);
}

// The four channels as one key: two colours are one class only when every channel agrees
// (counting by channel sum would make red and blue one colour).
std::uint32_t Key(const cv::Scalar_<uchar>& colour) {
    // Each channel gets its own byte: (1, 2, 0, 0) becomes 1 + 2 * 256 = 513, while (2, 1, 0, 0)
    // becomes 258.
    return std::uint32_t(colour[0]) | std::uint32_t(colour[1]) << 8 |
           std::uint32_t(colour[2]) << 16 | std::uint32_t(colour[3]) << 24;
}

} // namespace

Dingo7Inpainter::Dingo7Inpainter(int searchWindowSize) : _searchWindowSize(searchWindowSize) {
    if (searchWindowSize < 1)
        throw std::invalid_argument("'searchWindowSize' must be 1 or greater.");
}

cv::Mat Dingo7Inpainter::Inpaint(cv::Mat image, cv::Mat selectionMask,
                                 std::shared_ptr<IProgress> progress, CancellationToken token) {
    progress->OnStart();
    Common::PixelProgressReporter reporter(image.rows * image.cols, 10, progress, 1, 1);
    if (selectionMask.type() != CV_8UC1)
        Refuse(*progress, "'selectionMask' must be an 8 bit single channel image.");
    if (image.empty())
        Refuse(*progress, "'image' is empty.");
    if (selectionMask.size() != image.size())
        Refuse(*progress, "'selectionMask' must be the size of 'image'.");
    if (image.depth() != CV_8U || image.channels() > 4)
        Refuse(*progress, "'image' has an unsupported number of channels.");

    cv::Mat ring;
    const cv::Mat square =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(_searchWindowSize, _searchWindowSize));
    // Pixels beyond the image edge count as unselected, so the border adds nothing to the ring.
    cv::dilate(selectionMask, ring, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
               cv::Scalar(0));
    // One selected pixel away from the edge and a window of 3 leave a ring of 8 pixels. A
    // selection covering the whole image leaves none, and the fill stays zero.
    ring.setTo(0, selectionMask);

    const int channels = image.channels();
    cv::Scalar_<uchar> fill(0, 0, 0, 0);
    int leading = 0;
    std::unordered_map<std::uint32_t, int> counts;
    for (int y = 0; y < image.rows; ++y) {
        const uchar* ringRow = ring.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) {
            if (token.Cancelled()) {
                progress->OnFinish(FinishState::Cancelled);
                return cv::Mat();
            }
            // Counted before the ring test, so progress follows the whole image and not the ring.
            reporter.PixelProcessed();
            if (ringRow[x] == 0)
                continue;
            const cv::Scalar_<uchar> colour =
                Common::ImageUtilities::UncheckedValue(image, channels, x, y);
            const int count = ++counts[Key(colour)];
            if (count > leading) {
                leading = count;
                fill = colour;
            }
        }
    }
    cv::Mat filled = image.clone();
    filled.setTo(cv::Scalar(fill[0], fill[1], fill[2], fill[3]), selectionMask);
    progress->OnFinish(FinishState::Finished);
    return filled;
}

} // namespace KRVV::Inpainting
