#pragma once

#include <ctime>

// The CPU time the calling thread has used, in milliseconds. On a loaded machine a thread's
// wall time includes its waits for a core; its own CPU time does not.
inline double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
