#pragma once

#include <QList>
#include <QRect>
#include <QTransform>
#include <QVariantMap>

#include "QuorbitEditor/Annotations/DrawingContext.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class ShapeGraphic;

// The pictures of a canvas's objects between frames (DrawingContext::Picture): what each
// object put down, at the frame's scale and transform, kept until the object reports a
// change (Platform::keyChangeCount: any key a key-value observer would hear of) or its geometry,
// the scale or the canvas changes.
// Objects that read the pixels below them, or draw straight on the image, are drawn live.
// Memory is bounded; the pictures of objects farthest from the area being drawn go first.
// Used by one frame at a time, on the thread the frame runs on.
class PictureCache {
public:
    static constexpr qint64 kDefaultMaxBytes = qint64(256) << 20;
    explicit PictureCache(qint64 maxBytes = kDefaultMaxBytes) : m_maxBytes(maxBytes) {}

    // Makes the missing or stale pictures of the objects a frame is about to draw, side by
    // side on the global pool's free threads.
    void prepare(const DrawingContext& context, const QList<std::shared_ptr<ShapeGraphic>>& objects,
                 const QVariantMap& contextInfo);
    // The object's picture, made first when missing or stale; none for an object drawn live.
    // Valid until the next call for the same object or the next trim.
    const DrawingContext::Picture* picture(const DrawingContext& context,
                                           const std::shared_ptr<ShapeGraphic>& object,
                                           const QVariantMap& contextInfo);
    // Drops pictures beyond the bound, farthest from `area` (device pixels) first, and those
    // of objects that no longer exist.
    void trim(const QRect& area);
    void clear() {
        m_entries.clear();
        m_bytes = 0;
    }
    // The device rectangle an object's current picture covers, when there is one.
    std::optional<QRect> knownDeviceRect(const DrawingContext& context,
                                         const ShapeGraphic& object) const;
    qint64 bytes() const { return m_bytes; }
    int pictureCount() const;

private:
    struct Entry {
        std::weak_ptr<ShapeGraphic> object;
        // The object's change count the picture was made at.
        quint64 changes = 0;
        // What the picture was made for.
        QList<QPointF> points;
        float rotation = 0;
        QRectF dirtyRect;
        QTransform transform;
        QRect canvasBounds;
        bool beingEdited = false;
        bool beingMoved = false;
        // None when the object is drawn live.
        std::optional<DrawingContext::Picture> picture;
        bool live = false;
        // Made for the current geometry but not recorded yet.
        bool pending = false;
        QRect device;
    };
    // The object's entry, made anew (pending) when missing or stale.
    Entry& freshEntry(const DrawingContext& context, const std::shared_ptr<ShapeGraphic>& object);
    static void record(const DrawingContext& context, Entry& entry, const QVariantMap& contextInfo);
    bool isCurrent(const Entry& entry, const ShapeGraphic& object,
                   const DrawingContext& context) const;
    std::unordered_map<const ShapeGraphic*, Entry> m_entries;
    qint64 m_bytes = 0;
    qint64 m_maxBytes;
};

// One frame of a canvas: its objects drawn in stacking order into a DrawingContext.
//
// Threads: the thread that owns the document hands the whole frame to runOnPool and waits,
// so nothing edits the objects while they draw and no lock guards them. A frame runs on a
// thread of the global pool because Qt's raster engine splits large fills across that pool
// unless the painting thread is one of its own. Nothing a frame calls may wait on the main
// thread, and long background jobs run on queues of their own, never on the global pool, so a
// frame is never starved of its threads.
class DrawingFrame {
public:
    using Objects = QList<std::shared_ptr<ShapeGraphic>>;

    // Runs `frame` as one task on the global thread pool, on a thread reserved for it so it
    // never queues behind other work, and returns when it has run. Run in place when called
    // on a thread of the pool already. The context must be made (and made current) inside.
    static void runOnPool(const std::function<void()>& frame);

    // The device pixels to redraw so that `area` comes out as in a whole redraw: grown by what
    // the objects that read the pixels below them (blur and pixelate regions, magnifiers) read
    // when they reach into it. `toDevice` maps model points to the context's device pixels.
    static QRect areaToDraw(const Objects& objects, const QRect& area, const QTransform& toDevice,
                            double scaleFactor);

    // Draws, back to front, every object whose dirty rectangle reaches into the context's
    // redraw area (all of them when it covers the image). The caller has set the redraw area,
    // grown by areaToDraw, and drawn what lies below the objects there.
    // With a cache, objects are put down from their pictures (PictureCache).
    static void drawObjects(DrawingContext& context, const Objects& objects,
                            const QVariantMap& contextInfo, PictureCache* cache = nullptr);
};
