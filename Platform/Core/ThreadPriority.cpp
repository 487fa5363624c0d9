#include "Platform/Core/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Platform {

namespace {

// On Linux a nice value belongs to the thread named by its id, not to the whole process.
id_t currentThread() {
    return id_t(::syscall(SYS_gettid));
}

} // namespace

int currentThreadNiceValue() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThread());
    return errno == 0 ? nice : 0;
}

bool lowerCurrentThreadPriority(int steps) {
    if (steps <= 0)
        return true;
    const int target = std::min(19, currentThreadNiceValue() + steps);
    return ::setpriority(PRIO_PROCESS, currentThread(), target) == 0;
}

} // namespace Platform
