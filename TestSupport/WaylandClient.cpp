#include "TestSupport/WaylandClient.h"

#include <wayland-client.h>

#include <algorithm>

namespace TestSupport {

namespace {

using Output = WaylandClient::Output;

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
    static_cast<Output*>(data)->position = QPoint(x, y);
}

void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output*>(data)->size = QSize(width, height);
}

void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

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
        o.output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
        wl_output_add_listener(o.output, &kOutputListener, &o);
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
    sync(); // the outputs' geometry and modes
}

WaylandClient::~WaylandClient() {
    for (const Output& o : outputs)
        wl_output_destroy(o.output);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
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
    for (const Output& o : outputs)
        box |= QRect(o.position, o.size);
    return box;
}

void WaylandClient::sync() {
    if (m_display)
        wl_display_roundtrip(m_display);
}

} // namespace TestSupport
