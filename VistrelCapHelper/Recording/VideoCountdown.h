#pragma once

#include <chrono>
#include <functional>

#include <QRectF>

// What the recording countdown tells the capture controller.
class VideoCountdownDelegate {
public:
    virtual ~VideoCountdownDelegate() = default;
    // One cycle of the waiting dots ended.
    virtual void videoCountdownWaitFinished() = 0;
    // The last number of the countdown ended.
    virtual void videoCountdownFinished() = 0;
};

// The countdown shown over the rectangle before a recording starts: waiting dots until the
// recorder is ready, then the numbers.
class VideoCountdown {
public:
    static constexpr std::chrono::milliseconds kWaitingCycle{2000};
    static constexpr std::chrono::milliseconds kCountdown{3000};

    virtual ~VideoCountdown() = default;
    // `rect` in y-up global points.
    virtual void showCentredIn(const QRectF& rect) = 0;
    virtual void startWaitingAnimation() = 0;
    virtual void startCountdownAnimation() = 0;
    // From "3" again while either animation runs; nothing otherwise.
    virtual void restartCountdown() = 0;
    virtual bool isWaiting() const = 0;
    virtual bool isCountingDown() const = 0;
    virtual void close() = 0;
    // Runs `then` once the window shows its first picture (at once where nothing is drawn):
    // what blocks the main thread for a moment, such as starting the recorder, waits for it,
    // so that the first number is on the screen meanwhile.
    virtual void whenShown(std::function<void()> then) { then(); }
};
