#pragma once

#include "Platform/Core/Clock.h"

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
    virtual bool isWaiting() const = 0;
    virtual bool isCountingDown() const = 0;
    virtual void close() = 0;
};

// Stands in for the countdown window until it is drawn: the same cycles on the clock, with
// nothing on the screen (the fitted dots and numbers over the rectangle replace it).
class VideoCountdownStandIn : public VideoCountdown {
public:
    VideoCountdownStandIn(VideoCountdownDelegate* delegate, Platform::Clock& clock)
        : m_delegate(delegate), m_clock(clock) {}

    void showCentredIn(const QRectF&) override {}
    void startWaitingAnimation() override {
        m_state = State::Waiting;
        m_timer = m_clock.schedule(kWaitingCycle, [this] {
            m_state = State::Idle;
            m_delegate->videoCountdownWaitFinished();
        });
    }
    void startCountdownAnimation() override {
        m_state = State::Counting;
        m_timer = m_clock.schedule(kCountdown, [this] {
            m_state = State::Idle;
            m_delegate->videoCountdownFinished();
        });
    }
    bool isWaiting() const override { return m_state == State::Waiting; }
    bool isCountingDown() const override { return m_state == State::Counting; }
    void close() override {
        m_timer.cancel();
        m_state = State::Idle;
    }

private:
    enum class State { Idle, Waiting, Counting };
    VideoCountdownDelegate* m_delegate;
    Platform::Clock& m_clock;
    Platform::Timer m_timer;
    State m_state = State::Idle;
};
