/*
 * Hands a search to the service and sleeps on a condition variable until its answer arrives or the
 * time runs out. Caller and posted task share a State through shared_ptr, so a search that
 * outlives the probe still has valid memory. The mutex guards the answer and its generation, while
 * current is atomic so that cancellation checks need no lock.
 */
#include "Platform/Accessibility/AccessibilityProbe.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Platform::Accessibility {

struct AccessibilityProbe::State {
    std::mutex mutex;
    std::condition_variable answered;
    std::atomic<std::uint64_t> current{0};
    std::uint64_t answeredGeneration = 0;
    Element answer;
    std::atomic<std::uint64_t> dropped{0};
};

AccessibilityProbe::AccessibilityProbe(AccessibilityService& service)
    : m_service(service), m_state(std::make_shared<State>()) {}

AccessibilityProbe::~AccessibilityProbe() {
    // A search still running finds itself cancelled and its answer has nowhere to go.
    m_state->current.fetch_add(1);
}

AccessibilityProbe::Outcome AccessibilityProbe::run(Search search,
                                                    std::chrono::milliseconds maxWait) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t generation = m_state->current.fetch_add(1) + 1;
    std::shared_ptr<State> state = m_state;
    m_service.post([state, generation, search = std::move(search)] {
        const auto cancelled = [&state, generation] { return state->current.load() != generation; };
        // A probe given up while it waited behind a slow one never starts.
        if (cancelled())
            return;
        Element found = search(cancelled);
        std::lock_guard lock(state->mutex);
        // Checked again under the mutex that run holds while giving up, so an answer is either
        // stored before that decision or counted as dropped.
        if (cancelled()) {
            state->dropped.fetch_add(1);
            return;
        }
        state->answer = std::move(found);
        state->answeredGeneration = generation;
        state->answered.notify_all();
    });

    Outcome outcome;
    outcome.generation = generation;
    // Taken only after post, which may run the task at once on this thread and lock the same
    // mutex.
    std::unique_lock lock(state->mutex);
    // Generations start at 1 and answeredGeneration at 0, so the first wait cannot match early.
    outcome.finished = state->answered.wait_until(
        lock, start + maxWait, [&] { return state->answeredGeneration == generation; });
    if (outcome.finished)
        outcome.element = std::exchange(state->answer, Element{});
    else
        state->current.fetch_add(1); // give up: the late answer is dropped
    outcome.waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return outcome;
}

std::uint64_t AccessibilityProbe::droppedAnswers() const {
    return m_state->dropped.load();
}

} // namespace Platform::Accessibility
