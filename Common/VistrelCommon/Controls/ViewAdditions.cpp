/*
 * Converts geometry between a widget's logical units and device pixels, with helpers for
 * repainting, flipping and layout. The backing conversions share one scale factor, read from the
 * top-level window at each call, and do not move positions between widgets; integralConvertPoint
 * does that, without scaling. A null view is accepted throughout: the backing conversions then use
 * a factor of 1, and the helpers that change a view do nothing.
 */
#include "Common/VistrelCommon/Controls/ViewAdditions.h"

#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"

#include <QGridLayout>
#include <QWidget>

#include <QWindow>
#include <cmath>

namespace ViewAdditions {

namespace {

// Reads only the diagonal of the matrix, so it suits pure scaling, not rotation or shear.
QSizeF mapSize(const QTransform& t, const QSizeF& s) {
    return QSizeF(s.width() * t.m11(), s.height() * t.m22());
}

QRectF mapRect(const QTransform& t, const QRectF& r) {
    return QRectF(t.map(r.topLeft()), mapSize(t, r.size()));
}

} // namespace

double backingScaleFactor_SI(const QWidget* view) {
    if (!view)
        return 1;
    // windowHandle() is null until the top-level widget has a native window, so a factor read
    // before that is 1 and may differ later.
    const QWindow* window = view->window()->windowHandle();
    const double factor = window ? window->devicePixelRatio() : 1.0;
    return factor > 0 ? factor : 1.0;
}

QTransform toScaleTransform(const QWidget* view) {
    return AffineTransformAdditions::transformWithScale(backingScaleFactor_SI(view));
}

QTransform fromScaleTransform(const QWidget* view) {
    return AffineTransformAdditions::transformWithScale(1 / backingScaleFactor_SI(view));
}

QPointF convertPointToBacking_SI(const QWidget* view, const QPointF& point) {
    return toScaleTransform(view).map(point);
}

QPointF convertPointFromBacking_SI(const QWidget* view, const QPointF& point) {
    return fromScaleTransform(view).map(point);
}

QSizeF convertSizeToBacking_SI(const QWidget* view, const QSizeF& size) {
    return mapSize(toScaleTransform(view), size);
}

QSizeF convertSizeFromBacking_SI(const QWidget* view, const QSizeF& size) {
    return mapSize(fromScaleTransform(view), size);
}

QRectF convertRectToBacking_SI(const QWidget* view, const QRectF& rect) {
    return mapRect(toScaleTransform(view), rect);
}

QRectF convertRectFromBacking_SI(const QWidget* view, const QRectF& rect) {
    return mapRect(fromScaleTransform(view), rect);
}

QVector<QRectF> convertRectsFromBacking_SI(const QWidget* view, const QVector<QRectF>& rects) {
    const QTransform t = fromScaleTransform(view);
    QVector<QRectF> out;
    out.reserve(rects.size());
    for (const QRectF& r : rects)
        out << mapRect(t, r);
    return out;
}

void setNeedsDisplayInRects(QWidget* view, const std::optional<QVector<QRectF>>& rects) {
    if (!view || !rects)
        return;
    // toAlignedRect grows outwards to whole units, so no partly covered edge is missed: (1.2, 1.2,
    // 2, 2) becomes (1, 1, 3, 3).
    for (const QRectF& rect : *rects)
        view->update(rect.toAlignedRect());
}

QPointF integralConvertPoint(const QWidget* view, const QPointF& point, const QWidget* fromView) {
    QPointF converted = point;
    if (view) {
        // mapFrom needs fromView to be an ancestor of view; a null fromView means the point is in
        // window coordinates.
        if (fromView)
            converted = view->mapFrom(fromView, point);
        else
            converted = view->mapFrom(view->window(), point);
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return QPointF(std::round(float(converted.x())), std::round(float(converted.y())));
}

QRectF flippedRect(double viewHeight, const QRectF& rect) {
    // With a height of 100.7, cut to 100, a rect at y = 10 and 20 high moves to y = 70; flipping
    // it again gives 10.
    const double height = std::trunc(viewHeight);
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

QRectF flippedRect(const QWidget* view, const QRectF& rect) {
    return flippedRect(view ? view->height() : 0.0, rect);
}

void addSubviewConstrainSize(QWidget* view, QWidget* subview) {
    if (!view || !subview)
        return;
    auto* layout = qobject_cast<QGridLayout*>(view->layout());
    if (!layout) {
        layout = new QGridLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Every subview shares cell (0, 0), so several of them overlap instead of dividing the space.
    layout->addWidget(subview, 0, 0);
}

} // namespace ViewAdditions
