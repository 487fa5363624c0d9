#pragma once

#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class CanvasViewProtocol;
class CropViewController;
class ImageController;
class KRKPopover;

// The Crop tool: it draws nothing; choosing it puts the canvas into crop mode.
class CropTool : public BaseTool {
public:
    CropTool();
    QString className() const override { return QStringLiteral("CropTool"); }
    QString tooltip() const override;
    QString helpRedirectTarget() const override { return QStringLiteral("HELP_CROP"); }
    QImage toolImageWithSize(const QSizeF& size) const override;
    bool canBeSelected() const override { return false; }
    bool hasOptions() const override { return false; }
};

// One state of crop mode: what a press, a drag and a release on the overlay mean.
class CropState {
public:
    enum class Kind { InitialSelection, Idle, SelectingRegion, PanningRegion, ResizingRegion };
    explicit CropState(CropViewController& delegate) : m_delegate(delegate) {}
    virtual ~CropState() = default;
    virtual Kind kind() const = 0;
    virtual void loadStateWithEvent(const CanvasInputEvent* event) { (void)event; }
    virtual void handleMouseDownEvent(const CanvasInputEvent& event) { (void)event; }
    virtual void handleMouseDraggedEvent(const CanvasInputEvent& event) { (void)event; }
    virtual void handleMouseUpEvent(const CanvasInputEvent& event) { (void)event; }

protected:
    CropViewController& m_delegate;
};

// The geometry of the frame around the crop rectangle, in canvas points: a margin, eight
// handles of 8 screen points and four edge zones that run along the whole of each edge,
// 4 screen points to either side of it. Computed for the zoom the canvas shows now.
struct CropMaskGeometry {
    static constexpr int kTopLeft = 0, kTop = 1, kTopRight = 2, kLeft = 3, kRight = 4,
                         kBottomLeft = 5, kBottom = 6, kBottomRight = 7;
    QRectF gridBounds;
    double zoom = 1.0;
    // 4 points at 100 %, 8 screen points at every other zoom.
    static double margin(double zoom) { return (zoom == 1.0 ? 4.0 : 8.0) / zoom; }
    QRectF frame() const;
    QRectF handleFrame(int location) const;
    // Locations 1, 3, 6 and 4.
    QRectF edgeZone(int location) const;
    // The handle or edge zone under the point, -1 for none (handles first).
    int locationAtPoint(const QPointF& point) const;
    // The horizontal lines at a third and two thirds of the height, then the vertical ones.
    QList<QLineF> gridLines() const;
    // The canvas rectangle after the edges of a location moved by the delta.
    static QRectF resized(const QRectF& rect, int location, const QPointF& delta);
};

// The crop overlay's controller: the state machine of crop mode and the views over the canvas
// (grid and handles, the rubber band, the pop-over with Crop and Cancel). Every change it
// makes sets the canvas rectangle through the canvas controller, undoably; only Crop erases.
class CropViewController {
public:
    // `view` is the canvas view, `initial` the canvas rectangle in canvas points.
    static std::unique_ptr<CropViewController>
    controllerWithEditorImageView(CanvasViewProtocol* view, const QRectF& initial,
                                  ImageController& delegate);
    ~CropViewController();
    CropViewController(const CropViewController&) = delete;
    CropViewController& operator=(const CropViewController&) = delete;

    // The canvas's input while crop mode is on.
    void mouseDown(const CanvasInputEvent& event);
    void mouseDragged(const CanvasInputEvent& event);
    void mouseUp(const CanvasInputEvent& event);

    // The pop-over's buttons; Return and Escape of the canvas reach them too.
    void cropAuxViewControllerApplyDestructiveCrop();
    void cropAuxViewControllerCancelCrop();
    // Back to the canvas rectangle of the start of crop mode, and the views gone.
    void cancel();
    void tearDownViews();
    bool canPan() const;

    CropState::Kind stateKind() const { return m_state->kind(); }
    CropMaskGeometry maskGeometry() const;
    bool gridShown() const { return m_gridShown; }
    bool popoverShown() const { return m_popoverShown; }
    bool selectionShown() const { return m_selectionShown; }
    QRectF selectionRect() const;
    QRectF currentCropRect() const;
    // The canvas rectangle changed (undo, a pan): the frame follows.
    void canvasRectChanged();

    // What the states call.
    void setSelectionViewHidden(bool hidden);
    void setAuxViewHidden(bool hidden);
    void setCropMaskViewHidden(bool hidden);
    void updateCropStartPointWithEvent(const CanvasInputEvent& event) {
        m_cropStart = event.location;
    }
    void updateCropEndPointWithEvent(const CanvasInputEvent& event) { m_cropEnd = event.location; }
    void drawSelectionWithEvent(const CanvasInputEvent& event);
    bool hitTestResizingControlsWithEvent(const CanvasInputEvent& event) const;
    bool cropStartPointIsInCropMaskView() const;
    QPointF cropStartPoint() const { return m_cropStart; }
    void setCropStartPoint(const QPointF& point) { m_cropStart = point; }
    void startPan(const CanvasInputEvent& event);
    void startResize(const CanvasInputEvent& event);
    void cropToCurrentSelection();
    void panCanvasRectWithEvent(const CanvasInputEvent& event, bool registerUndo);
    void resizeCanvasWithEvent(const CanvasInputEvent& event, bool finished);
    void transitionToCropState(std::unique_ptr<CropState> state, const CanvasInputEvent* event);
    void setClosedHandCursor();

private:
    CropViewController(CanvasViewProtocol* view, ImageController& delegate);
    void cropToRect(const QRectF& rect);
    void updateViews();

    CanvasViewProtocol* m_view;
    std::weak_ptr<ImageController> m_delegate;
    std::unique_ptr<CropState> m_state;
    std::unique_ptr<CropState> m_retired;
    QPointF m_cropStart, m_cropEnd;
    bool m_gridShown = false;
    bool m_popoverShown = false;
    bool m_selectionShown = false;
    bool m_panGroupOpen = false;
    bool m_panGroupedByEvent = true;
    // The handle being dragged, the rectangle and point it started from, and where it is now.
    int m_resizeLocation = -1;
    QRectF m_resizeStartRect;
    QPointF m_resizeStartPoint;
    std::optional<QRectF> m_liveRect;
    QPointer<QWidget> m_overlay;
    QPointer<KRKPopover> m_popover;
};
