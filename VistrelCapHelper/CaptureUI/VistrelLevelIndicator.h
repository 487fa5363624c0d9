#pragma once

#include "Platform/Core/Clock.h"

#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <chrono>

class QPainter;

// Draws a level as a row of whole bar images ("videoRecord-micAudioBar"), the last one
// possibly reaching past the level; nothing else.
class VistrelLevelMeterCell {
public:
    VistrelLevelMeterCell();

    double minValue = 0;
    double maxValue = 1;
    double doubleValue = 0;
    QImage barImage;

    // How many bars cover the part of `rect`'s width that `value` fills; 0 for a bar without
    // width, an empty range or a value that is not a number.
    int wholeFramesInRect(const QRectF& rect, double value) const;
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;

private:
    mutable QPixmap m_barPixmap;
    mutable qint64 m_barPixmapKey = 0;
};

// A level meter that never leaves its range and flashes a red strip at its right end at every
// maximum: shown at once, faded out over half a second. Levels may be set from any thread.
class VistrelLevelIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWarningWidth = 9;
    static constexpr int kWarningHeight = 26;
    static constexpr std::chrono::milliseconds kFade{500};

    explicit VistrelLevelIndicator(QWidget* parent = nullptr,
                                   Platform::Clock& clock = Platform::Clock::system());
    ~VistrelLevelIndicator() override;

    double minValue() const { return m_cell.minValue; }
    double maxValue() const { return m_cell.maxValue; }
    void setRange(double minValue, double maxValue);
    double doubleValue() const { return m_value.load(); }

    double clampValue(double value) const;
    // Any thread: the value is kept at once, drawing and the flash happen on the main thread.
    void setDoubleValue(double value);
    void triggerRedWarningLayer();
    // The strip's opacity now, 0 when it is not showing.
    double redWarningOpacity() const;
    QRect redWarningFrame() const;
    const VistrelLevelMeterCell& cell() const { return m_cell; }

    QSize sizeHint() const override { return QSize(160, kWarningHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Platform::Clock& m_clock;
    VistrelLevelMeterCell m_cell;
    std::atomic<double> m_value{0};
    std::chrono::milliseconds m_flashStart{-1};
    Platform::Timer m_fadeTimer;
};

// The arrow of the audio input pop-up: "Audio_Input_Arrow", greyed ("Audio_Input_Arrow_Disabled")
// while disabled; neither title nor bezel.
class AudioInputPopupButtonCell {
public:
    static QString imageName(bool enabled);
    static void drawWithFrame(QPainter& painter, const QRectF& frame, bool enabled);
};

// The audio input pop-up of the recording panels: a pop-up of the microphones drawn by
// `AudioInputPopupButtonCell`, its arrow alone.
class AudioInputPopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit AudioInputPopUpButton(QWidget* parent = nullptr) : QComboBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
