/*
 * Takes a capture preset from its start to its outcome. startCaptureForProfile makes the checks
 * and runs the countdown; doCaptureForProfile then chooses the route: a CaptureController over the
 * screens, the portal's picture under Wayland, or the webcam, while a web page is left to its own
 * window. Results come to finishImageCapture or videoCaptureFinished, which write a pending
 * capture file, remember what a repeat needs, and pass the file to the editor or to the preset's
 * share tasks. m_inCapture, m_controller and m_currentProfile carry the state between the steps,
 * and cleanUp clears them so that the next start is accepted.
 */
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include "VistrelCapHelper/DelayCountdownWindowController.h"
#include "VistrelCapHelper/EnableGrabPrompt.h"
#include "VistrelCapHelper/GrabCaptureHandler.h"
#include "VistrelCapHelper/MenuCaptureWindowController.h"
#include "VistrelCapHelper/PanoramicScrollingViewController.h"
#include "VistrelCapHelper/WorkspaceMonitor.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/CapturePresets/CaptureModeCaptures.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/Sharing/SharingManager.h"
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Movies/MP4TrackRemovingWriter.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelCommon/Windows/ScrollingCaptureOnboardingWindowController.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"
#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/RegionSelectorView.h"
#include "Platform/Accessibility/AccessibilityStatus.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/KeyCodes.h"
#include "Platform/Display/PortalScreenCast.h"
#include "Platform/Display/PortalScreenshot.h"
#include "Platform/Display/ScreenCastGrabber.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Image/ImageCodecs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>

#include <cmath>
#include <utility>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

// Under Wayland the portal's picture is all there is of the screens: a region is chosen on it
// in the overlay (and a panoramic one takes its frames from the desktop's screen-cast stream),
// but a selection that needs other programs' windows or scrolls them itself would silently
// become a whole screen, so the person is told what their preset needs instead.
// The text for a selection that cannot be made; empty for the ones that can.
QString selectionWaylandCannotMake(SelectionTypeTask::Type selection) {
    // The result doubles as the verdict: an empty string means the selection can go on, and
    // callers test isEmpty() instead of a separate flag. Window picking comes back as "Window
    // picking needs an X11 session.", a blank line and the display server's general text. A
    // selection type added later counts as possible until it gets a case here.
    QString kind;
    switch (selection) {
    case SelectionTypeTask::WindowPicker:
        kind = localized("Window picking");
        break;
    case SelectionTypeTask::Menu:
        kind = localized("Menu capture");
        break;
    default:
        return {};
    }
    return Platform::format(localized("%@ needs an X11 session."), kind) + QStringLiteral("\n\n") +
           Platform::Display::DisplayServer::waylandLimitationText();
}

// What a portal said, then what to do about it (how to allow the desktop's service again).
QString portalFailureText(const Platform::Error& error) {
    return error.recoverySuggestion.isEmpty()
               ? error.message
               : error.message + QStringLiteral("\n\n") + error.recoverySuggestion;
}

// Video wins over panoramic when both are set. The wait before the grab and startSelection both go
// through this function, and a help window made ahead is used only when the two answers agree, so
// the mapping must stay in one place.
CaptureProfileExecutorServices::HelpWindowForm helpWindowFormFor(bool video, bool panoramic) {
    using Form = CaptureProfileExecutorServices::HelpWindowForm;
    return video ? Form::Video : panoramic ? Form::Panoramic : Form::Image;
}

// In bytes. It stands in when the stored preference is absent, zero or negative.
constexpr qint64 kDefaultRequiredFreeSpace = 1000000000;

// The controller whose callback is running must outlive it: it goes at the next turn.
void retire(std::unique_ptr<CaptureController> controller) {
    // The pointer moves into a shared_ptr because the queued block has to be copyable, which a
    // captured unique_ptr would prevent. The block does nothing; its destruction after running
    // drops the last reference and deletes the controller. An empty pointer queues nothing.
    if (!controller)
        return;
    std::shared_ptr<CaptureController> held(controller.release());
    Platform::DispatchQueue::main()->async([held] {});
}

// An all-in-one capture may become a recording; an image capture never does.
bool capturesMayRecord(CaptureProfile::CaptureType captureType) {
    return captureType == CaptureProfile::AllInOne || captureType == CaptureProfile::Video;
}

// True means the capture may go on. Image captures pass unasked, and so does a start where the
// question was switched off or the free space cannot be read. With nothing stored, 900,000,000
// bytes free is below the default of 1,000,000,000 and brings up the question; exactly
// 1,000,000,000 does not.
bool checkHDFreeSpaceForType(CaptureProfile::CaptureType captureType,
                             const std::function<std::optional<qint64>()>& available) {
    if (!capturesMayRecord(captureType))
        return true;
    auto& own = Platform::UserDefaults::standardUserDefaults();
    const qint64 stored = own.integerForKey(QStringLiteral("UserPrefPreflightMinPreRecordSize"));
    const qint64 required = stored > 0 ? stored : kDefaultRequiredFreeSpace;
    if (own.boolForKey(QStringLiteral("HideDiskSpaceNeededAlert")))
        return true;
    const std::optional<qint64> free =
        available ? available()
                  : Platform::FileSystem::availableSpace(
                        URLVistrelDirectories::vistrelPendingCapturesURL());
    if (!free || *free >= required)
        return true;
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = localized("Disk space is low");
    alert.informativeText = localized(
        "You may want to delete some files before recording. Do you want to continue recording?");
    alert.showsSuppressionButton = true;
    alert.buttons = {localized("Continue"), localized("Cancel")};
    const int response = alert.runModal();
    // The suppression is stored whichever button was pressed, so cancelling with the box ticked
    // also means that later recordings start without the question.
    if (alert.suppressed)
        own.setBool(true, QStringLiteral("HideDiskSpaceNeededAlert"));
    return response == Platform::Alert::kFirstButtonReturn;
}

} // namespace

// Allocated once on first use and not deleted, so its destructor does not run at program exit,
// when other statics that it relies on may already be gone.
CaptureProfileExecutor& CaptureProfileExecutor::sharedExecutor() {
    static CaptureProfileExecutor* executor = new CaptureProfileExecutor();
    return *executor;
}

CaptureProfileExecutor::CaptureProfileExecutor(Services services)
    : m_services(std::move(services)) {}

CaptureProfileExecutor::~CaptureProfileExecutor() = default;

void CaptureProfileExecutor::turnOnFileWatcher() {
    // One handler lives as long as the executor, so a second call changes nothing. The clock is
    // copied out of m_services here: services set after this point do not reach the handler's
    // clock, which means setServices has to come first.
    if (m_grabHandler)
        return;
    GrabCaptureHandler::Services services;
    services.inCapture = [this] { return m_inCapture; };
    // The handler's captures take the same finish path as the executor's own. With no preset
    // running, m_currentProfile is null there, and the copy and edit choices come from the shared
    // settings. The returned bool tells the handler whether the capture file was written.
    services.captureFinished = [this](const std::shared_ptr<VistrelImageCapture>& capture) {
        return finishImageCapture(capture);
    };
    services.openRecording = [](const QString& path) {
        Platform::Error error;
        if (!WorkspaceMonitor::openFileWithVistrel(path, &error))
            Platform::log(QStringLiteral("The recording %@ was not opened: %@"), path,
                          error.description());
    };
    const auto count = [](const QString& event, const QString& category) {
        DataCollector::sharedDataCollector().incrementKey(event, category);
    };
    services.countEvent = count;
    // The prompt is handed back as a shared_ptr<void>, so the handler can keep it alive without
    // knowing its type. Dropping the last reference still runs EnableGrabPrompt's own destructor,
    // because the shared_ptr remembers how it was created.
    services.showPrompt = [this, count](std::function<void(bool)> completion) {
        auto prompt = std::make_shared<EnableGrabPrompt>(clock(), count);
        prompt->show(std::move(completion));
        return std::shared_ptr<void>(prompt);
    };
    services.clock = m_services.clock;
    m_grabHandler = std::make_unique<GrabCaptureHandler>(std::move(services));
    m_grabHandler->turnOnFileWatcher();
}

void CaptureProfileExecutor::setServices(Services services) {
    m_services = std::move(services);
}

// Countdown timers and prompts take their time from here, so a clock put into the services drives
// them all; a null one falls back to the system clock.
Platform::Clock& CaptureProfileExecutor::clock() const {
    return m_services.clock ? *m_services.clock : Platform::Clock::system();
}

void CaptureProfileExecutor::beep() const {
    if (m_services.beep)
        m_services.beep();
    else
        QApplication::beep();
}

QString CaptureProfileExecutor::failedUnexpectedlyText() {
    return localized("The capture failed unexpectedly");
}

// --- options ------------------------------------------------------------------------------------

std::optional<QColor> CaptureProfileExecutor::colorForPref(const QString& key) {
    // The stored form is four numbers joined by hyphens: red, green, blue, alpha. "1-0.5-0-1"
    // gives an opaque orange. Since the hyphen is the separator, a negative number or an exponent
    // such as "1e-3" makes more than four parts, and the whole value is refused. The caller then
    // uses its default colour.
    const QString value = Platform::UserDefaults::standardUserDefaults().stringForKey(key);
    const QStringList parts = value.split(QLatin1Char('-'));
    if (value.isEmpty() || parts.size() != 4)
        return std::nullopt;
    float c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts.at(i).toFloat(&ok);
        // A NaN would pass through the clamp below unchanged, so it is refused here. Finite
        // numbers out of range are kept and limited: 2 becomes 1.
        if (!ok || !std::isfinite(c[i]))
            return std::nullopt;
        c[i] = std::clamp(c[i], 0.0f, 1.0f);
    }
    return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
}

// The runtime type decides the kind of copy. A repeat preset is rebuilt as a repeat preset and its
// regions and last choice are carried over by hand; copied as a plain preset, it would no longer
// be recognised by the dynamic_casts below, and the repeat would turn into a fresh selection. A
// field added to the repeat preset needs a look here.
CaptureProfileRef CaptureProfileExecutor::copyOfProfile(const CaptureProfile& profile) {
    if (const auto* repeat = dynamic_cast<const RepeatLastCaptureProfile*>(&profile)) {
        auto copy = RepeatLastCaptureProfile::withCaptureProfile(*repeat);
        copy->lastRegions = repeat->lastRegions;
        copy->lastChoice = repeat->lastChoice;
        return copy;
    }
    return profile.copy();
}

// A preset without a selection task is treated as a region capture, so callers need no null test.
SelectionTypeTask::Type CaptureProfileExecutor::selectionTypeOf(const CaptureProfile& profile) {
    const auto selection = profile.selectionTask();
    return selection ? SelectionTypeTask::Type(selection->selectionType())
                     : SelectionTypeTask::Region;
}

// Returns the name that goes into the "not available" message, or an empty string when the preset
// can be made. The inner switch has no default, which lets a compiler warn about a selection type
// that has not been sorted into either group.
QString CaptureProfileExecutor::unavailableCaptureKind(const CaptureProfile& profile) {
    // A recording is made of a region, a window or a screen; menus, cameras, pages and text
    // are taken as pictures only.
    if (profile.captureType == CaptureProfile::Video) {
        switch (selectionTypeOf(profile)) {
        case SelectionTypeTask::Region:
        case SelectionTypeTask::WindowPicker:
        case SelectionTypeTask::Fullscreen:
            break;
        case SelectionTypeTask::Panoramic:
        case SelectionTypeTask::GrabTextSelection:
        case SelectionTypeTask::Menu:
        case SelectionTypeTask::Webcam:
        case SelectionTypeTask::Webpage:
            return localized("Video");
        }
    }
    return {};
}

QString CaptureProfileExecutor::notAvailableTitle() {
    return localized("Capture Not Available");
}

CaptureOptionsRef CaptureProfileExecutor::captureOptionsForProfile(const CaptureProfile& profile) {
    // Builds a new options object for each capture from the preset, the shared settings and the
    // helper's own settings. Several switches follow from the type alone: a video turns off the
    // scroll buttons, the cursor option and multiple selections, while image and all-in-one
    // captures keep them. The panoramic block near the end overrides some of these, so it has to
    // stay after them.
    auto options = std::make_shared<CaptureOptions>();
    const qint32 type = profile.captureType;
    options->videoMode = type == CaptureProfile::Video;
    options->autoStartVideoRecording = VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QLatin1String(keySharedPref_AutoStartVideo));
    options->showScrollButtons = !options->videoMode;
    options->showFullScreenButton = true;
    options->showCursor = !options->videoMode;
    options->allowMultipleSelections = !options->videoMode;
    options->stopHotkey = HotkeyManager::sharedHotkeyManager().readableKeyComboForCaptureMode(
        captureModeForCaptureType(CaptureProfile::Video));
    options->captureCursor = profile.captureCursor;
    options->startWithWebcam = profile.startWithWebcam;
    // The stored microphone while it is connected, else the default one, else none. Only a
    // capture that may record asks: the devices are a plug-in with the sound server's client,
    // which a helper that only takes pictures never needs.
    if (capturesMayRecord(CaptureProfile::CaptureType(type))) {
        QString microphone = VistrelSharedUserDefaults::standardUserDefaults().stringForKey(
            AudioDeviceListController::kAudioDevice);
        // A stored identifier counts only while the device answers to it. Otherwise the default
        // input takes its place, and with no default the identifier is empty: audioID is then
        // empty and audioName is not set. The name is looked up afterwards, so that it belongs to
        // the device finally chosen and not to the stored one.
        if (microphone.isEmpty() || !VistrelHelpers::verifyAudioDevice(microphone)) {
            const auto fallback =
                DeviceSource::shared().defaultDevice(DeviceSource::MediaType::Audio);
            microphone = fallback ? fallback->uniqueID : QString();
        }
        options->audioID = microphone;
        if (!microphone.isEmpty())
            for (const CaptureDevice& device :
                 DeviceSource::shared().devices(DeviceSource::MediaType::Audio))
                if (device.uniqueID == microphone)
                    options->audioName = device.localizedName;
        options->systemAudioInstalled = DeviceSource::shared().hasMonitorSource();
    }
    options->muted = !profile.micAudioRecording;
    options->systemAudioEnabled = profile.systemAudioRecording;
    options->showMagnifier = Platform::UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("shouldShowMagnifier"));
    const QColor orange(255, 128, 0);
    // An absent or malformed colour setting falls back to orange, separately for the selection and
    // the crosshair.
    options->selectionColor = colorForPref(QStringLiteral("selectionColor")).value_or(orange);
    options->crosshairColor = colorForPref(QStringLiteral("crosshairColor")).value_or(orange);
    options->selectionLineWidth = 2.0f;
    options->magnifierImage = 0;
    options->allowToggleAspectGuides = type != CaptureProfile::Image;
    options->postControllerSizeOffset = QSizeF(20, 30);
    options->showAudioStatus = true;
    options->shouldCaptureSurroundingMenus = true;
    options->showDimensionsInPoints = true;
    options->doPostSelection = false;
    if (selectionTypeOf(profile) == SelectionTypeTask::Panoramic) {
        options->showScrollButtons = false;
        options->panoramicMode = true;
        options->showFullScreenButton = false;
        options->allowToggleAspectGuides = false;
        // The HUD beside the selection; its frames are grabbed live from the screens.
        PanoramicScrollingViewController::Environment environment;
        environment.imageFromScreensRect = [](const QRectF& rect) {
            return CaptureController::liveImageFromScreensRect(rect, Platform::Screens::all());
        };
        options->postControllerOwner =
            PanoramicScrollingViewController::create(std::move(environment));
        // postController is a plain pointer into postControllerOwner. Whoever replaces the owner
        // has to refresh the pointer too, as startSelection does after choosing its panels.
        options->postController = options->postControllerOwner.get();
        options->doPostSelection = true;
    }
    return options;
}

// --- starting -----------------------------------------------------------------------------------

void CaptureProfileExecutor::startCaptureForType(CaptureProfile::CaptureType captureType,
                                                 SelectionTypeTask::Type selectionType) {
    Platform::log(QStringLiteral("Capture asked for type %d with selection type %d"),
                  qint32(captureType), qint32(selectionType));
    // The disk check (and its question) comes once, when the preset's capture starts.
    if (m_inCapture || m_controller) {
        // Called for its effects, not its answer: it beeps, or pauses a running recording and asks
        // about it. The start is dropped in either case.
        canCaptureForType(captureType);
        return;
    }
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Hotkey Start"),
                                                      QStringLiteral("Initiate Capture"));
    // A start by type has no preset of its own, so one is made from the older capture settings and
    // then follows the ordinary preset path. The local object may end with this call, because
    // startCaptureForProfile keeps a copy.
    auto preset = CaptureProfile::profileWithCaptureType(captureType);
    preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(selectionType));
    preset->applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
    startCaptureForProfile(*preset);
}

bool CaptureProfileExecutor::canCaptureForType(CaptureProfile::CaptureType captureType,
                                               Platform::Error*) {
    // Three gates in order: a running recording, another capture under way, then disk space. The
    // recording is tested first because it also leaves m_inCapture or m_controller set, and the
    // person would otherwise get only a beep in place of the question. The error parameter is not
    // filled.
    if (isVideoRecordingActive()) {
        // A start during a recording pauses it and asks what becomes of it; the message is not
        // in the movie, which is paused meanwhile.
        VideoRecordingController* running = recording();
        if (!running->isPaused())
            running->pauseRecording();
        Platform::log(
            QStringLiteral("Can't start a capture because a video recording was in progress."));
        Platform::Alert alert;
        alert.messageText =
            localized("Can't start a capture because a video recording was in progress.");
        alert.informativeText =
            localized("Recording is paused.  This message will not appear in the video.");
        alert.buttons = {localized("Resume Recording"), localized("Stop Recording")};
        // The sheet's answer comes later. By then the executor may be gone or the recording may
        // have ended by itself, so both are tested again before recording() is used. A response
        // that is neither button leaves the recording paused.
        const std::weak_ptr<bool> alive = m_alive;
        alert.beginSheet(nullptr, [this, alive](int response, bool) {
            if (alive.expired() || !isVideoRecordingActive())
                return;
            if (response == Platform::Alert::kFirstButtonReturn)
                recording()->resumeRecording();
            else if (response == Platform::Alert::kSecondButtonReturn)
                recording()->stopRecording();
        });
        return false;
    }
    if (m_inCapture || m_controller) {
        // A capture key during a capture: a sound, and nothing else.
        Platform::log(QStringLiteral("A capture is in progress; this start is ignored"));
        beep();
        return false;
    }
    return checkHDFreeSpaceForType(captureType, m_services.availableSpace);
}

// Returns true when the capture has been ended here. The failure message and the cleanup it leads
// to are then already on their way, so a caller has nothing left to do but return.
bool CaptureProfileExecutor::endIfNotAvailable(const CaptureProfile& profile) {
    const QString kind = unavailableCaptureKind(profile);
    if (kind.isEmpty())
        return false;
    Platform::log(QStringLiteral("Capture not available: %@"), kind);
    // Said plainly and ended: never another kind of capture in its place.
    captureFailed(Platform::format(localized("%@ capture is not available in this version."), kind),
                  notAvailableTitle());
    return true;
}

void CaptureProfileExecutor::startCaptureForProfile(const CaptureProfile& profile) {
    // A kind this build cannot make says so before anything of a capture begins; during a
    // capture the start is refused as every other one.
    if (!m_inCapture && !m_controller && endIfNotAvailable(profile))
        return;
    // This announcement comes before the checks, so it is not a promise: a refused start and a
    // web-page start both return without captureStartedForProfile. A delegate that hides something
    // here cannot count on the second call to balance it.
    if (m_delegate)
        m_delegate->captureWillStartForProfile(profile);
    if (profile.captureType == CaptureProfile::AllInOne)
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("New Workflow Capture"),
                                                          QStringLiteral("Initiate Capture"));
    if (selectionTypeOf(profile) == SelectionTypeTask::Webpage) {
        // No checks and no countdown: the window takes the address and makes the capture.
        prepareWebPageCapture(profile);
        if (m_services.showWebPageWindow)
            m_services.showWebPageWindow();
        else
            Platform::log(QStringLiteral("There is no web-page capture window in this program"));
        return;
    }
    if (!canCaptureForType(CaptureProfile::CaptureType(profile.captureType)))
        return;
    // Set before the delegate hears of the start, so that a start made from inside its callback is
    // refused as one during a capture.
    m_inCapture = true;
    // The caller's preset may be a temporary, while the countdown and the capture outlast this
    // call; from here on they use the copy.
    m_currentProfile = copyOfProfile(profile);
    if (m_delegate)
        m_delegate->captureStartedForProfile(*m_currentProfile);
    // Said before any countdown: a menu capture's panel would otherwise count down for
    // nothing. (A recording says what Wayland cannot record once its countdown is over.)
    if (profile.captureType != CaptureProfile::Video &&
        Platform::Display::DisplayServer::detect() ==
            Platform::Display::DisplayServer::Kind::Wayland) {
        if (const QString why = selectionWaylandCannotMake(selectionTypeOf(profile));
            !why.isEmpty())
            return captureFailed(why, CaptureController::failedTitle());
    }
    m_countdownInProgress = true;
    // Fractions of a second are dropped: 3.7 counts as 3, and 0.5 as 0, which means no countdown.
    // A menu capture with 0 takes the panel's own number of seconds instead, since it cannot work
    // without time to open the menu.
    m_delayTimeRemaining = qint64(std::trunc(CaptureProfile::boundedDelay(profile.captureDelay)));
    m_menuCountdown = selectionTypeOf(profile) == SelectionTypeTask::Menu;
    if (m_menuCountdown) {
        // No key reaches the helper while a menu is open: the capture is timed, with a panel
        // that counts down while the person opens the menu.
        if (m_delayTimeRemaining <= 0)
            m_delayTimeRemaining = MenuCaptureWindowController::countdownSeconds();
        // The panel and its observer are made once and used again by later menu captures. The
        // observer therefore outlives each countdown, and it tests m_countdownInProgress so that a
        // notice arriving at another time does not cancel an unrelated capture.
        if (!m_menuPanel) {
            m_menuPanel = std::make_unique<MenuCaptureWindowController>(&clock());
            m_menuCancelled = Platform::NotificationCenter::defaultCenter().addObserver(
                MenuCaptureWindowController::cancelledNotificationName(), nullptr,
                [this](const auto&) {
                    if (m_countdownInProgress)
                        captureCancelled();
                });
        }
        Platform::log(QStringLiteral("Menu capture in %d seconds"), qint32(m_delayTimeRemaining));
    }
    // Escape is taken from the desktop only when there are seconds to count. The new hold is made
    // before the assignment drops an old one, and both would use the same identifier, so an old
    // hold must already be released here. The end of the countdown and cleanUp both release it.
    if (m_delayTimeRemaining > 0)
        m_escapeHold = watchEscape([this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                stopCountdown();
        });
    delayCaptureCountdown();
}

// The returned object is the registration: Escape is watched until the last reference goes. If the
// key cannot be registered, the result is null and the countdown runs on without it.
std::shared_ptr<void> CaptureProfileExecutor::watchEscape(std::function<void()> pressed) {
    if (m_services.watchEscape)
        return m_services.watchEscape(std::move(pressed));
    static const QString identifier = QStringLiteral("com.korvane.vistrel.countdown-escape");
    auto& keys = Platform::Display::HotKeyCenter::shared();
    Platform::Error error;
    if (!keys.registerKeyAlone(identifier, KeyCodes::kESCKeyCode, std::move(pressed), &error)) {
        Platform::log(QStringLiteral("Escape cannot stop this countdown: %@"), error.message);
        return nullptr;
    }
    // A shared_ptr built with a deleter runs it even though the stored pointer is null, which is
    // what gives the key back. The hold also compares equal to null while it is active, so a test
    // of m_escapeHold cannot tell whether Escape is being watched.
    return std::shared_ptr<void>(nullptr, [](void*) {
        Platform::Display::HotKeyCenter::shared().unregisterHotKey(identifier);
    });
}

void CaptureProfileExecutor::stopCountdown() {
    if (!isCountingDown())
        return;
    Platform::log(QStringLiteral("The countdown was stopped with %d seconds left"),
                  qint32(m_delayTimeRemaining));
    // -1 marks a countdown that was stopped, as against 0 for one that ran out.
    // delayCaptureCountdown goes on to the capture only at 0, so a stopped countdown cannot lead
    // to a grab.
    m_delayTimeRemaining = -1;
    m_timer.cancel();
    m_escapeHold.reset();
    if (m_menuPanel)
        m_menuPanel->close();
    if (m_delayWindow)
        m_delayWindow->close();
    captureCancelled();
}

// One step of the countdown; the timer calls it again after taking a second off. A delay of 3
// shows 3, 2 and 1, and at 0 closes the window, gives up Escape and schedules the grab. With no
// delay the first call goes straight to that last part. The menu panel and the ordinary window are
// alternatives, chosen by m_menuCountdown.
void CaptureProfileExecutor::delayCaptureCountdown() {
    if (m_menuCountdown && m_menuPanel) {
        if (m_delayTimeRemaining > 0)
            m_menuPanel->showWithSeconds(m_delayTimeRemaining);
        else
            m_menuPanel->close();
    } else if (m_delayTimeRemaining > 0) {
        if (!m_delayWindow)
            m_delayWindow = std::make_unique<DelayCountdownWindowController>(
                [this, alive = std::weak_ptr<bool>(m_alive)] {
                    if (!alive.expired())
                        stopCountdown();
                });
        m_delayWindow->showWithSeconds(m_delayTimeRemaining);
    } else if (m_delayWindow) {
        // Gone before the grab, so that it is in no picture.
        m_delayWindow->close();
    }
    if (m_delayTimeRemaining > 0) {
        m_timer = clock().schedule(std::chrono::seconds(1), [this] {
            --m_delayTimeRemaining;
            delayCaptureCountdown();
        });
        return;
    }
    m_countdownInProgress = false;
    // The selection that follows takes Escape itself.
    m_escapeHold.reset();
    // Anything other than zero here means that the countdown was stopped, and a missing preset
    // means that cleanUp has already run. Neither may reach the grab.
    if (m_delayTimeRemaining != 0 || !m_currentProfile)
        return;
    // A moment for what was hidden before the capture to leave the screen.
    const CaptureProfileRef profile = m_currentProfile;
    // The timer is set first and the overlay is prepared afterwards, so the preparation uses up
    // the 50 milliseconds instead of adding to them. The closure holds its own reference to the
    // preset, as m_currentProfile is replaced during doCaptureForProfile.
    m_timer = clock().schedule(std::chrono::milliseconds(50),
                               [this, profile] { doCaptureForProfile(*profile); });
    prepareOverlayDuringWait(*profile);
}

void CaptureProfileExecutor::prepareOverlayDuringWait(const CaptureProfile& profile) {
    // Only the desktop's own overlay, and only selections that open the region overlay; the
    // window picker's spread windows are left to make their own.
    if (m_services.controllerEnvironment.host)
        return;
    // A repeat takes its regions again without any overlay.
    if (const auto* repeat = dynamic_cast<const RepeatLastCaptureProfile*>(&profile);
        repeat && !repeat->lastRegions.isEmpty() && !repeat->lastRegions.first().isNull())
        return;
    switch (selectionTypeOf(profile)) {
    case SelectionTypeTask::Region:
    case SelectionTypeTask::Panoramic:
    case SelectionTypeTask::GrabTextSelection:
        break;
    default:
        return;
    }
    if (Platform::Display::DisplayServer::detect() ==
        Platform::Display::DisplayServer::Kind::Wayland)
        return;
    const QList<Platform::ScreenInfo> screens = m_services.controllerEnvironment.screens.isEmpty()
                                                    ? Platform::Screens::all()
                                                    : m_services.controllerEnvironment.screens;
    QList<QRectF> frames;
    QList<QSize> screenPixels;
    QRectF all;
    // Each screen's pixels use its own scale, while the whole desktop uses the largest one, and at
    // least 1. A 1920 by 1080 screen at scale 1 beside a 2560 by 1440 one at scale 2 gives 1920 by
    // 1080 and 5120 by 2880 for the copies, and 8960 by 2880 for the grab.
    qreal scale = 1;
    for (const Platform::ScreenInfo& screen : screens) {
        frames << screen.frame;
        screenPixels << (screen.frame.size() * screen.backingScale).toSize();
        all = all.isEmpty() ? screen.frame : all.united(screen.frame);
        scale = std::max(scale, screen.backingScale);
    }
    // The windows stay unmapped until the overlay opens after the grab: the wait's screen is
    // left as it is and the grab holds none of them.
    DesktopOverlayHost::prepareWindows(frames);
    // The key legend too: made, not shown, it changes nothing on the screen before the grab.
    if (m_services.makeHelpWindow) {
        // The form the capture's options will ask for.
        m_preparedHelpWindowForm =
            helpWindowFormFor(profile.captureType == CaptureProfile::Video,
                              selectionTypeOf(profile) == SelectionTypeTask::Panoramic);
        m_preparedHelpWindow = m_services.makeHelpWindow(m_preparedHelpWindowForm);
    }
    // What the memory given back after the last capture costs the first frame in page faults
    // is paid now, on a worker, while the main thread maps the windows: the grab's shared
    // segment (written once by the server) and the buffers of the screens' dimmed copies.
    const QSize pixels = (all.size() * scale).toSize();
    // The cast gives null when the current grabber is of another kind; the worker then prepares
    // just the dimmed copies. The shared pointer and the lists are captured by value, so the block
    // does not depend on this call or on the executor still existing.
    const auto grabber = std::dynamic_pointer_cast<Platform::Display::XScreenGrabber>(
        Platform::Display::ScreenGrabber::current());
    Platform::DispatchQueue::global()->async([grabber, pixels, screenPixels] {
        if (grabber)
            grabber->prepare(pixels);
        RegionSelectorView::prepareDarkenedCopies(screenPixels);
    });
}

// Runs after the wait and settles what is really captured. It works on a copy because a repeat
// changes the type or the selection, and Grab Text adds tasks; the preset as given stays the
// source for what the next repeat remembers. The route is then chosen in order: not available,
// webcam, Wayland, and finally the ordinary selection.
void CaptureProfileExecutor::doCaptureForProfile(const CaptureProfile& given) {
    given.trackCaptureTypeMetrics();
    const CaptureProfileRef profile = copyOfProfile(given);
    bool repeatWithRegions = false;
    QList<QRectF> regions;
    const QList<Platform::ScreenInfo> screens = m_services.controllerEnvironment.screens.isEmpty()
                                                    ? Platform::Screens::all()
                                                    : m_services.controllerEnvironment.screens;
    if (const auto* repeat = dynamic_cast<const RepeatLastCaptureProfile*>(&given)) {
        const QRectF first = repeat->lastRegions.isEmpty() ? QRectF() : repeat->lastRegions.first();
        if (!first.isNull()) {
            // A repeat makes what was made last time, not what the preset first offered. An
            // all-in-one preset that ended in a recording becomes a video here, so no panel asks
            // again. A repeat without stored regions skips this and behaves as the preset itself.
            if (repeat->lastChoice == RepeatLastCaptureProfile::VideoChoice)
                profile->captureType = CaptureProfile::Video;
            else if (repeat->lastChoice == RepeatLastCaptureProfile::PanoramicChoice)
                profile->setSelectionTask(
                    SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Panoramic));
            else
                profile->captureType = CaptureProfile::Image;
            regions = ensureRectsAreOnScreen(repeat->lastRegions, screens);
            // Regions that are on no screen any more are not captured blind: a new
            // selection takes their place.
            repeatWithRegions = !regions.isEmpty();
        }
        // Kept aside until the capture succeeds. Both branches start from the given preset, so a
        // forced type does not replace the original one in it. A cancelled or failed capture loses
        // this object in cleanUp, and the repeat preset stored earlier stays in force.
        m_pendingLastProfile =
            std::static_pointer_cast<RepeatLastCaptureProfile>(copyOfProfile(*repeat));
    } else {
        m_pendingLastProfile = RepeatLastCaptureProfile::withCaptureProfile(given);
    }
    m_currentProfile = profile;
    const SelectionTypeTask::Type selection = selectionTypeOf(*profile);
    // Tested again although the start already did, because a repeat may have changed the type
    // since. An all-in-one preset with a panoramic selection passes the first test, but with a
    // last choice of video it has become a panoramic recording, which cannot be made.
    const bool available = !endIfNotAvailable(*profile);
    // Windows made during the wait for an overlay that is not opening go now, not seconds later.
    const bool regionOverlay = selection == SelectionTypeTask::Region ||
                               selection == SelectionTypeTask::Panoramic ||
                               selection == SelectionTypeTask::GrabTextSelection;
    // An overlay opens only for a region, panoramic or text selection without regions to repeat.
    // In the other cases both the prepared overlay windows and the prepared key legend are given
    // up.
    if (!available || repeatWithRegions || !regionOverlay) {
        DesktopOverlayHost::dropPreparedWindows();
        m_preparedHelpWindow.reset();
    }
    if (!available)
        return;
    // The editor reads the text of the region: the capture carries the task, and the copy
    // of the text when the preset copies to the clipboard.
    if (selection == SelectionTypeTask::GrabTextSelection) {
        // Tasks are added after the preset's own, and the list goes back into the working copy, so
        // a second use of the same preset does not gather them twice. finishImageCapture leaves
        // the picture off the clipboard for these captures, as the clipboard is meant for the
        // text.
        CaptureTaskList tasks = profile->captureTasks.value_or(CaptureTaskList());
        tasks.append(GenericCaptureTask::taskWithOperation(GenericCaptureTask::GrabText));
        if (profile->copyToClipboard)
            tasks.append(
                GenericCaptureTask::taskWithOperation(GenericCaptureTask::CopyToClipboard));
        profile->captureTasks = tasks;
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Grab Text Capture"),
                                                          QStringLiteral("Capture"));
    }
    // The camera's picture needs nothing of the screens.
    if (selection == SelectionTypeTask::Webcam)
        return startWebcamCapture();
    if (Platform::Display::DisplayServer::detect() ==
        Platform::Display::DisplayServer::Kind::Wayland) {
        if (const QString why = selectionWaylandCannotMake(selection); !why.isEmpty())
            return captureFailed(why, CaptureController::failedTitle());
        // A recording's area is chosen on the portal's picture as an image's region is; the
        // recorder then reads the desktop's screen-cast stream.
        const bool video = profile->captureType == CaptureProfile::Video;
        // Window and menu selections were turned away just above for images and videos alike; this
        // covers the remaining recordings that are neither of a region nor of the whole screen. A
        // full-screen video does not take the portal picture as its result: it goes on to
        // startSelection, while a full-screen image ends in startPortalCapture.
        if (video && selection != SelectionTypeTask::Region &&
            selection != SelectionTypeTask::Fullscreen)
            return captureFailed(Platform::Display::DisplayServer::waylandLimitationText(),
                                 CaptureController::failedTitle());
        // Grab Text's region is chosen as an image's is; the editor reads its text.
        if (selection != SelectionTypeTask::Region && selection != SelectionTypeTask::Panoramic &&
            selection != SelectionTypeTask::GrabTextSelection && !video)
            return startPortalCapture();
        // The overlay opens on the portal's picture, frozen as the screens' own; a panoramic
        // capture's frames come from the shared screen, asked for before the overlay opens so
        // that the desktop's sharing dialog never interrupts the person's scrolling.
        return takePortalPicture(
            [this, profile, selection, repeatWithRegions, regions](const QImage& picture) {
                installFrozenPicture(picture);
                // A false result means that the capture has already been cancelled or failed in
                // there, so nothing more is done. The frozen picture is installed by then, and
                // cleanUp takes it out again.
                if (selection == SelectionTypeTask::Panoramic && !startScreenCastFrames())
                    return;
                startSelection(profile, selection, repeatWithRegions, regions);
            });
    }
    startSelection(profile, selection, repeatWithRegions, regions);
}

void CaptureProfileExecutor::startSelection(const CaptureProfileRef& profile,
                                            SelectionTypeTask::Type selection,
                                            bool repeatWithRegions, const QList<QRectF>& regions) {
    // Brings together the options, the panels and the controller, then starts the kind of capture
    // chosen. It is reached directly or from the portal's answer. Everything attached to the
    // options must be in place before the controller is made, because the options move into it.
    CaptureOptionsRef options = captureOptionsForProfile(*profile);
    if (m_services.makeHelpWindow) {
        const Services::HelpWindowForm form =
            helpWindowFormFor(options->videoMode, options->panoramicMode);
        // Taken out of the member even when it does not fit, so a legend made for one capture
        // cannot turn up in a later one. The forms differ when the prepared one was chosen for
        // other options than these; a new window is made then.
        std::shared_ptr<RegionSelectionHelpWindow> prepared =
            std::exchange(m_preparedHelpWindow, nullptr);
        options->helpWindowOwner = prepared && m_preparedHelpWindowForm == form
                                       ? std::move(prepared)
                                       : m_services.makeHelpWindow(form);
        options->helpWindowController = options->helpWindowOwner.get();
    }
    // At most one of these panels replaces what captureOptionsForProfile may have put in the
    // owner. The choice panel is for an all-in-one region that is still to be selected; a repeat
    // already knows its outcome. Without either, the panoramic HUD stays.
    if (options->videoMode && m_services.makeVideoSelectionPanel) {
        options->postControllerOwner = m_services.makeVideoSelectionPanel(options->audioID);
    } else if (profile->captureType == CaptureProfile::AllInOne &&
               selection == SelectionTypeTask::Region && !repeatWithRegions &&
               m_services.makeCaptureChoicePanel) {
        options->postControllerOwner = m_services.makeCaptureChoicePanel();
    }
    // Recomputed after every possible change of the owner, so that the plain pointer and the flag
    // agree with it: a step after the selection exists exactly when there is a controller for it.
    options->postController = options->postControllerOwner.get();
    options->doPostSelection = options->postController != nullptr;
    if (m_screenCast)
        if (const auto panoramic = std::dynamic_pointer_cast<PanoramicScrollingViewController>(
                options->postControllerOwner)) {
            // Frames only while this capture holds the stream: its end closes the share.
            const std::weak_ptr<Platform::Display::ScreenCastGrabber> stream = m_screenCast;
            // Replaces the live screen grab set up with the options. The lock keeps the stream
            // alive during one frame; once cleanUp has dropped m_screenCast, the function returns
            // an empty bitmap.
            panoramic->setImageFromScreensRect([stream](const QRectF& rect) {
                const auto held = stream.lock();
                return held ? CaptureController::liveImageFromScreensRect(
                                  rect, Platform::Screens::all(), held.get())
                            : Platform::Bitmap();
            });
        }
    m_controller = std::make_unique<CaptureController>(this, std::move(options),
                                                       m_services.controllerEnvironment);
    // Each case either starts its capture and returns, or breaks to reach the tutorial check and
    // regionStart. A menu or a picked window with regions to repeat takes the second way, since
    // its rectangles can be captured again without finding the menu or window. A full-screen
    // repeat goes directly and skips the tutorial.
    switch (selection) {
    case SelectionTypeTask::Menu:
        if (!repeatWithRegions)
            return m_controller->startMenuCapture();
        break;
    case SelectionTypeTask::Fullscreen:
        if (repeatWithRegions)
            m_controller->startRepeatCapture(regions);
        else
            m_controller->startFullScreenCapture();
        return;
    case SelectionTypeTask::Webpage:
        // The web-page window makes its own capture.
        return;
    case SelectionTypeTask::WindowPicker:
        if (!repeatWithRegions) {
            m_controller->startPickingWindow();
            return;
        }
        break;
    case SelectionTypeTask::Panoramic:
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Image Panoramic Capture"),
                                                          QStringLiteral("Capture"));
        DataCollector::incrementInAppMessageWithTrigger(QStringLiteral("%1: %2").arg(
            QStringLiteral("Capture"), QStringLiteral("Image Panoramic Capture")));
        // The first panoramic capture is preceded by its own tutorial, not the region one.
        if (!repeatWithRegions && m_services.displayPanoramicScrollingTutorial &&
            !VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
                QLatin1String(Constants::kUserHasUsedPanoramic))) {
            const std::weak_ptr<bool> alive = m_alive;
            // The address serves to recognise this capture and is not dereferenced. A tutorial may
            // be answered after the capture has ended, when m_controller is null or belongs to
            // another one; the answer is ignored then, instead of starting or cancelling the wrong
            // capture.
            CaptureController* controller = m_controller.get();
            const auto current = [this, alive, controller] {
                return !alive.expired() && m_controller.get() == controller;
            };
            m_services.displayPanoramicScrollingTutorial(
                [this, current] {
                    if (current())
                        regionStart(false, {});
                },
                [this, current] {
                    if (current())
                        captureCancelled();
                });
            return;
        }
        break;
    case SelectionTypeTask::Region:
    case SelectionTypeTask::Webcam:
    case SelectionTypeTask::GrabTextSelection:
        break;
    }
    // A window is picked by a click on the region overlay.
    if (shouldShowRegionSelectionTutorial() && m_services.displayRegionSelectionTutorial) {
        const std::weak_ptr<bool> alive = m_alive;
        CaptureController* controller = m_controller.get();
        m_services.displayRegionSelectionTutorial(
            [this, alive, controller, repeatWithRegions, regions](bool start) {
                // A capture that ended meanwhile (the helper quitting) is not started again.
                if (alive.expired() || m_controller.get() != controller)
                    return;
                if (start)
                    regionStart(repeatWithRegions, regions);
                else
                    captureCancelled();
            });
        return;
    }
    regionStart(repeatWithRegions, regions);
}

// m_controller must exist. Callers that arrive later, from a tutorial, have compared it first.
void CaptureProfileExecutor::regionStart(bool repeatWithRegions, const QList<QRectF>& regions) {
    if (repeatWithRegions)
        m_controller->startRepeatCapture(regions);
    else
        m_controller->startSelectingRegion();
}

// Three settings have to agree: the tutorial is asked for in the helper's own settings, onboarding
// is on in the shared ones, and nobody has captured yet. The finish paths set that last flag, so
// the tutorial stops appearing after the first capture.
bool CaptureProfileExecutor::shouldShowRegionSelectionTutorial() {
    const auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    return Platform::UserDefaults::standardUserDefaults().boolForKey(
               QStringLiteral("showRegionSelectionTutorial")) &&
           shared.boolForKey(QLatin1String(keySharedPref_AutoShowOnboarding)) &&
           !shared.boolForKey(QLatin1String(Constants::kUserHasCaptured));
}

void CaptureProfileExecutor::takePortalPicture(std::function<void(const QImage&)> taken) {
    // The limits are logged once per executor. The portal object is held in m_portal because its
    // answer comes later.
    if (!m_toldWaylandLimits) {
        m_toldWaylandLimits = true;
        Platform::log(QStringLiteral("%@"),
                      Platform::Display::DisplayServer::waylandLimitationText());
    }
    m_portal = std::make_unique<Platform::Display::PortalScreenshot>();
    m_portal->capture(
        false, [this, taken = std::move(taken)](const QImage& image, const Platform::Error& error) {
            // A null image is the failure signal, and the error code tells the two cases apart: a
            // person who closed the desktop's dialog gets a quiet cancellation, anything else an
            // alert with the portal's text.
            if (image.isNull()) {
                if (error.code == Platform::Display::kPortalCancelled)
                    return captureCancelled();
                return captureFailed(portalFailureText(error), CaptureController::failedTitle());
            }
            taken(image);
        });
}

void CaptureProfileExecutor::installFrozenPicture(const QImage& picture) {
    // The picture spans the whole layout the desktop reports; the screens' native pixels are
    // Qt's coordinates from the first screen's corner, at the one scale.
    QRect layout;
    // The union covers screens to the left of or above the first one, whose coordinates are
    // negative. Without that, the picture's corner would be placed at the first screen's corner
    // and the selections would be shifted.
    for (const QScreen* screen : QGuiApplication::screens())
        layout = layout.united(screen->geometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint first = primary ? primary->geometry().topLeft() : QPoint();
    const qreal scale = Platform::Screens::uniformScale();
    // Only the distance from the first screen's corner is scaled. With the first screen at 0,0, a
    // second of equal 1920 by 1080 size at -1920,0 and a scale of 2, the origin is -3840,0 and the
    // expected picture 7680 by 2160 pixels.
    const QPoint origin = first + (QPointF(layout.topLeft() - first) * scale).toPoint();
    const QSize pixels = (QSizeF(layout.size()) * scale).toSize();
    // A desktop of mixed scales hands over its picture at the highest one.
    QImage frozen = picture;
    if (!layout.isEmpty() && frozen.size() != pixels)
        frozen = frozen.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The executor keeps its own reference beside the installed one. cleanUp compares the two to
    // know whether the installed grabber is still this picture.
    m_frozenPicture = std::make_shared<Platform::Display::PictureScreenGrabber>(frozen, origin);
    Platform::Display::ScreenGrabber::install(m_frozenPicture);
}

// Called before the overlay opens, and it may hold the calling thread for up to 20 seconds while
// waiting for the first frame. On false the outcome has already been reported, as a cancellation
// when the person declined the share, as a failure otherwise.
bool CaptureProfileExecutor::startScreenCastFrames() {
    Platform::Display::PortalScreenCast::Request request;
    request.purpose = Platform::Display::PortalScreenCast::Request::Purpose::PanoramicCapture;
    // An X grab holds no pointer either: the stitched picture is the content alone.
    request.cursorWanted = false;
    Platform::Error error;
    std::shared_ptr<Platform::Display::ScreenCastSession> session =
        Platform::Display::PortalScreenCast::startRemembered(
            request, QLatin1String(kScreenCastRestoreTokenKey), &error);
    // Session, connection and first frame share one error object, and each step runs only if the
    // one before succeeded. Whatever went wrong last is therefore what gets logged and shown.
    std::shared_ptr<Platform::Display::ScreenCastGrabber> stream =
        session ? Platform::Display::ScreenCastGrabber::connect(session, false, &error) : nullptr;
    // A desktop sends a frame at the start: one that sends none shares nothing to stitch.
    if (stream && !stream->waitForFrame(std::chrono::seconds(20), &error))
        stream.reset();
    if (!stream) {
        Platform::log(QStringLiteral("Panoramic capture: no screen-cast stream: %@"),
                      error.description());
        if (error.code == Platform::Display::kPortalCancelled)
            captureCancelled();
        else
            captureFailed(portalFailureText(error), CaptureController::failedTitle());
        return false;
    }
    m_screenCast = std::move(stream);
    return true;
}

void CaptureProfileExecutor::startPortalCapture() {
    takePortalPicture([this](const QImage& image) {
        // The picture arrives in device pixels, while the capture's rectangle is in points. At a
        // ratio of 2, 3840 by 2160 pixels become a rectangle of 1920 by 1080 with scale 2. The
        // ratio on the image itself goes back to 1, as the scale now travels separately. A ratio
        // below 1 counts as 1.
        const qreal scale = std::max<qreal>(1, image.devicePixelRatio());
        QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pixels.setDevicePixelRatio(1);
        const QSizeF points(pixels.width() / scale, pixels.height() / scale);
        captureFinished(
            VistrelImageCapture::fromScreenImage(pixels, QRectF(QPointF(0, 0), points), scale), {});
    });
}

void CaptureProfileExecutor::startWebcamCapture() {
    if (!m_services.openWebcamWindow) {
        Platform::log(QStringLiteral("There is no webcam window in this program"));
        return captureCancelled();
    }
    // Both callbacks test m_webcam as well as the executor. cleanUp empties it at the first
    // outcome, so a second picture, or a cancel after the picture, finds it null and does nothing.
    const std::weak_ptr<bool> alive = m_alive;
    m_webcam = m_services.openWebcamWindow(
        [this, alive](const Platform::Bitmap& picture) {
            if (!alive.expired() && m_webcam)
                captureFinished(VistrelImageCapture::createWithBitmap(picture), {});
        },
        [this, alive] {
            if (!alive.expired() && m_webcam)
                captureCancelled();
        });
    // Shown once it is held: a camera that fails at once cancels through the held window.
    WebcamCaptureSession* session = m_webcam.get();
    session->show();
}

// --- the web-page window ---------------------------------------------------------------------

void CaptureProfileExecutor::prepareWebPageCapture(const CaptureProfile& profile) {
    // Stores the preset for a capture that the window may make much later or not at all. The
    // repeat preset is set up here too, because this route does not pass through
    // doCaptureForProfile, where the others get theirs.
    m_webPageProfile = copyOfProfile(profile);
    if (const auto* repeat = dynamic_cast<const RepeatLastCaptureProfile*>(&profile))
        m_pendingLastProfile =
            std::static_pointer_cast<RepeatLastCaptureProfile>(copyOfProfile(*repeat));
    else
        m_pendingLastProfile = RepeatLastCaptureProfile::withCaptureProfile(profile);
}

void CaptureProfileExecutor::willStartWebPageCapture() {
    // A window opened without a preset (a dropped address) captures with the older settings.
    if (!m_webPageProfile) {
        auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
        preset->setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Webpage));
        preset->applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
        m_webPageProfile = preset;
    }
    if (m_delegate)
        m_delegate->webPageCaptureWillStart(*m_webPageProfile);
}

void CaptureProfileExecutor::webPageCaptureFinished(const Platform::Bitmap& bitmap,
                                                    const QString& webURL) {
    auto capture = VistrelImageCapture::createWithBitmap(bitmap);
    capture->setWebURL(webURL);
    // finishImageCapture ends in cleanUp, which would tear down the capture now running, so the
    // page is written without it. It changes neither the clipboard nor the stored repeat, and the
    // web-page preset stays set.
    if (m_inCapture || m_controller) {
        // Another capture owns the finish path now; the page is kept for the editor to import.
        Platform::Error error;
        const auto path = m_services.writeCapture
                              ? m_services.writeCapture(*capture, &error)
                              : CaptureArchive::writePendingCapture(*capture, &error);
        Platform::log(QStringLiteral("Web-page capture during another capture: %@"),
                      path ? *path : error.description());
        return;
    }
    // A page can finish without its start having been announced. The fallback preset is made and
    // the delegate told at this point, so that the finish path below has a preset to read.
    if (!m_webPageProfile)
        willStartWebPageCapture();
    m_currentProfile = m_webPageProfile;
    m_webPageProfile.reset();
    captureFinished(std::move(capture), {});
}

void CaptureProfileExecutor::webPageCaptureCancelled() {
    // A pending web-page preset is what marks a page capture as open; without one a closing window
    // reports nothing. During another capture only the preset is dropped, since captureCancelled
    // would clean up that other capture.
    if (!m_webPageProfile)
        return;
    m_webPageProfile.reset();
    if (m_inCapture || m_controller)
        return;
    captureCancelled();
}

// --- outcomes -----------------------------------------------------------------------------------

void CaptureProfileExecutor::captureCancelled() {
    // The end of every abandoned capture, failures included. The delegate hears of the
    // cancellation first and of the cleanup second, the latter from cleanUp itself.
    if (m_delegate)
        m_delegate->captureCancelled();
    cleanUp();
}

void CaptureProfileExecutor::startPanoramicCapture() {
    Platform::log(QStringLiteral("A panoramic capture takes over"));
    captureCancelled();
    // The new start waits for the next turn because the controller being cancelled may be the
    // caller. Its release was queued by cleanUp before this block, and m_inCapture and
    // m_controller are clear by then, so the start is not refused.
    Platform::DispatchQueue::main()->async([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired())
            return;
        auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
        preset->setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Panoramic));
        preset->applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
        startCaptureForProfile(*preset);
    });
}

namespace {

// Answers the prompt's request by switching on the desktop's accessibility. The result goes to the
// log alone; no capture is started from here.
class SwitchAccessibilityOn : public FixScrollingDelegate {
public:
    void fixScrollingCapturePermissions() override {
        if (Platform::Accessibility::enableAccessibility())
            Platform::log(QStringLiteral("Accessibility switched on"));
        else
            Platform::log(QStringLiteral("The desktop's accessibility could not be switched on"));
    }
};

} // namespace

void CaptureProfileExecutor::showAccessibilityPrompt() {
    Platform::log(QStringLiteral("Scrolling areas need accessibility: the prompt shows"));
    // Made on first need and kept, so later requests bring back the same window.
    if (!m_accessibilityPrompt) {
        m_accessibilityPrompt = std::make_unique<ScrollingCaptureOnboardingWindowController>();
        m_accessibilityPrompt->setDelegate(std::make_shared<SwitchAccessibilityOn>());
    }
    m_accessibilityPrompt->showWindow();
}

void CaptureProfileExecutor::captureFailed(const QString& reason, const QString& title) {
    Platform::log(QStringLiteral("Capture failed: %@ %@"), title, reason);
    // Set at once, before the alert is up, so that the time until it appears counts as modal too.
    // The rest of the capture's state also stays as it is until the alert is closed: a start in
    // the meantime still finds m_inCapture set if the capture had begun.
    m_modalRunning = true;
    // The overlay has let go of the desktop before the alert comes up.
    Platform::DispatchQueue::main()->async(
        [this, alive = std::weak_ptr<bool>(m_alive), reason, title] {
            if (alive.expired())
                return;
            Platform::Alert alert;
            alert.messageText = title.isEmpty() ? CaptureController::failedTitle() : title;
            alert.informativeText = reason;
            alert.buttons = {localized("OK")};
            alert.runModal();
            // runModal runs an event loop in which the executor can be destroyed, so the test made
            // before the alert no longer holds after it. Members may be touched only once this one
            // has passed.
            if (alive.expired())
                return;
            m_modalRunning = false;
            captureCancelled();
        });
}

bool CaptureProfileExecutor::copyImageToClipboard(const VistrelImageCapture& capture) {
    // Returns false, with the clipboard untouched, when there is no picture or it cannot be
    // encoded: the types are declared, which replaces the earlier contents, only after the PNG
    // exists.
    const Platform::Bitmap bitmap = capture.renderImage();
    if (bitmap.isNull())
        return false;
    const QByteArray png = Platform::ImageCodecs::write(bitmap, Platform::BitmapFileType::PNG);
    if (png.isEmpty())
        return false;
    Platform::Pasteboard& board =
        m_services.pasteboard ? *m_services.pasteboard : Platform::Pasteboard::general();
    const QString type = QString::fromLatin1(Platform::Pasteboard::kPng);
    board.declareTypes({type}, {});
    return board.setData(png, type);
}

bool CaptureProfileExecutor::editChoice() const {
    return m_currentProfile ? m_currentProfile->previewInEditor
                            : VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
                                  QLatin1String(keySharedPref_EditAfterCapture));
}

bool CaptureProfileExecutor::capturesOpenInEditor() const {
    // Only the editor applies effects: a preset with effect tasks always opens its captures there.
    const bool hasEffects = m_currentProfile && m_currentProfile->captureEffectTasks &&
                            !m_currentProfile->captureEffectTasks->isEmpty();
    // Read this before cleanUp. Without m_currentProfile, the answer comes from the shared setting
    // and a preset's effects are no longer seen.
    return hasEffects || editChoice();
}

CaptureTaskList CaptureProfileExecutor::presetCaptureTasks() const {
    return m_currentProfile ? m_currentProfile->captureTasks.value_or(CaptureTaskList())
                            : CaptureTaskList();
}

void CaptureProfileExecutor::attachPresetTasks(VistrelCapture& capture) const {
    // The editor runs the preset's effect, share and text tasks on the capture it opens.
    if (!m_currentProfile)
        return;
    // Called only for captures that will open in the editor. The other captures have their share
    // tasks run from here by executeCaptureTasks; doing both would share the same capture twice.
    capture.setCaptureEffectTasks(m_currentProfile->captureEffectTasks.value_or(CaptureTaskList()));
    capture.setCaptureTasks(presetCaptureTasks());
}

void CaptureProfileExecutor::saveProfileData() const {
    if (!m_currentProfile)
        return;
    DataCollector& collector = DataCollector::sharedDataCollector();
    if (!m_currentProfile->captureEffectTasks.value_or(CaptureTaskList()).isEmpty())
        collector.incrementKey(QStringLiteral("Preset with Effect"), QStringLiteral("Capture"));
    const CaptureTaskList tasks = presetCaptureTasks();
    // Only the first task is looked at, so a share that comes after another task is not counted.
    if (!tasks.isEmpty() && std::dynamic_pointer_cast<ShareDestinationTask>(tasks.first()))
        collector.incrementKey(QStringLiteral("Preset with Share"), QStringLiteral("Capture"));
}

void CaptureProfileExecutor::captureFinished(const std::shared_ptr<VistrelImageCapture>& captured,
                                             const CaptureChunkRef& cursor) {
    finishImageCapture(captured, cursor);
}

bool CaptureProfileExecutor::finishImageCapture(
    const std::shared_ptr<VistrelImageCapture>& captured, const CaptureChunkRef& cursor) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // A capture holds either one picture or a list of chunks. With neither, there is nothing to
    // write and no file is made.
    if (!captured || (!captured->capture() && captured->captureImages().isEmpty())) {
        if (m_delegate)
            m_delegate->captureCancelled();
        captureFailed(failedUnexpectedlyText(), QString());
        shared.setBool(true, QLatin1String(Constants::kUserHasCaptured));
        return false;
    }
    // The preset decides when there is one. Captures that arrive without a preset, from the file
    // watcher for instance, follow the shared settings.
    const bool copy = m_currentProfile
                          ? m_currentProfile->copyToClipboard
                          : shared.boolForKey(QStringLiteral("copyCaptureToClipboard"));
    const bool grabText = m_currentProfile && m_currentProfile->hasGrabTextSelection();
    bool copied = false;
    // Decided before anything is written, because the preset's tasks have to be attached to the
    // capture first: what is added after writeCapture does not reach the file that the editor
    // opens.
    const bool edit = capturesOpenInEditor();
    saveProfileData();
    if (edit)
        attachPresetTasks(*captured);
    const VistrelImageCapture& capture = *captured;
    if (copy && !grabText) {
        copied = copyImageToClipboard(capture);
        if (copied && m_services.notify)
            m_services.notify(localized("Capture Copied"),
                              localized("Your content is ready to be pasted."));
    }
    shared.setBool(true, QLatin1String(Constants::kUserHasCaptured));

    Platform::Error error;
    std::optional<QString> path;
    if (m_services.writeCapture)
        path = m_services.writeCapture(capture, &error);
    else
        path = CaptureArchive::writePendingCapture(capture, &error);
    if (!path) {
        // Nothing was handed to the editor; the picture is kept where the user can paste it.
        Platform::log(QStringLiteral("The capture file was not written: %@"), error.description());
        // The message below says that the capture is on the clipboard, so it is put there even if
        // the preset did not ask for it; a copy that already succeeded is not made again.
        if (!copied)
            copyImageToClipboard(capture);
        QString reason = error.message;
        if (!error.recoverySuggestion.isEmpty())
            reason += QLatin1Char(' ') + error.recoverySuggestion;
        reason += QLatin1Char(' ') + localized("The capture is on the clipboard.");
        captureFailed(reason.trimmed(), CaptureController::failedTitle());
        return false;
    }
    Platform::log(QStringLiteral("Capture written to %@"), *path);
    // Only a capture that was written becomes the one to repeat. This has to come before cleanUp,
    // which drops m_pendingLastProfile.
    processRepeatImageCapture(capture, cursor);
    if (m_delegate)
        m_delegate->captureFinishedShouldEdit(edit);
    // The list is copied out first because cleanUp resets the preset it comes from. The delayed
    // block keeps this copy and the capture, and needs nothing from the executor.
    const CaptureTaskList tasks = presetCaptureTasks();
    cleanUp();
    // No editor opens this capture: its preset's outputs get it from here, a moment later.
    if (!edit && !tasks.isEmpty()) {
        const QString written = *path;
        Platform::after(
            std::chrono::milliseconds(500), Platform::DispatchQueue::main(),
            [captured, tasks, written] { executeCaptureTasks(written, *captured, tasks); });
    }
    if (edit) {
        const QString written = *path;
        // The editor is opened a turn later, when cleanUp is complete. A new capture asked for
        // meanwhile is then not mistaken for one during this capture.
        Platform::DispatchQueue::main()->async(
            [this, alive = std::weak_ptr<bool>(m_alive), written] {
                if (!alive.expired() && m_delegate)
                    m_delegate->openCaptureWithEditor(written);
            });
    }
    return true;
}

void CaptureProfileExecutor::videoRecordingStarted() {
    Platform::log(QStringLiteral("The recording runs"));
    if (m_delegate)
        m_delegate->videoRecordingStarted();
}

void CaptureProfileExecutor::videoRecordingStopped() {
    Platform::log(QStringLiteral("The recording is paused"));
    if (m_delegate)
        m_delegate->videoRecordingStopped();
}

void CaptureProfileExecutor::videoCaptureFinished(
    const std::shared_ptr<VistrelVideoCapture>& capture) {
    // The recording's counterpart of finishImageCapture, called with a capture that must not be
    // null. It differs in the order of things: the repeat preset is stored before the file is
    // written, so even a recording whose capture file fails can be repeated.
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    DataCollector::sharedDataCollector().incrementKey(
        QStringLiteral("WasScaledVideo"), QStringLiteral("Video"),
        shared.boolForKey(QLatin1String(keySharedPref_ScaleForRetina)) ? 1 : 0);
    shared.setBool(true, QLatin1String(Constants::kUserHasCaptured));
    // The recorded rectangle is what a repeat records again.
    if (m_pendingLastProfile) {
        auto last = std::static_pointer_cast<RepeatLastCaptureProfile>(
            copyOfProfile(*m_pendingLastProfile));
        const QList<Platform::ScreenInfo> screens =
            m_services.controllerEnvironment.screens.isEmpty()
                ? Platform::Screens::all()
                : m_services.controllerEnvironment.screens;
        // The recorder's frame is flipped into the coordinates in which the regions of a repeat
        // are kept. A recording has one rectangle, so the list is replaced and not extended.
        last->lastRegions = {RectHelpers::flippedRect(capture->frame(), screens)};
        last->lastChoice = RepeatLastCaptureProfile::VideoChoice;
        archiveLastCaptureProfile(*last);
    }
    const bool edit = capturesOpenInEditor();
    const CaptureTaskList tasks = presetCaptureTasks();
    for (const CaptureTaskRef& task : tasks)
        if (task && task->shareTask()) {
            // Marked before the archive is written, so that the file carries it. One share task is
            // enough to decide, hence the early end of the loop.
            capture->setWillShare(true);
            break;
        }
    if (edit)
        attachPresetTasks(*capture);
    Platform::Error error;
    const std::optional<QString> path = CaptureArchive::writePendingCapture(*capture, &error);
    if (!path) {
        // The movie stays where the recorder wrote it; the message says where.
        Platform::log(QStringLiteral("The recording's capture file was not written: %@"),
                      error.description());
        return captureFailed(
            Platform::format(localized("The recording is kept at %@."), capture->videoPath()),
            CaptureController::failedTitle());
    }
    Platform::log(QStringLiteral("Recording written to %@"), *path);
    const bool copy = m_currentProfile
                          ? m_currentProfile->copyToClipboard
                          : shared.boolForKey(QStringLiteral("copyCaptureToClipboard"));
    if (copy) {
        const QString copied = QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                                   .filePath(QFileInfo(capture->videoPath()).fileName());
        // A movie already in the shared folder is offered as it is, since copying a file onto
        // itself would fail. Elsewhere, QFile::copy does not overwrite: a file of the same name
        // leads to the log line, and the clipboard keeps its earlier contents.
        if (QFileInfo(copied).absoluteFilePath() ==
                QFileInfo(capture->videoPath()).absoluteFilePath() ||
            QFile::copy(capture->videoPath(), copied)) {
            Platform::Pasteboard& board =
                m_services.pasteboard ? *m_services.pasteboard : Platform::Pasteboard::general();
            board.writeFileNames({copied});
        } else {
            Platform::log(
                QStringLiteral("The recording could not be copied for the clipboard to %@"),
                copied);
        }
    }
    if (m_delegate)
        m_delegate->captureFinishedShouldEdit(edit);
    cleanUp();
    if (!edit && !tasks.isEmpty())
        Platform::after(std::chrono::milliseconds(500), Platform::DispatchQueue::main(),
                        [capture, tasks] { executeCaptureTasks(*capture, tasks); });
    if (edit) {
        const QString written = *path;
        Platform::DispatchQueue::main()->async(
            [this, alive = std::weak_ptr<bool>(m_alive), written] {
                if (!alive.expired() && m_delegate)
                    m_delegate->openCaptureWithEditor(written);
            });
    }
}

std::optional<QString>
CaptureProfileExecutor::writeCaptureInfo(const std::shared_ptr<VistrelCapture>& capture,
                                         Platform::Error* error) {
    // Writes a capture that did not come from the executor's own selection, and returns its path
    // at once; telling the delegate, opening the editor and sharing follow on the main queue. It
    // leaves the running capture alone: no cleanUp, no clipboard and no change to the repeat
    // preset. A null capture returns nothing and does not set the error.
    if (!capture)
        return std::nullopt;
    // A phone's file that lands while a preset with effects runs goes to the editor too: the
    // helper never applies effects, and sharing it without them would drop them unseen.
    const bool edit = capturesOpenInEditor();
    const CaptureTaskList tasks = presetCaptureTasks();
    saveProfileData();
    if (edit)
        attachPresetTasks(*capture);
    const auto picture = std::dynamic_pointer_cast<VistrelImageCapture>(capture);
    // The writing hook takes pictures only, so a video goes to the archive even when the hook is
    // set.
    const auto path = picture && m_services.writeCapture
                          ? m_services.writeCapture(*picture, error)
                          : CaptureArchive::writePendingCapture(*capture, error);
    if (!path)
        return std::nullopt;
    Platform::log(QStringLiteral("Capture written to %@"), *path);
    const QString written = *path;
    // The edit choice and the tasks were read when the file was written and are captured by value.
    // The preset in force may have ended or changed by the time the block runs.
    Platform::DispatchQueue::main()->async(
        [this, alive = std::weak_ptr<bool>(m_alive), capture, edit, tasks, written] {
            if (alive.expired())
                return;
            if (m_delegate)
                m_delegate->captureFinishedShouldEdit(edit);
            if (edit) {
                if (m_delegate)
                    m_delegate->openCaptureWithEditor(written);
                return;
            }
            if (tasks.isEmpty())
                return;
            Platform::after(
                std::chrono::milliseconds(500), Platform::DispatchQueue::main(),
                [capture, tasks, written] {
                    if (auto image = std::dynamic_pointer_cast<VistrelImageCapture>(capture))
                        executeCaptureTasks(written, *image, tasks);
                    else if (auto video = std::dynamic_pointer_cast<VistrelVideoCapture>(capture))
                        executeCaptureTasks(*video, tasks);
                });
        });
    return path;
}

QString CaptureProfileExecutor::temporaryShareFilePath(const QString& archivePath) {
    // Only the last extension is replaced, so a name with dots survives: "Shot 1.2.abc" becomes
    // "Shot 1.2.png" in the shared temporary folder.
    return QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
        .filePath(QFileInfo(archivePath).completeBaseName() + QStringLiteral(".png"));
}

void CaptureProfileExecutor::executeCaptureTasks(const QString& archivePath,
                                                 const VistrelImageCapture& capture,
                                                 const CaptureTaskList& tasks) {
    const QString png = temporaryShareFilePath(archivePath);
    for (const CaptureTaskRef& task : tasks) {
        const auto share = task ? task->shareTask() : nullptr;
        if (!share)
            continue;
        // The picture is encoded at the first share task and used again by the others; a list
        // without share tasks writes nothing. A file already at this path is shared as it stands.
        if (!QFileInfo::exists(png)) {
            QDir().mkpath(QFileInfo(png).path());
            const QByteArray data =
                Platform::ImageCodecs::write(capture.renderImage(), Platform::BitmapFileType::PNG);
            // QSaveFile puts the file in place only at commit, so a failed write leaves no half
            // picture that the existence test above would later accept. All the shares need this
            // file, so a failure ends the loop and not just one task.
            QSaveFile out(png);
            if (data.isEmpty() || !out.open(QIODevice::WriteOnly) ||
                out.write(data) != data.size() || !out.commit()) {
                Platform::log(QStringLiteral("The capture could not be written for sharing to %@"),
                              png);
                return;
            }
        }
        // A system share is addressed by its title, any other by its identifier. A task without an
        // identifier, or with an empty one, is passed over.
        if (share->isSystemShare())
            SharingManager::sharedManager().shareToServiceTitle(share->shareServiceTitle(), png);
        else if (const auto guid = share->shareGUID(); guid && !guid->isEmpty())
            SharingManager::sharedManager().shareToShareGuid(*guid, png, capture.frameRect());
    }
}

void CaptureProfileExecutor::executeCaptureTasks(
    const VistrelVideoCapture& capture, const CaptureTaskList& tasks,
    std::function<void(const QString& sharedFile)> started) {
    std::vector<std::shared_ptr<const ShareDestinationTask>> shares;
    for (const CaptureTaskRef& task : tasks)
        if (const auto share = task ? task->shareTask() : nullptr)
            shares.push_back(share);
    // With nothing to share, the movie is not rewritten and `started` is not called.
    if (shares.empty())
        return;
    const QString recorded = capture.videoPath();
    const QString copy = QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                             .filePath(QFileInfo(recorded).fileName());
    const QRectF frame = capture.frame();
    // Everything is captured by value because the track writer may finish after this call has
    // returned. `started` runs once, after all shares have been handed the file, and receives the
    // file really used, which may be the original recording.
    const auto share = [shares, frame, started](const QString& file) {
        for (const auto& task : shares) {
            if (task->isSystemShare())
                SharingManager::sharedManager().shareToServiceTitle(task->shareServiceTitle(),
                                                                    file);
            else if (const auto guid = task->shareGUID(); guid && !guid->isEmpty())
                SharingManager::sharedManager().shareToShareGuid(*guid, file, frame);
        }
        if (started)
            started(file);
    };
    // Input and output would be the same file here, so the rewriting is left out and the movie is
    // shared with its tracks as recorded.
    if (QFileInfo(copy).absoluteFilePath() == QFileInfo(recorded).absoluteFilePath()) {
        share(recorded);
        return;
    }
    QDir().mkpath(QFileInfo(copy).path());
    MP4TrackRemovingWriter::writeNewMP4ByOnlyKeepingFirstAudioTrackWithInputFileURL(
        recorded, copy, [share, recorded, copy](bool written) {
            if (!written)
                Platform::log(QStringLiteral("The recording %@ is shared as it is: its copy with "
                                             "one sound track failed"),
                              recorded);
            share(written ? copy : recorded);
        });
}

void CaptureProfileExecutor::startLastCaptureProfile() {
    const std::shared_ptr<RepeatLastCaptureProfile> last = lastCaptureProfile();
    if (!last) {
        Platform::log(QStringLiteral("There is no last capture to repeat"));
        beep();
        return;
    }
    startCaptureForProfile(*last);
}

std::shared_ptr<RepeatLastCaptureProfile> CaptureProfileExecutor::lastCaptureProfile() {
    const QByteArray data = Platform::UserDefaults::standardUserDefaults().dataForKey(
        QLatin1String(kLastCaptureProfileKey));
    if (data.isEmpty())
        return nullptr;
    // Decoding is limited to the preset classes, and the object must also turn out to be a repeat
    // preset. Data that fails either way gives null, like no data at all, and is not erased.
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = CaptureProfiles::allowedClasses();
    Platform::Error error;
    auto stored = Platform::KeyedUnarchiver::unarchivedObjectAs<RepeatLastCaptureProfile>(
        data, options, &error);
    if (!stored) {
        // Kept as it is, and read as no last capture.
        Platform::log(QStringLiteral(
                          "The last capture's preset cannot be read (%@); there is none to repeat"),
                      error.isNull() ? QStringLiteral("not a repeat preset") : error.description());
        return nullptr;
    }
    return stored;
}

void CaptureProfileExecutor::archiveLastCaptureProfile(const RepeatLastCaptureProfile& profile) {
    Platform::Error error;
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(copyOfProfile(profile)), &error);
    // An empty result leaves the earlier stored preset in place, so a failed archive costs this
    // repeat and not the previous one.
    if (data.isEmpty()) {
        Platform::log(QStringLiteral("The last capture's preset could not be archived: %@"),
                      error.description());
        return;
    }
    Platform::UserDefaults::standardUserDefaults().setObject(data,
                                                             QLatin1String(kLastCaptureProfileKey));
}

void CaptureProfileExecutor::processRepeatImageCapture(const VistrelImageCapture& capture,
                                                       const CaptureChunkRef& cursor) {
    if (!m_pendingLastProfile)
        return;
    // Regions are rewritten on a copy of the pending preset. Chunk origins count from the
    // capture's own corner, so the frame's corner is added: a frame at 100,50 with a 200 by 100
    // chunk at 20,30 stores a region at 120,80 of that size.
    auto last =
        std::static_pointer_cast<RepeatLastCaptureProfile>(copyOfProfile(*m_pendingLastProfile));
    last->lastRegions.clear();
    const QRectF frame = capture.frameRect();
    // Every selected region is remembered; the pointer's chunk is the only one left out.
    if (!capture.capture())
        for (const CaptureChunkRef& chunk : capture.captureImages())
            if (chunk != cursor)
                last->lastRegions << QRectF(chunk->origin() + frame.topLeft(),
                                            chunk->image().size());
    // A capture made of one picture, or of no chunk but the pointer's, is remembered as its whole
    // frame. The list is therefore not left empty, which a repeat would take as a request for a
    // new selection.
    if (last->lastRegions.isEmpty())
        last->lastRegions << frame;
    last->lastChoice = selectionTypeOf(*last) == SelectionTypeTask::Panoramic
                           ? RepeatLastCaptureProfile::PanoramicChoice
                           : RepeatLastCaptureProfile::ImageChoice;
    archiveLastCaptureProfile(*last);
}

QList<QRectF>
CaptureProfileExecutor::ensureRectsAreOnScreen(const QList<QRectF>& rects,
                                               const QList<Platform::ScreenInfo>& screens) {
    // Empty rectangles and those that touch no screen are dropped, for example after a monitor was
    // unplugged. If none is left, the caller opens a new selection.
    QList<QRectF> kept;
    for (const QRectF& rect : rects) {
        if (rect.width() <= 0 || rect.height() <= 0)
            continue;
        const Platform::ScreenInfo* last = nullptr;
        for (const Platform::ScreenInfo& screen : screens) {
            const QRectF i = screen.frame.intersected(rect);
            // Merely sharing an edge gives no width or height and does not count. A rectangle over
            // several screens goes with the last of them in the list.
            if (i.width() > 0 && i.height() > 0)
                last = &screen;
        }
        if (!last)
            continue;
        // The corner stays where it was and only the size is limited to that screen's. On a 1920
        // by 1080 screen, a region of 2500 by 400 becomes 1920 by 400.
        kept << QRectF(rect.topLeft(), QSizeF(std::min(rect.width(), last->frame.width()),
                                              std::min(rect.height(), last->frame.height())));
    }
    return kept;
}

void CaptureProfileExecutor::cleanUp() {
    // Returns the executor to its idle state, and can be called when parts of it are already idle,
    // as each piece is tested first. m_webPageProfile is left alone, so a web-page window that is
    // still open keeps its preset when another capture ends.
    if (m_delegate)
        m_delegate->cleanUp();
    // With the timer cancelled and the count at -1, neither a countdown step nor the scheduled
    // grab of this capture can follow.
    m_timer.cancel();
    m_delayTimeRemaining = -1;
    m_countdownInProgress = false;
    m_escapeHold.reset();
    m_inCapture = false;
    if (m_menuPanel)
        m_menuPanel->close();
    if (m_delayWindow)
        m_delayWindow->close();
    // The controller is often the caller through its delegate, so it is told to clean up now but
    // deleted only at a later turn. Moving it out also leaves m_controller null at once, which is
    // what the start checks and the tutorial callbacks look at.
    if (m_controller)
        m_controller->cleanUp();
    retire(std::move(m_controller));
    if (m_webcam) {
        // The window may be the caller: it goes at the next turn.
        std::shared_ptr<WebcamCaptureSession> held(m_webcam.release());
        Platform::DispatchQueue::main()->async([held] {});
    }
    if (m_portal) {
        std::shared_ptr<Platform::Display::PortalScreenshot> held(m_portal.release());
        Platform::DispatchQueue::main()->async([held] {});
    }
    // The desktop stops sharing the screen with the capture that asked for it.
    m_screenCast.reset();
    // The next capture takes the screens afresh.
    if (m_frozenPicture) {
        // Another grabber may have been installed since. Only this capture's own picture is taken
        // out, so that a newer one is not removed by mistake.
        if (Platform::Display::ScreenGrabber::current() == m_frozenPicture)
            Platform::Display::ScreenGrabber::install(nullptr);
        m_frozenPicture.reset();
    }
    // Last, because the steps before may still call out to the delegate and the controller.
    // Whoever needs the preset after cleanUp must have copied from it beforehand, as the finish
    // paths do.
    m_currentProfile.reset();
    m_pendingLastProfile.reset();
}
