/*
 * Draws the dimmed surroundings, outline and eight resize knobs of the canvas over the image view,
 * and works out which knob or cursor belongs to a point. Hit tests and resizing work in canvas
 * points with y up, while painting converts to widget points through the view. During a resize,
 * resized() computes the new rectangle and setLiveRect() shows it, moves the size label and
 * repaints only what changed.
 */
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

// The view may be null; the mask then stays hidden and keeps the label as its own child.
CanvasMaskView::CanvasMaskView(EditorImageView* view, ImageController& controller)
    : QWidget(view), m_view(view), m_controller(controller) {
    setObjectName(QStringLiteral("CanvasMaskView"));
    // Presses reach the canvas view, which hands them to the canvas controller.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (view) {
        setGeometry(view->rect());
        show();
    }
    // A child of the window, so that it shows also beyond the canvas view's edges.
    m_sizeLabel = new QLabel(view ? view->window() : static_cast<QWidget*>(this));
    m_sizeLabel->setObjectName(QStringLiteral("pixelDisplayLabel"));
    m_sizeLabel->setAutoFillBackground(true);
    m_sizeLabel->setMargin(3);
    m_sizeLabel->hide();
}

CanvasMaskView::~CanvasMaskView() {
    // The label normally belongs to the window, not to the mask, so it would outlive the mask if
    // it were not deleted here.
    delete m_sizeLabel.data();
}

void CanvasMaskView::setCanvasRect(const QRectF& rect) {
    m_canvasRect = rect;
    if (m_view)
        setGeometry(m_view->rect());
    update();
}

void CanvasMaskView::setZoomLevel(double zoom) {
    // Zero, negative, infinite and NaN zooms are ignored and the last good one is kept.
    if (zoom > 0 && std::isfinite(zoom))
        m_zoom = zoom;
}

// Knobs run clockwise on screen from the bottom left corner: 0 bottom left, 1 left, 2 top left, 3
// top, 4 top right, 5 right, 6 bottom right, 7 bottom. Corners are even and sides odd, which
// knobForPoint() and resized() rely on. Since y grows upwards, top() is the lower edge.
QPointF CanvasMaskView::knobPoint(int knob) const {
    const QRectF r = boundingBox();
    switch (knob) {
    case 0:
        return {r.left(), r.top()};
    case 1:
        return {r.left(), r.center().y()};
    case 2:
        return {r.left(), r.bottom()};
    case 3:
        return {r.center().x(), r.bottom()};
    case 4:
        return {r.right(), r.bottom()};
    case 5:
        return {r.right(), r.center().y()};
    case 6:
        return {r.right(), r.top()};
    case 7:
        return {r.center().x(), r.top()};
    default:
        return {};
    }
}

QRectF CanvasMaskView::knobSquare(int knob) const {
    const double t = tolerance();
    const QPointF p = knobPoint(knob);
    return QRectF(p.x() - t, p.y() - t, 2 * t, 2 * t);
}

// A band lying wholly outside the canvas, two tolerances thick and one tolerance shorter at each
// end, where the corner squares take over. For a canvas 100 by 50 at the origin and a tolerance of
// 5, "left" covers x from -10 to 0 and y from 5 to 45. An unknown side gives an empty rectangle.
QRectF CanvasMaskView::lineRect(const QString& side) const {
    // In canvas points y grows upwards: bottom() is the top edge.
    const QRectF r = boundingBox();
    const double t = tolerance();
    if (side == QLatin1String("left"))
        return QRectF(QPointF(r.left() - 2 * t, r.top() + t), QPointF(r.left(), r.bottom() - t));
    if (side == QLatin1String("top"))
        return QRectF(QPointF(r.left() + t, r.bottom()),
                      QPointF(r.right() - t, r.bottom() + 2 * t));
    if (side == QLatin1String("right"))
        return QRectF(QPointF(r.right(), r.top() + t), QPointF(r.right() + 2 * t, r.bottom() - t));
    if (side == QLatin1String("bottom"))
        return QRectF(QPointF(r.left() + t, r.top() - 2 * t), QPointF(r.right() - t, r.top()));
    return {};
}

int CanvasMaskView::knobForPoint(const QPointF& point) const {
    // Inside the picture the tools draw: a knob square reaches in as far as it reaches out,
    // and only its outer part is the knob's (where its resize cursor shows).
    const QRectF canvas = boundingBox();
    if (point.x() > canvas.left() && point.x() < canvas.right() && point.y() > canvas.top() &&
        point.y() < canvas.bottom())
        return -1;
    // Squares go before bands, and where squares overlap on a small canvas the lowest number wins.
    for (int knob = 0; knob < 8; ++knob)
        if (knobSquare(knob).contains(point))
            return knob;
    const char* sides[] = {"left", "top", "right", "bottom"};
    // The order of the sides matters: index 0 to 3 becomes knob 1, 3, 5 or 7, the middle knob of
    // that side.
    for (int i = 0; i < 4; ++i)
        if (lineRect(QString::fromLatin1(sides[i])).contains(point))
            return 2 * i + 1;
    return -1;
}

CanvasCursor CanvasMaskView::cursorForLocation(const QPointF& point) const {
    const auto lowerHalf = [](QRectF r) {
        return QRectF(r.left(), r.top(), r.width(), r.height() / 2);
    };
    const auto upperHalf = [](QRectF r) {
        return QRectF(r.left(), r.center().y(), r.width(), r.height() / 2);
    };
    const auto rightHalf = [](QRectF r) {
        return QRectF(r.center().x(), r.top(), r.width() / 2, r.height());
    };
    // One point downwards on screen, as y grows upwards.
    const QPointF down(0, -1);
    const struct {
        QRectF area;
        const char* cursor;
    } areas[] = {
        {lowerHalf(knobSquare(0)).translated(down), "resize_nesw"},
        {lineRect(QStringLiteral("left")), "resize_we"},
        {upperHalf(knobSquare(2)), "resize_nwse"},
        {lineRect(QStringLiteral("top")).translated(down), "resize_ns"},
        {upperHalf(knobSquare(4)), "resize_nesw"},
        {lineRect(QStringLiteral("right")), "resize_we"},
        {rightHalf(knobSquare(6)), "resize_nwse"},
        {lineRect(QStringLiteral("bottom")).translated(down), "resize_ns"},
    };
    // The first area that holds the point decides; a point in none of them gets the null cursor.
    for (const auto& entry : areas)
        if (entry.area.contains(point))
            return CanvasCursor{QString::fromLatin1(entry.cursor), QPoint(8, 8)};
    return {};
}

// Moves only the sides the knob belongs to, and stops each one point short of the opposite side,
// so a drag can't turn the rectangle inside out. For a canvas 100 by 50 at the origin, knob 0
// dragged by (120, 10) gives left = min(120, 99) = 99 and low = min(10, 49) = 10, so the result is
// 1 wide and 40 high.
QRectF CanvasMaskView::resized(const QRectF& rect, int knob, const QPointF& delta) {
    double left = rect.left(), right = rect.right(), low = rect.top(), high = rect.bottom();
    if (knob == 0 || knob == 1 || knob == 2)
        left = std::min(left + delta.x(), right - 1);
    if (knob == 4 || knob == 5 || knob == 6)
        right = std::max(right + delta.x(), left + 1);
    if (knob == 2 || knob == 3 || knob == 4)
        high = std::max(high + delta.y(), low + 1);
    if (knob == 0 || knob == 6 || knob == 7)
        low = std::min(low + delta.y(), high - 1);
    return QRectF(QPointF(left, low), QPointF(right, high));
}

QString CanvasMaskView::sizeLabelText() const {
    if (!m_live)
        return {};
    // The translated string is itself the format, so each translation must keep two floating-point
    // places, width first.
    return QString::asprintf(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%.0f x %.0f"))
            .toUtf8()
            .constData(),
        m_live->width(), m_live->height());
}

void CanvasMaskView::setLiveRect(const std::optional<QRectF>& rect, const QPointF& pointer) {
    // Taken before m_live changes; the box is asked for again below to get the new outline.
    const QRectF before = boundingBox();
    m_live = rect;
    if (m_sizeLabel) {
        m_sizeLabel->setText(sizeLabelText());
        m_sizeLabel->setVisible(bool(rect));
        if (rect && m_view) {
            m_sizeLabel->adjustSize();
            const QPoint at =
                (m_view->widgetPointForViewPoint(pointer) + QPointF(20, 20)).toPoint();
            // The position is worked out in the view, but the label lives in its parent's
            // coordinates.
            m_sizeLabel->move(m_view->mapTo(m_sizeLabel->parentWidget(), at));
            m_sizeLabel->raise();
        }
    }
    if (!m_view) {
        update();
        return;
    }
    // Only the band between the two outlines changes: the dimming beyond both and the canvas
    // inside both stay, and repainting them would repaint the canvas beneath as well. The
    // margin covers the outline and the knob circles.
    constexpr int margin = 6;
    const QRect from = m_view->widgetRectForViewRect(before).toAlignedRect();
    const QRect to = m_view->widgetRectForViewRect(boundingBox()).toAlignedRect();
    // If the canvas grows from 100 to 120 wide with its left edge at 0, the outer region spans -6
    // to 126 and the inner one 6 to 94, and what lies between is repainted. An outline less than
    // 12 wide or high leaves no inner region, so the whole outer one is repainted.
    const QRegion outer = QRegion(from.adjusted(-margin, -margin, margin, margin)) +
                          QRegion(to.adjusted(-margin, -margin, margin, margin));
    const QRegion inner = QRegion(from.adjusted(margin, margin, -margin, -margin)) &
                          QRegion(to.adjusted(margin, margin, -margin, -margin));
    update(outer - inner);
}

void CanvasMaskView::paintEvent(QPaintEvent*) {
    if (!m_view)
        return;
    // Size and zoom are taken from the view at each paint, so the mask follows it without being
    // told.
    setGeometry(m_view->rect());
    setZoomLevel(m_view->zoomLevel());
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    if (m_sizeLabel) {
        QPalette colours = m_sizeLabel->palette();
        colours.setColor(QPalette::Window, theme.popoverAppearance().color(QPalette::Window));
        m_sizeLabel->setPalette(colours);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bb = m_view->widgetRectForViewRect(boundingBox());
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRect(bb);
    outside = outside.subtracted(inside);
    // The canvas covers the whole mask, so there is nothing to dim or outline.
    if (outside.isEmpty())
        return;
    QColor dim = theme.canvasBackgroundColor();
    dim.setAlphaF(0.8f);
    painter.fillPath(outside, dim);
    // From here on nothing is painted over the canvas itself; the knob circles show only their
    // outer part.
    painter.setClipPath(outside);
    const QColor text = theme.popoverAppearance().color(QPalette::WindowText);
    painter.setPen(QPen(text, 1));
    // The outline, broken 10 screen points before each knob, on canvases over 20 points.
    const QRectF canvas = boundingBox();
    if ((canvas.width() > 20 || canvas.height() > 20) && canvas.width() > 0 &&
        canvas.height() > 0) {
        for (int i = 0; i < 8; ++i) {
            QLineF segment(m_view->widgetPointForViewPoint(knobPoint(i)),
                           m_view->widgetPointForViewPoint(knobPoint((i + 1) % 8)));
            // Taking 10 off each end would leave nothing of a segment this short; one of 100 keeps
            // 80.
            if (segment.length() <= 20)
                continue;
            const QPointF unit = (segment.p2() - segment.p1()) / segment.length();
            segment = QLineF(segment.p1() + unit * 10, segment.p2() - unit * 10);
            // Half a line outwards, so that it lies outside the canvas.
            const QPointF normal(unit.y(), -unit.x());
            painter.drawLine(segment.translated(normal * -0.5));
        }
    }
    // The radius is in widget points, so the knobs keep their size at any zoom.
    for (int i = 0; i < 8; ++i)
        painter.drawEllipse(m_view->widgetPointForViewPoint(knobPoint(i)), 3, 3);
}
