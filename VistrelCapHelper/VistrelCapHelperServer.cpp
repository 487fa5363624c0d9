#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Desktop/SystemAppearance.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Cloud/VistrelCloud.h"
#include "Common/Effects/Effects.h"
#include "Common/Sharing/AuthenticationFlow.h"
#include "Common/Sharing/SharingManager.h"
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeferredMediaDeviceSource.h"
#include "Common/VistrelCommon/Diagnostics/AnalyticsClient.h"
#include "Common/VistrelCommon/Diagnostics/CrashReports.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Events/EventTaskManager.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/LinkOperations.h"
#include "Platform/Accessibility/AccessibilityStatus.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Core/TerminationSignal.h"
#include "Platform/Core/WritesInProgress.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/UserNotifications.h"
#include "Platform/Desktop/Workspace.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/ServerNames.h"
#include "VistrelCapHelper/HelperSignIn.h"
#include "VistrelCapHelper/Recording/UnfinishedRecordings.h"
#include "VistrelCapHelper/Recording/VideoRecordingController.h"
#include "VistrelCapHelper/WorkspaceMonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <utility>

namespace {

VistrelCapHelperServer* g_shared = nullptr;

constexpr const char* kKeepHelperAlwaysRunning = "keepHelperAlwaysRunning";

bool keepHelperAlwaysRunning() {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // An editor that has just quit may have set it a moment before: read the file, not the
    // change notice still on its way.
    shared.synchronize();
    return shared.boolForKey(QLatin1String(kKeepHelperAlwaysRunning));
}

} // namespace

void CapHelperPrefsHelper::initializePrivatePrefs() {
    Platform::UserDefaults::standardUserDefaults().registerDefaults({
        {QStringLiteral("KRV_MinimumCaptureDelayTime"), 0.3},
        {QStringLiteral("currentCaptureMode"), 5},
        {QStringLiteral("imageCaptureMode"), true},
        {QStringLiteral("showRegionSelectionTutorial"), true},
    });
}

void CapHelperPrefsHelper::registerDefaultAudioDevice(std::function<void()> done) {
    // A connection to the sound server costs time the main thread must not wait.
    Platform::DispatchQueue::global()->async([done = std::move(done)]() mutable {
        using Ask = bool (*)(QString*);
        const auto ask = Platform::PlugIns::resolveAs<Ask>(
            QLatin1String(DeferredMediaDeviceSource::kPlugInFileName),
            DeferredMediaDeviceSource::kDefaultMicrophoneSymbol);
        QString name;
        const bool found = ask && ask(&name);
        Platform::DispatchQueue::main()->async([found, name, done = std::move(done)] {
            if (found)
                VistrelSharedUserDefaults::standardUserDefaults().registerDefaults(
                    {{AudioDeviceListController::kAudioDevice, name}});
            if (done)
                done();
        });
    });
}

void CapHelperPrefsHelper::migrateCaptureCountPrefToSharedDefaults() {
    const qint64 count = Platform::UserDefaults::standardUserDefaults().integerForKey(
        QStringLiteral("captureLaunchCount"));
    if (count <= 0)
        return;
    VistrelSharedUserDefaults::standardUserDefaults().registerDefaults({
        {QStringLiteral("captureLaunchCount"), count},
        {QLatin1String(Constants::kUserHasCaptured), true},
    });
}

BundleWatcher::BundleWatcher()
    : watching(true), watchPath(VistrelProcesses::executable(VistrelProcesses::kCaptureHelper)) {}

void BundleWatcher::performEventTask() {
    if (!watching)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_next)
        return;
    m_next = now + std::chrono::milliseconds(500);
    if (QFileInfo::exists(watchPath))
        return;
    watching = false;
    Platform::log(QStringLiteral("The helper's program %@ is gone; quitting"), watchPath);
    if (auto* server = VistrelCapHelperServer::sharedInstance())
        server->terminate();
}

VistrelCapHelperServer::VistrelCapHelperServer(const QString& version) : m_version(version) {
    g_shared = this;
}

VistrelCapHelperServer::~VistrelCapHelperServer() {
    EventTaskManager::sharedEventTaskManager().removeTask(this);
    if (m_bundleWatcher)
        EventTaskManager::sharedEventTaskManager().removeTask(m_bundleWatcher.get());
    if (g_shared == this)
        g_shared = nullptr;
}

VistrelCapHelperServer* VistrelCapHelperServer::sharedInstance() {
    return g_shared;
}

bool VistrelCapHelperServer::applicationDidFinishLaunching() {
    CaptureArchive::registerAll();
    CaptureProfiles::registerAll();
    // Presets carry effects for the editor to apply; the helper only reads and hands them on.
    Effects::registerAll();
    CapHelperPrefsHelper::initializePrivatePrefs();
    CapHelperPrefsHelper::migrateCaptureCountPrefToSharedDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    // The helper's reports lie beside the editor's; its name keeps them out of the editor's
    // crash recovery.
    CrashReports::setupCrashReporting(Platform::Bundle::main().name());
    CapHelperAnalytics::startAnalytics();
    Platform::TerminationSignal::install([this] { handleTerminationSignal(); });

    // Only one helper of this version per session: a second start ends here, before it can
    // disturb the editor or the running helper.
    Platform::Error error;
    if (!m_presence.start(
            VistrelProcesses::kCaptureHelper, VistrelProcesses::kEditor, m_version,
            [this] { terminate(); }, &error)) {
        Platform::log(QStringLiteral("Another capture helper runs (%@); this one ends"),
                      error.message);
        return false;
    }
    // Captures a helper killed while writing them left half-made; none of them can be opened.
    if (const int removed = CaptureArchive::removeAbandonedArchives(
            URLVistrelDirectories::vistrelPendingCapturesURL()))
        Platform::log(QStringLiteral("Removed %@ unfinished captures from the pending folder"),
                      QString::number(removed));
    // Library and share-history changes the editor's lock kept from their files.
    LibraryMetadataHelper::applyKeptChanges();
    SharingManager::applyKeptHistoryChanges();
    if (const int removed = Platform::WritesInProgress::removeFilesOfKilledWrites())
        Platform::log(QStringLiteral("Removed %@ temporary files of interrupted writes"),
                      QString::number(removed));
    m_bundleWatcher = std::make_shared<BundleWatcher>();
    EventTaskManager::sharedEventTaskManager().addTask(m_bundleWatcher);
    m_workspaceMonitor = new WorkspaceMonitor(QCoreApplication::instance());
    QObject::connect(m_workspaceMonitor, &WorkspaceMonitor::vistrelRunningChanged,
                     m_workspaceMonitor, [this](bool running) {
                         if (!running) {
                             killVistrelConnection();
                             performEventTask();
                         }
                     });

    forceKillHelperApps();
    updateThemeSettings();
    QObject::connect(&Platform::SystemAppearance::shared(),
                     &Platform::SystemAppearance::appearanceChanged, m_workspaceMonitor,
                     [this](bool) { themeModeChanged(); });
    // A share this helper runs may need the person to sign in: the wait window stands at the
    // top right, out of the way of what is being captured.
    AuthenticationFlow::shared().setPlacement(AuthenticationFlow::Placement::TopRightWindow);
    SharingManager::sharedManager().setAuthDelegate(&AuthenticationFlow::shared());
    m_signIn = std::make_unique<HelperSignIn>(
        AuthenticationFlow::shared(),
        HelperSignIn::Services{[this](const QString& url) {
                                   const bool linked =
                                       m_responseServer && m_responseServer->isValid();
                                   if (!linked)
                                       connectToVistrelSilently(true);
                                   callEditor(EditorResponseOperations::completeDropboxAuthWithURL,
                                              {url});
                                   if (!linked)
                                       killVistrelConnection();
                               },
                               [] { return VistrelCloud::activeAccount(); }});
    if (!startServer())
        return true; // terminating
    launchScriptExecutor();

    m_terminateObserver = Platform::DistributedNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(VistrelProcesses::kCaptureHelperTerminate),
        [this](const Platform::DistributedNotification& notification) {
            if (!VistrelProcesses::isPeerSender(notification.sender, VistrelProcesses::kEditor)) {
                Platform::log(QStringLiteral("Ignored %@ from %@: not the editor"),
                              notification.name, notification.sender);
                return;
            }
            terminateNotification();
        });
    setUpExecutor();
    setupHotkeys();
    Platform::DistributedNotificationCenter::defaultCenter().post(
        QString::fromLatin1(VistrelProcesses::kCaptureHelperLaunched));
    EventTaskManager::sharedEventTaskManager().addTask(shared_from_this());
    if (m_launchCommand) {
        m_heldForLaunchCommand = true;
        QTimer::singleShot(0, m_workspaceMonitor, [this] {
            if (!m_terminating)
                runCaptureCommand(*m_launchCommand);
            m_launchCommand.reset();
            // A kind that started no capture (nothing to repeat, no recording) ends the hold.
            performEventTask();
        });
    }
    // The first event after the launch: a helper started without an editor, and not kept
    // running, ends here.
    QTimer::singleShot(0, m_workspaceMonitor, [this] { performEventTask(); });
    // No recorder of an earlier helper is left (forceKillHelperApps): what it wrote is done.
    QTimer::singleShot(0, m_workspaceMonitor, [this] {
        if (!m_terminating)
            offerUnfinishedRecordings();
    });
    return true;
}

void VistrelCapHelperServer::offerUnfinishedRecordings(int waitedRounds) {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("VistrelCapHelperServer", text);
    };
    const auto left =
        UnfinishedRecordings::leftBehind(URLVistrelDirectories::vistrelSharedTemporaryURL());
    // A helper that died leaves its recorder finishing the movie (it ends with its parent):
    // handed on before that recorder is gone, the movie could be read half-written.
    constexpr int kRoundsToWaitForAnEarlierRecorder = 60;
    if (!left.isEmpty() && waitedRounds < kRoundsToWaitForAnEarlierRecorder &&
        Platform::BusCredentials::session()->processId(
            QString::fromLatin1(Platform::ServerNames::kRecorder))) {
        if (waitedRounds == 0)
            Platform::log(QStringLiteral("An earlier recorder is still finishing; the unfinished "
                                         "recordings wait for it"));
        QTimer::singleShot(500, m_workspaceMonitor, [this, waitedRounds] {
            if (!m_terminating)
                offerUnfinishedRecordings(waitedRounds + 1);
        });
        return;
    }
    Platform::log(QStringLiteral("Unfinished recordings left behind: %d"), int(left.size()));
    for (const UnfinishedRecordings::Recording& recording : left) {
        const QString movie = recording.moviePath;
        if (!UnfinishedRecordings::holdsMovie(movie)) {
            // Nothing in it plays: the file stays where it is, but is offered no more.
            Platform::log(QStringLiteral("An unfinished recording %@ does not play"), movie);
            UnfinishedRecordings::end(movie);
            continue;
        }
        Platform::Alert alert;
        alert.messageText = VideoRecordingController::endedEarlyTitle();
        alert.informativeText = Platform::format(
            tr("A recording started %@ was not finished when Vistrel stopped. Open it as the "
               "recording, or delete it?"),
            QLocale().toString(recording.started.toLocalTime(), QLocale::ShortFormat));
        alert.buttons = {tr("Open"), tr("Delete")};
        Platform::log(QStringLiteral("Offering: %@ %@"), alert.messageText, alert.informativeText);
        const int response = alert.runModal();
        if (response == Platform::Alert::kSecondButtonReturn) {
            Platform::log(QStringLiteral("The unfinished recording %@ is deleted"), movie);
            QFile::remove(movie);
            UnfinishedRecordings::end(movie);
            continue;
        }
        if (response != Platform::Alert::kFirstButtonReturn)
            continue; // asked again at the next start
        Platform::Error error;
        const auto capture = VistrelVideoCapture::create(movie, recording.frame);
        const std::optional<QString> path = CaptureArchive::writePendingCapture(*capture, &error);
        if (!path) {
            Platform::log(QStringLiteral("The unfinished recording %@ could not be handed on: %@"),
                          movie, error.description());
            continue;
        }
        UnfinishedRecordings::end(movie);
        Platform::log(QStringLiteral("Recording written to %@"), *path);
        openCaptureWithEditor(*path);
    }
}

void VistrelCapHelperServer::performEventTask() {
    if (m_terminating || !m_workspaceMonitor)
        return;
    if (m_heldForLaunchCommand) {
        if (m_launchCommand || CaptureProfileExecutor::sharedExecutor().inCapture())
            return;
        m_heldForLaunchCommand = false;
    }
    if (!m_workspaceMonitor->isVistrelRunning() && !keepHelperAlwaysRunning() &&
        applicationShouldTerminate(false)) {
        Platform::log(QStringLiteral("No editor runs; the capture helper quits"));
        // There is no editor to tell; one starting just now is not the one to ask to quit.
        m_tellEditorAtQuit = false;
        terminate();
    }
}

bool VistrelCapHelperServer::applicationShouldTerminate(bool askAgain) {
    if (m_asking)
        return false;
    if (!SharingManager::sharedManager().isSharing()) {
        m_quitDeclined = false;
        return true;
    }
    // The quit rule runs before every event: once declined, it waits for the shares to end
    // instead of asking again and again.
    if (m_quitDeclined && !askAgain)
        return false;
    // One question at a time: events and notifications go on while it is shown.
    m_asking = true;
    Platform::Alert alert;
    alert.messageText =
        QCoreApplication::translate("VistrelCapHelperServer", "Sharing in Progress");
    alert.informativeText = QCoreApplication::translate(
        "VistrelCapHelperServer",
        "Some of your captures are still in the process of being shared.");
    alert.buttons =
        QStringList{QCoreApplication::translate("VistrelCapHelperServer", "Quit Anyway"),
                    QCoreApplication::translate("VistrelCapHelperServer", "Cancel")};
    const bool quit = alert.runModal() == Platform::Alert::kFirstButtonReturn;
    m_asking = false;
    m_quitDeclined = !quit;
    if (!quit)
        Platform::log(QStringLiteral("The capture helper stays while its shares run"));
    return quit;
}

void VistrelCapHelperServer::terminateNotification() {
    if (m_terminating || !applicationShouldTerminate(true))
        return;
    Platform::log(QStringLiteral("The editor asked the capture helper to quit"));
    m_terminatedByNotification = true;
    terminate();
}

void VistrelCapHelperServer::handleTerminationSignal() {
    Platform::log(QStringLiteral("VistrelHelper SIGTRM_handler_Signal( %d )"), 15);
    forceKillHelperApps();
    // The session is ending or someone asked this process alone to end: the editor is not
    // asked to quit with it.
    m_tellEditorAtQuit = false;
    terminate();
}

void VistrelCapHelperServer::quitHelper() {
    if (m_terminating || m_asking || !applicationShouldTerminate(true))
        return;
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    VideoRecordingController* recording =
        executor.isVideoRecordingActive() ? executor.recording() : nullptr;
    if (!recording) {
        terminate();
        return;
    }
    // The quit waits for the recording's question; one question at a time.
    m_asking = true;
    recording->promptToQuitDuringVideoRecording([this](bool quit) {
        m_asking = false;
        if (!quit) {
            Platform::log(QStringLiteral("The capture helper stays for its recording"));
            tellEditorToReconnect();
            return;
        }
        tellEditorToQuit();
        // Told already.
        m_tellEditorAtQuit = false;
        // Once the question's window is gone: a quit asked while it closes is refused.
        QTimer::singleShot(0, m_workspaceMonitor, [this] { terminate(); });
    });
}

void CapHelperAnalytics::startAnalytics() {
    DataCollector& collector = DataCollector::sharedDataCollector();
    const auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    collector.setUsageDataAllowed(shared.isTallyfinchEnabled());
    if (shared.boolForKey(QStringLiteral("sendTallyfinchData")))
        collector.setupAnalyticsClient();
}

void CapHelperAnalytics::stopAnalytics() {
    if (const auto client = DataCollector::sharedDataCollector().analyticsClient())
        client->stop();
}

void VistrelCapHelperServer::terminate() {
    // One quit at a time: a request while one runs (an event during its calls, a second
    // notification or signal) does nothing.
    if (m_terminating)
        return;
    m_terminating = true;
    applicationWillTerminate();
    QCoreApplication::quit();
}

void VistrelCapHelperServer::applicationWillTerminate() {
    // The name and the presence go first: an editor starting now finds no helper and starts
    // its own, instead of asking this one and waiting out its answer time while it quits.
    m_presence.stop();
    m_captureConnection.reset();
    m_commandConnection.reset();
    EventTaskManager::sharedEventTaskManager().removeTask(this);
    // The user chose to quit anyway: the shares still running stop rather than hold the exit.
    SharingManager::sharedManager().cancelAllShares();
    // Presets changed just before the quit reach their files.
    CaptureProfileArchiver::sharedArchiver().waitForPendingWrites();
    LibraryMetadataHelper::waitForPendingUpdates();
    CapHelperAnalytics::stopAnalytics();
    forceKillHelperApps();
    if (!m_terminatedByNotification && m_tellEditorAtQuit) {
        connectToVistrelSilently(true);
        callEditor(EditorResponseOperations::helperWillQuit);
        if (m_responseServer)
            m_responseServer->send(EditorResponseOperations::quitVistrel.selector, {});
    }
    killVistrelConnection();
    killScriptExecutorConnection();
    if (m_bundleWatcher)
        m_bundleWatcher->watching = false;
}

// --- the server ---------------------------------------------------------------------------------

void VistrelCapHelperServer::addOperations() {
    using Handler = Platform::RemoteObjectServer::Handler;
    auto answer = [](QVariant value) -> Handler {
        return [value](const QVariantList&, Platform::Error*) {
            return std::optional<QVariant>(value);
        };
    };
    namespace Ops = CaptureHelperOperations;
    auto& server = *m_captureConnection;
    // No per-application trust exists on this desktop: the helper may read other programs'
    // trees whenever the desktop's accessibility switch is on, and asking switches it on.
    server.addOperation(Ops::isTrusted, [](const QVariantList&, Platform::Error*) {
        return std::optional<QVariant>(Platform::Accessibility::isAccessibilityEnabled());
    });
    server.addOperation(Ops::makeProcessTrusted, [](const QVariantList&, Platform::Error*) {
        if (!Platform::Accessibility::enableAccessibility())
            Platform::log(QStringLiteral("The desktop's accessibility could not be switched on"));
        return std::optional<QVariant>(QVariant());
    });
    const auto query = [this](bool (VistrelCapHelperServer::*read)() const) -> Handler {
        return [this, read](const QVariantList&, Platform::Error*) {
            return std::optional<QVariant>((this->*read)());
        };
    };
    const auto command = [this](void (VistrelCapHelperServer::*act)()) -> Handler {
        return [this, act](const QVariantList&, Platform::Error*) {
            (this->*act)();
            return std::optional<QVariant>(QVariant());
        };
    };
    server.addOperation(Ops::isRecording, query(&VistrelCapHelperServer::isRecording));
    server.addOperation(Ops::isVideoRecordingActive,
                        query(&VistrelCapHelperServer::isVideoRecordingActive));
    server.addOperation(Ops::isCapturing, query(&VistrelCapHelperServer::isCapturing));
    server.addOperation(Ops::stopRecording, command(&VistrelCapHelperServer::stopRecording));
    server.addOperation(Ops::pauseResumeRecording,
                        command(&VistrelCapHelperServer::pauseResumeRecording));
    server.addOperation(Ops::cancelRecording, command(&VistrelCapHelperServer::cancelRecording));
    server.addOperation(Ops::startRecording, command(&VistrelCapHelperServer::startRecording));
    server.addOperation(Ops::toggleRecorderHUD,
                        command(&VistrelCapHelperServer::toggleRecorderHUD));
    // The call returns at once; the window opens on the next turn of the loop (unless the
    // helper is quitting by then: its handler goes first).
    server.addOperation(Ops::showVistrelConnectInfo, [this](const QVariantList&, Platform::Error*) {
        QTimer::singleShot(0, m_workspaceMonitor, [this] {
            if (m_vistrelConnectInfo)
                m_vistrelConnectInfo();
        });
        return std::optional<QVariant>(QVariant());
    });
    server.addOperation(Ops::showHowToCaptureOnboarding,
                        [this](const QVariantList&, Platform::Error*) {
                            showHowToCaptureOnboarding();
                            return std::optional<QVariant>(QVariant());
                        });
    // Only the editor reaches this (the server checks its caller): the redirects of a share's
    // sign-in that the desktop handed it.
    server.addOperation(
        Ops::handleURLEvent, [this](const QVariantList& arguments, Platform::Error*) {
            if (m_signIn)
                m_signIn->handleURLEvent(QUrl(arguments.value(0).toString(), QUrl::StrictMode));
            return std::optional<QVariant>(QVariant());
        });
    server.addOperation(Ops::executeApplescript, answer(QVariant()));
    server.addOperation(Ops::executeApplescriptWithError, answer(QVariant()));
}

bool VistrelCapHelperServer::startServer() {
    m_captureConnection = std::make_unique<Platform::RemoteObjectServer>(
        QString::fromLatin1(VistrelProcesses::kCaptureHelperProtocol));
    // Only the editor of this bundle may call.
    m_captureConnection->setAllowedCallerExecutable(
        VistrelProcesses::executable(VistrelProcesses::kEditor));
    addOperations();
    Platform::Error error;
    if (!m_captureConnection->registerName(QString::fromLatin1(VistrelProcesses::kCaptureServer),
                                           &error)) {
        Platform::log(QStringLiteral("The capture server could not register: %@"), error.message);
        m_captureConnection.reset();
        terminate();
        return false;
    }
    // The command line is this program run again by a desktop shortcut; nobody else asks.
    m_commandConnection = std::make_unique<Platform::RemoteObjectServer>(
        QString::fromLatin1(CaptureCommandOperations::kProtocol));
    m_commandConnection->setAllowedCallerExecutable(
        VistrelProcesses::executable(VistrelProcesses::kCaptureHelper));
    m_commandConnection->addOperation(
        CaptureCommandOperations::startCaptureOfKind,
        [this](const QVariantList& arguments, Platform::Error* failure) -> std::optional<QVariant> {
            const QString name = arguments.value(0).toString();
            const std::optional<CaptureCommands::Kind> kind = CaptureCommands::kindNamed(name);
            if (!kind) {
                Platform::fail(
                    failure,
                    Platform::IpcError::make(
                        Platform::IpcError::OperationFailed,
                        QStringLiteral("Unknown capture kind \u201c%1\u201d.").arg(name.left(64))));
                return std::nullopt;
            }
            // Answered at once: the capture's start waits on the editor, which the command
            // line must not.
            QTimer::singleShot(0, m_workspaceMonitor, [this, kind = *kind] {
                if (!m_terminating)
                    runCaptureCommand(kind);
            });
            return QVariant();
        });
    if (!m_commandConnection->registerName(
            QString::fromLatin1(VistrelProcesses::kCaptureCommandServer), &error)) {
        // Keys and the capture window still work; only the desktop's shortcuts do not.
        Platform::log(QStringLiteral("The capture command server could not register: %@"),
                      error.message);
        m_commandConnection.reset();
    }
    return true;
}

// --- the link to the editor ---------------------------------------------------------------------

void VistrelCapHelperServer::connectToVistrelSilently(bool silent) {
    if (!m_workspaceMonitor || !m_workspaceMonitor->isVistrelRunning()) {
        killVistrelConnection();
        return;
    }
    if (m_responseServer && m_responseServer->isValid())
        return;
    Platform::Error error;
    auto proxy = Platform::RemoteObjectProxy::connect(
        QString::fromLatin1(VistrelProcesses::kResponseServer),
        QString::fromLatin1(VistrelProcesses::kResponseProtocol), &error);
    if (proxy && !VistrelProcesses::isPeerSender(proxy->uniqueName(), VistrelProcesses::kEditor)) {
        Platform::log(QStringLiteral("The response server is not this bundle's editor"));
        proxy.reset();
        error = Platform::IpcError::make(Platform::IpcError::AccessDenied,
                                         QStringLiteral("Not the editor."));
    }
    m_responseServer = proxy;
    if (proxy)
        return;
    Platform::log(QStringLiteral("Could not reach the editor: %@"), error.message);
    if (!silent) {
        Platform::Alert alert;
        alert.messageText = QStringLiteral("Unable to Open Vistrel Editor");
        alert.informativeText = QStringLiteral(
            "To fix this issue, quit Vistrel and open Vistrel again from the applications menu.");
        alert.runModal();
    }
}

void VistrelCapHelperServer::killVistrelConnection() {
    m_responseServer.reset();
}

bool VistrelCapHelperServer::isConnectedToEditor() const {
    return m_responseServer && m_responseServer->isValid();
}

bool VistrelCapHelperServer::callEditor(const Platform::RemoteOperation& operation,
                                        const QVariantList& arguments) {
    if (!m_responseServer)
        return false;
    Platform::Error error;
    if (!m_responseServer->call(operation.selector, arguments, &error)) {
        Platform::log(QStringLiteral("The editor did not take %@: %@"), operation.selector,
                      error.message);
        if (error.code != Platform::IpcError::OperationFailed || !m_responseServer->isValid())
            killVistrelConnection();
        return false;
    }
    return true;
}

void VistrelCapHelperServer::tellEditorToQuit() {
    connectToVistrelSilently(true);
    callEditor(EditorResponseOperations::helperWillQuit);
    if (m_responseServer)
        m_responseServer->send(EditorResponseOperations::quitVistrel.selector, {});
}

void VistrelCapHelperServer::tellEditorToReconnect() {
    m_terminatedByNotification = false;
    connectToVistrelSilently(true);
    callEditor(EditorResponseOperations::connectToCaptureHelper);
}

void VistrelCapHelperServer::showCapturePreferences() {
    if (m_workspaceMonitor && m_workspaceMonitor->isVistrelRunning()) {
        connectToVistrelSilently(false);
        callEditor(EditorResponseOperations::showCapturePreferences);
    } else {
        WorkspaceMonitor::launchVistrelAndShowCapturePreferences();
    }
}

void VistrelCapHelperServer::updateThemeSettings() {
    KRKThemeManager::sharedInstance().setThemeKey(Platform::SystemAppearance::shared().isDark()
                                                      ? QStringLiteral("Dark")
                                                      : QStringLiteral("Light"));
}

void VistrelCapHelperServer::themeModeChanged() {
    // The tabs and windows recolour when the theme manager says its theme changed.
    updateThemeSettings();
}

void VistrelCapHelperServer::showSharingPreferences(const QString& profile) {
    if (m_workspaceMonitor && m_workspaceMonitor->isVistrelRunning()) {
        connectToVistrelSilently(false);
        callEditor(EditorResponseOperations::showSharingPreferences, {profile});
    } else {
        WorkspaceMonitor::launchVistrelAndShowSharingPreferences(profile);
    }
}

void VistrelCapHelperServer::checkForUpdates() {
    if (m_workspaceMonitor && m_workspaceMonitor->isVistrelRunning()) {
        connectToVistrelSilently(false);
        callEditor(EditorResponseOperations::checkForUpdates);
    } else {
        WorkspaceMonitor::launchVistrelAndCheckForUpdates();
    }
}

void VistrelCapHelperServer::showEditor() {
    WorkspaceMonitor::launchVistrelAndShowEditor();
}

// --- the script executor ------------------------------------------------------------------------

void VistrelCapHelperServer::launchScriptExecutor() {
    if (m_scriptExecutorTask && m_scriptExecutorTask->state() != QProcess::NotRunning)
        return;
    // Our child, so that it can tell us from any other caller and ends with us.
    auto task = std::make_unique<QProcess>();
    task->setProgram(VistrelProcesses::executable(VistrelProcesses::kScriptExecutor));
    task->setArguments({});
    // Its lines would read as the helper's own.
    task->setStandardOutputFile(QProcess::nullDevice());
    task->setStandardErrorFile(QProcess::nullDevice());
    QProcess* started = task.get();
    QObject::connect(
        started, &QProcess::finished, started, [this, started](int, QProcess::ExitStatus) {
            if (m_scriptExecutorTask.get() != started)
                return;
            Platform::log(QStringLiteral("The script executor ended; its link is dropped"));
            m_scriptExecutor.reset();
            // Not deleted inside its own signal.
            m_scriptExecutorTask.release()->deleteLater();
        });
    task->start();
    if (!task->waitForStarted(2000)) {
        Platform::log(QStringLiteral("The script executor could not be started"));
        return;
    }
    m_scriptExecutorTask = std::move(task);
    QTimer::singleShot(1000, m_workspaceMonitor, [this] { connectToScriptExecutor(); });
}

bool VistrelCapHelperServer::connectToScriptExecutor() {
    if (m_scriptExecutor && m_scriptExecutor->isValid())
        return true;
    if (!m_scriptExecutorTask)
        return false;
    Platform::Error error;
    Platform::RemoteObjectProxy::Options options;
    // A script call never holds the helper for long.
    options.timeout = std::chrono::seconds(2);
    options.expectedProcessId = m_scriptExecutorTask->processId();
    auto proxy = Platform::RemoteObjectProxy::connect(
        QString::fromLatin1(Platform::ServerNames::kScriptExecutor),
        QStringLiteral("AppleScriptExecutionerProtocol"), options, &error);
    if (proxy &&
        !VistrelProcesses::isPeerSender(proxy->uniqueName(), VistrelProcesses::kScriptExecutor))
        proxy.reset();
    m_scriptExecutor = proxy;
    return proxy != nullptr;
}

void VistrelCapHelperServer::killScriptExecutorConnection() {
    m_scriptExecutor.reset();
    if (m_scriptExecutorTask) {
        QProcess* task = m_scriptExecutorTask.get();
        QObject::disconnect(task, nullptr, nullptr, nullptr);
        task->terminate(); // our own child, by its id
        if (!task->waitForFinished(2000))
            task->kill();
        task->waitForFinished(1000);
        m_scriptExecutorTask.reset();
    }
}

void VistrelCapHelperServer::forceKillHelperApps() {
    LeftOverProcesses::end({VistrelProcesses::kRecorder, VistrelProcesses::kScriptExecutor},
                           std::chrono::milliseconds(200));
}

// --- the executor's delegate --------------------------------------------------------------------

void VistrelCapHelperServer::setUpExecutor() {
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    CaptureProfileExecutor::Services services = executor.services();
    m_notifications = std::make_unique<Platform::UserNotifications>(
        QString::fromLatin1(Constants::VistrelBundleName));
    services.notify = [this](const QString& title, const QString& text) {
        Platform::UserNotifications::Notification notification;
        notification.title = title;
        notification.body = text;
        notification.actions = {{QString::fromLatin1(Platform::UserNotifications::kDefaultAction),
                                 QStringLiteral("Show")}};
        m_notifications->deliver(notification, [this](const QString&) { showEditor(); });
    };
    executor.setServices(std::move(services));
    executor.setDelegate(this);
    executor.turnOnFileWatcher();
    // A preset's capture counts its type where the helper's other usage counts go.
    CaptureProfile::setUsageCounter([](const QString& key, const QString& category) {
        DataCollector::sharedDataCollector().incrementKey(key, category);
    });
    if (Platform::Display::DisplayServer::detect() != Platform::Display::DisplayServer::Kind::X11)
        return;
    // Window pictures need the windows redirected before they are taken.
    if (const auto windows = Platform::Display::WindowServer::current())
        if (auto* x = dynamic_cast<Platform::Display::XWindowServer*>(windows.get()))
            x->startRedirection();
}

void VistrelCapHelperServer::captureWillStartForProfile(const CaptureProfile&) {
    m_captureMemory.captureStarted();
    // A capture finds the executor linked, or it is started again for the next.
    if (!m_scriptExecutor || !m_scriptExecutor->isValid())
        launchScriptExecutor();
    registerInCaptureHotkeys();
    if (m_workspaceMonitor && m_workspaceMonitor->isVistrelRunning())
        connectToVistrelSilently(false);
}

void VistrelCapHelperServer::captureStartedForProfile(const CaptureProfile& profile) {
    if (m_captureCourse)
        m_captureCourse(true);
    // The call returns once the editor has answered, its windows hidden when it hides them.
    callEditor(EditorResponseOperations::willStartCaptureForType, {profile.captureType});
}

void VistrelCapHelperServer::webPageCaptureWillStart(const CaptureProfile& profile) {
    if (m_workspaceMonitor && m_workspaceMonitor->isVistrelRunning())
        connectToVistrelSilently(false);
    callEditor(EditorResponseOperations::willStartCaptureForType, {profile.captureType});
}

void VistrelCapHelperServer::videoRecordingStarted() {
    // Once per recording: a resume is not a new start for the editor.
    if (m_toldRecordingStart)
        return;
    m_toldRecordingStart = true;
    // The recorder grabs the screen itself: the heap the selection's pictures left and the
    // grabber's spare segment go back while the recording runs, not only after it.
    m_captureMemory.captureEnded();
    if (m_recordingCourse)
        m_recordingCourse(true);
    callEditor(EditorResponseOperations::didStartCaptureForType, {qint32(CaptureProfile::Video)});
}

bool VistrelCapHelperServer::isRecording() const {
    const VideoRecordingController* recording =
        CaptureProfileExecutor::sharedExecutor().recording();
    return recording && recording->isVideoRecordingActive() && !recording->isPaused();
}

bool VistrelCapHelperServer::isVideoRecordingActive() const {
    return CaptureProfileExecutor::sharedExecutor().isVideoRecordingActive();
}

bool VistrelCapHelperServer::isCapturing() const {
    return isVideoRecordingActive() || CaptureProfileExecutor::sharedExecutor().isCountingDown();
}

void VistrelCapHelperServer::startRecording() {
    // Record is pressed in the video selection panel of the running capture.
    const CaptureController* controller =
        CaptureProfileExecutor::sharedExecutor().captureController();
    auto* panel = controller
                      ? dynamic_cast<VideoSelectionPanel*>(controller->options()->postController)
                      : nullptr;
    if (!panel || isVideoRecordingActive()) {
        Platform::log(QStringLiteral("startRecording: no video selection panel is open"));
        return;
    }
    panel->pressedRecord();
}

void VistrelCapHelperServer::stopRecording() {
    if (VideoRecordingController* recording = CaptureProfileExecutor::sharedExecutor().recording())
        recording->stopRecording();
}

void VistrelCapHelperServer::pauseResumeRecording() {
    VideoRecordingController* recording = CaptureProfileExecutor::sharedExecutor().recording();
    if (!recording)
        return;
    if (isRecording())
        recording->pauseRecording();
    else
        recording->resumeRecording();
}

void VistrelCapHelperServer::cancelRecording() {
    if (VideoRecordingController* recording = CaptureProfileExecutor::sharedExecutor().recording())
        recording->cancelRecording();
}

void VistrelCapHelperServer::toggleRecorderHUD() {
    if (VideoRecordingController* recording = CaptureProfileExecutor::sharedExecutor().recording())
        recording->toggleRecorderHUD();
}

void VistrelCapHelperServer::cleanUp() {
    if (m_toldRecordingStart && m_recordingCourse)
        m_recordingCourse(false);
    m_toldRecordingStart = false;
    if (m_captureCourse)
        m_captureCourse(false);
    m_captureMemory.captureEnded();
    unregisterInCaptureHotkeys();
    killVistrelConnection();
    // The capture a command line started this helper for has ended: the quit rule looks again
    // once the executor has finished, rather than at some later event.
    if (m_heldForLaunchCommand)
        QTimer::singleShot(0, m_workspaceMonitor, [this] { performEventTask(); });
}

void VistrelCapHelperServer::captureCancelled() {
    Platform::log(QStringLiteral("Capture cancelled"));
    unregisterInCaptureHotkeys();
    callEditor(EditorResponseOperations::captureCanceled);
}

void VistrelCapHelperServer::captureFinishedShouldEdit(bool edit) {
    if (m_workspaceMonitor && m_workspaceMonitor->isVistrelRunning())
        connectToVistrelSilently(false);
    // The capture is in the pending folder already: a running editor told "edit" takes it
    // from there at once.
    m_editorTakesCapture =
        callEditor(EditorResponseOperations::captureFinishedShouldEdit, {edit}) && edit;
}

void VistrelCapHelperServer::openCaptureWithEditor(const QString& path) {
    // The desktop opener only when no editor heard of the capture: a new start would hand the
    // file to the running one anyway, a process start and a second bus trip later.
    if (std::exchange(m_editorTakesCapture, false))
        return;
    Platform::Error error;
    // A running editor takes the file from the new start, which hands it over and ends.
    if (!WorkspaceMonitor::openFileWithVistrel(path, &error))
        Platform::log(
            QStringLiteral(
                "NSWorkspace failed to openFile:%@ \nwithApplication:%@ \nandDeactivate:%d"),
            path, WorkspaceMonitor::urlForMyVistrel(), 1);
}

void VistrelCapHelperServer::displayRegionSelectionTutorial(
    std::function<void(bool startSelection)> then) {
    if (!m_tutorialMaker)
        return then(true);
    m_tutorialWindowController = m_tutorialMaker(
        {QCoreApplication::translate("VistrelCapHelperServer", "How to Capture an Area"),
         QCoreApplication::translate("VistrelCapHelperServer", "Let Me Try!"),
         {},
         QStringLiteral("SelectionHelp")});
    // The handler runs inside the tutorial's own close: what follows waits for its windows
    // to be gone from the screens.
    m_tutorialWindowController->setCloseTutorialWindowHandler(
        [then](bool finish, bool, bool error) {
            Platform::Clock::system().after(std::chrono::milliseconds(100), [then, finish, error] {
                if (finish && !error)
                    Platform::UserDefaults::standardUserDefaults().setBool(
                        false, QStringLiteral("showRegionSelectionTutorial"));
                then(finish);
            });
        });
    m_tutorialWindowController->showTutorialWindow();
}

void VistrelCapHelperServer::displayPanoramicScrollingTutorialWithCompletion(
    std::function<void()> completion, std::function<void()> cancel) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    if (!shared.boolForKey(QLatin1String(keySharedPref_AutoShowOnboarding)) || !m_tutorialMaker)
        return completion();
    m_tutorialWindowController = m_tutorialMaker(
        {QCoreApplication::translate("VistrelCapHelperServer", "How to do a Panoramic Capture"),
         QCoreApplication::translate("VistrelCapHelperServer", "Got it!"),
         QCoreApplication::translate("VistrelCapHelperServer", "Learn More"),
         QStringLiteral("PanoramicCaptureAnimationMac")});
    m_tutorialWindowController->setCloseTutorialWindowHandler(
        [completion, cancel](bool finish, bool scrolling, bool error) {
            Platform::Clock::system().after(std::chrono::milliseconds(100), [=] {
                if (scrolling) {
                    HelpLauncher::shared().launchHelpWithRedirect(
                        QStringLiteral("ONBOARDING_PANORAMIC"));
                    return cancel();
                }
                if (!finish)
                    return cancel();
                if (!error) {
                    auto& store = VistrelSharedUserDefaults::standardUserDefaults();
                    store.setBool(true, QLatin1String(Constants::kUserHasUsedPanoramic));
                    store.setBool(
                        true,
                        QLatin1String(OnboardingConstants::onboardingTookScrollingPanoCapturePref));
                }
                completion();
            });
        });
    m_tutorialWindowController->showTutorialWindow();
}

void VistrelCapHelperServer::showHowToCaptureOnboarding() {
    Platform::log(QStringLiteral("The editor asks how to capture"));
    // Called from the editor's call: the panel opens once that call has been answered.
    if (m_howToCaptureOnboarding)
        Platform::Clock::system().after(std::chrono::milliseconds(10),
                                        [handler = m_howToCaptureOnboarding] { handler(); });
}
