#pragma once

#include "VistrelCapHelper/ScrollingCaptureDescription.h"

#include "Platform/Display/InputSynthesizer.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// Scrolls a window by wheel clicks sent where the pointer rests and hands on the viewport's
// pixels after every step, for windows whose tree offers no scroll bar to set. One click
// first measures how far a click moves the content; then each burst moves about 60 % of the
// viewport, so neighbouring frames share at least 30 %. After a burst the viewport is grabbed
// until two grabs 50 ms apart are equal (smooth scrolling), at most 1 s. Two steps in a row
// that move nothing end it; as many clicks the other way then put the position back.
// Both ways, it takes the content in columns: down to the end, one step right, up to the top,
// one step right, down again, and so on until a step right moves nothing, so that every frame
// overlaps the one before it and the frames can be joined in the order taken.
class WheelScrollingCapturer {
    using Wheel = Platform::Display::InputSynthesizer::Wheel;

public:
    struct Environment {
        std::shared_ptr<Platform::Display::InputSynthesizer> input;
        std::shared_ptr<Platform::Display::WindowServer> windows;
        // Monotonic milliseconds and a pause; the steady clock and a thread sleep when unset.
        std::function<qint64()> now;
        std::function<void(std::chrono::milliseconds)> sleep;
        // How far content moved between two frames along the scrolling axis, in pixels
        // (positive forwards); phase correlation when unset.
        std::function<int(const QImage& before, const QImage& after, bool vertical)> measure;
    };

    WheelScrollingCapturer(ScrollingCaptureDescription description, Environment environment);

    // Runs the capture on the calling thread; `frame` gets each new viewport picture. False
    // with code 1 when the area cannot be scrolled this way, or the first step moved nothing,
    // or no frame could be taken; false without an error when cancelled. Stopped, it answers
    // true with the frames so far.
    bool createImages(const std::function<void(const QImage&)>& frame, Platform::Error* error);

    void cancel() { m_cancelled = true; }
    void stop() { m_stopped = true; }
    int framesTaken() const { return m_frames; }
    int clicksSent() const { return m_clicks; }
    // The wheel clicks reached the window and its content never moved: not a window the wheel
    // scrolls (Firefox without its wheel scrolling, for one), not a short page.
    bool movedNothing() const { return m_movedNothing; }
    // Why the scrolling ended, for the log.
    QString endReason() const { return m_endReason; }

    static int phaseCorrelationShift(const QImage& before, const QImage& after, bool vertical);

private:
    // Clicks per burst along one axis, adapted once a click has been measured.
    struct Axis {
        int burst = 1;
        bool measured = false;
    };
    enum class Step { Moved, Still, Ended };
    // One burst of `clicks` (the axis's burst when 0): Moved with the settled frame in `next`
    // and how far the content went in `shift` (positive in the wheel's direction), Still when
    // it went nowhere measurable, Ended (with `m_endReason`) when the capture cannot go on.
    Step scroll(Wheel wheel, Axis& axis, const QImage& previous, QImage& next, int& shift,
                int clicks = 0);
    bool scrollOneWay(const std::function<void(const QImage&)>& frame, QImage previous);
    bool scrollInColumns(const std::function<void(const QImage&)>& frame, QImage previous);
    // Puts the pointer on the wheel point; false when another window stays under it.
    bool pointerOnTarget();
    // The viewport's pixels; null when the window has gone or gives none.
    QImage grab();
    QImage settledAfter(const QImage& before);

    ScrollingCaptureDescription m_description;
    Environment m_environment;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_stopped{false};
    int m_frames = 0;
    int m_clicks = 0;
    // Clicks down less clicks up, clicks right less clicks left: what puts the content back.
    int m_netDown = 0;
    int m_netRight = 0;
    std::atomic<bool> m_movedNothing{false};
    QString m_endReason;
};
