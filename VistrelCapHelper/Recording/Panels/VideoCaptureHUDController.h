#pragma once

#include "VistrelCapHelper/Recording/Panels/CameraPreviewWindow.h"
#include "VistrelCapHelper/Recording/Panels/FullscreenRecordingControlsWindowController.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"
#include "VistrelCapHelper/Recording/RecordingControls.h"
#include "VistrelCapHelper/VideoFrameWindow.h"

#include <memory>

class WebcamFrameSource;

// The recording controls beside the recorded rectangle: Pause/Resume, Stop, Restart and
// Cancel, the elapsed time, the two meters, the orange band around the rectangle; every
// control asks the recording. With no screen left free it goes into the corner, where the
// corner panel stands in for it. Frames are y-up points.
class VideoCaptureHUDController : public VideoSelectionViewController,
                                  public RecordingControls,
                                  public FullscreenRecordingControlsDelegate {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDurationPeriod{1000};
    // Minimising and maximising move the panel and fade it in this time, in steps.
    static constexpr std::chrono::milliseconds kAnimationDuration{250};
    static constexpr std::chrono::milliseconds kAnimationStep{25};

    static constexpr QRect kWebcamFrame{150, 8, 80, 24};

    // With a camera and `cameras`, the camera switch lays the camera's picture over the
    // recorded rectangle.
    VideoCaptureHUDController(const QRectF& captureRect, const QRectF& postControllerRect,
                              RecordingControlsDelegate* delegate,
                              QList<Platform::ScreenInfo> screens = {},
                              Platform::Clock& clock = Platform::Clock::system(),
                              WebcamFrameSource* cameras = nullptr);
    ~VideoCaptureHUDController() override;

    // Where the panel stands, and whether no screen is left free for it.
    static QRectF figureOutPosition(const QRectF& captureRect, const QRectF& postControllerRect,
                                    const QRectF& bandFrame,
                                    const QList<Platform::ScreenInfo>& screens,
                                    bool* fullscreenOnOneMonitor);

    void disableControls();
    void enableControls();
    void updateDuration();
    void toggleRecording();
    QString counterText() const;
    VideoFrameWindow* frameWindow() const { return m_frame.get(); }
    FullscreenRecordingControlsWindowController* fullscreenRecordingController() const {
        return m_corner.get();
    }
    CameraPreviewWindow* previewWindow() const { return m_previewWindow.get(); }
    QToolButton* webcamButton() const { return m_webcamButton; }
    QRectF recorderLocation() const { return m_recorderLocation; }
    bool isAnimating() const { return m_isAnimating; }
    bool isShowingFullscreenControls() const { return m_isShowingFullscreenControls; }
    // Where the panel shrinks to: the corner panel's place once it was shown, else the top
    // right of the main screen's visible frame (10 x 10).
    QRectF fullscreenControlsLocationForMinimizing() const;
    void displayFullscreenControls();
    // The camera switch's pictures: the camera while the screen is recorded, the screen
    // while the camera is.
    static QIcon webcamButtonImage(bool cameraShown);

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
    void systemAudioInUse() override;
    QWidget* sheetWindow() const override { return const_cast<VideoCaptureHUDController*>(this); }

    void pressedRecord() override;
    void pressedRedo() override;
    void pressedCancel() override;
    void willShowWindow() override;
    void willHideWindow() override;

    // FullscreenRecordingControlsDelegate
    void fullscreenControlsPausePressed() override;
    void fullscreenControlsToggleWebcam() override { toggleWebcam(); }
    QIcon fullscreenControlsWebcamButtonImage() const override {
        return webcamButtonImage(m_showWebcam);
    }

private:
    void minimizeToRect(const QRectF& target, Completion then);
    void maximizeWithCompletion(Completion then);
    void animateToLocation(const QRectF& target, double alpha, Completion then);
    void updateWebcamButton();
    Platform::ScreenInfo mainScreen() const;

    QRectF m_captureRect;
    QRectF m_postControllerRect;
    RecordingControlsDelegate* m_delegate;
    std::unique_ptr<VideoFrameWindow> m_frame;
    std::unique_ptr<FullscreenRecordingControlsWindowController> m_corner;
    std::unique_ptr<CameraPreviewWindow> m_previewWindow;
    QToolButton* m_webcamButton = nullptr;
    std::unique_ptr<AudioLevelProtocol> m_levels;
    Platform::Clock& m_hudClock;
    Platform::Timer m_durationTimer;
    Platform::Timer m_systemAudioTimer;
    Platform::Timer m_systemAudioStart;
    Platform::Timer m_animation;
    QRectF m_recorderLocation;
    Completion m_minimizeAnimationFinished;
    bool m_fullscreenOnOneMonitor = false;
    bool m_showWebcam = false;
    bool m_isAnimating = false;
    bool m_isShowingFullscreenControls = false;
};
