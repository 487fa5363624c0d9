/*
 * Gives canvas tests a fixed document, simple shapes, a preference override and a view that draws
 * nothing. The view answers the controller's queries from public fields a test can set beforehand,
 * and turns its requests into lists, counters and last-seen values to check afterwards. Nothing
 * resets these records, so they build up over the view's lifetime; compare before and after, or
 * use a fresh view, to isolate one action.
 */
#pragma once

#include "Platform/Core/UserDefaults.h"

#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"

#include <QImage>

#include <QList>
#include <QRectF>

#include <memory>

// A white 400 × 300 canvas at one pixel per point, nothing on it.
// Pen strokes are drawn into the image while it lives: the pen's "BrushCreateAsVectorKey" is
// off (the stroke's own flag is not what decides).
class ScopedBrushAsRaster {
public:
    ScopedBrushAsRaster() { Platform::UserDefaults::standardUserDefaults().setBool(false, key()); }
    ~ScopedBrushAsRaster() {
        // Removes the key rather than putting an earlier value back, so guards must not overlap:
        // the first to end lifts the override for both.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(key());
    }
    // A copy's destructor would remove the key while the original is still in scope.
    ScopedBrushAsRaster(const ScopedBrushAsRaster&) = delete;
    ScopedBrushAsRaster& operator=(const ScopedBrushAsRaster&) = delete;

private:
    static QString key() { return QStringLiteral("BrushCreateAsVectorKey"); }
};

inline std::shared_ptr<ImageDocument> whiteCanvasDocument() {
    auto document = std::make_shared<ImageDocument>();
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // QImage allocates its pixels uninitialised, so the fill must come before the image is used.
    image.fill(Qt::white);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(400, 300)));
    document->setCanvasSize({400, 300});
    return document;
}

// A view that records what the controller asks of it.
class RecordingCanvasView : public CanvasViewProtocol {
public:
    void setNeedsDisplayInRects(const QList<QRectF>& rects) override { redrawn += rects; }
    void markGraphicDirty(const std::shared_ptr<Platform::Object>& object) override {
        markedDirty.append(object);
    }
    void dirtyCache() override { ++cacheDrops; }
    // A fixed 5 units on screen, expressed in canvas units: 5.0 at zoom 1, 2.5 at zoom 2, 10 at
    // zoom 0.5. Keep zoom above zero.
    double knobRadiusTolerance() const override { return 5.0 / zoom; }
    double zoomLevel() const override { return zoom; }
    void zoomFitAndAdjustFrame() override { ++fits; }
    // This and the other empty overrides leave no trace, so a test cannot tell whether they were
    // called.
    void adjustFrameAndOrigin() override {}
    void zoomToFitIfNecessary() override {}
    void zoomFitInWindow() override {}
    void setZoomSliderValue(double) override {}
    void setInLiveZoom(bool live) override {
        // Compares with the old state before overwriting it, so only a change from true to false
        // counts; true, false, false adds one.
        if (inLiveZoom && !live)
            ++liveZoomsEnded;
        inLiveZoom = live;
    }
    // Only counts; xSnap and ySnap keep their last values.
    void clearSnapLines() override { ++snapClears; }
    bool editorWindowIsFrontmost() const override { return frontmost; }
    void setCanvasCursor(const CanvasCursor& c) override { cursor = c; }
    void setCursorRectsEnabled(bool enabled) override { cursorRectsEnabled = enabled; }
    void invalidateCursorRects() override { ++cursorInvalidations; }
    void setScrollSize(const QSizeF& size) override { scrolls.append(size); }
    void reassignFirstResponder() override { ++firstResponderCalls; }
    void redeliverKeyEvent() override { ++redeliveredKeys; }
    void setXSnap(const std::optional<ObjectSnap>& snap) override { xSnap = snap; }
    void setYSnap(const std::optional<ObjectSnap>& snap) override { ySnap = snap; }

    double zoom = 1.0;
    CanvasCursor cursor;
    bool cursorRectsEnabled = true;
    int cursorInvalidations = 0;
    QList<QSizeF> scrolls;
    int firstResponderCalls = 0;
    int redeliveredKeys = 0;
    std::optional<ObjectSnap> xSnap, ySnap;

    QList<QRectF> redrawn;
    // Shared pointers keep marked objects alive as long as the view, and an object marked twice
    // appears twice.
    QList<std::shared_ptr<Platform::Object>> markedDirty;
    int cacheDrops = 0;
    int fits = 0;
    int snapClears = 0;
    bool inLiveZoom = false;
    bool frontmost = true;
    int liveZoomsEnded = 0;
};

// An object whose box is its two points: no stroke to reach beyond them.
inline std::shared_ptr<ShapeGraphic> rectangleAt(const QRectF& rect) {
    auto shape = std::make_shared<ShapeGraphic>();
    shape->setStrokeWidth(0);
    shape->updatePointsForRect(rect);
    return shape;
}
