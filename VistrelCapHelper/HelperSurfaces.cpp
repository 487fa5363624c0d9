/*
 * Builds the tray item, the docked capture window and the web-page capture window, and joins them
 * to one HelperCaptureActions object that runs the captures. The constructor only wires callbacks;
 * applicationDidFinishLaunching then subscribes to the web-page capturer's notifications and to
 * the preference that decides whether the docked window exists. After that control arrives through
 * callbacks: a web-page request loads the plug-in's window, and the finished or cancelled
 * notification leads back to the actions. Progress and capture state go to the tray item or the
 * docked window, which may be absent at any time.
 */
#include "VistrelCapHelper/HelperSurfaces.h"

// The capturer's header holds a guarded pointer to its parent window, which needs the class.
#include <QWidget>

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/VistrelCommon/Devices/DeferredMediaDeviceSource.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/WebCapture/WebPageCapturer.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Application.h"
#include "Platform/Graphics/Bitmap.h"
#include "VistrelCapHelper/CaptureUI/CaptureLauncherController.h"
#include "VistrelCapHelper/HelperCaptureActions.h"
#include "VistrelCapHelper/StatusItem.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"
#include "VistrelCapHelper/WebPageCaptureWindow.h"
#include "VistrelCapHelper/WorkspaceMonitor.h"

#include <QCoreApplication>
#include <QProcess>

std::unique_ptr<WebPageCaptureWindow> WebPageCaptureWindow::load() {
    using Factory = WebPageCaptureWindow* (*)();
    // A resolved factory is kept for the process. A failed resolve leaves null here, so the next
    // request tries the plug-in again.
    static Factory factory = nullptr;
    if (!factory) {
        // Made at the first web-page capture, not at the launch of every helper.
        Platform::Application::ensureSharedGraphicsContext();
        factory =
            Platform::PlugIns::resolveAs<Factory>(QLatin1String(kPlugInFileName), kFactorySymbol);
        if (!factory)
            return nullptr;
    }
    // The factory hands over a bare pointer; ownership passes to the caller here.
    return std::unique_ptr<WebPageCaptureWindow>(factory());
}

HelperSurfaces::HelperSurfaces(std::shared_ptr<DeviceSource> devices,
                               std::unique_ptr<HelperCaptureActions> actions) {
    // Actions passed in are used as they come: the web-page handler is set only on the executor
    // made here, and before it is moved into the base-class pointer.
    if (actions) {
        m_actions = std::move(actions);
    } else {
        auto own = std::make_unique<ExecutorCaptureActions>();
        own->setWebPageHandler([this] { showWebPageCaptureHUD(); });
        m_actions = std::move(own);
    }
    CaptureArchive::registerAll();
    DeviceSource::install(devices ? std::move(devices)
                                  : std::make_shared<DeferredMediaDeviceSource>([] {
                                        CapHelperPrefsHelper::registerDefaultAudioDevice();
                                    }));
    // The controller gets a reference to the actions, so they must exist by now. m_actions is
    // declared before m_statusItem and is therefore destroyed after it; keep that order in the
    // class.
    m_statusItem = std::make_unique<StatusItemController>(*m_actions);
    m_statusItem->setWebPageHandler([this](const QUrl& url) {
        showWebPageCaptureHUD();
        // The call above can return without showing a window, because a capture runs or the
        // plug-in did not load. With no visible window the address is dropped.
        if (!m_webPageWindow || !m_webPageWindow->isWindowVisible())
            return;
        m_webPageWindow->updateTextField(url.toString());
        m_webPageWindow->scrollURL();
    });
    m_statusItem->setOpenInEditorHandler([](const QString& path) {
        // Detached, so the started process does not end with the helper.
        QProcess::startDetached(WorkspaceMonitor::urlForMyVistrel(), {path});
    });
}

HelperSurfaces::~HelperSurfaces() {
    // The tokens go before the other members, because the observers' callbacks hold a bare this
    // and use the actions and the windows.
    m_observers.clear();
}

void HelperSurfaces::applicationDidFinishLaunching() {
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_observers.push_back(
        center.addObserver(QString::fromLatin1(WebPageCapturer::kFinishedNotification), nullptr,
                           [this](const Platform::Notification& notification) {
                               webPageCaptureFinished(notification.userInfo);
                           }));
    m_observers.push_back(
        center.addObserver(QString::fromLatin1(WebPageCapturer::kCancelledNotification), nullptr,
                           [this](const Platform::Notification&) { webPageCaptureCancelled(); }));
    m_statusItem->applicationDidFinishLaunching();
    m_observers.push_back(VistrelSharedUserDefaults::standardUserDefaults().addObserver(
        QString::fromLatin1(keySharedPref_ShowCaptureWindow),
        [this](const Platform::UserDefaults::Change&) { followShowCaptureWindow(); }));
    // The observer was added for later changes; this call applies the value that is already
    // stored.
    followShowCaptureWindow();
}

void HelperSurfaces::showWebPageCaptureHUD() {
    if (m_actions->isCapturing()) {
        Platform::log(QStringLiteral("No web-page capture while capturing"));
        return;
    }
    if (!m_webPageWindow)
        m_webPageWindow = WebPageCaptureWindow::load();
    if (!m_webPageWindow)
        return;
    // Told only once a window exists: a plug-in that fails to load returns above, and the actions
    // never hear of a capture that cannot start.
    m_actions->willStartWebPageCapture();
    m_webPageWindow->showWindow();
}

bool HelperSurfaces::performDrop(const QUrl& url) {
    return m_statusItem->performDrop(url);
}

void HelperSurfaces::webPageCaptureFinished(const QVariantMap& userInfo) {
    // A missing key yields an invalid QVariant, hence a default bitmap here and an empty URL
    // below; both are still passed on to the actions.
    const auto bitmap =
        userInfo.value(QString::fromLatin1(WebPageCapturer::kImageKey)).value<Platform::Bitmap>();
    const QUrl url = userInfo.value(QString::fromLatin1(WebPageCapturer::kURLKey)).toUrl();
    Platform::log(QStringLiteral("Web Page Capture of %@: %d x %d"), url.toString(),
                  bitmap.image().width(), bitmap.image().height());
    // Finished as every capture is: the one writer, the editor told and opening it.
    m_actions->webPageCaptureFinished(bitmap, url);
}

void HelperSurfaces::webPageCaptureCancelled() {
    // While the window is still on screen the cancel stops here; the actions hear of it only when
    // the window is gone or hidden.
    if (m_webPageWindow && m_webPageWindow->isWindowVisible())
        return;
    Platform::log(QStringLiteral("The web-page capture was cancelled"));
    m_actions->webPageCaptureCancelled();
}

// Brings the window into line with the preference. Off destroys it, on creates it unless it
// exists, so repeated change notices with the same value do nothing.
void HelperSurfaces::followShowCaptureWindow() {
    const bool on = VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(keySharedPref_ShowCaptureWindow));
    if (!on) {
        m_captureWindow.reset();
        return;
    }
    if (m_captureWindow)
        return;
    CaptureLauncherController::Services services;
    services.clock = &Platform::Clock::system();
    services.ownDefaults = &Platform::UserDefaults::standardUserDefaults();
    // These callbacks hold a bare this, which works because the controller they are given to is a
    // member of this object.
    services.startCapture = [this](const CaptureProfile& profile) {
        m_actions->startProfile(profile);
    };
    services.showEditor = [] {
        // The server is looked up at each call and not kept; with none present the request does
        // nothing.
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->showEditor();
    };
    services.showMenuCaptureHUD = [] {
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->menuHotkeyPressed();
    };
    services.showWebPageCaptureHUD = [this] { showWebPageCaptureHUD(); };
    services.showCapturePreferences = [] {
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->showCapturePreferences();
    };
    services.launchHelp = [](const QString& tag) {
        HelpLauncher::shared().launchHelpWithRedirect(tag);
    };
    services.quit = [] {
        Platform::log(QStringLiteral("The capture window quits the helper"));
        // Quitting has to work without a server too, so it falls back to ending the event loop.
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->quitHelper();
        else
            QCoreApplication::quit();
    };
    services.performDrop = [this](const QUrl& url) { return performDrop(url); };
    m_captureWindow = std::make_unique<CaptureLauncherController>(std::move(services));
    m_captureWindow->displayCaptureWindow(true);
    Platform::log(QStringLiteral("The capture window is shown"));
}

void HelperSurfaces::showProgress(double fraction) {
    m_statusItem->showProgress(fraction);
    // A capture window made in the middle of a transfer joins in at the next call.
    if (m_captureWindow)
        m_captureWindow->showProgress(fraction);
}

void HelperSurfaces::endProgress() {
    m_statusItem->endProgress();
    if (m_captureWindow)
        m_captureWindow->endProgress();
}

void HelperSurfaces::showHowToCaptureOnboarding() {
    const auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // The preferences alone are not enough, the window must exist too. With both preferences on,
    // the pop-over is used.
    if (m_captureWindow && shared.boolForKey(QLatin1String(keySharedPref_ShowCaptureWindow)) &&
        !shared.boolForKey(QLatin1String(keySharedPref_ShowCaptureMenu))) {
        m_captureWindow->displayCaptureWindow(true, true);
        return;
    }
    m_statusItem->openCapturePopover();
}

void HelperSurfaces::recordingCourseChanged(bool recording) {
    if (recording) {
        m_statusItem->videoRecordingStarted();
        return;
    }
    // One false value stands for three steps of the tray item, sent in this order: recording
    // stopped, capture finished, cleaned up.
    m_statusItem->videoRecordingStopped();
    m_statusItem->videoCaptureFinished();
    m_statusItem->captureCleanedUp();
}

void HelperSurfaces::captureCourseChanged(bool running) {
    if (!m_captureWindow)
        return;
    // Read as a QVariant because boolForKey could not tell an unset value from false. Unset hides
    // the window, as true does; only a stored false leaves it up.
    const QVariant hide = VistrelSharedUserDefaults::standardUserDefaults().objectForKey(
        QString::fromLatin1(keySharedPref_HideDuringCapture));
    if (running && (!hide.isValid() || hide.toBool())) {
        m_captureWindow->closeWelcomeWindowWithDelay(false);
        m_captureWindow->hide();
    } else if (!running) {
        // Shown again without asking the preference, which may have changed since the capture
        // began.
        m_captureWindow->displayCaptureWindow(false);
    }
}
