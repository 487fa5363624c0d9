/*
 * Turns the selection panel into the controls of a running recording and keeps them out of the
 * recorded picture. Button presses go to the delegate, and the recording drives the panel back
 * through the RecordingControls methods. willShowWindow() looks for a free place; when there is
 * none it sets m_fullscreenOnOneMonitor, and the later steps then shrink the panel into the screen
 * corner and grow it back. Both moves run through animateToLocation(), with m_recorderLocation as
 * the place to return to and m_isAnimating keeping out a second minimise. Pause, Stop, Redo and
 * Cancel stay disabled from construction until enableControls().
 */
#include "VistrelCapHelper/Recording/Panels/VideoCaptureHUDController.h"

#include "Common/VistrelCommon/Devices/CameraDeviceListController.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Libraries/KRVRegionSelection/ScreenLookup.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

QString combo(quint32 mode) {
    return HotkeyManager::sharedHotkeyManager().readableKeyComboForCaptureMode(mode);
}

// The recording's levels as the meters read them; starting and stopping do nothing, as the
// levels are polled.
class RecordingLevels : public AudioLevelProtocol {
public:
    // The delegate is borrowed, not owned, so it must outlive this object. It may be null, and
    // both levels then come back as -1000000.
    explicit RecordingLevels(RecordingControlsDelegate* delegate) : m_delegate(delegate) {}
    void startMonitoringAudioLevel() override {}
    void stopMonitoringAudioLevel() override {}
    float peakAudioLevel() const override {
        return m_delegate ? float(m_delegate->peakAudioLevel()) : -1000000.0f;
    }
    float peakSystemAudioLevel() const override {
        return m_delegate ? float(m_delegate->peakSystemAudioLevel()) : -1000000.0f;
    }

private:
    RecordingControlsDelegate* m_delegate;
};

} // namespace

VideoCaptureHUDController::VideoCaptureHUDController(const QRectF& captureRect,
                                                     const QRectF& postControllerRect,
                                                     RecordingControlsDelegate* delegate,
                                                     QList<Platform::ScreenInfo> screens,
                                                     Platform::Clock& clock,
                                                     WebcamFrameSource* cameras)
    : VideoSelectionViewController(QString(), std::move(screens), clock),
      m_captureRect(captureRect), m_postControllerRect(postControllerRect), m_delegate(delegate),
      m_frame(std::make_unique<VideoFrameWindow>(captureRect)),
      m_corner(std::make_unique<FullscreenRecordingControlsWindowController>(this)),
      m_levels(std::make_unique<RecordingLevels>(delegate)), m_hudClock(clock) {
    setObjectName(QStringLiteral("VideoCaptureHUDController"));
    // The base class gets a plain pointer; m_levels stays owned here and is also read directly by
    // the system audio timer in willShowWindow().
    setAudioLevelDelegate(m_levels.get());
    hideDimensions(true);
    counterLabel()->show();
    counterLabel()->setText(QStringLiteral("00:00:00"));
    stopButton()->show();
    audioPopup()->setEnabled(false);
    presetsPopup()->hide();
    systemAudioLevelIndicator()->show();
    toolTipView()->setToolTipForSubView(localized("Redo recording"), redoButton());
    // Stop is wired by hand, while Pause, Redo and Cancel are handled in the pressedRecord(),
    // pressedRedo() and pressedCancel() overrides.
    connect(stopButton(), &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->stopRecording();
    });
    // Ticks from construction, so the counter already follows the delegate during the countdown;
    // willHideWindow() cancels it.
    m_durationTimer = m_hudClock.schedule(
        kDurationPeriod, [this] { updateDuration(); }, true);
    m_webcamButton = new QToolButton(toolTipView());
    m_webcamButton->setObjectName(QStringLiteral("webcamButton"));
    m_webcamButton->setGeometry(kWebcamFrame);
    m_webcamButton->setIconSize(QSize(20, 20));
    m_webcamButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_webcamButton->setFocusPolicy(Qt::NoFocus);
    connect(m_webcamButton, &QToolButton::clicked, this, [this] { toggleWebcam(); });
    // Its tooltip goes through the panel's tooltip view like the others'.
    QMap<QString, QPointer<QWidget>> toolTips = toolTipView()->subViewsAndToolTips();
    toolTips.insert(localized("Switch to webcam (%@)"), m_webcamButton);
    toolTipView()->setupSubViewsAndToolTips(toolTips);
    // The camera switches only where there is a camera to switch to.
    const CameraDeviceListController cameraList;
    if (cameraList.devicesExist()) {
        // The preview needs a current device and a frame source. Without them, or when create()
        // fails, m_previewWindow stays null and the switch still works through the delegate, so
        // every use of the pointer is checked first.
        if (const auto device = cameraList.currentCaptureDevice(); device && cameras) {
            Platform::Error error;
            m_previewWindow = CameraPreviewWindow::create(captureRect, *cameras, *device, &error);
            if (!m_previewWindow)
                Platform::log(QStringLiteral("No camera picture for the recording: %@"),
                              error.message);
        }
    } else {
        // With no camera, neither this panel nor the corner panel offers the switch.
        m_webcamButton->setFixedWidth(0);
        m_webcamButton->hide();
        m_corner->setWebcamButtonHidden(true);
    }
    // The recording is still counting down at this point. updateWebcamButton() comes last because
    // it sets texts on the button made above; m_showWebcam is false here, so it shows no window.
    disableControls();
    updateWebcamButton();
}

// The animation step captures this, so it is cancelled before the members go.
VideoCaptureHUDController::~VideoCaptureHUDController() {
    m_animation.cancel();
    m_frame->closeWindows();
}

QIcon VideoCaptureHUDController::webcamButtonImage(bool cameraShown) {
    // The shapes keep at least two units from the edges of the 24 by 24 pixmap, so the 2-wide pen
    // is not cut off.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    if (cameraShown) {
        // A screen on its stand.
        painter.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        painter.drawLine(QPointF(12, 16), QPointF(12, 20));
        painter.drawLine(QPointF(8, 20), QPointF(16, 20));
    } else {
        // A camera: its body and lens.
        painter.drawRoundedRect(QRectF(2, 7, 15, 11), 2, 2);
        painter.drawPolygon(
            QPolygonF({QPointF(17, 11), QPointF(22, 8), QPointF(22, 17), QPointF(17, 14)}));
    }
    return QIcon(picture);
}

QString VideoCaptureHUDController::counterText() const {
    return counterLabel()->text();
}

void VideoCaptureHUDController::updateDuration() {
    // The fraction is cut, not rounded: 59.9 seconds still counts as 59. Without a delegate the
    // counter shows zero.
    const double seconds = m_delegate ? m_delegate->duration() : 0;
    counterLabel()->setText(VistrelHelpers::getDurationStringFromSeconds(std::trunc(seconds), 2));
}

// Used for the countdown. The webcam button is left alone, so the camera can be chosen before the
// recording starts.
void VideoCaptureHUDController::disableControls() {
    recordButton()->setText(localized("Pause"));
    toolTipView()->setToolTipForSubView(localized("Pause - unavailable during count down"),
                                        recordButton());
    for (QPushButton* button : {recordButton(), stopButton(), redoButton(), cancelButton()})
        button->setEnabled(false);
}

// Also the way back from "Resume": displayResumeWithCompletion() changes the label and tooltip of
// the same button, and this sets both to Pause again.
void VideoCaptureHUDController::enableControls() {
    recordButton()->setText(localized("Pause"));
    toolTipView()->setToolTipForSubView(Platform::format(localized("Pause (%@)"), combo(1000)),
                                        recordButton());
    toolTipView()->setToolTipForSubView(Platform::format(localized("Stop (%@)"), combo(2)),
                                        stopButton());
    for (QPushButton* button : {recordButton(), stopButton(), redoButton(), cancelButton()})
        button->setEnabled(true);
}

// Keeps no paused state of its own but asks the delegate each time, so the panel and the corner
// panel cannot disagree about it. The button's label is not changed here.
void VideoCaptureHUDController::toggleRecording() {
    if (!m_delegate)
        return;
    if (m_delegate->isRecordingRunning())
        m_delegate->pauseRecording();
    else
        m_delegate->resumeRecording();
}

void VideoCaptureHUDController::pressedRedo() {
    if (m_delegate)
        m_delegate->redoRecording();
}

void VideoCaptureHUDController::pressedCancel() {
    if (m_delegate)
        m_delegate->cancelRecording();
}

// A panel not wholly inside the recorded rectangle keeps its place, apart from the sideways step
// at the end. One inside it would be recorded, so it moves to the middle of a screen that does not
// hold the rectangle. When there is no such screen, the result is a null rectangle and the flag is
// true. The caller must pass a panel with a size, as a null one would read as "no free screen".
QRectF VideoCaptureHUDController::figureOutPosition(const QRectF& captureRect,
                                                    const QRectF& postControllerRect,
                                                    const QRectF& bandFrame,
                                                    const QList<Platform::ScreenInfo>& screens,
                                                    bool* fullscreenOnOneMonitor) {
    QRectF target = postControllerRect;
    const bool inside = captureRect.contains(postControllerRect);
    if (inside) {
        const auto free = ScreenLookup::screenNotContainingRect(captureRect, screens);
        if (free) {
            const QRectF s = free->frame;
            // Centres the panel, with the offset rounded to whole points. On a screen at (1920, 0)
            // of 1280 x 800, a 400 x 100 panel lands at x 1920 + 440 = 2360 and y 350.
            target =
                QRectF(s.x() + std::trunc(s.width() / 2 - postControllerRect.width() / 2 + 0.5),
                       s.y() + std::trunc(s.height() / 2 - postControllerRect.height() / 2 + 0.5),
                       postControllerRect.width(), postControllerRect.height());
        } else {
            target = QRectF();
        }
    }
    *fullscreenOnOneMonitor = target.isNull();
    if (*fullscreenOnOneMonitor)
        return target;
    // Beside the rectangle and level with its bottom: off the band, sideways.
    if (!inside && postControllerRect.y() == captureRect.y()) {
        // With a band from x 500 to 1300, a panel at 1340 moves to 1300, against the band's right
        // edge, and a 300-wide panel at 180 moves to 200, so that it ends at the left edge.
        if (target.x() > bandFrame.x())
            target.moveLeft(bandFrame.right());
        else if (target.x() < bandFrame.x())
            target.moveLeft(bandFrame.left() - target.width());
    }
    return target;
}

void VideoCaptureHUDController::willShowWindow() {
    VideoSelectionViewController::willShowWindow();
    // The system audio meter starts half a second late and then repeats. The check inside calls
    // QWidget::isVisible() because this class's own isVisible() is also false while the panel is
    // partly faded.
    m_systemAudioStart = m_hudClock.schedule(std::chrono::milliseconds(500), [this] {
        if (!QWidget::isVisible())
            return m_systemAudioTimer.cancel();
        m_systemAudioTimer = m_hudClock.schedule(
            kMeterPeriod,
            [this] {
                systemAudioLevelIndicator()->setDoubleValue(m_levels->peakSystemAudioLevel());
            },
            true);
    });
    // Without a panel place from the selection, the panel goes 40 points right of the rectangle
    // and level with its y. For a rectangle ending at x 900 with y 100 that is (940, 100), and the
    // equal y lets figureOutPosition() move it up to the band.
    const QRectF panel =
        m_postControllerRect.isEmpty()
            ? QRectF(QPointF(m_captureRect.right() + 40, m_captureRect.y()), QSizeF(kPanelSize))
            : m_postControllerRect;
    const QRectF target = figureOutPosition(m_captureRect, panel, m_frame->windowFrame(), screens(),
                                            &m_fullscreenOnOneMonitor);
    if (m_fullscreenOnOneMonitor) {
        // No free screen: the panel stays where the selection panel was until the countdown
        // ends, then goes into the corner, where the corner panel stands.
        setWindowFrame(panel, false, false);
        // Set although the panel has not moved, because maximising returns to this place.
        m_recorderLocation = panel;
        displayFullscreenControls();
        return;
    }
    setWindowFrame(target, true, false);
    m_recorderLocation = target;
}

void VideoCaptureHUDController::willHideWindow() {
    // Both system audio timers must be cancelled: before the half second is over only the first
    // exists, and afterwards the repeating one does the work.
    m_systemAudioStart.cancel();
    m_systemAudioTimer.cancel();
    m_durationTimer.cancel();
    VideoSelectionViewController::willHideWindow();
}

void VideoCaptureHUDController::show() {
    willShowWindow();
    orderFront();
    m_frame->showWindows();
}

void VideoCaptureHUDController::hide() {
    // Cancelling drops the rest of the move along with its completion, so the step that would
    // clear m_isAnimating never runs. It is cleared by hand here; left set, it would make
    // minimizeToRect() refuse every later call.
    m_animation.cancel();
    m_isAnimating = false;
    m_frame->closeWindows();
    if (m_previewWindow)
        m_previewWindow->remove();
    m_corner->hide();
    willHideWindow();
    orderOut();
}

// True only at full opacity, so a panel that is fading or has faded out counts as hidden. Code
// here that needs to know whether the window is up calls QWidget::isVisible() instead.
bool VideoCaptureHUDController::isVisible() const {
    return QWidget::isVisible() && windowOpacity() == 1.0;
}

// The first screen in the list counts as the main one; an empty list gives a default ScreenInfo.
Platform::ScreenInfo VideoCaptureHUDController::mainScreen() const {
    const QList<Platform::ScreenInfo>& all = screens();
    return all.isEmpty() ? Platform::ScreenInfo() : all.first();
}

QRectF VideoCaptureHUDController::fullscreenControlsLocationForMinimizing() const {
    if (m_isShowingFullscreenControls)
        return QRectF(m_corner->locationOnScreen(mainScreen()), QSizeF(10, 10));
    const QRectF visible = mainScreen().visibleFrame;
    return QRectF(QPointF(visible.width(), visible.height()), QSizeF(10, 10));
}

// The corner panel appears if the user's setting asks for it or while the camera is shown.
// Otherwise m_isShowingFullscreenControls stays as it was, and minimising aims at the screen
// corner until the panel has been shown once.
void VideoCaptureHUDController::displayFullscreenControls() {
    if (!VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
            QLatin1String(keySharedPref_ShowFullscreenControls)) &&
        !m_showWebcam)
        return;
    m_corner->displayOnScreen(mainScreen());
    m_isShowingFullscreenControls = true;
}

// Moves and fades from the current frame and opacity, so it can start from any state. A null
// target does nothing, and `then` is not called. An alpha of 0 means minimising, and the panel is
// taken off the screen at the end.
void VideoCaptureHUDController::animateToLocation(const QRectF& target, double alpha,
                                                  Completion then) {
    if (target.isNull())
        return;
    m_isAnimating = true;
    // A panel already gone has nothing to fade out.
    if (alpha > 0 || QWidget::isVisible())
        orderFront();
    const QRectF from = windowFrame();
    const double fromAlpha = windowOpacity();
    const auto start = m_hudClock.monotonicNow();
    const auto step = [this, from, fromAlpha, target, alpha, start, then] {
        // The raw counts are divided, so the clock's difference must count milliseconds as
        // kAnimationDuration does. The cap at 1 makes a late step land exactly on the end.
        const double t = std::min(1.0, double((m_hudClock.monotonicNow() - start).count()) /
                                           kAnimationDuration.count());
        // Ease in and out.
        const double e = 0.5 - std::cos(t * M_PI) / 2;
        const auto mix = [e](double a, double b) { return a + (b - a) * e; };
        setWindowFrame(QRectF(mix(from.x(), target.x()), mix(from.y(), target.y()),
                              mix(from.width(), target.width()),
                              mix(from.height(), target.height())),
                       true, false);
        // The last step sets alpha itself rather than a mixed value, because isVisible() and
        // displayResumeWithCompletion() compare the opacity with exactly 1.0.
        setWindowOpacity(t < 1 ? mix(fromAlpha, alpha) : alpha);
        if (t < 1)
            return;
        m_animation.cancel();
        // Cleared before the callbacks below, so that one of them may start a minimise.
        m_isAnimating = false;
        if (alpha == 0) {
            orderOut();
            if (m_delegate)
                m_delegate->recordingWindowSwitched();
            // Runs after the panel has left the screen, which keeps it out of the first recorded
            // frames. It is taken out of the member first, so a later fade-out does not run it
            // again.
            if (auto pending = std::move(m_minimizeAnimationFinished)) {
                m_minimizeAnimationFinished = nullptr;
                pending();
            }
            // Waiting out of sight where it comes back to.
            setWindowFrame(m_recorderLocation, false, false);
        } else if (m_delegate) {
            m_delegate->recordingWindowSwitched();
        }
        if (then)
            then();
    };
    m_animation = m_hudClock.schedule(kAnimationStep, step, true);
}

// Ignored during a move: the frame would then be a halfway one, and storing it would make the
// panel come back to the wrong place and size.
void VideoCaptureHUDController::minimizeToRect(const QRectF& target, Completion then) {
    if (m_isAnimating)
        return;
    toolTipView()->dismissAllToolTips();
    m_recorderLocation = windowFrame();
    animateToLocation(target, 0, std::move(then));
}

void VideoCaptureHUDController::maximizeWithCompletion(Completion then) {
    animateToLocation(m_recorderLocation, 1, std::move(then));
}

void VideoCaptureHUDController::showRecorderHUD() {
    maximizeWithCompletion({});
}

void VideoCaptureHUDController::hideRecorderHUD() {
    // Fades out in place.
    minimizeToRect(windowFrame(), {});
}

void VideoCaptureHUDController::pressedRecord() {
    if (m_fullscreenOnOneMonitor) {
        // The toggle waits until the panel has gone, while the corner panel appears at once. With
        // a free screen the panel stays put and the toggle is immediate.
        minimizeToRect(fullscreenControlsLocationForMinimizing(), [this] { toggleRecording(); });
        displayFullscreenControls();
        return;
    }
    toggleRecording();
}

void VideoCaptureHUDController::countDownEnded(Completion then) {
    enableControls();
    if (m_fullscreenOnOneMonitor) {
        // The recording starts once the panel has gone.
        m_minimizeAnimationFinished = std::move(then);
        m_corner->setPauseHidden(false);
        minimizeToRect(fullscreenControlsLocationForMinimizing(), {});
        return;
    }
    if (then)
        then();
}

void VideoCaptureHUDController::displayResumeWithCompletion(Completion then) {
    recordButton()->setText(localized("Resume"));
    toolTipView()->setToolTipForSubView(Platform::format(localized("Resume (%@)"), combo(1000)),
                                        recordButton());
    // Fully shown means opaque, at its own place and on screen. If one of these fails in the
    // one-screen case, the panel has to grow back first.
    const bool maximized =
        windowOpacity() == 1.0 && windowFrame() == m_recorderLocation && QWidget::isVisible();
    if (m_fullscreenOnOneMonitor && !maximized) {
        // A finished fade-out leaves the hidden panel at its full-size place, so it is put back to
        // the small corner rectangle for the growth to start there.
        setWindowFrame(fullscreenControlsLocationForMinimizing(), false, false);
        orderFront();
        maximizeWithCompletion(std::move(then));
        m_corner->hide();
        return;
    }
    if (then)
        then();
}

void VideoCaptureHUDController::minimizeUI(Completion then) {
    // The target is worked out before the corner panel is shown, so if that panel has not appeared
    // yet, this move ends at the screen corner.
    minimizeToRect(fullscreenControlsLocationForMinimizing(), std::move(then));
    displayFullscreenControls();
}

void VideoCaptureHUDController::fullscreenControlsPausePressed() {
    // Like the resume path, the panel starts from the small rectangle and grows to
    // m_recorderLocation, and the corner panel gives way to it.
    setWindowFrame(fullscreenControlsLocationForMinimizing(), false, false);
    toggleRecording();
    orderFront();
    showRecorderHUD();
    m_corner->hide();
}

void VideoCaptureHUDController::systemAudioInUse() {
    systemAudioButton()->setEnabled(false);
}

void VideoCaptureHUDController::webcamSwitch(bool) {
    toggleWebcam();
}

void VideoCaptureHUDController::toggleWebcam() {
    // Flipped first, because the delegate call and the update below both go by the new state.
    m_showWebcam = !m_showWebcam;
    if (m_delegate)
        m_delegate->webcamSwitched(m_showWebcam);
    updateWebcamButton();
}

void VideoCaptureHUDController::updateWebcamButton() {
    const QString cameraCombo = combo(999);
    if (m_showWebcam) {
        if (m_previewWindow) {
            m_previewWindow->show();
            // The controls stay above the camera's picture.
            if (QWidget::isVisible())
                raise();
        }
        // On a single screen the corner panel is brought up with the camera even if the setting is
        // off, since displayFullscreenControls() lets m_showWebcam through.
        if (m_fullscreenOnOneMonitor) {
            orderFront();
            displayFullscreenControls();
        }
        toolTipView()->setToolTipForSubView(
            Platform::format(localized("Switch to screen (%@)"), cameraCombo), m_webcamButton);
    } else {
        if (m_previewWindow)
            m_previewWindow->hide();
        toolTipView()->setToolTipForSubView(
            Platform::format(localized("Switch to webcam (%@)"), cameraCombo), m_webcamButton);
    }
    m_webcamButton->setIcon(webcamButtonImage(m_showWebcam));
    m_webcamButton->setText(m_showWebcam ? localized("Screen") : localized("Webcam"));
    // The corner panel has its own switch, so its picture and tooltip must change together with
    // this one.
    m_corner->setWebcamButtonImage(webcamButtonImage(m_showWebcam));
    m_corner->updateWebcamButtonTooltipForStatus(m_showWebcam);
}
