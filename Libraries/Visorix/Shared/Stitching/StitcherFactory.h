#pragma once

#include "Libraries/Visorix/Shared/Stitching/IStitcher.h"

namespace KRVV::Stitching {

// Ready stitchers from a handful of settings; each object holds the next by a shared pointer
// (border detector -> stitcher -> detector). A thread count of 0 is refused with
// std::invalid_argument "'threadCount' must be 1 or greater.".
class StitcherFactory {
public:
    static std::shared_ptr<IStitcher> CreateStitcher(TranslationOrientation orientation,
                                                     bool consistencyMode, unsigned threadCount);
    static std::shared_ptr<IStitcher>
    CreateStitcherWithStaticBorderDetector(TranslationOrientation orientation, bool consistencyMode,
                                           unsigned threadCount, unsigned differenceThreshold,
                                           unsigned neighbourMinimum);
};

} // namespace KRVV::Stitching
