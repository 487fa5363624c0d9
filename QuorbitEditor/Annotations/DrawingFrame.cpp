#include "QuorbitEditor/Annotations/DrawingFrame.h"

#include "Platform/Image/ImageFilters.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Device pixels an object's drawing can touch, anti-aliasing included.
QRect deviceDirtyRect(const ShapeGraphic& object, const QTransform& toDevice) {
    const QRectF dirty = object.dirtyRect();
    if (dirty.isNull())
        return QRect();
    return toDevice.mapRect(dirty).toAlignedRect().adjusted(-2, -2, 2, 2);
}

// The device pixels below it that an object reads, or nothing for one that reads none.
QRect readArea(const ShapeGraphic& object, const QTransform& toDevice, double scaleFactor) {
    if (const auto* filter = dynamic_cast<const FilterGraphic*>(&object)) {
        // A turned region reaches past its box; the dirty rectangle holds it.
        const QRect region =
            toDevice.mapRect(filter->boundingBox().united(filter->dirtyRect())).toAlignedRect();
        // A blur reads its kernel's reach around the region; pixelate cells lie inside it.
        const int radius = filter->effectiveBlurRadiusInPixels(scaleFactor);
        const int margin = filter->drawsPixelate()
                               ? radius
                               : Platform::ImageFilters::blurMargin(
                                     std::max(double(radius), double(FilterGraphic::kMinimumGaussianRadius)));
        return region.adjusted(-margin - 2, -margin - 2, margin + 2, margin + 2);
    }
    if (const auto* magnifier = dynamic_cast<const MagnifyGraphic*>(&object)) {
        // It shows the part of what lies below that its scale maps into its box, about the
        // centre; a scale below 100 % reads beyond the box.
        const QRectF box = magnifier->boundingBox();
        const double m = double(magnifier->magnifyScale()) / 100.0;
        const double spread = m > 0 && std::isfinite(m) ? std::max(1.0, 1.0 / m) : 1.0;
        const QRectF read(box.center().x() - box.width() * spread / 2,
                          box.center().y() - box.height() * spread / 2, box.width() * spread,
                          box.height() * spread);
        return toDevice.mapRect(read.united(box).united(magnifier->dirtyRect()))
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2);
    }
    return QRect();
}

} // namespace

void DrawingFrame::runOnPool(const std::function<void()>& frame) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        frame();
        return;
    }
    QSemaphore done;
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        frame();
        done.release();
    });
    done.acquire();
}

QRect DrawingFrame::areaToDraw(const Objects& objects, const QRect& area,
                               const QTransform& toDevice, double scaleFactor) {
    QRect grown = area;
    // From the top down: an object read by one above must itself come out right where it is
    // read, so what a reader below it reads joins the area too.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        if (!*it)
            continue;
        const QRect read = readArea(**it, toDevice, scaleFactor);
        if (!read.isEmpty() && deviceDirtyRect(**it, toDevice).intersects(grown))
            grown |= read;
    }
    return grown;
}

void DrawingFrame::drawObjects(DrawingContext& context, const Objects& objects,
                               const QVariantMap& contextInfo) {
    const QRect redraw = context.redrawArea();
    const bool whole = redraw.contains(context.image().rect());
    const QTransform toDevice = context.painter().worldTransform();
    // A snapshot: an object that changes the list while drawing does not upset the walk.
    const Objects snapshot = objects;
    for (const auto& object : snapshot) {
        if (!object)
            continue;
        if (!whole) {
            const QRect dirty = deviceDirtyRect(*object, toDevice);
            if (!dirty.isNull() && !dirty.intersects(redraw))
                continue;
        }
        context.saveGState();
        object->drawWithContextInfo(contextInfo);
        context.restoreGState();
    }
}
