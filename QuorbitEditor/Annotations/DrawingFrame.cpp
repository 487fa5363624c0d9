#include "QuorbitEditor/Annotations/DrawingFrame.h"

#include "Platform/Core/KeyChangeCount.h"
#include "Platform/Image/ImageFilters.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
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
        const int margin =
            filter->drawsPixelate()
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
                               const QVariantMap& contextInfo, PictureCache* cache) {
    const QRect redraw = context.redrawArea();
    const bool whole = redraw.contains(context.image().rect());
    const QTransform toDevice = context.worldTransform();
    // A snapshot: an object that changes the list while drawing does not upset the walk.
    Objects snapshot;
    for (const auto& object : objects) {
        if (!object)
            continue;
        if (!whole) {
            // The kept rectangle spares working the outline out again (a line's heads).
            const std::optional<QRect> known =
                cache ? cache->knownDeviceRect(context, *object) : std::nullopt;
            const QRect dirty = known ? *known : deviceDirtyRect(*object, toDevice);
            if (!dirty.isNull() && !dirty.intersects(redraw))
                continue;
        }
        snapshot.append(object);
    }
    if (cache)
        cache->prepare(context, snapshot, contextInfo);
    // Pictures in a row go down together, so their plain pieces are composed in one walk.
    std::vector<const DrawingContext::Picture*> pictures;
    const auto putDown = [&] {
        if (!pictures.empty())
            context.drawPictures(pictures);
        pictures.clear();
    };
    for (const auto& object : snapshot) {
        if (cache) {
            if (const DrawingContext::Picture* picture =
                    cache->picture(context, object, contextInfo)) {
                pictures.push_back(picture);
                continue;
            }
            putDown();
        }
        context.saveGState();
        object->drawWithContextInfo(contextInfo);
        context.restoreGState();
    }
    putDown();
    if (cache)
        cache->trim(redraw);
}

bool PictureCache::isCurrent(const Entry& entry, const ShapeGraphic& object,
                             const DrawingContext& context) const {
    // The dirty rectangle follows from the points, the rotation and the style, whose changes
    // are reported. Text typed into an object being edited changes none of them (a callout
    // keeps its size): that object is drawn afresh each time.
    return !object.isBeingEdited() && entry.changes == Platform::keyChangeCount(object) &&
           entry.points == object.points() && entry.rotation == object.rotation() &&
           entry.transform == context.worldTransform() &&
           entry.canvasBounds == context.canvasBounds() &&
           entry.beingEdited == object.isBeingEdited() &&
           entry.beingMoved == object.isBeingMovedOrResized();
}

namespace {
bool readsBelow(const ShapeGraphic& object) {
    return dynamic_cast<const FilterGraphic*>(&object) ||
           dynamic_cast<const MagnifyGraphic*>(&object);
}
} // namespace

PictureCache::Entry& PictureCache::freshEntry(const DrawingContext& context,
                                              const std::shared_ptr<ShapeGraphic>& object) {
    auto found = m_entries.find(object.get());
    if (found != m_entries.end()) {
        if (found->second.object.lock() == object && isCurrent(found->second, *object, context))
            return found->second;
        if (found->second.picture)
            m_bytes -= found->second.picture->bytes;
        m_entries.erase(found);
    }
    Entry entry;
    entry.object = object;
    // A change of any key the object reports makes the picture stale. One count per object
    // rather than an observer on each key: opening a large project makes thousands of these.
    entry.changes = Platform::countKeyChanges(*object);
    entry.points = object->points();
    entry.rotation = object->rotation();
    entry.dirtyRect = object->dirtyRect();
    entry.transform = context.worldTransform();
    entry.canvasBounds = context.canvasBounds();
    entry.beingEdited = object->isBeingEdited();
    entry.beingMoved = object->isBeingMovedOrResized();
    entry.device = deviceDirtyRect(*object, entry.transform);
    entry.pending = true;
    return m_entries.emplace(object.get(), std::move(entry)).first->second;
}

void PictureCache::record(const DrawingContext& context, Entry& entry,
                          const QVariantMap& contextInfo) {
    const std::shared_ptr<ShapeGraphic> object = entry.object.lock();
    if (object) {
        // Recorded apart, so that an object that turns out to draw straight on the image has
        // not drawn on the frame.
        const std::unique_ptr<DrawingContext> recorder = DrawingContext::recorderFor(context);
        DrawingContext::Scope current(*recorder);
        recorder->beginPicture();
        object->drawWithContextInfo(contextInfo);
        entry.picture = recorder->endPicture();
    }
    entry.live = !entry.picture;
    entry.pending = false;
}

void PictureCache::prepare(const DrawingContext& context, const DrawingFrame::Objects& objects,
                           const QVariantMap& contextInfo) {
    std::vector<Entry*> missing;
    for (const auto& object : objects)
        if (object && !readsBelow(*object)) {
            Entry& entry = freshEntry(context, object);
            if (entry.pending)
                missing.push_back(&entry);
        }
    // Missing pictures are made side by side on the pool's free threads; this thread takes
    // its share too, so the frame never waits on a thread that is not there.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < missing.size(); i = next++)
            record(context, *missing[i], contextInfo);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted =
        int(std::min<size_t>(missing.size() / 8, size_t(QThread::idealThreadCount())));
    QSemaphore done;
    int helpers = 0;
    for (int i = 1; i < wanted; ++i) {
        if (!pool->tryStart([&] {
                work();
                done.release();
            }))
            break;
        ++helpers;
    }
    work();
    done.acquire(helpers);
    for (Entry* entry : missing)
        if (entry->picture)
            m_bytes += entry->picture->bytes;
}

const DrawingContext::Picture* PictureCache::picture(const DrawingContext& context,
                                                     const std::shared_ptr<ShapeGraphic>& object,
                                                     const QVariantMap& contextInfo) {
    // Readers of the pixels below are drawn live, after what lies below them.
    if (readsBelow(*object))
        return nullptr;
    Entry& entry = freshEntry(context, object);
    if (entry.pending) {
        record(context, entry, contextInfo);
        if (entry.picture)
            m_bytes += entry.picture->bytes;
    }
    return entry.live ? nullptr : &*entry.picture;
}

void PictureCache::trim(const QRect& area) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.object.expired()) {
            if (it->second.picture)
                m_bytes -= it->second.picture->bytes;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    if (m_bytes <= m_maxBytes)
        return;
    std::vector<std::pair<double, const ShapeGraphic*>> byDistance;
    const QPointF centre = QRectF(area).center();
    for (const auto& [key, entry] : m_entries)
        if (entry.picture) {
            const QPointF d = QRectF(entry.device).center() - centre;
            byDistance.push_back({d.x() * d.x() + d.y() * d.y(), key});
        }
    std::sort(byDistance.begin(), byDistance.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, key] : byDistance) {
        if (m_bytes <= m_maxBytes)
            break;
        auto it = m_entries.find(key);
        m_bytes -= it->second.picture->bytes;
        m_entries.erase(it);
    }
}

std::optional<QRect> PictureCache::knownDeviceRect(const DrawingContext& context,
                                                   const ShapeGraphic& object) const {
    const auto found = m_entries.find(&object);
    if (found == m_entries.end() || found->second.pending ||
        !isCurrent(found->second, object, context))
        return std::nullopt;
    return found->second.device;
}

int PictureCache::pictureCount() const {
    int count = 0;
    for (const auto& [key, entry] : m_entries)
        count += entry.picture ? 1 : 0;
    return count;
}
