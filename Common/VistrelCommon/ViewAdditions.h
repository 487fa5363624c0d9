#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVector>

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

} // namespace ViewAdditions
