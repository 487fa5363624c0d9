#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace TestSupport {

// The pixels of TestSupport/PatternWindow (client-area quadrants, transparent corner, cursor).
namespace Pattern {
inline const QColor kTopLeft(255, 0, 0);
inline const QColor kTopRight(0, 255, 0);
inline const QColor kBottomLeft(0, 0, 255);
inline const QColor kBottomRight(255, 255, 255);
inline constexpr int kTransparentCorner = 16; // top-right square, alpha 0
inline constexpr int kCursorSize = 16;
inline constexpr int kCursorHotX = 3;
inline constexpr int kCursorHotY = 4;
inline const QColor kCursorTop(255, 0, 255);
inline const QColor kCursorBottom(0, 255, 255);
} // namespace Pattern

// One PatternWindow process, started with `arguments` (see PatternWindow.cpp), and ended
// by its own id when the object goes. `inChild` runs in the new process before the program
// starts (a process group of its own for a window the test stops); only calls safe between
// fork and exec.
class PatternWindowProcess {
public:
    explicit PatternWindowProcess(const QStringList& arguments = {},
                                  std::function<void()> inChild = {});
    ~PatternWindowProcess();
    PatternWindowProcess(const PatternWindowProcess&) = delete;
    PatternWindowProcess& operator=(const PatternWindowProcess&) = delete;

    // Waits until the window is painted (and, with --menu, the menu shown).
    bool waitUntilShown(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    quint32 window() const { return m_window; }
    quint32 menu() const { return m_menu; }
    qint64 pid() const;
    // What the window printed so far ("window 0x…", "dropped <path>", …).
    QByteArray output();
    void end();

private:
    std::unique_ptr<QProcess> m_process;
    bool m_wantsMenu = false;
    quint32 m_window = 0;
    quint32 m_menu = 0;
    QByteArray m_output;
};

// Runs a desktop tool (xdotool, xrandr, xprop) under a time-out, since some of them wait
// forever when nothing matches. Its standard output; `ok` tells whether it ended with 0. The
// time-out is generous: on a loaded machine a tool that answers may take seconds to start.
QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok = nullptr,
                   std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The Wayland test desktop's whole output layout as grim reads it off the compositor (RGB32);
// null when grim cannot read it.
QImage compositorPicture();

// A window's place as xwininfo reads it: its client area in root pixels, and whether it is
// viewable.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    bool operator==(const WindowGeometry&) const = default;
};
WindowGeometry windowGeometry(quint32 window);

// Where the display has the pointer, in root pixels; (-1, -1) when it cannot be read.
QPoint pointerLocation();
// Moves the pointer to `at` and waits until the display has it there; false when it never
// arrived.
bool movePointerTo(const QPoint& at);
// A drag from one window to another as a hand makes it: pressed, moved in twelve steps, each
// waiting until the pointer is there, released. The last motion is made twice at the target,
// so the target has heard the drag over it before the release.
void dragAcross(const QPoint& from, const QPoint& to);
// Asks the window manager to close the window, as a title bar's close button or a pager does
// (_NET_CLOSE_WINDOW; the manager then asks the window itself); false when the server refused
// the request.
bool closeThroughWindowManager(quint32 window);
// Asks the window manager to maximise the window, as its title bar's button does; false when
// the server refused the request.
bool maximiseThroughWindowManager(quint32 window);
// Whether the window manager has the window maximised both ways (its _NET_WM_STATE).
bool isMaximised(quint32 window);

} // namespace TestSupport
