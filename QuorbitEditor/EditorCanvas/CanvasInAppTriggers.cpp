/*
 * Keeps one handler for the whole process, which setHandler() swaps and report() calls.
 */
#include "QuorbitEditor/EditorCanvas/CanvasInAppTriggers.h"

namespace CanvasInAppTriggers {
namespace {

Handler& installed() {
    // Made on first use, so static initialization order does not matter.
    static Handler handler;
    return handler;
}

} // namespace

Handler setHandler(Handler handler) {
    Handler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}

void report(const QString& trigger) {
    if (installed())
        installed()(trigger);
}

} // namespace CanvasInAppTriggers
