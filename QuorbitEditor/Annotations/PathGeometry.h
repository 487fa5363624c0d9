#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QPointF>

// Arc-length measuring and trimming of paths made of lines and cubic curves (one open
// subpath, as lines and strokes are built). Curves are measured on a fine flattening, well
// within a tenth of a point for annotation sizes.
class PathGeometry {
public:
    static double length(const Platform::BezierPath& path);
    // The part from the start up to `length` of arc length; the whole path when it is shorter.
    static Platform::BezierPath trimToLength(const Platform::BezierPath& path, double length);
    // The part after the first `length` of arc length; empty when the path is shorter.
    static Platform::BezierPath trimFromLength(const Platform::BezierPath& path, double length);
    static QPointF pointAtLength(const Platform::BezierPath& path, double length);
    static QPointF startPoint(const Platform::BezierPath& path);
    static QPointF endPoint(const Platform::BezierPath& path);
    static int segmentCount(const Platform::BezierPath& path);
    // The path of segment `index` (0-based) alone, from its start point.
    static Platform::BezierPath segment(const Platform::BezierPath& path, int index);
    // 1-based number of the first segment whose outline at `padding` width contains the
    // point; 0 for none.
    static int segmentUnderPoint(const Platform::BezierPath& path, const QPointF& point,
                                 double padding);
};
