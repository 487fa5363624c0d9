#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Desktop/Screens.h"
#include "VistrelCapHelper/Recording/RecorderLink.h"
#include "VistrelCapHelper/Recording/RecordingControls.h"
#include "VistrelCapHelper/Recording/VideoCountdown.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CaptureOptions;
class VistrelVideoCapture;

// What a recording reports to the capture that asked for it.
class VideoRecordingListener {
public:
    virtual ~VideoRecordingListener() = default;
    virtual void videoRecordingStarted() = 0;
    virtual void videoRecordingStopped() = 0;
    virtual void videoRecordingWindowSwitched() = 0;
    // A recording with a length above zero ended; `capture` holds its movie.
    virtual void videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& capture) = 0;
    virtual void videoRecordingCancelled() = 0;
    virtual void videoRecordingFailed(const QString& reason, const QString& title) = 0;
    // A restart: the selection opens again on `rect` (y-up points).
    virtual void videoRecordingRestartSelection(const QRectF& rect) = 0;
};

// Where a recording finds the recorder, its panels and the desktop; tests give fakes.
struct VideoRecordingEnvironment {
    // A new link for each recording; the recorder program over the session bus when null.
    std::function<std::unique_ptr<RecorderLink>()> makeLink;
    Platform::Clock* clock = nullptr;
    // The countdown and the controls of one recording; the stand-ins when null. The countdown
    // gets the picture of the rectangle as the selection froze it.
    std::function<std::unique_ptr<VideoCountdown>(VideoCountdownDelegate*, const QImage& backdrop)>
        makeCountdown;
    std::function<QImage(const QRectF& rect)> pictureOfRect;
    // `rect` is the recorded rectangle and `panelFrame` the selection panel's frame (both y-up;
    // the latter empty without a panel).
    std::function<std::unique_ptr<RecordingControls>(const QRectF& rect, const QRectF& panelFrame,
                                                     RecordingControlsDelegate* delegate)>
        makeControls;
    // The free bytes of the folder the movie is written to; the file system's when null.
    std::function<std::optional<qint64>(const QString& folder)> availableSpace;
    // The size of a file, none when it cannot be read; the file system's when null.
    std::function<std::optional<qint64>(const QString& path)> fileSize;
    // Whether the microphone may be used; the device source's answer when null.
    std::function<bool()> microphoneAuthorized;
    // Whether the sound server offers the system's sound; the device source's answer when null.
    std::function<bool()> systemAudioInstalled;
    // The folder the movie goes into; the shared temporary folder when empty.
    QString directory;
    // The screens; the desktop's when empty.
    QList<Platform::ScreenInfo> screens;
};

// The recording half of a capture: starts the recorder process for one rectangle, waits for
// it, prepares it, counts down, starts, pauses, resumes, stops, cancels or restarts, watches
// the free disk space, follows the shared mute and system-audio keys, and hands the finished
// movie over. Main thread.
class VideoRecordingController : public VideoCountdownDelegate, public RecordingControlsDelegate {
public:
    using Environment = VideoRecordingEnvironment;

    static constexpr std::chrono::milliseconds kLaunchTimeout{5000};
    static constexpr std::chrono::seconds kFreeSpacePeriod{30};
    static constexpr qint64 kDefaultMinimumDiskSpace = 20000000;
    static constexpr std::chrono::milliseconds kCountdownEndedDelay{100};
    static constexpr std::chrono::milliseconds kResumeDelay{500};
    static constexpr std::chrono::milliseconds kRestartDelay{50};
    static constexpr std::chrono::milliseconds kLevelPeriod{50};
    static constexpr std::chrono::milliseconds kDurationPeriod{1000};
    static constexpr double kNoLevel = -1000000.0;

    VideoRecordingController(VideoRecordingListener* listener,
                             std::shared_ptr<CaptureOptions> options, Environment environment = {});
    ~VideoRecordingController() override;

    // Starts a recording of `rect` (y-up points) on a screen of backing scale `scale`.
    void videoCaptureRect(const QRectF& rect, double scale);
    void pauseRecording() override;
    void pauseRecordingWithUIAnimationCompletion(std::function<void()> completion);
    void resumeRecording() override;
    void resumeAndStartRecording();
    void stopRecording() override;
    void cancelRecording() override;
    void redoRecording() override;
    void actuallyCancelRecording();
    void actuallyRedoRecording();
    void cancelCurrentRecording();
    void quitRecorder();
    // The helper was asked to quit during this recording: asks whether to quit and delete it.
    // Quit Anyway deletes the recording, ends the recorder and answers true; Cancel leaves the
    // recording running and answers false.
    void promptToQuitDuringVideoRecording(std::function<void(bool quit)> answer);
    void closeVideoRecordingHUD();
    void toggleWebcam();
    void toggleRecorderHUD();
    void webcamSwitched(bool on) override;
    void recordingWindowSwitched() override;
    // The chosen microphone changed: the next preparation uses it.
    void audioDeviceChanged(const QString& deviceID);

    bool isRecording();
    bool isVideoRecordingActive() const;
    bool isPaused() const { return m_paused; }
    bool isCountingDown() const;
    bool isWaiting() const;
    bool isRecorderHUDVisible() const;
    bool isRecordingWebcam() const;
    // The last polled values; the recorder is asked without waiting.
    double duration() const override;
    double peakAudioLevel() const override;
    double peakSystemAudioLevel() const override;
    bool isRecordingRunning() const override {
        return isVideoRecordingActive() && m_started && !m_paused;
    }
    // The recorded rectangle, y-down from the top left of the first screen.
    QRectF currentCaptureRect() const { return m_cachedCaptureRect; }
    RecordingControls* controls() const { return m_controls.get(); }
    VideoCountdown* countdown() const { return m_countdown.get(); }

    static QString failedTitle();
    static QString unknownErrorText();
    static QString timeoutTitle();
    static QString timeoutText();
    // The note of a recording whose recorder ended during it, with the seconds it holds
    // (none known: 0).
    static QString endedEarlyTitle();
    static QString endedEarlyText(double seconds);
    // The alert of a recording stopped because its disk is full.
    static QString diskFullTitle();
    static QString diskFullText();
    // The alert of a recording ended because the desktop stopped sharing the screen.
    static QString shareEndedText();

    // VideoCountdownDelegate
    void videoCountdownWaitFinished() override;
    void videoCountdownFinished() override;

private:
    bool launchVistrelRecorder();
    void recorderTimeout();
    void recorderLaunched();
    bool connectToVistrelRecorder();
    void cleanupCountdown(std::function<void()> then);
    void checkDiskSpaceTimerCallback();
    // The recorder stopped at a write that found no room.
    void recorderDiskFull();
    static void showDiskFullAlert();
    // The desktop stopped sharing the screen: the recording ends as at Stop.
    void recorderShareEnded();
    // The movie at `path` goes to the listener as the recording.
    void handOver(const QString& path, double recorded);
    void recorderQuit();
    // The recorder ended during the recording: what it wrote until then, when it plays, is
    // handed over as the recording with a note saying so; false when there is nothing.
    bool deliverMovieSoFar();
    void lostRecorder();
    void systemAudioInUse();
    void recordDataUse();
    void startPolling();
    void stopPolling();
    void fail(const QString& reason, const QString& title);
    bool connected() const;
    Platform::Clock& clock() const;
    void alertSheet(const QString& message, const QString& informative, const QStringList& buttons,
                    std::function<void(int response)> done);

    VideoRecordingListener* m_listener;
    std::shared_ptr<CaptureOptions> m_options;
    Environment m_environment;
    QList<Platform::ScreenInfo> m_screens;
    std::unique_ptr<RecorderLink> m_link;
    std::unique_ptr<VideoCountdown> m_countdown;
    std::unique_ptr<RecordingControls> m_controls;
    // The rectangle as the selection gave it, in the y-up points the recorder grabs by, and
    // the same y-down for the capture file.
    QRectF m_recordingRect;
    QRectF m_cachedCaptureRect;
    double m_videoRecordingScale = 1.0;
    bool m_announced = false;
    bool m_prepared = false;
    // The numbers have ended and the dots wait for the recorder: it starts once ready.
    bool m_countedDown = false;
    bool m_started = false;
    bool m_paused = false;
    bool m_ended = false;
    bool m_saidDiskFull = false; // the disk-full alert is shown, or will be by its caller
    int m_numberOfWebcamShows = 0;
    int m_numberOfPauses = 0;
    Platform::Timer m_timeoutTimer;
    Platform::Timer m_freeSpaceTimer;
    Platform::Timer m_levelTimer;
    Platform::Timer m_durationTimer;
    Platform::Timer m_delayed;
    double m_duration = 0;
    // The movie the recorder writes, from the start of the recording.
    QString m_moviePath;
    double m_microphoneLevel = kNoLevel;
    double m_systemLevel = kNoLevel;
    Platform::ObserverToken m_muteObserver;
    Platform::ObserverToken m_systemAudioObserver;
    Platform::ObserverToken m_audioDeviceObserver;
    // Work queued for later runs only while this controller lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
