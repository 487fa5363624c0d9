/*
 * Derives a colour tolerance from a picture's mean and colour deviation, and offers a linear range
 * mapping that the tolerance formula does not use.
 */
#include "Libraries/Visorix/Shared/SmartMove/SmartMoveTolerance.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

namespace KRVV::Common::SmartMove {

float CalculateSmartMoveToleranceScaling(float value, float fromLow, float fromHigh, float toLow,
                                         float toHigh) {
    if (fromLow == fromHigh)
        return fromLow;
    return ((value - fromLow) * (toHigh - toLow)) / (fromHigh - fromLow) + toLow;
}

float GetSmartMoveAutoTolerance(const cv::Mat* image) {
    const float m = ImageUtilities::CalculateAvgMean(image);
    const float d = ImageUtilities::CalculateColorDeviation(image);
    // A mean of 127.5 gives 3.5 here; a deviation of 51 then gives a spread of 3.8, so 13.3 is
    // returned.
    const float brightness = 3.0f * (255.0f - m) / 255.0f + 2.0f;
    const float spread = 14.0f * d / 255.0f + 1.0f;
    return spread * brightness;
}

} // namespace KRVV::Common::SmartMove
