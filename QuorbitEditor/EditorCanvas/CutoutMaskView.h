#pragma once

#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

class EditorImageView;
class PixelInfoController;
class ImageController;

// The Cut Out tool's overlay in the canvas view's mask slot: a guide line follows the pointer,
// a drag marks the strip to take out (the whole height for a vertical strip, the whole width
// for a horizontal one), clamped to the canvas; Escape during the drag drops the strip. The
// finished strip goes to the canvas controller a moment after the release.
class CutoutMaskView : public QWidget, public CanvasMaskProtocol {
public:
    enum class State { Nothing, GuideLine, Strip };
    CutoutMaskView(EditorImageView* view, ImageController& controller);
    ~CutoutMaskView() override;

    void setCanvasRect(const QRectF& rect) override;
    void setZoomLevel(double zoom) override;
    QRectF boundingBox() const override { return {}; }
    CanvasCursor cursorForLocation(const QPointF&) const override { return {}; }

    // 1 vertical, anything else horizontal.
    void setTrackingDir(quint64 direction) { m_trackingDir = direction; }
    quint64 trackingDir() const { return m_trackingDir; }
    State state() const { return m_state; }
    void setState(State state);
    QRectF stripRect() const { return m_strip; }
    // The strip's width in document pixels beside the pointer while it is dragged out.
    const PixelInfoController* pixelReadout() const { return m_readout.get(); }
    QPointF currentPoint() const { return m_current; }
    QPointF constrainTrackingPoint(const QPointF& point) const;
    // 1, or the whole number of canvas points one screen point covers below 100 %.
    int insetAmount() const;
    double guideLineWidth() const { return m_zoom < 1 ? 1 / m_zoom : 1; }

    void mouseMoved(const CanvasInputEvent& event);
    // False when the press starts no strip (off the canvas).
    bool mouseDown(const CanvasInputEvent& event);
    void mouseDragged(const CanvasInputEvent& event);
    void mouseUp(const CanvasInputEvent& event);
    // Escape during a drag: the strip goes, the cut-out stays.
    bool keyDown(const CanvasInputEvent& event);
    bool isDragging() const { return m_dragging; }
    void cancelCutout();
    void clearCutoutRect();
    void cleanup();
    void closeReadout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void cutoutSelectionMade();

    EditorImageView* m_view;
    ImageController& m_controller;
    quint64 m_trackingDir = 0;
    State m_state = State::Nothing;
    QRectF m_canvasRect;
    QRectF m_strip;
    QPointF m_current, m_press;
    bool m_cancelled = false;
    bool m_dragging = false;
    bool m_moved = false;
    double m_zoom = 1.0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<PixelInfoController> m_readout;
};
