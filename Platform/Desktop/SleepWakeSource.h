#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QString>

#include <functional>
#include <memory>

namespace Platform {

// Tells when the computer is about to sleep and when it has woken. The system's source is
// logind's PrepareForSleep on the system bus; while something observes it, it holds a delay
// inhibitor, so the observers run before the machine sleeps. Observers run on the main queue.
class SleepWakeSource {
public:
    using Handler = std::function<void(bool goingToSleep)>;
    virtual ~SleepWakeSource() = default;
    virtual ObserverToken observe(Handler handler) = 0;

    // logind's, for the program `who` and what it does before sleep, `why` (logind lists both
    // with the inhibitor; one process has one source, so the first caller names it). Without
    // a system bus or logind (containers, CI) it says so once in the log, naming both, and
    // never fires.
    static std::shared_ptr<SleepWakeSource> system(const QString& who, const QString& why);
};

} // namespace Platform
