/*
 * Paints a widget as one antialiased rounded rectangle; the setters store a value and schedule a
 * repaint, and paintEvent reads both.
 */
#include "Libraries/KorvaneKit/ColoredBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

ColoredBackgroundView::ColoredBackgroundView(QWidget* parent) : QWidget(parent) {}

void ColoredBackgroundView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void ColoredBackgroundView::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void ColoredBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of 0, the initial value, gives square corners.
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, m_backgroundColor);
}
