/*
 * Joins a sequence of frames into one picture. The detector supplies the shifts between
 * neighbouring frames, their running sum gives the canvas size and each frame's place, and the
 * frames are then blended in one after another. Frame size, type and shifts are kept in members
 * between these steps, so detection has to come before sizing and building.
 */
#include "Libraries/KRVScrollingCapture/Shared/BasicStitcher.h"

#include "Libraries/KRVScrollingCapture/Shared/Messages.h"
#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"
#include "Platform/Core/Limits.h"

#include <algorithm>
#include <cstdint>

namespace ScrollingCapture {

BasicStitcher::BasicStitcher(std::shared_ptr<ITranslationDetector> detector)
    : m_detector(std::move(detector)) {}

// Progress is reported within the given range. Without reportCompletion the listener gets no
// StitchingComplete and the outcome is only in the return value, but errors and progress are still
// reported.
bool BasicStitcher::Stitch(IImageProvider& frames, cv::Mat& result, IStitcherListener* listener,
                           int progressStart, int progressEnd, bool reportCompletion) {
    const std::size_t count = frames.Count();
    if (count == 0) {
        if (listener) {
            listener->StitchingError(IStitcherListener::NoImages, false);
            if (reportCompletion)
                listener->StitchingComplete(false);
        }
        return false;
    }
    if (count == 1) {
        // The result shares its pixels with the matrix the provider returned; nothing is copied.
        result = *frames.GetImageAt(0);
        if (!listener)
            return true;
        listener->ProgressCallback(progressEnd);
        const bool goOn = listener->ContinueStitching();
        if (!goOn)
            listener->StitchingError(IStitcherListener::Stopped, false);
        if (reportCompletion)
            listener->StitchingComplete(goOn);
        return goOn;
    }

    const std::shared_ptr<cv::Mat> first = frames.GetImageAt(0);
    m_frameSize = std::make_shared<cv::Size>(first->cols, first->rows);
    m_frameType = first->type();
    // Detection gets the first nine tenths of the range: for 0 to 100 it reports up to 90 and
    // building takes 90 to 100.
    const int split = static_cast<int>(progressStart + (progressEnd - progressStart) * 0.9);

    m_translations = m_detector->DetectTranslation(frames, listener, progressStart, split);
    // An empty list is the only sign of failure taken from the detector.
    if (m_translations.empty()) {
        Messages::error("Error: Failed to detect translations.");
        if (listener && reportCompletion)
            listener->StitchingComplete(false);
        return false;
    }
    cv::Mat canvas;
    if (BuildResultImage(frames, canvas, listener, split, progressEnd)) {
        result = canvas;
        if (listener && reportCompletion)
            listener->StitchingComplete(true);
        return true;
    }
    Messages::error("Error: Failed to build the Result image.");
    if (listener && reportCompletion)
        listener->StitchingComplete(false);
    return false;
}

bool BasicStitcher::CalcResultImage(cv::Rect& placement, cv::Size& size) {
    if (m_translations.empty()) {
        Messages::error("Error: No translations in list.");
        return false;
    }
    // Frame k + 1 lies at frame k's position minus translation k.
    std::int64_t row = 0;
    std::int64_t col = 0;
    std::int64_t minRow = 0;
    std::int64_t maxRow = 0;
    std::int64_t minCol = 0;
    std::int64_t maxCol = 0;
    // The extremes start at 0 so that the first frame counts too. With frames 100 high, row
    // translations of -40 and -30 put the later frames at rows 40 and 70, giving a height of 170.
    for (const Translation& translation : m_translations) {
        row -= translation.GetRows();
        col -= translation.GetCols();
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
    }
    const std::int64_t width = maxCol - minCol + m_frameSize->width;
    const std::int64_t height = maxRow - minRow + m_frameSize->height;
    // Out of the range of an int the size cannot be made at all; the caller's size check
    // refuses the maximum.
    const std::int64_t cap = INT32_MAX;
    size =
        cv::Size(static_cast<int>(std::min(width, cap)), static_cast<int>(std::min(height, cap)));
    // This rectangle holds the row in x and the column in y, and its users read it that way. The
    // first frame is shifted by the minimum so that the topmost frame lands on row 0: one
    // translation of 40 rows puts the second frame at -40 and the first at 40.
    placement = cv::Rect(static_cast<int>(-minRow), static_cast<int>(-minCol), m_frameSize->width,
                         m_frameSize->height);
    return true;
}

// Returns 0 on success and otherwise a StitcherErrorCodes value, which BuildResultImage passes on
// to the listener.
int BasicStitcher::SizeResultImage(cv::Mat& canvas, cv::Rect& placement) {
    cv::Size size;
    if (!CalcResultImage(placement, size))
        return IStitcherListener::NoTranslations;
    // Linux over-commits, so an allocation does not fail before the machine runs out: the size
    // is checked first.
    if (!Platform::Limits::imageSizeAllowed(size.width, size.height))
        return IStitcherListener::ResultAllocationFailed;
    try {
        canvas = cv::Mat(size.height, size.width, m_frameType, cv::Scalar::all(0));
    } catch (const cv::Exception&) {
        return IStitcherListener::ResultAllocationFailed;
    }
    return 0;
}

// The index is that of the translation, so the frame passed in is number index + 1.
void BasicStitcher::CropSourceImage(cv::Mat& frame, int index, const cv::Rect& placement) {
    Utilities::CropCaptureImage(frame, m_translations[static_cast<std::size_t>(index)], placement);
}

bool BasicStitcher::BuildResultImage(IImageProvider& frames, cv::Mat& out,
                                     IStitcherListener* listener, int progressStart,
                                     int progressEnd) {
    cv::Mat canvas;
    cv::Rect placement;
    const int code = SizeResultImage(canvas, placement);
    if (code != 0) {
        Messages::error("Error: Failed to size the resulting image.");
        if (listener)
            listener->StitchingError(static_cast<IStitcherListener::StitcherErrorCodes>(code),
                                     false);
        return false;
    }
    const std::size_t n = m_translations.size();
    // With four translations and a range of 90 to 100 the step is 2.5, so the loop reports 90, 92,
    // 95 and 97.
    const float step = static_cast<float>(progressEnd - progressStart) / static_cast<float>(n);

    const auto region = [&canvas](const cv::Rect& at) {
        return canvas(cv::Range(at.x, at.x + at.height), cv::Range(at.y, at.y + at.width));
    };
    frames.GetImageAt(0)->copyTo(region(placement));

    bool stopped = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (listener) {
            const float progress = static_cast<float>(i) * step + static_cast<float>(progressStart);
            listener->ProgressCallback(static_cast<int>(progress));
            if (!listener->ContinueStitching()) {
                stopped = true;
                break;
            }
        }
        const Translation& translation = m_translations[i];
        // Repeats the running sum of CalcResultImage, which keeps every frame inside the canvas
        // sized there. It must come before the skip below, so that no translation is left out of
        // the sum.
        placement.x -= translation.GetRows();
        placement.y -= translation.GetCols();
        const std::shared_ptr<cv::Mat> frame = frames.GetImageAt(i + 1);
        if (translation == Translation())
            continue;
        CropSourceImage(*frame, static_cast<int>(i), placement);
        Utilities::BlendImages(*frame, canvas,
                               cv::Range(placement.x, placement.x + placement.height),
                               cv::Range(placement.y, placement.y + placement.width));
    }
    // Only the branch that has a listener sets stopped, so the pointer is not null here.
    if (stopped) {
        listener->StitchingError(IStitcherListener::Stopped, false);
        return false;
    }
    out = canvas;
    if (!listener)
        return true;
    listener->ProgressCallback(progressEnd);
    // A refusal at this point also makes the build fail, and Stitch then drops the finished
    // canvas.
    return listener->ContinueStitching();
}

} // namespace ScrollingCapture
