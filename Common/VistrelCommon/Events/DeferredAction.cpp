#include "Common/VistrelCommon/Events/DeferredAction.h"

DeferredAction::DeferredAction(std::chrono::milliseconds interval, std::function<void()> completion,
                               Platform::Clock& clock)
    : m_clock(clock), m_interval(interval), m_completion(std::move(completion)) {}

void DeferredAction::actionHappened() {
    m_timer.cancel();
    // The timer goes with the object, so a completion never runs for an action that is gone.
    m_timer = m_clock.schedule(m_interval, [this] {
        if (m_completion)
            m_completion();
    });
}
