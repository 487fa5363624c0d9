#pragma once

#include "Common/Math/Line2D.h"
#include "Common/Math/XY.h"

#include <vector>

namespace KRVVectorMath {

// An ordered list of vertices of a convex polygon. Normalised means counter-clockwise in a
// y-up frame.
class ConvexPoly {
public:
    ConvexPoly() = default;

    int NumPoints() const { return static_cast<int>(m_points.size()); }
    const XY& Pt(int i) const { return m_points[static_cast<std::size_t>(i)]; }
    XY& operator[](int i) { return m_points[static_cast<std::size_t>(i)]; }
    const XY& operator[](int i) const { return Pt(i); }
    void AddPt(const XY& p) { m_points.push_back(p); }
    ConvexPoly& operator<<(const XY& p) {
        AddPt(p);
        return *this;
    }

    // From vertex i to vertex (i + 1) mod count.
    Line2D GetLine(int i) const;
    // On the left of or on every edge; an empty polygon contains every point.
    bool Contains(const XY& p) const;
    // The mean of the vertices; (0, 0) when there are none.
    XY Average() const;
    bool IsNormalized() const;
    ConvexPoly Normalized() const;
    // The polygon common to both, its vertices ordered by angle around their mean. A vertex
    // on the other polygon's edge may appear more than once.
    ConvexPoly IntersectWith(const ConvexPoly& other) const;

private:
    double firstTurn() const;

    std::vector<XY> m_points;
};

} // namespace KRVVectorMath
