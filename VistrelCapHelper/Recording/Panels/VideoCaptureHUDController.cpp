#include "VistrelCapHelper/Recording/Panels/VideoCaptureHUDController.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Libraries/KRVRegionSelection/NSScreenHelper.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <QComboBox>
#include <QLabel>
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
    explicit RecordingLevels(RecordingControlsDelegate* delegate) : m_delegate(delegate) {}
    void startMonitoringAudioLevel() override {}
    void stopMonitoringAudioLevel() override {}
    float peakAudioLevel() const override { return m_delegate ? float(m_delegate->peakAudioLevel()) : -1000000.0f; }
    float peakSystemAudioLevel() const override {
        return m_delegate ? float(m_delegate->peakSystemAudioLevel()) : -1000000.0f;
    }

private:
    RecordingControlsDelegate* m_delegate;
};

} // namespace

VideoCaptureHUDController::VideoCaptureHUDController(const QRectF& captureRect, const QRectF& postControllerRect,
                                                     RecordingControlsDelegate* delegate,
                                                     QList<Platform::ScreenInfo> screens, Platform::Clock& clock)
    : VideoSelectionViewController(QString(), std::move(screens), clock),
      m_captureRect(captureRect),
      m_postControllerRect(postControllerRect),
      m_delegate(delegate),
      m_frame(std::make_unique<VideoFrameWindow>(captureRect)),
      m_levels(std::make_unique<RecordingLevels>(delegate)),
      m_hudClock(clock) {
    setObjectName(QStringLiteral("VideoCaptureHUDController"));
    setAudioLevelDelegate(m_levels.get());
    hideDimensions(true);
    counterLabel()->show();
    counterLabel()->setText(QStringLiteral("00:00:00"));
    stopButton()->show();
    audioPopup()->setEnabled(false);
    presetsPopup()->hide();
    systemAudioLevelIndicator()->show();
    toolTipView()->setToolTipForSubView(localized("Redo recording"), redoButton());
    connect(stopButton(), &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->stopRecording();
    });
    m_durationTimer = m_hudClock.schedule(kDurationPeriod, [this] { updateDuration(); }, true);
    disableControls();
}

VideoCaptureHUDController::~VideoCaptureHUDController() {
    m_frame->closeWindows();
}

QString VideoCaptureHUDController::counterText() const {
    return counterLabel()->text();
}

void VideoCaptureHUDController::updateDuration() {
    const double seconds = m_delegate ? m_delegate->duration() : 0;
    counterLabel()->setText(VistrelHelpers::getDurationStringFromSeconds(std::trunc(seconds), 2));
}

void VideoCaptureHUDController::disableControls() {
    recordButton()->setText(localized("Pause"));
    toolTipView()->setToolTipForSubView(localized("Pause - unavailable during count down"), recordButton());
    for (QPushButton* button : {recordButton(), stopButton(), redoButton(), cancelButton()})
        button->setEnabled(false);
}

void VideoCaptureHUDController::enableControls() {
    recordButton()->setText(localized("Pause"));
    toolTipView()->setToolTipForSubView(Platform::format(localized("Pause (%@)"), combo(1000)), recordButton());
    toolTipView()->setToolTipForSubView(Platform::format(localized("Stop (%@)"), combo(2)), stopButton());
    for (QPushButton* button : {recordButton(), stopButton(), redoButton(), cancelButton()})
        button->setEnabled(true);
}

void VideoCaptureHUDController::toggleRecording() {
    if (!m_delegate)
        return;
    if (m_delegate->isRecordingRunning())
        m_delegate->pauseRecording();
    else
        m_delegate->resumeRecording();
}

void VideoCaptureHUDController::pressedRecord() {
    if (m_fullscreenOnOneMonitor)
        return minimizeTo(minimizeTarget(), [this] { toggleRecording(); });
    toggleRecording();
}

void VideoCaptureHUDController::pressedRedo() {
    if (m_delegate)
        m_delegate->redoRecording();
}

void VideoCaptureHUDController::pressedCancel() {
    if (m_delegate)
        m_delegate->cancelRecording();
}

QRectF VideoCaptureHUDController::figureOutPosition(const QRectF& captureRect, const QRectF& postControllerRect,
                                                   const QRectF& bandFrame, const QList<Platform::ScreenInfo>& screens,
                                                   bool* fullscreenOnOneMonitor) {
    QRectF target = postControllerRect;
    const bool inside = captureRect.contains(postControllerRect);
    if (inside) {
        const auto free = NSScreenHelper::screenNotContainingRect(captureRect, screens);
        if (free) {
            const QRectF s = free->frame;
            target = QRectF(s.x() + std::trunc(s.width() / 2 - postControllerRect.width() / 2 + 0.5),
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
        if (target.x() > bandFrame.x())
            target.moveLeft(bandFrame.right());
        else if (target.x() < bandFrame.x())
            target.moveLeft(bandFrame.left() - target.width());
    }
    return target;
}

void VideoCaptureHUDController::willShowWindow() {
    VideoSelectionViewController::willShowWindow();
    m_systemAudioStart = m_hudClock.schedule(std::chrono::milliseconds(500), [this] {
        if (!QWidget::isVisible())
            return m_systemAudioTimer.cancel();
        m_systemAudioTimer = m_hudClock.schedule(kMeterPeriod, [this] {
            systemAudioLevelIndicator()->setDoubleValue(m_levels->peakSystemAudioLevel());
        }, true);
    });
    const QRectF panel = m_postControllerRect.isEmpty() ? QRectF(QPointF(m_captureRect.right() + 40, m_captureRect.y()),
                                                                 QSizeF(kPanelSize))
                                                        : m_postControllerRect;
    const QRectF target = figureOutPosition(m_captureRect, panel, m_frame->windowFrame(), screens(), &m_fullscreenOnOneMonitor);
    if (m_fullscreenOnOneMonitor) {
        // No free screen: the panel stays where the selection panel was until the countdown
        // ends, then goes into the corner.
        setWindowFrame(panel, false, false);
        m_recorderLocation = panel;
        return;
    }
    setWindowFrame(target, true, false);
    m_recorderLocation = target;
}

void VideoCaptureHUDController::willHideWindow() {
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
    m_frame->closeWindows();
    willHideWindow();
    orderOut();
}

bool VideoCaptureHUDController::isVisible() const {
    return QWidget::isVisible() && !m_minimized;
}

QRectF VideoCaptureHUDController::minimizeTarget() const {
    // The corner of the main screen the corner panel would take.
    const QList<Platform::ScreenInfo>& all = screens();
    const QRectF visible = all.isEmpty() ? QRectF() : all.first().visibleFrame;
    return QRectF(visible.x() + visible.width() - 10, visible.y(), 10, 10);
}

void VideoCaptureHUDController::minimizeTo(const QRectF&, Completion then) {
    toolTipView()->dismissAllToolTips();
    m_recorderLocation = windowFrame();
    m_minimized = true;
    orderOut();
    if (m_delegate)
        m_delegate->recordingWindowSwitched();
    if (auto pending = std::move(m_minimizeAnimationFinished)) {
        m_minimizeAnimationFinished = nullptr;
        pending();
    }
    if (then)
        then();
}

void VideoCaptureHUDController::maximize(Completion then) {
    m_minimized = false;
    setWindowFrame(m_recorderLocation, true, false);
    orderFront();
    if (m_delegate)
        m_delegate->recordingWindowSwitched();
    if (then)
        then();
}

void VideoCaptureHUDController::showRecorderHUD() {
    maximize({});
}

void VideoCaptureHUDController::hideRecorderHUD() {
    minimizeTo(windowFrame(), {});
}

void VideoCaptureHUDController::countDownEnded(Completion then) {
    enableControls();
    if (m_fullscreenOnOneMonitor) {
        m_minimizeAnimationFinished = std::move(then);
        minimizeTo(minimizeTarget(), {});
        return;
    }
    if (then)
        then();
}

void VideoCaptureHUDController::displayResumeWithCompletion(Completion then) {
    recordButton()->setText(localized("Resume"));
    toolTipView()->setToolTipForSubView(Platform::format(localized("Resume (%@)"), combo(1000)), recordButton());
    if (m_fullscreenOnOneMonitor && m_minimized)
        return maximize(std::move(then));
    if (then)
        then();
}

void VideoCaptureHUDController::minimizeUI(Completion then) {
    minimizeTo(minimizeTarget(), std::move(then));
}

void VideoCaptureHUDController::webcamSwitch(bool) {
    toggleWebcam();
}

void VideoCaptureHUDController::toggleWebcam() {
    m_showWebcam = !m_showWebcam;
    if (m_delegate)
        m_delegate->webcamSwitched(m_showWebcam);
}
