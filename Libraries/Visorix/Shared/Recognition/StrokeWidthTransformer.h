#pragma once

#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <memory>

namespace KRVV::Recognition {

// Gives every pixel of a gray picture the width of the pen stroke through it: from each edge
// pixel a ray follows the brightness gradient (against it for dark strokes on light ground)
// to the opposite edge, and its length is written into each pixel it crosses, the smallest
// length winning. 255 means no stroke; longer strokes saturate at 254.
class StrokeWidthTransformer {
public:
    static constexpr unsigned char NoStroke = 255;
    static constexpr unsigned char LongestStroke = 254;
    // How far apart, in radians, the start gradient and the reversed end gradient may point.
    static constexpr double OppositeTolerance = 0.523598775;

    // Empty answer for an empty picture or a cancelled run; a picture that is not 8-bit
    // single channel is refused.
    cv::Mat Transform(cv::Mat image, bool darkOnLight, std::shared_ptr<Common::IProgress> progress,
                      Common::CancellationToken token) const;
    // The ray casting over a given edge map and 16-bit gradients of one size.
    cv::Mat StrokeWidthTransform(cv::Mat edges, cv::Mat gx, cv::Mat gy, bool darkOnLight,
                                 std::shared_ptr<Common::IProgress> progress,
                                 Common::CancellationToken token) const;
};

} // namespace KRVV::Recognition
