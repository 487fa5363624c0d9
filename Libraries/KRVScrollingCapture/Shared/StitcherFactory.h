#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IStitcher.h"
#include "Libraries/KRVScrollingCapture/Shared/ScrollOrientation.h"

#include <memory>

namespace ScrollingCapture {

class StitcherFactory {
public:
    // A basic stitcher around a phase-correlation detector of these settings.
    static std::shared_ptr<IStitcher> CreateBasicStitcher(ScrollOrientation orientation,
                                                          bool expectConsistent,
                                                          unsigned int threadCount);
    // The same, wrapped in basic border detection with the two thresholds.
    static std::shared_ptr<IStitcher> CreateStitcherWithBasicBorderDetection(
        ScrollOrientation orientation, bool expectConsistent, unsigned int threadCount,
        unsigned int differenceThreshold, unsigned int neighbourThreshold);
};

} // namespace ScrollingCapture
