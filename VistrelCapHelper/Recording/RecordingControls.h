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
    // The window the recording's questions are sheets on; none for modal alerts.
    virtual QWidget* sheetWindow() const = 0;
};

// Stands in for the recording controls' panel until it is drawn: it keeps the state the
// controller asks about and runs every completion at once (the panel with its states, meters,
// elapsed time and camera switch replaces it).
class RecordingControlsStandIn : public RecordingControls {
public:
    void show() override { m_visible = true; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    void showRecorderHUD() override { m_visible = true; }
    void hideRecorderHUD() override { m_visible = false; }
    void countDownEnded(Completion then) override {
        if (then)
            then();
    }
    void displayResumeWithCompletion(Completion then) override {
        if (then)
            then();
    }
    void enable() override {}
    bool isFullscreenOnOneMonitor() const override { return false; }
    void minimizeUI(Completion then) override {
        if (then)
            then();
    }
    void webcamSwitch(bool on) override { m_webcam = on; }
    void toggleWebcam() override { m_webcam = !m_webcam; }
    bool isRecordingWebcam() const override { return m_webcam; }
    QWidget* sheetWindow() const override { return nullptr; }

private:
    bool m_visible = false;
    bool m_webcam = false;
};
