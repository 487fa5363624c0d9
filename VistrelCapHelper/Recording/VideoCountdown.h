#pragma once

#include <chrono>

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
};
