#include "Platform/Graphics/BezierPath.h"

#include <QtMath>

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
