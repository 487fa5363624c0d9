#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/IStitcherListener.h"
#include "Libraries/KRVScrollingCapture/Shared/Translation.h"

#include <opencv2/core.hpp>

#include <vector>

namespace ScrollingCapture {

class ITranslationDetector {
public:
    virtual ~ITranslationDetector() = default;

    virtual Translation DetectTranslation(const cv::Mat& first, const cv::Mat& second) = 0;
    // One translation per pair of consecutive frames (index k: frames k and k + 1); empty on
    // failure or stop.
    virtual std::vector<Translation> DetectTranslation(IImageProvider& frames,
                                                       IStitcherListener* listener,
                                                       int progressStart, int progressEnd) = 0;
    virtual Translation DetectTranslationWithAlternative(const cv::Mat& first,
                                                         const cv::Mat& second,
                                                         Translation& alternative) = 0;
};

} // namespace ScrollingCapture
