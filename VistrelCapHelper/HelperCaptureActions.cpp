#include "VistrelCapHelper/HelperCaptureActions.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Alert.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QCoreApplication>
#include <QUrl>

HelperCaptureActions::~HelperCaptureActions() = default;

namespace {

// The recording of the running capture, when it has one; its commands go there.
VideoRecordingController* realRecording() {
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    return executor.isVideoRecordingActive() ? executor.recording() : nullptr;
}

} // namespace

HelperCaptureActions::RecordingState HelperCaptureActionsStandIn::recordingState() const {
    if (const VideoRecordingController* recording = realRecording())
        return recording->isPaused() ? RecordingState::Paused : RecordingState::Recording;
    return m_state;
}

bool HelperCaptureActionsStandIn::isRecorderHUDVisible() const {
    if (const VideoRecordingController* recording = realRecording())
        return recording->isRecorderHUDVisible();
    return m_hudVisible;
}

bool HelperCaptureActionsStandIn::isWebcamRecorded() const {
    if (const VideoRecordingController* recording = realRecording())
        return recording->isRecordingWebcam();
    return m_webcam;
}

void HelperCaptureActionsStandIn::recordingCourseChanged(bool recording) {
    if (m_listener)
        m_listener(recording);
}

bool HelperCaptureActionsStandIn::isCountingDown() const {
    return m_countingDown || CaptureProfileExecutor::sharedExecutor().isCountingDown();
}

void HelperCaptureActionsStandIn::stopCountdown() {
    m_countingDown = false;
    CaptureProfileExecutor::sharedExecutor().stopCountdown();
}

void HelperCaptureActionsStandIn::stopRecording() {
    if (VideoRecordingController* recording = realRecording())
        return recording->stopRecording();
    if (m_state == RecordingState::None)
        return;
    // Recordings are not made yet: the command ends the stand-in recording and says so.
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn stopRecording"));
    endRecording();
}

void HelperCaptureActionsStandIn::pauseResumeRecording() {
    if (VideoRecordingController* recording = realRecording()) {
        if (recording->isPaused())
            recording->resumeRecording();
        else
            recording->pauseRecording();
        return;
    }
    if (m_state == RecordingState::None)
        return;
    m_state = m_state == RecordingState::Paused ? RecordingState::Recording : RecordingState::Paused;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn %@"),
                  m_state == RecordingState::Paused ? QStringLiteral("pauseRecording")
                                                     : QStringLiteral("resumeRecording"));
}

void HelperCaptureActionsStandIn::cancelRecording() {
    if (VideoRecordingController* recording = realRecording())
        return recording->cancelRecording();
    if (m_state == RecordingState::None)
        return;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn cancelRecording"));
    endRecording();
}

void HelperCaptureActionsStandIn::toggleRecorderHUD() {
    if (VideoRecordingController* recording = realRecording())
        return recording->toggleRecorderHUD();
    m_hudVisible = !m_hudVisible;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn toggleRecorderHUD: %@"),
                  m_hudVisible ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

void HelperCaptureActionsStandIn::toggleWebcam() {
    if (VideoRecordingController* recording = realRecording())
        return recording->toggleWebcam();
    m_webcam = !m_webcam;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn toggleWebcam: %@"),
                  m_webcam ? QStringLiteral("on") : QStringLiteral("off"));
}

QStringList HelperCaptureActionsStandIn::presetTitles() const {
    QStringList titles;
    for (const CaptureProfileRef& preset : CaptureProfileArchiver::sharedArchiver().captureProfiles())
        titles << (preset->profileName && !preset->profileName->isEmpty()
                       ? *preset->profileName
                       : CaptureProfileViewModelUtility::titleForCaptureProfile(*preset));
    return titles;
}

void HelperCaptureActionsStandIn::startPreset(int index) {
    const QList<CaptureProfileRef>& presets = CaptureProfileArchiver::sharedArchiver().captureProfiles();
    if (index < 0 || index >= presets.size())
        return;
    startProfile(*presets.at(index));
}

void HelperCaptureActionsStandIn::startProfile(const CaptureProfile& profile) {
    if (CaptureProfileExecutor::selectionTypeOf(profile) == SelectionTypeTask::Webpage) {
        // A web-page preset opens the web-page window and stops there; the window captures
        // with the preset's settings.
        CaptureProfileExecutor::sharedExecutor().prepareWebPageCapture(profile);
        if (m_webPageHandler)
            m_webPageHandler();
        return;
    }
    CaptureProfileExecutor::sharedExecutor().startCaptureForProfile(profile);
}

void HelperCaptureActionsStandIn::willStartWebPageCapture() {
    CaptureProfileExecutor::sharedExecutor().willStartWebPageCapture();
}

void HelperCaptureActionsStandIn::webPageCaptureFinished(const Platform::Bitmap& bitmap, const QUrl& url) {
    CaptureProfileExecutor::sharedExecutor().webPageCaptureFinished(bitmap, url.toString(QUrl::FullyEncoded));
}

void HelperCaptureActionsStandIn::webPageCaptureCancelled() {
    CaptureProfileExecutor::sharedExecutor().webPageCaptureCancelled();
}

void HelperCaptureActionsStandIn::beginRecording() {
    if (m_state != RecordingState::None)
        return;
    m_state = RecordingState::Recording;
    if (m_listener)
        m_listener(true);
}

void HelperCaptureActionsStandIn::endRecording() {
    m_state = RecordingState::None;
    if (m_listener)
        m_listener(false);
}

bool confirmQuitStoppingRecording(HelperCaptureActions& actions) {
    if (actions.recordingState() == HelperCaptureActions::RecordingState::None)
        return true;
    Platform::Alert alert;
    alert.messageText = QCoreApplication::translate("CapturePresetPopover", "A recording is in progress.");
    alert.informativeText = QCoreApplication::translate("CapturePresetPopover", "Stop the recording and quit?");
    alert.buttons = {QCoreApplication::translate("CapturePresetPopover", "Stop Recording and Quit"),
                     QCoreApplication::translate("CapturePresetPopover", "Cancel")};
    if (alert.runModal() != Platform::Alert::kFirstButtonReturn)
        return false;
    actions.stopRecording();
    return true;
}
