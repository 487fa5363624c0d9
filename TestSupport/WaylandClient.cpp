/*
 * Opens a Wayland connection and collects what an input device needs: a seat, the outputs with
 * their places, and the names of other globals. The constructor works in two round trips: the
 * first fills the lists through the registry's listener, the second brings the outputs' positions
 * and sizes. After that bind() looks a global up by its interface, and layout() joins the outputs'
 * rectangles. With no compositor the lists stay empty, bind() returns null and sync() does
 * nothing.
 */
#include "TestSupport/WaylandClient.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

namespace TestSupport {

namespace {

using Output = WaylandClient::Output;

// wl_output's own geometry and mode will not do: wlroots gives every output the position 0,0
// there, and the mode is in device pixels, which a scaled output has more of than layout pixels.
void placePosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    static_cast<Output*>(data)->position = QPoint(x, y);
}

void placeSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Output*>(data)->size = QSize(width, height);
}

// These events are of no use here, but libwayland aborts the program when an event arrives for a
// null listener entry, so each needs a function.
void placeDone(void*, zxdg_output_v1*) {}
void placeName(void*, zxdg_output_v1*, const char*) {}
void placeDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kPlaceListener = {placePosition, placeSize, placeDone, placeName,
                                                placeDescription};

void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
    auto* c = static_cast<WaylandClient*>(data);
    const QByteArray which(interface);
    if (which == wl_seat_interface.name && !c->seat()) {
        c->setSeat(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    } else if (which == wl_output_interface.name) {
        // The listener keeps each output's address: the list never grows past its first room.
        c->outputs.reserve(16);
        if (c->outputs.size() == c->outputs.capacity())
            return;
        c->outputs.push_back({});
        Output& o = c->outputs.back();
        // Binding above the version the compositor offers is a protocol error, so the lower one is
        // taken: an output offered at 3 is bound at 3, one offered at 5 at 4.
        o.output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
    } else if (which == zxdg_output_manager_v1_interface.name) {
        c->places = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    } else {
        c->globals.push_back({name, which});
    }
}

void globalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

} // namespace

WaylandClient::WaylandClient() {
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    sync(); // the globals
    if (places)
        for (Output& o : outputs) {
            // The manager may be announced after some of the outputs, so the places are asked for
            // only once the first round trip has brought the whole list.
            o.place = zxdg_output_manager_v1_get_xdg_output(places, o.output);
            zxdg_output_v1_add_listener(o.place, &kPlaceListener, &o);
        }
    sync(); // the outputs' places
}

WaylandClient::~WaylandClient() {
    for (const Output& o : outputs) {
        if (o.place)
            zxdg_output_v1_destroy(o.place);
        wl_output_destroy(o.output);
    }
    if (places)
        zxdg_output_manager_v1_destroy(places);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        // Disconnecting does not send what is still queued, so a round trip carries the destroy
        // requests out first.
        wl_display_roundtrip(m_display);
        wl_display_disconnect(m_display);
    }
}

void* WaylandClient::bind(const wl_interface& interface) {
    for (const Global& g : globals)
        if (g.interface == interface.name)
            return wl_registry_bind(m_registry, g.name, &interface, 1);
    return nullptr;
}

QRect WaylandClient::layout() const {
    QRect box;
    // Outputs of 1920x1080 at 0,0 and 1280x720 at 1920,0 give a box of 3200x1080.
    for (const Output& o : outputs)
        box |= QRect(o.position, o.size);
    return box;
}

void WaylandClient::sync() {
    if (m_display)
        wl_display_roundtrip(m_display);
}

} // namespace TestSupport
