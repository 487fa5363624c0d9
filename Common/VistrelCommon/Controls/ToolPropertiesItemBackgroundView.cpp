/*
 * Paints a themed background and passes presses on it to the colour wells and pop-ups that are its
 * direct children. Child events and presses first refresh the view those controls position
 * against, so a control added later is covered too. The forwarding walk and the enabled look both
 * depend on the order of children(), where the first colour well decides.
 */
#include "Common/VistrelCommon/Controls/ToolPropertiesItemBackgroundView.h"

#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKMultiColumnPopup.h"
#include "Libraries/KorvaneKit/KRKPopup.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>

ToolPropertiesItemBackgroundView::ToolPropertiesItemBackgroundView(QWidget* parent)
    : QWidget(parent) {
    // The callback only schedules a repaint: paintEvent reads the colours and the icon from the
    // theme manager each time, so nothing themed is cached here.
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { update(); });
}

void ToolPropertiesItemBackgroundView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // qobject_cast sees only the class whose constructor has already begun, so during ChildAdded a
    // new colour well may still look like its base class and be skipped.
    if (event->type() == QEvent::ChildPolished)
        updateRelativePositioningViews();
    else if (event->type() == QEvent::ChildAdded)
        // A child made with this view as its parent is still being constructed here.
        QMetaObject::invokeMethod(this,
                                  &ToolPropertiesItemBackgroundView::updateRelativePositioningViews,
                                  Qt::QueuedConnection);
}

void ToolPropertiesItemBackgroundView::updateRelativePositioningViews() {
    for (QObject* child : children()) {
        if (auto* well = qobject_cast<KRKColorWell*>(child))
            well->setRelativePositioningView(this);
        else if (auto* popup = qobject_cast<KRKMultiColumnPopup*>(child))
            popup->setRelativePositioningView(this);
    }
}

void ToolPropertiesItemBackgroundView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // A disabled control hands the press back to its parent: not into this walk again.
    if (m_forwarding)
        return;
    updateRelativePositioningViews();
    // Restores the flag on leaving the function, however the loop ends.
    const QScopedValueRollback<bool> forwarding(m_forwarding, true);
    // A colour well ends the walk whether enabled or not, a pop-up never does: with a pop-up, a
    // well and a second pop-up, all enabled, the first two get the press and the last does not.
    for (QObject* child : children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (!view)
            continue;
        const bool isWell = qobject_cast<KRKColorWell*>(view) != nullptr;
        const bool isPopup = qobject_cast<KRKPopup*>(view);
        if (!isWell && !isPopup)
            continue;
        if (!view->isEnabled()) {
            if (isWell)
                break;
            continue;
        }
        // The position is moved into the child's coordinates and may lie outside its bounds: for a
        // child at (10, 5), a press at (4, 4) arrives as (-6, -1).
        QMouseEvent forwarded(event->type(), view->mapFrom(this, event->position()),
                              event->globalPosition(), event->button(), event->buttons(),
                              event->modifiers());
        QCoreApplication::sendEvent(view, &forwarded);
        if (isWell)
            break;
    }
}

bool ToolPropertiesItemBackgroundView::itemEnabled() const {
    // Without a colour well the item counts as enabled, even if it holds a disabled pop-up.
    for (QObject* child : children())
        if (auto* well = qobject_cast<KRKColorWell*>(child))
            return well->isEnabled();
    return true;
}

QRectF ToolPropertiesItemBackgroundView::dropdownIconRect() const {
    const QImage icon = KRKThemeManager::sharedInstance().dropdownIcon();
    // In a 40 by 40 view, a 10 by 6 icon gets x = 15 and bottom = 38, so its top is at y = 32.
    const double x = (width() - icon.width()) / 2.0;
    // 5 % of the height above the bottom.
    const double bottom = height() - 0.05 * height();
    return QRectF(x, bottom - icon.height(), icon.width(), icon.height());
}

void ToolPropertiesItemBackgroundView::paintEvent(QPaintEvent* event) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const bool enabled = itemEnabled();
    QColor fill = theme.controlBackgroundColor();
    if (!enabled) {
        fill = theme.controlColor();
        fill.setAlphaF(0.5);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(event->rect()), 3, 3);
    painter.fillPath(path, fill);
    QImage icon = theme.dropdownIcon();
    if (!enabled)
        icon = KRKImage::imageTintedWithColor(icon, fill);
    painter.drawImage(dropdownIconRect(), icon);
}
