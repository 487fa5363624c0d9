/*
 * Plays a keyboard to the compositor through a virtual device with the keymap named below. press()
 * and release() first change the list of held keys and then send the key, so the modifier mask,
 * worked out from that list, already includes the change. Sending ends in a round trip, which
 * keeps keys in step with events from other connections. Without a device the list is still kept,
 * but nothing is sent. keyNamed() needs no connection.
 */
#include "TestSupport/WaylandKeyboard.h"

#include "TestSupport/WaylandClient.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace TestSupport {

namespace {

// The compositor compiles the keymap itself, so the system's US layout is named, not spelt
// out; the modifiers' bits follow from it (Shift 0, Control 2, Mod1 3, Mod4 6).
constexpr char kKeymap[] = "xkb_keymap {\n"
                           "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                           "  xkb_types { include \"complete\" };\n"
                           "  xkb_compat { include \"complete\" };\n"
                           "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
                           "};\n";

quint32 modifierOf(quint32 key) {
    switch (key) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
        return 1u << 0;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
        return 1u << 2;
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
        return 1u << 3;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
        return 1u << 6;
    default:
        return 0;
    }
}

} // namespace

struct WaylandKeyboard::Connection {
    WaylandClient client;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    // In the order of pressing. A key pressed twice is listed twice, and each release takes one
    // entry away.
    std::vector<quint32> held;

    ~Connection() {
        // This body runs before the client member is destroyed, so both objects go while their
        // connection is still open.
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager)
            zwp_virtual_keyboard_manager_v1_destroy(manager);
    }

    // Worked out afresh from the held keys: Ctrl and Shift give 4 | 1 = 5. With both Shift keys
    // down, letting one go leaves the bit set for the other.
    quint32 modifiers() const {
        quint32 mask = 0;
        for (quint32 key : held)
            mask |= modifierOf(key);
        return mask;
    }

    void send(quint32 key, bool down) {
        if (!keyboard)
            return;
        zwp_virtual_keyboard_v1_key(keyboard, client.nextTime(), key,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (modifierOf(key))
            zwp_virtual_keyboard_v1_modifiers(keyboard, modifiers(), 0, 0, 0);
        client.sync();
    }
};

WaylandKeyboard::WaylandKeyboard() : m_connection(std::make_unique<Connection>()) {
    Connection& c = *m_connection;
    c.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        c.client.bind(zwp_virtual_keyboard_manager_v1_interface));
    if (!c.manager || !c.client.seat())
        return;
    // The keymap goes by a file the compositor maps; it reads it up to its closing NUL.
    const int fd = memfd_create("vistrel-test-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return;
    const bool written = write(fd, kKeymap, sizeof kKeymap) == ssize_t(sizeof kKeymap);
    // The device is made only when the whole keymap is in the file. Otherwise keyboard stays null,
    // which isValid() reports and send() checks.
    if (written) {
        c.keyboard =
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c.manager, c.client.seat());
        // The keymap must be sent before the first key: the protocol treats a key without one as
        // an error.
        zwp_virtual_keyboard_v1_keymap(c.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       sizeof kKeymap);
    }
    c.client.sync();
    close(fd);
}

WaylandKeyboard::~WaylandKeyboard() {
    // release() takes the entry off the list even when there is no device, so the loop ends either
    // way.
    while (!m_connection->held.empty())
        release(m_connection->held.back());
}

bool WaylandKeyboard::isValid() const {
    return m_connection->keyboard != nullptr;
}

void WaylandKeyboard::press(quint32 key) {
    Connection& c = *m_connection;
    c.held.push_back(key);
    c.send(key, true);
}

void WaylandKeyboard::release(quint32 key) {
    Connection& c = *m_connection;
    for (auto it = c.held.begin(); it != c.held.end(); ++it)
        if (*it == key) {
            c.held.erase(it);
            break;
        }
    c.send(key, false);
}

void WaylandKeyboard::tap(quint32 key) {
    press(key);
    release(key);
}

quint32 WaylandKeyboard::keyNamed(const QByteArray& name) {
    static const struct {
        const char* name;
        quint32 key;
    } kNamed[] = {{"ctrl", KEY_LEFTCTRL},  {"shift", KEY_LEFTSHIFT}, {"alt", KEY_LEFTALT},
                  {"super", KEY_LEFTMETA}, {"escape", KEY_ESC},      {"return", KEY_ENTER},
                  {"space", KEY_SPACE},    {"tab", KEY_TAB}};
    for (const auto& n : kNamed)
        if (name == n.name)
            return n.key;
    if (name.size() != 1)
        return 0;
    // The keys in the order of their rows, each row's codes running on.
    static const struct {
        const char* keys;
        quint32 first;
    } kRows[] = {
        {"1234567890", KEY_1}, {"qwertyuiop", KEY_Q}, {"asdfghjkl", KEY_A}, {"zxcvbnm", KEY_Z}};
    // "s" is at index 1 of the third row, so it gives KEY_A + 1, which is KEY_S. strchr also finds
    // a string's closing NUL, so *at turns away a name made of one NUL byte. Capitals are in no
    // row and give 0.
    for (const auto& row : kRows)
        if (const char* at = std::strchr(row.keys, name.at(0)); at && *at)
            return row.first + quint32(at - row.keys);
    return 0;
}

} // namespace TestSupport
