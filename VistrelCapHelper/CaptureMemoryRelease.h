#pragma once

#include <QTimer>

#include <chrono>

// Gives a capture's memory back once captures have stopped for a while: the screen grabber's
// spare shared segment and the free pages of the heap. Captures taken one after another stay
// as quick as a warm one (a cold first grab and fresh image buffers cost the capture key a
// page fault per page); a helper left idle holds what it held at its launch.
class CaptureMemoryRelease {
public:
    static constexpr std::chrono::milliseconds kDefaultDelay{5000};

    explicit CaptureMemoryRelease(std::chrono::milliseconds delay = kDefaultDelay);

    // A capture has ended: the memory goes after the delay unless another one starts.
    void captureEnded();
    void captureStarted();
    // Logs "Capture memory given back" once it is done.
    void releaseNow();

private:
    QTimer m_timer;
};
