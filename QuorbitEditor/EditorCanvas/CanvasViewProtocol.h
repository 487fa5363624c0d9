#pragma once

#include <QList>
#include <QRectF>

#include <memory>

class ShapeGraphic;
namespace Platform {
class Object;
}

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
};
