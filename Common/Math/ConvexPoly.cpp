/*
 * Tests points against convex polygons and intersects two of them. IntersectWith first puts both
 * in counter-clockwise order, because Contains takes the left side of each edge as the inside. It
 * then gathers the vertices of each that lie in the other and the crossings of their edges, and
 * sorts them around their mean.
 */
#include "Common/Math/ConvexPoly.h"

#include "Common/Math/SortByDistance.h"

#include <algorithm>

namespace KRVVectorMath {

Line2D ConvexPoly::GetLine(int i) const {
    return Line2D(Pt(i), Pt((i + 1) % NumPoints()));
}

bool ConvexPoly::Contains(const XY& p) const {
    for (int i = 0; i < NumPoints(); ++i) {
        const XY& a = Pt(i);
        const XY v = Pt((i + 1) % NumPoints()) - a;
        // A negative cross product means right of the edge. For the edge from (0, 0) to (2, 0),
        // the point (1, 1) gives 2 and passes, while (1, -1) gives -2 and fails.
        if (v.x * (p.y - a.y) - v.y * (p.x - a.x) < 0)
            return false;
    }
    return true;
}

XY ConvexPoly::Average() const {
    XY sum(0, 0);
    if (m_points.empty())
        return sum;
    for (const XY& p : m_points)
        sum += p;
    return sum / NumPoints();
}

// Reads vertices 0 to 2, so callers check for three points first.
double ConvexPoly::firstTurn() const {
    return (Pt(1) - Pt(0)) ^ (Pt(2) - Pt(1));
}

bool ConvexPoly::IsNormalized() const {
    return NumPoints() < 3 || firstTurn() > 0;
}

ConvexPoly ConvexPoly::Normalized() const {
    ConvexPoly copy = *this;
    if (NumPoints() >= 3 && firstTurn() < 0)
        std::reverse(copy.m_points.begin(), copy.m_points.end());
    return copy;
}

ConvexPoly ConvexPoly::IntersectWith(const ConvexPoly& other) const {
    const ConvexPoly a = Normalized();
    const ConvexPoly b = other.Normalized();
    ConvexPoly result;
    for (const XY& p : b.m_points)
        if (a.Contains(p))
            result.AddPt(p);
    for (int j = 0; j < a.NumPoints(); ++j) {
        if (b.Contains(a.Pt(j)))
            result.AddPt(a.Pt(j));
        const Line2D edge = a.GetLine(j);
        for (int k = 0; k < b.NumPoints(); ++k) {
            XY crossing;
            if (edge.Intersect(b.GetLine(k), crossing))
                result.AddPt(crossing);
        }
    }
    std::sort(result.m_points.begin(), result.m_points.end(), SortByDistance(result.Average()));
    return result;
}

} // namespace KRVVectorMath
