#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include "Libraries/KRVScrollingCapture/ImageOpenCV.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

using Wheel = Platform::Display::InputSynthesizer::Wheel;

constexpr double kViewportShare = 0.6;
constexpr std::chrono::milliseconds kSettleInterval(50);
constexpr qint64 kSettleLimitMs = 1000;
constexpr int kStillStepsToEnd = 2;
constexpr qint64 kStartWaitMs = 1000;

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

WheelScrollingCapturer::WheelScrollingCapturer(ScrollingCaptureDescription description,
                                               Environment environment)
    : m_description(std::move(description)), m_environment(std::move(environment)) {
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
    if (before.size() != after.size() || before.isNull())
        return 0;
    ScrollingCapture::PhaseCorrelationTranslationDetector detector(
        vertical ? ScrollingCapture::Vertical : ScrollingCapture::Horizontal, false, 1);
    const ScrollingCapture::Translation moved =
        detector.DetectTranslation(ImageOpenCV::CVMat(before), ImageOpenCV::CVMat(after));
    // Content scrolled forwards shows higher up (further left) in the later frame.
    return vertical ? -moved.GetRows() : -moved.GetCols();
}

bool WheelScrollingCapturer::pointerOnTarget() {
    auto& input = *m_environment.input;
    if (!input.warpPointer(m_description.wheelPoint))
        return false;
    const quint32 under = input.topLevelUnderPointer();
    const auto& w = m_description.window;
    return under != 0 && (under == w.frameId || under == w.id);
}

QImage WheelScrollingCapturer::grab() {
    const Platform::Display::WindowImage image =
        m_environment.windows->windowImagePart(m_description.window, m_description.viewport);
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
        if (same && last != before)
            break;
    }
    return last;
}

bool WheelScrollingCapturer::createImages(const std::function<void(const QImage&)>& frame,
                                          Platform::Error* error) {
    const bool vertical = m_description.direction == 1;
    if ((m_description.direction != 1 && m_description.direction != 2) || !m_environment.input ||
        !m_environment.windows || m_description.viewport.isEmpty()) {
        m_endReason = QStringLiteral("the wheel cannot scroll this area in that direction");
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    }
    const Wheel forwards = vertical ? Wheel::Down : Wheel::Right;
    const Wheel backwards = vertical ? Wheel::Up : Wheel::Left;
    const int extentPerFrame =
        vertical ? m_description.viewport.height() : m_description.viewport.width();
    const int across = vertical ? m_description.viewport.width() : m_description.viewport.height();

    // The selection's overlay may still be going away when the capture starts.
    const qint64 start = m_environment.now();
    while (!pointerOnTarget()) {
        if (m_cancelled)
            return false;
        if (m_environment.now() - start >= kStartWaitMs) {
            m_endReason = QStringLiteral("another window lies under the wheel point");
            return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
        }
        m_environment.sleep(kSettleInterval);
    }
    QImage previous = grab();
    if (previous.isNull()) {
        m_endReason = QStringLiteral("the window gave no picture");
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    }
    frame(previous);
    m_frames = 1;
    qint64 extent = extentPerFrame;
    int burst = 1;
    bool measured = false;
    int still = 0;
    m_endReason = QStringLiteral("the end of the content");
    while (!m_cancelled && !m_stopped) {
        // A pop-up over the window, or a window moved under the pointer, would take the clicks.
        if (!pointerOnTarget()) {
            m_endReason = QStringLiteral("another window lies under the wheel point");
            break;
        }
        if (!m_environment.input->wheel(forwards, burst)) {
            m_endReason = QStringLiteral("the wheel clicks could not be made");
            break;
        }
        m_clicks += burst;
        const QImage next = settledAfter(previous);
        if (next.isNull()) {
            m_endReason = QStringLiteral("the window has gone");
            break;
        }
        if (m_cancelled)
            break;
        const int shift = next == previous ? 0 : m_environment.measure(previous, next, vertical);
        if (shift <= 0 || shift >= extentPerFrame) {
            if (++still >= kStillStepsToEnd)
                break;
            continue;
        }
        still = 0;
        if (!measured) {
            measured = true;
            const double perClick = double(shift) / burst;
            burst = std::max(1, int(std::floor(kViewportShare * extentPerFrame / perClick)));
        }
        if (!Platform::Limits::imageSizeAllowed(across, extent + shift)) {
            m_endReason = QStringLiteral("the picture would grow too large");
            break;
        }
        extent += shift;
        frame(next);
        ++m_frames;
        previous = next;
    }
    m_movedNothing =
        !m_cancelled && !m_stopped && m_frames == 1 && m_clicks > 0 && still >= kStillStepsToEnd;
    // Where the person left it; what the window does with the clicks is its own affair.
    if (m_clicks > 0 && pointerOnTarget())
        m_environment.input->wheel(backwards, m_clicks);
    Platform::log(QStringLiteral("Wheel scrolling ended after %d frames and %d clicks: %@"),
                  m_frames, m_clicks,
                  m_cancelled ? QStringLiteral("cancelled")
                  : m_stopped ? QStringLiteral("stopped")
                              : m_endReason);
    if (m_cancelled)
        return false;
    if (m_frames < 2 && !m_stopped)
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    return true;
}
