#pragma once

#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <memory>

namespace KRVV::Inpainting {

// Replaces the pixels under a mask; the input image and mask are never written.
class IInpainter {
public:
    virtual ~IInpainter() = default;
    // The filled image, or an empty matrix after cancellation.
    virtual cv::Mat Inpaint(cv::Mat image, cv::Mat mask,
                            std::shared_ptr<Common::IProgress> progress,
                            Common::CancellationToken token) = 0;
};

} // namespace KRVV::Inpainting
