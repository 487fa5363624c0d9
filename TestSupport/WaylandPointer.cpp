#include "TestSupport/WaylandPointer.h"

#include "TestSupport/WaylandClient.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

namespace TestSupport {

struct WaylandPointer::Connection {
    WaylandClient client;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;

    ~Connection() {
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
    }
};

WaylandPointer::WaylandPointer() : m_connection(std::make_unique<Connection>()) {
    Connection& c = *m_connection;
    c.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        c.client.bind(zwlr_virtual_pointer_manager_v1_interface));
    if (c.manager && c.client.seat())
        c.pointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.manager, c.client.seat());
    c.client.sync();
}

WaylandPointer::~WaylandPointer() = default;

bool WaylandPointer::isValid() const {
    return m_connection->pointer && !layout().isEmpty();
}

QRect WaylandPointer::layout() const {
    return m_connection->client.layout();
}

void WaylandPointer::moveTo(const QPoint& at) {
    Connection& c = *m_connection;
    if (!c.pointer)
        return;
    // The compositor maps the device onto the whole layout: x / extent of its width.
    const QRect box = layout();
    const QPoint p = at - box.topLeft();
    zwlr_virtual_pointer_v1_motion_absolute(c.pointer, c.client.nextTime(), quint32(qMax(0, p.x())),
                                            quint32(qMax(0, p.y())), quint32(box.width()),
                                            quint32(box.height()));
    zwlr_virtual_pointer_v1_frame(c.pointer);
    c.client.sync();
}

void WaylandPointer::press() {
    Connection& c = *m_connection;
    if (!c.pointer)
        return;
    zwlr_virtual_pointer_v1_button(c.pointer, c.client.nextTime(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(c.pointer);
    c.client.sync();
}

void WaylandPointer::release() {
    Connection& c = *m_connection;
    if (!c.pointer)
        return;
    zwlr_virtual_pointer_v1_button(c.pointer, c.client.nextTime(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(c.pointer);
    c.client.sync();
}

void WaylandPointer::click(const QPoint& at) {
    moveTo(at);
    press();
    release();
}

void WaylandPointer::drag(const QPoint& from, const QPoint& to) {
    moveTo(from);
    press();
    for (int i = 1; i <= 12; ++i)
        moveTo(from + (to - from) * i / 12);
    moveTo(to + QPoint(1, 1));
    moveTo(to);
    release();
}

} // namespace TestSupport
