#pragma once

#include "Platform/Core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

// Coalesces a burst of requests into one callback run a fixed time after the last request.
// Its timers run on the clock's queue (the main queue for the system clock); requests come
// from that one thread.
class DeferredAction {
public:
    DeferredAction(std::chrono::milliseconds interval, std::function<void()> completion,
                   Platform::Clock& clock = Platform::Clock::system());
    DeferredAction(const DeferredAction&) = delete;
    DeferredAction& operator=(const DeferredAction&) = delete;

    // Restarts the wait.
    void actionHappened();
    bool isWaiting() const { return m_timer.isActive(); }

private:
    Platform::Clock& m_clock;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_completion;
    Platform::Timer m_timer;
};
