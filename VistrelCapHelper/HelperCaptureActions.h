#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CaptureProfile;
class QUrl;
namespace Platform {
class Bitmap;
}

// What the helper's surfaces (the tray item, its menu and pop-over, the helper's windows) ask
// of the capture side: whether a capture or recording runs, the recording's commands, the
// presets to offer, and starting one. The surfaces hold no capture logic of their own.
class HelperCaptureActions {
public:
    enum class RecordingState { None, Recording, Paused };

    virtual ~HelperCaptureActions();

    virtual RecordingState recordingState() const = 0;
    // A capture's delay countdown is running.
    virtual bool isCountingDown() const = 0;
    // A video recording is active or a countdown is in progress.
    bool isCapturing() const { return recordingState() != RecordingState::None || isCountingDown(); }
    // Ends a running countdown with no capture.
    virtual void stopCountdown() = 0;

    virtual void stopRecording() = 0;
    virtual void pauseResumeRecording() = 0;
    virtual void cancelRecording() = 0;
    virtual bool isRecorderHUDVisible() const = 0;
    virtual void toggleRecorderHUD() = 0;
    virtual bool isWebcamRecorded() const = 0;
    virtual void toggleWebcam() = 0;

    // The presets the pop-over lists, in order, and the one it starts.
    virtual QStringList presetTitles() const = 0;
    virtual void startPreset(int index) = 0;
    // Starts a capture with `profile` (the capture side takes its own copy).
    virtual void startProfile(const CaptureProfile& profile) = 0;
    // A web-page capture was asked for (an Image preset with a web-page selection); the
    // window's page then ends as a capture like every other, or the window closes without one.
    virtual void willStartWebPageCapture() = 0;
    virtual void webPageCaptureFinished(const Platform::Bitmap& bitmap, const QUrl& url) = 0;
    virtual void webPageCaptureCancelled() = 0;
};

// Whether the helper may quit now: during a recording the person is asked first, and the
// recording is stopped when they say so (quitting would leave the recorder with nobody to
// stop it); false when they keep it.
bool confirmQuitStoppingRecording(HelperCaptureActions& actions);

// Stands in for the capture preset executor's side of the surfaces until the executor
// reports to them: the saved presets of the preset store (CaptureProfileArchiver) and
// web-page captures go through CaptureProfileExecutor, and it keeps a recording state
// of its own that a test start (or the tests) can set, so the recording form of the tray
// item can be shown end to end.
class HelperCaptureActionsStandIn : public HelperCaptureActions {
public:
    // The running capture's recording when there is one, else the stand-in's own.
    RecordingState recordingState() const override;
    // The executor's countdown, or the stand-in's own.
    bool isCountingDown() const override;
    void stopCountdown() override;
    void stopRecording() override;
    void pauseResumeRecording() override;
    void cancelRecording() override;
    bool isRecorderHUDVisible() const override;
    void toggleRecorderHUD() override;
    bool isWebcamRecorded() const override;
    void toggleWebcam() override;
    QStringList presetTitles() const override;
    void startPreset(int index) override;
    void startProfile(const CaptureProfile& profile) override;
    void willStartWebPageCapture() override;
    void webPageCaptureFinished(const Platform::Bitmap& bitmap, const QUrl& url) override;
    void webPageCaptureCancelled() override;

    // The capture's real recording started (true) or ended (false): the listener hears it.
    void recordingCourseChanged(bool recording);
    // Starts or ends the stand-in recording; the listener hears of both.
    void beginRecording();
    void setCountingDown(bool countingDown) { m_countingDown = countingDown; }
    // Told when a recording starts (true) or ends (false).
    void setRecordingListener(std::function<void(bool recording)> listener) {
        m_listener = std::move(listener);
    }

    // Opens the web-page capture window for a web-page preset.
    void setWebPageHandler(std::function<void()> handler) { m_webPageHandler = std::move(handler); }

private:
    void endRecording();

    RecordingState m_state = RecordingState::None;
    bool m_countingDown = false;
    bool m_hudVisible = true;
    bool m_webcam = false;
    std::function<void(bool)> m_listener;
    std::function<void()> m_webPageHandler;
};
