#pragma once

#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

// How the volume slider draws: a bar as tall as the track, the part left of the knob, the
// part right of it and the knob itself (2 points wide) in three greens.
class VolumeSliderCell {
public:
    static constexpr qreal kKnobWidth = 2;
    // The knob at fraction (value − minimum) / (maximum − minimum) of the track.
    static QRectF knobRect(const QRectF& track, double value, double minimum, double maximum);
    static void draw(QPainter& painter, const QRectF& track, double value, double minimum,
                     double maximum);
    static QColor filledColor() { return QColor(78, 125, 80); }
    static QColor emptyColor() { return QColor(138, 167, 139); }
    static QColor knobColor() { return QColor(46, 110, 49); }
};

// The editor's volume slider: values 0…100 for a volume of 0…1, drawn by its cell.
class VolumeSlider : public QSlider {
public:
    explicit VolumeSlider(QWidget* parent = nullptr);
    double volume() const { return value() / 100.0; }
    void setVolume(double volume) { setValue(qRound(volume * 100)); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The floating panel over the lower part of the video: time labels beside the scrubber's
// place, the frame buttons, play, the GIF and PNG outputs and the volume. Shown while the
// pointer is over the video; `avoidHide` keeps it up while the scrubber is dragged.
class VideoControlView : public QWidget {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 112;
    // The panel's fill leaves this much above it for the cut/cancel view.
    static constexpr int kTopMargin = 34;

    explicit VideoControlView(QWidget* parent = nullptr);

    bool hide() const { return m_hide; }
    void setHide(bool hide);
    bool avoidHide() const { return m_avoidHide; }
    void setAvoidHide(bool avoid);
    // Visible to the person (the wish applied).
    bool isShown() const { return isVisible(); }

    QToolButton* playButton() const { return m_play; }
    QToolButton* prevFrameButton() const { return m_prev; }
    QToolButton* nextFrameButton() const { return m_next; }
    QToolButton* gifOutputButton() const { return m_gif; }
    QToolButton* pngOutputButton() const { return m_png; }
    QToolButton* zeroVolumeButton() const { return m_zeroVolume; }
    QToolButton* maxVolumeButton() const { return m_maxVolume; }
    VolumeSlider* volumeSlider() const { return m_volume; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QLabel* endLabel() const { return m_end; }
    // Where the scrubber goes, in the panel's coordinates.
    QRect scrubberFrame() const { return QRect(80, kTopMargin + 10, kWidth - 160, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    bool m_hide = true;
    bool m_avoidHide = false;
    QToolButton* m_play = nullptr;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_gif = nullptr;
    QToolButton* m_png = nullptr;
    QToolButton* m_zeroVolume = nullptr;
    QToolButton* m_maxVolume = nullptr;
    VolumeSlider* m_volume = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_end = nullptr;
};
