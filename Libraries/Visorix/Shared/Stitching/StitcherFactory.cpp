/*
 * Nests the stitching objects from the inside out: a phase-correlation detector goes into a
 * Stitcher, and the border variant wraps what the plain variant returns. Callers get either one as
 * the same interface.
 */
#include "Libraries/Visorix/Shared/Stitching/StitcherFactory.h"

#include "Libraries/Visorix/Shared/Stitching/PhaseCorrelationTranslationDetector.h"
#include "Libraries/Visorix/Shared/Stitching/StaticBorderDetector.h"
#include "Libraries/Visorix/Shared/Stitching/Stitcher.h"

namespace KRVV::Stitching {

std::shared_ptr<IStitcher> StitcherFactory::CreateStitcher(TranslationOrientation orientation,
                                                           bool consistencyMode,
                                                           unsigned threadCount) {
    return std::make_shared<Stitcher>(std::make_shared<PhaseCorrelationTranslationDetector>(
        orientation, consistencyMode, threadCount));
}

std::shared_ptr<IStitcher> StitcherFactory::CreateStitcherWithStaticBorderDetector(
    TranslationOrientation orientation, bool consistencyMode, unsigned threadCount,
    unsigned differenceThreshold, unsigned neighbourMinimum) {
    // Building the inner stitcher through CreateStitcher keeps both variants alike in orientation,
    // consistency and threads; the two border settings go to the wrapper alone.
    return std::make_shared<StaticBorderDetector>(
        CreateStitcher(orientation, consistencyMode, threadCount), differenceThreshold,
        neighbourMinimum);
}

} // namespace KRVV::Stitching
