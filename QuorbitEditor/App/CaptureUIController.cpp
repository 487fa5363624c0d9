#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/App/EditorPreferences.h"
#include "QuorbitEditor/Shell/UpdateClient.h"

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/LinkOperations.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/WebCapture/WebPageCapturer.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/IpcError.h"
#include "QuorbitEditor/App/SideBySideCheck.h"
#include "QuorbitEditor/App/WebPageCapturerPlugIn.h"
#include "QuorbitEditor/Shell/EditorURLRouter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <thread>
#include <utility>

namespace Ops = EditorResponseOperations;
namespace HelperOps = CaptureHelperOperations;

namespace {

CaptureUIController* g_shared = nullptr;

constexpr const char* kKeepHelperRunningChanged = "keepHelperRunningChanged";
// How long the display may take to unmap the editor's windows before a capture.
constexpr qint64 kUnmapWaitMs = 2000;

// The desktop as the side-by-side check sees it: the programs of every version on the
// session bus, asked through the names they own.
class DesktopSideBySide final : public SideBySideCheck::Environment {
public:
    QList<SideBySideCheck::RunningApp> runningApplications() override {
        QList<SideBySideCheck::RunningApp> apps;
        for (const QString& identifier : RunningApplications::identifiers()) {
            if (!SideBySideCheck::shouldTerminateAppID(identifier))
                continue; // this version's own are never looked at
            apps << SideBySideCheck::RunningApp{identifier, ProcessPresence::nameOf(identifier),
                                                ProcessPresence::versionOf(identifier)};
        }
        return apps;
    }
    void terminate(const QList<SideBySideCheck::RunningApp>& apps) override {
        for (const auto& app : apps)
            ProcessPresence::requestTerminate(app.identifier);
    }
    void forceTerminate(const QList<SideBySideCheck::RunningApp>& apps) override {
        for (const auto& app : apps)
            RunningApplications::forceTerminate(app.identifier);
    }
    bool prompt(const QString& message, const QString& informative) override {
        Platform::Alert alert;
        alert.style = Platform::Alert::Style::Informational;
        alert.messageText = message;
        alert.informativeText = informative;
        alert.buttons = {QCoreApplication::translate("SideBySideCheck", "Continue"),
                         QCoreApplication::translate("SideBySideCheck", "Cancel")};
        return alert.runModal() == Platform::Alert::kFirstButtonReturn;
    }
    void notify(const QString& title, const QString& detail) override {
        Platform::log(QStringLiteral("%@: %@"), title, detail);
        QDBusMessage notify = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        notify << QStringLiteral("Vistrel") << quint32(0) << QString() << title << detail
               << QStringList() << QVariantMap() << qint32(-1);
        QDBusConnection::sessionBus().call(notify, QDBus::Block, 2000);
    }
    void wait(std::chrono::milliseconds duration) override {
        // The other version's answers arrive over the bus, which is read here meanwhile.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < duration.count()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

bool hideDuringCapture() {
    return VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QLatin1String(keySharedPref_HideDuringCapture));
}

} // namespace

void PreferencesWindowRequests::showCaptureOptions() {
    if (EditorPreferences* preferences = EditorPreferences::shared())
        preferences->showCaptureOptions();
    else
        Platform::log(
            QStringLiteral("showCaptureOptions: the editor has no preferences window yet"));
}

void PreferencesWindowRequests::showSharingOptions(const QString& profile) {
    if (EditorPreferences* preferences = EditorPreferences::shared())
        preferences->showSharingOptions(profile);
    else
        Platform::log(
            QStringLiteral("showSharingOptions: %@: the editor has no preferences window yet"),
            profile.isEmpty() ? QStringLiteral("(no profile)") : profile);
}

void PreferencesWindowRequests::checkForUpdates() {
    if (FeedUpdateClient* updater = FeedUpdateClient::sharedUpdater())
        updater->checkForUpdates();
    else
        Platform::log(QStringLiteral("checkForUpdates: the editor has no update client yet"));
}

CaptureUIController::CaptureUIController(Delegate delegate, Platform::Clock& clock)
    : m_delegate(std::move(delegate)), m_clock(&clock) {
    // Web-page captures are the editor's own and need no server: observed from the start.
    observeWebPageCaptures();
}

CaptureUIController::~CaptureUIController() {
    m_webPageObservers.clear();
    if (m_webPageCapturer)
        stopWebPageCapturer(*m_webPageCapturer);
    killCaptureHelperConnection();
    m_server.reset();
    if (g_shared == this)
        g_shared = nullptr;
}

CaptureUIController* CaptureUIController::sharedController() {
    return g_shared;
}

bool CaptureUIController::setupForLaunch() {
    DesktopSideBySide desktop;
    QList<SideBySideCheck::RunningApp> others =
        SideBySideCheck::majorVistrelsRunning(desktop.runningApplications());
    if (!others.isEmpty()) {
        Platform::UserDefaults::standardUserDefaults().setBool(
            true, QStringLiteral("Launched Previous Version"));
    } else if (setupAndEstablishConnections()) {
        return true;
    }
    if (!SideBySideCheck::terminateExistingVistrels(others, desktop))
        return false;
    // The other version is gone now and with it the name's owner.
    if (!m_server)
        setupAndEstablishConnections();
    return true;
}

bool CaptureUIController::setupAndEstablishConnections() {
    g_shared = this;
    m_captureServer.reset();
    auto server = std::make_unique<Platform::RemoteObjectServer>(
        QString::fromLatin1(VistrelProcesses::kResponseProtocol));
    // Only the capture helper of this bundle may call.
    server->setAllowedCallerExecutable(
        VistrelProcesses::executable(VistrelProcesses::kCaptureHelper));
    m_server = std::move(server);
    addOperations();
    Platform::Error error;
    if (!m_server->registerName(QString::fromLatin1(VistrelProcesses::kResponseServer), &error)) {
        Platform::log(QStringLiteral("The response server could not register: %@"), error.message);
        m_server.reset();
        return false;
    }
    return true;
}

void CaptureUIController::addOperations() {
    using Handler = Platform::RemoteObjectServer::Handler;
    auto run = [](std::function<void(const QVariantList&)> body) -> Handler {
        return [body](const QVariantList& arguments, Platform::Error*) {
            body(arguments);
            return std::optional<QVariant>(QVariant());
        };
    };
    auto& server = *m_server;
    server.addOperation(Ops::captureFinishedShouldEdit, run([this](const QVariantList& a) {
                            captureFinishedShouldEdit(a.value(0).toBool());
                        }));
    server.addOperation(Ops::captureCanceled,
                        run([this](const QVariantList&) { captureCanceled(); }));
    server.addOperation(Ops::hasModalDialogs, [this](const QVariantList&, Platform::Error*) {
        return std::optional<QVariant>(hasModalDialogs());
    });
    server.addOperation(Ops::willStartCaptureForType, run([this](const QVariantList& a) {
                            willStartCaptureForType(a.value(0).toInt());
                        }));
    server.addOperation(Ops::didStartCaptureForType, run([this](const QVariantList& a) {
                            didStartCaptureForType(a.value(0).toInt());
                        }));
    server.addOperation(Ops::showCapturePreferences, run([](const QVariantList&) {
                            PreferencesWindowRequests::showCaptureOptions();
                        }));
    server.addOperation(Ops::showSharingPreferences, run([](const QVariantList& a) {
                            PreferencesWindowRequests::showSharingOptions(a.value(0).toString());
                        }));
    server.addOperation(Ops::checkForUpdates, run([this](const QVariantList&) {
                            if (m_delegate.checkForUpdates)
                                m_delegate.checkForUpdates();
                            else
                                PreferencesWindowRequests::checkForUpdates();
                        }));
    server.addOperation(Ops::completeDropboxAuthWithURL, run([this](const QVariantList& a) {
                            // Redeemed only when the editor started that sign-in itself.
                            if (m_delegate.completeDropboxAuth)
                                m_delegate.completeDropboxAuth(a.value(0).toString());
                        }));
    server.addOperation(Ops::helperWillQuit,
                        run([this](const QVariantList&) { helperWillQuit(); }));
    server.addOperation(Ops::quitVistrel, run([this](const QVariantList&) { quitVistrel(); }));
    server.addOperation(Ops::connectToCaptureHelper, [this](const QVariantList&, Platform::Error*) {
        return std::optional<QVariant>(connectToCaptureHelper());
    });
}

// --- the client link ----------------------------------------------------------------------------

bool CaptureUIController::connectToCaptureHelper() {
    if (m_captureServer && m_captureServer->isValid())
        return true;
    Platform::Error error;
    auto proxy = Platform::RemoteObjectProxy::connect(
        QString::fromLatin1(VistrelProcesses::kCaptureServer),
        QString::fromLatin1(VistrelProcesses::kCaptureHelperProtocol), &error);
    if (!proxy)
        return false;
    if (!VistrelProcesses::isPeerSender(proxy->uniqueName(), VistrelProcesses::kCaptureHelper)) {
        Platform::log(QStringLiteral("The capture server is not this bundle's helper; not used"));
        return false;
    }
    m_captureServer = proxy;
    return true;
}

void CaptureUIController::showHowToCaptureOnboarding() {
    whenHelperConnected([this] { showCaptureOnboarding(); });
}

void CaptureUIController::whenHelperConnected(std::function<void()> request) {
    if (connectToCaptureHelper()) {
        request();
        return;
    }
    m_pendingHelperRequest = std::move(request);
    if (m_delegate.launchCaptureHelper)
        m_delegate.launchCaptureHelper();
    m_onboardingPollStart = m_clock->monotonicNow();
    m_onboardingPoll = m_clock->schedule(
        std::chrono::milliseconds(100), [this] { pollHelperConnected(); }, true);
}

void CaptureUIController::pollHelperConnected() {
    if (connectToCaptureHelper()) {
        m_onboardingPoll.cancel();
        if (auto request = std::exchange(m_pendingHelperRequest, {}))
            request();
        return;
    }
    if (m_clock->monotonicNow() - m_onboardingPollStart > std::chrono::seconds(5)) {
        Platform::log(QStringLiteral("The capture helper did not answer; nothing is shown"));
        m_onboardingPoll.cancel();
        m_pendingHelperRequest = {};
    }
}

void CaptureUIController::showCaptureOnboarding() {
    // Every desktop here shows the helper's windows: the panel always opens.
    callHelper(HelperOps::showHowToCaptureOnboarding);
}

void CaptureUIController::showVistrelConnectWindow() {
    whenHelperConnected([this] { callHelper(HelperOps::showVistrelConnectInfo, {QVariant()}); });
}

bool CaptureUIController::isCaptureHelperConnected() {
    return connectToCaptureHelper();
}

void CaptureUIController::killCaptureHelperConnection() {
    m_captureServer.reset();
}

std::optional<QVariant> CaptureUIController::callHelper(const Platform::RemoteOperation& operation,
                                                        const QVariantList& arguments) {
    if (!m_captureServer)
        return std::nullopt;
    Platform::Error error;
    std::optional<QVariant> value = m_captureServer->call(operation.selector, arguments, &error);
    if (!value) {
        Platform::log(QStringLiteral("Exception in [_captureServer %@] = %@"), operation.selector,
                      error.message);
        // A helper that does not answer in time is treated as gone: the next need connects
        // afresh instead of waiting on it again.
        // Any failure of the link itself counts; only the operation's own error does not.
        if (error.code != Platform::IpcError::OperationFailed || !m_captureServer->isValid())
            killCaptureHelperConnection();
    }
    return value;
}

bool CaptureUIController::isCaptureHelperTrusted() {
    if (!connectToCaptureHelper()) {
        if (m_delegate.launchCaptureHelper)
            m_delegate.launchCaptureHelper();
        return true;
    }
    const std::optional<QVariant> value = callHelper(HelperOps::isTrusted);
    return value && value->toBool();
}

void CaptureUIController::makeProcessTrusted() {
    if (connectToCaptureHelper())
        callHelper(HelperOps::makeProcessTrusted);
}

bool CaptureUIController::isVideoRecordingActive() {
    if (!m_captureServer || !m_captureServer->isValid())
        return false;
    const std::optional<QVariant> value = callHelper(HelperOps::isVideoRecordingActive);
    return value && value->toBool();
}

void CaptureUIController::stopRecording() {
    callHelper(HelperOps::stopRecording);
}

void CaptureUIController::pauseResumeRecording() {
    callHelper(HelperOps::pauseResumeRecording);
}

void CaptureUIController::cancelRecording() {
    callHelper(HelperOps::cancelRecording);
}

void CaptureUIController::handleURLEvent(const QString& url) {
    if (connectToCaptureHelper())
        callHelper(HelperOps::handleURLEvent, {url});
}

// --- what the helper calls ----------------------------------------------------------------------

void CaptureUIController::captureFinishedShouldEdit(bool edit) {
    const bool visible = m_wasEditorVisibleBeforeCapture ||
                         (m_delegate.isEditorWindowVisible && m_delegate.isEditorWindowVisible());
    finalizeCapture();
    // The windows taken off the screen for the capture come back (a Preferences window open
    // without the editor's window too), but for the editor's own window when the capture
    // opens in it: the opened document decides where that shows.
    QWidget* const editor = edit && m_delegate.editorWindow ? m_delegate.editorWindow() : nullptr;
    for (const QPointer<QWidget>& window : m_hiddenWindows)
        if (window && window != editor)
            window->show();
    if (!edit && visible) {
        // The capture is not opened by the helper: it waits in the pending folder.
        if (m_delegate.processPendingCaptures)
            m_delegate.processPendingCaptures();
    } else if (edit && m_delegate.openPendingCaptures) {
        // The helper wrote the capture to the pending folder before telling us and starts no
        // editor to hand it over: it is taken from there, with any older one first.
        m_delegate.openPendingCaptures();
    }
    m_hiddenWindows.clear();
}

void CaptureUIController::captureCanceled() {
    showHiddenWindows();
    m_hiddenWindows.clear();
    finalizeCapture();
}

bool CaptureUIController::hasModalDialogs() const {
    return QApplication::activeModalWidget() != nullptr;
}

void CaptureUIController::willStartCaptureForType(int) {
    // An output being edited is kept before the capture may use it.
    if (EditorPreferences* preferences = EditorPreferences::shared())
        preferences->saveCurrentSharingProfile();
    m_wasEditorVisibleBeforeCapture =
        m_delegate.isEditorWindowVisible && m_delegate.isEditorWindowVisible();
    m_captureUnderWay = true;
    hideVistrelBasedOnPref();
    connectToCaptureHelper();
}

void CaptureUIController::didStartCaptureForType(int type) {
    // The recording items live in the helper's menu here: there is no Dock menu.
    if (type == 2)
        Platform::log(QStringLiteral("A video recording started"));
}

void CaptureUIController::helperWillQuit() {
    killCaptureHelperConnection();
    if (m_delegate.stopCheckingForHelper)
        m_delegate.stopCheckingForHelper();
}

void CaptureUIController::captureHelperVanished() {
    killCaptureHelperConnection();
    if (!m_captureUnderWay)
        return;
    Platform::log(QStringLiteral("The capture helper ended during a capture; the editor's windows "
                                 "are shown again"));
    // Hidden for the capture, so shown before it: they come back whatever the helper said.
    showHiddenWindows();
    m_hiddenWindows.clear();
    finalizeCapture();
    // After the signal that told of it has returned: the alert runs a loop of its own.
    QTimer::singleShot(0, qApp, [] {
        Platform::Alert alert;
        alert.messageText =
            QCoreApplication::translate("CaptureUIController", "The capture was interrupted");
        alert.informativeText = QCoreApplication::translate(
            "CaptureUIController", "Vistrel's capture helper stopped unexpectedly during the "
                                   "capture. It is being started again: please capture again.");
        alert.buttons = {QCoreApplication::translate("CaptureUIController", "OK")};
        Platform::log(QStringLiteral("Telling: %@ %@"), alert.messageText, alert.informativeText);
        alert.runModal();
    });
}

void CaptureUIController::quitVistrel() {
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QLatin1String(kKeepHelperRunningChanged)) &&
        m_delegate.terminateEditor)
        m_delegate.terminateEditor();
    defaults.setBool(false, QLatin1String(kKeepHelperRunningChanged));
}

void CaptureUIController::keepPlaceWhileHidden(QWidget* window) {
    // A window mapped anew is placed by the window manager as it likes, whoever shows it
    // next, unless it names its place: the place it had is set again as its own (a move to
    // where Qt believes it is would change nothing), so it comes back there.
    if (QWindow* handle = window->windowHandle())
        handle->setFramePosition(window->pos());
}

void CaptureUIController::hideVistrelBasedOnPref() {
    if (!hideDuringCapture())
        return;
    // Windows cannot be left out of another program's screen image here: they are taken
    // off the screen instead, and the answer waits until the display has done so.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A minimised window is off the screen already; hidden and shown again it would come
        // back as a normal one, on the screen, during the capture.
        if (!window->isVisible() || window->isMinimized())
            continue;
        m_hiddenWindows << window;
        window->hide();
        keepPlaceWhileHidden(window);
    }
    if (m_hiddenWindows.isEmpty())
        return;
    Platform::Error error;
    auto display = Platform::Display::WindowServer::current(&error);
    if (!display)
        return;
    const qint64 self = QCoreApplication::applicationPid();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kUnmapWaitMs) {
        bool mapped = false;
        for (const Platform::Display::WindowRecord& record : display->windowList())
            mapped = mapped || record.pid == self;
        if (!mapped)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }
    Platform::log(QStringLiteral("The editor's windows were still shown after %d ms"),
                  kUnmapWaitMs);
}

bool CaptureUIController::keepBackDuringCapture(QWidget* window) {
    if (!m_captureUnderWay || !window)
        return false;
    if (!m_hiddenWindows.contains(window))
        m_hiddenWindows << window;
    Platform::log(QStringLiteral("A window asked to show during a capture waits for its end"));
    return true;
}

void CaptureUIController::showHiddenWindows() {
    for (const QPointer<QWidget>& window : m_hiddenWindows)
        if (window)
            window->show();
}

void CaptureUIController::finalizeCapture() {
    m_wasEditorVisibleBeforeCapture = false;
    m_captureUnderWay = false;
    killCaptureHelperConnection();
    Platform::DistributedNotificationCenter::defaultCenter().post(
        QString::fromLatin1(VistrelProcesses::kCaptureCleanup));
}

// --- web-page captures inside the editor --------------------------------------------------------

void CaptureUIController::observeWebPageCaptures() {
    m_webPageObservers.clear();
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_webPageObservers.push_back(center.addObserver(
        QString::fromLatin1(EditorURLRouter::kWebPageCaptureStartNotification), nullptr,
        [this](const Platform::Notification& note) { startWebPageCapture(note.userInfo); }));
    m_webPageObservers.push_back(center.addObserver(
        QString::fromLatin1(WebPageCapturer::kFinishedNotification), nullptr,
        [this](const Platform::Notification& note) { webPageCaptureFinished(note); }));
    m_webPageObservers.push_back(center.addObserver(
        QString::fromLatin1(WebPageCapturer::kFailedNotification), nullptr,
        [this](const Platform::Notification& note) { webPageCaptureFailed(note); }));
    m_webPageObservers.push_back(center.addObserver(
        QString::fromLatin1(WebPageCapturer::kCancelledNotification), nullptr,
        [this](const Platform::Notification& note) { webPageCaptureCancelled(note); }));
}

void CaptureUIController::startWebPageCapture(const QVariantMap& userInfo) {
    const QVariant address =
        userInfo.value(QString::fromLatin1(EditorURLRouter::kWebPageCaptureURLKey));
    const QUrl url = address.typeId() == QMetaType::QUrl
                         ? address.toUrl()
                         : QUrl(address.toString(), QUrl::StrictMode);
    if (m_webPageCapturer) {
        Platform::log(QStringLiteral("A web page is being captured; %@ is ignored"),
                      url.toString());
        return;
    }
    if (!url.isValid() || url.isRelative()) {
        Platform::log(QStringLiteral("No web page to capture at \"%@\""), address.toString());
        return;
    }
    QWidget* parent = m_delegate.editorWindow ? m_delegate.editorWindow() : nullptr;
    const WebPageCapturerPlugIn* plugIn = WebPageCapturerPlugIn::load();
    if (!plugIn) {
        Platform::log(QStringLiteral("No web page capture without its plug-in; %@ is ignored"),
                      url.toString());
        return;
    }
    m_webPageCapturer.reset(plugIn->make(url, parent));
    Platform::log(QStringLiteral("Capturing the web page %@"), url.toString());
    plugIn->start(m_webPageCapturer.get());
}

void CaptureUIController::webPageCaptureFinished(const Platform::Notification& notification) {
    if (!m_webPageCapturer || notification.object != m_webPageCapturer.get())
        return; // another capturer of this process (none today) owns its page
    const auto bitmap = notification.userInfo.value(QString::fromLatin1(WebPageCapturer::kImageKey))
                            .value<Platform::Bitmap>();
    const QUrl url =
        notification.userInfo.value(QString::fromLatin1(WebPageCapturer::kURLKey)).toUrl();
    auto capture = VistrelImageCapture::createWithBitmap(bitmap);
    capture->setWebURL(url.toString(QUrl::FullyEncoded));
    if (m_delegate.openImageCapture)
        m_delegate.openImageCapture(*capture);
    VistrelHelpers::foregroundSelf();
    cleanupWebPageCapture();
}

void CaptureUIController::webPageCaptureFailed(const Platform::Notification& notification) {
    if (!m_webPageCapturer || notification.object != m_webPageCapturer.get())
        return;
    // The capturer's sheet tells the failure; the capture is over, and the next may start.
    stopWebPageCapturer(*m_webPageCapturer);
    m_failedCapturers.push_back(std::move(m_webPageCapturer));
}

void CaptureUIController::webPageCaptureCancelled(const Platform::Notification& notification) {
    if (m_webPageCapturer && notification.object == m_webPageCapturer.get()) {
        cleanupWebPageCapture();
        return;
    }
    for (auto it = m_failedCapturers.begin(); it != m_failedCapturers.end(); ++it) {
        if (it->get() == notification.object) {
            // The failure was read: its sheet goes with the capturer.
            release(std::move(*it));
            m_failedCapturers.erase(it);
            return;
        }
    }
}

void CaptureUIController::cleanupWebPageCapture() {
    if (!m_webPageCapturer)
        return;
    stopWebPageCapturer(*m_webPageCapturer);
    release(std::move(m_webPageCapturer));
}

void CaptureUIController::stopWebPageCapturer(WebPageCapturer& capturer) {
    // A capturer exists only once its plug-in has loaded.
    if (const WebPageCapturerPlugIn* plugIn = WebPageCapturerPlugIn::load())
        plugIn->stop(&capturer);
}

void CaptureUIController::release(std::unique_ptr<WebPageCapturer> capturer) {
    // The capturer is still inside the call that posted its outcome.
    capturer.release()->deleteLater();
}
