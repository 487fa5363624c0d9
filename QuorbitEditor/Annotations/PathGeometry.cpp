#include "QuorbitEditor/Annotations/PathGeometry.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kSteps = 64;

struct Segment {
    bool curve = false;
    QPointF p0, c1, c2, p1;

    QPointF at(double t) const {
        if (!curve)
            return p0 + (p1 - p0) * t;
        const double u = 1 - t;
        return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p1 * (t * t * t);
    }
    double length() const {
        if (!curve)
            return std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
        double total = 0;
        QPointF last = p0;
        for (int i = 1; i <= kSteps; ++i) {
            const QPointF next = at(double(i) / kSteps);
            total += std::hypot(next.x() - last.x(), next.y() - last.y());
            last = next;
        }
        return total;
    }
    // The parameter at which `target` of arc length is reached.
    double parameterAtLength(double target) const {
        if (!curve) {
            const double l = length();
            return l > 0 ? std::clamp(target / l, 0.0, 1.0) : 0.0;
        }
        double total = 0;
        QPointF last = p0;
        for (int i = 1; i <= kSteps; ++i) {
            const QPointF next = at(double(i) / kSteps);
            const double step = std::hypot(next.x() - last.x(), next.y() - last.y());
            if (total + step >= target && step > 0)
                return (i - 1 + (target - total) / step) / kSteps;
            total += step;
            last = next;
        }
        return 1.0;
    }
    // De Casteljau split at t.
    std::pair<Segment, Segment> split(double t) const {
        if (!curve) {
            const QPointF m = at(t);
            return {Segment{false, p0, p0, m, m}, Segment{false, m, m, p1, p1}};
        }
        const QPointF a = p0 + (c1 - p0) * t, b = c1 + (c2 - c1) * t, c = c2 + (p1 - c2) * t;
        const QPointF d = a + (b - a) * t, e = b + (c - b) * t;
        const QPointF m = d + (e - d) * t;
        return {Segment{true, p0, a, d, m}, Segment{true, m, e, c, p1}};
    }
};

std::vector<Segment> segmentsOf(const Platform::BezierPath& path, QPointF* start = nullptr) {
    std::vector<Segment> out;
    const QPainterPath& p = path.path();
    QPointF current;
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.isMoveTo()) {
            current = e;
            if (start && i == 0)
                *start = current;
        } else if (e.isLineTo()) {
            out.push_back(Segment{false, current, current, e, e});
            current = e;
        } else if (e.isCurveTo() && i + 2 < p.elementCount()) {
            const QPointF c1 = e, c2 = p.elementAt(i + 1), end = p.elementAt(i + 2);
            out.push_back(Segment{true, current, c1, c2, end});
            current = end;
            i += 2;
        }
    }
    return out;
}

Platform::BezierPath pathFrom(const Platform::BezierPath& style, const std::vector<Segment>& segs) {
    Platform::BezierPath out = style;
    out.removeAllPoints();
    if (segs.empty())
        return out;
    out.moveTo(segs.front().p0);
    for (const Segment& s : segs) {
        if (s.curve)
            out.curveTo(s.p1, s.c1, s.c2);
        else
            out.lineTo(s.p1);
    }
    return out;
}

} // namespace

double PathGeometry::length(const Platform::BezierPath& path) {
    double total = 0;
    for (const Segment& s : segmentsOf(path))
        total += s.length();
    return total;
}

Platform::BezierPath PathGeometry::trimToLength(const Platform::BezierPath& path, double length) {
    std::vector<Segment> kept;
    double total = 0;
    for (const Segment& s : segmentsOf(path)) {
        const double l = s.length();
        if (total + l <= length) {
            kept.push_back(s);
            total += l;
            continue;
        }
        const double rest = length - total;
        if (rest > 0)
            kept.push_back(s.split(s.parameterAtLength(rest)).first);
        break;
    }
    return pathFrom(path, kept);
}

Platform::BezierPath PathGeometry::trimFromLength(const Platform::BezierPath& path, double length) {
    std::vector<Segment> kept;
    double total = 0;
    for (const Segment& s : segmentsOf(path)) {
        const double l = s.length();
        if (total >= length) {
            kept.push_back(s);
        } else if (total + l > length) {
            kept.push_back(s.split(s.parameterAtLength(length - total)).second);
        }
        total += l;
    }
    return pathFrom(path, kept);
}

QPointF PathGeometry::pointAtLength(const Platform::BezierPath& path, double length) {
    QPointF start;
    const std::vector<Segment> segs = segmentsOf(path, &start);
    double total = 0;
    for (const Segment& s : segs) {
        const double l = s.length();
        if (total + l >= length)
            return s.at(s.parameterAtLength(length - total));
        total += l;
    }
    return segs.empty() ? start : segs.back().p1;
}

QPointF PathGeometry::startPoint(const Platform::BezierPath& path) {
    return path.path().elementCount() > 0 ? QPointF(path.path().elementAt(0)) : QPointF();
}

QPointF PathGeometry::endPoint(const Platform::BezierPath& path) {
    const std::vector<Segment> segs = segmentsOf(path);
    return segs.empty() ? startPoint(path) : segs.back().p1;
}

int PathGeometry::segmentCount(const Platform::BezierPath& path) {
    return int(segmentsOf(path).size());
}

Platform::BezierPath PathGeometry::segment(const Platform::BezierPath& path, int index) {
    const std::vector<Segment> segs = segmentsOf(path);
    if (index < 0 || index >= int(segs.size()))
        return pathFrom(path, {});
    return pathFrom(path, {segs[size_t(index)]});
}

int PathGeometry::segmentUnderPoint(const Platform::BezierPath& path, const QPointF& point,
                                    double padding) {
    const std::vector<Segment> segs = segmentsOf(path);
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(padding, 1.0));
    for (size_t i = 0; i < segs.size(); ++i) {
        const Platform::BezierPath one = pathFrom(path, {segs[i]});
        if (stroker.createStroke(one.path()).contains(point))
            return int(i) + 1;
    }
    return 0;
}
