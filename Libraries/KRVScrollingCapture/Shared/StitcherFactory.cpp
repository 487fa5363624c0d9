/*
 * Assembles stitchers from the inside out: a phase-correlation detector goes into a basic
 * stitcher, and border detection may be wrapped around that. Both functions answer the common
 * stitcher interface, so callers need not know which one they hold.
 */
#include "Libraries/KRVScrollingCapture/Shared/StitcherFactory.h"

#include "Libraries/KRVScrollingCapture/Shared/BasicBorderDetection.h"
#include "Libraries/KRVScrollingCapture/Shared/BasicStitcher.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"

namespace ScrollingCapture {

std::shared_ptr<IStitcher> StitcherFactory::CreateBasicStitcher(ScrollOrientation orientation,
                                                                bool expectConsistent,
                                                                unsigned int threadCount) {
    return std::make_shared<BasicStitcher>(std::make_shared<PhaseCorrelationTranslationDetector>(
        orientation, expectConsistent, threadCount));
}

std::shared_ptr<IStitcher> StitcherFactory::CreateStitcherWithBasicBorderDetection(
    ScrollOrientation orientation, bool expectConsistent, unsigned int threadCount,
    unsigned int differenceThreshold, unsigned int neighbourThreshold) {
    // Building on CreateBasicStitcher keeps the inner stitcher the same with and without border
    // detection.
    return std::make_shared<BasicBorderDetection>(
        CreateBasicStitcher(orientation, expectConsistent, threadCount), differenceThreshold,
        neighbourThreshold);
}

} // namespace ScrollingCapture
