#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <cstdint>

class QPainter;

// The shape, edge and line-style builders of callouts, arrows, lines and edge effects. All
// coordinates are the model's, y up: the bottom of a rectangle is its minimum y, and nothing
// here flips. A control point is a pair of fractions of the rectangle's width and height.
namespace BezierPathAdditions {

enum LineStyle { None = -1, Solid = 0, Dashed = 1, Dotted = 2, DashDot = 3, DashDotDot = 4 };
enum PolygonStyle { PlainRect = 0, RoundedRect = 1, Oval = 2 };
enum EdgeStyle { WaveEdge = 0, SharkToothEdge = 1, TornEdge = 2 };

// Edges from the path's current point towards `target`. Sizes below 1 are taken as 1. An
// edge towards a target at infinity, or one of more than Limits::kMaxEdgeSegments segments,
// is refused: nothing is drawn and the answer is false.
bool waveToPoint(Platform::BezierPath& path, const QPointF& target, int size);
bool sharkToothToPoint(Platform::BezierPath& path, const QPointF& target, int size);
// A random jagged edge; every call draws another one. The edge stops at the last random
// point, at most one step beyond the target.
bool tornEdgeToPoint(Platform::BezierPath& path, const QPointF& target, int size);
// The same edge drawn from a given seed, so it can be repeated.
bool tornEdgeToPoint(Platform::BezierPath& path, const QPointF& target, int size,
                     std::uint32_t seed);

// Dash patterns in points from the path's current line width; unknown styles change nothing.
void setLineStyle(Platform::BezierPath& path, int style);
void setSolid(Platform::BezierPath& path);
void setDashed(Platform::BezierPath& path);
void setDotted(Platform::BezierPath& path);
void setDashDot(Platform::BezierPath& path);
void setDashDotDot(Platform::BezierPath& path);
// No line at all: pattern {0, 1} and width 0.
void setNone(Platform::BezierPath& path);

// Rotates in place by atan2(dy, dx) (single precision, counter-clockwise) about `point`.
void rotatePathByDx(Platform::BezierPath& path, float dx, float dy, const QPointF& point);
// A cubic to `c` with `a` and `b` as its first and second control points.
void remixCurveToPoint(Platform::BezierPath& path, const QPointF& a, const QPointF& b,
                       const QPointF& c);
bool hasNonZeroSize(const Platform::BezierPath& path);
// Fills with the painter's brush (non-zero winding), then strokes with its pen's colour and
// the path's own line attributes.
void fillStroke(const Platform::BezierPath& path, QPainter& painter);

Platform::BezierPath pathForPolygonStyle(int style, const QRectF& rect, float radiusX,
                                         float radiusY);
// Both come back reversed: from the last point to the first.
Platform::BezierPath bezierPathWithStraightLineFromPoints(const QVector<QPointF>& points);
Platform::BezierPath bezierPathWithSmoothedLineFromPoints(const QVector<QPointF>& points,
                                                          float curveFactor);

Platform::BezierPath bezierPathWithRoundedRect(const QRectF& rect, const QPointF& controlPoint);
Platform::BezierPath bezierPathWithArrowHeadInRect(const QRectF& rect, const QPointF& controlPoint);
Platform::BezierPath bezierPathWithArrowHeadInRect(const QRectF& rect);
Platform::BezierPath bezierPathWithArrowInRect(const QRectF& rect, const QPointF& controlPoint);
Platform::BezierPath bezierPathWithIndentedArrowInRect(const QRectF& rect,
                                                       const QPointF& controlPoint);
Platform::BezierPath bezierPathWithNarrowingArrowInRect(const QRectF& rect,
                                                        const QPointF& controlPoint);
Platform::BezierPath bezierPathWithDoubleEndedArrowInRect(const QRectF& rect,
                                                          const QPointF& controlPoint);
// The control point is not used.
Platform::BezierPath bezierPathWithCurvyArrowInRect(const QRectF& rect,
                                                    const QPointF& controlPoint);
Platform::BezierPath bezierPathWithNoteInRect(const QRectF& rect, const QPointF& controlPoint);
Platform::BezierPath bezierPathWithPowInRect(const QRectF& rect);
Platform::BezierPath bezierPathWithCloudInRect(const QRectF& rect);
Platform::BezierPath bezierPathWithBasicThoughtBubbleInRect(const QRectF& rect);
Platform::BezierPath bezierPathWithBasicSpeechBubble2InRect(const QRectF& rect);

} // namespace BezierPathAdditions
