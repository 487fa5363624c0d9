// The test desktop's keyboard from a script (scripts/test-env --wayland):
//   WaylandKeyboard hold [KEY...]
// KEY is a name WaylandKeyboard::keyNamed knows ("ctrl", "shift", "a"...) or an evdev code.
// With keys it presses them in order, prints "holding" once the compositor has taken them, and
// keeps them down until its standard input ends or it is terminated; it then releases them and
// ends with 0. With none it prints "holding" and keeps its keyboard device until it is ended:
// scripts/test-env starts it with the desktop, so the seat always has a keyboard and programs
// keep theirs, and a key of a device made later reaches them as it is sent. Ends with 2 on a
// wrong argument, 1 when the desktop offers no virtual keyboard.
#include "TestSupport/WaylandKeyboard.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

void ended(int) {}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || QByteArray(argv[1]) != "hold") {
        std::fprintf(stderr, "usage: WaylandKeyboard hold [KEY...]\n");
        return 2;
    }
    std::vector<quint32> keys;
    for (int i = 2; i < argc; ++i) {
        const QByteArray name(argv[i]);
        bool number = false;
        const quint32 code = name.toUInt(&number);
        const quint32 key = number ? code : TestSupport::WaylandKeyboard::keyNamed(name);
        if (!key) {
            std::fprintf(stderr, "WaylandKeyboard: no key named \"%s\"\n", argv[i]);
            return 2;
        }
        keys.push_back(key);
    }
    // A termination ends the wait below instead of the process, so the keys are let go.
    struct sigaction action = {};
    action.sa_handler = ended;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    TestSupport::WaylandKeyboard keyboard;
    if (!keyboard.isValid()) {
        std::fprintf(stderr, "WaylandKeyboard: no Wayland desktop with virtual keyboards\n");
        return 1;
    }
    for (quint32 key : keys)
        keyboard.press(key);
    std::printf("holding\n");
    std::fflush(stdout);
    if (keys.empty()) {
        pause();
        return 0;
    }
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        keyboard.release(*it);
    return 0;
}
