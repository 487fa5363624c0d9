#pragma once

#include "Platform/Core/Error.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace Platform::Display {

class XConnection;

// One RandR monitor in the X server's native pixels (origin at the top left of the root).
struct Monitor {
    QString name;
    QRect pixels;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// The monitors, primary first and then in the server's order; one covering the whole root
// when RandR 1.5 is missing (logged once by the connection). `workArea` is the root's
// _NET_WORKAREA of the current desktop, absent without a window manager.
struct MonitorLayout {
    QList<Monitor> monitors;
    std::optional<QRect> workArea;
};

MonitorLayout readMonitorLayout(XConnection& connection);

} // namespace Platform::Display
