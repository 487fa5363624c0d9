/*
 * Splits a run of frames into an unchanging rim and a changing box, stitches only the box and
 * reassembles the two. The public class forwards to the implementation object, whose Stitch runs
 * three steps in a fixed order: ExtractBorders crops the store in place, the wrapped stitcher
 * works on the cropped store, and ApplyBorders pastes the saved bars around its result. The four
 * border matrices carry state from the first step to the last, which is why two stitches can't
 * share one object at the same time. Cancellation isn't an error: a step returns early and its
 * caller learns of it by asking the token again.
 */
#include "Libraries/Visorix/Shared/Stitching/StaticBorderDetector.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <stdexcept>

namespace KRVV::Stitching {

using Common::FinishState;

// The base and the implementation both take the stitcher, so `stitcher` must not be moved from in
// either initialiser.
StaticBorderDetector::StaticBorderDetector(std::shared_ptr<IStitcher> stitcher,
                                           unsigned differenceThreshold, unsigned neighbourMinimum)
    : StitcherMod(stitcher), _impl(std::make_unique<StaticBorderDetectorImpl>(
                                 stitcher, differenceThreshold, neighbourMinimum)) {}

// Defaulted here and not in the class body, since unique_ptr's deleter needs the complete
// implementation type, which the header defines only after this class.
StaticBorderDetector::~StaticBorderDetector() = default;

std::pair<cv::Mat, std::vector<Translation>> StaticBorderDetector::Stitch(
    std::shared_ptr<IImageProvider> provider, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    return _impl->Stitch(provider, colorSpace, progress, token);
}

StaticBorderDetectorImpl::StaticBorderDetectorImpl(std::shared_ptr<IStitcher> stitcher,
                                                   unsigned differenceThreshold,
                                                   unsigned neighbourMinimum)
    : _stitcher(std::move(stitcher)), _differenceThreshold(differenceThreshold),
      _neighbourMinimum(neighbourMinimum) {}

std::pair<cv::Mat, std::vector<Translation>> StaticBorderDetectorImpl::Stitch(
    std::shared_ptr<IImageProvider> provider, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    using Common::NestedProgress;
    progress->OnStart();
    ExtractBorders(provider, colorSpace, std::make_shared<NestedProgress>(progress, 1, 3), token);
    // An early return from ExtractBorders can leave the store uncropped or cropped only in part,
    // so the stitcher must not run on it.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), {}};
    }
    auto [image, translations] = _stitcher->Stitch(
        provider, colorSpace, std::make_shared<NestedProgress>(progress, 2, 3), token);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), {}};
    }
    // The translations need no correction for the borders: they are shifts between frames, and all
    // frames lost the same margins.
    ApplyBorders(image, std::make_shared<NestedProgress>(progress, 3, 3), token);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), {}};
    }
    progress->OnFinish(FinishState::Finished);
    return {image, translations};
}

void StaticBorderDetectorImpl::ExtractBorders(const std::shared_ptr<IImageProvider>& provider,
                                              Common::ColorSpace colorSpace,
                                              std::shared_ptr<Common::IProgress> progress,
                                              Common::CancellationToken token) {
    progress->OnStart();
    if (!provider || provider->Empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'imageProvider' is empty.");
    }
    const cv::Mat first = provider->At(0).clone();
    const Ranges content =
        FindContent(provider, colorSpace, first.size(),
                    std::make_shared<Common::NestedProgress>(progress, 1, 3), token);
    // A cancelled FindContent returns an empty box. Taken as real, it would make the whole first
    // frame the bottom border, so it must not reach SaveBorders.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return;
    }
    SaveBorders(first, content);
    progress->OnProgress(2, 3, 99);
    const std::uint64_t count = provider->Count();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            return;
        }
        // The clone gives the store a matrix of its own; the bare crop is a view that would keep
        // the full frame's pixels alive. Cancelling in mid-loop leaves the earlier frames cropped
        // and the later ones at full size.
        provider->Set(i, provider->At(i)(content.rows, content.cols).clone());
        progress->OnProgress(3, 3, float(i) / float(count) * 100.0f);
    }
    progress->OnFinish(FinishState::Finished);
}

StaticBorderDetectorImpl::Ranges
StaticBorderDetectorImpl::FindContent(const std::shared_ptr<IImageProvider>& provider,
                                      Common::ColorSpace colorSpace, cv::Size frameSize,
                                      std::shared_ptr<Common::IProgress> progress,
                                      Common::CancellationToken token) {
    using Common::ImageUtilities;
    progress->OnStart();
    const std::uint64_t count = provider->Count();
    // The box comes from differences between neighbours, so a single frame, which Stitcher
    // accepts, fails here.
    if (count < 2) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument(
            "'imageProvider' doesn't contain enough images to identify a content box.");
    }
    // The box starts inside out, so the first pair sets its edges and later pairs can only widen
    // it. A pair without change reports (cols - 1, rows - 1) and (0, 0), which can't move an edge
    // of a box already found.
    int top = frameSize.height, left = frameSize.width, bottom = 0, right = 0;
    cv::Mat previous =
        ImageUtilities::ChangeColorSpace(provider->At(0), colorSpace, Common::ColorSpace::Gray);
    for (std::uint64_t i = 1; i < count; ++i) {
        cv::Mat current =
            ImageUtilities::ChangeColorSpace(provider->At(i), colorSpace, Common::ColorSpace::Gray);
        cv::Mat difference;
        cv::absdiff(previous, current, difference);
        const cv::Point topLeft = FindTopAndLeftContentBoundary(difference);
        const cv::Point bottomRight = FindBottomAndRightContentBoundary(difference);
        top = std::min(top, topLeft.y);
        left = std::min(left, topLeft.x);
        // The helper returns the last changed row; adding one makes the end exclusive, so a last
        // changed row 89 gives the end 90.
        bottom = std::max(bottom, bottomRight.y + 1);
        right = std::max(right, bottomRight.x + 1);
        previous = current;
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            return {cv::Range(0, 0), cv::Range(0, 0)};
        }
        progress->OnProgress(1, 1, float(i) / float(count) * 100.0f);
    }
    // Holds when no pair showed a change: with 100 rows, top is then 99 and bottom 1.
    if (bottom <= top || right <= left) {
        progress->OnFinish(FinishState::Failed);
        throw std::runtime_error("A bad content boundary was detected.");
    }
    progress->OnFinish(FinishState::Finished);
    return {cv::Range(top, bottom), cv::Range(left, right)};
}

// Counts the differences strictly above the threshold in the 3x3 block around the pixel, the pixel
// itself included. The block is clipped at the image edge, so a corner has only 4 candidates and a
// side 6: a minimum of 5 rules out corners, and one above 9 rules out every pixel. A minimum of 0
// turns the filter off. `difference` must have a single 8-bit channel.
bool StaticBorderDetectorImpl::IsNoise(const cv::Mat& difference, int row, int column) const {
    unsigned count = 0;
    for (int y = std::max(row - 1, 0); y <= std::min(row + 1, difference.rows - 1); ++y) {
        const uchar* line = difference.ptr<uchar>(y);
        for (int x = std::max(column - 1, 0); x <= std::min(column + 1, difference.cols - 1); ++x)
            if (unsigned(line[x]) > _differenceThreshold)
                ++count;
    }
    return count < _neighbourMinimum;
}

// Tests the pixel's own value first, so the neighbourhood is counted only for candidates.
bool StaticBorderDetectorImpl::IsChange(const cv::Mat& difference, int row, int column) const {
    return unsigned(difference.ptr<uchar>(row)[column]) >= _differenceThreshold &&
           !IsNoise(difference, row, column);
}

// Scans from the top, so the first change fixes the top edge for good. With that change at row 10,
// column 40, row 11 is searched only in columns 0 to 39; a hit at 25 moves the left edge there and
// ends the row, because the loop bound follows `left`.
cv::Point StaticBorderDetectorImpl::FindTopAndLeftContentBoundary(const cv::Mat& difference) const {
    int top = difference.rows - 1;
    int left = difference.cols - 1;
    bool found = false;
    for (int row = 0; row < difference.rows; ++row) {
        // Once a change is known, a row can only improve the left edge.
        for (int col = 0; col < (found ? left : difference.cols); ++col) {
            if (!IsChange(difference, row, col))
                continue;
            if (!found) {
                found = true;
                top = std::min(top, row);
            }
            left = std::min(left, col);
        }
    }
    return {left, top};
}

// The mirror image, from the last row up and from the right inwards. In a frame 60 columns wide, a
// first change at column 30 leaves only columns 59 to 31 to search in the rows above.
cv::Point
StaticBorderDetectorImpl::FindBottomAndRightContentBoundary(const cv::Mat& difference) const {
    int bottom = 0;
    int right = 0;
    bool found = false;
    for (int row = difference.rows - 1; row >= 0; --row) {
        for (int col = difference.cols - 1; col > (found ? right : -1); --col) {
            if (!IsChange(difference, row, col))
                continue;
            if (!found) {
                found = true;
                bottom = std::max(bottom, row);
            }
            right = std::max(right, col);
        }
    }
    return {right, bottom};
}

// Top and bottom bars span the full width and own the corners, while the side bars cover only the
// content rows, so no pixel is saved twice. A frame of 100 rows by 200 columns with content rows
// 10 to 90 and columns 5 to 195 gives two bars of 10x200 and two of 80x5.
void StaticBorderDetectorImpl::SaveBorders(const cv::Mat& firstFrame, const Ranges& content) {
    // Bars left from an earlier stitch would otherwise be pasted wherever the new content touches
    // the frame's edge.
    _top.release();
    _bottom.release();
    _left.release();
    _right.release();
    const cv::Range all = cv::Range::all();
    if (content.rows.start > 0) {
        _top = firstFrame(cv::Range(0, content.rows.start), all).clone();
        if (_top.empty())
            throw std::runtime_error("Failed to save top border.");
    }
    if (content.rows.end < firstFrame.rows) {
        _bottom = firstFrame(cv::Range(content.rows.end, firstFrame.rows), all).clone();
        if (_bottom.empty())
            throw std::runtime_error("Failed to save bottom border.");
    }
    if (content.cols.start > 0) {
        _left = firstFrame(content.rows, cv::Range(0, content.cols.start)).clone();
        if (_left.empty())
            throw std::runtime_error("Failed to save left border.");
    }
    if (content.cols.end < firstFrame.cols) {
        _right = firstFrame(content.rows, cv::Range(content.cols.end, firstFrame.cols)).clone();
        if (_right.empty())
            throw std::runtime_error("Failed to save right border.");
    }
}

// With bars of 10 rows above and below and 5 columns on each side, a stitch 190 wide and 300 high
// lies at rows 10 to 310 and columns 5 to 195 of a 200x320 image.
std::pair<cv::Size, StaticBorderDetectorImpl::Ranges>
StaticBorderDetectorImpl::CalculateFinalImageSizeAndContentRanges(cv::Size stitched) const {
    const int rowsStart = _top.empty() ? 0 : _top.rows;
    const int rowsEnd = rowsStart + stitched.height;
    const int colsStart = _left.empty() ? 0 : _left.cols;
    const int colsEnd = colsStart + stitched.width;
    const cv::Size final(colsEnd + (_right.empty() ? 0 : _right.cols),
                         rowsEnd + (_bottom.empty() ? 0 : _bottom.rows));
    return {final, {cv::Range(rowsStart, rowsEnd), cv::Range(colsStart, colsEnd)}};
}

// Bars are pasted at their saved size, neither stretched nor repeated. A side bar of 80 rows
// beside a stitch of 300 covers the first 80, and the rest of that strip keeps the zero fill.
void StaticBorderDetectorImpl::AddBorders(cv::Mat& finalImage, const Ranges& content) const {
    // A bar wider than the result (a stitch narrower than the first frame) is cut at its edge.
    const auto paste = [&finalImage](const cv::Mat& border, int y, int x) {
        const int width = std::min(border.cols, finalImage.cols - x);
        const int height = std::min(border.rows, finalImage.rows - y);
        if (width > 0 && height > 0)
            border(cv::Rect(0, 0, width, height)).copyTo(finalImage(cv::Rect(x, y, width, height)));
    };
    if (!_top.empty())
        paste(_top, 0, 0);
    if (!_bottom.empty())
        paste(_bottom, content.rows.end, 0);
    if (!_left.empty())
        paste(_left, content.rows.start, 0);
    if (!_right.empty())
        paste(_right, content.rows.start, content.cols.end);
}

// Replaces `image` only in its last step, so after a cancellation or an error the caller still
// holds the stitch without borders.
void StaticBorderDetectorImpl::ApplyBorders(cv::Mat& image,
                                            std::shared_ptr<Common::IProgress> progress,
                                            Common::CancellationToken token) {
    progress->OnStart();
    if (image.empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'image' is empty.");
    }
    // The content reached all four frame edges, so the stitch is already the final image.
    if (_top.empty() && _bottom.empty() && _left.empty() && _right.empty()) {
        progress->OnFinish(FinishState::Finished);
        return;
    }
    const auto [size, content] = CalculateFinalImageSizeAndContentRanges(image.size());
    progress->OnProgress(1, 2, 100);
    cv::Mat finalImage(size, image.type(), cv::Scalar::all(0));
    // The target is a view of `finalImage` with the same size and type as `image`, so copyTo
    // writes into it and allocates nothing.
    image.copyTo(finalImage(content.rows, content.cols));
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return;
    }
    AddBorders(finalImage, content);
    progress->OnProgress(2, 2, 100);
    progress->OnFinish(FinishState::Finished);
    image = finalImage;
}

} // namespace KRVV::Stitching
