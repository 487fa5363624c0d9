// The test desktop's pointer from a script (scripts/test-env --wayland), in layout pixels:
//   WaylandPointer move X Y | press | release | click X Y | drag X1 Y1 X2 Y2 | hold
// Ends with 0 once the compositor has taken the events, 2 on a wrong argument, 1 when the
// desktop offers no virtual pointer. `hold` keeps one pointer device until it is ended
// (scripts/test-env starts it with the desktop): a seat without any pointer has programs drop
// their pointer, and one that comes back with a new device reaches them only after they have
// asked for it again, so the first click of a fresh device would be lost.
#include "TestSupport/WaylandPointer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    const auto number = [&](int i) { return std::atoi(argv[i]); };
    const int wanted = verb == "move" || verb == "click"                        ? 4
                       : verb == "drag"                                         ? 6
                       : verb == "press" || verb == "release" || verb == "hold" ? 2
                                                                                : -1;
    if (wanted < 0 || argc != wanted) {
        std::fprintf(stderr, "usage: WaylandPointer move X Y | press | release | click X Y | "
                             "drag X1 Y1 X2 Y2 | hold\n");
        return 2;
    }
    TestSupport::WaylandPointer pointer;
    if (!pointer.isValid()) {
        std::fprintf(stderr, "WaylandPointer: no Wayland desktop with virtual pointers\n");
        return 1;
    }
    if (verb == "hold") {
        std::printf("holding\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (verb == "move")
        pointer.moveTo({number(2), number(3)});
    else if (verb == "click")
        pointer.click({number(2), number(3)});
    else if (verb == "press")
        pointer.press();
    else if (verb == "release")
        pointer.release();
    else
        pointer.drag({number(2), number(3)}, {number(4), number(5)});
    return 0;
}
