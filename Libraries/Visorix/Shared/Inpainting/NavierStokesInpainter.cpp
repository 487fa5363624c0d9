/*
 * Checks the picture and mask, hands them to OpenCV's Navier-Stokes inpainting in one call, and
 * reports the outcome to the progress sink. The result is a new matrix, or an empty one when the
 * token turns out to be cancelled after the call.
 */
#include "Libraries/Visorix/Shared/Inpainting/NavierStokesInpainter.h"

#include <opencv2/photo.hpp>

#include <stdexcept>

namespace KRVV::Inpainting {

using Common::CancellationToken;
using Common::FinishState;
using Common::IProgress;

cv::Mat NavierStokesInpainter::Inpaint(cv::Mat image, cv::Mat selectionMask,
                                       std::shared_ptr<IProgress> progress,
                                       CancellationToken token) {
    progress->OnStart();
    progress->OnProgress(1, 1, -1);
    // Reports the failure before throwing and never returns, so each check below can rely on the
    // ones before it.
    auto refuse = [&](const char* message) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument(message);
    };
    if (selectionMask.type() != CV_8UC1)
        refuse("'selectionMask' must be an 8 bit single channel image.");
    if (image.empty())
        refuse("'image' is empty.");
    if (selectionMask.size() != image.size())
        refuse("'selectionMask' must be the size of 'image'.");
    // Checked by full type, not channel count alone: 16-bit and float pictures pass with one
    // channel only.
    const int type = image.type();
    if (type != CV_8UC1 && type != CV_8UC3 && type != CV_16UC1 && type != CV_32FC1)
        refuse("'image' has an unsupported number of channels.");

    cv::Mat result(image.size(), image.type());
    cv::inpaint(image, selectionMask, result, _inpaintRadius, cv::INPAINT_NS);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    progress->OnFinish(FinishState::Finished);
    return result;
}

} // namespace KRVV::Inpainting
