#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/IStitcherListener.h"
#include "Libraries/KRVScrollingCapture/Shared/Translation.h"

#include <opencv2/core.hpp>

#include <vector>

namespace ScrollingCapture {

class IStitcher {
public:
    virtual ~IStitcher() = default;

    // Stitches every frame of the store into `result`. Progress stays within progressStart to
    // progressEnd; with reportCompletion and a listener, StitchingComplete is sent once at the
    // end. The listener may be null.
    virtual bool Stitch(IImageProvider& frames, cv::Mat& result, IStitcherListener* listener,
                        int progressStart, int progressEnd, bool reportCompletion) = 0;
    virtual std::vector<Translation> GetTranslations() const = 0;
};

} // namespace ScrollingCapture
