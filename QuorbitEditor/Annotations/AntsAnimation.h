#pragma once

#include <QString>

#include <chrono>

// One animated property of an ants layer, as the animation system runs it: from `from` to
// `to` over `duration`, then back when it autoreverses, over and over when it repeats.
struct AntsAnimation {
    QString keyPath; // "lineDashPhase", "strokeAlpha" or "lineWidth"
    double from = 0;
    double to = 0;
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds start{0};
    bool repeats = false;
    bool autoreverses = false;
    QString name; // its "animationName" value
    // The value at `now`; the model value once a one-shot animation has ended.
    double valueAt(std::chrono::milliseconds now, double modelValue) const;
    std::chrono::milliseconds totalDuration() const {
        return autoreverses ? 2 * duration : duration;
    }
};
