#pragma once

// One lookup at a time against a program that may not answer: the caller waits a bounded
// time for it, and an answer that comes after the caller gave up is dropped, never taken by a
// later probe. Each probe carries a generation number; giving up moves the number on, which
// also tells the still-running search to stop at its next check.

#include "Platform/Accessibility/AccessibilityService.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Platform::Accessibility {

class AccessibilityProbe {
public:
    // `cancelled` answers true once the probe was given up or a newer one started.
    using Search = std::function<Element(const std::function<bool()>& cancelled)>;

    struct Outcome {
        bool finished = false; // the search answered within the wait
        Element element;       // its answer (null when it found nothing or did not finish)
        std::chrono::milliseconds waited{0};
        std::uint64_t generation = 0;
    };

    explicit AccessibilityProbe(AccessibilityService& service);
    ~AccessibilityProbe();

    // Starts `search` where the service makes its lookups and waits for it at most `maxWait`.
    Outcome run(Search search, std::chrono::milliseconds maxWait = std::chrono::milliseconds(500));

    // How many answers came after their probe was given up (and were dropped).
    std::uint64_t droppedAnswers() const;

private:
    struct State;
    AccessibilityService& m_service;
    std::shared_ptr<State> m_state;
};

} // namespace Platform::Accessibility
