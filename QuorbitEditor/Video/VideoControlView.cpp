/*
 * Builds the panel of playback controls for a video and paints it and its volume slider by hand.
 * The constructor creates the widgets at fixed places and leaves the buttons' signals to the
 * owner, who reaches them through the accessors. The slider's paint event hands its value and
 * range to the static cell functions, where the knob's rectangle decides both bars. Visibility has
 * two inputs, a wish to hide and a hold on changes, which meet in apply().
 */
#include "QuorbitEditor/Video/VideoControlView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QPainter>

#include <algorithm>

QRectF VolumeSliderCell::knobRect(const QRectF& track, double value, double minimum,
                                  double maximum) {
    const double span = maximum - minimum;
    // The knob's width is taken off its travel so that it stays inside the track at both ends:
    // value 50 of 0…100 on a 90 wide track puts it at 0.5 × 88 = 44. An empty range gives fraction
    // 0 and no division by zero.
    const double fraction = span > 0 ? std::clamp((value - minimum) / span, 0.0, 1.0) : 0.0;
    return QRectF(track.left() + fraction * (track.width() - kKnobWidth), track.top(), kKnobWidth,
                  track.height());
}

void VolumeSliderCell::draw(QPainter& painter, const QRectF& track, double value, double minimum,
                            double maximum) {
    const QRectF knob = knobRect(track, value, minimum, maximum);
    painter.fillRect(
        QRectF(track.left(), track.top(), knob.x() - track.left() + knob.width(), track.height()),
        filledColor());
    painter.fillRect(QRectF(knob.x(), track.top(), track.right() - knob.x(), track.height()),
                     emptyColor());
    painter.fillRect(knob, knobColor());
}

VolumeSlider::VolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The range comes first: QSlider's own maximum is 99 and would clamp the 100.
    setRange(0, 100);
    setValue(100);
    setObjectName(QStringLiteral("volumeSlider"));
}

void VolumeSlider::paintEvent(QPaintEvent*) {
    // The whole bounds every time: the knob's old place must go too.
    QPainter painter(this);
    const QRectF track(0, (height() - 6) / 2.0, width(), 6);
    VolumeSliderCell::draw(painter, track, value(), minimum(), maximum());
}

namespace {
QToolButton* panelButton(QWidget* parent, const char* name, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(30, 30);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

VideoControlView::VideoControlView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VideoControlView"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    const int buttonsY = kTopMargin + 38;
    m_prev = panelButton(this, "prevFrameButton", tr("Previous Frame"));
    m_play = panelButton(this, "playButton", tr("Play"));
    m_next = panelButton(this, "nextFrameButton", tr("Next Frame"));
    m_prev->move(kWidth / 2 - 50, buttonsY);
    m_play->move(kWidth / 2 - 15, buttonsY);
    m_next->move(kWidth / 2 + 20, buttonsY);
    m_zeroVolume = panelButton(this, "zeroVolumeButton", tr("Mute"));
    m_maxVolume = panelButton(this, "maxVolumeButton", tr("Full Volume"));
    m_volume = new VolumeSlider(this);
    m_zeroVolume->move(15, buttonsY);
    m_volume->setGeometry(47, buttonsY + 6, 90, 18);
    m_maxVolume->move(139, buttonsY);
    m_gif = panelButton(this, "gifOutputButton", tr("Save as GIF"));
    m_png = panelButton(this, "pngOutputButton", tr("Save current frame"));
    m_gif->move(kWidth - 85, buttonsY);
    m_png->move(kWidth - 50, buttonsY);
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("elapsedTimeLabel"));
    m_end = new QLabel(this);
    m_end->setObjectName(QStringLiteral("endTimeLabel"));
    const QRect scrubber = scrubberFrame();
    m_elapsed->setGeometry(10, scrubber.y(), scrubber.x() - 14, scrubber.height());
    // QRect::right() is the last pixel inside, here 519, so the label starts at 524 and is 66
    // wide, like the elapsed label on the other side.
    m_end->setGeometry(scrubber.right() + 5, scrubber.y(), kWidth - scrubber.right() - 15,
                       scrubber.height());
    m_elapsed->setAlignment(Qt::AlignCenter);
    m_end->setAlignment(Qt::AlignCenter);
    apply();
}

void VideoControlView::setHide(bool hide) {
    m_hide = hide;
    apply();
}

void VideoControlView::setAvoidHide(bool avoid) {
    m_avoidHide = avoid;
    // A hide that came while it was kept up takes effect now.
    apply();
}

// Showing waits as well as hiding while the hold is on, so a hidden panel stays hidden; the wish
// is kept in m_hide until setAvoidHide(false) comes back here.
void VideoControlView::apply() {
    if (m_avoidHide)
        return;
    setVisible(!m_hide);
}

void VideoControlView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KRKThemeManager::sharedInstance().mainPanelColor());
    painter.drawRoundedRect(QRectF(5, kTopMargin, width() - 10, height() - kTopMargin - 5), 6, 6);
}
