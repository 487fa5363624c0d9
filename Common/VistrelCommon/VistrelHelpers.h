#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// Stateless helpers both applications share. This part holds the geometry the canvas and its
// tools use; every operation may be called from any thread unless it says otherwise.
class VistrelHelpers {
public:
    VistrelHelpers() = delete;

    // Shift-drag: eight directions once the drag is more than 30 points away horizontally or
    // vertically, otherwise horizontal or vertical only; unchanged without the constraint.
    static QPointF adjustCurrentPoint(const QPointF& current, const QPointF& original,
                                      bool shiftKeyConstrain);
    // Along the nearest of eight directions; a diagonal keeps the distance from the origin.
    static QPointF constrainPointTo8Directions(const QPointF& point, const QPointF& origin);
    static QPointF constrainPointToHorizVertical(const QPointF& point, const QPointF& origin);
    // -1 ... 1 to 0.1 ... 8.
    static double zoomForInternalZoomAmount(double amount);

    static QVector<QPointF> movePoints(const QVector<QPointF>& points, const QPointF& by);
    static QVector<QRectF> scaleRects(const QVector<QRectF>& rects, double scale);
    static QRectF scaleRect(const QRectF& rect, double scale);
    static QRectF scaleRect(const QRectF& rect, double byX, double byY);
    static QSizeF scaleSize(const QSizeF& size, double scale);
    static QPointF scalePoint(const QPointF& point, double scale);
    // Each component to the nearest whole number, halves away from zero, in single precision.
    static QPointF integralPoint(const QPointF& point);
    static QSizeF integralSize(const QSizeF& size);
    // The integral origin and size, not the smallest enclosing whole rectangle.
    static QRectF integralRect(const QRectF& rect);
    // The size fitted into the rectangle, aspect kept, never enlarged, centred. A size
    // without area is not scaled, only cut to the rectangle's size.
    static QRectF constrainSize(const QSizeF& size, const QRectF& withinRect);
    static QSizeF constrainSize(const QSizeF& size, const QSizeF& withinSize);
    // y replaced by H - y - height, H the first screen's height cut to a whole number (0
    // without a screen). Main thread only.
    static QRectF flippedRect(const QRectF& rect);
    // The minimum edges inside, the maximum edges outside.
    static bool isPointInAnyRect(const QPointF& point, const QVector<QRectF>& rects);
    static QPointF midpointBetween(const QPointF& a, const QPointF& b);
    // (q - p) over their distance; (0, 0) for two equal points, which have no direction.
    static QPointF parallelUnitVectorFrom(const QPointF& p, const QPointF& q);
    // The starting outline of a new polygon shape: six points, none (empty) unless the
    // rectangle has area.
    static QVector<QPointF> polygonPointsInRect(const QRectF& rect);
    // Width and height each grown by the scale, then cut to the canvas.
    static QRectF expandRectToIncludeBottomRightPoint(const QRectF& rect,
                                                      const QRectF& scaledCanvasRect, double scale);
};
