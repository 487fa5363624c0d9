#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "Platform/Ipc/RemoteObjectServer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class VistrelImageCapture;
class WebPageCapturer;

// What the capture helper asks of the preferences window and the update check: the editor's
// preferences and update client when its launch made them, else the request is logged.
struct PreferencesWindowRequests {
    static void showCaptureOptions();
    static void showSharingOptions(const QString& profile);
    static void checkForUpdates();
};

// The editor's end of the link with the capture helper: the response server the helper
// calls, and the editor's calls to the helper's server. Every call to the helper waits at
// most five seconds; a helper that does not answer in time counts as not connected.
class CaptureUIController {
public:
    struct Delegate {
        std::function<void()> terminateEditor;       // an ordinary quit of the editor
        std::function<void()> stopCheckingForHelper; // the helper announced its quit
        std::function<void()> launchCaptureHelper;
        std::function<bool()> isEditorWindowVisible;
        std::function<void()> processPendingCaptures; // a capture not to be edited
        std::function<void()>
            openPendingCaptures;               // a capture to be edited, as opening its file does
        std::function<void()> checkForUpdates; // the helper's menu item
        std::function<void(const QString& url)> completeDropboxAuth; // a redirect it received
        std::function<QWidget*()> editorWindow; // the parent of a web-page capture's sheet
        // A finished web-page capture: opened as a document, shown, the editor in front.
        std::function<void(const VistrelImageCapture& capture)> openImageCapture;
    };

    // Its polls (the onboarding request's) run on `clock`.
    explicit CaptureUIController(Delegate delegate,
                                 Platform::Clock& clock = Platform::Clock::system());
    ~CaptureUIController();

    static CaptureUIController* sharedController();

    // The check for other running versions, then the response server. False when the editor
    // must quit.
    bool setupForLaunch();
    bool setupAndEstablishConnections();
    bool isServing() const { return m_server != nullptr; }

    // The client link.
    bool connectToCaptureHelper();
    bool isCaptureHelperConnected();
    // Whether a link is held now; none after it was dropped, until the next need makes one.
    bool hasCaptureHelperConnection() const { return m_captureServer != nullptr; }
    void killCaptureHelperConnection();
    bool isCaptureHelperTrusted();
    void makeProcessTrusted();
    bool isVideoRecordingActive();
    void stopRecording();
    void pauseResumeRecording();
    void cancelRecording();
    void handleURLEvent(const QString& url);
    // The editor's Capture button: the helper shows how to capture (its capture panel). A
    // helper not linked yet is started and asked as soon as it answers, every 0.1 s for at
    // most 5 s.
    void showHowToCaptureOnboarding();
    // File ▸ Connect Mobile Device...: the helper shows its mobile-sharing window; a helper
    // not linked yet is started and asked as the Capture button's request is.
    void showVistrelConnectWindow();

    // What the helper calls.
    void captureFinishedShouldEdit(bool edit);
    void captureCanceled();
    bool hasModalDialogs() const;
    void willStartCaptureForType(int type);
    void didStartCaptureForType(int type);
    void helperWillQuit();
    void quitVistrel();
    // The helper's name left the bus without its notice (it was killed): a capture under way
    // ends here, the hidden windows come back and the person is told.
    void captureHelperVanished();
    bool isCaptureUnderWay() const { return m_captureUnderWay; }
    // While a capture is under way a window of the editor that would come on the screen (a
    // capture opened late, a file handed over) waits for the capture's end, shown then with
    // the windows hidden for it: mapped during the capture it would join the window list the
    // selection reads without being in the screen image, and a click meant for the window
    // beneath it would take its frame. True when the window was kept back.
    bool keepBackDuringCapture(QWidget* window);

    // Before a capture: with "hideVistrelForCapture" on, hides the editor's windows and
    // returns once the display no longer maps any of them, so the helper's grab that
    // follows the answer cannot contain them.
    void hideVistrelBasedOnPref();
    void finalizeCapture();
    bool wasEditorVisibleBeforeCapture() const { return m_wasEditorVisibleBeforeCapture; }

    // Web-page captures started inside the editor, one at a time: a request while one runs
    // is ignored. The page opens as an image capture that carries its address.
    void startWebPageCapture(const QVariantMap& userInfo);
    void webPageCaptureFinished(const Platform::Notification& notification);
    void webPageCaptureFailed(const Platform::Notification& notification);
    void webPageCaptureCancelled(const Platform::Notification& notification);
    void cleanupWebPageCapture();
    WebPageCapturer* webPageCapturer() const { return m_webPageCapturer.get(); }

private:
    void addOperations();
    std::optional<QVariant> callHelper(const Platform::RemoteOperation& operation,
                                       const QVariantList& arguments = {});
    void showHiddenWindows();
    static void keepPlaceWhileHidden(QWidget* window);
    void observeWebPageCaptures();
    // Lets a capturer go after its own notification has been delivered.
    static void release(std::unique_ptr<WebPageCapturer> capturer);
    static void stopWebPageCapturer(WebPageCapturer& capturer);

    void showCaptureOnboarding();
    void pollHelperConnected();
    // Starts the helper when none is linked and runs `request` once it answers (at once when
    // linked), asking every 0.1 s for at most 5 s.
    void whenHelperConnected(std::function<void()> request);

    Delegate m_delegate;
    Platform::Clock* m_clock;
    Platform::Timer m_onboardingPoll;
    std::chrono::milliseconds m_onboardingPollStart{0};
    std::function<void()> m_pendingHelperRequest;
    std::unique_ptr<Platform::RemoteObjectServer> m_server;
    std::shared_ptr<Platform::RemoteObjectProxy> m_captureServer;
    QList<QPointer<QWidget>> m_hiddenWindows;
    bool m_wasEditorVisibleBeforeCapture = false;
    // From the helper's "will start" to the capture's end.
    bool m_captureUnderWay = false;
    std::unique_ptr<WebPageCapturer> m_webPageCapturer;
    // Capturers that failed, kept while their sheet shows the failure: the sheet's button
    // tells a cancellation, after which they go.
    std::vector<std::unique_ptr<WebPageCapturer>> m_failedCapturers;
    std::vector<Platform::ObserverToken> m_webPageObservers;
};
