#pragma once

#include "Platform/Graphics/Shadow.h"

// How far a shadow may reach beyond an object, for the gallery previews to make room; an
// estimate, not a bound.
class ShadowEstimation {
public:
    ShadowEstimation() = delete;

    // The offset rounded away from zero times the blur radius; with a blur of 1 or less, one
    // point more in the offset's direction (2.3 with blur 4 is 12; -2.3 with 0.5 is -2.5).
    static double estimatedXExtent(const Platform::Shadow& shadow);
    static double estimatedYExtent(const Platform::Shadow& shadow);
    static double estimatedExtent(double offset, double blurRadius);
};
