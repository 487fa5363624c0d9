#pragma once

#include <QBrush>
#include <QMetaType>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

namespace Platform {

// A vector path with the stroke attributes that travel with it: what the path builders
// make, what annotation objects archive and what the drawers stroke and fill. Coordinates
// are the model's (y-up); the path itself has no notion of orientation.
class BezierPath {
public:
    enum class LineCap { Butt = 0, Round = 1, Square = 2 };
    enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };
    enum class WindingRule { NonZero = 0, EvenOdd = 1 };

    BezierPath();
    // Takes the path's fill rule as the winding rule.
    explicit BezierPath(const QPainterPath& path);

    static BezierPath withRect(const QRectF& rect);
    static BezierPath withOvalInRect(const QRectF& rect);
    static BezierPath withRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius);

    // Construction.
    void moveTo(const QPointF& point);
    void lineTo(const QPointF& point);
    void curveTo(const QPointF& end, const QPointF& control1, const QPointF& control2);
    void closePath();
    void appendRect(const QRectF& rect);
    void appendOvalInRect(const QRectF& rect);
    // An arc of the circle around `center`, angles in degrees counter-clockwise from the
    // x axis (y-up), drawn clockwise when asked; joined to the current point by a line.
    void appendArc(const QPointF& center, qreal radius, qreal startAngle, qreal endAngle,
                   bool clockwise = false);
    void appendPath(const BezierPath& other);
    // A line from the current point towards `corner`, then an arc of `radius` tangent to
    // both the line to `corner` and the line from `corner` to `toward`. Collinear points or a
    // radius of 0 give just the line to `corner`; a path without elements starts there.
    void appendArcFromPoint(const QPointF& corner, const QPointF& toward, qreal radius);
    void removeAllPoints();

    // Empty also when the only element is a move, as a lone move draws nothing.
    bool isEmpty() const { return m_path.isEmpty(); }
    // The same outline run backwards, subpath by subpath, with the same stroke attributes.
    BezierPath reversed() const;
    QPointF currentPoint() const { return m_path.currentPosition(); }
    // The bounds of the points, control points included.
    QRectF controlPointBounds() const { return m_path.controlPointRect(); }
    // The bounds of the curve itself.
    QRectF bounds() const { return m_path.boundingRect(); }
    bool containsPoint(const QPointF& point) const;
    void transform(const QTransform& transform);
    BezierPath transformed(const QTransform& transform) const;

    // Stroke attributes. A width of 0 is the thinnest line the device can show.
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width) { m_lineWidth = width; }
    LineCap lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(LineCap cap) { m_lineCap = cap; }
    LineJoin lineJoinStyle() const { return m_lineJoin; }
    void setLineJoinStyle(LineJoin join) { m_lineJoin = join; }
    qreal miterLimit() const { return m_miterLimit; }
    void setMiterLimit(qreal limit) { m_miterLimit = limit; }
    WindingRule windingRule() const { return m_windingRule; }
    void setWindingRule(WindingRule rule);
    qreal flatness() const { return m_flatness; }
    void setFlatness(qreal flatness) { m_flatness = flatness; }
    // Dash lengths in points (not in line widths, as Qt's pens count them).
    const QVector<qreal>& lineDash() const { return m_dash; }
    qreal lineDashPhase() const { return m_dashPhase; }
    void setLineDash(const QVector<qreal>& pattern, qreal phase);
    // The pen that strokes this path as its attributes say, in the given colour: the dash
    // pattern converted to Qt's units of the line width, and no pen at all when the pattern
    // draws nothing (a width of 0 alone is the thinnest line, Qt's cosmetic pen).
    QPen strokePen(const QBrush& brush) const;

    // The Qt path, its fill rule following the winding rule.
    const QPainterPath& path() const { return m_path; }
    QPainterPath& path() { return m_path; }

    bool operator==(const BezierPath& other) const;

private:
    QPainterPath m_path;
    qreal m_lineWidth = 1.0;
    LineCap m_lineCap = LineCap::Butt;
    LineJoin m_lineJoin = LineJoin::Miter;
    qreal m_miterLimit = 10.0;
    qreal m_flatness = 0.6;
    WindingRule m_windingRule = WindingRule::NonZero;
    QVector<qreal> m_dash;
    qreal m_dashPhase = 0.0;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::BezierPath)
