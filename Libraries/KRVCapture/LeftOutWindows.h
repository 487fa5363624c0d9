#pragma once

#include "Platform/Display/WindowServer.h"

#include <QImage>
#include <QRect>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace KRVCapture {

// The windows of one program kept out of a recording's frames: the recording's own controls,
// which may have to stand on the recorded screen. X11 cannot leave a window out of a grab, so
// where one lies over the recorded rectangle the frame is given what it covers instead: the
// windows behind it from their own pictures (Composite keeps them), over the desktop as it
// was before the recording began, and the windows in front of it again on top.
//
// The window list is read on a thread of its own a few times a second, so the grab never
// waits for it; each frame costs one picture of each covered window's part.
class LeftOutWindows {
public:
    static constexpr std::chrono::milliseconds kListPeriod{200};

    // `listing` reads the window list on the thread of the object; `pictures` reads window
    // pictures on the caller's of `apply`. `desktop`: the rectangle as it was at the start.
    LeftOutWindows(std::shared_ptr<Platform::Display::WindowServer> listing,
                   std::shared_ptr<Platform::Display::WindowServer> pictures, qint64 pid,
                   QRect grabRect, QImage desktop);
    ~LeftOutWindows();
    LeftOutWindows(const LeftOutWindows&) = delete;
    LeftOutWindows& operator=(const LeftOutWindows&) = delete;

    // Reads the list once on the calling thread, then keeps it current on its own.
    void start();
    // Paints over `frame` (the grab of the rectangle) what the left-out windows cover.
    void apply(QImage& frame);

    // One left-out window's part of the rectangle, with the windows behind and in front of it
    // there, each list from back to front (root pixels).
    struct Covered {
        QRect area;
        std::vector<Platform::Display::WindowRecord> behind, inFront;
    };
    // What the list says, for windows of `pid` (none with a pid of 0).
    static std::vector<Covered> coveredBy(const QList<Platform::Display::WindowRecord>& list,
                                          qint64 pid, const QRect& grabRect);

private:
    void listLoop();

    std::shared_ptr<Platform::Display::WindowServer> m_listing, m_pictures;
    qint64 m_pid;
    QRect m_grabRect;
    QImage m_desktop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<Covered> m_covered;
    std::thread m_thread;
};

} // namespace KRVCapture
