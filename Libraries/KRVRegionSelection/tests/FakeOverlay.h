/*
 * Implements the overlay interfaces with plain members, so that code under test runs without a
 * display and a test can read back what was asked for. The host hands each window a pointer to its
 * `openWindows` counter; a window adds one on construction and takes one off when closed or
 * destroyed. The host must therefore outlive its windows. The two refuse flags are set by a test
 * beforehand to make window creation or the input grab fail.
 */
#pragma once

// Overlay windows, pointer and grab as tests see them: nothing is shown, everything is
// recorded, and the pointer is where the test puts it.

#include "Libraries/KRVRegionSelection/MultiScreenWindowManager.h"

class FakeOverlayWindow : public OverlayWindow {
public:
    FakeOverlayWindow(const QRectF& frame, int* openCount) : m_frame(frame), m_open(openCount) {
        ++*m_open;
    }
    ~FakeOverlayWindow() override { close(); }
    QRectF frame() const override { return m_frame; }
    void makeKeyAndOrderFront() override { m_visible = true; }
    void close() override {
        // The destructor closes too, so a window that is closed and then destroyed must lower the
        // shared counter once, not twice.
        if (m_closed)
            return;
        m_closed = true;
        m_visible = false;
        --*m_open;
    }
    bool isVisible() const override { return m_visible; }
    void setIgnoresMouseEvents(bool ignores) override { m_ignores = ignores; }
    bool ignoresMouseEvents() const override { return m_ignores; }

private:
    QRectF m_frame;
    int* m_open;
    bool m_visible = false;
    bool m_closed = false;
    // A new window lets the mouse through until `setIgnoresMouseEvents(false)` is called.
    bool m_ignores = true;
};

class FakeOverlayHost : public OverlayHost {
public:
    std::unique_ptr<OverlayWindow> createWindow(const QRectF& frame, OverlayView*,
                                                OverlayEventSink*) override {
        if (refuseWindows)
            return nullptr;
        created << frame;
        return std::make_unique<FakeOverlayWindow>(frame, &openWindows);
    }
    QPointF pointerLocation() const override { return pointer; }
    void warpPointer(const QPointF& location) override {
        pointer = location;
        warps << location;
    }
    bool grabInput(OverlayWindow*, Platform::Error* error) override {
        // A refused grab returns before `grabs` and `held` change, so the recorded state still
        // reads as not grabbed.
        if (refuseGrab)
            return Platform::fail(error, QStringLiteral("test"), 8, QStringLiteral("grab refused"));
        ++grabs;
        held = true;
        return true;
    }
    void releaseInput() override {
        held = false;
        // Counts calls, whether or not the input was held, so a surplus release shows up as a
        // higher number.
        ++releases;
    }
    bool holdsInput() const override { return held; }
    void inputHeartbeat() override { ++heartbeats; }
    void setPointerShape(PointerShape shape) override { shapes << shape; }

    QPointF pointer;
    QList<QPointF> warps;
    QList<QRectF> created;
    QList<PointerShape> shapes;
    int openWindows = 0;
    int grabs = 0;
    int releases = 0;
    int heartbeats = 0;
    bool held = false;
    bool refuseGrab = false;
    bool refuseWindows = false;
};
