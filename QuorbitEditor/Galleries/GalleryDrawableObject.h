#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// What a gallery asks of an object it shows that is not an annotation (an effect style): its
// thumbnail, its tooltip and whether it shows the same as another. The object is also a
// `Platform::Object`, archived under its own class name inside the item.
class GalleryDrawableObject {
public:
    virtual ~GalleryDrawableObject() = default;
    // The thumbnail, fitted into `rect` of the painter.
    virtual void drawForGalleryInRect(QPainter& painter, const QRectF& rect) const = 0;
    virtual QString tooltipForObject() const = 0;
    virtual bool isEqualToGalleryObject(const GalleryDrawableObject& other) const = 0;
};
