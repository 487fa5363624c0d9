/*
 * Moves and clicks a virtual pointer on the Wayland desktop, over a connection of its own. The
 * constructor learns the globals, then the outputs' places, and creates the device when both its
 * manager and a seat were found. moveTo(), press() and release() each send one event, close it
 * with a frame and wait for the compositor. click() and drag() are built from them, so each step
 * is handled before the next is sent. Without a device they do nothing.
 */
#include "TestSupport/WaylandPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <vector>

namespace TestSupport {

namespace {

// An output's place in the layout, in the layout's (logical) pixels: the compositor maps an
// absolute pointer onto the box of all of them.
struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* place = nullptr;
    QPoint position;
    QSize size;
};

} // namespace

// The registry's listener is given this struct's address. sync() needs a display: the constructor
// leaves early without one, and the other callers check pointer first.
struct WaylandPointer::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zxdg_output_manager_v1* places = nullptr;
    std::vector<Output> outputs;
    // The last timestamp given out. A click after connecting moves at 20, presses at 40 and
    // releases at 60.
    quint32 time = 0;

    ~Connection() {
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        for (const Output& o : outputs) {
            if (o.place)
                zxdg_output_v1_destroy(o.place);
            wl_output_destroy(o.output);
        }
        if (places)
            zxdg_output_manager_v1_destroy(places);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            // Carries out the destroy requests still queued, which disconnecting alone would not
            // send.
            wl_display_roundtrip(display);
            wl_display_disconnect(display);
        }
    }

    // Timestamps only need to grow; programs compare them for double clicks.
    quint32 nextTime() { return time += 20; }

    // Once the compositor answers, it has handled every request sent before.
    void sync() { wl_display_roundtrip(display); }
};

namespace {

// wl_output's own geometry and mode will not do: wlroots gives every output the position
// 0,0 there, and the mode is in device pixels, which a scaled output has more of than layout
// pixels.
void placePosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    static_cast<Output*>(data)->position = QPoint(x, y);
}

void placeSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Output*>(data)->size = QSize(width, height);
}

// Unused, but libwayland aborts the program on an event whose listener entry is null.
void placeDone(void*, zxdg_output_v1*) {}
void placeName(void*, zxdg_output_v1*, const char*) {}
void placeDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kPlaceListener = {placePosition, placeSize, placeDone, placeName,
                                                placeDescription};

void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
    auto* c = static_cast<WaylandPointer::Connection*>(data);
    const QByteArray which(interface);
    if (which == wl_seat_interface.name && !c->seat) {
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
        c->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (which == zxdg_output_manager_v1_interface.name) {
        c->places = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    } else if (which == wl_output_interface.name) {
        // Each output's listener holds the address of its element, so the list must not
        // reallocate. Room is taken at the first output, and outputs that no longer fit are left
        // out.
        c->outputs.reserve(16);
        if (c->outputs.size() == c->outputs.capacity())
            return;
        c->outputs.push_back({});
        Output& o = c->outputs.back();
        o.output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
    }
}

void globalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

} // namespace

WaylandPointer::WaylandPointer() : m_connection(std::make_unique<Connection>()) {
    Connection& c = *m_connection;
    c.display = wl_display_connect(nullptr);
    if (!c.display)
        return;
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, &c);
    c.sync(); // the globals
    // Done after the round trip because the manager may be announced later than the outputs it
    // describes.
    if (c.places)
        for (Output& o : c.outputs) {
            o.place = zxdg_output_manager_v1_get_xdg_output(c.places, o.output);
            zxdg_output_v1_add_listener(o.place, &kPlaceListener, &o);
        }
    c.sync(); // the outputs' places
    if (c.manager && c.seat)
        c.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.manager, c.seat);
    c.sync();
}

// Defaulted here, where Connection is a complete type, as deleting it through the pointer
// requires.
WaylandPointer::~WaylandPointer() = default;

bool WaylandPointer::isValid() const {
    // A device alone is not enough: moveTo() needs a box with a width and height to map positions
    // onto.
    return m_connection->pointer && !layout().isEmpty();
}

QRect WaylandPointer::layout() const {
    QRect box;
    for (const Output& o : m_connection->outputs)
        box |= QRect(o.position, o.size);
    return box;
}

void WaylandPointer::moveTo(const QPoint& at) {
    Connection& c = *m_connection;
    if (!c.pointer)
        return;
    // The compositor maps the device onto the whole layout: x / extent of its width.
    const QRect box = layout();
    // The box need not start at 0,0: with its left edge at -1280, a target x of -1000 is sent as
    // 280. A target left of or above the box is held at 0, since a negative number turned unsigned
    // would become a huge one.
    const QPoint p = at - box.topLeft();
    zwlr_virtual_pointer_v1_motion_absolute(c.pointer, c.nextTime(), quint32(qMax(0, p.x())),
                                            quint32(qMax(0, p.y())), quint32(box.width()),
                                            quint32(box.height()));
    // The frame ends the group of events that belong together, so the compositor can pass them on.
    zwlr_virtual_pointer_v1_frame(c.pointer);
    c.sync();
}

// The button goes down wherever the last move left the pointer, so moveTo() comes first.
void WaylandPointer::press() {
    Connection& c = *m_connection;
    if (!c.pointer)
        return;
    zwlr_virtual_pointer_v1_button(c.pointer, c.nextTime(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(c.pointer);
    c.sync();
}

void WaylandPointer::release() {
    Connection& c = *m_connection;
    if (!c.pointer)
        return;
    zwlr_virtual_pointer_v1_button(c.pointer, c.nextTime(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(c.pointer);
    c.sync();
}

void WaylandPointer::click(const QPoint& at) {
    moveTo(at);
    press();
    release();
}

void WaylandPointer::drag(const QPoint& from, const QPoint& to) {
    moveTo(from);
    press();
    // Multiplying before dividing keeps rounding from adding up: over 100 pixels the first step is
    // 8, and twelve such steps would reach only 96, while i = 12 here gives exactly the target.
    for (int i = 1; i <= 12; ++i)
        moveTo(from + (to - from) * i / 12);
    // The pointer is already at the target, so it goes one pixel aside to make the move back a
    // real change of position.
    moveTo(to + QPoint(1, 1));
    moveTo(to);
    release();
}

} // namespace TestSupport
