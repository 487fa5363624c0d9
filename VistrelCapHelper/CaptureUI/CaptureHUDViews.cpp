/*
 * Sets up three small widgets for dark panels: a flat text button styled for its normal, hover and
 * checked states, a background painted from left, centre and right images, and a label that stays
 * out of the way of mouse and keyboard. None of them keeps state of its own; the background
 * fetches its images anew at each paint.
 */
#include "VistrelCapHelper/CaptureUI/CaptureHUDViews.h"

#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"

#include <QPainter>
#include <QPainterPath>

MoreCapturesMenuButton::MoreCapturesMenuButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "QPushButton { color: rgb(159, 159, 159); background: transparent; border: none;"
        " text-align: left; padding: 3px 10px; }"
        "QPushButton:hover { color: white; background: rgba(255, 255, 255, 28); }"
        "QPushButton:checked { color: white; }"));
}

HUDBackgroundView::HUDBackgroundView(QWidget* parent) : QWidget(parent) {}

void HUDBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage left = ThemedImageCache::image(QStringLiteral("captureWindow-backgroundLeft"));
    const QImage centre = ThemedImageCache::image(QStringLiteral("captureWindow-backgroundCenter"));
    const QImage right = ThemedImageCache::image(QStringLiteral("captureWindow-backgroundRight"));
    // One missing image is enough to drop all three, so a plate with a gap in it is never drawn.
    if (left.isNull() || centre.isNull() || right.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(plate, QColor(34, 34, 34));
        return;
    }
    const int w = width(), h = height();
    // The side pieces shrink on a narrow widget so that they never overlap: with both images 20
    // wide and a widget of 31, lw is 15, rw is 16 and the centre gets 0.
    const int lw = std::min(left.width(), w / 2), rw = std::min(right.width(), w - lw);
    painter.drawImage(QRect(0, 0, lw, h), left);
    painter.drawImage(QRect(lw, 0, std::max(0, w - lw - rw), h), centre);
    painter.drawImage(QRect(w - rw, 0, rw, h), right);
}

ClickThroughTextField::ClickThroughTextField(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}
