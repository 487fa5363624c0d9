#pragma once

#include "Platform/Core/Object.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

class GalleryDrawableObject;
class QPainter;
class ShapeGraphic;

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// One entry of a style gallery: a quick style, as the annotation object whose style it carries
// (or, for the effect styles, a drawable object of the galleries' own protocol), with the marks the
// galleries and themes keep of it and a cached 56 × 56 thumbnail. Archived wherever quick styles
// are stored (themes, older style files, favourites).
class GalleryItem : public Platform::Object {
public:
    static constexpr const char* kArchivedClassName = "GalleryItem";
    static constexpr int kThumbnailSide = 56;

    GalleryItem() = default;
    ~GalleryItem() override;
    GalleryItem(const GalleryItem&) = delete;
    GalleryItem& operator=(const GalleryItem&) = delete;
    static std::shared_ptr<GalleryItem>
    galleryItemWithGraphic(std::shared_ptr<ShapeGraphic> graphic);
    // An item of an object that is no annotation; the object must answer `GalleryDrawableObject`
    // (anything else leaves the item empty). Such an item is an effect style.
    static std::shared_ptr<GalleryItem> galleryItemWithDrawableObject(Platform::ObjectRef object);

    QString className() const override { return QString::fromLatin1(kArchivedClassName); }
    QString description() const override;

    const std::shared_ptr<ShapeGraphic>& docObject() const { return m_docObject; }
    const std::shared_ptr<ShapeGraphic>& graphic() const { return m_docObject; }
    // Wraps the object for the gallery: a text-bearing style shows the letter A, the object takes
    // the gallery's sample points, and the thumbnail is drawn again at the next request.
    void setDocObject(std::shared_ptr<ShapeGraphic> object);
    // The object of an item that holds no annotation; none otherwise.
    const Platform::ObjectRef& drawableObject() const { return m_drawableObject; }
    // The same object as the galleries draw it; kept with the object, as matching a style asks
    // it of every item.
    const GalleryDrawableObject* galleryDrawable() const { return m_drawable; }
    void setDrawableObject(Platform::ObjectRef object);

    qint64 toolType() const;
    bool isNewGalleryItem() const { return m_isNewGalleryItem; }
    void setIsNewGalleryItem(bool on) { m_isNewGalleryItem = on; }
    bool isUserCreated() const { return m_isUserCreated; }
    void setIsUserCreated(bool on) { m_isUserCreated = on; }
    bool isFavorite() const { return m_isFavorite; }
    void setIsFavorite(bool on) { m_isFavorite = on; }
    bool isEffect() const { return m_isEffect; }
    void setIsEffect(bool on) { m_isEffect = on; }
    virtual bool canBeFavorited() const { return !m_isEffect; }
    // Whether the item's context menu offers "Edit Search Terms...".
    virtual bool hasSearchTerms() const { return false; }
    // Whether the item's menu offers deletion (its object's answer for quick styles).
    virtual bool isGalleryDeletable() const;
    // Set by every change the object reports (its points, rotation and tool-modifiable style
    // keys); observable as "isDirty", for the views to draw the thumbnail and tooltip again.
    bool isDirty() const { return m_dirty; }
    void setIsDirty(bool on);
    // The theme editor's previews show no tooltip.
    bool suppressTooltip() const { return m_suppressTooltip; }
    void setSuppressTooltip(bool on) { m_suppressTooltip = on; }
    // The object's own tooltip, listing its style values; none when suppressed.
    virtual QString tooltipForDocumentObject() const;
    virtual bool isDraggableToCanvas() const;

    // The cached thumbnail, drawn by the object when it is dirty.
    virtual QImage imageRepresentation();
    // The item's cell, drawn from the painter's origin (the rectangle is not consulted): the
    // selection ring when selected, the mark of a style not yet kept with its thumbnail faded,
    // and the thumbnail inside the ring, all under a soft shadow in the panels' colour.
    virtual void drawInRect(QPainter& painter, const QRectF& rect, bool selected);
    // A cell's picture over its shadow: blur radius 1 (the mean alpha of the 3 × 3 around each
    // pixel, fewer at the edges), no offset, in `colour`; premultiplied.
    static QImage withShadow(const QImage& layer, const QColor& colour);
    // A 56 × 56 picture for a drag, drawn afresh each time; the thumbnail stays as it is.
    virtual QImage dragImageRepresentation() const;

    // Same style of the wrapped objects; the marks take no part.
    virtual bool isEqualToGalleryItem(const GalleryItem& other) const;

    // "graphic" (the annotation or the drawable object), "isNewGalleryItem", "isUserCreated",
    // "isFavorite", in that order.
    void encodeWithCoder(Platform::KeyedArchiver& coder) const;
    bool initWithCoder(Platform::KeyedUnarchiver& coder);
    static void registerArchiveClass();

protected:
    // Keeps the object as it is: no sample points, no observation (items whose object is
    // made from a file rather than a style).
    void storeGraphic(std::shared_ptr<ShapeGraphic> object) { m_docObject = std::move(object); }

private:
    void watchObject();

    std::shared_ptr<ShapeGraphic> m_docObject;
    Platform::ObjectRef m_drawableObject;
    const GalleryDrawableObject* m_drawable = nullptr;
    const GalleryDrawableObject* drawable() const { return m_drawable; }
    QImage m_image;
    bool m_dirty = true;
    bool m_isNewGalleryItem = false;
    bool m_isFavorite = false;
    bool m_isEffect = false;
    bool m_isUserCreated = false;
    bool m_suppressTooltip = false;
    // The object's changes, from the first thumbnail on.
    Platform::ObserverToken m_watch;
};

using GalleryItemRef = std::shared_ptr<GalleryItem>;
