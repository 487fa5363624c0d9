/*
 * Paints the capture panel's buttons by hand and decides which presses they take. Qt asks
 * hitButton() about a press and that asks the subclass's hitShape(), while paintEvent() builds its
 * paths on its own, so a change of outline has to be made in both. The paint methods work in one
 * order: outer shape, inner shape over it, title last. A press lowers only the inner shape's
 * opacity, which lets the outer colour show through.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfilesButtons.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QPainter>

namespace {

// The drop shadow under the red and green shapes: 3 points down, black at 24 %.
void fillWithShadow(QPainter& painter, const QPainterPath& shape, const QColor& color) {
    // The shadow goes first, so the shape covers it except for the strip that sticks out below.
    painter.fillPath(shape.translated(0, 3), QColor(0, 0, 0, 61));
    painter.fillPath(shape, color);
}

QPainterPath oval(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawTitle(QPainter& painter, const QRectF& rect, const QString& title, int pointSize,
               const QColor& color) {
    QFont font = painter.font();
    font.setPointSize(pointSize);
    painter.setFont(font);
    painter.setPen(color);
    // Without Qt::TextSingleLine a line break in the title starts a new line, which the two-line
    // Save title relies on.
    painter.drawText(rect, Qt::AlignCenter, title);
}

} // namespace

bool CaptureProfilesShapedButton::hitButton(const QPoint& pos) const {
    return hitShape().contains(QPointF(pos));
}

CaptureProfilesCaptureButton::CaptureProfilesCaptureButton(QWidget* parent)
    : CaptureProfilesShapedButton(tr("Capture"), parent) {
    setObjectName(QStringLiteral("captureButton"));
    setCursor(Qt::PointingHandCursor);
}

QPainterPath CaptureProfilesCaptureButton::hitShape() const {
    // At the hinted 86 by 86 this is a circle 74 wide, so presses near the corners fall outside.
    return oval(QRectF(rect()).adjusted(6, 6, -6, -6));
}

void CaptureProfilesCaptureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The discs sit 6 points above the frame's middle, leaving room for the shadow below.
    const QRectF moved = QRectF(rect()).translated(0, -3);
    fillWithShadow(painter, oval(moved.adjusted(7, 7, -7, -7)), QColor(192, 37, 37));
    QColor inner(223, 43, 42);
    // Pressed, the inner disc gives 60 % of the colour and the darker disc under it the other 40
    // %.
    inner.setAlphaF(isDown() ? 0.6 : 1.0);
    painter.fillPath(oval(moved.adjusted(10, 10, -10, -10)), inner);
    drawTitle(painter, moved, text(), 13, Qt::white);
}

CaptureProfilesSaveButton::CaptureProfilesSaveButton(QWidget* parent)
    : CaptureProfilesShapedButton(tr("Save\nPreset"), parent) {
    setObjectName(QStringLiteral("saveButton"));
}

QPainterPath CaptureProfilesSaveButton::hitShape() const {
    return oval(QRectF(rect()).adjusted(6, 6, -6, -6));
}

void CaptureProfilesSaveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(7, 7, -7, -7);
    fillWithShadow(painter, roundedRect(outer, 4), QColor(45, 159, 58));
    QColor inner(56, 186, 70);
    inner.setAlphaF(isDown() ? 0.6 : 1.0);
    // The inner radius is the outer 4 less the inset of 3, which keeps the rim even round the
    // corners.
    painter.fillPath(roundedRect(outer.adjusted(3, 3, -3, -3), 1), inner);
    drawTitle(painter, outer, text(), 13, Qt::white);
}

CaptureProfilesRoundedRectButton::CaptureProfilesRoundedRectButton(const QString& title,
                                                                   QWidget* parent)
    : CaptureProfilesShapedButton(title, parent) {}

QPainterPath CaptureProfilesRoundedRectButton::hitShape() const {
    return roundedRect(QRectF(rect()), 4);
}

void CaptureProfilesRoundedRectButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    painter.fillPath(roundedRect(QRectF(rect()), 4), theme.controlOutlineColor());
    QColor inner = theme.controlColor();
    inner.setAlphaF(isDown() ? 0.6 : 1.0);
    // Filling one unit inside leaves the outline colour as a thin border; radius 3 is the outer 4
    // less that unit.
    painter.fillPath(roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3), inner);
    // The title follows the theme at each drawing.
    drawTitle(painter, rect(), text(), 11, theme.textColor());
}
