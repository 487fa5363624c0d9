#pragma once

namespace Platform {

// Lowers the calling thread's share of the processors (its nice value) by `steps`, so that
// background work yields to the threads a person waits on. Only for threads made for one task:
// an unprivileged thread cannot raise its priority again. False when the system refused.
bool lowerCurrentThreadPriority(int steps);

// The calling thread's nice value (0 for a normal thread, 19 the lowest priority).
int currentThreadNiceValue();

} // namespace Platform
