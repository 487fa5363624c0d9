#pragma once

#include "VistrelCapHelper/Recording/Panels/VideoFrameWindow.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"
#include "VistrelCapHelper/Recording/RecordingControls.h"

#include <memory>

// The recording controls beside the recorded rectangle: Pause/Resume, Stop, Restart and
// Cancel, the elapsed time, the two meters, the orange band around the rectangle; every
// control asks the recording. Frames are y-up points.
class VideoCaptureHUDController : public VideoSelectionViewController, public RecordingControls {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDurationPeriod{1000};

    VideoCaptureHUDController(const QRectF& captureRect, const QRectF& postControllerRect,
                              RecordingControlsDelegate* delegate, QList<Platform::ScreenInfo> screens = {},
                              Platform::Clock& clock = Platform::Clock::system());
    ~VideoCaptureHUDController() override;

    // Where the panel stands, and whether no screen is left free for it.
    static QRectF figureOutPosition(const QRectF& captureRect, const QRectF& postControllerRect,
                                    const QRectF& bandFrame, const QList<Platform::ScreenInfo>& screens,
                                    bool* fullscreenOnOneMonitor);

    void disableControls();
    void enableControls();
    void updateDuration();
    void toggleRecording();
    QString counterText() const;
    VideoFrameWindow* frameWindow() const { return m_frame.get(); }
    QRectF recorderLocation() const { return m_recorderLocation; }

    // RecordingControls
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void showRecorderHUD() override;
    void hideRecorderHUD() override;
    void countDownEnded(Completion then) override;
    void displayResumeWithCompletion(Completion then) override;
    void enable() override { enableControls(); }
    bool isFullscreenOnOneMonitor() const override { return m_fullscreenOnOneMonitor; }
    void minimizeUI(Completion then) override;
    void webcamSwitch(bool on) override;
    void toggleWebcam() override;
    bool isRecordingWebcam() const override { return m_showWebcam; }
    QWidget* sheetWindow() const override { return const_cast<VideoCaptureHUDController*>(this); }

    void pressedRecord() override;
    void pressedRedo() override;
    void pressedCancel() override;
    void willShowWindow() override;
    void willHideWindow() override;

private:
    void minimizeTo(const QRectF& target, Completion then);
    void maximize(Completion then);
    QRectF minimizeTarget() const;

    QRectF m_captureRect;
    QRectF m_postControllerRect;
    RecordingControlsDelegate* m_delegate;
    std::unique_ptr<VideoFrameWindow> m_frame;
    std::unique_ptr<AudioLevelProtocol> m_levels;
    Platform::Clock& m_hudClock;
    Platform::Timer m_durationTimer;
    Platform::Timer m_systemAudioTimer;
    Platform::Timer m_systemAudioStart;
    QRectF m_recorderLocation;
    Completion m_minimizeAnimationFinished;
    bool m_fullscreenOnOneMonitor = false;
    bool m_showWebcam = false;
    bool m_minimized = false;
};
