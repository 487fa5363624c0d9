/*
 * Implements two clocks: one whose timers are QTimers on the application's thread, and one whose
 * time moves only in advance(). In both, schedule() returns a Timer handle that shares a core with
 * the clock's side, and cancelling clears an atomic flag that is checked before a callback is
 * started. The manual clock keeps its entries in a list under a mutex and runs their callbacks on
 * the thread that calls advance().
 */
#include "Platform/Core/Clock.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace Platform {

namespace {

// Runs the work at once on the application's thread, and also when no application exists, so the
// work must check for that itself; otherwise it is queued and happens later.
void onMainThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

class SystemTimerCore final : public Timer::Core,
                              public std::enable_shared_from_this<SystemTimerCore> {
public:
    SystemTimerCore(Clock::Callback callback, bool repeats)
        : m_callback(std::move(callback)), m_repeats(repeats) {}

    void start(std::chrono::milliseconds interval) {
        auto self = shared_from_this();
        onMainThread([self, interval] {
            // A cancel() may arrive while this job is still queued; no QTimer is then made.
            if (!self->m_active)
                return;
            if (!QCoreApplication::instance()) {
                log(QStringLiteral("Timer scheduled before the application exists"));
                return;
            }
            auto* timer = new QTimer();
            timer->setSingleShot(!self->m_repeats);
            timer->setInterval(interval);
            timer->setTimerType(Qt::PreciseTimer);
            // The connection keeps the core alive until the timer is gone.
            QObject::connect(timer, &QTimer::timeout, timer, [self] { self->fire(); });
            self->m_timer = timer;
            timer->start();
        });
    }

    void cancel() override {
        // Clearing the flag first silences a timeout that comes before a queued dropTimer() has
        // run; a callback already past the check in fire() still finishes.
        m_active = false;
        auto self = shared_from_this();
        onMainThread([self] { self->dropTimer(); });
    }
    bool isActive() const override { return m_active; }

private:
    void fire() {
        if (!m_active)
            return;
        if (!m_repeats) {
            // A one-shot is over before its callback runs, so isActive() is already false inside
            // it.
            m_active = false;
            dropTimer();
        }
        m_callback();
    }
    void dropTimer() {
        if (m_timer) {
            m_timer->stop();
            // While the application goes away, Qt destroys the jobs still queued while it holds
            // its posted-event lock; a job that held the timer's last owner would then wait
            // on that lock for ever in deleteLater. Nothing fires any more: delete it here.
            if (QCoreApplication::closingDown() || !QCoreApplication::instance())
                delete m_timer.data();
            else
                m_timer->deleteLater();
            m_timer = nullptr;
        }
    }

    Clock::Callback m_callback;
    bool m_repeats;
    std::atomic<bool> m_active{true};
    QPointer<QTimer> m_timer;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    std::chrono::milliseconds monotonicNow() const override {
        return std::chrono::milliseconds(m_elapsed.elapsed());
    }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    Timer schedule(std::chrono::milliseconds interval, Callback callback, bool repeats) override {
        auto core = std::make_shared<SystemTimerCore>(std::move(callback), repeats);
        core->start(interval);
        return Timer(core);
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock::~Clock() = default;

// The handle from schedule() would cancel the timer when destroyed at the end of the statement;
// detach() lets go of the core without cancelling.
void Clock::after(std::chrono::milliseconds delay, Callback callback) {
    schedule(delay, std::move(callback)).detach();
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

struct ManualClock::Entry final : Timer::Core {
    std::chrono::milliseconds due{0};
    std::chrono::milliseconds interval{0};
    quint64 sequence = 0;
    bool repeats = false;
    Callback callback;
    std::atomic<bool> active{true};

    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start)) {}

std::chrono::milliseconds ManualClock::monotonicNow() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

QDateTime ManualClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_start.addMSecs(m_now.count());
}

Timer ManualClock::schedule(std::chrono::milliseconds interval, Callback callback, bool repeats) {
    auto entry = std::make_shared<Entry>();
    std::lock_guard lock(m_mutex);
    // A negative interval counts as zero: due now, yet not fired until advance() looks for it.
    entry->interval = std::max(interval, std::chrono::milliseconds(0));
    entry->due = m_now + entry->interval;
    entry->sequence = m_sequence++;
    entry->repeats = repeats;
    entry->callback = std::move(callback);
    m_entries.push_back(entry);
    return Timer(entry);
}

void ManualClock::advance(std::chrono::milliseconds by) {
    std::chrono::milliseconds target;
    {
        std::lock_guard lock(m_mutex);
        target = m_now + by;
    }
    // The earliest entry is sought afresh each round, since a callback may schedule or cancel
    // others. With a 40 ms repeating timer set at 0, advance(100) fires it at 40 and 80, leaves it
    // due at 120 and ends with the clock at 100.
    for (;;) {
        std::shared_ptr<Entry> next;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_entries, [](const auto& e) { return !e->active; });
            for (const auto& e : m_entries) {
                if (e->due <= target && (!next || e->due < next->due ||
                                         (e->due == next->due && e->sequence < next->sequence)))
                    next = e;
            }
            if (!next) {
                m_now = target;
                return;
            }
            m_now = std::max(m_now, next->due);
            if (next->repeats) {
                // A zero interval would fire forever within one advance.
                next->due += std::max(next->interval, std::chrono::milliseconds(1));
                // A fresh number puts the timer behind others already waiting for the same due
                // time.
                next->sequence = m_sequence++;
            } else {
                next->active = false;
            }
        }
        // Called without the lock, which is not recursive, so the callback may itself schedule
        // timers or read the time; next keeps the entry alive meanwhile.
        next->callback();
    }
}

int ManualClock::pendingTimerCount() const {
    std::lock_guard lock(m_mutex);
    // Cancelled and fired entries stay in the list until advance() next clears them, so the flag
    // decides, not the list's size.
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const auto& e) { return e->active.load(); }));
}

} // namespace Platform
