#pragma once

#include <QPoint>
#include <QRect>

#include <memory>

namespace TestSupport {

// A pointer of the test's own on the Wayland desktop (scripts/test-env --wayland), as a hand
// moves it: a virtual input device of the compositor (zwlr_virtual_pointer_v1), so the
// programs under test hear ordinary pointer events. Points are in the output layout's pixels.
// Each call returns once the compositor has taken the events; what a program does with them
// a test waits for itself, since Wayland tells no one where the pointer is.
class WaylandPointer {
public:
    // Connects to WAYLAND_DISPLAY; isValid() is false when there is no compositor or it
    // offers no virtual pointers.
    WaylandPointer();
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    bool isValid() const;
    // The bounding box of the compositor's outputs.
    QRect layout() const;

    void moveTo(const QPoint& at);
    void press(); // the left button
    void release();
    void click(const QPoint& at);
    // Pressed at `from`, moved there in twelve steps, released: the last motion is made
    // twice, so the program under it has heard the drag before the release.
    void drag(const QPoint& from, const QPoint& to);

    struct Connection; // the protocol's listeners reach it

private:
    std::unique_ptr<Connection> m_connection;
};

} // namespace TestSupport
