/*
 * Paints a level as a row of bar images, with a red strip that flashes when the level reaches the
 * maximum. setDoubleValue clamps and stores the level, then leaves the rest to the widget's own
 * thread, where the cell gets the value and a repaint is asked for. The flash keeps only its start
 * time, and each paint works out the strip's opacity from the clock. The audio input button at the
 * end shares only the image cache with the meter.
 */
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <cmath>
#include <limits>

VistrelLevelMeterCell::VistrelLevelMeterCell()
    : barImage(ThemedImageCache::image(QStringLiteral("videoRecord-micAudioBar"))) {}

int VistrelLevelMeterCell::wholeFramesInRect(const QRectF& rect, double value) const {
    const double bar = barImage.isNull() ? 0.0 : barImage.width();
    const double range = std::fabs(maxValue - minValue);
    // Without these the count is infinite or not a number, which no integer holds.
    if (!(bar > 0) || !(range > 0) || !std::isfinite(value) || !std::isfinite(range))
        return 0;
    // With a rect 160 wide, bars 5 wide and a range of 0 to 1, a value of 0.51 gives 16.32 and so
    // 17 bars. Rounding to float first keeps a tiny excess in the double, such as
    // 16.000000000000004, from adding a bar.
    const float frames = float(rect.width() / bar * std::fabs((value - minValue) / range));
    // The largest int becomes 2147483648 as a float, one more than an int holds, so equality is
    // refused too.
    if (!std::isfinite(frames) || frames >= float(std::numeric_limits<int>::max()))
        return 0;
    return int(std::ceil(frames));
}

void VistrelLevelMeterCell::drawWithFrame(QPainter& painter, const QRectF& frame) const {
    // Only the frame's width counts; the row starts at the painter's origin.
    const int count = wholeFramesInRect(frame, doubleValue);
    if (count <= 0)
        return;
    const int step = int(barImage.width());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    if (step == barImage.width()) {
        // Whole-point bars side by side are one tiled row: the same pixels in one call.
        if (m_barPixmap.isNull() || m_barPixmapKey != barImage.cacheKey()) {
            m_barPixmap = QPixmap::fromImage(barImage);
            m_barPixmapKey = barImage.cacheKey();
        }
        painter.drawTiledPixmap(QRectF(0, 0, double(count) * step, barImage.height()), m_barPixmap);
        return;
    }
    for (int i = 0; i < count; ++i)
        painter.drawImage(QPointF(i * step, 0), barImage);
}

VistrelLevelIndicator::VistrelLevelIndicator(QWidget* parent, Platform::Clock& clock)
    : QWidget(parent), m_clock(clock) {
    setObjectName(QStringLiteral("VistrelLevelIndicator"));
    setMinimumHeight(kWarningHeight);
}

VistrelLevelIndicator::~VistrelLevelIndicator() = default;

void VistrelLevelIndicator::setRange(double minValue, double maxValue) {
    m_cell.minValue = minValue;
    m_cell.maxValue = maxValue;
    update();
}

double VistrelLevelIndicator::clampValue(double value) const {
    if (value > m_cell.maxValue)
        value = m_cell.maxValue;
    // A value that is not a number fails this test too.
    return value > m_cell.minValue ? value : m_cell.minValue;
}

void VistrelLevelIndicator::setDoubleValue(double value) {
    const double clamped = clampValue(value);
    m_value.store(clamped);
    // Decided for each call: if 1.0 and then 0.3 arrive from another thread in a range of 0 to 1
    // before the queued steps run, both steps draw 0.3, yet the first still flashes.
    const bool atMaximum = clamped >= m_cell.maxValue;
    QPointer<VistrelLevelIndicator> self(this);
    auto show = [self, atMaximum] {
        if (!self)
            return;
        self->m_cell.doubleValue = self->m_value.load();
        if (atMaximum)
            self->triggerRedWarningLayer();
        self->update();
    };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void VistrelLevelIndicator::triggerRedWarningLayer() {
    // Opaque at once, then faded over half a second; a new maximum starts it again.
    m_flashStart = m_clock.monotonicNow();
    // The timer only asks for repaints, so a late tick does not lengthen the fade.
    m_fadeTimer = m_clock.schedule(
        std::chrono::milliseconds(16),
        [this] {
            // Asked for before the test, so the last tick, at opacity 0, still brings the paint
            // that removes the strip.
            update();
            if (redWarningOpacity() <= 0)
                m_fadeTimer.cancel();
        },
        true);
    update();
}

double VistrelLevelIndicator::redWarningOpacity() const {
    if (m_flashStart.count() < 0)
        return 0;
    const double elapsed = double((m_clock.monotonicNow() - m_flashStart).count());
    // 125 ms after the start this is 1 - 125 / 500 = 0.75; once the fade is over the clamp holds
    // it at 0.
    return std::clamp(1.0 - elapsed / double(kFade.count()), 0.0, 1.0);
}

QRect VistrelLevelIndicator::redWarningFrame() const {
    return QRect(width() - kWarningWidth, 0, kWarningWidth, kWarningHeight);
}

void VistrelLevelIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_cell.drawWithFrame(painter, QRectF(rect()));
    const double opacity = redWarningOpacity();
    if (opacity > 0) {
        painter.setOpacity(opacity);
        painter.fillRect(redWarningFrame(), QColor(181, 34, 34));
    }
}

QString AudioInputPopupButtonCell::imageName(bool enabled) {
    return enabled ? QStringLiteral("Audio_Input_Arrow")
                   : QStringLiteral("Audio_Input_Arrow_Disabled");
}

void AudioInputPopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The combo box's own painting is not called, so its frame and current text do not appear.
    AudioInputPopupButtonCell::drawWithFrame(painter, QRectF(rect()), isEnabled());
}

void AudioInputPopupButtonCell::drawWithFrame(QPainter& painter, const QRectF&, bool enabled) {
    // The picture is drawn upright at (1, 5); this painter's y already runs downwards.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // Looked up at each paint, so the arrow follows a theme change at the next repaint.
    painter.drawImage(QPointF(1, 5), ThemedImageCache::image(imageName(enabled)));
    painter.restore();
}
