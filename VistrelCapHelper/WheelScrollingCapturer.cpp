/*
 * Captures content larger than its viewport by making wheel clicks over the window and grabbing a
 * picture after each burst. createImages checks the target, hands out the first frame and runs
 * scrollOneWay or scrollInColumns; both go through scroll, which clicks, waits for the picture to
 * settle and measures how far it moved. Frames leave through the callback as they come and are not
 * joined here. The net clicks are counted on the way, so that the content can be wheeled back at
 * the end. A cancel makes the result false, while a stop keeps the frames handed out so far.
 */
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include "VistrelCapHelper/ScrollingStitchPlugIn.h"

#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// A burst aims at this share of the viewport, so neighbouring frames overlap by about 40 percent,
// which the shift is measured from.
constexpr double kViewportShare = 0.6;
constexpr std::chrono::milliseconds kSettleInterval(50);
constexpr qint64 kSettleLimitMs = 1000;
// Counted in a row: one step without movement does not yet prove the end, and any movement starts
// the count again.
constexpr int kStillStepsToEnd = 2;
constexpr qint64 kPointerWaitMs = 1000;

// The steady clock keeps the waits right when the system's time is changed.
qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

WheelScrollingCapturer::WheelScrollingCapturer(ScrollingCaptureDescription description,
                                               Environment environment)
    : m_description(std::move(description)), m_environment(std::move(environment)) {
    // The clock, the pause and the measuring have defaults; input and windows have none, and
    // createImages refuses to run without them.
    if (!m_environment.now)
        m_environment.now = steadyNow;
    if (!m_environment.sleep)
        m_environment.sleep = [](std::chrono::milliseconds pause) {
            std::this_thread::sleep_for(pause);
        };
    if (!m_environment.measure)
        m_environment.measure = phaseCorrelationShift;
}

int WheelScrollingCapturer::phaseCorrelationShift(const QImage& before, const QImage& after,
                                                  bool vertical) {
    return ScrollingStitchPlugIn::phaseCorrelationShift(before, after, vertical);
}

bool WheelScrollingCapturer::pointerOnTarget() {
    // The selection's overlay going away, or the person's hand moving the pointer just after
    // it was put back, leaves another window under it for a moment: only one that stays there
    // (a pop-up, a window moved over the target) ends the capture.
    auto& input = *m_environment.input;
    const auto& w = m_description.window;
    const qint64 start = m_environment.now();
    for (;;) {
        if (input.warpPointer(m_description.wheelPoint)) {
            // Either id will do: the frame's or the window's own. Zero never matches.
            const quint32 under = input.topLevelUnderPointer();
            if (under != 0 && (under == w.frameId || under == w.id))
                return true;
        }
        // Looked at after the try, so the pointer is put back and tested at least once, even after
        // a cancel. When the calls take no time there are 21 tries, at 0, 50 and so on up to 1000
        // ms.
        if (m_cancelled || m_environment.now() - start >= kPointerWaitMs)
            return false;
        m_environment.sleep(kSettleInterval);
    }
}

QImage WheelScrollingCapturer::grab() {
    const Platform::Display::WindowImage image =
        m_environment.windows->windowImagePart(m_description.window, m_description.viewport);
    // A picture of another size, say from a window made smaller, cannot be compared with the
    // earlier frames and counts as none.
    if (!image.hasImage() || image.image.size() != m_description.viewport.size())
        return {};
    return image.image;
}

QImage WheelScrollingCapturer::settledAfter(const QImage& before) {
    // A program that scrolls smoothly moves its content over several repaints: the frame
    // counts once two grabs a moment apart agree.
    const qint64 start = m_environment.now();
    QImage last = grab();
    while (!last.isNull() && m_environment.now() - start < kSettleLimitMs && !m_cancelled) {
        m_environment.sleep(kSettleInterval);
        QImage next = grab();
        if (next.isNull())
            return {};
        const bool same = next == last;
        last = std::move(next);
        // Two equal grabs that still equal `before` may mean the program has not begun to move.
        // With `before` A, the grabs A, A, B, B end at the second B. A step that moves nothing
        // thus waits the full second, and at the limit the last grab is returned, settled or not.
        if (same && last != before)
            break;
    }
    return last;
}

// Makes one burst and reports the outcome. After Moved, `shift` holds the pixels gained in the
// wheel's own direction and `next` the new picture; after Still, `next` may be ignored; Ended
// means no further step can be made, with m_endReason set unless it was a cancel.
WheelScrollingCapturer::Step WheelScrollingCapturer::scroll(Wheel wheel, Axis& axis,
                                                            const QImage& previous, QImage& next,
                                                            int& shift, int clicks) {
    // A pop-up over the window, or a window moved under the pointer, would take the clicks.
    if (!pointerOnTarget()) {
        m_endReason = QStringLiteral("another window lies under the wheel point");
        return Step::Ended;
    }
    // A positive `clicks` overrides the axis's burst for this step alone.
    const int burst = clicks > 0 ? clicks : axis.burst;
    if (!m_environment.input->wheel(wheel, burst)) {
        m_endReason = QStringLiteral("the wheel clicks could not be made");
        return Step::Ended;
    }
    // Counted as soon as the clicks are made, so that they are also taken back when the rest of
    // the step fails.
    m_clicks += burst;
    const bool vertical = wheel == Wheel::Down || wheel == Wheel::Up;
    const int sense = wheel == Wheel::Down || wheel == Wheel::Right ? 1 : -1;
    (vertical ? m_netDown : m_netRight) += sense * burst;
    next = settledAfter(previous);
    if (next.isNull()) {
        m_endReason = QStringLiteral("the window has gone");
        return Step::Ended;
    }
    if (m_cancelled)
        return Step::Ended;
    const int extentPerFrame =
        vertical ? m_description.viewport.height() : m_description.viewport.width();
    // The sense turns a movement along the wheel positive: when wheeling up measures -200, the
    // shift is 200. Equal pictures are not measured at all.
    shift = next == previous ? 0 : sense * m_environment.measure(previous, next, vertical);
    // A shift against the wheel, or of a whole viewport or more, leaves no overlap to trust and
    // counts as no movement.
    if (shift <= 0 || shift >= extentPerFrame)
        return Step::Still;
    // The first step that moves sets the burst for the rest of the axis. If one click moved 60
    // pixels in a viewport 800 high, 0.6 * 800 / 60 gives 8 clicks, or 480 pixels. If one click
    // moved 600, the quotient falls below 1 and the burst stays at one click.
    if (!axis.measured) {
        axis.measured = true;
        const double perClick = double(shift) / burst;
        axis.burst = std::max(1, int(std::floor(kViewportShare * extentPerFrame / perClick)));
    }
    return Step::Moved;
}

bool WheelScrollingCapturer::scrollOneWay(const std::function<void(const QImage&)>& frame,
                                          QImage previous) {
    const bool vertical = m_description.direction == 1;
    const Wheel forwards = vertical ? Wheel::Down : Wheel::Right;
    const int across = vertical ? m_description.viewport.width() : m_description.viewport.height();
    // The length of the joined picture so far: 800 for the first frame, then 1280 and 1760 after
    // two shifts of 480.
    qint64 extent = vertical ? m_description.viewport.height() : m_description.viewport.width();
    Axis axis;
    int still = 0;
    while (!m_cancelled && !m_stopped) {
        QImage next;
        int shift = 0;
        const Step step = scroll(forwards, axis, previous, next, shift);
        if (step == Step::Ended)
            break;
        if (step == Step::Still) {
            if (++still >= kStillStepsToEnd)
                break;
            // `previous` stays the last frame handed out, so a movement that shows late is
            // measured from there and no rows are lost.
            continue;
        }
        still = 0;
        // Tested before the frame is handed out, so the receiver never gets one that would take
        // the picture over the limit.
        if (!Platform::Limits::imageSizeAllowed(across, extent + shift)) {
            m_endReason = QStringLiteral("the picture would grow too large");
            break;
        }
        extent += shift;
        frame(next);
        ++m_frames;
        previous = next;
    }
    // True only when the content stopped moving, not after a broken step, the size limit, a cancel
    // or a stop.
    return still >= kStillStepsToEnd;
}

// Covers the content in a zigzag: down the first column, a step right, up the second, a step
// right, and so on. Returns true only when it came to a standstill with nothing but the first
// frame handed out.
bool WheelScrollingCapturer::scrollInColumns(const std::function<void(const QImage&)>& frame,
                                             QImage previous) {
    qint64 width = m_description.viewport.width();
    qint64 height = m_description.viewport.height();
    Axis down, right;
    bool downwards = true;
    // Once the first column has moved nothing, the content is no taller than the viewport and
    // the later columns need no vertical steps.
    bool verticalMoves = true;
    bool first = true;
    const auto take = [&](const QImage& next) {
        frame(next);
        ++m_frames;
        previous = next;
    };
    while (!m_cancelled && !m_stopped) {
        int moves = 0;
        int still = 0;
        while (verticalMoves && !m_cancelled && !m_stopped) {
            QImage next;
            int shift = 0;
            const Step step =
                scroll(downwards ? Wheel::Down : Wheel::Up, down, previous, next, shift);
            if (step == Step::Ended)
                return false;
            if (step == Step::Still) {
                if (++still >= kStillStepsToEnd)
                    break;
                continue;
            }
            still = 0;
            // The first column measures the height; the others go over the same rows.
            if (first) {
                if (!Platform::Limits::imageSizeAllowed(width, height + shift)) {
                    m_endReason = QStringLiteral("the picture would grow too large");
                    return false;
                }
                height += shift;
            }
            take(next);
            ++moves;
        }
        if (first && moves == 0)
            verticalMoves = false;
        first = false;
        if (m_cancelled || m_stopped)
            return false;

        // One step right: the first one click, to measure it, and then the rest of a burst at
        // once, so that the second column is as wide as the others.
        still = 0;
        bool moved = false;
        while (!moved && still < kStillStepsToEnd && !m_cancelled && !m_stopped) {
            // Read before the step, because scroll marks the axis as measured.
            const bool measuring = !right.measured;
            QImage next;
            int shift = 0;
            const Step step = scroll(Wheel::Right, right, previous, next, shift);
            if (step == Step::Ended)
                return false;
            if (step == Step::Still) {
                ++still;
                continue;
            }
            if (!Platform::Limits::imageSizeAllowed(width + shift, height)) {
                m_endReason = QStringLiteral("the picture would grow too large");
                return false;
            }
            width += shift;
            take(next);
            moved = true;
            // With a burst of 8, the first click gave 60 pixels and the other seven add 420, which
            // makes the usual 480. If they move nothing, the frame from the first click stands.
            if (measuring && right.burst > 1 && !m_cancelled && !m_stopped) {
                const Step more =
                    scroll(Wheel::Right, right, previous, next, shift, right.burst - 1);
                if (more == Step::Ended)
                    return false;
                if (more == Step::Moved) {
                    if (!Platform::Limits::imageSizeAllowed(width + shift, height)) {
                        m_endReason = QStringLiteral("the picture would grow too large");
                        return false;
                    }
                    width += shift;
                    take(next);
                }
            }
        }
        // No movement to the right means the last column is done.
        if (!moved)
            return m_frames == 1;
        // The next column starts at the end where this one stopped, so the wheel turns round.
        downwards = !downwards;
    }
    return false;
}

bool WheelScrollingCapturer::createImages(const std::function<void(const QImage&)>& frame,
                                          Platform::Error* error) {
    // Direction 1 scrolls down, 2 to the right and 3 both ways.
    if (m_description.direction < 1 || m_description.direction > 3 || !m_environment.input ||
        !m_environment.windows || m_description.viewport.isEmpty()) {
        m_endReason = QStringLiteral("the wheel cannot scroll this area in that direction");
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    }

    if (!pointerOnTarget()) {
        // A cancel returns false without setting an error, here as at the end.
        if (m_cancelled)
            return false;
        m_endReason = QStringLiteral("another window lies under the wheel point");
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    }
    const QImage previous = grab();
    if (previous.isNull()) {
        m_endReason = QStringLiteral("the window gave no picture");
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    }
    frame(previous);
    m_frames = 1;
    // Set in advance as the ordinary ending; a step that fails or meets the size limit writes its
    // own reason over it.
    m_endReason = QStringLiteral("the end of the content");
    const bool endedStill = m_description.direction == 3 ? scrollInColumns(frame, previous)
                                                         : scrollOneWay(frame, previous);
    // Tells content that did not answer the wheel from a run that broke off: clicks were made,
    // nobody interrupted, and the steps ended in standstill.
    m_movedNothing = !m_cancelled && !m_stopped && m_frames == 1 && m_clicks > 0 && endedStill;
    // Where the person left it; what the window does with the clicks is its own affair.
    if ((m_netDown != 0 || m_netRight != 0) && pointerOnTarget()) {
        // Reached after a cancel as well. A column of 24 clicks down and one of 24 up cancel out
        // in m_netDown and need nothing here.
        if (m_netDown != 0)
            m_environment.input->wheel(m_netDown > 0 ? Wheel::Up : Wheel::Down,
                                       std::abs(m_netDown));
        if (m_netRight != 0)
            m_environment.input->wheel(m_netRight > 0 ? Wheel::Left : Wheel::Right,
                                       std::abs(m_netRight));
    }
    Platform::log(QStringLiteral("Wheel scrolling ended after %d frames and %d clicks: %@"),
                  m_frames, m_clicks,
                  m_cancelled ? QStringLiteral("cancelled")
                  : m_stopped ? QStringLiteral("stopped")
                              : m_endReason);
    if (m_cancelled)
        return false;
    // A single frame is a failure when the run ended by itself, but a valid result when the person
    // stopped it.
    if (m_frames < 2 && !m_stopped)
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    return true;
}
