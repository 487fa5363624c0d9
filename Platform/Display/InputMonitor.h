#pragma once

#include "Platform/Core/Error.h"

#include <QPoint>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace Platform::Display {

class XConnection;

// What a person did with the pointer and the keyboard, and which window is active, as the
// display server reports it to a listener of the whole desktop.
struct InputEvent {
    enum class Kind {
        PointerMoved,
        ButtonPressed,
        ButtonReleased,
        KeyPressed,
        KeyReleased,
        ActiveWindowChanged,
    };
    Kind kind = Kind::PointerMoved;
    std::chrono::steady_clock::time_point when;
    // The pointer on the root, native pixels (pointer moves and buttons).
    QPoint position;
    // The button's number (1 left, 2 middle, 3 right, 4 to 7 the wheel) or the key's keycode.
    quint32 detail = 0;
    // The key's keysym of its first group and level; 0 for none.
    quint32 keySym = 0;
    // The active window (0 when none), its WM_CLASS class and its title.
    quint32 window = 0;
    QString windowClass;
    QString windowTitle;
};

// Listens to the whole desktop's input while it runs. Keys are among what it hears: whoever
// starts one decides where they go, and nothing of them is logged here.
class InputMonitor {
public:
    using Handler = std::function<void(const InputEvent&)>;
    virtual ~InputMonitor() = default;
    // Events go to `handler` on the monitor's own thread until stop().
    virtual bool start(Handler handler, Error* error = nullptr) = 0;
    // Stops listening; no event reaches the handler once it returns (but from the handler
    // itself, which may call it too).
    virtual void stop() = 0;
};

// X11: XInput 2's raw events on the root (XI_RawMotion, XI_RawButtonPress/Release,
// XI_RawKeyPress/Release, heard whatever window has the focus or a grab) and the window
// manager's _NET_ACTIVE_WINDOW, on a connection of its own. A raw motion carries no place, so
// the pointer is asked where it is, at once unless it was asked less than `pointerInterval`
// ago; and it is asked once per interval besides, since a pointer moved without a device (a
// warp: xdotool's moves, a program placing it) raises no raw event. A move is told once, when
// the place has changed.
class XInputMonitor : public InputMonitor {
public:
    explicit XInputMonitor(
        std::chrono::milliseconds pointerInterval = std::chrono::milliseconds(33));
    ~XInputMonitor() override;
    bool start(Handler handler, Error* error = nullptr) override;
    void stop() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Platform::Display
