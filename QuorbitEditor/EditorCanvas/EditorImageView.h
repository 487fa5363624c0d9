#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Annotations/AntsDrawer.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>

class EditorScrollView;
class ImageController;
class QKeyEvent;
class QMouseEvent;

// Counts the presses of one multiple click: a press within the platform's double-click
// interval of the last one, and near it, counts one more (Qt reports no triple clicks).
class ClickCounter {
public:
    int press(const QPointF& position, qint64 timestampMs);

private:
    QPointF m_position;
    qint64 m_time = 0;
    int m_count = 0;
};

// The view of one image document's canvas: the viewport of its EditorScrollView, drawn in
// software. Canvas points are its units, y up; the canvas covers (0, 0) to its size, centred
// in a frame at least 15 units larger on each side and at least as large as the visible
// area. A pass draws, per rectangle to repaint: the checkerboard and canvas colour, then a
// frame composed by the drawing engine from the flat picture (background and flat list,
// kept between passes at the render scale) and the objects that reach into the rectangle,
// with the knobs of hovered and selected objects. Only the rectangles the controller reports
// are repainted; scrolling moves the drawn pixels. Main thread only.
class QMenu;
namespace Platform {
class CommandRouter;
}

class SelectionGraphic;
class EditorImageView : public QWidget, public CanvasViewProtocol {
public:
    static constexpr double kMinimumScale = 0.1;
    static constexpr double kMaximumScale = 8.0;
    static constexpr const char* kEditorMouseScrolledNotification =
        "com.korvane.vistrel.editorMouseScrolled";
    static constexpr const char* kEditorMouseScrolledLocation = "kEditorMouseScrolledLocation";
    static constexpr const char* kEditorMouseZoomFactor = "kEditorMouseZoomFactor";

    explicit EditorImageView(EditorScrollView* scrollView);
    ~EditorImageView() override;

    void setImageController(const std::shared_ptr<ImageController>& controller);
    const std::shared_ptr<ImageController>& imageController() const { return m_controller; }

    // Render scale: offscreen pixels per canvas point for a pass.
    static double trueBackingScaleFactorRelativeToZoom(double backingScale, double documentScale,
                                                       double zoom);
    static double backingScaleFactorRelativeToZoom(double backingScale, double documentScale,
                                                   double zoom);
    double trueBackingScaleFactorRelativeToZoom() const;
    double backingScaleFactorRelativeToZoom() const;
    // Sizes equal once each side is rounded to a whole number in single precision.
    static bool sizeEquals(const QSizeF& a, const QSizeF& b);

    // Zoom.
    double zoomLevel() const override { return m_zoom; }
    double zoomSliderValue() const { return m_zoomSliderValue; }
    static double sliderAmountForZoom(double zoom);
    static QString stringForZoom(double zoom);
    QString zoomAsString() const { return stringForZoom(m_zoom); }
    void setZoomAsString(const QString& text);
    bool isActualSize() const { return zoomAsString() == QStringLiteral("100%"); }
    bool isZoomedToFit() const { return m_isZoomedToFit; }
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void zoomFitInWindow() override;
    void zoomViewToAbsoluteScale(double zoom);
    void setZoomSliderValue(double amount) override;
    double scaleForZoomToFit() const;
    void zoomToFitIfNecessary() override;
    void zoomFitAndAdjustFrame() override;
    // The zoom set so that `point` (canvas points) stays where it is on screen.
    void setMagnification(double zoom, const QPointF& point);
    void setMagnification(double zoom);
    void zoomByScrolling(const QVariantMap& userInfo);
    // A pinch adds its magnification to the zoom, centred where it happens (widget point).
    void magnifyWithEvent(double magnification, const QPointF& location);
    bool inLiveZoom() const { return m_inLiveZoom; }
    void setInLiveZoom(bool live) override;

    // Frame and coordinates.
    void adjustFrameAndOrigin() override;
    QSizeF frameSizeInUnits() const { return m_frameSize; }
    QPointF boundsOrigin() const { return m_boundsOrigin; }
    QPointF viewPointForWidgetPoint(const QPointF& point) const;
    // An event's location in canvas points, each coordinate rounded to a whole number in
    // single precision.
    QPointF pointForEvent(const QPointF& widgetPoint) const;
    // Pans: the visible area moves by (-dx, +dy) canvas points.
    void setScrollSize(const QSizeF& size) override;
    QPointF widgetPointForViewPoint(const QPointF& point) const;
    QRectF widgetRectForViewRect(const QRectF& rect) const;
    QRectF viewRectForWidgetRect(const QRectF& rect) const;
    // The area a full redraw is cut down to: the background picture and every object's dirty
    // rectangles, on whole points.
    QRectF resizeDirtyRectToContentSize() const;

    // CanvasViewProtocol.
    void setNeedsDisplayInRects(const QList<QRectF>& rects) override;
    void markGraphicDirty(const std::shared_ptr<Platform::Object>& object) override;
    void dirtyCache() override;
    void forceDirtyCache();
    double knobRadiusTolerance() const override { return 5.0 / m_zoom; }
    void clearSnapLines() override;
    void setCanvasCursor(const CanvasCursor& cursor) override;
    const CanvasCursor& canvasCursor() const { return m_cursor; }
    void setCursorRectsEnabled(bool enabled) override { m_cursorRectsEnabled = enabled; }
    void invalidateCursorRects() override;
    QRectF viewBounds() const override { return QRectF(m_boundsOrigin, m_frameSize); }
    void redeliverKeyEvent() override;
    void reassignFirstResponder() override { setFocus(Qt::OtherFocusReason); }
    void setXSnap(const std::optional<ObjectSnap>& snap) override;
    void setYSnap(const std::optional<ObjectSnap>& snap) override;
    std::optional<QPointF> mouseLocationInView() const override;
    QRectF visibleRect() const override;
    void autoscroll(const QPointF& point) override;
    // While a drag holds the pointer beyond the visible area, a timer keeps scrolling.
    bool isAutoscrolling() const { return m_autoscrollTimer.isActive(); }
    bool endFieldEditing() override;
    bool leaveFullScreen() override;
    const std::optional<ObjectSnap>& xSnap() const { return m_xSnap; }
    const std::optional<ObjectSnap>& ySnap() const { return m_ySnap; }
    // The canvas rectangle the guides span.
    QRectF unscaledCanvasRect() const;
    // The event as the controller reads it.
    CanvasInputEvent canvasEventForMouse(const QMouseEvent& event, CanvasInputEvent::Type type,
                                         int clickCount) const;
    static CanvasInputEvent canvasEventForKey(const QKeyEvent& event, CanvasInputEvent::Type type);
    static quint32 canvasModifierFlags(Qt::KeyboardModifiers modifiers);
    // A key press or release for the controller; accepted unless the controller passed it on.
    void handleKeyEvent(QKeyEvent* event);
    void autoscrollStep();
    bool editorWindowIsFrontmost() const override;
    // Whether a zoom command ("zoomIn:", "zoomOut:", "zoomToActualSize:", "zoomFitInWindow:",
    // "zoomFitInWindowMainMenu:") is enabled; other commands are.
    bool validateZoomAction(const QString& action) const;
    bool hasFlatCache() const { return !m_flatCache.isNull(); }
    double flatCacheScale() const { return m_flatCacheScale; }
    int flatCacheBuilds() const { return m_flatCacheBuilds; }
    // Frames composed so far (one per repaint that composed anything).
    int framesComposed() const { return m_framesComposed; }

    const AntsDrawer& selectionAntsDrawer() const { return m_ants; }

    // A window resize is under way: the flat picture is kept (stretched) and the fit waits
    // until the size has settled.
    bool inLiveResize() const { return m_inLiveResize; }
    void resized();
    void viewDidEndLiveResize();

    // The scroll view moved the content by (dx, dy) widget pixels.
    void scrolledBy(int dx, int dy);

    // The context menu's items act and validate through the window's commands; without a
    // router (a canvas alone) the canvas controller performs them itself.
    void setCommandRouter(Platform::CommandRouter* router) { m_router = router; }
    // The menu a secondary click at the widget point opens, filled afresh (also by tests).
    QMenu* contextMenuAt(const QMouseEvent& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Drops (EditorImageViewDrops.cpp): what the canvas controller takes is offered as a copy.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void magnificationChanged();
    void checkIfZoomedToFit();
    void updateScrollRanges();
    // The surround, the checkerboard and the canvas colour of one rectangle of a repaint.
    void paintSurround(QPainter& painter, const QRect& rect);
    // The view rectangle a widget rectangle shows and the frame pixels that hold it; false
    // when it shows no content.
    bool framePiece(const QRect& rect, double s, const QPointF& corner, QRectF& r,
                    QRect& area) const;
    QRectF frameAreaInWidget(const QRect& area, double s, const QPointF& corner) const;
    // A piece of the frame to compose: the view rectangle, the frame pixels, and (for a whole
    // view cut down to the content, or frame pixels beyond it) the frame pixels cleared
    // around what is composed, so that all of them are current.
    struct FramePiece {
        QRectF r;
        QRect area;
        QRect cleared;
    };
    // The frame pixels that hold a view rectangle, from the frame's corner at scale s.
    QRect frameAreaForViewRect(const QRectF& r, double s, const QPointF& corner) const;
    // Pieces for the rectangles of a widget region, and for frame pixels not yet current.
    QList<FramePiece> widgetPieces(const QRegion& region, double s, const QPointF& corner) const;
    QList<FramePiece> missingPieces(const QRegion& inFrame, double s, const QPointF& corner) const;
    // Composes the pieces in one pass on the pool; they are current afterwards.
    void composeFrame(const QList<FramePiece>& pieces, double s, const QPointF& corner);
    // Frame pixels that hold knobs or ants drawn at another zoom are no longer current.
    void dropKnobsDrawnAtAnotherZoom();
    void buildFlatCache(double scale);
    QVariantMap contextInfo(DrawingContext& context, const QRectF& dirtyRectInUnits,
                            double scale) const;
    void watchScreen();
    // The marching ants of the pixel selections, shown or hidden for this pass.
    void updateAnts();

public:
    void showSmartMoveOutline(const QList<Platform::BezierPath>& paths) override;
    void hideSmartMoveOutline() override;
    bool smartMoveOutlineShowing() const override {
        return m_smartMoveOutline.pulsingOutlineShowing();
    }
    const AntsDrawer& smartMoveOutlineDrawer() const { return m_smartMoveOutline; }

private:
    void showSnap(std::optional<ObjectSnap>& field, const std::optional<ObjectSnap>& snap);
    void drawSnapLine(QPainter& painter, const std::optional<ObjectSnap>& snap) const;
    void setNeedsDisplayForSnap(const std::optional<ObjectSnap>& snap);
    int scrollX() const;
    int scrollY() const;

    EditorScrollView* m_scrollView;
    std::shared_ptr<ImageController> m_controller;
    double m_zoom = 1.0;
    double m_zoomSliderValue = 0.0;
    bool m_isZoomedToFit = false;
    bool m_inLiveZoom = false;
    // The flat picture was asked to be made again while a live zoom went on.
    bool m_flatDirtyInLiveZoom = false;
    // The flat picture was asked to be made again while the window was not in front.
    bool m_flatCacheStale = false;
    bool m_zooming = false;
    QSizeF m_frameSize;
    QPointF m_boundsOrigin;
    // The flat picture, its scale and the top-left corner of what it covers, in units.
    QImage m_flatCache;
    double m_flatCacheScale = 0;
    QPointF m_flatCacheTopLeft;
    int m_flatCacheBuilds = 0;
    int m_framesComposed = 0;
    // The frame buffer over the visible area, reused from pass to pass.
    QImage m_frame;
    // What the frame was composed for, in its own coordinates: its corner in the view, its
    // scale, the flat picture under it. When any of it changes, none of it is current; the
    // zoom and the scrolling only change how it is shown.
    struct FrameKey {
        QPointF corner;
        double scale = 0;
        int flatBuilds = -1;
        QSize size;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey m_frameKey;
    // The zoom the frame's knobs and ants were drawn at: they keep their size on the screen.
    double m_frameKnobZoom = 0;
    // Frame pixels composed since the frame was placed as it is and unchanged since (frame
    // coordinates), widget pixels whose content changed since they were last composed, and
    // widget pixels asked again only to be shown again: a snap guide moved or the zoom
    // changed. There the current frame pixels are shown as they are.
    QRegion m_frameCurrent;
    QRegion m_pendingChanges;
    QRegion m_showAgain;
    PictureCache m_pictures;
    AntsDrawer m_ants;
    // The pixel selection whose outline is being drawn: it has live ants before the canvas
    // keeps it, and a freehand one keeps them between passes until the canvas takes it.
    std::shared_ptr<SelectionGraphic> m_selectionGraphicBeingDrawn;
    // The ants' outline while they march; only its bounds are repainted as they move.
    std::optional<QRectF> m_antsBounds;
    Platform::Timer m_antsTimer;
    AntsDrawer m_smartMoveOutline;
    Platform::Timer m_smartMoveOutlineTimer;
    bool m_inLiveResize = false;
    Platform::Timer m_liveResizeTimer;
    QImage m_checkerTile;
    double m_lastBackingScale = 0;
    QMetaObject::Connection m_screenConnection;
    Platform::ObserverToken m_scrollZoomObservation;
    Platform::ObserverToken m_zoomSource;
    // Input.
    ClickCounter m_clicks;
    QPointF m_lastDragPosition;
    Qt::KeyboardModifiers m_lastDragModifiers;
    qint64 m_lastDragTimestamp = 0;
    QElapsedTimer m_sinceLastDrag;
    Platform::Timer m_autoscrollTimer;
    CanvasCursor m_cursor;
    bool m_cursorRectsEnabled = true;
    std::unique_ptr<QKeyEvent> m_keyBeingHandled;
    std::optional<ObjectSnap> m_xSnap, m_ySnap;
    Platform::CommandRouter* m_router = nullptr;
};
