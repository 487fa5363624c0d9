#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace TestSupport {

// A keyboard of the test's own on the Wayland desktop (scripts/test-env --wayland): a virtual
// input device of the compositor (zwp_virtual_keyboard_v1) with a US keymap, so a key can be
// held down while the pointer (WaylandPointer) drags, as a hand does. Keys are evdev codes
// (linux/input-event-codes.h). Each call returns once the compositor has taken the events.
class WaylandKeyboard {
public:
    // Connects to WAYLAND_DISPLAY; isValid() is false when there is no compositor or it
    // offers no virtual keyboards.
    WaylandKeyboard();
    // Releases what is still held, so no program is left with a key down.
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    bool isValid() const;

    // A modifier key (Ctrl, Shift, Alt, Super, either side) also sets its modifier: the
    // compositor passes a virtual keyboard's modifiers on as they are told, never working
    // them out from its keys.
    void press(quint32 key);
    void release(quint32 key);
    void tap(quint32 key);

    // The evdev code of a key's name as scripts give it: "ctrl", "shift", "alt", "super",
    // "escape", "return", "space", "tab", a letter or a digit; 0 for any other.
    static quint32 keyNamed(const QByteArray& name);

    struct Connection;

private:
    std::unique_ptr<Connection> m_connection;
};

} // namespace TestSupport
