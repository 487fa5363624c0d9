/*
 * Runs the editor from its first moment to its exit. The launch builds the documents, window,
 * preferences, helper link and update client in dependency order and wires them together with
 * callbacks that look their targets up when called. Files and addresses are accepted only once a
 * flag near the end of the launch is set. Quit requests, whether from a signal, the helper or the
 * person, pass the same test for edits that could not be written, and a decided quit skips the
 * remaining questions. The final step saves state and then stops the helper.
 */
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"
#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"

#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"
#include "QuorbitEditor/Stamps/StampImporter.h"
#include "QuorbitEditor/ToolProperties/MoveToolPropertyViewController.h"
#include "QuorbitEditor/Video/VideoConverter.h"
#include "QuorbitEditor/Video/VideoRegistration.h"

#include "Common/Sharing/AuthenticationFlow.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Devices/DeferredMediaDeviceSource.h"
#include "Common/VistrelCommon/Diagnostics/AnalyticsClient.h"
#include "Common/VistrelCommon/Diagnostics/CrashReports.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Events/EventTaskManager.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/FeatureSwitchLoader.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/TerminationSignal.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/UserNotifications.h"
#include "QuorbitEditor/AboutBox/AboutBoxController.h"
#include "QuorbitEditor/AboutBox/SmallPrompts.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"
#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/App/EditorCloudAccount.h"
#include "QuorbitEditor/App/EditorPreferences.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowContext.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"
#include "QuorbitEditor/App/VistrelFontManager.h"
#include "QuorbitEditor/App/VistrelThemeManager.h"
#include "QuorbitEditor/Debugging/VistrelDebugController.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/AutosavedEditsOffer.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/FlatPictureForFills.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/RawFileToVistProjImporter.h"
#include "QuorbitEditor/EditorCanvas/CanvasInAppTriggers.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolThemeHookup.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "QuorbitEditor/Import/PendingCapturesConverter.h"
#include "QuorbitEditor/Onboarding/FirstUseTutorials.h"
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"
#include "QuorbitEditor/Preferences/PermissionsWindowController.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"
#include "QuorbitEditor/Shell/EditorURLRouter.h"
#include "QuorbitEditor/Shell/GroupContainersUpgrader.h"
#include "QuorbitEditor/Shell/LaunchServicesHelper.h"
#include "QuorbitEditor/Shell/PaidUpgradeManager.h"
#include "QuorbitEditor/Shell/PreferencesUpgrader.h"
#include "QuorbitEditor/Shell/UpdateClient.h"
#include "QuorbitEditor/Shell/VistrelPermissions.h"
#include "QuorbitEditor/Themes/GalleryStyleManager.h"
#include "QuorbitEditor/Themes/ThemeImportWindowController.h"
#include "QuorbitEditor/Themes/ToolThemeExporter.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"
#include "QuorbitEditor/Tray/TrayManager.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Called first in launch(), because a later step there reads vistrelCachesFolder back and creates
// that folder.
void registerEditorDefaults() {
    // With a cache home of /home/u/.cache this gives a Videos folder three levels below it. The
    // folder is not created here; launch() does that after the preferences have been upgraded.
    const QString caches =
        Platform::Paths::cacheHome() + QStringLiteral("/Korvane/Vistrel 2019/Videos");
    Platform::UserDefaults::standardUserDefaults().registerDefaults({
        {QStringLiteral("alwaysUseLastSizeForNew"), false},
        {QStringLiteral("lastUsedNewWidth"), 500},
        {QStringLiteral("lastUsedNewHeight"), 440},
        {QStringLiteral("pasteDragFileType"), QStringLiteral("public.png")},
        {QStringLiteral("editorThemeMode402"), 0},
        {QStringLiteral("automaticallyExpandCanvas"), true},
        {QStringLiteral("showFloaty"), true},
        {QStringLiteral("Google_Drive_Account_List"), QVariantList()},
        {QStringLiteral("vistrelCachesFolder"), caches},
    });
}

// The update feed of the live environment, and the sign-in clients' configuration values
// (kept in the editor's preferences, not in the program).
const QUrl kLiveUpdateFeedURL(QStringLiteral(
    "https://www.korvane.com/redirect.asp?target=vistrelmacappcast&product=vistrelmac&ver=2019.1.8"
    "&lang=enu&os=mac"));
const QString kDropboxAppKeyKey = QStringLiteral("dropboxAppKey");
const QString kGoogleRedirectSchemeKey = QStringLiteral("googleDriveRedirectScheme");

// Read in setUpShellPolicies() to recognise a first launch and written in willTerminate(). The
// flag therefore stays unset for the whole first run, and a run that ends before that write leaves
// the next one counting as a first launch too.
const QString kHasLaunchedPreviouslyKey = QStringLiteral("hasLaunchedVistrelPreviously");

} // namespace

// Each argument is one string holding the flag and its values, separated by spaces: "-launchWindow
// Editor" splits into two parts and selects the editor. The first argument that names a known
// window wins and later ones are not read. An unknown window name is logged and the search goes
// on; with no match the default request is returned.
EditorAppDelegate::LaunchRequest
EditorAppDelegate::parseLaunchWindow(const QStringList& arguments) {
    LaunchRequest request;
    for (const QString& argument : arguments) {
        const QStringList parts = argument.split(QLatin1Char(' '));
        // split() gives at least one part even for an empty argument, so at(0) exists on both
        // lines. The flag on its own has one part and is logged, while an unrelated argument is
        // skipped silently.
        if (parts.size() < 2 || parts.at(0) != QLatin1String("-launchWindow")) {
            if (parts.at(0) == QLatin1String("-launchWindow"))
                Platform::log("Ignored the launch argument \"%@\": no window named", argument);
            continue;
        }
        const QString& value = parts.at(1);
        const auto ignored = [&argument] {
            Platform::log("Ignored the launch argument \"%@\"", argument);
        };
        if (value == QLatin1String("Editor"))
            request.window = LaunchWindow::Editor;
        else if (value == QLatin1String("CapturePreferences"))
            request.window = LaunchWindow::CapturePreferences;
        else if (value == QLatin1String("SharingPreferences")) {
            // A profile needs a third part: "-launchWindow SharingPreferences" has two and leaves
            // the profile empty. The literal text "(null)" in that place counts as no profile as
            // well.
            request.window = LaunchWindow::SharingPreferences;
            request.profile = parts.size() > 2 && parts.at(2) != QLatin1String("(null)")
                                  ? parts.at(2)
                                  : QString();
        } else if (value == QLatin1String("CheckForUpdates"))
            request.window = LaunchWindow::CheckForUpdates;
        else {
            ignored();
            continue;
        }
        return request;
    }
    return request;
}

bool EditorAppDelegate::isAddressArgument(const QString& argument) {
    const QUrl url(argument, QUrl::StrictMode);
    // A one-letter scheme would be a drive, not an address; a file named like an address
    // is still the file.
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile() &&
           !QFileInfo::exists(argument);
}

// Starts at index 1, since the first argument is the program itself. Empty arguments and those
// beginning with "-" are dropped, which also removes the "-launchWindow ..." string. Addresses
// pass through unchanged and plain names become absolute: "a.png" started in /home/u becomes
// "/home/u/a.png". The result goes to openFiles(), which separates addresses from files again.
QStringList EditorAppDelegate::filesFromArguments(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            // The desktop hands files over as "file:" URLs; a file on another host is no file
            // of this machine.
            const QUrl file(argument);
            const QString host = file.host();
            if (file.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost")))
                files.append(QFileInfo(file.toLocalFile()).absoluteFilePath());
            continue;
        }
        if (isAddressArgument(argument))
            files.append(argument);
        else
            files.append(QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

EditorAppDelegate::EditorAppDelegate() = default;

namespace {

// The tool themes: the current theme gives the tools their first styles and the colour wells
// their theme colours; after it changes the tools take their defaults again.
void setUpToolThemes() {
    ToolThemeManager& themes = ToolThemeManager::shared();
    ToolThemeHookup::install();
    themes.setAnnouncer([](const QString& message) {
        // Static, so the sender is made at the first message and reused by later ones, long after
        // setUpToolThemes() has returned.
        static Platform::UserNotifications notifications(
            QLatin1String(Constants::VistrelBundleName));
        notifications.deliver(
            Platform::UserNotifications::Notification{QString(), message, {}, {}, -1});
    });
    ThemeImportWindowController::install();
    // A theme save handed to the writer is on disk before the editor ends.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        // current() may be null at the end of the program, in which case there is no save to wait
        // for.
        if (auto* manager = ToolThemeManager::current())
            manager->waitUntilSaved();
    });
}

// Set once the quit is decided (a signal, the helper's request, an answered question): the
// window's close that the application's quit brings asks nothing more.
bool s_terminationDecided = false;
// The launched editor, whose unwritten edits may hold a quit back.
EditorAppDelegate* s_launchedDelegate = nullptr;
} // namespace

// Handed out as a plain callback to the presence, the termination signal, the helper link and the
// helper launcher. The quit itself is queued on the application object, so it runs from the event
// loop after the caller has returned. The decision is recorded before that, so the window's quit
// handler skips its questions. Until launch() has set s_launchedDelegate, the quit goes ahead
// without looking at edits.
void EditorAppDelegate::requestTerminate() {
    s_terminationDecided = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // With the window hidden, the application's quit asks no window first.
            if (s_launchedDelegate && s_launchedDelegate->unwrittenEditsHoldTheQuit())
                return;
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

// Tries to write every unsaved document and returns true when the quit has to wait. It is asked
// from requestTerminate(), from the window's quit gate and from its quit handler, so a single quit
// can pass through here more than once. Edits already given up are remembered by document and
// change generation, which lets the repeated calls through without a second alert.
bool EditorAppDelegate::unwrittenEditsHoldTheQuit() {
    if (!m_documents)
        return false;
    auto unwritten = m_documents->writeUnsavedDocumentsBeforeQuit();
    // Quit Anyway gave up these very edits; an edit made since is asked about again.
    const auto accepted = [this](const EditorDocumentController::UnwrittenDocument& each) {
        // The map is keyed by the raw pointer, and a new document could be given the address of
        // one that is gone, so the stored weak pointer must still lead to this very document. The
        // generation must match too: edits accepted at generation 12 are asked about again once a
        // further change makes it 13.
        const auto found = m_unwrittenEditsAccepted.constFind(each.document.get());
        return found != m_unwrittenEditsAccepted.constEnd() &&
               found->first.lock() == each.document &&
               found->second == each.document->changeGeneration();
    };
    // An empty list also ends here, since all_of is true when there is nothing to test: with
    // everything written, the quit goes on.
    if (std::all_of(unwritten.cbegin(), unwritten.cend(), accepted))
        return false;
    for (auto& each : unwritten)
        each.error = m_documents->willPresentError(each.error);
    Platform::log(QStringLiteral("The quit is held: %@ unsaved documents could not be written"),
                  QString::number(unwritten.size()));
    // Whoever asked, the program stays: a later quit asks again as the person's own would.
    m_heldQuitWasDecided = m_heldQuitWasDecided || s_terminationDecided;
    // Cleared because this quit is now off; left set, the next ordinary quit would skip the
    // questions in applicationShouldTerminate(). The line above keeps the fact for the alert's
    // answer, and joins it with "or" so that an ordinary quit arriving while the alert shows does
    // not erase an earlier decided one.
    s_terminationDecided = false;
    // Without a window there is nothing to carry the alert, so the quit is simply held. With the
    // alert already showing, a further request brings the window forward instead of stacking a
    // second alert.
    if (!m_window || m_unwrittenEditsAlertShowing) {
        if (m_window)
            m_window->activateEditorWindow();
        return true;
    }
    // The window is brought up and turned to the first document that failed before the alert is
    // attached, so the person sees what the message is about.
    m_window->displayEditorIfHiddenDuringLaunch();
    m_window->showDocument(unwritten.first().document);
    m_window->activateEditorWindow();
    m_unwrittenEditsAlertShowing = true;
    // Records the generations as they are when the alert appears. A change made while it is open
    // gets a newer generation and is not covered by the answer. Weak pointers keep the waiting
    // alert from holding a closed document alive.
    QList<std::pair<std::weak_ptr<MediaDocument>, quint64>> shown;
    for (const auto& each : unwritten)
        shown.append({each.document, each.document->changeGeneration()});
    m_window->showAlert(unwrittenEditsAlert(unwritten), [this, shown](int response) {
        m_unwrittenEditsAlertShowing = false;
        // Taken and cleared whatever the answer is, so that cancelling does not mark some later
        // quit as already decided.
        const bool decided = std::exchange(m_heldQuitWasDecided, false);
        // The second button is Quit Anyway, as unwrittenEditsAlert() orders them. Every other
        // response keeps the editor open.
        if (response != Platform::Alert::kSecondButtonReturn) {
            Platform::log(QStringLiteral("The editor stays open with the edits not written"));
            return;
        }
        Platform::log(QStringLiteral("Quitting without the edits that could not be written"));
        for (const auto& [document, generation] : shown)
            if (const auto alive = document.lock())
                m_unwrittenEditsAccepted.insert(alive.get(), {document, generation});
        // The quit resumes the way it was asked for. A decided one goes back through
        // requestTerminate() and skips the questions about shares and the helper, while the
        // person's own goes through the window and is asked them. Both meet
        // unwrittenEditsHoldTheQuit() again, which now finds these edits accepted unless they have
        // changed since.
        if (decided)
            requestTerminate();
        else
            m_window->requestQuit();
    });
    return true;
}

// One failed document shows its own error message as the title; three show "3 documents could not
// be saved." The recovery suggestion comes from the first document in either case and is placed
// before the general advice. The order of the buttons is a contract with the caller, which reads
// the second one as the choice to lose the edits.
Platform::Alert EditorAppDelegate::unwrittenEditsAlert(
    const QList<EditorDocumentController::UnwrittenDocument>& unwritten) {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    const Platform::Error first = unwritten.isEmpty() ? Platform::Error{} : unwritten.first().error;
    alert.messageText =
        unwritten.size() == 1
            ? first.message
            : Platform::format(QCoreApplication::translate("EditorAppDelegate",
                                                           "%@ documents could not be saved."),
                               QString::number(unwritten.size()));
    const QString stays = QCoreApplication::translate(
        "EditorAppDelegate", "Vistrel stays open so that your changes are not lost. Quit again "
                             "once they can be saved, or quit anyway and lose them.");
    alert.informativeText = first.recoverySuggestion.isEmpty()
                                ? stays
                                : first.recoverySuggestion + QStringLiteral("\n\n") + stays;
    // Return and Escape keep the changes; losing them takes a deliberate choice.
    alert.buttons = QStringList{QCoreApplication::translate("EditorAppDelegate", "Cancel"),
                                QCoreApplication::translate("EditorAppDelegate", "Quit Anyway")};
    return alert;
}

// Undoes what launch() installed globally. Where a slot is compared first, it is cleared only
// while it still holds this editor's object, so one installed later by someone else stays.
// launch() can return early, so members may still be null here. The global slots are emptied in
// the body because the objects they point to are destroyed with the members afterwards.
EditorAppDelegate::~EditorAppDelegate() {
    if (s_launchedDelegate == this)
        s_launchedDelegate = nullptr;
    if (m_previousDevices)
        DeviceSource::install(std::move(m_previousDevices));
    if (m_editorContext && &EditorContext::current() == m_editorContext.get())
        EditorContext::install(nullptr);
    if (EditorPreferences::shared() == m_preferences.get())
        EditorPreferences::install(nullptr);
    PaidUpgradeManager::install(nullptr);
    if (FeedUpdateClient::sharedUpdater() == m_updater.get())
        FeedUpdateClient::install(nullptr);
    if (LoggingAssertionHandler::currentHandler() == &m_assertionHandler)
        LoggingAssertionHandler::installOnCurrentThread(nullptr);
    if (m_helperLauncher)
        EventTaskManager::sharedEventTaskManager().removeTask(m_helperLauncher.get());
    if (VistrelFontManager::sharedFontManager() == m_fontManager.get())
        VistrelFontManager::install(nullptr);
    if (m_documents) {
        m_documents->setEditorWindow(nullptr);
        EditorDocumentController::install(nullptr);
    }
    // The title bar asks the account, which goes before the window.
    if (m_window)
        if (TitleBarAccessoryViewController* titleBar =
                m_window->editorViewController().toolbarManager().titleBarController())
            titleBar->uninstallTitlebarAccessoryViewController();
}

// Returns false when the editor must not run: the check for other running versions failed, old
// helpers could not be ended, the autosave directory is unusable, or the helper is incompatible.
// Other failures are logged and the launch continues. The order below matters, since many steps
// take pointers to objects made by earlier ones. An early return leaves s_launchedDelegate unset
// and file opening refused.
bool EditorAppDelegate::launch(const QStringList& arguments) {
    registerEditorDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    // The machine's microphones, cameras and sound server, asked only when something asks.
    m_previousDevices = DeviceSource::install(std::make_shared<DeferredMediaDeviceSource>());
    FeatureSwitchLoader::loadFeatureSwitches();
    // Owned before anything else: the helper started below quits when it sees no editor.
    Platform::Error presenceError;
    if (!m_presence.start(VistrelProcesses::kEditor, VistrelProcesses::kCaptureHelper,
                          QString::fromLatin1(VistrelProcesses::kVersion),
                          &EditorAppDelegate::requestTerminate, &presenceError))
        Platform::log("The editor's presence is not announced: %@", presenceError.message);
    Platform::TerminationSignal::install(&EditorAppDelegate::requestTerminate);
    // Files handed over while the launch is still going are refused, not queued.
    m_instance->serve([this](const QStringList& paths) {
        // While m_safeForOpenFileToRun is false, openFiles() beeps and logs each path instead of
        // opening it. The window may not exist at that stage either, which is why it is activated
        // only behind the same flag.
        openFiles(paths);
        if (m_safeForOpenFileToRun)
            m_window->activateEditorWindow();
    });
    // The link is needed before the launcher, window, documents, updater and URL router exist. The
    // callbacks that use them therefore capture this object and check the member when called, so a
    // call that comes too early does nothing, or reports the window as not visible.
    CaptureUIController::Delegate link;
    link.terminateEditor = &EditorAppDelegate::requestTerminate;
    link.stopCheckingForHelper = [this] {
        if (m_helperLauncher)
            m_helperLauncher->stopCheckingToSeeIfCapHelperIsRunning();
    };
    link.launchCaptureHelper = [this] {
        if (m_helperLauncher)
            m_helperLauncher->launchVistrelCaptureHelper();
    };
    link.isEditorWindowVisible = [this] { return m_window && m_window->isVisible(); };
    link.processPendingCaptures = [] { PendingCapturesConverter::processAnyPendingCaptures(); };
    link.openPendingCaptures = [this] { openPendingCaptures(); };
    link.checkForUpdates = [this] {
        if (m_updater)
            m_updater->checkForUpdates();
    };
    link.completeDropboxAuth = [this](const QString& url) {
        if (m_urlRouter)
            m_urlRouter->completeDropboxAuthWithURL(QUrl(url));
    };
    link.editorWindow = [this]() -> QWidget* { return m_window.get(); };
    link.openImageCapture = [this](const VistrelImageCapture& capture) {
        if (!m_documents)
            return;
        m_documents->openDocForImageCapture(capture, true);
        if (m_window)
            m_window->activateEditorWindow();
    };
    m_captureUI = std::make_unique<CaptureUIController>(std::move(link));
    // Stands ahead of the preference upgrades and the ending of running helpers, so an editor that
    // has to give way at this point has not touched either.
    if (!m_captureUI->setupForLaunch())
        return false;
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    QuorbitEditorCanvas::registerAll();
    EffectPasses::registerAll();
    // The outputs are ready before the first Share menu: the defaults on a first start.
    OutputManager::sharedOutputManager().setupOutputPlugins();
    // The Fill tool grows its region over a flat picture of the document.
    FlatPictureForFills::install();

    // A failure here is logged and the launch goes on, unlike the autosave directory below,
    // without which the editor does not start.
    const QString appSupport = Platform::Paths::dataHome() + QStringLiteral("/Korvane");
    if (!Platform::Paths::ensureDirectory(appSupport))
        Platform::log("Error creating ~/Application Support/Korvane");
    // The upgrades come before the steps that read stored settings, such as the question about
    // usage data, the caches folder and the theme. Moving one of those above this point would make
    // it read values that have not been carried over yet.
    PreferencesUpgrader::upgradeLegacyPreferences();
    GroupContainersUpgrader::upgrade();
    PreferencesUpgrader::migratePrefsToLatestMajorVersion();
    // Usage is counted only with the user's consent, asked once; the counts stay on this
    // machine.
    askToSendUsageData();
    // Crash reports stay on this machine, where the next launch's crash recovery reads them.
    CrashReports::setupCrashReporting(QLatin1String(Constants::VistrelBundleName));
    // Library and share-history changes the capture helper's lock kept from their files.
    LibraryMetadataHelper::applyKeptChanges();
    SharingManager::applyKeptHistoryChanges();

    // Helpers still running are ended first, so that the launch further down starts its own. If
    // that fails the person is told and the editor quits.
    if (!CaptureHelperLauncher::killHelperApps()) {
        CaptureHelperLauncher::showUnableToLaunch();
        return false;
    }
    Platform::Error error;
    if (!AutoSaveDirectoryHelper::validateAutoSaveDirectory(&error)) {
        QApplication::beep();
        Platform::log("validateAutoSaveDirectory failed with error:%@", error.message);
        // No editor window exists yet to carry a sheet, so the alert is modal and the launch waits
        // for its answer before giving up.
        Platform::Alert alert;
        alert.messageText = error.message;
        alert.informativeText = error.recoverySuggestion;
        alert.runModal();
        return false;
    }
    const QString caches = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QStringLiteral("vistrelCachesFolder"));
    // An empty setting names no folder and is passed over.
    if (!caches.isEmpty())
        Platform::Paths::ensureDirectory(caches);
    LaunchServicesHelper::registerAll();
    // Held by a shared pointer because the event task manager is given it as well at the end of
    // the launch. From this line on, the helper link's callbacks for starting the helper and for
    // ending the check on it have something to act on.
    m_helperLauncher =
        std::make_shared<CaptureHelperLauncher>(*m_captureUI, &EditorAppDelegate::requestTerminate);
    // An incompatible helper is the one outcome that stops the launch. After any other, the editor
    // starts without waiting for the helper, and the event task registered at the end can start it
    // again.
    if (m_helperLauncher->launchVistrelCaptureHelper() ==
        CaptureHelperLauncher::Outcome::Incompatible)
        return false;
    VistrelThemeManager::applyCurrentTheme();
    // Before the theme manager starts: a first run after an old version migrates what is left.
    GalleryStyleManager::upgradeStyles();
    setUpToolThemes();
    Onboarding::setIfUserIsNewOrExisting(Platform::UserDefaults::standardUserDefaults(),
                                         VistrelSharedUserDefaults::standardUserDefaults(),
                                         Platform::Clock::system());
    FirstUseTutorials::install(QString::fromLatin1(ToolController::kToolTypeChangedNotification));

    // Made before the importer, the tray and the window, each of which is lent to it or built on a
    // reference to it. This object keeps the ownership; the controller and the global slot get
    // plain pointers.
    m_documents = std::make_unique<EditorDocumentController>();
    EditorDocumentController::install(m_documents.get());
    m_documents->setUp();
    QuorbitVideo::registerAll(*m_documents);
    // A capture file handed over (by the helper or a start with it) converts every pending
    // capture, oldest first.
    m_documents->services().applicationOpenFile = [this](const QString& path) {
        // Theme and style files go to the themes; the import waits for the open to finish.
        if (ToolThemeImporter::isStylesFile(path)) {
            DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Import Styles Used"),
                                                              QStringLiteral("Editor"));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [path] { ToolThemeImporter::importStyles(path); },
                Qt::QueuedConnection);
            return true;
        }
        // Only the two capture extensions are taken here, compared with case, and every other path
        // is answered with false. The path itself is not passed on, since the conversion works
        // through whatever is waiting.
        const QString suffix = QFileInfo(path).suffix();
        if (suffix != QLatin1String(PendingCapturesConverter::kImageCaptureExtension) &&
            suffix != QLatin1String(PendingCapturesConverter::kVideoCaptureExtension))
            return false;
        openPendingCaptures();
        return true;
    };
    m_libraryImporter = std::make_unique<LibraryFileImporter>();
    m_documents->setLibrary(m_libraryImporter.get());
    m_tray = std::make_unique<TrayManager>(*m_documents);
    m_window = std::make_unique<EditorWindow>(*m_documents);
    // Closes the circle: the window is built from the controller, and the controller learns of the
    // window afterwards. The destructor takes this pointer back.
    m_documents->setEditorWindow(m_window.get());
    // A preset's effects reach a new capture's document before its window shows it.
    m_documents->services().setAppliedEffects =
        [this](const std::shared_ptr<ImageDocument>& document, const QVariantList& effects,
               const std::shared_ptr<CaptureMetadata>& metadata) {
            if (m_window && document)
                m_window->editorViewController().imageEditor().applyEffectsToNewDocument(
                    document, effects, metadata);
        };
    // Grab Text and Edit Text of every canvas act in this window.
    ImageControllerOCR::install(
        {[window = m_window.get()](const Platform::Alert& alert, std::function<void(int)> done) {
             // Captures the window's plain pointer, so this has to run after the window is made.
             // The document callbacks around it ask m_window at each call instead.
             window->showAlert(alert, std::move(done));
         },
         [window = m_window.get()] { window->dismissAttachedSheet(); }});
    // Every report of a user action, the replayed counts of the capture helper among them, is
    // counted by the in-app message queue.
    m_documents->services().triggerInAppMessage = [](const QString& trigger) {
        PendingInAppMessages::sharedMessages().triggerMessagesWithTrigger(trigger);
    };
    CanvasInAppTriggers::setHandler([this](const QString& trigger) {
        // Triggers from the canvas, the simplify tool, text recognition and the move tool all go
        // through the one callback in the document services. It is looked up at each call, so
        // replacing that callback redirects the four of them together.
        if (m_documents->services().triggerInAppMessage)
            m_documents->services().triggerInAppMessage(trigger);
    });
    SimplifyTool::setTriggerInAppMessage([this](const QString& trigger) {
        if (m_documents->services().triggerInAppMessage)
            m_documents->services().triggerInAppMessage(trigger);
    });
    ImageControllerOCR::setTriggerInAppMessage([this](const QString& trigger) {
        if (m_documents->services().triggerInAppMessage)
            m_documents->services().triggerInAppMessage(trigger);
    });
    MoveToolPropertyViewController::setTriggerInAppMessage([this](const QString& trigger) {
        if (m_documents->services().triggerInAppMessage)
            m_documents->services().triggerInAppMessage(trigger);
    });
    // A preset's Grab Text: once the new document's canvas shows.
    m_documents->services().grabText = [this](const std::shared_ptr<ImageDocument>& document,
                                              bool copy) {
        // The request waits on the main queue so the canvas has time to take the new document. The
        // weak pointer keeps that wait from holding open a document closed in the meantime.
        const std::weak_ptr<ImageDocument> weak = document;
        Platform::DispatchQueue::main()->async([this, weak, copy] {
            const auto shown = weak.lock();
            const auto& canvas = m_window ? m_window->imageController() : nullptr;
            // The request is dropped when the document is gone, when there is no canvas, or when
            // the canvas shows another document. Without the last test the text would be read from
            // the wrong picture.
            if (!shown || !canvas || canvas->document() != shown) {
                Platform::log("Grab Text of a capture whose document does not show was dropped");
                return;
            }
            if (OCRCommandsProtocol* commands = canvas->ocrCommands())
                commands->grabTextFromPath(std::nullopt, copy);
        });
    };
    m_editorContext = std::make_shared<EditorWindowContext>(*m_window);
    EditorContext::install(m_editorContext);
    m_fontManager = std::make_unique<VistrelFontManager>(
        [window = m_window.get()] { return window->textModificationsAllowed(); });
    VistrelFontManager::install(m_fontManager.get());
    m_window->router().addHandler(m_fontManager->commands(*m_window));
    // A failed assertion on the main thread is logged and the editor goes on.
    LoggingAssertionHandler::installOnCurrentThread(&m_assertionHandler);
    m_window->router().addHandler(applicationCommands(*m_window, [this] { handleReopen(); }));
    // Has to come before the preferences are built, since they are given m_updater.get() as a
    // plain value and this call creates the updater. In the other order they would hold null.
    setUpShellPolicies();
    m_preferences = std::make_unique<EditorPreferences>(EditorPreferences::Services{
        m_updater.get(),
        [this](const QString& folder) { m_documents->moveAutosavedDocsTo(folder); },
        m_window.get()});
    EditorPreferences::install(m_preferences.get());
    m_window->router().addHandler(m_preferences->commands(*m_window));
    m_preferences->registerOutputHotkeys();
    // Needs the window, the tray and the documents made above, whose callbacks it sets, and queues
    // the first conversion of waiting captures for when the event loop runs.
    setUpLibraryServices();
    StampGalleryManager::createCustomStampsPathIfDoesntExist();
    m_helpCountObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(kVistrelIncrementHelpCount), nullptr, [](const Platform::Notification&) {
            DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Help Used"),
                                                              QStringLiteral("Environment"));
        });
    // The URL router, window and documents that openFiles() uses without a null check all exist by
    // now. Setting the flag sooner would let a file handed over reach one of them too early. The
    // next line makes quits asked for through requestTerminate() look at unwritten edits.
    m_safeForOpenFileToRun = true;
    s_launchedDelegate = this;
    // The window's close (the last window closed, or the quit's close of it) comes before its
    // documents close and write.
    m_window->setQuitGate([this] { return unwrittenEditsHoldTheQuit(); });
    // Quitting may be refused: by edits that cannot be written, by the question whether the
    // capture helper keeps running, or while a recording runs. A refused quit after the
    // window's close brings the window back.
    m_window->setQuitHandler([this] {
        // Asked first and even for a decided quit, because a signal or the helper's request must
        // not lose edits without a word.
        if (unwrittenEditsHoldTheQuit()) {
            m_window->quitWasRefused();
            return;
        }
        // A quit already decided skips the questions about shares and the helper. Once they are
        // answered, the decision is recorded before quit(), because quitting closes the window and
        // that close would otherwise bring the same questions again.
        if (s_terminationDecided || applicationShouldTerminate()) {
            s_terminationDecided = true;
            QCoreApplication::quit();
        } else {
            m_window->quitWasRefused();
            if (!m_window->isVisible())
                m_window->displayEditorDuringLaunch();
        }
    });

    const LaunchRequest request = parseLaunchWindow(arguments);
    const QStringList files = filesFromArguments(arguments);
    // Runs even when files are named, so the tutorial project is put in place on such a start too.
    // Its result matters only for a start without files, where it replaces the usual last or
    // untitled document.
    const bool tutorial = openDefaultTrayItems();
    if (files.isEmpty()) {
        // A start with nothing to open shows the tutorial of a first run, else the last
        // document, or a new untitled one.
        if (!tutorial)
            m_window->displayEditorDuringLaunch();
    } else {
        // Named files show themselves as they open; one that fails shows its error on the
        // window and leaves it as it is.
        m_window->displayEditor();
    }
    // handleReopen() can be used here because the flag it tests was set above. The two preference
    // windows are queued and so open from the event loop, after the rest of this launch has been
    // done.
    switch (request.window) {
    case LaunchWindow::Editor:
        handleReopen();
        break;
    case LaunchWindow::CapturePreferences:
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { PreferencesWindowRequests::showCaptureOptions(); },
            Qt::QueuedConnection);
        break;
    case LaunchWindow::SharingPreferences:
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [profile = request.profile] { PreferencesWindowRequests::showSharingOptions(profile); },
            Qt::QueuedConnection);
        break;
    case LaunchWindow::CheckForUpdates:
        m_updater->checkForUpdates();
        break;
    case LaunchWindow::None:
        break;
    }
    // Only what is there and does not work: on X11 with working devices nothing shows.
    VistrelPermissions::checkOnLaunch(PermissionSystem::current(), [] {
        PermissionsWindowController::showPermissionsWindowWithTitle(
            QCoreApplication::translate("EditorAppDelegate",
                                        "Vistrel needs additional permissions"),
            QCoreApplication::translate(
                "EditorAppDelegate",
                "Vistrel needs system level permissions to capture and access images and videos. "
                "To change permissions at a later time, open Capture Preferences."),
            VistrelPermissions::allPermissions(), [] {
                HelpLauncher::shared().launchHelpWithRedirect(
                    QStringLiteral("HELP_PERMISSIONS_ONBOARDING"));
            });
    });
    m_window->router().refresh();
    // Comes after the window is shown and the requested window handled, so documents open into a
    // window that is ready. With no files named, the list is empty.
    openFiles(files);
    // Edits a stopped editor autosaved but never wrote to their files are offered once the
    // files named at the start are open, so a restore takes the place of their documents.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [documents = m_documents.get()] { AutosavedEditsOffer::offer(*documents); },
        Qt::QueuedConnection);
    // From here on every event brings back a helper that has vanished.
    m_helperLauncher->setStartHelperIfNotRunning(true);
    // willTerminate() reverses both steps before it ends the helper, so that the helper is not
    // started again during the quit.
    EventTaskManager::sharedEventTaskManager().addTask(m_helperLauncher);
    // Captures left unread by the last run are read in the background.
    CaptureOCRProcessor::shared().resumeProcessing();
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Vistrel Run Count"),
                                                      QStringLiteral("Environment"));
    return true;
}

// The question is put once, yet startAnalytics() runs at every launch and goes by the stored
// setting. The asked flag lives in the editor's own defaults, while the answer goes to the shared
// ones.
void EditorAppDelegate::askToSendUsageData() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString asked = QString::fromLatin1(kAskedToSendUsageDataKey);
    if (!defaults.boolForKey(asked)) {
        // Recorded before the question, so that a run ended while it shows does not ask again.
        defaults.setBool(true, asked);
        defaults.synchronize();
        UsageDataPromptController::promptWithCompletionHandler([](unsigned result) {
            // Any result but the consent button counts as a refusal. One answer sets both
            // switches, so usage data and crash reports are allowed or refused together.
            const bool send = result == UsageDataPromptController::kConsentTag;
            auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
            shared.setBool(send, QStringLiteral("sendTallyfinchData"));
            shared.setBool(send, QStringLiteral("sendCrashReports"));
            shared.synchronize();
        });
    }
    startAnalytics();
}

// Passes the stored consent to the collector before the analytics client is set up, and then to
// the client as its opposite: allowed means not opted out.
void EditorAppDelegate::startAnalytics() {
    DataCollector& collector = DataCollector::sharedDataCollector();
    const bool allowed = VistrelSharedUserDefaults::standardUserDefaults().isTallyfinchEnabled();
    collector.setUsageDataAllowed(allowed);
    // A result other than zero ends the step here. The mark for a start beside an older version is
    // then left in place for a later launch.
    if (collector.setupAnalyticsClient() != 0)
        return;
    if (const auto client = collector.analyticsClient())
        client->setOptedOut(!allowed);
    // A start beside an older version's editor is counted once, by the next allowed start.
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString previous = QStringLiteral("Launched Previous Version");
    // The mark is cleared only when it has been counted. A start without consent leaves it set, so
    // the first allowed start afterwards counts it.
    if (allowed && defaults.boolForKey(previous)) {
        collector.incrementKey(previous, QStringLiteral("Environment"));
        defaults.setBool(false, previous);
    }
}

void EditorAppDelegate::stopAnalytics() {
    if (const auto client = DataCollector::sharedDataCollector().analyticsClient())
        client->stop();
}

// Puts the tutorial project into the autosave directory and opens it, on the first run of a new
// major version or when it has never been shown. True means that the copy was made and its opening
// asked for, not that the opening succeeded. False makes launch() show the usual document instead.
bool EditorAppDelegate::openDefaultTrayItems() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString shownKey = QString::fromLatin1(kTutorialAssetsShownKey);
    if (!VersionCalculator::firstRunOfNewMajorVersion() && defaults.boolForKey(shownKey))
        return false;
    const QString name = QString::fromLatin1(kTutorialProjectName);
    const QString source = Platform::Bundle::main().resourcePath(name);
    const QString destination = QDir(AutoSaveDirectoryHelper::autoSaveDirectory()).filePath(name);
    // A left-over copy (locked or read-only) gives way to the shipped one.
    if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
        // QFile::copy() does not overwrite, so an old copy has to go first. The link test above is
        // needed because exists() follows links and is false for one whose target is gone, though
        // the name is still taken. A failed removal is only logged; the copy then fails and
        // nothing is opened.
        QFile old(destination);
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                           QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (!old.remove())
            Platform::log("Failed to DELETE file:%@ due to error:%@", destination,
                          old.errorString());
    }
    bool opened = false;
    QFile shipped(source);
    if (!shipped.copy(destination)) {
        Platform::log("openDefaultTrayItems error:%@ copying src:%@ toDest:%@",
                      shipped.errorString(), source, destination);
    } else {
        // The resources are read-only where they are installed; the user's copy is not.
        QFile(destination)
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        m_documents->vistrelOpenDocumentWithContentsOfURL(
            destination, true, [window = m_window.get()](const auto&, bool, const auto&) {
                window->activateEditorWindow();
            });
        opened = true;
    }
    // Set even when the copy failed, so a missing resource does not bring a new attempt at every
    // start of the same version.
    defaults.setBool(true, shownKey);
    return opened;
}

// The questions of a quit that is not yet decided: first about running shares, then the helper
// launcher's own. False refuses the quit, and the quit handler in launch() then brings the window
// back.
bool EditorAppDelegate::applicationShouldTerminate() {
    if (SharingManagerEditor::sharedMangerEditor().isSharing()) {
        Platform::Alert alert;
        alert.messageText = QCoreApplication::translate("EditorAppDelegate", "Sharing in Progress");
        alert.informativeText = QCoreApplication::translate(
            "EditorAppDelegate", "Some of your captures are still in the process of being shared.");
        // Quit Anyway is the first button here, the reverse of the alert for unwritten edits, and
        // the test below goes by that order.
        alert.buttons = QStringList{QCoreApplication::translate("EditorAppDelegate", "Quit Anyway"),
                                    QCoreApplication::translate("EditorAppDelegate", "Cancel")};
        if (alert.runModal() != Platform::Alert::kFirstButtonReturn) {
            if (m_window)
                m_window->displayEditor();
            return false;
        }
        // Quit anyway: the shares still running stop rather than hold the exit.
        SharingManagerEditor::sharedMangerEditor().cancelAllShares();
    }
    // Without a launcher there is no helper to ask about, and the quit may go on.
    return !m_helperLauncher || m_helperLauncher->shouldTerminate(false);
}

// Serves the show-editor command and a start that asks for the editor window. It answers false and
// does nothing until the launch has come far enough.
bool EditorAppDelegate::handleReopen() {
    if (!m_safeForOpenFileToRun)
        return false;
    // The check is repeated because the directory may have changed since the start. Unlike at
    // launch, an error does not stop anything here.
    Platform::Error ignored;
    AutoSaveDirectoryHelper::validateAutoSaveDirectory(&ignored);
    // A window that was neither shown nor minimised reads the tray again.
    if (!m_window->isVisible() && !m_window->isMinimized())
        m_tray->loadTrayData();
    m_window->displayEditorIfHiddenDuringLaunch();
    // A minimised window counts as shown; asking for the editor brings it back.
    m_window->activateEditorWindow();
    return true;
}

// Builds the handler that the command router asks: its name, a test for the actions it takes, the
// code that performs them, and their current state. The window is captured as a plain pointer, so
// the handler must not be used after it. showEditor may be empty, and that command then does
// nothing.
Platform::CommandRouter::Handler
EditorAppDelegate::applicationCommands(EditorWindow& window, std::function<void()> showEditor) {
    using State = Platform::CommandRouter::State;
    // This list and the chain of comparisons below belong together. An action named here without a
    // branch would be accepted and do nothing, and a branch whose name is missing here would not
    // be reached through the router.
    static const QStringList actions = {"showVistrelAboutBox:",
                                        "hide:",
                                        "showEditor:",
                                        "enterFullScreen:",
                                        "showHelp:",
                                        "showHelpForKeyboardShortcuts:",
                                        "openFeedbackURL:",
                                        "openProductSupportURL:",
                                        "openLearningCenterURL:",
                                        "exportTheme:",
                                        "openShareHistoryWindow:",
                                        "openCaptureUIToolbarItemPressed",
                                        "showVistrelConnectWindow:",
                                        "quickStartVideosPressed:",
                                        "whatsNew:"};
    EditorWindow* editor = &window;
    return {
        QStringLiteral("application"),
        [](const QString& action) { return actions.contains(action); },
        [editor, showEditor](const QString& action) {
            if (action == QLatin1String("showVistrelAboutBox:"))
                AboutBoxController::showAboutBox();
            else if (action == QLatin1String("hide:"))
                // Linux has no hidden applications: the editor's window goes to the taskbar.
                editor->showMinimized();
            else if (action == QLatin1String("showEditor:")) {
                if (showEditor)
                    showEditor();
            } else if (action == QLatin1String("enterFullScreen:"))
                editor->isFullScreen() ? editor->showNormal() : editor->showFullScreen();
            else if (action == QLatin1String("showHelp:"))
                HelpLauncher::shared().launchHelpWithRedirect(
                    QString::fromLatin1(kHelpRedirect_Help_Main));
            else if (action == QLatin1String("showHelpForKeyboardShortcuts:"))
                HelpLauncher::shared().launchHelpWithRedirect(QStringLiteral("Keyboard_Shortcuts"));
            else if (action == QLatin1String("openFeedbackURL:"))
                VistrelKRVRedirecter::launchKRVURLRedirectTag(QStringLiteral("vistrelmacfeedback"));
            else if (action == QLatin1String("openProductSupportURL:"))
                VistrelKRVRedirecter::launchKRVURLRedirectTag(QStringLiteral("prodsupport"));
            else if (action == QLatin1String("quickStartVideosPressed:"))
                editor->showOnboardingPopoverForSegment(0);
            else if (action == QLatin1String("whatsNew:"))
                editor->showOnboardingPopoverForSegment(1);
            else if (action == QLatin1String("openLearningCenterURL:"))
                VistrelKRVRedirecter::launchKRVURLRedirectTag(
                    QStringLiteral("vistrelmaclearningcenter"));
            else if (action == QLatin1String("openCaptureUIToolbarItemPressed")) {
                DataCollector::sharedDataCollector().incrementKey(
                    QStringLiteral("UsedEditorCaptureToolbarButton"), QStringLiteral("Editor"));
                if (CaptureUIController* link = CaptureUIController::sharedController())
                    link->showHowToCaptureOnboarding();
            } else if (action == QLatin1String("showVistrelConnectWindow:")) {
                if (CaptureUIController* link = CaptureUIController::sharedController())
                    link->showVistrelConnectWindow();
            } else if (action == QLatin1String("openShareHistoryWindow:"))
                SharingManagerEditor::sharedMangerEditor().openShareHistoryWindow();
            else if (action == QLatin1String("exportTheme:")) {
                if (const auto* themes = ToolThemeManager::current();
                    themes && themes->currentTheme())
                    ToolThemeExporter::exportTheme(*themes->currentTheme());
            }
        },
        [editor](const QString& action) {
            // showEditor: has something to do only while the window is behind others or minimised.
            // Full screen needs a visible window, and its title follows the state, so the same
            // action reads as entering or leaving. Exporting needs a current theme. Other actions
            // are always available.
            if (action == QLatin1String("showEditor:"))
                return State{
                    !editor->isEditorWindowFrontMost() || editor->isMinimized(), false, {}};
            if (action == QLatin1String("enterFullScreen:"))
                return State{editor->isVisible(), false,
                             editor->isFullScreen()
                                 ? QCoreApplication::translate("EditorMenus", "Exit Full Screen")
                                 : QCoreApplication::translate("EditorMenus", "Enter Full Screen")};
            if (action == QLatin1String("exportTheme:")) {
                const auto* themes = ToolThemeManager::current();
                return State{themes && themes->currentTheme(), false, {}};
            }
            return State{true, false, {}};
        }};
}

void EditorAppDelegate::openPendingCaptures() {
    // The window was taken off the screen for the capture: the capture brings it back.
    if (m_window)
        m_window->activateEditorWindow();
    // Activating the window can already start a conversion through the handler set in
    // setUpLibraryServices(). That handler runs on a change of state, so an editor that was active
    // all along needs this call.
    PendingCapturesConverter::processAnyPendingCaptures();
}

// Sorts a mixed list: addresses go to the URL router and stamp packs to the window as they are
// met, and the remaining files are opened together at the end in their given order. For an
// address, a pack and two pictures, the pictures come last in one call. Before the launch allows
// it, each path is refused with a beep and a log entry.
void EditorAppDelegate::openFiles(const QStringList& paths) {
    if (!m_safeForOpenFileToRun) {
        for (const QString& path : paths) {
            QApplication::beep();
            Platform::log("Ignored openFile for:%@", path);
        }
        return;
    }
    QStringList files;
    for (const QString& path : paths) {
        if (isAddressArgument(path))
            m_urlRouter->handleGetURLEvent(path);
        else if (StampImporter::isPack(path))
            m_window->openStampPack(path);
        else
            files << path;
    }
    m_documents->openDocumentsWithContentsOfURLs(files, true);
}

// Gives the converter of pending captures what it needs from this editor: documents to open, a
// sheet to dismiss, messages to trigger and text to recognise. The services are set before any
// conversion is queued below, so the first one already finds them.
void EditorAppDelegate::setUpLibraryServices() {
    PendingCapturesConverter::Services converter;
    converter.prepareMovie = &VideoConverter::prepareRecording;
    converter.openDocForVideoCapture = [this](const QString& path, bool show) {
        m_documents->openDocForVideoCaptureWithURL(path, show);
    };
    converter.openDocForImageCapture = [this](const VistrelImageCapture& capture, bool show) {
        return m_documents->openDocForImageCapture(capture, show);
    };
    converter.dismissAttachedSheet = [this] { m_window->dismissAttachedSheet(); };
    converter.triggerInAppMessage = [this](const QString& trigger) {
        if (m_documents->services().triggerInAppMessage)
            m_documents->services().triggerInAppMessage(trigger);
    };
    converter.checkDocumentForText = [](const std::shared_ptr<ImageDocument>& document) {
        CaptureOCRProcessor::shared().checkDocumentForText(document);
    };
    converter.afterProjectWritten = [](const std::shared_ptr<ImageDocument>& document,
                                       std::function<void()> landed) {
        document->afterFirstWrite(std::move(landed));
    };
    PendingCapturesConverter::setServices(std::move(converter));
    // Starts from the services in place and replaces one of them, so the others keep their values.
    RawFileToVistProjImporter::Services raw = RawFileToVistProjImporter::services();
    raw.processAnyPendingCaptures = [] { PendingCapturesConverter::processAnyPendingCaptures(); };
    RawFileToVistProjImporter::setServices(std::move(raw));
    m_tray->services().selectionChanged = [this](qsizetype count) {
        if (m_window)
            m_window->traySelectionChangedWithCount(count);
    };
    m_tray->services().confirmCombineUnsupported = [this] {
        return m_window && m_window->shouldContinueCombineImageActionAlert();
    };
    // Each activation first drops the items whose files went, then takes what the helper left.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, m_window.get(),
                     [this](Qt::ApplicationState state) {
                         // The signal also reports the change to inactive, which is ignored here.
                         // With the window as the connection's context, Qt drops the connection
                         // when the window is destroyed, so the handler does not reach a window
                         // that is gone.
                         if (state != Qt::ApplicationActive || !m_safeForOpenFileToRun)
                             return;
                         m_window->verifyAllTrayDocumentPaths();
                         PendingCapturesConverter::processAnyPendingCaptures();
                     });
    // Captures that arrived before the editor ran.
    QMetaObject::invokeMethod(
        m_window.get(), [] { PendingCapturesConverter::processAnyPendingCaptures(); },
        Qt::QueuedConnection);
}

// Fills the debug controller before setUpShellPolicies() has it build the menu. The actions
// capture this object, which also owns the controller. An action may carry a second function that
// tells whether it can be used now, as the PNG export does.
void EditorAppDelegate::addDebugActions() {
    VistrelDebugController& debug = *m_debugController;
    debug.addTestAction(QStringLiteral("Send Test Analytics Event"), [] {
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Test Editor Event"),
                                                          QStringLiteral("Debugging"));
    });
    debug.addTestAction(QStringLiteral("Normalize Window for UI Testing"), [this] {
        m_window->resize(1440, 877);
        // Centres the window on the part of the screen left free by panels. With 1920 by 1040 free
        // at the origin, the centres are (959, 519) for the screen and (719, 438) for the resized
        // window, so it moves to (240, 81).
        if (QScreen* screen = m_window->screen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    });
    debug.addTestAction(QStringLiteral("Log Open Documents"), [this] {
        QStringList names;
        for (const auto& document : m_documents->documents())
            names.append(document ? document->className() : QStringLiteral("(none)"));
        Platform::log("Log of openDocs = %@", names.join(QStringLiteral(", ")));
    });
    debug.addTestAction(QStringLiteral("Log First Responder Chain"), [] {
        std::fputs("\nLog of responder chain {\n", stdout);
        // Walks from the focused widget up through its QObject parents. With nothing in focus the
        // loop does not run, and only the two framing lines are printed.
        for (QObject* responder = QApplication::focusWidget(); responder;
             responder = responder->parent())
            Platform::log("responder = %@",
                          QString::fromLatin1(responder->metaObject()->className()) +
                              QLatin1Char(' ') + responder->objectName());
        std::fputs("} end responder chain.\n", stdout);
        std::fflush(stdout);
    });
    debug.addTestAction(
        QStringLiteral("Export Image Doc as PNG"), [this] { exportImageDocAsPNG(*m_documents); },
        [this] { return canExportImageDocAsPNG(*m_documents); });
    // A crash on purpose, for trying the crash reports.
    debug.addTestAction(QStringLiteral("Log Tray Items"),
                        [this] { Platform::log("TrayItems = %@", m_tray->logDescription()); });
    debug.addTestAction(QStringLiteral("Log Simplify Tool"), [] {
        const SimplifyTool* tool = SimplifyTool::instance();
        Platform::log("siplifyTool = %@", tool ? tool->description() : QStringLiteral("(null)"));
    });
    debug.addTestAction(QStringLiteral("Crash Now"), [] { std::abort(); });
    debug.addTestAction(QStringLiteral("Convert Video"), [] {});
}

// The cast gives null both for no open document and for one that is not an image, so the menu
// action is available only for an image. exportImageDocAsPNG() makes the same test again for
// itself.
bool EditorAppDelegate::canExportImageDocAsPNG(const EditorDocumentController& documents) {
    return bool(std::dynamic_pointer_cast<ImageDocument>(documents.document()));
}

bool EditorAppDelegate::exportImageDocAsPNG(const EditorDocumentController& documents) {
    const auto document = std::dynamic_pointer_cast<ImageDocument>(documents.document());
    if (!document)
        return false;
    Platform::Error error;
    const QByteArray png =
        document->dataOfType(QString::fromLatin1(DocumentFileTypes::kPNGType), &error);
    const QString path = URLVistrelDirectories::URLToVistrelTestPNG();
    // The three conditions run in order and stop at the first failure, so a picture that could not
    // be encoded never replaces a file written before, and the folder exists before the write is
    // tried.
    if (png.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !Platform::FileSystem::writeFileAtomically(path, png, &error)) {
        Platform::log("The test PNG %@ was not written: %@", path, error.description());
        return false;
    }
    return true;
}

// Builds the URL router, the account, the updater and the debug menu in that order, because each
// takes something made before it: the account needs the router, the title bar needs the account,
// and the debug controller and paid-upgrade check need the updater. The router's callbacks name
// the account before it exists, so they test for it when called.
void EditorAppDelegate::setUpShellPolicies() {
    EditorURLRouter::Services services;
    services.forwardToHelper = [this](const QString& url) { m_captureUI->handleURLEvent(url); };
    services.activateEditor = [this] { m_window->activateEditorWindow(); };
    services.resumeShareSignIn = [](const QUrl& url) {
        return AuthenticationFlow::shared().resumeAuthorizationFlowWithURL(url);
    };
    services.dismissWaitingForAuthWindow = [] {
        AuthenticationFlow::shared().dismissWaitingForAuthWindow();
    };
    // The maker's account redeems its sign-ins here; no Dropbox client is part of this
    // system, so Dropbox redirects only reach the helper.
    services.activeAccountStatus = [this] {
        // Zero is reported as long as there is no account object.
        return m_cloudAccount ? m_cloudAccount->activeAccountStatus() : 0;
    };
    services.signInWithAuthorizationCode =
        [this](const QString& code, const QString& state,
               std::function<void(bool, const Platform::Error&)> done) {
            if (!m_cloudAccount)
                return;
            m_cloudAccount->signInWithAuthorizationCode(
                code, state, [done](bool ok, const QString& message) {
                    // Turns the account's pair of flag and text into the router's error type:
                    // success gives an empty error, and a failure gives one with code 1 that
                    // carries the text. The callback may be empty.
                    if (done)
                        done(
                            ok,
                            ok ? Platform::Error()
                               : Platform::Error{
                                     QStringLiteral("com.korvane.KRVAccount"), 1, message, {}, {}});
                });
        };
    services.showAlert = [](const QString& title, const QString& text) {
        Platform::Alert alert;
        alert.messageText = title;
        alert.informativeText = text;
        alert.runModal();
    };
    services.beep = [] { QApplication::beep(); };
    services.openImage = [](const Platform::Bitmap& bitmap) {
        ImageDocument::createAndAddDocumentFromImageRep(bitmap, true);
    };
    const auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // The two sign-in settings are read from the preferences at this moment and handed over as
    // values.
    m_urlRouter = std::make_unique<EditorURLRouter>(
        std::move(services),
        EditorURLRouter::Configuration{defaults.stringForKey(kGoogleRedirectSchemeKey),
                                       defaults.stringForKey(kDropboxAppKeyKey)});
    m_cloudAccount = std::make_unique<EditorCloudAccount>(
        *m_urlRouter, m_window.get(), &VistrelKRVRedirecter::openWithDefaultHandler);
    m_cloudAccount->configureKRVCloud();
    m_cloudAccount->setupIdentityMenu(*m_window->menuBar());
    // Both callbacks keep a plain pointer to the account, which goes before the window does. The
    // destructor takes the accessory out for that reason.
    m_window->editorViewController().toolbarManager().installTitleBarAccessory(
        [account = m_cloudAccount.get()] { return account->menuForIdentity(); },
        [account = m_cloudAccount.get()](const QString& target) {
            account->redirectWithTarget(target);
        });

    m_updater = std::make_unique<FeedUpdateClient>(
        Platform::UserDefaults::standardUserDefaults(),
        QString::fromLatin1(VersionCalculator::kApplicationVersion), kLiveUpdateFeedURL);
    FeedUpdateClient::install(m_updater.get());
    m_debugController =
        std::make_unique<VistrelDebugController>(m_updater.get(), kLiveUpdateFeedURL);
    addDebugActions();
    m_debugController->setupDebugMenu(*m_window->menuBar());

    // The update policy: a first launch switches automatic checks on, then the feed is read
    // when the last reading is older than the client's interval.
    if (!Platform::UserDefaults::standardUserDefaults().boolForKey(kHasLaunchedPreviouslyKey))
        m_updater->setAutomaticallyChecksForUpdates(true);
    // The global slot owns this manager, but the manager works on an updater owned by this object.
    // The destructor therefore empties the slot in its body, while the updater is still there.
    PaidUpgradeManager::install(std::make_unique<PaidUpgradeManager>(
        *m_updater, Platform::UserDefaults::standardUserDefaults(),
        QString::fromLatin1(VersionCalculator::kApplicationVersion)));
    PaidUpgradeManager::sharedManager()->performPaidUpgradeCheck();
    m_updater->startAutomaticChecks();
}

// The last step of a run, after any refusal has been dealt with: nothing here asks a question or
// stops the quit. Members are tested for null because launch() may have ended early. Settings are
// changed before defaults.synchronize(), and a new one should be placed above that call as well.
// The helper is ended last.
void EditorAppDelegate::willTerminate() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QString::fromLatin1(VersionCalculator::kApplicationVersion),
                       QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
    // The helper starts at login exactly when it is kept running without the editor.
    const bool keep = VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("keepHelperAlwaysRunning"));
    Platform::Error error;
    // With keepHelperAlwaysRunning on, the helper's login item is switched on, and otherwise off.
    // It is brought in line at each quit, and a failure is logged without holding the exit.
    if (!LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, keep, &error))
        Platform::log("The capture helper's login item was not switched: %@", error.message);
    if (m_documents)
        writeEditedDocuments(*m_documents);
    // The tray as it is now, without waiting for its timer.
    if (m_tray)
        m_tray->writeOutData();
    // The library opens with all files, newest first, at the next start.
    LibraryViewController::forgetSavedState();
    Onboarding::saveOnboardingWatchedPreferences(OnboardingServices::current());
    defaults.setBool(true, kHasLaunchedPreviouslyKey);
    PendingCapturesConverter::applicationWillTerminate();
    stopAnalytics();
    // Tags changed just before the quit reach the file, or are kept for the next start.
    LibraryMetadataHelper::waitForPendingUpdates();
    defaults.synchronize();
    // Recognition stops after the background queue is saved; the engines' memory goes.
    CaptureOCRProcessor::shared().saveUnprocessedDocuments();
    OCREngine::releaseSDK();
    if (m_helperLauncher) {
        // Restarting is switched off and the task removed before the helper is ended. In the other
        // order, an event in between could start it again and leave it running after the editor.
        m_helperLauncher->setStartHelperIfNotRunning(false);
        EventTaskManager::sharedEventTaskManager().removeTask(m_helperLauncher.get());
        m_helperLauncher->terminateHelperApps();
    }
}

// Saves once more on the way out without asking anything, since unwrittenEditsHoldTheQuit() has
// already put the question about edits that could not be written.
void EditorAppDelegate::writeEditedDocuments(EditorDocumentController& documents) {
    documents.saveAllDocuments();
    documents.saveUnsavedDocumentsOnSeparateThread(false);
}
