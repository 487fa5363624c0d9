#include "QuorbitEditor/Tray/TrayButtonBarView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace {

// Room kept around the centred view, so the bar's edges never touch its buttons.
constexpr QSize kMargin{16, 4};

} // namespace

QRect TrayButtonBarView::centredFrame(QSize bar, QSize view, Rounding rounding) {
    const double x = (bar.width() - view.width()) * 0.5;
    const double y = (bar.height() - view.height()) * 0.5;
    if (rounding == Rounding::Outward) {
        const int left = int(std::floor(x));
        const int top = int(std::floor(y));
        const int right = int(std::ceil(x + view.width()));
        const int bottom = int(std::ceil(y + view.height()));
        return QRect(left, top, right - left, bottom - top);
    }
    // Truncated towards zero, as a conversion to whole points does.
    return QRect(int(x), int(y), view.width(), view.height());
}

TrayButtonBarView::TrayButtonBarView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrayButtonBarView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPalette colours = palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(role, kTitleColour);
    // A pressed button's ground, a step lighter than the bar.
    colours.setColor(QPalette::Button, QColor(68, 70, 76));
    setPalette(colours);
}

void TrayButtonBarView::setCenteredView(QWidget* view) {
    if (m_centeredView)
        m_centeredView->removeEventFilter(this);
    m_centeredView = view;
    if (!view)
        return;
    view->setParent(this);
    view->installEventFilter(this);
    view->show();
    centre(view->sizeHint(), Rounding::Outward);
    updateGeometry();
}

QSize TrayButtonBarView::sizeHint() const {
    return minimumSizeHint();
}

QSize TrayButtonBarView::minimumSizeHint() const {
    const QSize inner = m_centeredView ? m_centeredView->sizeHint() : QSize(0, 0);
    return inner + kMargin;
}

void TrayButtonBarView::centre(QSize size, Rounding rounding) {
    if (m_centeredView)
        m_centeredView->setGeometry(centredFrame(this->size(), size, rounding));
}

void TrayButtonBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_centeredView)
        centre(m_centeredView->size(), Rounding::TruncateOrigin);
}

void TrayButtonBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the bar was hidden its view's buttons may have been hidden and shown again (the
    // library hides the canvas's): the view was fitted to none of them then, and no layout
    // request comes once they are back.
    if (m_centeredView) {
        centre(m_centeredView->sizeHint(), Rounding::TruncateOrigin);
        updateGeometry();
    }
}

bool TrayButtonBarView::eventFilter(QObject* watched, QEvent* event) {
    // The centred view's contents changed (a new zoom or size title, a button shown or
    // hidden): it takes its new size and is centred again.
    if (watched == m_centeredView && event->type() == QEvent::LayoutRequest) {
        centre(m_centeredView->sizeHint(), Rounding::TruncateOrigin);
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void TrayButtonBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Measured from the bottom edge up: the free row of pixels is the bottom one.
    painter.translate(0, height());
    painter.scale(1, -1);
    // A 1-point line around a rectangle with mitred corners is exactly the ring between the
    // rectangle grown and shrunk by half a point; filled as such its corners stay whole.
    const auto stroke = [&painter](const QRectF& rect, const QColor& colour) {
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
        ring.addRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(ring, colour);
    };
    QRectF r(0.5, 0.5, width() - 1.0, height());
    r.adjust(1, 2, -1, -2);
    painter.fillRect(r, kFillGrey);
    r.adjust(-1, -1, 1, 1);
    stroke(r, kOuterLineGrey);
    r.adjust(0, 1, 0, -1);
    stroke(r, kInnerLineGrey);
}
