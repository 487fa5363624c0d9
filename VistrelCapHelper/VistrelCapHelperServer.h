#pragma once

#include <functional>

#include "Common/VistrelCommon/Events/EventTask.h"
#include "Common/VistrelHotkeys/CaptureCommands.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "VistrelCapHelper/CaptureMemoryRelease.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/CaptureTutorial.h"

#include <QProcess>
#include <QString>

#include <chrono>

#include <memory>
#include <optional>

class HelperSignIn;
class WorkspaceMonitor;
namespace Platform {
class UserNotifications;
}

// Quits the helper at the next event once its own executable is gone (moved or deleted).
class BundleWatcher : public EventTask {
public:
    BundleWatcher();
    void performEventTask() override;
    bool watching = false;
    QString watchPath;

private:
    // The path is looked at twice a second at most: events come far faster than that.
    std::chrono::steady_clock::time_point m_next{};
};

// The helper's own preferences, registered at start-up.
struct CapHelperPrefsHelper {
    static void initializePrivatePrefs();
    // The sound server's default microphone becomes the shared store's registered choice, so a
    // person who never chose one records from it; a stored choice still wins. The server is
    // asked on the shared background queue, the store is written on the main queue, and `done`
    // runs there after it, with or without a microphone. The helper starts it at its first
    // device question, not at its launch: until then nothing reads the choice without falling
    // back to the device source's default microphone, which is the same one, and an idle helper
    // maps no sound server's client.
    static void registerDefaultAudioDevice(std::function<void()> done = {});
    // A capture count kept by an older version becomes the shared store's registered value.
    static void migrateCaptureCountPrefToSharedDefaults();
};

// The helper's usage counters count into the counts the editor keeps too, while the user
// allows usage data; nothing is sent anywhere.
struct CapHelperAnalytics {
    static void startAnalytics();
    // Every count made so far is written before the helper ends.
    static void stopAnalytics();
};

// The capture helper's application delegate: its launch, its quit rule, its remote-object
// server for the editor and its link back to the editor.
class VistrelCapHelperServer : public EventTask,
                               public HotkeyTarget,
                               public CaptureProfileExecutorDelegate,
                               public std::enable_shared_from_this<VistrelCapHelperServer> {
public:
    // The version the helper reports; tests start it with another one.
    explicit VistrelCapHelperServer(
        const QString& version = QString::fromLatin1(VistrelProcesses::kVersion));
    ~VistrelCapHelperServer() override;

    static VistrelCapHelperServer* sharedInstance();

    // The launch sequence; false when the helper must end at once (another helper of this
    // version runs), with nothing told to anyone.
    bool applicationDidFinishLaunching();

    // The quit rule: no editor and not kept running ends the helper. Runs before every input
    // event, when the editor's bus name changes hands and before every call of the editor.
    void performEventTask() override;
    void terminateNotification();
    // Asks, while shares run, whether to quit anyway; true to quit. A declined quit is asked
    // again only when `askAgain`.
    bool applicationShouldTerminate(bool askAgain);
    // Asks the helper to quit; the quit runs once, later requests are ignored.
    void terminate();
    // A quit menu item: asks as the quit rule does while shares run, and during a recording
    // lets the recording ask; the helper ends when the person says so.
    void quitHelper();
    bool isTerminating() const { return m_terminating; }
    void handleTerminationSignal();

    // The link to the editor, and the server of the helper's own command line.
    bool startServer();
    void connectToVistrelSilently(bool silent);
    void killVistrelConnection();
    void tellEditorToQuit();
    void tellEditorToReconnect();
    bool isConnectedToEditor() const;
    // Forwarded requests: to a running editor, else by starting one.
    void showCapturePreferences();
    void showSharingPreferences(const QString& profile);
    // The interface theme follows the desktop's light or dark appearance.
    void updateThemeSettings();
    void themeModeChanged();
    void checkForUpdates();
    void showEditor();
    // The editor's request to show how to capture: the surfaces open the capture panel.
    void showHowToCaptureOnboarding();
    void setHowToCaptureOnboardingHandler(std::function<void()> handler) {
        m_howToCaptureOnboarding = std::move(handler);
    }
    // The tutorials before a first region capture and a first panoramic one; without a maker
    // the capture goes on at once.
    void setTutorialMaker(CaptureTutorialMaker maker) { m_tutorialMaker = std::move(maker); }
    // "How to Capture an Area"; `then` hears, 0.1 s after it closed, whether the selection
    // starts (the button, keypad Enter, or a movie that cannot play) or the capture is
    // cancelled (Escape). Seen once it closed without an error.
    void displayRegionSelectionTutorial(std::function<void(bool startSelection)> then);
    // "How to do a Panoramic Capture", shown only while "autoShowOnboarding" is on: `completion`
    // goes on with the capture, `cancel` ends it ("Learn More" opens the panoramic help first).
    void displayPanoramicScrollingTutorialWithCompletion(std::function<void()> completion,
                                                         std::function<void()> cancel);
    CaptureTutorial* tutorialWindowController() const { return m_tutorialWindowController.get(); }
    // The editor's request to show how to connect a mobile device: the sharing window opens.
    void setVistrelConnectInfoHandler(std::function<void()> handler) {
        m_vistrelConnectInfo = std::move(handler);
    }
    // Told when a capture starts (true) and when it is cleaned up (false).
    void setCaptureCourseHandler(std::function<void(bool running)> handler) {
        m_captureCourse = std::move(handler);
    }

    bool connectToScriptExecutor();
    void killScriptExecutorConnection();
    // Starts the executor as our child and links to it a second later. Its end drops the link.
    void launchScriptExecutor();
    // The link to the executor; null while there is none.
    std::shared_ptr<Platform::RemoteObjectProxy> appleScriptExecutor() const {
        return m_scriptExecutor;
    }
    static void forceKillHelperApps();
    // Recordings a killed recorder or helper left unfinished: each is offered, to open as the
    // recording or to delete.
    void offerUnfinishedRecordings(int waitedRounds = 0);

    bool terminatedByNotification() const { return m_terminatedByNotification; }

    // Global capture combinations: the launch's modes and the watch of the shared store,
    // the presets', and those that live only while a capture runs.
    void setupHotkeys();
    void updateProfileHotkeys();
    void registerInCaptureHotkeys();
    void unregisterInCaptureHotkeys();
    void performHotkeyAction(CaptureModes::Mode mode) override;
    void regionHotkeyPressed();
    void allInOneCaptureHotkeyPressed();
    void imageHotkeyPressed();
    void windowPickerHotkeyPressed();
    void menuHotkeyPressed();
    void videoHotkeyPressed();
    void repeatLastCaptureHotkeyPressed();
    void startPauseRecordingHotkeyPressed();
    void toggleWebcamHotkeyPressed();
    void webPagePasteHotkeyPressed();

    // A `--capture <kind>` of the command line: what the kind's key does, or, for the
    // full-screen kind, an image of the first screen (as a full-screen preset takes).
    void runCaptureCommand(const CaptureCommands::Kind& kind);
    // This process was started by the command line with no helper running: it runs the
    // kind once it has launched, and the quit rule waits for that capture to end, so a
    // desktop shortcut works while no editor runs.
    void setLaunchCaptureCommand(const CaptureCommands::Kind& kind) { m_launchCommand = kind; }

    // The running recording, as the editor, the tray and the keys reach it.
    bool isRecording() const;
    bool isVideoRecordingActive() const;
    // A recording exists or a delay is being counted down.
    bool isCapturing() const;
    void startRecording();
    void stopRecording();
    void pauseResumeRecording();
    void cancelRecording();
    void toggleRecorderHUD();
    // Told when a capture's recording starts (true) and when that capture ends (false).
    void setRecordingCourseHandler(std::function<void(bool recording)> handler) {
        m_recordingCourse = std::move(handler);
    }

    // The executor's delegate: the editor hears of each capture's course.
    void captureWillStartForProfile(const CaptureProfile& profile) override;
    void captureStartedForProfile(const CaptureProfile& profile) override;
    void cleanUp() override;
    void captureCancelled() override;
    void captureFinishedShouldEdit(bool edit) override;
    void openCaptureWithEditor(const QString& path) override;
    void webPageCaptureWillStart(const CaptureProfile& profile) override;
    void videoRecordingStarted() override;
    // The executor's services in the running helper: the capture file writer, the
    // notification and the desktop.
    void setUpExecutor();

private:
    void applicationWillTerminate();
    void addOperations();
    // Whether the editor answered.
    bool callEditor(const Platform::RemoteOperation& operation, const QVariantList& arguments = {});

    QString m_version;
    std::shared_ptr<BundleWatcher> m_bundleWatcher;
    WorkspaceMonitor* m_workspaceMonitor = nullptr;
    ProcessPresence m_presence;
    std::unique_ptr<Platform::RemoteObjectServer> m_captureConnection;
    std::unique_ptr<Platform::RemoteObjectServer> m_commandConnection;
    std::optional<CaptureCommands::Kind> m_launchCommand;
    // The quit rule waits while the launch's command capture has not yet ended.
    bool m_heldForLaunchCommand = false;
    std::shared_ptr<Platform::RemoteObjectProxy> m_responseServer;
    std::shared_ptr<Platform::RemoteObjectProxy> m_scriptExecutor;
    std::unique_ptr<QProcess> m_scriptExecutorTask;
    Platform::ObserverToken m_terminateObserver;
    std::unique_ptr<HotkeyObserver> m_hotkeyObserver;
    std::unique_ptr<Platform::UserNotifications> m_notifications;
    std::unique_ptr<HelperSignIn> m_signIn;
    bool m_terminatedByNotification = false;
    bool m_terminating = false;
    // The running editor answered "edit" for the last capture and takes it from the pending
    // folder itself: no new start is needed to hand it the file.
    bool m_editorTakesCapture = false;
    // The editor heard that this capture's recording started.
    bool m_toldRecordingStart = false;
    std::function<void(bool)> m_recordingCourse;
    bool m_tellEditorAtQuit = true;
    bool m_asking = false;
    bool m_quitDeclined = false;
    std::function<void()> m_howToCaptureOnboarding;
    std::function<void()> m_vistrelConnectInfo;
    std::function<void(bool)> m_captureCourse;
    CaptureTutorialMaker m_tutorialMaker;
    std::unique_ptr<CaptureTutorial> m_tutorialWindowController;
    // The helper idles for hours between captures.
    CaptureMemoryRelease m_captureMemory;
};
