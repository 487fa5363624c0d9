#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/CaptureController.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Bitmap;
}

namespace Platform {
class Pasteboard;
namespace Display {
class PortalScreenshot;
class ScreenCastGrabber;
class ScreenGrabber;
} // namespace Display
} // namespace Platform

// What the executor tells the helper server about a capture's course.
class DelayCountdownWindowController;
class MenuCaptureWindowController;
class VistrelVideoCapture;

class CaptureProfileExecutorDelegate {
public:
    virtual ~CaptureProfileExecutorDelegate() = default;
    virtual void captureWillStartForProfile(const CaptureProfile& profile) = 0;
    // Returns once the editor has answered, so nothing of the editor is in the grab.
    virtual void captureStartedForProfile(const CaptureProfile& profile) = 0;
    virtual void cleanUp() = 0;
    virtual void captureCancelled() = 0;
    // The archive is written: the editor (when it runs) is told whether it opens it, so an
    // editor hidden for the capture comes back either way.
    virtual void captureFinishedShouldEdit(bool edit) = 0;
    // Opens the archive with the editor, which starts it when it is not running.
    virtual void openCaptureWithEditor(const QString& path) = 0;
    // The web-page window opens: the editor is connected to and told a capture starts.
    virtual void webPageCaptureWillStart(const CaptureProfile& profile) { (void)profile; }
    // A recording runs again (after the countdown or a pause), or is paused.
    virtual void videoRecordingStarted() {}
    virtual void videoRecordingStopped() {}
};

// The webcam picture window of one capture; dropping it closes the window without a report.
class WebcamCaptureSession {
public:
    virtual ~WebcamCaptureSession() = default;
    // Shows the window; a camera that cannot be set up ends it at once as cancelled.
    virtual void show() = 0;
};

// What the executor uses of the desktop and the rest of the helper.
struct CaptureProfileExecutorServices {
    // Writes the capture file into the pending-captures folder; its path, or none with
    // the error when nothing complete was written.
    std::function<std::optional<QString>(const VistrelImageCapture& capture,
                                         Platform::Error* error)>
        writeCapture;
    // Tells the user that a copy is on the clipboard; the action brings the editor.
    std::function<void(const QString& title, const QString& text)> notify;
    std::function<void()> beep;
    // The clipboard; the system's when null.
    Platform::Pasteboard* pasteboard = nullptr;
    // The clock of the delay and the waits; the system's when null.
    Platform::Clock* clock = nullptr;
    // Where the capture controllers find their desktop (tests give fakes).
    CaptureControllerEnvironment controllerEnvironment;
    // The free bytes where captures are made; the file system's when null.
    std::function<std::optional<qint64>()> availableSpace;
    // Makes the webcam picture window, which reports its picture or its end without one, once;
    // without it a webcam capture ends as cancelled.
    std::function<std::unique_ptr<WebcamCaptureSession>(
        std::function<void(const Platform::Bitmap&)> picture, std::function<void()> cancelled)>
        openWebcamWindow;
    // Shows the web-page capture window; without it a web-page preset only says so.
    std::function<void()> showWebPageWindow;
    // Watches for Escape while a countdown runs: `pressed` runs at each press until the
    // returned hold is dropped. The key on the whole desktop (HotKeyCenter) when null.
    std::function<std::shared_ptr<void>(std::function<void()> pressed)> watchEscape;
    // Makes the key legend shown during a region selection, in the form of the capture's kind
    // (panoramic captures have the video form's keys, with their own words); none without it.
    enum class HelpWindowForm { Image, Video, Panoramic };
    std::function<std::shared_ptr<RegionSelectionHelpWindow>(HelpWindowForm form)> makeHelpWindow;
    // Shows the tutorial before a first region capture; `then` hears whether the selection
    // starts or the capture is cancelled. Without it the selection starts at once.
    std::function<void(std::function<void(bool startSelection)> then)>
        displayRegionSelectionTutorial;
    // Shows the tutorial before a first panoramic capture: `completion` starts the selection,
    // `cancel` ends the capture. Without it the selection starts at once.
    std::function<void(std::function<void()> completion, std::function<void()> cancel)>
        displayPanoramicScrollingTutorial;
    // Makes the panel beside a video selection for the given microphone; without it the
    // released selection is recorded at once.
    std::function<std::shared_ptr<SelectionPostController>(const QString& audioID)>
        makeVideoSelectionPanel;
    // Makes the image-or-video choice beside an All-in-One region; without it the region is an
    // image.
    std::function<std::shared_ptr<SelectionPostController>()> makeCaptureChoicePanel;
};

// Every capture of the helper runs through this one object: the start checks, the delay,
// the capture controller, then the clipboard copy and the capture file handed to the
// editor. Main thread.
class ScrollingCaptureOnboardingWindowController;
class GrabCaptureHandler;

class CaptureProfileExecutor : public CaptureStatusListener {
public:
    using Services = CaptureProfileExecutorServices;

    static CaptureProfileExecutor& sharedExecutor();
    explicit CaptureProfileExecutor(Services services = {});
    ~CaptureProfileExecutor() override;

    void setDelegate(CaptureProfileExecutorDelegate* delegate) { m_delegate = delegate; }
    void setServices(Services services);
    const Services& services() const { return m_services; }

    void startCaptureForType(CaptureProfile::CaptureType captureType,
                             SelectionTypeTask::Type selectionType);
    // The executor keeps a copy of the preset for the capture; the caller's stays as it is.
    void startCaptureForProfile(const CaptureProfile& profile);
    bool canCaptureForType(CaptureProfile::CaptureType captureType,
                           Platform::Error* error = nullptr);
    // The web-page window's capture: it opens (the editor told), its page is finished into a
    // capture as every other one, or it is closed without one.
    void willStartWebPageCapture();
    // A web-page preset's capture is the window's: the preset is kept for it and remembered
    // as the one a repeat runs.
    void prepareWebPageCapture(const CaptureProfile& profile);
    void webPageCaptureFinished(const Platform::Bitmap& bitmap, const QString& webURL);
    void webPageCaptureCancelled();
    void doCaptureForProfile(const CaptureProfile& profile);
    // The overlay's windows made during the wait before the grab.
    void prepareOverlayDuringWait(const CaptureProfile& profile);
    void cleanUp();
    // Runs the last finished capture again; a sound when there is none.
    void startLastCaptureProfile();
    // The stored "repeat last capture" preset (the helper's own "lastCaptureProfile"); none
    // when there is none or it cannot be read.
    static std::shared_ptr<RepeatLastCaptureProfile> lastCaptureProfile();
    static void archiveLastCaptureProfile(const RepeatLastCaptureProfile& profile);
    static constexpr const char* kLastCaptureProfileKey = "lastCaptureProfile";
    // The helper's own key for the desktop's answer to sharing the screen (a restore token),
    // so that a later panoramic capture under Wayland asks nothing.
    static constexpr const char* kScreenCastRestoreTokenKey = "VistrelScreenCastRestoreToken";
    // Rectangles cut to the screen they lie on; those on no screen are dropped.
    static QList<QRectF> ensureRectsAreOnScreen(const QList<QRectF>& rects,
                                                const QList<Platform::ScreenInfo>& screens);

    // A capture that begins with a region selection shows the tutorial first: the helper's
    // own "showRegionSelectionTutorial" and the shared "autoShowOnboarding" on, and no capture
    // made yet ("userHasCaptured").
    static bool shouldShowRegionSelectionTutorial();

    bool inCapture() const { return m_inCapture; }
    // Starts taking the desktop's own screenshots and screencasts in, once; the helper does at
    // its start.
    void turnOnFileWatcher();
    GrabCaptureHandler* grabHandler() const { return m_grabHandler.get(); }
    // Seconds of a capture's delay are being counted down.
    bool isCountingDown() const { return m_countdownInProgress && m_delayTimeRemaining > 0; }
    // The way out of a countdown (Escape, the tray's stop): only while it counts, it ends
    // the capture as cancelled; nothing is captured.
    void stopCountdown();
    bool modalRunning() const { return m_modalRunning; }
    // A recording runs (also paused) in the current capture.
    bool isRecording() const { return m_controller && m_controller->isRecording(); }
    bool isVideoRecordingActive() const {
        return m_controller && m_controller->isVideoRecordingActive();
    }
    // The recording of the current capture; null when none is made.
    VideoRecordingController* recording() const {
        return m_controller ? m_controller->recording() : nullptr;
    }
    CaptureController* captureController() const { return m_controller.get(); }
    // The copy of the preset being captured; null between captures.
    const CaptureProfileRef& currentProfile() const { return m_currentProfile; }

    // A copy of the preset of the same class: a repeat preset keeps its regions and choice.
    static CaptureProfileRef copyOfProfile(const CaptureProfile& profile);
    // The preset's selection type; a preset without a selection task selects a region.
    static SelectionTypeTask::Type selectionTypeOf(const CaptureProfile& profile);
    // The name of the preset's kind of capture when this build cannot make it, else empty.
    static QString unavailableCaptureKind(const CaptureProfile& profile);
    // The options of one capture of this preset.
    static CaptureOptionsRef captureOptionsForProfile(const CaptureProfile& profile);
    // "r-g-b-a" from the helper's own preferences; none for any other form.
    static std::optional<QColor> colorForPref(const QString& key);

    // CaptureStatusListener
    void captureCancelled() override;
    // The running capture ends and a panoramic capture of the selection's own begins at the
    // next turn (after the Firefox alert, or a panoramic choice made without a panel of its
    // own).
    void startPanoramicCapture() override;
    // Scrolling areas need the desktop's accessibility: the window that switches it on.
    void showAccessibilityPrompt() override;
    void captureFinished(const std::shared_ptr<VistrelImageCapture>& capture,
                         const CaptureChunkRef& cursor) override;
    // The same hand-off with its outcome: true once the capture's archive is written, false
    // when it was not (the failure already shown as every capture's is).
    bool finishImageCapture(const std::shared_ptr<VistrelImageCapture>& capture,
                            const CaptureChunkRef& cursor = {});
    void captureFailed(const QString& reason, const QString& title) override;
    void videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& capture) override;
    void videoRecordingStarted() override;
    void videoRecordingStopped() override;
    // A capture that came from elsewhere (a phone): written into the pending folder like the
    // helper's own, with the current preset's tasks when it is to be edited (as the helper's
    // own captures: the preset's choice, always for a preset with effects, else the shared
    // edit-after-capture setting), then handed to the editor, or to the preset's share tasks
    // half a second later. Its path; none with the error.
    std::optional<QString> writeCaptureInfo(const std::shared_ptr<VistrelCapture>& capture,
                                            Platform::Error* error);

    // The preset's choice to open its captures in the editor, else the shared edit-after-capture
    // setting.
    bool editChoice() const;
    // That choice, or always for a preset with effect tasks.
    bool capturesOpenInEditor() const;
    // The preset's share and text tasks; none without a preset.
    CaptureTaskList presetCaptureTasks() const;
    // Hands the preset's effect, share and text tasks to a capture the editor opens.
    void attachPresetTasks(VistrelCapture& capture) const;
    // Counts a capture of a preset with effects, and of one whose first task shares it.
    void saveProfileData() const;

    // Puts the capture's PNG on the clipboard; false when it could not.
    bool copyImageToClipboard(const VistrelImageCapture& capture);
    static QString failedUnexpectedlyText();
    // The PNG a capture is shared as when no editor opens it: in the temporary folder, named
    // after its archive.
    static QString temporaryShareFilePath(const QString& archivePath);
    // Runs the share tasks of a preset on a capture written to `archivePath`.
    static void executeCaptureTasks(const QString& archivePath, const VistrelImageCapture& capture,
                                    const CaptureTaskList& tasks);
    // The same for a recording: it is shared as a copy in the temporary folder, under its own
    // name, with its first sound track only (outputs take one), or as the recorded file itself
    // when that copy cannot be made. Asynchronous: the shares start on the main thread once
    // the copy is written; `started` (when given) then hears the file shared.
    static void executeCaptureTasks(const VistrelVideoCapture& capture,
                                    const CaptureTaskList& tasks,
                                    std::function<void(const QString& sharedFile)> started = {});
    static QString notAvailableTitle();

private:
    void delayCaptureCountdown();
    std::shared_ptr<void> watchEscape(std::function<void()> pressed);
    void processRepeatImageCapture(const VistrelImageCapture& capture,
                                   const CaptureChunkRef& cursor);
    void startPortalCapture();
    // The desktop's screenshot of every screen, handed to `taken`; a refusal or failure ends
    // the capture with what happened.
    void takePortalPicture(std::function<void(const QImage&)> taken);
    // The portal's picture becomes the screens' grabber until the capture ends.
    void installFrozenPicture(const QImage& picture);
    // The desktop's screen-cast stream for a panoramic capture's frames, shared until the
    // capture ends; false when the person cancelled or the desktop refused or failed, the
    // capture then ended with what happened.
    bool startScreenCastFrames();
    void startSelection(const CaptureProfileRef& profile, SelectionTypeTask::Type selection,
                        bool repeatWithRegions, const QList<QRectF>& regions);
    // The selection of a region, or the remembered regions again.
    void regionStart(bool repeatWithRegions, const QList<QRectF>& regions);
    void startWebcamCapture();
    // Ends a capture this build cannot make with the message that says so; true when it did.
    bool endIfNotAvailable(const CaptureProfile& profile);
    Platform::Clock& clock() const;
    void beep() const;

    Services m_services;
    CaptureProfileExecutorDelegate* m_delegate = nullptr;
    std::unique_ptr<CaptureController> m_controller;
    // The key legend made during the wait before the grab, and its form.
    std::shared_ptr<RegionSelectionHelpWindow> m_preparedHelpWindow;
    Services::HelpWindowForm m_preparedHelpWindowForm = Services::HelpWindowForm::Image;
    std::unique_ptr<Platform::Display::PortalScreenshot> m_portal;
    std::shared_ptr<Platform::Display::ScreenGrabber> m_frozenPicture;
    std::shared_ptr<Platform::Display::ScreenCastGrabber> m_screenCast;
    std::unique_ptr<WebcamCaptureSession> m_webcam;
    CaptureProfileRef m_currentProfile;
    // The preset a repeat would run: made when a capture starts, kept once it finished.
    std::shared_ptr<RepeatLastCaptureProfile> m_pendingLastProfile;
    // The web-page window's preset while the window is open.
    CaptureProfileRef m_webPageProfile;
    Platform::Timer m_timer;
    qint64 m_delayTimeRemaining = 0;
    std::unique_ptr<MenuCaptureWindowController> m_menuPanel;
    // The countdown window of every other delayed capture.
    std::unique_ptr<DelayCountdownWindowController> m_delayWindow;
    // The running countdown is a menu capture's, shown by its panel.
    bool m_menuCountdown = false;
    // Held while a countdown runs, so Escape reaches the executor.
    std::shared_ptr<void> m_escapeHold;
    std::unique_ptr<ScrollingCaptureOnboardingWindowController> m_accessibilityPrompt;
    std::unique_ptr<GrabCaptureHandler> m_grabHandler;
    Platform::ObserverToken m_menuCancelled;
    bool m_inCapture = false;
    bool m_modalRunning = false;
    bool m_countdownInProgress = false;
    bool m_toldWaylandLimits = false;
    // Work queued for a later turn runs only while this executor lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
