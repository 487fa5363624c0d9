/*
 * Runs the wrapped stitcher between two border steps that a subclass supplies. The borders come
 * off the store's own frames, so the store holds the content parts afterwards.
 */
#include "Libraries/KRVScrollingCapture/Shared/BorderDetection.h"

#include "Libraries/KRVScrollingCapture/Shared/Messages.h"

namespace ScrollingCapture {

bool BorderDetection::Stitch(IImageProvider& frames, cv::Mat& result, IStitcherListener* listener,
                             int progressStart, int progressEnd, bool reportCompletion) {
    const bool bordersTaken = ExtractBorders(frames);
    // The inner call must not report completion, because the borders are still to be applied;
    // StitchingComplete is sent from here, on whichever path ends the call.
    if (!m_stitcher->Stitch(frames, result, listener, progressStart, progressEnd, false)) {
        Messages::error("Error: Failed to stitch images.");
        if (listener && reportCompletion)
            listener->StitchingComplete(false);
        return false;
    }
    if (bordersTaken && !ApplyBorders(result)) {
        Messages::error("Error: Found borders, but failed to apply them to result image.");
        bool outcome = false;
        if (listener) {
            // The listener's reply decides: true lets the stitch count as a success although the
            // borders could not be applied. Without a listener the outcome stays false.
            outcome = listener->StitchingError(IStitcherListener::BordersNotApplied, true);
            if (reportCompletion)
                listener->StitchingComplete(outcome);
        }
        return outcome;
    }
    if (listener && reportCompletion)
        listener->StitchingComplete(true);
    return true;
}

std::vector<Translation> BorderDetection::GetTranslations() const {
    return m_stitcher->GetTranslations();
}

} // namespace ScrollingCapture
