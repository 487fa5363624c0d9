#include "VistrelCapHelper/HelperCaptureActions.h"

#include "Platform/Core/Log.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QUrl>

namespace {

// The pop-over's presets until the preset store reaches the helper: one per capture type.
struct StandInPreset {
    const char* title;
    int captureType;
    int selectionType;
};
constexpr StandInPreset kStandInPresets[] = {
    {"All-in-One", 0, 1}, {"Image", 1, 1}, {"Video", 2, 1}, {"Web Page", 1, 6}};
constexpr int kWebPageSelection = 6;

} // namespace

HelperCaptureActions::~HelperCaptureActions() = default;

void HelperCaptureActionsStandIn::stopRecording() {
    if (m_state == RecordingState::None)
        return;
    // Recordings are not made yet: the command ends the stand-in recording and says so.
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn stopRecording"));
    endRecording();
}

void HelperCaptureActionsStandIn::pauseResumeRecording() {
    if (m_state == RecordingState::None)
        return;
    m_state = m_state == RecordingState::Paused ? RecordingState::Recording : RecordingState::Paused;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn %@"),
                  m_state == RecordingState::Paused ? QStringLiteral("pauseRecording")
                                                     : QStringLiteral("resumeRecording"));
}

void HelperCaptureActionsStandIn::cancelRecording() {
    if (m_state == RecordingState::None)
        return;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn cancelRecording"));
    endRecording();
}

void HelperCaptureActionsStandIn::toggleRecorderHUD() {
    m_hudVisible = !m_hudVisible;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn toggleRecorderHUD: %@"),
                  m_hudVisible ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

void HelperCaptureActionsStandIn::toggleWebcam() {
    m_webcam = !m_webcam;
    Platform::log(QStringLiteral("HelperCaptureActionsStandIn toggleWebcam: %@"),
                  m_webcam ? QStringLiteral("on") : QStringLiteral("off"));
}

QStringList HelperCaptureActionsStandIn::presetTitles() const {
    QStringList titles;
    for (const StandInPreset& preset : kStandInPresets)
        titles << QString::fromLatin1(preset.title);
    return titles;
}

void HelperCaptureActionsStandIn::startPreset(int index) {
    if (index < 0 || index >= int(std::size(kStandInPresets)))
        return;
    const StandInPreset& preset = kStandInPresets[index];
    if (preset.selectionType == kWebPageSelection) {
        // A web-page preset opens the web-page window and stops there.
        if (m_webPageHandler)
            m_webPageHandler();
        return;
    }
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    if (executor.canCaptureForType(preset.captureType))
        executor.startCaptureForType(preset.captureType, preset.selectionType);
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
