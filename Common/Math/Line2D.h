#pragma once

#include "Common/Math/XY.h"

namespace KRVVectorMath {

// A segment from p1 to p2.
struct Line2D {
    XY p1;
    XY p2;

    Line2D() = default;
    Line2D(const XY& a, const XY& b) : p1(a), p2(b) {}

    XY v() const { return p2 - p1; }
    // The whole-number rows the segment spans: from TopY up to BottomY exclusive.
    int TopY() const;
    int BottomY() const;
    // True when the two segments cross. `out` receives the crossing point of the two lines
    // even when the segments themselves do not reach it; parallel segments never cross and
    // leave p1 in `out` rather than a non-finite point.
    bool Intersect(const Line2D& other, XY& out) const;
};

} // namespace KRVVectorMath
