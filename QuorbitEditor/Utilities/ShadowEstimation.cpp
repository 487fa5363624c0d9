/*
 * Estimates a shadow's reach on each axis from its offset and blur radius, through one shared
 * formula.
 */
#include "QuorbitEditor/Utilities/ShadowEstimation.h"

#include <cmath>

double ShadowEstimation::estimatedExtent(double offset, double blurRadius) {
    const double rounded = offset < 0 ? std::floor(offset) : std::ceil(offset);
    double extent = rounded * blurRadius;
    // With offset 0 and blur 0 the product is 0, and the added point makes the extent 1.
    if (blurRadius <= 1)
        extent += offset >= 0 ? 1 : -1;
    return extent;
}

double ShadowEstimation::estimatedXExtent(const Platform::Shadow& shadow) {
    return estimatedExtent(shadow.offset().x(), shadow.blurRadius());
}

double ShadowEstimation::estimatedYExtent(const Platform::Shadow& shadow) {
    return estimatedExtent(shadow.offset().y(), shadow.blurRadius());
}
