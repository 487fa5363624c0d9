#pragma once

#include "Libraries/Visorix/Shared/Inpainting/IInpainter.h"

namespace KRVV::Inpainting {

// OpenCV's Navier-Stokes inpainting behind the engine's interface: edges and colours carried
// smoothly into the hole. The OpenCV call cannot be interrupted, so a cancel is seen after it.
class NavierStokesInpainter : public IInpainter {
public:
    NavierStokesInpainter() = default;
    explicit NavierStokesInpainter(double inpaintRadius) : _inpaintRadius(inpaintRadius) {}

    double InpaintRadius() const { return _inpaintRadius; }

    // Images OpenCV fills: 8-bit of one or three channels, 16-bit unsigned or float of one.
    cv::Mat Inpaint(cv::Mat image, cv::Mat selectionMask,
                    std::shared_ptr<Common::IProgress> progress,
                    Common::CancellationToken token) override;

private:
    double _inpaintRadius = 3.0;
};

} // namespace KRVV::Inpainting
