#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/DisplayError.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Platform::Display {

class XConnection;
class XScreenGrabber;

// Window levels as the window records carry them. The X server has no levels: they are
// made from the window's type and state once, here (`levelForWindow`), and everything that
// classifies windows rests on this table.
namespace WindowLevels {
inline constexpr qint32 kNormal = 0;
inline constexpr qint32 kAbove = 3;   // _NET_WM_STATE_ABOVE
inline constexpr qint32 kDock = 20;   // _NET_WM_WINDOW_TYPE_DOCK (a system level)
inline constexpr qint32 kStatus = 25; // NOTIFICATION and TOOLTIP (a system level)
inline constexpr qint32 kPopUpMenu = 101;
inline constexpr qint32 kDesktop = -2147483623; // DESKTOP windows and the desktop entries
} // namespace WindowLevels

// What the level is made from.
struct WindowTraits {
    QStringList types;  // _NET_WM_WINDOW_TYPE atom names, most preferred first
    bool above = false; // _NET_WM_STATE holds _NET_WM_STATE_ABOVE
    bool overrideRedirect = false;
    bool transient = false; // WM_TRANSIENT_FOR is set
};
qint32 levelForWindow(const WindowTraits& traits);

// One on-screen window, in native pixels with the origin at the top left of the root.
struct WindowRecord {
    quint32 id = 0;      // the client window, which carries the name and the pixels
    quint32 frameId = 0; // the root's child that holds it (the window manager's frame)
    QRect frame;         // the client's area, without decoration
    qint32 level = WindowLevels::kNormal;
    qint64 pid = 0;    // 0 when unknown
    QString name;      // the title; empty when it has none
    QString ownerName; // WM_CLASS's class, else the process's name; empty when unknown
    quint8 depth = 24;
    bool overrideRedirect = false;
};

// A window's own pixels, or why there are none: a window that has gone, or one whose pixels
// cannot be read, has no image, which is not the same as an image with no visible pixel.
struct WindowImage {
    enum class Status { Ok, Vanished, Unavailable };
    Status status = Status::Unavailable;
    QImage image; // premultiplied ARGB32; alpha only where the window has it (depth 32)
    bool hasImage() const { return status == Status::Ok; }
};

struct CursorImage {
    QImage image; // premultiplied ARGB32
    QPoint hotSpot;
    quint32 serial = 0;
    QPoint position; // the pointer's place on the root, native pixels (its hot spot)
};

// The window list, window images, the pointer's picture and activation.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The on-screen windows front to back; windows that go away while the list is read are
    // left out (and logged by number only: titles of other programs stay out of logs).
    virtual QList<WindowRecord> windowList(Error* error = nullptr) = 0;
    virtual WindowImage windowImage(const WindowRecord& window) = 0;
    // Only `part` of the window (its own pixels, the window's coordinates): the whole image
    // cut, unless the server can read the part alone.
    virtual WindowImage windowImagePart(const WindowRecord& window, const QRect& part);
    // False when window images show only the visible parts of windows (no Composite).
    virtual bool hasCoveredWindowImages() const = 0;
    virtual std::optional<CursorImage> cursorImage(Error* error = nullptr) = 0;
    // The active window (0 when none) and asking the window manager to activate one.
    virtual quint32 activeWindow() = 0;
    virtual bool activate(quint32 window, Error* error = nullptr) = 0;
    // Asks the window manager to show a mapped window of ours on every desktop
    // (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP all); false where nothing can.
    virtual bool keepOnAllDesktops(quint32 window, Error* error = nullptr);

    // The process's window server: the X one on X11 (made on first use), a fake in tests.
    static std::shared_ptr<WindowServer> current(Error* error = nullptr);
    static void install(std::shared_ptr<WindowServer> server);
};

class XWindowServer : public WindowServer {
public:
    explicit XWindowServer(std::shared_ptr<XConnection> connection);
    ~XWindowServer() override;

    // Keeps the pixels of covered windows: the root's children are redirected off screen
    // (automatically, so the server still shows them). Windows need a moment to repaint
    // after a fresh redirection, so a capture helper does this once at start-up.
    bool startRedirection(Error* error = nullptr);
    bool isRedirecting() const { return m_redirecting; }

    QList<WindowRecord> windowList(Error* error = nullptr) override;
    WindowImage windowImage(const WindowRecord& window) override;
    WindowImage windowImagePart(const WindowRecord& window, const QRect& part) override;
    bool hasCoveredWindowImages() const override;
    std::optional<CursorImage> cursorImage(Error* error = nullptr) override;
    // The same in two halves, the request now and its answer later, so that its round trip
    // overlaps another one on the connection (a recording's screen grab): a loaded server
    // kept each recorded frame waiting for the two one after the other. 0 when XFixes is
    // missing or the display has closed.
    quint32 requestCursorImage();
    std::optional<CursorImage> cursorImageReply(quint32 request, Error* error = nullptr);
    quint32 activeWindow() override;
    bool activate(quint32 window, Error* error = nullptr) override;
    bool keepOnAllDesktops(quint32 window, Error* error = nullptr) override;
    // The desktop's own background over `rootPixels`, as if no window were open: a window of
    // the root's background kept off the screen (Composite's manual redirection) is painted
    // there by the server and read back. Null without Composite or on a failure.
    QImage desktopBackground(const QRect& rootPixels);

    // For tests: runs between reading the window tree and reading its windows, where a
    // window may go away.
    void setAfterTreeHook(std::function<void()> hook) { m_afterTreeHook = std::move(hook); }

private:
    std::function<void()> m_afterTreeHook;
    std::shared_ptr<XConnection> m_connection;
    std::unique_ptr<XScreenGrabber> m_grabber;
    bool m_redirecting = false;
};

} // namespace Platform::Display
