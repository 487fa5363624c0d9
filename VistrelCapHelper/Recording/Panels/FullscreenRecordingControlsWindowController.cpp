/*
 * Shows a small button panel in a corner of a screen and passes its clicks to the delegate. A
 * change to which buttons show runs through relayout(), which resizes the panel and, while it is
 * visible, puts it back in the corner. displayOnScreen() remembers the screen, then measures, then
 * places; the pointer entering or leaving only changes the opacity.
 */
#include "VistrelCapHelper/Recording/Panels/FullscreenRecordingControlsWindowController.h"

#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("VistrelHelper"), QString::fromUtf8(text));
}

} // namespace

FullscreenRecordingControlsWindowController::FullscreenRecordingControlsWindowController(
    FullscreenRecordingControlsDelegate* delegate)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_delegate(delegate) {
    setObjectName(QStringLiteral("FullscreenRecordingControlsWindowController"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(kFaintAlpha);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_pauseButton = new QToolButton(this);
    m_pauseButton->setObjectName(QStringLiteral("pauseButton"));
    m_pauseButton->setText(localized("Pause"));
    m_pauseButton->setFixedSize(kPauseButtonSize);
    m_webcamButton = new QToolButton(this);
    m_webcamButton->setObjectName(QStringLiteral("webcamButton"));
    m_webcamButton->setFixedSize(kButtonSize);
    // 32 less 8 leaves a 24 by 24 icon, with 4 free on each side.
    m_webcamButton->setIconSize(kButtonSize - QSize(8, 8));
    layout->addWidget(m_pauseButton);
    layout->addWidget(m_webcamButton);
    connect(m_pauseButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->fullscreenControlsPausePressed();
    });
    connect(m_webcamButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->fullscreenControlsToggleWebcam();
    });
    // Applies the starting flags, by which Pause is hidden and the camera switch shown.
    relayout();
}

FullscreenRecordingControlsWindowController::~FullscreenRecordingControlsWindowController() =
    default;

void FullscreenRecordingControlsWindowController::relayout() {
    m_pauseButton->setVisible(!m_pauseHidden);
    // Hidden, the camera switch takes no width at all.
    m_webcamButton->setVisible(!m_webcamButtonHidden);
    m_webcamButton->setFixedWidth(m_webcamButtonHidden ? 0 : kWebcamButtonWidth);
    // Resized before the corner is worked out, since locationOnScreen() uses the current width().
    adjustSize();
    // A panel that grew or shrank stays in its corner.
    if (m_screen && isVisible())
        setGeometry(
            Platform::Screens::toQt(QRectF(locationOnScreen(*m_screen), QSizeF(size()))).toRect());
}

void FullscreenRecordingControlsWindowController::setPauseHidden(bool hidden) {
    m_pauseHidden = hidden;
    relayout();
}

void FullscreenRecordingControlsWindowController::setWebcamButtonHidden(bool hidden) {
    m_webcamButtonHidden = hidden;
    relayout();
}

void FullscreenRecordingControlsWindowController::setWebcamButtonImage(const QIcon& image) {
    m_webcamButton->setIcon(image);
}

// The text names what a press will do, not the present state: with the camera shown it offers the
// screen. The key combination is read at the call, so a later change of either needs another call.
void FullscreenRecordingControlsWindowController::updateWebcamButtonTooltipForStatus(
    bool cameraShown) {
    const QString combo = HotkeyManager::sharedHotkeyManager().readableKeyComboForCaptureMode(999);
    m_webcamButton->setToolTip(Platform::format(cameraShown ? localized("Switch to screen (%@)")
                                                            : localized("Switch to webcam (%@)"),
                                                combo));
}

// The origin is the lower left corner in y-up points. On a 1920 by 1080 screen at the origin, a
// panel 104 wide stands at x 1920 - 104 - 15 = 1801 and y 15; a narrower one starts further right,
// so the margin stays.
QPointF FullscreenRecordingControlsWindowController::locationOnScreen(
    const Platform::ScreenInfo& screen) const {
    const QRectF s = screen.frame;
    return QPointF(s.x() + s.width() - width() - kInset, s.y() + kInset);
}

QRectF FullscreenRecordingControlsWindowController::windowFrame() const {
    return Platform::Screens::fromQt(QRectF(geometry()));
}

void FullscreenRecordingControlsWindowController::displayOnScreen(
    const Platform::ScreenInfo& screen) {
    if (m_delegate)
        setWebcamButtonImage(m_delegate->fullscreenControlsWebcamButtonImage());
    m_screen = screen;
    // Gives the panel its final size, which the frame below needs. While the panel is still
    // hidden, this call does not place it.
    relayout();
    const QRectF frame(locationOnScreen(screen), QSizeF(size()));
    setGeometry(Platform::Screens::toQt(frame).toRect());
    show();
    raise();
}

void FullscreenRecordingControlsWindowController::hide() {
    QWidget::hide();
}

void FullscreenRecordingControlsWindowController::enterEvent(QEnterEvent* event) {
    setWindowOpacity(1);
    QWidget::enterEvent(event);
}

void FullscreenRecordingControlsWindowController::leaveEvent(QEvent* event) {
    setWindowOpacity(kFaintAlpha);
    QWidget::leaveEvent(event);
}
