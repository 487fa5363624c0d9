/*
 * Asks the X server for its monitors and the current desktop's work area in one pass and returns
 * them as plain values. Requests are sent first and their replies collected afterwards; when no
 * usable monitor comes back, the whole screen stands in for one.
 */
#include "Platform/Display/Monitors.h"

#include "Platform/Display/XConnection.h"
#include "Platform/Display/XProperties.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace Platform::Display {

// Without a connection the layout comes back with no monitor at all, so a caller cannot count on a
// first one.
MonitorLayout readMonitorLayout(XConnection& x) {
    xcb_connection_t* c = x.connection();
    MonitorLayout layout;
    if (!c)
        return layout;
    // Both requests go out before either reply is read: one round trip.
    const quint32 workAreaAtom = x.atom("_NET_WORKAREA");
    const quint32 currentDesktopAtom = x.atom("_NET_CURRENT_DESKTOP");
    xcb_randr_get_monitors_cookie_t monitors{};
    if (x.hasExtension(Extension::RandR))
        monitors = xcb_randr_get_monitors(c, x.root(), 1);
    const auto workArea =
        xcb_get_property(c, 0, x.root(), workAreaAtom, XCB_ATOM_CARDINAL, 0, 4096);
    const auto desktop =
        xcb_get_property(c, 0, x.root(), currentDesktopAtom, XCB_ATOM_CARDINAL, 0, 1);

    // Monitors other than the first primary wait here, so that the primary can lead and the rest
    // keep their order.
    QList<Monitor> others;
    if (x.hasExtension(Extension::RandR)) {
        if (auto* reply = xcb_randr_get_monitors_reply(c, monitors, nullptr)) {
            QList<xcb_atom_t> names;
            QList<Monitor> all;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                Monitor monitor;
                monitor.pixels = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
                monitor.primary = it.data->primary;
                names << it.data->name;
                all << monitor;
            }
            std::free(reply);
            const QList<QString> texts = atomNames(x, names);
            for (qsizetype i = 0; i < all.size(); ++i) {
                // Names are matched by position, so monitors with an empty area are skipped only
                // after this.
                all[i].name = texts.value(i);
                if (all[i].pixels.isEmpty())
                    continue;
                (all[i].primary && layout.monitors.isEmpty() ? layout.monitors : others) << all[i];
            }
        }
    }
    layout.monitors << others;
    if (layout.monitors.isEmpty())
        layout.monitors << Monitor{QStringLiteral("screen"),
                                   QRect(0, 0, x.screenWidth(), x.screenHeight()), true};

    const QList<quint32> areas = cardinals(c, workArea);
    const QList<quint32> current = cardinals(c, desktop);
    const qsizetype index = current.isEmpty() ? 0 : qsizetype(current.first());
    // The property holds x, y, width and height for each desktop in turn: desktop 2 needs at least
    // 12 values and uses those at 8 to 11.
    if (areas.size() >= 4 * (index + 1)) {
        const QRect area{int(areas[4 * index]), int(areas[4 * index + 1]),
                         int(areas[4 * index + 2]), int(areas[4 * index + 3])};
        if (!area.isEmpty())
            layout.workArea = area;
    }
    return layout;
}

} // namespace Platform::Display
