#pragma once

#include "Platform/Core/Error.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform::Display {

class XConnection;

// The keyboard and the pointer held by one window of ours (an overlay): while it lives, every
// key and click goes to that window, and the window manager's keys do nothing. Dropping it
// releases both; so does the watchdog when the owner stops calling heartbeat() (a stuck
// main thread must never keep the desktop locked).
class InputGrab {
public:
    static constexpr std::chrono::milliseconds kDefaultWatchdog{5000};

    // The server may refuse while another client holds a grab (an open menu): it is asked
    // again for up to `patience` before the refusal is reported.
    static std::unique_ptr<InputGrab>
    acquire(quint32 window, Error* error = nullptr,
            std::chrono::milliseconds watchdog = kDefaultWatchdog,
            std::chrono::milliseconds patience = std::chrono::milliseconds(500));
    // The keyboard alone: clicks, and wheel events made for another window, go where the
    // pointer is.
    static std::unique_ptr<InputGrab>
    acquireKeyboard(quint32 window, Error* error = nullptr,
                    std::chrono::milliseconds watchdog = kDefaultWatchdog,
                    std::chrono::milliseconds patience = std::chrono::milliseconds(500));
    ~InputGrab();
    InputGrab(const InputGrab&) = delete;
    InputGrab& operator=(const InputGrab&) = delete;

    void release();
    bool isHeld() const { return m_held.load(); }
    // True once the watchdog had to let go.
    bool releasedByWatchdog() const { return m_byWatchdog.load(); }
    void heartbeat();

private:
    InputGrab() = default;
    static std::unique_ptr<InputGrab> acquireDevices(quint32 window, bool pointer, Error* error,
                                                     std::chrono::milliseconds watchdog,
                                                     std::chrono::milliseconds patience);
    void watch();
    void ungrab();

    std::shared_ptr<XConnection> m_connection;
    quint32 m_window = 0;
    bool m_pointer = true;
    std::chrono::milliseconds m_watchdog{0};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_byWatchdog{false};
    std::atomic<qint64> m_lastBeat{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Platform::Display
