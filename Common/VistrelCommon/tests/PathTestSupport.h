/*
 * Gives the path tests a readable view of a path: elements turns Qt's raw element list into moves,
 * lines and whole curves, and points reduces that to end points. The PrintTo overloads let
 * GoogleTest show points and rectangles in failure messages.
 */
#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QPointF>
#include <QRectF>

#include <ostream>
#include <vector>

// Must stay in the global namespace, where QPointF lives, or GoogleTest will not find it.
inline void PrintTo(const QPointF& p, std::ostream* out) {
    *out << '(' << p.x() << ", " << p.y() << ')';
}
inline void PrintTo(const QRectF& r, std::ostream* out) {
    *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace PathTestSupport {

// One drawing element of a path: a move, a line, or a curve with its two control points.
struct Element {
    enum Kind { Move, Line, Curve } kind;
    QPointF end;
    QPointF c1, c2;
};

inline std::vector<Element> elements(const Platform::BezierPath& path) {
    std::vector<Element> out;
    const QPainterPath& p = path.path();
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element& e = p.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            out.push_back({Element::Move, e, {}, {}});
        } else if (e.type == QPainterPath::LineToElement) {
            out.push_back({Element::Line, e, {}, {}});
        } else if (e.type == QPainterPath::CurveToElement) {
            // Qt stores a curve as three elements: first control point, second control point, end.
            // The current one is the first, so the end is two further on.
            out.push_back({Element::Curve, p.elementAt(i + 2), e, p.elementAt(i + 1)});
            // Steps over the two data elements already used.
            i += 2;
        }
    }
    return out;
}

// The end points of all elements, in order.
inline std::vector<QPointF> points(const Platform::BezierPath& path) {
    std::vector<QPointF> out;
    for (const Element& e : elements(path))
        out.push_back(e.end);
    return out;
}

// Compares each axis separately; a NaN coordinate is never near.
inline bool near(const QPointF& a, const QPointF& b, double tolerance = 1e-9) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

inline bool allFinite(const Platform::BezierPath& path) {
    for (int i = 0; i < path.path().elementCount(); ++i) {
        const QPainterPath::Element& e = path.path().elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

} // namespace PathTestSupport
