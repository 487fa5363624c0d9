#pragma once

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/CommandRouter.h"
#include "QuorbitEditor/App/LoggingAssertionHandler.h"
#include "QuorbitEditor/App/SingleInstance.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class CaptureHelperLauncher;
class CaptureUIController;
class EditorURLRouter;
class EditorCloudAccount;
class FeedUpdateClient;
class VistrelDebugController;
class EditorWindow;
class EditorContext;
class EditorPreferences;
class VistrelFontManager;
class LibraryFileImporter;
class TrayManager;

// The editor's start-up and shutdown.
class DeviceSource;

class EditorAppDelegate {
public:
    // What a `-launchWindow` argument asks for.
    enum class LaunchWindow {
        None,
        Editor,
        CapturePreferences,
        SharingPreferences,
        CheckForUpdates
    };
    struct LaunchRequest {
        LaunchWindow window = LaunchWindow::None;
        QString profile; // SharingPreferences: the output profile, empty when absent
    };
    static LaunchRequest parseLaunchWindow(const QStringList& arguments);
    // The files named on a command line: every argument after the program's that is no option,
    // "file:" URLs as their paths. An address of another scheme (a sign-in redirect, an
    // image) is no file: `isAddressArgument` tells them, and the router takes them.
    static QStringList filesFromArguments(const QStringList& arguments);
    static bool isAddressArgument(const QString& argument);

    EditorAppDelegate();
    ~EditorAppDelegate();

    // The launch steps; false when the editor must quit (the error was shown).
    bool launch(const QStringList& arguments);
    // The hand-over name main claimed before the delegate was made; the launch serves it.
    void adoptSingleInstance(SingleInstance* instance) { m_instance = instance; }
    // The quit steps: the version of this run and that it ran are stored, what is edited is
    // written, the helpers are told to end. The application's quit calls it.
    void willTerminate();
    // Shows the editor window, unless launch has not come far enough to show anything.
    bool handleReopen();

    // The application-wide menu commands (about, minimise, show the editor, full screen,
    // help and the maker's pages), answered after every handler of the window. `showEditor`
    // is what the "showEditor:" command runs.
    static Platform::CommandRouter::Handler applicationCommands(EditorWindow& window,
                                                                std::function<void()> showEditor);
    static void writeEditedDocuments(EditorDocumentController& documents);
    // Files open as documents; addresses go where the URL router sends them.
    void openFiles(const QStringList& paths);
    // What the helper left in the pending folder, oldest first, in the window shown again.
    void openPendingCaptures();

    // Whether a quit the user asked for may go on now, as far as the capture helper is
    // concerned (a recording in it, the keep-running question). The quit command asks this
    // before it quits; the helper's and the signal's quits do not.
    bool applicationShouldTerminate();
    // An ordinary quit, from the main loop (the helper's request, SIGTERM, a failed launch).
    static void requestTerminate();
    // Every quit asks this first, before anything closes: the edited unsaved documents are
    // written now, and when one fails (a full disk) the quit is held back, the document stays
    // open and the alert says so, with a way to quit anyway. True while the quit is held.
    bool unwrittenEditsHoldTheQuit();
    // The alert of a held quit: the first button keeps the program open, the second quits.
    static Platform::Alert
    unwrittenEditsAlert(const QList<EditorDocumentController::UnwrittenDocument>& unwritten);

    // The debug menu's export: the current image document's PNG written in one step to
    // "VistrelTest.png" on the Desktop; enabled only while an image document is current.
    static bool exportImageDocAsPNG(const EditorDocumentController& documents);
    static bool canExportImageDocAsPNG(const EditorDocumentController& documents);

    EditorWindow& window() const { return *m_window; }
    EditorDocumentController& documents() const { return *m_documents; }

    // The tutorial project in the resources, and the key that records it was shown.
    static constexpr const char* kTutorialProjectName = "VistrelTutorialImage.vistproj";
    static constexpr const char* kTutorialAssetsShownKey = "tutorialAssetsShown";
    // On the first run of a new major version, or while the tutorial was never shown: the
    // tutorial project copied over any file of its name in the autosave folder and opened,
    // shown. True when it was opened.
    bool openDefaultTrayItems();

    // The editor preference that records the usage-data question was asked.
    static constexpr const char* kAskedToSendUsageDataKey = "askedToSendUsageData";
    // The first time: asks whether usage data and crash reports may be sent and stores the
    // answer in "sendTallyfinchData" and "sendCrashReports"; then startAnalytics.
    static void askToSendUsageData();
    // The usage counters count into the kept counts while the user allows usage data.
    static void startAnalytics();
    // Every count made so far is written before the editor ends.
    static void stopAnalytics();

private:
    // Address routing, the update client and its policy, the debug menu.
    void setUpShellPolicies();
    void addDebugActions();
    // Where pending captures, the tray and the library importer reach the editor.
    void setUpLibraryServices();

    std::unique_ptr<EditorDocumentController> m_documents;
    std::unique_ptr<LibraryFileImporter> m_libraryImporter;
    std::unique_ptr<TrayManager> m_tray;
    std::unique_ptr<EditorWindow> m_window;
    // What code asks of the editor's current canvas, tools and document: this window's.
    std::shared_ptr<EditorContext> m_editorContext;
    std::unique_ptr<VistrelFontManager> m_fontManager;
    SingleInstance m_ownInstance;
    SingleInstance* m_instance = &m_ownInstance;
    LoggingAssertionHandler m_assertionHandler;
    ProcessPresence m_presence;
    std::unique_ptr<CaptureUIController> m_captureUI;
    std::shared_ptr<CaptureHelperLauncher> m_helperLauncher;
    std::unique_ptr<EditorURLRouter> m_urlRouter;
    std::unique_ptr<EditorCloudAccount> m_cloudAccount;
    std::unique_ptr<FeedUpdateClient> m_updater;
    std::unique_ptr<VistrelDebugController> m_debugController;
    std::unique_ptr<EditorPreferences> m_preferences;
    bool m_safeForOpenFileToRun = false;
    // Every help request counts as one use of help.
    Platform::ObserverToken m_helpCountObserver;
    // The edits the person chose to lose with Quit Anyway: each document at the change it had.
    QHash<const MediaDocument*, std::pair<std::weak_ptr<MediaDocument>, quint64>>
        m_unwrittenEditsAccepted;
    bool m_unwrittenEditsAlertShowing = false;
    // The held quit was decided already (a signal, the helper's request): no question follows.
    bool m_heldQuitWasDecided = false;
    // The device source before the editor's own (the permissions read the machine's).
    std::shared_ptr<DeviceSource> m_previousDevices;
};
