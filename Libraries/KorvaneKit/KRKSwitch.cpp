/*
 * Draws the switch and keeps its picture current. The on state is the checked state of
 * QAbstractButton, so clicks, keys and setOn all end in the one toggled signal, which the
 * constructor passes on as onChanged and also turns into a repaint. Colours are read at each
 * paint, so a change of theme needs no more than an update.
 */
#include "Libraries/KorvaneKit/KRKSwitch.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QPainter>
#include <QPainterPath>

KRKSwitch::KRKSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, &KRKSwitch::onChanged);
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            qOverload<>(&QWidget::update));
}

QColor KRKSwitch::offStateBackgroundColor() const {
    return m_offColor.isValid() ? m_offColor
                                : KRKThemeManager::sharedInstance().switchInactiveBackgroundColor();
}

void KRKSwitch::setOffStateBackgroundColor(const QColor& color) {
    m_offColor = color;
    update();
}

void KRKSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // The 36 by 20 hint is scaled to fit the widget and centred in its height: a 72 by 60 widget
    // gets a 72 by 40 track that starts at y = 10.
    const QSizeF size = QSizeF(sizeHint()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF track(QPointF(0, (height() - size.height()) / 2), size);
    const qreal radius = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, isOn() ? theme.vistrelBlueColor() : offStateBackgroundColor());
    const qreal knob = track.height() - 4;
    const qreal x = isOn() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (!isEnabled())
        painter.fillPath(path, QColor(128, 128, 128, 110));
    // The brush is cleared first, or drawPath would fill the track with the knob's white.
    if (hasFocus()) {
        painter.setPen(QPen(theme.vistrelBrightColor(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}
