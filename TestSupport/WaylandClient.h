#pragma once

// The connection TestSupport's Wayland devices share (TestSupportWayland only): the seat the
// devices are made for, the outputs' layout, and any other global bound by its interface.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace TestSupport {

class WaylandClient {
public:
    // Connects to WAYLAND_DISPLAY and learns the globals, the seat and the outputs' places;
    // display() is null when there is no compositor.
    WaylandClient();
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    // The global of that interface, bound at version 1; null when the compositor has none.
    void* bind(const wl_interface& interface);
    // The bounding box of the compositor's outputs.
    QRect layout() const;

    // Timestamps only need to grow; programs compare them for double clicks and key repeat.
    quint32 nextTime() { return m_time += 20; }
    // Once the compositor answers, it has handled every request sent before.
    void sync();

    struct Global {
        uint32_t name;
        QByteArray interface;
    };
    // An output's place in the layout, in the layout's (logical) pixels: the compositor maps
    // an absolute pointer onto the box of all of them.
    struct Output {
        wl_output* output = nullptr;
        zxdg_output_v1* place = nullptr;
        QPoint position;
        QSize size;
    };
    // For the registry's listener.
    std::vector<Global> globals;
    std::vector<Output> outputs;
    wl_registry* registry() const { return m_registry; }
    void setSeat(wl_seat* seat) { m_seat = seat; }
    zxdg_output_manager_v1* places = nullptr;

private:
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    quint32 m_time = 0;
};

} // namespace TestSupport
