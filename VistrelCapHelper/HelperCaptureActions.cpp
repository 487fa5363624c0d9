/*
 * Passes the commands and questions of the helper's surfaces on to the shared capture executor and
 * the preset store. Recording commands go through realRecording(), which looks the recording up
 * again on each call, so they do nothing when no recording runs. Presets are started by their
 * place in the store's list, and both ways of starting meet in startProfile(), which sends
 * web-page presets to a window and the others straight to the executor. The only state kept here
 * is the handler that opens that window.
 */
#include "VistrelCapHelper/HelperCaptureActions.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QUrl>

HelperCaptureActions::~HelperCaptureActions() = default;

namespace {

// The recording of the running capture, when it has one; its commands go there.
VideoRecordingController* realRecording() {
    // The executor's recording is handed out only while it reports an active one, so callers need
    // a single null test. The pointer is used within the call and not stored.
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    return executor.isVideoRecordingActive() ? executor.recording() : nullptr;
}

} // namespace

HelperCaptureActions::RecordingState ExecutorCaptureActions::recordingState() const {
    if (const VideoRecordingController* recording = realRecording())
        return recording->isPaused() ? RecordingState::Paused : RecordingState::Recording;
    return RecordingState::None;
}

bool ExecutorCaptureActions::isRecorderHUDVisible() const {
    const VideoRecordingController* recording = realRecording();
    // With no recording the answer is true, so a surface sees the controls as shown until a
    // running recording says they are hidden.
    return !recording || recording->isRecorderHUDVisible();
}

bool ExecutorCaptureActions::isWebcamRecorded() const {
    const VideoRecordingController* recording = realRecording();
    // The default is the opposite of the HUD's: with no recording, no webcam is recorded.
    return recording && recording->isRecordingWebcam();
}

bool ExecutorCaptureActions::isCountingDown() const {
    return CaptureProfileExecutor::sharedExecutor().isCountingDown();
}

void ExecutorCaptureActions::stopCountdown() {
    CaptureProfileExecutor::sharedExecutor().stopCountdown();
}

void ExecutorCaptureActions::stopRecording() {
    if (VideoRecordingController* recording = realRecording())
        recording->stopRecording();
}

void ExecutorCaptureActions::pauseResumeRecording() {
    VideoRecordingController* recording = realRecording();
    if (!recording)
        return;
    // The state is read from the recording at the moment of the command, so one entry serves both
    // directions and cannot drift from what the recording does.
    if (recording->isPaused())
        recording->resumeRecording();
    else
        recording->pauseRecording();
}

void ExecutorCaptureActions::cancelRecording() {
    if (VideoRecordingController* recording = realRecording())
        recording->cancelRecording();
}

void ExecutorCaptureActions::toggleRecorderHUD() {
    if (VideoRecordingController* recording = realRecording())
        recording->toggleRecorderHUD();
}

void ExecutorCaptureActions::toggleWebcam() {
    if (VideoRecordingController* recording = realRecording())
        recording->toggleWebcam();
}

QStringList ExecutorCaptureActions::presetTitles() const {
    QStringList titles;
    // One title is added for each preset, in the store's order, because startPreset() takes a
    // position in this same list. A missing or empty name gets a title made from the preset's
    // settings; skipping it would shift the later positions.
    for (const CaptureProfileRef& preset :
         CaptureProfileArchiver::sharedArchiver().captureProfiles())
        titles << (preset->profileName && !preset->profileName->isEmpty()
                       ? *preset->profileName
                       : CaptureProfileViewModelUtility::titleForCaptureProfile(*preset));
    return titles;
}

void ExecutorCaptureActions::startPreset(int index) {
    const QList<CaptureProfileRef>& presets =
        CaptureProfileArchiver::sharedArchiver().captureProfiles();
    // With three presets, 0 to 2 start one, while -1 and 3 do nothing.
    if (index < 0 || index >= presets.size())
        return;
    startProfile(*presets.at(index));
}

void ExecutorCaptureActions::startProfile(const CaptureProfile& profile) {
    if (CaptureProfileExecutor::selectionTypeOf(profile) == SelectionTypeTask::Webpage) {
        // A web-page preset opens the web-page window and stops there; the window captures
        // with the preset's settings.
        CaptureProfileExecutor::sharedExecutor().prepareWebPageCapture(profile);
        // The preset was handed to the executor before this, so its settings are in place when the
        // window opens. Without a handler the preparation still happens, but no window is opened
        // from here.
        if (m_webPageHandler)
            m_webPageHandler();
        return;
    }
    CaptureProfileExecutor::sharedExecutor().startCaptureForProfile(profile);
}

void ExecutorCaptureActions::willStartWebPageCapture() {
    CaptureProfileExecutor::sharedExecutor().willStartWebPageCapture();
}

void ExecutorCaptureActions::webPageCaptureFinished(const Platform::Bitmap& bitmap,
                                                    const QUrl& url) {
    // The executor takes the address as text; the fully encoded form keeps it plain ASCII, with a
    // space in the path as %20.
    CaptureProfileExecutor::sharedExecutor().webPageCaptureFinished(
        bitmap, url.toString(QUrl::FullyEncoded));
}

void ExecutorCaptureActions::webPageCaptureCancelled() {
    CaptureProfileExecutor::sharedExecutor().webPageCaptureCancelled();
}
