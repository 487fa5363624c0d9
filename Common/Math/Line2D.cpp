#include "Common/Math/Line2D.h"

#include <algorithm>
#include <cmath>

namespace KRVVectorMath {

int Line2D::TopY() const {
    return static_cast<int>(std::min(std::ceil(p1.y), std::ceil(p2.y)));
}

int Line2D::BottomY() const {
    return static_cast<int>(std::max(std::floor(p1.y), std::floor(p2.y))) + 1;
}

bool Line2D::Intersect(const Line2D& other, XY& out) const {
    const XY d = v();
    const XY e = other.v();
    const double den = d.y * e.x - d.x * e.y;
    if (den == 0 || !std::isfinite(den)) {
        out = p1;
        return false;
    }
    const double u = ((other.p1.y - p1.y) * e.x - (other.p1.x - p1.x) * e.y) / den;
    out = p1 + d * u;
    if (!(u >= 0 && u <= 1))
        return false;
    const double t = ((other.p1.y - p1.y) * d.x - d.y * (other.p1.x - p1.x)) / den;
    return t >= 0 && t <= 1;
}

} // namespace KRVVectorMath
