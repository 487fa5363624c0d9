#pragma once

#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Common/ColorSpace.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"
#include "Libraries/Visorix/Shared/Stitching/IImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/Translation.h"

#include <memory>
#include <utility>
#include <vector>

namespace KRVV::Stitching {

class IStitcher {
public:
    virtual ~IStitcher() = default;
    // The stitched image and the translations used (element i from frame i to frame i + 1).
    virtual std::pair<cv::Mat, std::vector<Translation>>
    Stitch(std::shared_ptr<IImageProvider> provider, Common::ColorSpace colorSpace,
           std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) = 0;
};

} // namespace KRVV::Stitching
