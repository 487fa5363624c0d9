#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"

#include <cmath>

namespace AffineTransformAdditions {

QTransform transformWithStrokeWidth(double width) {
    QTransform t;
    const float remainder = std::fmod(static_cast<float>(width), 2.0f);
    // NaN and infinite widths leave a NaN remainder, which is "not 0" as well.
    if (remainder != 0)
        t.translate(0.5, 0.5);
    return t;
}

QTransform transformWithScale(double scale) {
    return QTransform::fromScale(scale, scale);
}

} // namespace AffineTransformAdditions
