/*
 * Joins overlapping frames into one picture. The detector supplies one translation per consecutive
 * pair; a first pass over them sizes the canvas and places frame 0, and a second walks the same
 * positions and pastes each moved frame through a mask. The mask keeps the earlier pixels on one
 * side of a seam through the overlap and takes the new frame on the other. Both passes must
 * accumulate translations alike, or a paste would leave the canvas.
 */
#include "Libraries/Visorix/Shared/Stitching/Stitcher.h"

#include <algorithm>
#include <stdexcept>

namespace KRVV::Stitching {

using Common::FinishState;

Stitcher::Stitcher(std::shared_ptr<ITranslationDetector> detector)
    : _detector(std::move(detector)) {}

std::pair<cv::Mat, std::vector<Translation>>
Stitcher::Stitch(std::shared_ptr<IImageProvider> provider, Common::ColorSpace colorSpace,
                 std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    progress->OnStart();
    if (!provider || provider->Empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'imageProvider' cannot be empty.");
    }
    if (provider->Count() == 1) {
        progress->OnFinish(FinishState::Finished);
        return {provider->At(0), {}};
    }
    std::vector<Translation> translations = _detector->DetectTranslation(
        provider, colorSpace, std::make_shared<Common::NestedProgress>(progress, 1, 1), token);
    // The token tells whether detection was cut short; the returned list isn't examined for that.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), {}};
    }
    const cv::Mat first = provider->At(0);
    // Detection already reports as step 1 of 1 of the caller's progress, so building runs
    // silently.
    cv::Mat canvas = BuildResultImage(provider, translations, first.size(), first.type(),
                                      std::make_shared<Common::NoProgress>(), token);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), {}};
    }
    progress->OnFinish(FinishState::Finished);
    return {canvas, translations};
}

// The extremes start at 0, the position of frame 0 itself. For frames 80 rows high, two
// translations of -30 rows put the last frame at 60 and make the canvas 140 high; a single +30
// puts it at -30, so frame 0 moves down to row 30 of a canvas 110 high.
Stitcher::Geometry
Stitcher::CalculateResultImageProperties(const std::vector<Translation>& translations,
                                         cv::Size frameSize) {
    // Frame i + 1 lies at the position of frame i less translation i.
    int y = 0, x = 0, top = 0, left = 0, bottom = 0, right = 0;
    for (const Translation& t : translations) {
        y -= t.rows;
        x -= t.cols;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return {cv::Rect(-left, -top, frameSize.width, frameSize.height),
            cv::Size(right - left + frameSize.width, bottom - top + frameSize.height)};
}

cv::Mat Stitcher::BuildResultImage(const std::shared_ptr<IImageProvider>& provider,
                                   const std::vector<Translation>& translations, cv::Size frameSize,
                                   int type, std::shared_ptr<Common::IProgress> progress,
                                   Common::CancellationToken token) {
    progress->OnStart();
    progress->OnProgress(1, 2, 0);
    const Geometry geometry = CalculateResultImageProperties(translations, frameSize);
    cv::Mat canvas(geometry.canvas, type, cv::Scalar::all(0));
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    const auto checked = [&](std::uint64_t index) {
        cv::Mat frame = provider->At(index);
        // A frame of another size or type would make the paste allocate a new matrix instead
        // of writing the canvas.
        if (frame.size() != frameSize || frame.type() != type) {
            progress->OnFinish(FinishState::Failed);
            throw std::invalid_argument(
                "All frames in 'imageProvider' must have the size and type of the first.");
        }
        return frame;
    };
    cv::Rect rect = geometry.firstFrame;
    checked(0).copyTo(canvas(rect));
    const std::size_t n = translations.size();
    for (std::size_t i = 0; i < n; ++i) {
        progress->OnProgress(2, 2, float(i) / float(n) * 100.0f);
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            return cv::Mat();
        }
        const Translation& t = translations[i];
        // The frame of such a pair is neither pasted nor checked, and `rect` stays where it is.
        if (t == Translation())
            continue;
        rect.x -= t.cols;
        rect.y -= t.rows;
        const cv::Mat frame = checked(i + 1);
        frame.copyTo(canvas(rect), CropAndGetMask(frame, t, rect));
    }
    progress->OnFinish(FinishState::Finished);
    return canvas;
}

// Chooses the seam in the frame's own coordinates. For width 100 and a shift of -20 columns the
// frame lies 20 to the right and overlaps in columns 0 to 79; the seam is column 40, so columns 0
// to 40 keep the canvas and 41 to 99 are painted. With +20 the seam is 60 and columns 60 to 99
// keep the canvas.
cv::Mat Stitcher::CropAndGetMask(const cv::Mat& frame, const Translation& translation,
                                 const cv::Rect& rect) {
    const int r = translation.rows;
    const int c = translation.cols;
    const int W = rect.width;
    const int H = rect.height;
    if (r == 0 && c <= 0) {
        const int x = (W + c) / 2;
        return ClipAndGetMask(frame, {x, 0}, {x, H - 1}, true);
    }
    if (r == 0) {
        const int x = (W - c) / 2 + c;
        return ClipAndGetMask(frame, {x, 0}, {x, H - 1}, false);
    }
    if (c == 0 && r < 0) {
        const int y = (H + r) / 2;
        return ClipAndGetMask(frame, {0, y}, {W - 1, y}, true);
    }
    if (c == 0) {
        const int y = (H - r) / 2 + r;
        return ClipAndGetMask(frame, {0, y}, {W - 1, y}, false);
    }
    // A shift on both axes overlaps in a corner rectangle, and the seam is its diagonal. For a
    // 100x80 frame moved by -20 columns and -30 rows it runs from (0, 50) to (80, 0).
    if (c < 0 && r < 0)
        return ClipAndGetMask(frame, {0, H + r}, {W + c, 0}, true);
    if (c > 0 && r < 0)
        return ClipAndGetMask(frame, {c, 0}, {W - 1, H + r}, true);
    if (c < 0)
        return ClipAndGetMask(frame, {0, r}, {W + c, H - 1}, false);
    return ClipAndGetMask(frame, {c, H - 1}, {W - 1, r}, false);
}

// Builds a mask in which 255 takes the frame's pixel and 0 keeps the canvas; the seam pixels count
// as cut. `cutTowardOrigin` clears towards lower rows or columns, otherwise towards higher ones.
cv::Mat Stitcher::ClipAndGetMask(const cv::Mat& frame, cv::Point point1, cv::Point point2,
                                 bool cutTowardOrigin) {
    cv::Mat mask(frame.rows, frame.cols, CV_8UC1, cv::Scalar(255));
    if (frame.rows == 0 || frame.cols == 0)
        return mask;
    // Handled apart because the slope below would divide by zero.
    if (point1.x == point2.x) {
        // A vertical seam: the same columns in every row.
        const int x = point1.x;
        // An empty range to begin with: a seam left of the frame, from a shift wider than it,
        // clears nothing.
        int from = 0, to = -1;
        if (cutTowardOrigin) {
            to = std::min(x, frame.cols - 1);
        } else {
            from = std::max(x, 0);
            to = frame.cols - 1;
        }
        if (to >= from)
            mask.colRange(from, to + 1).setTo(0);
        return mask;
    }
    // The line is extended past both points over the full width. From (0, 50) to (80, 0) the slope
    // is -0.625 and the offset 50, so column 40 has its seam at row 25.
    const float slope = float(point2.y - point1.y) / float(point2.x - point1.x);
    const int offset = int(float(point1.y) - float(point1.x) * slope);
    for (int i = 0; i < frame.cols; ++i) {
        const int y = int(float(i) * slope) + offset;
        int from = 0, to = -1;
        if (cutTowardOrigin) {
            // Past the end of the seam the column lies outside the overlap and is painted whole.
            if (y <= 0)
                continue;
            to = std::min(y, frame.rows - 1);
        } else {
            if (y >= frame.rows)
                continue;
            from = std::max(y, 0);
            to = frame.rows - 1;
        }
        for (int row = from; row <= to; ++row)
            mask.at<uchar>(row, i) = 0;
    }
    return mask;
}

} // namespace KRVV::Stitching
