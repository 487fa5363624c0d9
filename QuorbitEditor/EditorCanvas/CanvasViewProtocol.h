#pragma once

#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/EditorCanvas/CanvasCursor.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class ShapeGraphic;
namespace Platform {
class BezierPath;
class Object;
} // namespace Platform

// What the canvas controller asks of the view that shows its canvas. The editor's view is
// EditorImageView; tests give a recorder. Rectangles are canvas points, y up.
class CanvasViewProtocol {
public:
    virtual ~CanvasViewProtocol() = default;

    virtual void setNeedsDisplayInRects(const QList<QRectF>& rects) = 0;
    // An object of the document changed: the view drops its flat picture when the object is
    // part of it.
    virtual void markGraphicDirty(const std::shared_ptr<Platform::Object>& object) = 0;
    virtual void dirtyCache() = 0;
    // Five screen points in canvas points.
    virtual double knobRadiusTolerance() const = 0;
    virtual double zoomLevel() const = 0;
    virtual void zoomFitAndAdjustFrame() = 0;
    virtual void adjustFrameAndOrigin() = 0;
    virtual void zoomToFitIfNecessary() = 0;
    virtual void zoomFitInWindow() = 0;
    virtual void setZoomSliderValue(double amount) = 0;
    virtual void setInLiveZoom(bool live) = 0;
    virtual void clearSnapLines() = 0;
    // The editor window is shown and is the application's active window.
    virtual bool editorWindowIsFrontmost() const = 0;

    // Input. A view without a pointer (tests) ignores them.
    virtual void setCanvasCursor(const CanvasCursor& cursor) { (void)cursor; }
    // Cursor rectangles: off while a pan shows its own hand; invalidating asks the view to
    // choose the cursor again.
    virtual void setCursorRectsEnabled(bool enabled) { (void)enabled; }
    virtual void invalidateCursorRects() {}
    // The visible area moves by (-dx, +dy) canvas points.
    virtual void setScrollSize(const QSizeF& size) { (void)size; }
    // The view's own area in canvas points; a view without one covers every point.
    virtual QRectF viewBounds() const { return QRectF(-1e9, -1e9, 2e9, 2e9); }
    // The key event being handled goes once more to whatever has the keyboard now (a text
    // editor that the key has just opened).
    virtual void redeliverKeyEvent() {}
    // The canvas view takes the keyboard.
    virtual void reassignFirstResponder() {}
    // The guide lines of the snaps in effect, or none.
    virtual void setXSnap(const std::optional<ObjectSnap>& snap) { (void)snap; }
    virtual void setYSnap(const std::optional<ObjectSnap>& snap) { (void)snap; }
    // The pointer's place in canvas points while it is over the view; none otherwise.
    virtual std::optional<QPointF> mouseLocationInView() const { return std::nullopt; }
    // A text field of the window that is being edited ends its editing; false for none.
    virtual bool endFieldEditing() { return false; }
    // The window leaves full screen; false when it was not in full screen.
    virtual bool leaveFullScreen() { return false; }
    // A drag at the point (canvas points) beyond the visible area scrolls towards it.
    virtual void autoscroll(const QPointF& point) { (void)point; }
    // The part of the canvas view that shows, in canvas points.
    virtual QRectF visibleRect() const { return viewBounds(); }
    // Smart Move's pulsing blue outline round the detected objects; a view that shows none
    // ignores them.
    virtual void showSmartMoveOutline(const QList<Platform::BezierPath>& paths) { (void)paths; }
    virtual void hideSmartMoveOutline() {}
    virtual bool smartMoveOutlineShowing() const { return false; }
};
