#pragma once

#include "Common/Math/XY.h"

namespace KRVVectorMath {

// Orders points by their polar angle around a centre, counter-clockwise from -pi: how the
// vertices of a polygon are put in order. (It does not compare distances.)
struct SortByDistance {
    XY centre;

    explicit SortByDistance(const XY& c) : centre(c) {}
    bool operator()(const XY& a, const XY& b) const {
        return (a - centre).Angle() < (b - centre).Angle();
    }
};

} // namespace KRVVectorMath
