#include "VistrelCapHelper/GenericScrollingCapturer.h"

#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"
#include "Platform/Core/Log.h"
#include "VistrelCapHelper/GenericScrollingStitcher.h"

#include <algorithm>
#include <cmath>
#include <thread>

using Platform::Accessibility::Element;

// --- steppers -----------------------------------------------------------------------------------

Stepper::Stepper(Platform::Accessibility::AccessibilityService& service, Element bar, Sleep sleep)
    : m_service(service), m_bar(std::move(bar)), m_sleep(std::move(sleep)) {}

float Stepper::currentValueOfScrollbar() {
    const auto range = m_service.value(m_bar);
    if (!range || range->maximum <= range->minimum)
        return 1;
    return float((range->current - range->minimum) / (range->maximum - range->minimum));
}

std::optional<Platform::Accessibility::ValueRange> Stepper::range() {
    // A program too busy to answer the bus in time gives no range or an empty one; the bar's
    // range is read again, and failing that the last one read stands.
    for (int attempt = 0; attempt < kReadings; ++attempt)
        if (const auto range = m_service.value(m_bar); range && range->maximum > range->minimum) {
            m_lastRange = range;
            return range;
        }
    return m_lastRange;
}

bool Stepper::setNormalisedValue(float value) {
    const auto range = this->range();
    if (!range)
        return false;
    const double v = std::clamp(double(value), 0.0, 1.0);
    return m_service.setCurrentValue(m_bar, range->minimum + v * (range->maximum - range->minimum));
}

void Stepper::stepToZero() {
    setNormalisedValue(0);
    m_sleep(sleepTime());
}

void Stepper::resetCounts() {
    m_hitEdgeCount = 0;
    m_positionRepeatCount = 0;
    m_done = false;
}

bool Stepper::repeatRuleAllows(float value) {
    if (value != position) {
        m_positionRepeatCount = 0;
        return true;
    }
    const int before = m_positionRepeatCount++;
    if (before >= 2) {
        m_done = true;
        return false;
    }
    return true;
}

FixedStepSizeStepper::FixedStepSizeStepper(Platform::Accessibility::AccessibilityService& service,
                                           Element bar, Sleep sleep, float stepSize)
    : Stepper(service, std::move(bar), std::move(sleep)), m_stepSize(stepSize) {}

void FixedStepSizeStepper::adjustPosition() {
    if (direction != 1 && direction != -1)
        direction = 1;
    setNormalisedValue(position + direction * m_stepSize);
    m_sleep(sleepTime());
}

void FixedStepSizeStepper::resetCounts() {
    Stepper::resetCounts();
    m_stepsTaken = 0;
}

std::optional<float> FixedStepSizeStepper::readingAfterStep(float target) {
    // A program too busy to answer the bus in time gives no range, an empty one, a value
    // behind the one it had (libatspi answers 0 for a property read that timed out), or one
    // past where the bar was sent (a late answer of another property, the maximum, taken for
    // the value). None of these says where the bar is, so it is read again. A value that did
    // not move is read again too, and stands when it is read the same each time: the bar is
    // stuck.
    m_lastReading.reset();
    std::optional<float> unmoved;
    std::optional<Platform::Accessibility::ValueRange> unmovedRange;
    for (int attempt = 0; attempt < kReadings; ++attempt) {
        const auto range = m_service.value(m_bar);
        if (!range || range->maximum <= range->minimum)
            continue;
        m_lastRange = range;
        const double span = range->maximum - range->minimum;
        const float v = float(std::clamp((range->current - range->minimum) / span, 0.0, 1.0));
        if (direction * (v - position) < 0)
            continue;
        // A bar set to a fraction of a unit may round it up, never more.
        if (direction * (double(v) - double(target)) > 1.0 / span + 1e-6) {
            Platform::log(QStringLiteral("Accessible scrolling: the bar read %@ of %@ past where "
                                         "it was sent (%@) and is read again"),
                          QString::number(range->current), QString::number(range->maximum),
                          QString::number(range->minimum + double(target) * span));
            continue;
        }
        if (v == position && target != position) {
            unmoved = v;
            unmovedRange = range;
            continue;
        }
        m_lastReading = range;
        return v;
    }
    if (unmoved)
        m_lastReading = unmovedRange;
    return unmoved;
}

bool FixedStepSizeStepper::step() {
    adjustPosition();
    const float target = std::clamp(position + direction * m_stepSize, 0.0f, 1.0f);
    // Without a usable reading the bar is taken to be where it was sent; the pictures tell
    // whether it moved.
    const float v = readingAfterStep(target).value_or(target);
    const bool edge = willHitEdgeWithPosition(v);
    if (m_hitEdgeCount == 1) {
        if (edge) {
            m_done = true;
            return true;
        }
        // Off the end again: the program has lengthened its content (GTK's text view lays
        // its lines out as they are shown), so the end it showed was not the end.
        m_hitEdgeCount = 0;
    }
    if (edge)
        ++m_hitEdgeCount;
    const bool goOn = repeatRuleAllows(v);
    position = v;
    if (double(m_stepsTaken) > 1.0 / double(m_stepSize))
        m_done = true;
    else
        ++m_stepsTaken;
    return goOn;
}

FixedStepSizeStepper::Counts FixedStepSizeStepper::counts() const {
    return {position, m_hitEdgeCount, m_positionRepeatCount, m_stepsTaken, m_done};
}

void FixedStepSizeStepper::restoreCounts(const Counts& counts) {
    position = counts.position;
    m_hitEdgeCount = counts.hitEdgeCount;
    m_positionRepeatCount = counts.positionRepeatCount;
    m_stepsTaken = counts.stepsTaken;
    m_done = counts.done;
    setNormalisedValue(position);
    m_sleep(sleepTime());
}

// --- the capturer -------------------------------------------------------------------------------

GenericScrollingCapturer::GenericScrollingCapturer(ScrollingCaptureDescription description,
                                                   Environment environment)
    : m_description(std::move(description)), m_environment(std::move(environment)) {
    if (!m_environment.sleep)
        m_environment.sleep = [](std::chrono::microseconds pause) {
            std::this_thread::sleep_for(pause);
        };
    if (!m_environment.accessibility || !m_description.targetScrollArea ||
        std::dynamic_pointer_cast<WindowScrollTarget>(m_description.targetScrollArea))
        return;
    AccessibilityQueries ax(*m_environment.accessibility);
    const Element area = m_description.targetScrollArea->element();
    // A bar that is neither enabled nor able to scroll is of no use.
    for (const bool vertical : {true, false}) {
        Element bar = ax.copyScrollbarOfArea(area, vertical);
        if (bar && !ax.isElementEnabled(bar) && !ax.canScrollForScrollBarElement(bar))
            bar = {};
        (vertical ? m_vertical : m_horizontal) = bar;
        if (bar)
            (vertical ? m_verticalRange : m_horizontalRange) =
                m_environment.accessibility->value(bar);
    }
}

bool GenericScrollingCapturer::barCanScroll(const Element& bar) const {
    if (!bar || !m_environment.accessibility)
        return false;
    AccessibilityQueries ax(*m_environment.accessibility);
    if (!ax.canScrollForScrollBarElement(bar))
        return false;
    // Settable: the value set to itself is taken.
    const auto range = m_environment.accessibility->value(bar);
    return range && m_environment.accessibility->setCurrentValue(bar, range->current);
}

bool GenericScrollingCapturer::canScroll() const {
    const bool vertical = barCanScroll(m_vertical);
    const bool horizontal = barCanScroll(m_horizontal);
    switch (m_description.direction) {
    case 1:
        return vertical;
    case 2:
        return horizontal;
    case 3:
        return vertical && horizontal;
    default:
        return false;
    }
}

std::unique_ptr<FixedStepSizeStepper> GenericScrollingCapturer::stepperFor(const Element& bar,
                                                                           bool vertical) const {
    const auto& range = vertical ? m_verticalRange : m_horizontalRange;
    const double span = range ? range->maximum - range->minimum : 0;
    const double visible =
        vertical ? m_description.viewport.height() : m_description.viewport.width();
    // The visible fraction measured at set-up, less the share neighbouring frames keep.
    const float stepSize = span > 0 ? float(std::min(1.0, kStepShare * visible / span)) : 1.0f;
    return std::make_unique<FixedStepSizeStepper>(*m_environment.accessibility, bar,
                                                  m_environment.sleep, stepSize);
}

QImage GenericScrollingCapturer::copyImageOfViewport() {
    QImage image;
    if (m_environment.windows) {
        const Platform::Display::WindowImage grabbed =
            m_environment.windows->windowImagePart(m_description.window, m_description.viewport);
        if (grabbed.hasImage() && grabbed.image.size() == m_description.viewport.size())
            image = grabbed.image;
    }
    m_environment.sleep(std::chrono::microseconds(150000));
    return image;
}

float GenericScrollingCapturer::normalisedValue(const Element& bar) const {
    const auto range = bar ? m_environment.accessibility->value(bar) : std::nullopt;
    if (!range || range->maximum <= range->minimum)
        return 0;
    return float(std::clamp((range->current - range->minimum) / (range->maximum - range->minimum),
                            0.0, 1.0));
}

QSize GenericScrollingCapturer::hintSize() const {
    QSize size = m_description.viewport.size();
    const auto span = [](const std::optional<Platform::Accessibility::ValueRange>& range) {
        return range ? int(std::lround(std::max(0.0, range->maximum - range->minimum))) : 0;
    };
    if (isScrollingVertically())
        size.rheight() +=
            m_rowsPerRange ? int(std::lround(*m_rowsPerRange)) : span(m_verticalRange);
    if (isScrollingHorizontally())
        size.rwidth() += span(m_horizontalRange);
    return size;
}

Placement GenericScrollingCapturer::getPlacementHintForImage(QSize frame, QSize hint) const {
    Placement placement;
    placement.sourceRect = QRectF(0, 0, frame.width(), frame.height());
    if (hint.width() <= 0 || hint.height() <= 0 || !m_environment.accessibility)
        return placement;
    const float v = m_vertical ? normalisedValue(m_vertical) : 0.0f;
    const float u = m_horizontal ? normalisedValue(m_horizontal) : 0.0f;
    const float y =
        m_vertical
            ? std::round(float(hint.height() - 1) * (1 - v) - float(frame.height() - 1) * (1 - v))
            : 0;
    const float x =
        m_horizontal ? std::round(u * float(hint.width() - 1) - u * float(frame.width() - 1)) : 0;
    placement.destinationRect = QRectF(x, y, frame.width(), frame.height());
    return placement;
}

std::optional<int> GenericScrollingCapturer::contentShift(const QImage& earlier,
                                                          const QImage& later, bool downwards) {
    if (earlier.isNull() || earlier.size() != later.size())
        return std::nullopt;
    const auto thirtyTwoBits = [](const QImage& image) {
        return image.depth() == 32 ? image
                                   : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage a = thirtyTwoBits(earlier), b = thirtyTwoBits(later);
    const QImage& above = downwards ? a : b;
    const QImage& below = downwards ? b : a;
    const int height = a.height();
    // A few rows of the gap between two lines of text match anywhere: the frames must share
    // enough to hold content.
    const int least = std::max(1, height / 8);
    float best = kSameContent;
    std::optional<int> overlap;
    // From the whole frame down: of equal scores the larger overlap, the smaller step, wins.
    for (int n = height; n >= least && best > 0.0f; --n) {
        const float score =
            GenericScrollingStitcher::verticalDifference(above, below, n, 1.0f, best);
        if (score < best) {
            best = score;
            overlap = n;
        }
    }
    if (!overlap)
        return std::nullopt;
    return downwards ? height - *overlap : *overlap - height;
}

bool GenericScrollingCapturer::captureColumn(int column, FixedStepSizeStepper* stepper,
                                             const HintedFrame& frame) {
    int taken = 0;
    // The last kept frame, the bar's value it was taken at, and its rows below the column's
    // first frame (unknown once a frame could not be placed by its pixels).
    QImage previous;
    // Raw values: a program that lays its content out lazily (GTK's text view) lengthens the
    // range as it goes, which changes what a normalised value means.
    double previousValue = 0;
    bool previousKnown = false;
    if (stepper)
        if (const auto range = m_environment.accessibility->value(m_vertical)) {
            previousValue = range->current;
            previousKnown = true;
        }
    int top = 0;
    bool placed = true;
    const bool downwards = !stepper || stepper->direction >= 0;
    const auto keep = [&](const QImage& image) {
        Placement hint = getPlacementHintForImage(image.size(), hintSize());
        hint.sourceRect = QRectF(0, 0, image.width(), image.height());
        hint.destinationRect =
            placed ? QRectF(hint.destinationRect.x(), -top, image.width(), image.height())
                   : QRectF();
        frame(column, image, hint);
        previous = image;
        ++taken;
    };
    if (m_cancelled || m_stopped)
        return false;
    if (const QImage image = copyImageOfViewport(); !image.isNull())
        keep(image);
    if (!stepper || !isScrollingVertically())
        return !m_cancelled && taken > 0;
    int retakes = 0;
    // The bar's readings may say the end where a busy program only answered late, so the
    // column ends when the picture has stopped moving as well.
    int stillInARow = 0;
    for (int steps = 0; !m_cancelled && !m_stopped && steps < kMostSteps; ++steps) {
        const FixedStepSizeStepper::Counts before = stepper->counts();
        const bool goOn = stepper->step();
        if (m_cancelled)
            return false;
        const bool ended = !goOn || stepper->done();
        const QImage image = copyImageOfViewport();
        if (image.isNull()) {
            if (ended)
                break;
            continue;
        }
        if (previous.isNull()) {
            keep(image);
            if (ended)
                break;
            continue;
        }
        const std::optional<int> shift = contentShift(previous, image, downwards);
        if (!shift && retakes < kMostRetakes) {
            // Nothing of the frame before is left: the step went past content. It is taken
            // back and made smaller.
            ++retakes;
            Platform::log(QStringLiteral("Accessible scrolling: the step to %@ went past the "
                                         "frame before and is taken back"),
                          QString::number(stepper->position));
            stepper->restoreCounts(before);
            stepper->setStepSize(stepper->stepSize() / 2);
            continue;
        }
        retakes = 0;
        if (!shift) {
            Platform::log(QStringLiteral("Accessible scrolling: a frame at %@ shares nothing with "
                                         "the one before"),
                          QString::number(stepper->position));
            placed = false;
            keep(image);
            if (ended)
                break;
            continue;
        }
        if (*shift == 0) {
            // The same picture: the program has not moved (yet).
            if (++stillInARow >= kStillFramesAtTheEnd && ended) {
                Platform::log(QStringLiteral("Accessible scrolling: the column ends at %@ after "
                                             "%d frames"),
                              QString::number(stepper->position), taken);
                break;
            }
            if (ended)
                stepper->clearEnd();
            continue;
        }
        stillInARow = 0;
        if (ended)
            stepper->clearEnd();
        // The step's own reading, checked against where the bar was sent; one that did not
        // answer in time, or one behind the last, tells nothing of how far one unit of the
        // bar moves the picture.
        const std::optional<Platform::Accessibility::ValueRange> range = stepper->lastReading();
        const bool usable = range && range->maximum > range->minimum &&
                            (!previousKnown || (downwards ? range->current >= previousValue
                                                          : range->current <= previousValue));
        if (usable && previousKnown && range->current != previousValue) {
            const double rowsPerUnit =
                double(std::abs(*shift)) / std::abs(range->current - previousValue);
            m_rowsPerRange = rowsPerUnit * (range->maximum - range->minimum);
            stepper->setStepSize(float(
                std::min(1.0, double(kStepShare) * double(image.height()) / *m_rowsPerRange)));
        }
        previousKnown = usable;
        if (usable)
            previousValue = range->current;
        top += *shift;
        keep(image);
    }
    return !m_cancelled && taken > 0;
}

bool GenericScrollingCapturer::createImages(
    const std::function<void(int column, const QImage&)>& frame, Platform::Error* error) {
    return createImagesWithHints(
        [&](int column, const QImage& image, const Placement&) { frame(column, image); }, error);
}

bool GenericScrollingCapturer::createImagesWithHints(const HintedFrame& frame,
                                                     Platform::Error* error) {
    if (!canScroll())
        return Platform::fail(error, ScrollingCaptureErrors::cannotScroll());
    auto& service = *m_environment.accessibility;
    const auto saved = [&](const Element& bar) { return bar ? service.value(bar) : std::nullopt; };
    const auto savedVertical = saved(m_vertical);
    const auto savedHorizontal = saved(m_horizontal);

    std::unique_ptr<FixedStepSizeStepper> horizontal;
    if (m_horizontal)
        horizontal = stepperFor(m_horizontal, false);
    if (horizontal && isScrollingHorizontally()) {
        horizontal->position = 0;
        horizontal->stepToZero();
    }
    std::unique_ptr<FixedStepSizeStepper> vertical;
    if (m_vertical) {
        vertical = stepperFor(m_vertical, true);
        vertical->stepToZero();
    }
    // Without vertical scrolling a column is one frame.
    float direction = 1;
    int column = 0;
    bool goOn = true;
    while (!m_cancelled && goOn) {
        if (m_stopped || (horizontal && horizontal->done()))
            break;
        if (vertical)
            vertical->direction = direction;
        captureColumn(column, vertical.get(), frame);
        if (m_cancelled || !isScrollingHorizontally())
            break;
        direction = -direction;
        if (vertical)
            vertical->resetCounts();
        goOn = horizontal->step();
        ++column;
    }
    // Where the person left it.
    if (savedVertical && isScrollingVertically())
        service.setCurrentValue(m_vertical, savedVertical->current);
    if (savedHorizontal && isScrollingHorizontally())
        service.setCurrentValue(m_horizontal, savedHorizontal->current);
    Platform::log(QStringLiteral("Accessible scrolling ended after %d columns: %@"), column + 1,
                  m_cancelled ? QStringLiteral("cancelled")
                  : m_stopped ? QStringLiteral("stopped")
                              : QStringLiteral("the end of the content"));
    return !m_cancelled;
}
