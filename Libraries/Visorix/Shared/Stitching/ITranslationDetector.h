/*
 * Declares the interface for measuring the shift between two frames, or between the neighbours in
 * a whole store of frames. The second form yields one element fewer than there are frames: 4
 * frames give 3 translations.
 */
#pragma once

#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Common/ColorSpace.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"
#include "Libraries/Visorix/Shared/Stitching/IImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/Translation.h"

#include <memory>
#include <vector>

namespace KRVV::Stitching {

// The two methods share one name, so a class that overrides just one stays abstract and hides the
// other from calls made through its own type.
class ITranslationDetector {
public:
    virtual ~ITranslationDetector() = default;
    // The translation from image1 to image2.
    virtual Translation DetectTranslation(const cv::Mat& image1, const cv::Mat& image2,
                                          Common::ColorSpace colorSpace,
                                          std::shared_ptr<Common::IProgress> progress,
                                          Common::CancellationToken token) = 0;
    // Element i is the translation from frame i to frame i + 1.
    virtual std::vector<Translation> DetectTranslation(std::shared_ptr<IImageProvider> provider,
                                                       Common::ColorSpace colorSpace,
                                                       std::shared_ptr<Common::IProgress> progress,
                                                       Common::CancellationToken token) = 0;
};

} // namespace KRVV::Stitching
