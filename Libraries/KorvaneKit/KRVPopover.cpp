/*
 * Shapes and paints a pop-over with a pointer. Opening it works out which edge faces the anchor
 * and where along that edge the pointer belongs; pointerTip and outline turn this state into
 * geometry. The window mask and the painting both use that geometry, so they have to change
 * together. A new size, radius or pointer place needs updateShape, while a new colour needs just a
 * repaint.
 */
#include "Libraries/KorvaneKit/KRVPopover.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

KRVPopover* KRVPopover::popoverForViewController(QWidget* content, Behavior behavior) {
    return new KRVPopover(content, behavior);
}

KRVPopover::KRVPopover(QWidget* content, Behavior behavior)
    : KRKPopover(content, behavior), m_fill(KRKThemeManager::sharedInstance().mainPanelColor()) {
    setObjectName(QStringLiteral("KRVPopover"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    // Room for the pointer is left at the top, to agree with m_pointerOnTop, which starts as true.
    if (layout())
        layout()->setContentsMargins(10, 10 + kPointerHeight, 10, 10);
}

void KRVPopover::setFillColor(const QColor& color) {
    m_fill = color;
    update();
}

void KRVPopover::setPointerColor(const QColor& color) {
    m_pointer = color;
    update();
}

void KRVPopover::setCornerRadius(qreal radius) {
    m_cornerRadius = std::max<qreal>(0, radius);
    updateShape();
    update();
}

void KRVPopover::showRelativeToRect(const QRect& rect, QWidget* ofView, Edge preferredEdge) {
    KRKPopover::showRelativeToRect(rect, ofView, preferredEdge);
    if (!ofView) {
        m_pointerX = -1;
        return;
    }
    // The base class has to place the window first, since this mapping depends on where it stands.
    // An anchor at or above the top edge then has y <= 0 and puts the pointer on top.
    const QPoint anchor = mapFromGlobal(ofView->mapToGlobal(rect.center()));
    m_pointerOnTop = anchor.y() <= 0;
    // The pointer is taken from the bottom margin when it points down.
    if (layout())
        layout()->setContentsMargins(10, m_pointerOnTop ? 10 + kPointerHeight : 10, 10,
                                     m_pointerOnTop ? 10 : 10 + kPointerHeight);
    m_pointerX = anchor.x();
    updateShape();
    update();
}

QPoint KRVPopover::pointerTip() const {
    // With radius 6 and width 200 the tip stays between 14 and 186. In a window 20 wide the upper
    // bound would be 6, so it is raised to 14: std::clamp needs its bounds in order.
    const int inset = int(m_cornerRadius) + kPointerHeight;
    const int x = m_pointerX < 0 ? width() / 2
                                 : std::clamp(m_pointerX, inset, std::max(inset, width() - inset));
    return {x, m_pointerOnTop ? 0 : height() - 1};
}

QPainterPath KRVPopover::outline() const {
    QPainterPath path;
    const QRectF body = m_pointerOnTop
                            ? QRectF(0, kPointerHeight, width(), height() - kPointerHeight)
                            : QRectF(0, 0, width(), height() - kPointerHeight);
    path.addRoundedRect(body, m_cornerRadius, m_cornerRadius);
    return path;
}

void KRVPopover::updateShape() {
    const QPoint tip = pointerTip();
    // The base reaches one pixel into the body so that the two regions join: at height 100 with
    // the pointer below, the body ends at 92 and the base lies at 91.
    const int base = m_pointerOnTop ? kPointerHeight + 1 : height() - kPointerHeight - 1;
    QPolygon triangle(
        {QPoint(tip.x() - kPointerHeight, base), tip, QPoint(tip.x() + kPointerHeight, base)});
    setMask(QRegion(outline().toFillPolygon().toPolygon()).united(QRegion(triangle)));
}

void KRVPopover::resizeEvent(QResizeEvent* event) {
    KRKPopover::resizeEvent(event);
    updateShape();
}

void KRVPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(), m_fill);
    const QPoint tip = pointerTip();
    const qreal base = m_pointerOnTop ? kPointerHeight + 0.5 : height() - kPointerHeight - 0.5;
    QPainterPath pointer;
    pointer.moveTo(tip.x() - kPointerHeight, base);
    pointer.lineTo(tip.x(), tip.y());
    pointer.lineTo(tip.x() + kPointerHeight, base);
    pointer.closeSubpath();
    painter.fillPath(pointer, pointerColor());
}
