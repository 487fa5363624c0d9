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
    bool isCapturing() const {
        return recordingState() != RecordingState::None || isCountingDown();
    }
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

// The capture preset executor's side of the surfaces: the saved presets of the preset store
// (CaptureProfileArchiver), captures and web-page captures through CaptureProfileExecutor,
// and the recording state and commands of the running capture's recording.
class ExecutorCaptureActions : public HelperCaptureActions {
public:
    RecordingState recordingState() const override;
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

    // Opens the web-page capture window for a web-page preset.
    void setWebPageHandler(std::function<void()> handler) { m_webPageHandler = std::move(handler); }

private:
    std::function<void()> m_webPageHandler;
};
