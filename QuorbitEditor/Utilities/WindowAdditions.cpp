/*
 * Converts points between a window and the screens, flipping y by the window's height and leaving
 * the screen's own conversion to Platform::Screens.
 */
#include "QuorbitEditor/Utilities/WindowAdditions.h"

#include "Platform/Desktop/Screens.h"

#include <QWidget>

QPointF WindowAdditions::convertWindowPointToScreenPoint(const QWidget& window,
                                                         const QPointF& point) {
    // In a window 600 high, y 100 from the bottom is 500 from the top.
    const QPointF local(point.x(), window.height() - point.y());
    return Platform::Screens::fromQt(window.mapToGlobal(local));
}

QPointF WindowAdditions::convertScreenPointToWindowPoint(const QWidget& window,
                                                         const QPointF& point) {
    const QPointF local = window.mapFromGlobal(Platform::Screens::toQt(point));
    return QPointF(local.x(), window.height() - local.y());
}
