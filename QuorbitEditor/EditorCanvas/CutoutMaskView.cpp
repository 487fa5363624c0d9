/*
 * Draws the cut-out guide line or strip over the canvas view and follows the drag that marks the
 * strip. A press on the canvas starts the drag, each move recomputes the strip from the press
 * point to the clamped pointer, and the release hands the strip to the controller a moment later.
 * The tracking direction decides which axis the drag measures. A cancel between the release and
 * the hand-over is remembered in a flag, which the next press clears again.
 */
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/PixelInfoController.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

CutoutMaskView::CutoutMaskView(EditorImageView* view, ImageController& controller)
    : QWidget(view), m_view(view), m_controller(controller) {
    setObjectName(QStringLiteral("CutoutMaskView"));
    // Mouse events pass through to the view below; this overlay gets its input through the
    // CanvasInputEvent methods.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

CutoutMaskView::~CutoutMaskView() = default;

void CutoutMaskView::closeReadout() {
    if (m_readout)
        m_readout->close();
    m_readout.reset();
}

// Without a view the state is only recorded. With one, the overlay takes the view's present size
// and comes to the front at each change.
void CutoutMaskView::setState(State state) {
    m_state = state;
    if (m_view) {
        setGeometry(m_view->rect());
        setVisible(state != State::Nothing);
        raise();
    }
    update();
}

void CutoutMaskView::setCanvasRect(const QRectF& rect) {
    if (rect == m_canvasRect)
        return;
    m_canvasRect = rect;
    // The guide point was clamped to the old canvas and may lie outside the new one.
    m_current = constrainTrackingPoint(m_current);
    update();
}

// Zero, negative and non-finite zooms are ignored, because insetAmount and guideLineWidth divide
// by the stored value.
void CutoutMaskView::setZoomLevel(double zoom) {
    if (zoom > 0 && std::isfinite(zoom))
        m_zoom = zoom;
}

// The upper limit is raised to the lower one where a rectangle has a negative extent, since
// std::clamp is undefined when its limits are reversed.
QPointF CutoutMaskView::constrainTrackingPoint(const QPointF& point) const {
    return QPointF(std::clamp(point.x(), m_canvasRect.left(),
                              std::max(m_canvasRect.left(), m_canvasRect.right())),
                   std::clamp(point.y(), m_canvasRect.top(),
                              std::max(m_canvasRect.top(), m_canvasRect.bottom())));
}

// At zoom 0.3 one screen point covers 3.33 canvas points, so the result is 4.
int CutoutMaskView::insetAmount() const {
    return m_zoom < 1 ? int(std::ceil(1 / m_zoom)) : 1;
}

void CutoutMaskView::mouseMoved(const CanvasInputEvent& event) {
    m_current = constrainTrackingPoint(event.location);
    update();
}

bool CutoutMaskView::mouseDown(const CanvasInputEvent& event) {
    m_strip = QRectF();
    m_cancelled = false;
    m_moved = false;
    const QPointF p = constrainTrackingPoint(
        QPointF(std::round(event.location.x()), std::round(event.location.y())));
    m_current = m_press = p;
    // The canvas's far edges count as outside.
    const QRectF& c = m_canvasRect;
    if (c.isNull() ||
        !(p.x() >= c.left() && p.x() < c.right() && p.y() >= c.top() && p.y() < c.bottom()))
        return false;
    m_dragging = true;
    return true;
}

void CutoutMaskView::mouseDragged(const CanvasInputEvent& event) {
    if (!m_dragging)
        return;
    const QPointF p = constrainTrackingPoint(
        QPointF(std::round(event.location.x()), std::round(event.location.y())));
    // Less than a whole point on both axes is no movement, so a plain click leaves m_moved false
    // and reports nothing.
    if (std::trunc(p.x() - m_press.x()) == 0 && std::trunc(p.y() - m_press.y()) == 0)
        return;
    m_current = p;
    const QRectF& c = m_canvasRect;
    // For a vertical strip on a canvas 480 high, a press at x 100 dragged to x 130 gives 30 by 480
    // starting at 100. Dragging left from 100 to 70 starts it at 70, as the smaller x is taken.
    if (m_trackingDir == 1)
        m_strip =
            QRectF(std::min(m_press.x(), p.x()), c.top(), std::abs(p.x() - m_press.x()), c.height())
                .toAlignedRect();
    else
        m_strip =
            QRectF(c.left(), std::min(m_press.y(), p.y()), c.width(), std::abs(p.y() - m_press.y()))
                .toAlignedRect();
    m_moved = true;
    setState(State::Strip);
    if (!m_readout) {
        const auto& document = m_controller.document();
        m_readout = PixelInfoController::controllerWithParentWindow(
            m_view ? m_view->window() : static_cast<QWidget*>(this),
            document ? document->scale() : 1.0);
    }
    m_readout->showWithPixels(m_trackingDir == 1 ? m_strip.width() : m_strip.height());
    m_controller.autoscroll(event);
}

void CutoutMaskView::mouseUp(const CanvasInputEvent& event) {
    if (!m_dragging)
        return;
    // The release point still counts, so this runs while m_dragging is true. It also shows the
    // strip and the readout again, which is why both are put away after it.
    mouseDragged(event);
    m_dragging = false;
    closeReadout();
    setState(State::GuideLine);
    // A vertical strip dragged straight up has moved but has no width; the emptiness test keeps it
    // from being reported.
    if (m_moved && !m_strip.isEmpty()) {
        // After the release has been handled; a cancel meanwhile drops the report.
        Platform::Clock::system().after(std::chrono::milliseconds(10),
                                        [this, alive = std::weak_ptr<bool>(m_alive)] {
                                            // The view can be destroyed within the delay; the weak
                                            // pointer to m_alive then has expired and the view is
                                            // not touched.
                                            if (!alive.expired())
                                                cutoutSelectionMade();
                                        });
    }
}

// False leaves the key to the caller, including an Escape pressed while no drag runs.
bool CutoutMaskView::keyDown(const CanvasInputEvent& event) {
    if (!m_dragging || event.characters != QString(QChar(CanvasInputEvent::kEscape)))
        return false;
    m_strip = QRectF();
    m_dragging = false;
    m_moved = false;
    closeReadout();
    setState(State::GuideLine);
    return true;
}

void CutoutMaskView::cutoutSelectionMade() {
    if (m_cancelled)
        return;
    // The controller gets the strip relative to the canvas corner: with the canvas starting at x
    // -20, a strip at x 100 is reported at 120.
    m_controller.finishCutoutWithCutoutRect(m_strip.translated(-m_canvasRect.topLeft()));
}

void CutoutMaskView::cancelCutout() {
    m_cancelled = true;
    m_controller.cancelCutout();
    cleanup();
}

void CutoutMaskView::clearCutoutRect() {
    m_strip = QRectF();
    update();
}

void CutoutMaskView::cleanup() {
    m_dragging = false;
    closeReadout();
    setState(State::Nothing);
    m_canvasRect = QRectF();
}

void CutoutMaskView::paintEvent(QPaintEvent*) {
    if (!m_view)
        return;
    QPainter painter(this);
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QRectF canvas = m_view->widgetRectForViewRect(m_canvasRect);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRect(canvas);
    painter.fillPath(outside.subtracted(inside), theme.canvasBackgroundColor());
    QColor blue = theme.vistrelBlueColor();
    if (!blue.isValid())
        blue = QColor(20, 110, 230);
    if (m_state == State::GuideLine) {
        blue.setAlphaF(0.75f);
        painter.setPen(QPen(blue, 1));
        const QPointF at = m_view->widgetPointForViewPoint(m_current);
        if (m_trackingDir == 1)
            painter.drawLine(QPointF(at.x(), canvas.top()), QPointF(at.x(), canvas.bottom()));
        else
            painter.drawLine(QPointF(canvas.left(), at.y()), QPointF(canvas.right(), at.y()));
    } else if (m_state == State::Strip) {
        const QRectF strip = m_view->widgetRectForViewRect(m_strip);
        blue.setAlphaF(0.75f);
        painter.fillRect(strip, blue);
        blue.setAlphaF(0.5f);
        painter.setPen(QPen(blue, 1));
        painter.drawRect(strip);
    }
}
