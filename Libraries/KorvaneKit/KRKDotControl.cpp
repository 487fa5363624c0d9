/*
 * Paints a centred row of round dots and keeps the selected index within the current count. The
 * setters store a value and ask for a repaint; changing the count also makes the layout read
 * sizeHint() again.
 */
#include "Libraries/KorvaneKit/KRKDotControl.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kDiameter = 8;
constexpr int kSpacing = 8;
} // namespace

KRKDotControl::KRKDotControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KRKDotControl"));
}

void KRKDotControl::setNumberOfDots(int count) {
    m_count = std::max(0, count);
    // Runs after the new count is stored, because the range comes from it: going from 5 dots to 3
    // with dot 4 selected moves the selection to 2, and with no dots it rests at 0.
    m_selected = std::clamp(m_selected, 0, std::max(0, m_count - 1));
    updateGeometry();
    update();
}

void KRKDotControl::setSelectedDot(int index) {
    m_selected = std::clamp(index, 0, std::max(0, m_count - 1));
    update();
}

void KRKDotControl::setEnabledDotColor(const QColor& color) {
    m_enabled = color;
    update();
}

void KRKDotControl::setDisabledDotColor(const QColor& color) {
    m_disabled = color;
    update();
}

QSize KRKDotControl::sizeHint() const {
    // Three dots need 3 * 8 + 2 * 8 = 40 points; zero dots would give -8, hence the floor at 0.
    return {std::max(0, m_count * kDiameter + (m_count - 1) * kSpacing), kDiameter + 4};
}

void KRKDotControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int total = m_count * kDiameter + std::max(0, m_count - 1) * kSpacing;
    int x = (width() - total) / 2;
    const int y = (height() - kDiameter) / 2;
    for (int i = 0; i < m_count; ++i, x += kDiameter + kSpacing) {
        painter.setBrush(i == m_selected ? m_enabled : m_disabled);
        painter.drawEllipse(QRect(x, y, kDiameter, kDiameter));
    }
}
