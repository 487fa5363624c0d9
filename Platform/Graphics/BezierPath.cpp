#include "Platform/Graphics/BezierPath.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Platform {

// Qt paths fill even-odd unless told otherwise; these paths fill non-zero by default.
BezierPath::BezierPath() {
    m_path.setFillRule(Qt::WindingFill);
}

BezierPath::BezierPath(const QPainterPath& path)
    : m_path(path), m_windingRule(path.fillRule() == Qt::OddEvenFill ? WindingRule::EvenOdd
                                                                     : WindingRule::NonZero) {}

BezierPath BezierPath::withRect(const QRectF& rect) {
    BezierPath p;
    p.appendRect(rect);
    return p;
}

BezierPath BezierPath::withOvalInRect(const QRectF& rect) {
    BezierPath p;
    p.appendOvalInRect(rect);
    return p;
}

BezierPath BezierPath::withRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius) {
    BezierPath p;
    const QRectF r = rect.normalized();
    // Radii larger than half a side would fold the corners over each other.
    xRadius = std::clamp(xRadius, 0.0, r.width() / 2);
    yRadius = std::clamp(yRadius, 0.0, r.height() / 2);
    if (xRadius <= 0 || yRadius <= 0) {
        p.appendRect(r);
        return p;
    }
    p.m_path.addRoundedRect(r, xRadius, yRadius, Qt::AbsoluteSize);
    return p;
}

void BezierPath::moveTo(const QPointF& point) {
    m_path.moveTo(point);
}

void BezierPath::lineTo(const QPointF& point) {
    m_path.lineTo(point);
}

void BezierPath::curveTo(const QPointF& end, const QPointF& control1, const QPointF& control2) {
    m_path.cubicTo(control1, control2, end);
}

void BezierPath::closePath() {
    m_path.closeSubpath();
}

void BezierPath::appendRect(const QRectF& rect) {
    // Counter-clockwise in y-up coordinates, starting at the minimum corner.
    const QRectF r = rect.normalized();
    m_path.moveTo(r.left(), r.top());
    m_path.lineTo(r.right(), r.top());
    m_path.lineTo(r.right(), r.bottom());
    m_path.lineTo(r.left(), r.bottom());
    m_path.closeSubpath();
}

void BezierPath::appendOvalInRect(const QRectF& rect) {
    m_path.addEllipse(rect.normalized());
}

void BezierPath::appendArc(const QPointF& center, qreal radius, qreal startAngle, qreal endAngle,
                           bool clockwise) {
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    qreal sweep = endAngle - startAngle;
    if (clockwise) {
        while (sweep > 0)
            sweep -= 360;
    } else {
        while (sweep < 0)
            sweep += 360;
    }
    // QPainterPath measures angles clockwise in y-down space, which is counter-clockwise in
    // the model's y-up space, so the model's angles are used as they are.
    const QPointF start(center.x() + radius * qCos(qDegreesToRadians(startAngle)),
                        center.y() + radius * qSin(qDegreesToRadians(startAngle)));
    if (m_path.isEmpty())
        m_path.moveTo(start);
    else
        m_path.lineTo(start);
    m_path.arcTo(box, -startAngle, -sweep);
}

void BezierPath::appendPath(const BezierPath& other) {
    m_path.addPath(other.m_path);
}

void BezierPath::removeAllPoints() {
    m_path = QPainterPath();
    setWindingRule(m_windingRule);
}

bool BezierPath::containsPoint(const QPointF& point) const {
    return m_path.contains(point);
}

void BezierPath::transform(const QTransform& t) {
    m_path = t.map(m_path);
}

BezierPath BezierPath::transformed(const QTransform& t) const {
    BezierPath copy = *this;
    copy.transform(t);
    return copy;
}

void BezierPath::setWindingRule(WindingRule rule) {
    m_windingRule = rule;
    m_path.setFillRule(rule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
}

void BezierPath::setLineDash(const QVector<qreal>& pattern, qreal phase) {
    m_dash = pattern;
    m_dashPhase = phase;
}

bool BezierPath::operator==(const BezierPath& other) const {
    return m_path == other.m_path && m_lineWidth == other.m_lineWidth &&
           m_lineCap == other.m_lineCap && m_lineJoin == other.m_lineJoin &&
           m_miterLimit == other.m_miterLimit && m_flatness == other.m_flatness &&
           m_windingRule == other.m_windingRule && m_dash == other.m_dash &&
           m_dashPhase == other.m_dashPhase;
}

} // namespace Platform

namespace Platform {

void BezierPath::appendArcFromPoint(const QPointF& corner, const QPointF& toward, qreal radius) {
    if (m_path.elementCount() == 0)
        m_path.moveTo(corner);
    const QPointF from = m_path.currentPosition();
    const QPointF u = from - corner;
    const QPointF v = toward - corner;
    const qreal lu = std::hypot(u.x(), u.y());
    const qreal lv = std::hypot(v.x(), v.y());
    const qreal cross = u.x() * v.y() - u.y() * v.x();
    if (!(radius > 0) || lu == 0 || lv == 0 || std::abs(cross) <= 1e-12 * lu * lv) {
        m_path.lineTo(corner);
        return;
    }
    const QPointF du = u / lu, dv = v / lv;
    // Half the angle at the corner between the two lines.
    const qreal half = std::acos(std::clamp(QPointF::dotProduct(du, dv), -1.0, 1.0)) / 2;
    const qreal along = radius / std::tan(half);
    const QPointF t1 = corner + du * along;
    const QPointF t2 = corner + dv * along;
    QPointF bisector = du + dv;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(half));
    const qreal a1 = qRadiansToDegrees(std::atan2(t1.y() - centre.y(), t1.x() - centre.x()));
    const qreal a2 = qRadiansToDegrees(std::atan2(t2.y() - centre.y(), t2.x() - centre.x()));
    const qreal sweep = std::remainder(a2 - a1, 360.0);
    if (m_path.currentPosition() != t1)
        m_path.lineTo(t1);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt's angles turn the other way in the model's y-up space (see appendArc).
    m_path.arcTo(box, -a1, -sweep);
}

BezierPath BezierPath::reversed() const {
    BezierPath out = *this;
    out.m_path = QPainterPath();
    out.setWindingRule(m_windingRule);
    const int count = m_path.elementCount();
    int start = 0;
    while (start < count) {
        int end = start + 1;
        while (end < count && m_path.elementAt(end).type != QPainterPath::MoveToElement)
            ++end;
        // Elements start..end-1 are one subpath; walk them from the back.
        out.m_path.moveTo(m_path.elementAt(end - 1));
        int i = end - 1;
        while (i > start) {
            const QPainterPath::Element& e = m_path.elementAt(i);
            if (e.type == QPainterPath::CurveToDataElement && i - 2 > start - 1 &&
                m_path.elementAt(i - 2).type == QPainterPath::CurveToElement) {
                const QPointF c1 = m_path.elementAt(i - 2), c2 = m_path.elementAt(i - 1);
                out.m_path.cubicTo(c2, c1, m_path.elementAt(i - 3));
                i -= 3;
            } else {
                out.m_path.lineTo(m_path.elementAt(i - 1));
                i -= 1;
            }
        }
        start = end;
    }
    return out;
}

QPen BezierPath::strokePen(const QBrush& brush) const {
    qreal drawn = 0;
    for (int i = 0; i < m_dash.size(); i += 2)
        drawn += m_dash.at(i);
    // Dashes of no length still draw dots with round or square caps on a line with width.
    const bool dots = m_lineWidth > 0 && m_lineCap != LineCap::Butt;
    if (!m_dash.isEmpty() && !(drawn > 0) && !dots)
        return QPen(Qt::NoPen);
    QPen pen(brush, m_lineWidth, Qt::SolidLine,
             m_lineCap == LineCap::Round    ? Qt::RoundCap
             : m_lineCap == LineCap::Square ? Qt::SquareCap
                                            : Qt::FlatCap,
             m_lineJoin == LineJoin::Round   ? Qt::RoundJoin
             : m_lineJoin == LineJoin::Bevel ? Qt::BevelJoin
                                             : Qt::SvgMiterJoin);
    // Qt's SVG miter join falls back to a bevel past the same ratio of miter length to line
    // width as the model's limit (Qt's own miter join would clip the tip instead).
    pen.setMiterLimit(m_miterLimit);
    if (!m_dash.isEmpty()) {
        // A cosmetic pen (width 0) counts its pattern in device pixels, one per unit.
        const qreal unit = m_lineWidth > 0 ? m_lineWidth : 1.0;
        QVector<qreal> pattern;
        const int repeats = m_dash.size() % 2 ? 2 : 1;
        for (int r = 0; r < repeats; ++r)
            for (qreal length : m_dash)
                pattern << std::max(length, 0.0) / unit;
        pen.setDashPattern(pattern);
        pen.setDashOffset(m_dashPhase / unit);
    }
    return pen;
}

} // namespace Platform
