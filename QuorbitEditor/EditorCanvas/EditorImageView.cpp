/*
 * Shows the canvas in a scrolled widget and turns Qt input into canvas events for the
 * ImageController. Painting builds on two pictures: a flat cache of what lies below the live
 * objects, and a frame a little larger than the visible area, where objects, knobs and ants are
 * composed over it. The widget then gets the surround, the frame and the snap guides, in that
 * order. Changes shrink m_frameCurrent, so paintEvent composes again what is no longer current.
 * Zoom and resize pass through adjustFrameAndOrigin, which sets the bounds and scroll ranges that
 * the coordinate conversions depend on.
 */
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/CommandRouter.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"
#include "QuorbitEditor/Annotations/KnobDrawer.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/Document/FlatRenderer.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Rounded to a whole number in single precision, halves away from zero.
float roundedSingle(double value) {
    // The store through a volatile drops any extra precision before the rounding: 0.49999999
    // becomes 0.5 in single precision and so rounds to 1.
    volatile float f = float(value);
    return std::round(f);
}

// The smallest whole-number rectangle around r: x 1.2 with width 4 ends at 5.2 and becomes 1 to 6.
// A null rectangle stays null, so unite still takes it as nothing.
QRectF integralHull(const QRectF& r) {
    if (r.isNull())
        return r;
    const double left = std::floor(r.left()), top = std::floor(r.top());
    return QRectF(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
}

QRectF unite(const QRectF& a, const QRectF& b) {
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

// The rectangles of a region, neighbours joined where their bounding box adds little: each
// rectangle is a composition of its own, and a region cut into bands by a guide or by the
// union of an object's old and new places would compose the same objects many times.
QList<QRect> coalescedRects(const QRegion& region) {
    QList<QRect> rects(region.begin(), region.end());
    const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    // A join enlarges one rectangle, which may now fit another that was passed over, so the scan
    // starts again from the beginning. Every join removes a rectangle, so the loop ends.
    for (bool joined = true; joined;) {
        joined = false;
        for (qsizetype i = 0; i < rects.size() && !joined; ++i)
            for (qsizetype j = i + 1; j < rects.size() && !joined; ++j) {
                // Two stacked 100 x 10 rectangles have a box of 2000 for an area of 2000: 8000 <=
                // 10000, and they join. Two 10 x 10 squares touching at a corner have a box of 400
                // for an area of 200: 1600 > 1000, and they stay apart.
                const QRect both = rects[i] | rects[j];
                // Rectangles of one region do not overlap: the box adds at most a quarter.
                if (area(both) * 4 <= (area(rects[i]) + area(rects[j])) * 5) {
                    rects[i] = both;
                    rects.removeAt(j);
                    joined = true;
                }
            }
    }
    return rects;
}

// Qt's raster engine hands a fill of 96 rows or more over to the global pool when it runs on
// the main thread; for a tall, thin piece (a guide's strip) the hand-off costs far more than
// the fill, and more so on a busy machine. Such pieces are painted in bands below that.
template <typename Paint> void paintInBands(QPainter& painter, const QRect& rect, Paint&& paint) {
    constexpr int kBandRows = 88;
    constexpr int kThinColumns = 256;
    if (rect.width() >= kThinColumns || rect.height() <= kBandRows) {
        paint(rect);
        return;
    }
    // A piece 20 wide and 200 high from row 0 is painted as rows 0 to 87, 88 to 175 and 176 to
    // 199. QRect::bottom() is the last row itself, hence the + 1 for the height. The clip matters
    // as well as the band passed on: drawSnapLine draws its whole line each time and relies on the
    // clip to cut it.
    for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
        const QRect band(rect.left(), top, rect.width(),
                         std::min(kBandRows, rect.bottom() + 1 - top));
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        paint(band);
        painter.restore();
    }
}

// The step, in frame pixels, of the grid the frame's corner is placed on.
constexpr int kFrameGrid = 256;

} // namespace

EditorImageView::EditorImageView(EditorScrollView* scrollView)
    : QWidget(scrollView), m_scrollView(scrollView) {
    // Qt no longer erases the widget before a paint, so paintEvent has to cover its whole region;
    // paintSurround does that before anything else is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The canvas builds its own menu at the press of the secondary button.
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_scrollZoomObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kEditorMouseScrolledNotification), nullptr,
        [this](const Platform::Notification& n) { zoomByScrolling(n.userInfo); });
    m_zoomSource = ObjectSnap::installZoomLevelSource([this] { return m_zoom; });
    // The checkerboard of the drawing context, as a brush for the widget: cells of 10.
    m_checkerTile = QImage(20, 20, QImage::Format_ARGB32_Premultiplied);
    m_checkerTile.fill(Qt::transparent);
    {
        // Two by two cells are one full period of the pattern, so the 20 x 20 tile repeats without
        // a seam. The block ends the drawing context before the tile is used as a brush.
        DrawingContext tile(m_checkerTile);
        tile.fillRectWithCheckerboard(QRectF(0, 0, 20, 20), 10);
    }
}

EditorImageView::~EditorImageView() {
    // QObject would cut this connection too, but not until the members are gone; a screen change
    // in between would reach destroyed pictures.
    disconnect(m_screenConnection);
    // The controller may outlive its view (it is kept with the document).
    if (m_controller && m_controller->editorImageView() == this)
        m_controller->setEditorImageView(nullptr);
}

// Everything that belongs to the former document's canvas goes first: object pictures, guides,
// flat picture and frame. Then the zoom stored with the new document is restored, and a document
// that zooms to fit by itself may replace it in the last step.
void EditorImageView::setImageController(const std::shared_ptr<ImageController>& controller) {
    m_controller = controller;
    m_pictures.clear();
    if (m_controller)
        m_controller->setEditorImageView(this);
    m_xSnap.reset();
    m_ySnap.reset();
    forceDirtyCache();
    if (m_controller && m_controller->document()) {
        const double zoom =
            VistrelHelpers::zoomForInternalZoomAmount(m_controller->document()->zoomValue());
        setMagnification(std::clamp(zoom, kMinimumScale, kMaximumScale));
    }
    // setMagnification returns early when the stored zoom equals the present one, so the frame and
    // the scroll ranges are worked out for the new canvas here in any case.
    adjustFrameAndOrigin();
    zoomToFitIfNecessary();
}

// Render scale.

double EditorImageView::trueBackingScaleFactorRelativeToZoom(double backingScale,
                                                             double documentScale, double zoom) {
    // A scale that is zero, negative or not finite counts as 1, so the result can be divided by.
    const double b = backingScale > 0 && std::isfinite(backingScale) ? backingScale : 1.0;
    // Above 100 % a document with more pixels per point than the screen is rendered finer, up to
    // its own scale. With a screen scale of 1 and a document scale of 2, zoom 1.5 gives 1.5 and
    // zoom 4 gives 2.
    if (documentScale > b && zoom > 1)
        return std::min(zoom, documentScale);
    return b;
}

double EditorImageView::backingScaleFactorRelativeToZoom(double backingScale, double documentScale,
                                                         double zoom) {
    const double t = trueBackingScaleFactorRelativeToZoom(backingScale, documentScale, zoom);
    // Below 50 % the scale goes down in steps of 5 % zoom, so small zoom changes keep the same
    // pictures. With t = 2, zoom 0.37 gives floor(7.4) = 7, thus 0.7 * 2 = 1.4, and 0.39 gives the
    // same. The negated comparison also brings a NaN zoom here, where it ends in the smallest
    // step.
    if (!(zoom >= 0.5)) {
        const double s = t * std::floor(2 * (10 * zoom)) / 10;
        // Below 5 % the steps reach 0; the smallest step is kept so nothing divides by it.
        return s > 0 && std::isfinite(s) ? s : t * 0.1;
    }
    return t;
}

double EditorImageView::trueBackingScaleFactorRelativeToZoom() const {
    const double docScale =
        m_controller && m_controller->document() ? m_controller->document()->scale() : 1.0;
    return trueBackingScaleFactorRelativeToZoom(devicePixelRatioF(), docScale, m_zoom);
}

double EditorImageView::backingScaleFactorRelativeToZoom() const {
    const double docScale =
        m_controller && m_controller->document() ? m_controller->document()->scale() : 1.0;
    return backingScaleFactorRelativeToZoom(devicePixelRatioF(), docScale, m_zoom);
}

bool EditorImageView::sizeEquals(const QSizeF& a, const QSizeF& b) {
    return roundedSingle(a.width()) == roundedSingle(b.width()) &&
           roundedSingle(a.height()) == roundedSingle(b.height());
}

// Zoom.

double EditorImageView::sliderAmountForZoom(double zoom) {
    // Two straight pieces that meet at 100 %: zoom 0.1 gives -1, 0.55 gives -0.5, 1 gives 0, 4.5
    // gives 0.5 and 8 gives 1.
    return zoom < 1 ? (zoom - 0.1) / 0.9 - 1 : (zoom - 1) / 7;
}

// Adding 0.5 before the cut to int rounds to the nearest per cent: 0.667 gives 66.7 + 0.5 and
// shows as 67%.
QString EditorImageView::stringForZoom(double zoom) {
    return QStringLiteral("%1%").arg(int(zoom * 100 + 0.5));
}

void EditorImageView::setZoomAsString(const QString& text) {
    // The leading whole number, as a text field's integer value reads it ("100%" is 100).
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    bool ok = false;
    const int value = trimmed.left(end).toInt(&ok);
    // "150%" is read as 150 and becomes zoom 1.5, which is slider amount 0.5 / 7. Text with no
    // leading number counts as 0, and the limits in zoomViewToAbsoluteScale then decide the zoom.
    setZoomSliderValue(sliderAmountForZoom((ok ? value : 0) / 100.0));
}

// The step is 20 percentage points, not a ratio: 100 % becomes 120 %, then 140 %. A zoom chosen by
// hand also ends the automatic fit; otherwise the next zoomToFitIfNecessary would undo it.
void EditorImageView::zoomIn() {
    zoomViewToAbsoluteScale(m_zoom + 0.2);
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(false);
}

void EditorImageView::zoomOut() {
    zoomViewToAbsoluteScale(m_zoom - 0.2);
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(false);
}

void EditorImageView::zoomToActualSize() {
    zoomViewToAbsoluteScale(1.0);
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(false);
}

// Automatic fitting stays on just where the canvas is larger than the area. The flag is settled
// before the zoom changes. Unlike zoomToFitIfNecessary, this one also enlarges a small canvas
// beyond 100 %.
void EditorImageView::zoomFitInWindow() {
    const double fit = scaleForZoomToFit();
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(fit < 1);
    setMagnification(fit);
}

void EditorImageView::zoomViewToAbsoluteScale(double zoom) {
    if (!std::isfinite(zoom))
        return;
    setMagnification(std::clamp(zoom, kMinimumScale, kMaximumScale));
}

void EditorImageView::setZoomSliderValue(double amount) {
    zoomViewToAbsoluteScale(VistrelHelpers::zoomForInternalZoomAmount(amount));
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(false);
}

// The canvas plus 50 points has to fit both ways, and the tighter direction decides. A canvas of
// 950 x 550 in an area of 800 x 600 gives 800 / 1000 = 0.8 and 600 / 600 = 1, so 0.8. The added 50
// also keeps the divisors above zero for an empty canvas.
double EditorImageView::scaleForZoomToFit() const {
    const QSizeF canvas = m_controller ? m_controller->canvasSize() : QSizeF();
    const QSize area = m_scrollView->size();
    return std::min(area.width() / (canvas.width() + 50), area.height() / (canvas.height() + 50));
}

// Shrinks a canvas that is too large, and shows one that fits at 100 % rather than enlarged.
// Nothing is zoomed during a live resize; viewDidEndLiveResize calls this again once the size has
// settled.
void EditorImageView::zoomToFitIfNecessary() {
    if (!m_inLiveResize && m_controller && m_controller->document() &&
        m_controller->document()->shouldAutoZoomToFit()) {
        if (scaleForZoomToFit() < 1)
            zoomFitInWindow();
        else
            zoomViewToAbsoluteScale(1.0);
    }
    checkIfZoomedToFit();
}

void EditorImageView::zoomFitAndAdjustFrame() {
    adjustFrameAndOrigin();
    zoomToFitIfNecessary();
}

// The fit is a computed quotient, so it is compared with a small tolerance instead of for
// equality.
void EditorImageView::checkIfZoomedToFit() {
    m_isZoomedToFit = std::abs(m_zoom - scaleForZoomToFit()) < 0.00001;
}

// Without a point given, the canvas point at the middle of the widget stays in place.
void EditorImageView::setMagnification(double zoom) {
    setMagnification(zoom, viewPointForWidgetPoint(QPointF(width() / 2.0, height() / 2.0)));
}

void EditorImageView::setMagnification(double zoom, const QPointF& point) {
    if (!std::isfinite(zoom))
        return;
    zoom = std::clamp(zoom, kMinimumScale, kMaximumScale);
    if (zoom == m_zoom)
        return;
    // Read before m_zoom changes: this is the screen position to which the point must return.
    const QPointF onScreen = widgetPointForViewPoint(point);
    m_zoom = zoom;
    // Everything is drawn again at the new zoom: the scroll bars' moves below need not move
    // pixels first.
    m_zooming = true;
    // This must come before the scroll bars are set. It gives the bounds origin and frame size
    // that the formulas below read, and the new scroll ranges, against which QScrollBar would
    // otherwise cut the values.
    magnificationChanged();
    // The point comes back under the same screen position, to the nearest pixel.
    const double sx = (point.x() - m_boundsOrigin.x()) * m_zoom - onScreen.x();
    // Scroll values count from the top of the frame while canvas y counts upwards, so y is
    // measured down from the frame's upper edge. For x, with the bounds starting at -15, a new
    // zoom of 2 and a point at 100 that was at screen 80, the scroll value is 115 * 2 - 80 = 150.
    const double sy =
        (m_boundsOrigin.y() + m_frameSize.height() - point.y()) * m_zoom - onScreen.y();
    m_scrollView->horizontalScrollBar()->setValue(int(std::lround(sx)));
    m_scrollView->verticalScrollBar()->setValue(int(std::lround(sy)));
    m_zooming = false;
    // The frame keeps what it holds in its own coordinates: the new zoom only shows it
    // again, composing what was not in it.
    m_showAgain |= rect();
    update();
}

// The controller is told the slider amount, not the zoom. setImageController turns such an amount
// back into a zoom when the document is shown again.
void EditorImageView::magnificationChanged() {
    m_zoomSliderValue = sliderAmountForZoom(m_zoom);
    if (m_controller)
        m_controller->setDocZoomLevel(m_zoomSliderValue);
    checkIfZoomedToFit();
    adjustFrameAndOrigin();
}

void EditorImageView::zoomByScrolling(const QVariantMap& userInfo) {
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(false);
    const QPointF inWindow =
        userInfo.value(QString::fromLatin1(kEditorMouseScrolledLocation)).toPointF();
    // mapFrom works on whole points here, so the fraction cut off by toPoint is added back;
    // without it the point under the pointer would drift slightly over many small steps.
    const QPointF inWidget =
        QPointF(mapFrom(window(), inWindow.toPoint())) + (inWindow - inWindow.toPoint());
    const float factor = userInfo.value(QString::fromLatin1(kEditorMouseZoomFactor)).toFloat();
    // A missing key reads as 0 and is refused here together with negative, NaN and infinite
    // factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    setMagnification(m_zoom * double(factor), viewPointForWidgetPoint(inWidget));
}

void EditorImageView::magnifyWithEvent(double magnification, const QPointF& location) {
    if (m_controller && m_controller->document())
        m_controller->document()->setShouldAutoZoomToFit(false);
    // A pinch adds its amount to the zoom, whereas zoomByScrolling multiplies by its factor.
    setMagnification(m_zoom + magnification, viewPointForWidgetPoint(location));
}

// While a live zoom runs, dirtyCache merely notes that it was asked, and paintEvent goes on with
// the flat picture at its old scale, stretched to the new one.
void EditorImageView::setInLiveZoom(bool live) {
    m_inLiveZoom = live;
    if (live)
        return;
    // At its end the flat picture is made again where it was stretched or something asked
    // for it meanwhile; a zoom step at the same render scale keeps it and the frame.
    if (m_flatDirtyInLiveZoom || m_flatCacheScale != backingScaleFactorRelativeToZoom())
        dirtyCache();
    m_flatDirtyInLiveZoom = false;
}

// Frame and coordinates.

int EditorImageView::scrollX() const {
    return m_scrollView->horizontalScrollBar()->value();
}

int EditorImageView::scrollY() const {
    return m_scrollView->verticalScrollBar()->value();
}

void EditorImageView::adjustFrameAndOrigin() {
    const QSizeF canvas = m_controller ? m_controller->canvasSize() : QSizeF();
    const QSizeF visible(width() / m_zoom, height() / m_zoom);
    // The frame is the canvas with 30 points to spare, or the visible area where that is larger. A
    // 650 x 480 canvas in a 1000 x 400 widget at 100 % gives max(680, 1000) = 1000 by max(510,
    // 400) = 510.
    const double fw = std::max(qint32(canvas.width()) + 30, qint32(visible.width()));
    const double fh = std::max(qint32(canvas.height()) + 30, qint32(visible.height()));
    m_frameSize = QSizeF(fw, fh);
    // The origin centres the canvas in the frame. For the 1000 x 510 frame above it is -(500 -
    // 325) = -175 and -(255 - 240) = -15, so that much surround lies left of and below the canvas.
    // The cut to whole points keeps the canvas off fractional positions.
    m_boundsOrigin = QPointF(-qint32(fw * 0.5 - canvas.width() * 0.5),
                             -qint32(fh * 0.5 - canvas.height() * 0.5));
    updateScrollRanges();
    // A zoom step that keeps the render scale, over bounds the flat picture already covers
    // (a step back in), keeps the flat picture, and with it the frame composed over it.
    if (m_zooming && !m_flatCache.isNull() &&
        m_flatCacheScale == backingScaleFactorRelativeToZoom()) {
        // The flat picture's place in canvas points. Its stored corner is the upper left one, and
        // with y up the rectangle starts at the lower edge, so the height is taken off.
        const QRectF covered(m_flatCacheTopLeft.x(),
                             m_flatCacheTopLeft.y() - m_flatCache.height() / m_flatCacheScale,
                             m_flatCache.width() / m_flatCacheScale,
                             m_flatCache.height() / m_flatCacheScale);
        if (covered.contains(QRectF(m_boundsOrigin, m_frameSize)))
            return;
    }
    // During a live resize the flat picture is kept, to avoid building it at every size event;
    // viewDidEndLiveResize drops it at the end.
    if (!m_inLiveResize)
        dirtyCache();
}

void EditorImageView::resized() {
    m_inLiveResize = true;
    adjustFrameAndOrigin();
    // Resize events come one after another while the user drags the window's edge; the
    // resize counts as ended once they pause.
    m_liveResizeTimer = Platform::Clock::system().schedule(std::chrono::milliseconds(150),
                                                           [this] { viewDidEndLiveResize(); });
}

void EditorImageView::viewDidEndLiveResize() {
    // The flag has to fall first, since zoomToFitIfNecessary does nothing while it is set.
    m_inLiveResize = false;
    m_scrollView->liveResizeDidEnd();
    dirtyCache();
    zoomToFitIfNecessary();
}

// The range is what the widget cannot show at once: 680 points at zoom 2 are 1360 pixels, which
// leaves 0 to 360 in a widget 1000 wide. Content that fits gets an empty range. The content size
// is rounded up so that the last part of a pixel can still be reached.
void EditorImageView::updateScrollRanges() {
    const int contentWidth = int(std::ceil(m_frameSize.width() * m_zoom));
    const int contentHeight = int(std::ceil(m_frameSize.height() * m_zoom));
    QScrollBar* h = m_scrollView->horizontalScrollBar();
    QScrollBar* v = m_scrollView->verticalScrollBar();
    h->setRange(0, std::max(0, contentWidth - width()));
    h->setPageStep(width());
    v->setRange(0, std::max(0, contentHeight - height()));
    v->setPageStep(height());
}

// Widget y runs down and canvas y runs up, so y is taken from the frame's upper edge. With origin
// (-175, -15), a frame of 1000 x 510, zoom 1 and no scrolling, widget (0, 0) is canvas (-175,
// 495). widgetPointForViewPoint is the exact inverse, and the two must be changed together.
QPointF EditorImageView::viewPointForWidgetPoint(const QPointF& p) const {
    return {m_boundsOrigin.x() + (p.x() + scrollX()) / m_zoom,
            m_boundsOrigin.y() + m_frameSize.height() - (p.y() + scrollY()) / m_zoom};
}

// Gestures work on whole canvas points, so the position is rounded; zooming keeps the unrounded
// point instead.
QPointF EditorImageView::pointForEvent(const QPointF& widgetPoint) const {
    const QPointF p = viewPointForWidgetPoint(widgetPoint);
    return {roundedSingle(p.x()), roundedSingle(p.y())};
}

void EditorImageView::setScrollSize(const QSizeF& size) {
    // std::lround has no defined result for NaN or infinity, so such sizes are dropped.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()))
        return;
    QScrollBar* h = m_scrollView->horizontalScrollBar();
    QScrollBar* v = m_scrollView->verticalScrollBar();
    h->setValue(h->value() - int(std::lround(size.width() * m_zoom)));
    // Taking from the vertical value shows what lies higher up, as scroll values grow downwards; a
    // positive height thus moves the visible area towards larger canvas y.
    v->setValue(v->value() - int(std::lround(size.height() * m_zoom)));
}

QPointF EditorImageView::widgetPointForViewPoint(const QPointF& p) const {
    return {(p.x() - m_boundsOrigin.x()) * m_zoom - scrollX(),
            (m_boundsOrigin.y() + m_frameSize.height() - p.y()) * m_zoom - scrollY()};
}

QRectF EditorImageView::widgetRectForViewRect(const QRectF& r) const {
    // With y up, QRectF::bottom() is the largest y and so the upper edge on the screen.
    const QPointF topLeft = widgetPointForViewPoint(QPointF(r.left(), r.bottom()));
    return {topLeft, QSizeF(r.width() * m_zoom, r.height() * m_zoom)};
}

QRectF EditorImageView::viewRectForWidgetRect(const QRectF& r) const {
    // The reverse of the above: the widget rectangle's lower edge has the smallest canvas y, where
    // the resulting rectangle starts.
    const QPointF bottomLeft = viewPointForWidgetPoint(r.bottomLeft());
    return {bottomLeft, QSizeF(r.width() / m_zoom, r.height() / m_zoom)};
}

// The hull of everything that can leave a mark: the background, where it has an image, and the
// dirty rectangles of live and flattened objects. Whole-view repaints are cut down to it, so an
// object that draws outside its dirtyRects would lose that part. The result is null for an empty
// document.
QRectF EditorImageView::resizeDirtyRectToContentSize() const {
    if (!m_controller || !m_controller->document())
        return {};
    const auto& data = m_controller->document()->docData();
    QRectF hull(data->backgroundPosition(), data->backgroundSize());
    if (!data->backgroundImageRep())
        hull = QRectF();
    for (const auto* list : {&data->graphics(), &data->flattenedGraphics()})
        for (const auto& object : *list)
            if (const auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get()))
                for (const QRectF& rect : entry->dirtyRects())
                    hull = unite(hull, rect);
    return integralHull(hull);
}

// Invalidation.

void EditorImageView::setNeedsDisplayInRects(const QList<QRectF>& rects) {
    for (const QRectF& rect : rects) {
        // Dropped just when there is no extent in either direction. A horizontal line has no
        // height but still has to be repainted.
        if (rect.isEmpty() && rect.width() <= 0 && rect.height() <= 0)
            continue;
        // A pixel more around: antialiased edges reach into the next pixel.
        const QRect around = widgetRectForViewRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1);
        const QRect area = around & QRect(QPoint(0, 0), size());
        if (!area.isEmpty()) {
            // Remembered apart from Qt's own update region: a zoom or a guide may ask to show the
            // same place again, and paintEvent must then still compose it anew.
            m_pendingChanges |= area;
            update(area);
        }
        // The frame reaches beyond the widget: what it holds there is no longer current either.
        if (m_frameKey.scale > 0)
            m_frameCurrent -= frameAreaForViewRect(viewRectForWidgetRect(QRectF(around)),
                                                   m_frameKey.scale, m_frameKey.corner);
    }
}

void EditorImageView::markGraphicDirty(const std::shared_ptr<Platform::Object>& object) {
    if (!object || !m_controller)
        return;
    // An effect drops the flat picture without a look at the flattened list.
    if (object->isKindOfClass(QStringLiteral("BaseEffect"))) {
        dirtyCache();
        return;
    }
    // An object outside this list is composed over the flat picture in each pass, so its change
    // needs no new flat picture, just a repaint of its rectangles.
    const QList<Platform::ObjectRef> flat =
        m_controller->flatGraphicsArrayController().arrangedObjects();
    if (std::find(flat.begin(), flat.end(), object) != flat.end())
        dirtyCache();
}

bool EditorImageView::editorWindowIsFrontmost() const {
    const QWidget* top = window();
    if (!top || !top->isVisible())
        return false;
    const QWidget* active = QApplication::activeWindow();
    // A tool window of the editor window (the crop pop-over) keeps it the front one.
    while (active && active != top && (active->windowFlags() & Qt::Tool) == Qt::Tool &&
           active->parentWidget())
        active = active->parentWidget()->window();
    // No active window counts as frontmost too, so changes made then are drawn without waiting for
    // the window to become active.
    return !active || active == top;
}

// Each command is on while it would change something: zoomIn below the largest scale,
// zoomToActualSize away from 100 %. Those also need the window in front. Any other name answers
// true at once, without the window test.
bool EditorImageView::validateZoomAction(const QString& action) const {
    bool enabled = true;
    if (action == QLatin1String("zoomToActualSize:"))
        enabled = m_zoom != 1.0;
    else if (action == QLatin1String("zoomIn:"))
        enabled = m_zoom < kMaximumScale;
    else if (action == QLatin1String("zoomOut:"))
        enabled = m_zoom > kMinimumScale;
    else if (action == QLatin1String("zoomFitInWindow:") ||
             action == QLatin1String("zoomFitInWindowMainMenu:"))
        enabled = m_zoom != scaleForZoomToFit();
    else
        return true;
    return enabled && editorWindowIsFrontmost();
}

void EditorImageView::dirtyCache() {
    // Three cases: during a live zoom the request is noted for setInLiveZoom to carry out at the
    // end, with the window in front the picture goes at once, and otherwise it is marked stale for
    // paintEvent.
    m_flatDirtyInLiveZoom |= m_inLiveZoom;
    if (editorWindowIsFrontmost() && !m_inLiveZoom)
        forceDirtyCache();
    else if (!m_inLiveZoom)
        // A change made while another window is in front (a dialog that asked first) is
        // still a change: the next pass draws it.
        m_flatCacheStale = true;
}

// The frame was composed over the flat picture, so nothing in it is current once that goes. The
// scale of 0 marks that there is no picture; paintEvent builds a new one when it next runs.
void EditorImageView::forceDirtyCache() {
    m_flatCacheStale = false;
    m_flatCache = QImage();
    m_flatCacheScale = 0;
    m_frameCurrent = QRegion();
    update();
}

// The pixels already on screen are moved and Qt asks for the uncovered strips alone. While
// setMagnification sets the scroll bars this is left out, as the whole widget is repainted
// afterwards.
void EditorImageView::scrolledBy(int dx, int dy) {
    if (m_zooming)
        return;
    scroll(dx, dy);
}

bool EditorImageView::event(QEvent* event) {
    // The native window handle can be missing before the first show and can change later, so the
    // screen connection is made anew at both events.
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
        watchScreen();
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyWithEvent(gesture->value(), gesture->position());
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void EditorImageView::watchScreen() {
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (!handle)
        return;
    // The former connection is dropped first; otherwise each show would add another and one screen
    // change would clear the pictures several times.
    disconnect(m_screenConnection);
    // A screen of another pixel density: the pictures at the old scale are of no use.
    m_screenConnection = connect(handle, &QWindow::screenChanged, this, [this] {
        m_pictures.clear();
        forceDirtyCache();
    });
}

// Drawing.

// Rectangles in the device pixels of the context's image, as the drawers read them.
QVariantMap EditorImageView::contextInfo(DrawingContext& context, const QRectF& dirtyRectInUnits,
                                         double scale) const {
    // The drawers read device pixels, so the dirty rectangle, the bounds and the target go through
    // the context's transform. Callers must therefore have set the translation already.
    const QTransform toDevice = context.worldTransform();
    const QRectF bounds(m_boundsOrigin, m_frameSize);
    QVariantMap info =
        context.contextInfo(toDevice.mapRect(dirtyRectInUnits), toDevice.mapRect(bounds));
    const auto& document = m_controller->document();
    info.insert(QString::fromLatin1(Constants::kContextColorSpace),
                QVariant::fromValue(document->docData()->captureColorSpace()));
    // Effects work on the canvas, widened to take in a perspective-transformed picture that
    // reaches beyond it.
    QRectF target = m_controller->canvasRect();
    const QRectF effected = document->docData()->perspectiveEffectedRect();
    if (effected.width() > 0 && effected.height() > 0)
        target = target.united(effected);
    info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect), toDevice.mapRect(target));
    info.insert(QString::fromLatin1(Constants::kContextInfoScaleFactor), scale);
    // The first factor is the scale of this picture, coarser steps below 50 % zoom included; this
    // second one leaves those steps out.
    info.insert(QString::fromLatin1(Constants::kContextInfoTrueScaleFactor),
                trueBackingScaleFactorRelativeToZoom());
    return info;
}

// Draws the flattened part of the document over the whole frame, not just the visible area, so
// that scrolling needs no new picture. A frame of 680 x 510 points at scale 2 takes 1360 x 1020
// pixels.
void EditorImageView::buildFlatCache(double scale) {
    const QRectF bounds(m_boundsOrigin, m_frameSize);
    const int width = std::max(1, int(std::ceil(bounds.width() * scale)));
    const int height = std::max(1, int(std::ceil(bounds.height() * scale)));
    if (m_flatCache.size() != QSize(width, height))
        m_flatCache = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image when the allocation fails; paintEvent then stops after the surround.
    if (m_flatCache.isNull())
        return;
    m_flatCache.fill(Qt::transparent);
    m_flatCacheScale = scale;
    // In canvas points with y up, bounds.bottom() is the upper edge, which is row 0 of the
    // picture.
    m_flatCacheTopLeft = QPointF(bounds.left(), bounds.bottom());
    // The count is part of the frame's key, so a rebuilt flat picture makes paintEvent compose the
    // frame again even at the same place and scale.
    ++m_flatCacheBuilds;
    // The work borrows locals by reference and writes members, which relies on runOnPool returning
    // after it has finished.
    DrawingFrame::runOnPool([&] {
        DrawingContext context(m_flatCache, scale);
        DrawingContext::Scope current(context);
        context.translate(-bounds.left(), -bounds.top());
        QVariantMap info = contextInfo(context, bounds, scale);
        FlatRenderer flat;
        flat.drawFromDoc(*m_controller->document()->docData(), info);
    });
}

// Runs at the start of each paint. It joins the outlines of all selection areas into one path for
// the ants, sets the warning of the Selection tool, and keeps the timer that makes the ants move.
// The timer asks for a repaint, which leads back here, so no other code has to drive the
// animation.
void EditorImageView::updateAnts() {
    Platform::BezierPath outline;
    bool march = true;
    bool any = false;
    bool lowTolerance = false;
    ToolControllerProtocol& tools = m_controller->toolController();
    // The selection being drawn; a freehand one keeps its ants between passes.
    if (auto drawn = std::dynamic_pointer_cast<SelectionGraphic>(tools.tempGraphicDrawer()))
        m_selectionGraphicBeingDrawn = std::move(drawn);
    else if (m_selectionGraphicBeingDrawn &&
             (m_selectionGraphicBeingDrawn->selectionShape() != SelectionGraphic::LassoShape ||
              !m_selectionGraphicBeingDrawn->isBeingCreated()))
        m_selectionGraphicBeingDrawn.reset();
    // The area being drawn may not be in the controller's list yet; the contains test keeps its
    // outline from being added twice, which would also draw it twice.
    QList<Platform::ObjectRef> areas = m_controller->selectionsArray();
    if (m_selectionGraphicBeingDrawn && !areas.contains(m_selectionGraphicBeingDrawn))
        areas.append(m_selectionGraphicBeingDrawn);
    for (const auto& object : areas) {
        const auto* area = dynamic_cast<const SelectionGraphic*>(object.get());
        if (!area)
            continue;
        if (area->lowTolerancePath() && area->snappingEnabled())
            lowTolerance = true;
        // Smart Move pieces themselves (not kinds of them) and low-tolerance outlines have no
        // ants.
        if (area->lowTolerancePath() || object->className() == QLatin1String("SmartMoveGraphic")) {
            m_ants.hide();
            continue;
        }
        // The ants follow the snapped outline where snapping is on and the outline as drawn
        // otherwise. Either may be absent; such an area adds nothing to the path but still counts
        // as one.
        const std::optional<Platform::BezierPath> path =
            area->snappingEnabled() ? area->snapPath() : area->srcPath();
        if (path)
            outline.path().addPath(path->path());
        // One area whose ants should stand still stops them for all, since they are drawn as one
        // path.
        if (march)
            march = area->antsShouldMarch();
        any = true;
    }
    // The Selection panel's warning follows what the canvas shows.
    if (tools.currentToolType() == ShapeGraphic::ToolSelection)
        if (const auto tool = tools.currentTool();
            tool && tool->showLowToleranceWarning() != lowTolerance)
            tool->setShowLowToleranceWarning(lowTolerance);
    // With nothing to outline the timer must stop as well, or it would go on asking for repaints
    // of the old place.
    if (!any || outline.path().isEmpty()) {
        if (m_ants.isShowing())
            m_ants.hide();
        m_antsBounds.reset();
        m_antsTimer.cancel();
        return;
    }
    m_ants.setZoomLevel(m_zoom);
    m_ants.showAntsForPath(outline, march);
    // Two screen points more around, whatever the zoom: at 50 % that is 4 canvas points.
    const QRectF bounds =
        outline.path().boundingRect().adjusted(-2 / m_zoom, -2 / m_zoom, 2 / m_zoom, 2 / m_zoom);
    // The timer is left alone while it runs for the same bounds. Each tick causes a paint that
    // comes through here, so a restart without need would happen about 15 times a second. The tick
    // reads m_antsBounds when it fires, not a copy.
    if (march && (!m_antsBounds || *m_antsBounds != bounds || !m_antsTimer.isActive())) {
        m_antsTimer = Platform::Clock::system().schedule(
            std::chrono::milliseconds(66),
            [this] {
                if (m_antsBounds)
                    setNeedsDisplayInRects({*m_antsBounds});
            },
            true);
    } else if (!march) {
        m_antsTimer.cancel();
    }
    m_antsBounds = bounds;
}

void EditorImageView::showSmartMoveOutline(const QList<Platform::BezierPath>& paths) {
    // Hidden first, so that the new paths replace those still showing, and given the zoom before
    // the outline is made.
    m_smartMoveOutline.hide();
    m_smartMoveOutline.setZoomLevel(m_zoom);
    m_smartMoveOutline.showBluePulsingOutlineForArrayOfPaths(paths);
    if (!m_smartMoveOutline.pulsingOutlineShowing()) {
        m_smartMoveOutlineTimer.cancel();
        return;
    }
    QRectF bounds;
    for (const auto& path : paths)
        bounds |= path.path().boundingRect();
    // The margin is four screen points at the present zoom, and the timer keeps this rectangle for
    // as long as it runs.
    bounds.adjust(-4 / m_zoom, -4 / m_zoom, 4 / m_zoom, 4 / m_zoom);
    // The pulse is drawn at the clock's time: the outline's area is repainted while it shows,
    // and the pulse starts over once it went round every path.
    m_smartMoveOutlineTimer = Platform::Clock::system().schedule(
        std::chrono::milliseconds(50),
        [this, bounds, paths] {
            if (m_smartMoveOutline.pulsingOutlineShowing() &&
                m_smartMoveOutline.bluePulsingOutline().animations.isEmpty()) {
                m_smartMoveOutline.hide();
                m_smartMoveOutline.showBluePulsingOutlineForArrayOfPaths(paths);
            }
            setNeedsDisplayInRects({bounds});
        },
        true);
    setNeedsDisplayInRects({bounds});
}

void EditorImageView::hideSmartMoveOutline() {
    if (!m_smartMoveOutline.pulsingOutlineShowing())
        return;
    m_smartMoveOutline.hide();
    m_smartMoveOutlineTimer.cancel();
    update();
}

// Paints in layers: surround, frame, guides. Before that it settles which parts of the frame can
// be used as they are. A missing flat picture is built, the frame is placed on its grid, outdated
// parts are struck from m_frameCurrent, and composeFrame fills in what is needed. The steps depend
// on that order, as the frame's key holds the count of flat builds and the pieces are worked out
// from its corner.
void EditorImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const double backing = devicePixelRatioF();
    // The widget may have come to a screen of another density. Dropping the flat picture is
    // enough: the new build changes the frame's key, and the frame is composed again.
    if (backing != m_lastBackingScale) {
        m_lastBackingScale = backing;
        m_flatCache = QImage();
    }
    if (m_flatCacheStale && !m_inLiveZoom)
        forceDirtyCache();
    if (m_controller)
        updateAnts();
    // The region as given, piece by piece: a bounding box of scattered pieces (the guides
    // span the canvas) would compose every object between them.
    const QRegion region = event->region();
    // Two kinds of repaint meet here. m_showAgain marks places where just the presentation
    // changed, such as a zoom or a guide; what the frame holds there can still be used. The rest
    // of the region is composed anew. The mark is taken over and cleared at once, so that it
    // serves for one pass.
    QRegion showAgain = region & m_showAgain;
    m_showAgain = QRegion();
    for (const QRect& rect : region)
        paintInBands(painter, rect, [&](const QRect& band) { paintSurround(painter, band); });
    if (!m_controller || !m_controller->document())
        return;
    const double s = backingScaleFactorRelativeToZoom();
    // An existing picture at another scale is kept, as happens during a live zoom; composeFrame
    // stretches it.
    if (m_flatCache.isNull())
        buildFlatCache(s);

    // The frame covers the visible area at the render scale. Its corner sits on a grid of
    // canvas points, so small zoom steps and scrolls leave its transform, and with it the
    // objects' pictures, as they were.
    const QPointF topLeft = viewPointForWidgetPoint(QPointF(0, 0));
    const QPointF bottomRight = viewPointForWidgetPoint(QPointF(width(), height()));
    // At s = 2 the grid is 128 canvas points. A visible corner at (-175, 495) gives floor(-1.37) =
    // -2 and ceil(3.87) = 4, so the frame's corner is (-256, 512). It lies left of and above the
    // visible area because x is rounded down and y, which runs up, is rounded up.
    QPointF corner(std::floor(topLeft.x() * s / kFrameGrid) * kFrameGrid / s,
                   std::ceil(topLeft.y() * s / kFrameGrid) * kFrameGrid / s);
    // The corner may lie almost one grid step outside the visible area; the extra step in each
    // direction makes the frame still reach its far edges.
    const QSize frameSize(std::max(1, int(std::ceil(width() / m_zoom * s)) + kFrameGrid),
                          std::max(1, int(std::ceil(height() / m_zoom * s)) + kFrameGrid));
    // Kept at the largest size asked for: zoom steps alternate between sizes, and a fresh
    // buffer each time costs its allocation and page faults.
    if (m_frame.width() < frameSize.width() || m_frame.height() < frameSize.height())
        m_frame = QImage(std::max(frameSize.width(), m_frame.width()),
                         std::max(frameSize.height(), m_frame.height()),
                         QImage::Format_ARGB32_Premultiplied);
    if (m_frame.isNull() || m_flatCache.isNull())
        return;
    // Where the frame as placed still covers the visible area, it stays where it is: what it
    // holds is then current for a zoom step back and forth as well.
    if (m_frameKey.scale == s && m_frameKey.flatBuilds == m_flatCacheBuilds &&
        m_frameKey.size == m_frame.size()) {
        // The old corner is kept where all four visible edges fall inside the frame placed there.
        // The y differences are taken from the corner downwards, as canvas y runs up.
        const QPointF& old = m_frameKey.corner;
        if ((topLeft.x() - old.x()) * s >= 0 && (old.y() - topLeft.y()) * s >= 0 &&
            (bottomRight.x() - old.x()) * s <= m_frame.width() &&
            (old.y() - bottomRight.y()) * s <= m_frame.height())
            corner = old;
    }

    // What the frame holds stays true only for the same placing, scale and flat picture.
    const FrameKey key{corner, s, m_flatCacheBuilds, m_frame.size()};
    // Frame pixels have another meaning after any change of place, scale, flat picture or buffer
    // size, so none of them counts as current.
    if (!(key == m_frameKey)) {
        m_frameKey = key;
        m_frameCurrent = QRegion();
    }
    // Done before the new zoom is stored, because dropKnobsDrawnAtAnotherZoom needs both the old
    // and the new one.
    if (m_zoom != m_frameKnobZoom) {
        dropKnobsDrawnAtAnotherZoom();
        m_frameKnobZoom = m_zoom;
    }
    // Where the widget is only to show the frame again, the frame pixels that are current are
    // used as they are and only the rest is composed; where a frame pixel is not exactly a
    // device pixel, the smoothing reads one more around.
    const QPointF cornerInWidget = widgetPointForViewPoint(corner);
    // Zoom 1 on a screen of scale 2 renders at s = 2, and 1 * 2 / 2 = 1 maps pixel to pixel. Zoom
    // 0.4 on a screen of scale 1 renders at 0.8, which gives 0.5 and needs smoothing. The corner
    // must also fall on a whole widget position.
    const double devicePerFramePixel = m_zoom * backing / s;
    const bool pixelExact = std::abs(devicePerFramePixel - 1.0) < 1e-9 &&
                            std::abs(cornerInWidget.x() - std::round(cornerInWidget.x())) < 1e-9 &&
                            std::abs(cornerInWidget.y() - std::round(cornerInWidget.y())) < 1e-9;
    // A place with a changed object is composed even if a zoom or guide also asked to show it
    // again; its old frame pixels are out of date.
    showAgain -= m_pendingChanges;
    const int margin = pixelExact ? 0 : 1;
    QRegion shownAgain;
    for (const QRect& rect : showAgain)
        shownAgain |= frameAreaForViewRect(viewRectForWidgetRect(QRectF(rect)), s, corner)
                          .adjusted(-margin, -margin, margin, margin) &
                      m_frame.rect();
    // The first set is composed whether or not the frame holds it; the second is just what the
    // show-again places lack. When a guide moves over a frame that is current, the second set is
    // empty and no object is drawn.
    QList<FramePiece> pieces = widgetPieces(region - showAgain, s, corner);
    pieces += missingPieces(shownAgain - m_frameCurrent, s, corner);
    composeFrame(pieces, s, corner);
    // Changes outside this region stay pending, as Qt may paint them in a later event.
    m_pendingChanges -= region;

    // At high zoom the pixels show as hard squares; during a resize, speed comes first.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 5.0 && !m_inLiveResize);
    // A piece without content is left as paintSurround drew it.
    for (const QRect& rect : region)
        paintInBands(painter, rect, [&](const QRect& band) {
            QRectF r;
            QRect area;
            if (framePiece(band, s, corner, r, area))
                painter.drawImage(frameAreaInWidget(area, s, corner), m_frame, QRectF(area));
        });
    // The guides go over the finished pass, unclipped by the canvas.
    drawSnapLine(painter, m_xSnap);
    drawSnapLine(painter, m_ySnap);
}

// Fills the rectangle with the surround colour first, since nothing else erases it, and lays the
// canvas over that. With no document the surround is all there is.
void EditorImageView::paintSurround(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, palette().color(QPalette::Dark));
    if (!m_controller || !m_controller->document())
        return;
    // The checkerboard and the canvas colour go straight into the widget.
    painter.save();
    painter.setClipRect(rect);
    const QRectF canvas = widgetRectForViewRect(m_controller->canvasRect());
    QBrush checker(m_checkerTile);
    // The pattern starts at the canvas corner, so it moves with the canvas when scrolling instead
    // of standing still behind it.
    checker.setTransform(QTransform::fromTranslate(canvas.left(), canvas.top()));
    painter.fillRect(canvas & QRectF(rect), checker);
    // Painted over the checkerboard, so a colour that is partly transparent lets the pattern show
    // through.
    painter.fillRect(canvas & QRectF(rect), m_controller->backgroundColor().toQColor());
    painter.restore();
}

// Row 0 of the frame is at corner.y() and canvas y runs up, so the rectangle's upper edge,
// bottom(), gives its first row. With the corner at (-256, 512) and s = 2, the rectangle (0, 0,
// 100, 50) starts at (512, 924) and is 200 x 100 pixels. Partly touched pixels are included.
QRect EditorImageView::frameAreaForViewRect(const QRectF& r, double s,
                                            const QPointF& corner) const {
    return QRectF((r.left() - corner.x()) * s, (corner.y() - r.bottom()) * s, r.width() * s,
                  r.height() * s)
        .toAlignedRect();
}

// Gives the canvas rectangle in r and the frame pixels in area for a widget rectangle; false means
// there is nothing to draw. Both the composing and the final drawing come through here, so that
// they agree on what a piece covers.
bool EditorImageView::framePiece(const QRect& rect, double s, const QPointF& corner, QRectF& r,
                                 QRect& area) const {
    r = viewRectForWidgetRect(QRectF(rect));
    // A repaint of the whole view is cut down to where there is content.
    if (sizeEquals(QSizeF(rect.size()), QSizeF(size())))
        r = r.intersected(resizeDirtyRectToContentSize());
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    area = frameAreaForViewRect(r, s, corner) & m_frame.rect();
    return !area.isEmpty();
}

// The target follows from the whole frame pixels of the area, not from the piece's own rectangle,
// which may be smaller after the alignment. Source and target thus match, and pieces side by side
// meet without a shift.
QRectF EditorImageView::frameAreaInWidget(const QRect& area, double s,
                                          const QPointF& corner) const {
    return QRectF(
        widgetPointForViewPoint(QPointF(corner.x() + area.x() / s, corner.y() - area.y() / s)),
        QSizeF(area.width() / s * m_zoom, area.height() / s * m_zoom));
}

QList<EditorImageView::FramePiece> EditorImageView::widgetPieces(const QRegion& region, double s,
                                                                 const QPointF& corner) const {
    QList<FramePiece> pieces;
    for (const QRect& rect : coalescedRects(region)) {
        FramePiece piece;
        if (!framePiece(rect, s, corner, piece.r, piece.area))
            continue;
        // framePiece has cut a whole-view piece down to the content. The pixels beyond still hold
        // what was there before, for example an object since moved away, so the full area is
        // listed for clearing.
        if (sizeEquals(QSizeF(rect.size()), QSizeF(size())))
            piece.cleared = frameAreaForViewRect(viewRectForWidgetRect(QRectF(rect)), s, corner) &
                            m_frame.rect();
        pieces.append(piece);
    }
    return pieces;
}

// Starts from frame pixels, where widgetPieces starts from widget rectangles. A piece can consist
// of nothing but pixels to clear; composeFrame handles it without drawing any object.
QList<EditorImageView::FramePiece> EditorImageView::missingPieces(const QRegion& inFrame, double s,
                                                                  const QPointF& corner) const {
    // Beyond the content the frame holds nothing: those pixels are cleared, not composed.
    const QRect content = frameAreaForViewRect(resizeDirtyRectToContentSize(), s, corner);
    QList<FramePiece> pieces;
    for (const QRect& rect : coalescedRects(inFrame)) {
        FramePiece piece;
        piece.cleared = rect & m_frame.rect();
        piece.area = piece.cleared & content;
        // Back to canvas points: the row after the last one is the lower edge, where a rectangle
        // with y up starts.
        piece.r = QRectF(corner.x() + piece.area.x() / s,
                         corner.y() - (piece.area.y() + piece.area.height()) / s,
                         piece.area.width() / s, piece.area.height() / s);
        if (!piece.cleared.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

// The frame can survive a zoom step, but knobs and ants in it were drawn for the old zoom. What
// they may cover is struck from the current part and composed again; the rest of the frame is
// kept.
void EditorImageView::dropKnobsDrawnAtAnotherZoom() {
    if (m_frameCurrent.isEmpty() || !m_controller)
        return;
    // The ants can run along outlines anywhere on the canvas, so the whole frame is given up.
    if (m_ants.isShowing()) {
        m_frameCurrent = QRegion();
        return;
    }
    // Knobs keep their size on the screen: around each object that shows them, as far as the
    // largest knob reaches at the smaller of the two zooms.
    const double reach = 24 / std::max(1e-3, std::min(m_zoom, m_frameKnobZoom));
    // These are the objects for which composeFrame draws knobs, and the lists must stay in step.
    // Going from zoom 2 to 0.5, the reach is 24 / 0.5 = 48 canvas points: the knobs to be drawn
    // now are the larger ones in canvas terms.
    QList<std::shared_ptr<Platform::Object>> shown = m_controller->selectionsArray();
    shown += m_controller->selectedObjects();
    if (const auto hover = m_controller->hoverObject())
        shown.append(hover);
    for (const auto& object : shown)
        if (auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            m_frameCurrent -=
                frameAreaForViewRect(shape->dirtyRect().adjusted(-reach, -reach, reach, reach),
                                     m_frameKey.scale, m_frameKey.corner);
}

// Composes each piece from the bottom up: flat picture, live objects, selection areas, knobs of
// the hovered, selection and selected objects, then ants and the Smart Move outline. The lists are
// gathered from the controller before the work goes to the pool, so the lists themselves are not
// fetched there. Afterwards the pieces count as current.
void EditorImageView::composeFrame(const QList<FramePiece>& pieces, double s,
                                   const QPointF& corner) {
    if (pieces.isEmpty())
        return;
    const auto& document = m_controller->document();
    DrawingFrame::Objects objects;
    for (const auto& object : document->objects())
        if (auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            objects.append(std::move(shape));
    QList<std::shared_ptr<ShapeGraphic>> selections;
    for (const auto& object : m_controller->selectionsArray())
        if (auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            selections.append(std::move(shape));
    QList<std::shared_ptr<ShapeGraphic>> selected;
    for (const auto& object : m_controller->selectedObjects())
        if (auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            selected.append(std::move(shape));
    const auto hover = std::dynamic_pointer_cast<ShapeGraphic>(m_controller->hoverObject());
    // Frame pixels per flat picture pixel. It is 1 when both have the same scale; a flat picture
    // made at 1 under a frame at 2 gives 2, and the picture is enlarged.
    const double k = s / m_flatCacheScale;
    // The frame's corner in pixels of the flat picture. A frame pixel (x, y) then lies at cacheAt
    // + (x, y) / k, which is how the source rectangle below is found. The value is negative where
    // the frame starts outside the flat picture.
    const QPointF cacheAt((corner.x() - m_flatCacheTopLeft.x()) * m_flatCacheScale,
                          (m_flatCacheTopLeft.y() - corner.y()) * m_flatCacheScale);
    const float knobScale = float(m_zoom);

    ++m_framesComposed;
    DrawingFrame::runOnPool([&] {
        QRect drawn;
        for (const FramePiece& piece : pieces) {
            if (piece.area.isEmpty()) {
                // Only what lies beyond the content: nothing to compose.
                QPainter p(&m_frame);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(piece.cleared, Qt::transparent);
                continue;
            }
            // A context of its own for each piece, so each piece's clip is only its own.
            DrawingContext context(m_frame, s);
            DrawingContext::Scope current(context);
            // Moves the frame's lower left corner to the origin: the stored corner is the upper
            // left one, so the frame's height in canvas points is taken off.
            context.translate(-corner.x(), -(corner.y() - m_frame.height() / s));
            // areaToDraw may ask for more than the piece, depending on the objects it meets. The
            // flat picture is laid down over this same area, so the objects drawn there do not
            // land on their own earlier pixels.
            const QRect grown =
                DrawingFrame::areaToDraw(objects, piece.area, context.worldTransform(), s) &
                m_frame.rect();
            drawn |= grown;
            if (!piece.cleared.isEmpty()) {
                // Nothing but the surround shows beyond the content.
                QPainter& p = context.painter();
                p.save();
                p.setWorldTransform(QTransform());
                p.setCompositionMode(QPainter::CompositionMode_Source);
                // The parts that the flat picture is about to replace are left out of the
                // clearing.
                for (const QRect& beyond : QRegion(piece.cleared) - QRegion(grown))
                    p.fillRect(beyond, Qt::transparent);
                p.restore();
            }
            {
                // What lies below the objects: the flat picture (stretched while a zoom goes
                // on).
                QPainter& p = context.painter();
                p.save();
                p.setWorldTransform(QTransform());
                p.setClipRect(grown);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.setRenderHint(QPainter::SmoothPixmapTransform, k != 1);
                // The source mode replaces the old frame pixels, transparent ones included, rather
                // than blending with them.
                p.drawImage(QRectF(grown), m_flatCache,
                            QRectF(cacheAt.x() + grown.x() / k, cacheAt.y() + grown.y() / k,
                                   grown.width() / k, grown.height() / k));
                p.restore();
            }
            context.setRedrawArea(grown);
            const QRectF grownInUnits(corner.x() + grown.x() / s,
                                      corner.y() - (grown.y() + grown.height()) / s,
                                      grown.width() / s, grown.height() / s);
            const QVariantMap info = contextInfo(context, grownInUnits, s);
            // The pictures of objects are kept in m_pictures between passes and used again while
            // the scale and placing allow it.
            DrawingFrame::drawObjects(context, objects, info, &m_pictures);
            for (const auto& graphic : selections)
                graphic->drawWithContextInfo(info);
            // Knobs of the hovered and selected objects.
            KnobDrawer::setKnobScale(knobScale);
            if (hover) {
                // The avoid list belongs to KnobDrawer and not to one graphic, so it is set before
                // each use and emptied at the end; otherwise the last object's list would apply to
                // the next one's knobs.
                KnobDrawer::setAvoidObjects({});
                context.saveGState();
                hover->drawHoveredKnobsInRect(piece.r);
                context.restoreGState();
            }
            for (const auto& graphic : selections) {
                graphic->drawKnobsInRect(piece.r);
                graphic->drawSpecialKnobsInRect(piece.r);
            }
            for (const auto& object : selected) {
                QList<std::shared_ptr<ShapeGraphic>> avoid;
                // Collects the magnifiers that lie above the selected object and overlap it. A
                // magnifier below the object, or one elsewhere on the canvas, is left out.
                for (const auto& other : objects)
                    if (other != object && std::dynamic_pointer_cast<MagnifyGraphic>(other) &&
                        other->dirtyRect().intersects(object->dirtyRect()) &&
                        m_controller->shapeGraphicIsBelowGraphic(object, other))
                        avoid.append(other);
                KnobDrawer::setAvoidObjects(avoid);
                context.saveGState();
                object->drawKnobsInRect(piece.r);
                object->drawSpecialKnobsInRect(piece.r);
                context.restoreGState();
            }
            KnobDrawer::setAvoidObjects({});
            if (m_ants.isShowing())
                m_ants.drawInContext(context);
            if (m_smartMoveOutline.pulsingOutlineShowing())
                m_smartMoveOutline.drawInContext(context);
        }
        // Trimmed once after all pieces, with the union of what they drew, so that no piece loses
        // a picture that a later one still needs.
        m_pictures.trim(drawn);
    });
    // Where cleared is set it contains the piece's area, so the larger of the two becomes current;
    // the cleared pixels are as final as the composed ones.
    for (const FramePiece& piece : pieces)
        m_frameCurrent |= piece.cleared.isEmpty() ? piece.area : piece.cleared;
}

// Snap guides.

QRectF EditorImageView::unscaledCanvasRect() const {
    return m_controller ? m_controller->canvasRect() : QRectF();
}

void EditorImageView::setNeedsDisplayForSnap(const std::optional<ObjectSnap>& snap) {
    if (!snap)
        return;
    // The guides are drawn over the frame, not into it: what lies under them need not be
    // composed again.
    for (const SnapIndicatorLine& stroke :
         snap->snapIndicatorPathInRect(unscaledCanvasRect(), m_zoom)) {
        // A vertical or horizontal guide has no thickness as a rectangle, so half the stroke width
        // is added on each side; otherwise the area would come out too narrow.
        const double half = stroke.width / 2;
        const QRectF rect = QRectF(stroke.line.p1(), stroke.line.p2())
                                .normalized()
                                .adjusted(-half, -half, half, half);
        const QRect area = widgetRectForViewRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1) &
                           QRect(QPoint(0, 0), size());
        if (!area.isEmpty()) {
            m_showAgain |= area;
            update(area);
        }
    }
}

// Both the old and the new guide are repainted: the first call wipes the old line and must come
// before the field changes, the second shows the new one.
void EditorImageView::showSnap(std::optional<ObjectSnap>& field,
                               const std::optional<ObjectSnap>& snap) {
    setNeedsDisplayForSnap(field);
    field = snap;
    setNeedsDisplayForSnap(field);
}

void EditorImageView::setXSnap(const std::optional<ObjectSnap>& snap) {
    showSnap(m_xSnap, snap);
}

void EditorImageView::setYSnap(const std::optional<ObjectSnap>& snap) {
    showSnap(m_ySnap, snap);
}

void EditorImageView::clearSnapLines() {
    setXSnap(std::nullopt);
    setYSnap(std::nullopt);
}

void EditorImageView::drawSnapLine(QPainter& painter, const std::optional<ObjectSnap>& snap) const {
    if (!snap)
        return;
    const QColor color = KRKThemeManager::sharedInstance().vistrelBlueColor();
    // Upright strokes on whole pixels: crisp without antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const SnapIndicatorLine& stroke :
         snap->snapIndicatorPathInRect(unscaledCanvasRect(), m_zoom)) {
        // Stroke widths are in canvas points and are brought to widget pixels. The flat cap ends
        // the line at its end points, so it does not stick out of the area that
        // setNeedsDisplayForSnap asked for.
        painter.setPen(QPen(color, stroke.width * m_zoom, Qt::SolidLine, Qt::FlatCap));
        const QLineF line(widgetPointForViewPoint(stroke.line.p1()),
                          widgetPointForViewPoint(stroke.line.p2()));
        const double half = stroke.width * m_zoom / 2;
        const QRect reach = QRectF(line.p1(), line.p2())
                                .normalized()
                                .adjusted(-half, -half, half, half)
                                .toAlignedRect();
        // The line is drawn whole for each band and cut by the band's clip. The area gets one more
        // pixel on each side, as in setNeedsDisplayForSnap.
        paintInBands(painter, reach.adjusted(-1, -1, 1, 1),
                     [&](const QRect&) { painter.drawLine(line); });
    }
}

// Input.

int ClickCounter::press(const QPointF& position, qint64 timestampMs) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const qint64 interval = hints ? hints->mouseDoubleClickInterval() : 400;
    const double distance = hints ? hints->startDragDistance() : 10;
    // Compared with the press just before, not with the first one, so a series can go on: with an
    // interval of 400 ms, presses at 0, 300 and 600 ms in one place count 1, 2 and 3. A press too
    // late or too far away starts again at 1.
    const bool again = m_count > 0 && timestampMs - m_time <= interval &&
                       QLineF(position, m_position).length() <= distance;
    m_count = again ? m_count + 1 : 1;
    m_time = timestampMs;
    m_position = position;
    return m_count;
}

// The keys change roles on the way: Ctrl becomes the canvas's Command and the Super key its
// Control.
quint32 EditorImageView::canvasModifierFlags(Qt::KeyboardModifiers modifiers) {
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= CanvasModifierFlags::Shift;
    if (modifiers & Qt::AltModifier)
        flags |= CanvasModifierFlags::Option;
    if (modifiers & Qt::ControlModifier)
        flags |= CanvasModifierFlags::Command;
    if (modifiers & Qt::MetaModifier)
        flags |= CanvasModifierFlags::Control;
    return flags;
}

// The location is rounded to whole canvas points, while the inside tests use the exact widget
// position. Both flags are the same here, as the widget is the visible area.
CanvasInputEvent EditorImageView::canvasEventForMouse(const QMouseEvent& event,
                                                      CanvasInputEvent::Type type,
                                                      int clickCount) const {
    CanvasInputEvent out;
    out.type = type;
    const QPointF position = event.position();
    out.location = pointForEvent(position);
    out.insideScrollView = QRectF(rect()).contains(position);
    out.insideVisibleArea = out.insideScrollView;
    out.modifierFlags = canvasModifierFlags(event.modifiers());
    out.clickCount = clickCount;
    // Measured from the last drag position in canvas points, with y still running down as in the
    // widget. The caller must therefore update m_lastDragPosition after building a drag event, or
    // the delta would be zero.
    out.delta = (position - m_lastDragPosition) / m_zoom;
    out.timestampMs = qint64(event.timestamp());
    return out;
}

CanvasInputEvent EditorImageView::canvasEventForKey(const QKeyEvent& event,
                                                    CanvasInputEvent::Type type) {
    CanvasInputEvent out;
    out.type = type;
    out.modifierFlags = canvasModifierFlags(event.modifiers());
    out.isRepeat = event.isAutoRepeat();
    out.timestampMs = qint64(event.timestamp());
    const int key = event.key();
    auto special = [](char16_t c) { return QString(QChar(c)); };
    // Keys with a code of their own come first, because Qt also gives a text for some of them,
    // such as Return and Space. A key that matches nothing leaves the characters empty.
    switch (key) {
    case Qt::Key_Up:
        out.characters = special(CanvasInputEvent::kUpArrow);
        break;
    case Qt::Key_Down:
        out.characters = special(CanvasInputEvent::kDownArrow);
        break;
    case Qt::Key_Left:
        out.characters = special(CanvasInputEvent::kLeftArrow);
        break;
    case Qt::Key_Right:
        out.characters = special(CanvasInputEvent::kRightArrow);
        break;
    case Qt::Key_Delete:
        out.characters = special(CanvasInputEvent::kForwardDelete);
        break;
    case Qt::Key_Backspace:
        out.characters = special(CanvasInputEvent::kBackspace);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        out.characters = special(CanvasInputEvent::kReturn);
        break;
    case Qt::Key_Escape:
        out.characters = special(CanvasInputEvent::kEscape);
        break;
    case Qt::Key_Space:
        out.characters = QStringLiteral(" ");
        break;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
            // The function keys follow one another in both numberings, so F3 gives the start code
            // plus 2.
            out.characters =
                special(char16_t(CanvasInputEvent::kFunctionKeysStart + (key - Qt::Key_F1)));
        } else if (!event.text().isEmpty() && event.text().at(0).isPrint()) {
            out.characters = event.text();
        } else if (key >= 0x20 && key < 0x10000 && QChar(char16_t(key)).isPrint()) {
            // With Ctrl held the text is a control character: the key's own character.
            const QChar c{char16_t(key)};
            out.characters =
                (event.modifiers() & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
        }
    }
    return out;
}

namespace {

// Turns the controller's entries into Qt actions, one kind per branch, and calls itself for
// submenus. With a router, the commands go through it; without one, they go straight to the
// controller. The titles collect what the top level offers.
void fillMenu(QMenu& menu, const QList<ImageController::ContextMenuItem>& items,
              Platform::CommandRouter* router, const std::shared_ptr<ImageController>& controller,
              QStringList& titles) {
    for (const auto& entry : items) {
        if (entry.own) {
            // A tool's item that names a command of the window goes through it.
            const QString action = entry.own->objectName();
            if (router && action.endsWith(QLatin1Char(':')))
                QObject::connect(entry.own, &QAction::triggered, entry.own,
                                 [router, action] { router->perform(action); });
            // The menu becomes the owner, so the action goes when the menu is deleted.
            entry.own->setParent(&menu);
            menu.addAction(entry.own);
            titles.append(entry.title);
        } else if (!entry.submenu.isEmpty()) {
            QMenu* sub = menu.addMenu(entry.title);
            sub->setTitle(entry.title);
            titles.append(entry.title + QLatin1String(" >"));
            // The submenu's titles go into a list that is dropped; the log shows the submenu by
            // its own title with " >".
            QStringList inner;
            fillMenu(*sub, entry.submenu, router, controller, inner);
        } else if (entry.isSeparator()) {
            menu.addSeparator();
            titles.append(QStringLiteral("-"));
        } else {
            QAction* action = nullptr;
            if (router) {
                action = router->makeAction(entry.action, entry.title, {}, &menu);
            } else {
                action = new QAction(entry.title, &menu);
                // An open menu does not keep the controller alive; when the controller is gone,
                // the command does nothing.
                const std::weak_ptr<ImageController> weak = controller;
                const QString name = entry.action;
                QObject::connect(action, &QAction::triggered, action, [weak, name] {
                    if (const auto c = weak.lock())
                        if (!c->performReshapeCommand(name) && !c->performClipboardAction(name))
                            c->performObjectCommand(name);
                });
            }
            if (entry.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            menu.addAction(action);
            titles.append(entry.title);
        }
    }
}

} // namespace

namespace {

// How often a drag held beyond the visible area scrolls again.
constexpr std::chrono::milliseconds kAutoscrollInterval(40);

// The widget pixels by which a point lies beyond the visible area.
QPoint overshoot(const QPointF& at, const QRectF& shown) {
    // Negative beyond the left edge and positive beyond the right: with 0 to 800 shown, 812.6
    // gives 12 and -5.2 gives -5. Less than a whole pixel outside gives 0, so it does not scroll.
    const int dx = at.x() < shown.left()    ? int(at.x() - shown.left())
                   : at.x() > shown.right() ? int(at.x() - shown.right())
                                            : 0;
    const int dy = at.y() < shown.top()      ? int(at.y() - shown.top())
                   : at.y() > shown.bottom() ? int(at.y() - shown.bottom())
                                             : 0;
    return {dx, dy};
}

} // namespace

// Called for each drag. The first one outside scrolls at once and starts the timer; one back
// inside stops it. The farther out the pointer is, the larger the step, since the overshoot is
// added as it is.
void EditorImageView::autoscroll(const QPointF& point) {
    const QPoint by = overshoot(widgetPointForViewPoint(point), QRectF(rect()));
    if (by.isNull() || !m_scrollView) {
        m_autoscrollTimer.cancel();
        return;
    }
    // Once the timer runs, it does the scrolling: the drags it sends back here add none.
    if (m_autoscrollTimer.isActive())
        return;
    m_scrollView->horizontalScrollBar()->setValue(m_scrollView->horizontalScrollBar()->value() +
                                                  by.x());
    m_scrollView->verticalScrollBar()->setValue(m_scrollView->verticalScrollBar()->value() +
                                                by.y());
    m_autoscrollTimer = Platform::Clock::system().schedule(
        kAutoscrollInterval, [this] { autoscrollStep(); }, true);
}

// Keeps the gesture going while the pointer rests outside the view and Qt sends no move events. It
// scrolls and then sends the controller a drag made from the last real one.
void EditorImageView::autoscrollStep() {
    // The pointer stays where it is on the screen; the canvas under it moves on.
    const QPoint by = overshoot(m_lastDragPosition, QRectF(rect()));
    QScrollBar* h = m_scrollView->horizontalScrollBar();
    QScrollBar* v = m_scrollView->verticalScrollBar();
    const int x = h->value(), y = v->value();
    h->setValue(x + by.x());
    v->setValue(y + by.y());
    // The scroll bars hold the values within their range, so two unchanged values mean the end is
    // reached and the timer can stop.
    if (by.isNull() || !m_controller || (h->value() == x && v->value() == y)) {
        m_autoscrollTimer.cancel();
        return;
    }
    // The gesture follows the canvas point now under the pointer.
    CanvasInputEvent drag;
    drag.type = CanvasInputEvent::Type::MouseDragged;
    // Worked out after the scrolling: the same widget position now lies over another canvas point,
    // and that is what extends the strip or moves the object.
    drag.location = pointForEvent(m_lastDragPosition);
    drag.modifierFlags = canvasModifierFlags(m_lastDragModifiers);
    drag.clickCount = 1;
    // The time since the last real drag is added to its timestamp, so the made-up events go on in
    // time instead of repeating one moment.
    drag.timestampMs = m_lastDragTimestamp + m_sinceLastDrag.elapsed();
    m_controller->mouseDragged(drag);
}

bool EditorImageView::endFieldEditing() {
    QWidget* focus = QApplication::focusWidget();
    // A text editor of another kind, or a field in another window, is left alone and answers
    // false.
    if (!focus || focus == this || focus->window() != window() || !qobject_cast<QLineEdit*>(focus))
        return false;
    focus->clearFocus();
    return true;
}

bool EditorImageView::leaveFullScreen() {
    QWidget* top = window();
    if (!top || !top->isFullScreen())
        return false;
    top->showNormal();
    return true;
}

// Builds the menu without showing it. It deletes itself when closed, so the caller must pop it up
// and not delete it.
QMenu* EditorImageView::contextMenuAt(const QMouseEvent& event) {
    if (!m_controller)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<ImageController::ContextMenuItem> items = m_controller->menuForEvent(
        canvasEventForMouse(event, CanvasInputEvent::Type::MouseDown, 1), menu);
    QStringList titles;
    fillMenu(*menu, items, m_router, m_controller, titles);
    // What the menu offers, for whoever reads the log (the program tests among them).
    Platform::log("Canvas context menu: %@", titles.join(QLatin1String(" | ")));
    return menu;
}

void EditorImageView::mousePressEvent(QMouseEvent* event) {
    // A secondary click, or a click with Super (which other desktops' Control-click is).
    const bool contextClick =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (contextClick && m_controller) {
        if (QMenu* menu = contextMenuAt(*event))
            menu->popup(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_controller) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int clicks = m_clicks.press(event->position(), qint64(event->timestamp()));
    // Set before the event is built, so a press has a delta of zero and the first drag is measured
    // from the press.
    m_lastDragPosition = event->position();
    m_controller->mouseDown(canvasEventForMouse(*event, CanvasInputEvent::Type::MouseDown, clicks));
    event->accept();
}

void EditorImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click: counted like any press.
    mousePressEvent(event);
}

void EditorImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_controller) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        const CanvasInputEvent drag =
            canvasEventForMouse(*event, CanvasInputEvent::Type::MouseDragged, 1);
        // After the event has been built, which measures its delta from the previous position. The
        // modifiers, timestamp and running clock are kept for autoscrollStep.
        m_lastDragPosition = event->position();
        m_lastDragModifiers = event->modifiers();
        m_lastDragTimestamp = qint64(event->timestamp());
        m_sinceLastDrag.start();
        m_controller->mouseDragged(drag);
    } else {
        m_controller->mouseMoved(
            canvasEventForMouse(*event, CanvasInputEvent::Type::MouseMoved, 0));
    }
    event->accept();
}

void EditorImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_controller) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Stopped before the release is passed on, so that no scrolling step sends a drag to a gesture
    // that has ended.
    m_autoscrollTimer.cancel();
    m_controller->mouseUp(canvasEventForMouse(*event, CanvasInputEvent::Type::MouseUp, 1));
    event->accept();
}

void EditorImageView::keyPressEvent(QKeyEvent* event) {
    handleKeyEvent(event);
}

void EditorImageView::keyReleaseEvent(QKeyEvent* event) {
    handleKeyEvent(event);
}

// Offers the key to the controller and learns through the next responder whether it was taken.
// Without a controller, the event is ignored and goes up to the parent.
void EditorImageView::handleKeyEvent(QKeyEvent* event) {
    if (!m_controller) {
        event->ignore();
        return;
    }
    const bool press = event->type() == QEvent::KeyPress;
    // A key handed on to the text editor just opened and left alone there comes back up the
    // widget chain: it is not the canvas's key a second time, or the two would hand it back
    // and forth until the stack ran out.
    if (press && m_keyBeingHandled) {
        event->ignore();
        return;
    }
    bool passedOn = false;
    // The callback refers to the local flag, so it has to be taken off again before this method
    // returns.
    m_controller->setNextResponder([&passedOn](const CanvasInputEvent&) { passedOn = true; });
    if (press) {
        // A clone is kept for redeliverKeyEvent, which can be called while keyDown runs. Its
        // presence also marks that a key is being handled, so it must be cleared straight
        // afterwards.
        m_keyBeingHandled.reset(event->clone());
        m_controller->keyDown(canvasEventForKey(*event, CanvasInputEvent::Type::KeyDown));
        m_keyBeingHandled.reset();
    } else {
        m_controller->keyUp(canvasEventForKey(*event, CanvasInputEvent::Type::KeyUp));
    }
    m_controller->setNextResponder(nullptr);
    // What the canvas does not take goes on to the window (its shortcuts and menus).
    event->setAccepted(!passedOn);
}

// Does nothing unless a key press is being handled and another widget has taken the keyboard;
// sending the key to this view would bring it back here.
void EditorImageView::redeliverKeyEvent() {
    QWidget* focus = QApplication::focusWidget();
    if (!m_keyBeingHandled || !focus || focus == this)
        return;
    // The receiver gets a copy of its own, since it changes the accepted state of what it handles.
    // sendEvent returns after the delivery, so the local copy lives long enough.
    const std::unique_ptr<QKeyEvent> copy(m_keyBeingHandled->clone());
    QCoreApplication::sendEvent(focus, copy.get());
}

void EditorImageView::setCanvasCursor(const CanvasCursor& cursor) {
    m_cursor = cursor;
    static const QHash<QString, Qt::CursorShape> shapes = {
        {QStringLiteral("arrow"), Qt::ArrowCursor},
        {QStringLiteral("openHand"), Qt::OpenHandCursor},
        {QStringLiteral("closedHand"), Qt::ClosedHandCursor},
        {QStringLiteral("resize_nesw"), Qt::SizeBDiagCursor},
        {QStringLiteral("resize_nwse"), Qt::SizeFDiagCursor},
        {QStringLiteral("resize_we"), Qt::SizeHorCursor},
        {QStringLiteral("resize_ns"), Qt::SizeVerCursor},
        {QStringLiteral("iBeam"), Qt::IBeamCursor},
        {QStringLiteral("cross"), Qt::CrossCursor},
    };
    // A name from the table uses the system's shape even when an image comes with it; the image
    // serves for other names.
    if (!cursor.image.isNull() && !shapes.contains(cursor.name)) {
        setCursor(
            QCursor(QPixmap::fromImage(cursor.image), cursor.hotSpot.x(), cursor.hotSpot.y()));
        return;
    }
    // A null cursor shows the arrow. A cursor with an unknown name and no image shows the cross.
    setCursor(
        QCursor(shapes.value(cursor.name, cursor.isNull() ? Qt::ArrowCursor : Qt::CrossCursor)));
}

// While the rectangles are off, as during a pan, the cursor set last stays.
void EditorImageView::invalidateCursorRects() {
    if (m_cursorRectsEnabled && m_controller)
        setCanvasCursor(m_controller->currentCursor());
}
