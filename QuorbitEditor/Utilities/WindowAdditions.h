#pragma once

#include <QPointF>

class QWidget;

// Points between a window and the screens, both in y-up coordinates: a window point is
// measured from the bottom-left corner of the window's content, a screen point from that of
// the first screen. Main thread.
class WindowAdditions {
public:
    WindowAdditions() = delete;

    static QPointF convertWindowPointToScreenPoint(const QWidget& window, const QPointF& point);
    static QPointF convertScreenPointToWindowPoint(const QWidget& window, const QPointF& point);
};
