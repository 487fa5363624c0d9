#pragma once

#include <functional>

namespace Platform {

// SIGTERM, handled on the main loop: the signal handler only writes a byte into a pipe, and
// the handler given here runs from the main thread's event loop when that byte is read. The
// handler runs once; a later SIGTERM while it is still at work (or after it) does nothing,
// so a quit that takes a while is never entered twice. Install once, on the main thread,
// after the application object exists.
class TerminationSignal {
public:
    static void install(std::function<void()> handler);
    // Whether a SIGTERM has been taken; the handler has run or is about to.
    static bool received();
};

} // namespace Platform
