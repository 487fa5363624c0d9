#pragma once

#include "VistrelCapHelper/Placement.h"
#include "VistrelCapHelper/ScrollingCaptureDescription.h"

#include "Platform/Accessibility/AccessibilityService.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Moves one scroll bar through its accessible Value. Bars on the accessibility bus have no
// page or arrow parts, so a step sets the value forward by a fixed fraction of the range;
// values are read and set normalised to 0…1.
class Stepper {
public:
    using Sleep = std::function<void(std::chrono::microseconds)>;
    Stepper(Platform::Accessibility::AccessibilityService& service,
            Platform::Accessibility::Element bar, Sleep sleep);
    virtual ~Stepper() = default;

    // The bar's value, 0…1; 1 when it cannot be read.
    virtual float currentValueOfScrollbar();
    virtual void adjustPosition() = 0;
    virtual void nudge() {}
    virtual bool willHitEdgeWithPosition(float value) const = 0;
    virtual void stepToZero();
    // Whether to go on; `done` tells that the bar has reached its end.
    virtual bool step() = 0;
    virtual void resetCounts();
    bool setNormalisedValue(float value);

    std::chrono::microseconds sleepTime() const { return std::chrono::microseconds(250000); }
    bool done() const { return m_done; }
    float position = 0;
    float direction = 1;

protected:
    // Readings of the bar an answer may take before the last one read stands.
    static constexpr int kReadings = 3;
    std::optional<Platform::Accessibility::ValueRange> range();
    std::optional<Platform::Accessibility::ValueRange> m_lastRange;

    // The repeat rule: the third reading in a row of an unchanged value ends the bar.
    bool repeatRuleAllows(float value);

    Platform::Accessibility::AccessibilityService& m_service;
    Platform::Accessibility::Element m_bar;
    Sleep m_sleep;
    int m_hitEdgeCount = 0;
    int m_positionRepeatCount = 0;
    bool m_done = false;
};

// Sets the value by `stepSize` of the range per step.
class FixedStepSizeStepper : public Stepper {
public:
    FixedStepSizeStepper(Platform::Accessibility::AccessibilityService& service,
                         Platform::Accessibility::Element bar, Sleep sleep, float stepSize);
    void adjustPosition() override;
    bool willHitEdgeWithPosition(float value) const override { return value >= 1 || value <= 0; }
    bool step() override;
    void resetCounts() override;
    float stepSize() const { return m_stepSize; }
    void setStepSize(float stepSize) { m_stepSize = stepSize; }
    int stepsTaken() const { return m_stepsTaken; }

    // What a step changes, kept to take back a step that went too far.
    struct Counts {
        float position = 0;
        int hitEdgeCount = 0, positionRepeatCount = 0, stepsTaken = 0;
        bool done = false;
    };
    Counts counts() const;
    // The counts as they were, and the bar at their position.
    void restoreCounts(const Counts& counts);

    // Forgets that the column's end was read: the capturer goes on while the picture moves.
    void clearEnd() {
        m_done = false;
        m_hitEdgeCount = 0;
        m_positionRepeatCount = 0;
        m_stepsTaken = 0;
    }

    // The bar as read after the last step, when a reading could be trusted; none when the bar
    // was taken to be where it was sent.
    const std::optional<Platform::Accessibility::ValueRange>& lastReading() const {
        return m_lastReading;
    }

private:
    std::optional<float> readingAfterStep(float target);
    std::optional<Platform::Accessibility::ValueRange> m_lastReading;

    float m_stepSize;
    int m_stepsTaken = 0;
};

// Scrolls an accessible scrolling area by setting its bars' values and hands on the
// viewport's pixels after every step: the area's columns from left to right, the first
// downwards, the next upwards, and so on. The positions are put back at the end.
//
// What a bar's value means is each program's own (pixels in most, lines of text in a Qt
// plain-text view), so vertical steps are measured on the pictures: each frame is compared
// with the one before to see how far the content moved, the step is sized from that to move
// `kStepShare` of the viewport, a step after which the two frames share nothing is taken back
// and halved, and a frame that shows nothing new is not kept. The frames' hints are those
// measured offsets, not the bars' values.
class GenericScrollingCapturer {
public:
    struct Environment {
        Platform::Accessibility::AccessibilityService* accessibility = nullptr;
        std::shared_ptr<Platform::Display::WindowServer> windows;
        // A thread sleep when unset.
        Stepper::Sleep sleep;
    };

    GenericScrollingCapturer(ScrollingCaptureDescription description, Environment environment);

    // The share of the viewport a step moves: neighbouring frames share the rest.
    static constexpr float kStepShare = 0.6f;
    // How far the content moved between two frames of `height` rows, in rows down the
    // document (negative: up): the shift at which they share at least an eighth of the
    // viewport with the fewest differing pixels, at most `kSameContent` of them. None when no
    // shift makes them share content. `downwards`: the later frame is expected lower.
    static std::optional<int> contentShift(const QImage& earlier, const QImage& later,
                                           bool downwards);
    // Pixels that may differ where two frames show the same content: a blinking caret.
    static constexpr float kSameContent = 0.002f;
    // Halvings of one step before a frame is kept without a measured place.
    static constexpr int kMostRetakes = 6;
    // Unmoved pictures in a row, the last at a step that read the bar's end, that end a column.
    static constexpr int kStillFramesAtTheEnd = 3;
    // A column's steps at most, so content that moves on its own cannot keep it going.
    static constexpr int kMostSteps = 2000;

    bool canScroll() const;
    bool isScrollingVertically() const { return bool(m_vertical) && (m_description.direction & 1); }
    bool isScrollingHorizontally() const {
        return bool(m_horizontal) && (m_description.direction & 2);
    }
    // Frames by columns through `frame(column, image)`. False with code 1 when the area cannot
    // scroll that way; false without an error when cancelled.
    bool createImages(const std::function<void(int column, const QImage&)>& frame,
                      Platform::Error* error);
    // The same, each frame with its hint: vertically, its measured offset in its column (y up,
    // the column's first frame at 0; an empty destination where it could not be measured);
    // horizontally, where the bar's value puts it.
    using HintedFrame = std::function<void(int column, const QImage&, const Placement& hint)>;
    bool createImagesWithHints(const HintedFrame& frame, Platform::Error* error);
    // The whole picture's size the bars' values are read against: the viewport, longer by each
    // scrolled bar's range, the vertical one in the rows a step was measured to move (until
    // then taken as pixels).
    QSize hintSize() const;
    // Where a frame of `frame` pixels lies in a picture of `hint` size, from the bars' present
    // values; y counts up from the bottom. Empty without a positive hint size.
    Placement getPlacementHintForImage(QSize frame, QSize hint) const;
    void cancel() { m_cancelled = true; }
    void stop() { m_stopped = true; }

private:
    bool barCanScroll(const Platform::Accessibility::Element& bar) const;
    std::unique_ptr<FixedStepSizeStepper> stepperFor(const Platform::Accessibility::Element& bar,
                                                     bool vertical) const;
    bool captureColumn(int column, FixedStepSizeStepper* stepper, const HintedFrame& frame);
    float normalisedValue(const Platform::Accessibility::Element& bar) const;
    QImage copyImageOfViewport();

    ScrollingCaptureDescription m_description;
    Environment m_environment;
    Platform::Accessibility::Element m_vertical;
    Platform::Accessibility::Element m_horizontal;
    std::optional<Platform::Accessibility::ValueRange> m_verticalRange;
    std::optional<Platform::Accessibility::ValueRange> m_horizontalRange;
    // Rows of content per whole range of the vertical bar, once a step has been measured.
    std::optional<double> m_rowsPerRange;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_stopped{false};
};
