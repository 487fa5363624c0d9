#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVector>

#include <optional>

class QWidget;

// Conversions between a view's points and its backing store's pixels. They scale by the
// window's device pixel ratio alone. Main thread only.
namespace ViewAdditions {

// 1 for no view or a view not in a window.
double backingScaleFactor_SI(const QWidget* view);
QTransform toScaleTransform(const QWidget* view);
QTransform fromScaleTransform(const QWidget* view);
QPointF convertPointToBacking_SI(const QWidget* view, const QPointF& point);
QPointF convertPointFromBacking_SI(const QWidget* view, const QPointF& point);
QSizeF convertSizeToBacking_SI(const QWidget* view, const QSizeF& size);
QSizeF convertSizeFromBacking_SI(const QWidget* view, const QSizeF& size);
QRectF convertRectToBacking_SI(const QWidget* view, const QRectF& rect);
QRectF convertRectFromBacking_SI(const QWidget* view, const QRectF& rect);
QVector<QRectF> convertRectsFromBacking_SI(const QWidget* view, const QVector<QRectF>& rects);

// Marks each rectangle for redrawing; nothing for none or an empty list.
void setNeedsDisplayInRects(QWidget* view, const std::optional<QVector<QRectF>>& rects);
// The point converted from `fromView` (from the window when none), each coordinate then
// rounded in single precision to the nearest whole number, halves away from zero.
QPointF integralConvertPoint(const QWidget* view, const QPointF& point, const QWidget* fromView);
// (x, H - y - h, w, h), H being the view's height cut to a whole number.
QRectF flippedRect(double viewHeight, const QRectF& rect);
QRectF flippedRect(const QWidget* view, const QRectF& rect);
// Adds `subview` so that it fills the view on all four edges.
void addSubviewConstrainSize(QWidget* view, QWidget* subview);

} // namespace ViewAdditions
