#pragma once

#include <QRectF>

#include <functional>

class QWidget;

// What a recording asks of the video selection panel it was started from.
class VideoSelectionPanel {
public:
    virtual ~VideoSelectionPanel() = default;
    // Record, Stop, Restart and Cancel are disabled while the countdown runs.
    virtual void countDownStarted() = 0;
    // Back to the state of a fresh selection, after a restarted recording.
    virtual void setupInitialState() = 0;
    // Record, as its button does.
    virtual void pressedRecord() = 0;
};

// What the recording controls ask of the recording they belong to.
class RecordingControlsDelegate {
public:
    virtual ~RecordingControlsDelegate() = default;
    // The recorder records now (not paused).
    virtual bool isRecordingRunning() const = 0;
    virtual void pauseRecording() = 0;
    virtual void resumeRecording() = 0;
    virtual void stopRecording() = 0;
    virtual void redoRecording() = 0;
    virtual void cancelRecording() = 0;
    virtual void webcamSwitched(bool on) = 0;
    virtual void recordingWindowSwitched() = 0;
    virtual double duration() const = 0;
    virtual double peakAudioLevel() const = 0;
    virtual double peakSystemAudioLevel() const = 0;
};

// The recording controls beside the recorded rectangle, as the capture controller drives
// them.
class RecordingControls {
public:
    using Completion = std::function<void()>;

    virtual ~RecordingControls() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual void showRecorderHUD() = 0;
    virtual void hideRecorderHUD() = 0;
    // The countdown is over: the controls enable themselves, then run `then`.
    virtual void countDownEnded(Completion then) = 0;
    // The recording pauses: the controls show Resume, then run `then`.
    virtual void displayResumeWithCompletion(Completion then) = 0;
    virtual void enable() = 0;
    virtual bool isFullscreenOnOneMonitor() const = 0;
    virtual void minimizeUI(Completion then) = 0;
    virtual void webcamSwitch(bool on) = 0;
    virtual void toggleWebcam() = 0;
    virtual bool isRecordingWebcam() const = 0;
    // The recorder says another program has the system's sound: the toggle is of no use.
    virtual void systemAudioInUse() = 0;
    // The window the recording's questions are sheets on; none for modal alerts.
    virtual QWidget* sheetWindow() const = 0;
};
