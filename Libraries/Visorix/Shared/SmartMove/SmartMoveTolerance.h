#pragma once

#include <opencv2/core.hpp>

namespace KRVV::Common::SmartMove {

// The value carried linearly from one range onto another, unclamped. A source range of one
// point has no slope: its low end is answered. Ends that are not numbers answer not a number.
float CalculateSmartMoveToleranceScaling(float value, float fromLow, float fromHigh, float toLow,
                                         float toHigh);

// The colour tolerance proposed for a picture: 2 for flat white up to 5 for flat black, times
// a factor growing with the colour spread (1 when flat).
float GetSmartMoveAutoTolerance(const cv::Mat* image);

} // namespace KRVV::Common::SmartMove
