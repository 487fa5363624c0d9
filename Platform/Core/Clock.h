#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// A scheduled callback. Dropping or cancelling the timer stops it, so a callback never runs
// for an owner that is gone; detach() lets a one-shot run on its own.
class [[nodiscard]] Timer {
public:
    struct Core {
        virtual ~Core() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    Timer() = default;
    explicit Timer(std::shared_ptr<Core> core) : m_core(std::move(core)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            m_core = std::move(other.m_core);
        }
        return *this;
    }
    ~Timer() { cancel(); }

    void cancel() {
        if (auto core = std::move(m_core))
            core->cancel();
    }
    bool isActive() const { return m_core && m_core->isActive(); }
    void detach() { m_core.reset(); }

private:
    std::shared_ptr<Core> m_core;
};

// Time and timers, behind an interface so tests move time by hand. The system clock's
// timers fire on the main queue.
class Clock {
public:
    using Callback = std::function<void()>;

    virtual ~Clock();
    // Monotonic time since an arbitrary start; for durations and deadlines.
    virtual std::chrono::milliseconds monotonicNow() const = 0;
    // The wall-clock date, for time stamps shown or stored.
    virtual QDateTime now() const = 0;
    // Fires once after `interval`, or every `interval` when `repeats`.
    virtual Timer schedule(std::chrono::milliseconds interval, Callback callback,
                           bool repeats = false) = 0;

    void after(std::chrono::milliseconds delay, Callback callback);

    static Clock& system();
};

// A clock that only moves when a test says so. Timers due within an advance fire in the
// order of their due times (then of scheduling), each seeing the clock at its own due time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC));

    std::chrono::milliseconds monotonicNow() const override;
    QDateTime now() const override;
    Timer schedule(std::chrono::milliseconds interval, Callback callback,
                   bool repeats = false) override;

    void advance(std::chrono::milliseconds by);
    int pendingTimerCount() const;

private:
    struct Entry;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_now{0};
    QDateTime m_start;
    quint64 m_sequence = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace Platform
