// The helper's global capture combinations: what it registers, when, and what each does.
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include "Common/CapturePresets/CaptureModeCaptures.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Display/KeyCodes.h"
#include "Platform/Display/KeyTable.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QList>

namespace {

using Handler = void (VistrelCapHelperServer::*)();

// Each mode's handler; the name is what the log says of a press.
struct HandlerRow {
    CaptureModes::Mode mode;
    const char* name;
    Handler handler;
};

// performHotkeyAction takes the first row whose mode matches, so a second row for the same mode
// would never run. The logged name need not equal the method's: WindowPicker logs
// exposeHotkeyPressed but runs windowPickerHotkeyPressed.
const HandlerRow kHandlers[] = {
    {CaptureModes::AllInOne, "regionHotkeyPressed", &VistrelCapHelperServer::regionHotkeyPressed},
    {CaptureModes::OneClickAllInOne, "allInOneCaptureHotkeyPressed",
     &VistrelCapHelperServer::allInOneCaptureHotkeyPressed},
    {CaptureModes::Image, "imageHotkeyPressed", &VistrelCapHelperServer::imageHotkeyPressed},
    {CaptureModes::WindowPicker, "exposeHotkeyPressed",
     &VistrelCapHelperServer::windowPickerHotkeyPressed},
    {CaptureModes::Menu, "menuHotkeyPressed", &VistrelCapHelperServer::menuHotkeyPressed},
    {CaptureModes::Video, "videoHotkeyPressed", &VistrelCapHelperServer::videoHotkeyPressed},
    {CaptureModes::RepeatLastCapture, "repeatLastCaptureHotkeyPressed",
     &VistrelCapHelperServer::repeatLastCaptureHotkeyPressed},
    {CaptureModes::StartPauseRecording, "startPauseRecordingHotkeyPressed",
     &VistrelCapHelperServer::startPauseRecordingHotkeyPressed},
    {CaptureModes::ToggleWebcam, "toggleWebcamHotkeyPressed",
     &VistrelCapHelperServer::toggleWebcamHotkeyPressed},
    {CaptureModes::WebPagePaste, "webPagePasteHotkeyPressed",
     &VistrelCapHelperServer::webPagePasteHotkeyPressed},
};

// Registered at launch, in this order.
constexpr CaptureModes::Mode kLaunchModes[] = {
    CaptureModes::AllInOne,        CaptureModes::Image,
    CaptureModes::WindowPicker,    CaptureModes::Menu,
    CaptureModes::Video,           CaptureModes::RepeatLastCapture,
    CaptureModes::OneClickAllInOne};

// These two modes are absent from kLaunchModes; registerInCaptureHotkeys and
// unregisterInCaptureHotkeys add and drop them.
constexpr CaptureModes::Mode kToggleWebcamMode = CaptureModes::ToggleWebcam;
constexpr CaptureModes::Mode kStartPauseMode = CaptureModes::StartPauseRecording;
// W with Control+Shift.
const KeyCombo kToggleWebcamCombo{KeyCodes::kWKeyCode,
                                  Platform::Display::StoredModifier::kControl |
                                      Platform::Display::StoredModifier::kShift};

// A saved preset's capture, started by its hot key or by the region key.
void startCaptureForPreset(const CaptureProfile& profile) {
    Platform::log(QStringLiteral("Capture asked for type %d with selection type %d"),
                  profile.captureType, qint32(CaptureProfileExecutor::selectionTypeOf(profile)));
    CaptureProfileExecutor::sharedExecutor().startCaptureForProfile(profile);
}

// The fresh capture a mode's hot key starts.
void startCaptureForMode(CaptureModes::Mode mode) {
    // A mode for which captureForCaptureMode gives no capture starts nothing and logs nothing.
    const std::optional<ModeCapture> capture = captureForCaptureMode(mode);
    if (capture)
        CaptureProfileExecutor::sharedExecutor().startCaptureForType(capture->type,
                                                                     capture->selection);
}

} // namespace

// Needs a server already owned by a shared_ptr, since shared_from_this throws otherwise; so it
// cannot be called from the constructor.
void VistrelCapHelperServer::setupHotkeys() {
    HotkeyManager& manager = HotkeyManager::sharedHotkeyManager();
    // The aliasing constructor makes a pointer to the HotkeyTarget base that shares the server's
    // own reference count, rather than a second, independent owner that would delete it twice.
    manager.setHotkeyTarget(
        std::shared_ptr<HotkeyTarget>(shared_from_this(), static_cast<HotkeyTarget*>(this)));
    // The manager gets the modes of the whole handler table, not just those registered at launch,
    // so a row added to kHandlers is passed on here without further change.
    QList<CaptureModes::Mode> modes;
    for (const HandlerRow& row : kHandlers)
        modes << row.mode;
    manager.setHotkeyActionModes(modes);
    // Launch modes take the combination the manager has stored for them; no default is chosen
    // here.
    for (CaptureModes::Mode mode : kLaunchModes)
        manager.registerHotkey(manager.storedKeyComboForCaptureMode(mode), mode);
    updateProfileHotkeys();

    // A combination changed in the editor (or anywhere else) is registered again at once.
    m_hotkeyObserver = std::make_unique<HotkeyObserver>([](const QString& codeKey) {
        HotkeyManager& shared = HotkeyManager::sharedHotkeyManager();
        auto& store = VistrelSharedUserDefaults::standardUserDefaults();
        // The key code and its modifier flags are stored under two separate keys, and the second
        // key is derived from the first.
        const qint64 flags = store.integerForKey(HotkeyObserver::flagsKeyForKeyCodeKey(codeKey));
        // Negative flags become 0, meaning no modifiers. Cast directly, -1 would turn into a
        // 64-bit value with every bit set, and so every modifier. The key code passes through
        // unchanged.
        const KeyCombo combo{store.integerForKey(codeKey), flags < 0 ? 0u : quint64(flags)};
        const quint32 mode = HotkeyObserver::captureModeForKeyCodeKey(codeKey);
        Platform::log(
            QStringLiteral("Capture mode %d now has the hot key %@"), mode,
            Platform::Display::StringForStoredFlagsAndKeyCode(combo.flags, combo.keyCode));
        shared.registerHotkey(combo, mode);
    });
    m_hotkeyObserver->beginMakingObservations();
}

// Runs at launch and again whenever the in-capture keys are registered, so it has to stand being
// repeated. The starter is set before the preset keys are updated, so that a press finds something
// to call.
void VistrelCapHelperServer::updateProfileHotkeys() {
    CaptureProfileHotkeys& presets = CaptureProfileHotkeys::shared();
    presets.setCaptureStarter([](const CaptureProfileRef& profile) {
        Platform::log(QStringLiteral("Hot key: capture preset %@"), profile->identifier);
        startCaptureForPreset(*profile);
    });
    presets.updateProfileHotkeys();
}

void VistrelCapHelperServer::registerInCaptureHotkeys() {
    HotkeyManager& manager = HotkeyManager::sharedHotkeyManager();
    // The webcam key has a fixed combination, which is handed over on every call, while
    // start/pause below uses whatever combination is stored for it.
    manager.storeAndRegisterHotKey(kToggleWebcamCombo, kToggleWebcamMode);
    manager.registerHotkey(manager.storedKeyComboForCaptureMode(kStartPauseMode), kStartPauseMode);
    updateProfileHotkeys();
}

// Drops just the two in-capture modes; the launch modes and the preset keys are left alone.
void VistrelCapHelperServer::unregisterInCaptureHotkeys() {
    HotkeyManager& manager = HotkeyManager::sharedHotkeyManager();
    manager.unregisterHotkeyForCaptureMode(kToggleWebcamMode);
    manager.unregisterHotkeyForCaptureMode(kStartPauseMode);
}

// Shared by key presses and by runCaptureCommand, so a command with a mode behaves exactly as its
// hot key does.
void VistrelCapHelperServer::performHotkeyAction(CaptureModes::Mode mode) {
    for (const HandlerRow& row : kHandlers) {
        if (row.mode == mode) {
            Platform::log(QStringLiteral("Hot key: %@"), QString::fromLatin1(row.name));
            (this->*row.handler)();
            return;
        }
    }
    // Reached when no row matched; the press is logged and otherwise ignored.
    Platform::log(QStringLiteral("No handler for the hot key of capture mode %d"), quint32(mode));
}

void VistrelCapHelperServer::regionHotkeyPressed() {
    // The current preset; without one, an All-in-One capture, whose region offers the
    // image-or-video choice.
    const CaptureProfileRef current =
        CaptureProfileArchiver::sharedArchiver().currentCaptureProfile();
    // AllInOne is passed here, whereas allInOneCaptureHotkeyPressed passes OneClickAllInOne; the
    // two modes are looked up separately and must not be swapped.
    if (!current)
        return startCaptureForMode(CaptureModes::AllInOne);
    startCaptureForPreset(*current);
}

void VistrelCapHelperServer::allInOneCaptureHotkeyPressed() {
    startCaptureForMode(CaptureModes::OneClickAllInOne);
}

void VistrelCapHelperServer::imageHotkeyPressed() {
    startCaptureForMode(CaptureModes::Image);
}

void VistrelCapHelperServer::windowPickerHotkeyPressed() {
    startCaptureForMode(CaptureModes::WindowPicker);
}

void VistrelCapHelperServer::menuHotkeyPressed() {
    startCaptureForMode(CaptureModes::Menu);
}

// Works as a toggle: with no recording active it starts a video capture, and during one it stops
// the recording.
void VistrelCapHelperServer::videoHotkeyPressed() {
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    if (executor.isVideoRecordingActive()) {
        if (VideoRecordingController* recording = executor.recording())
            recording->stopRecording();
        // Returns even when the executor has no recording object to stop, so a press during an
        // active recording cannot start a second capture.
        return;
    }
    startCaptureForMode(CaptureModes::Video);
}

// Bypasses captureForCaptureMode, because what to repeat is known to the executor and not to the
// mode.
void VistrelCapHelperServer::repeatLastCaptureHotkeyPressed() {
    CaptureProfileExecutor::sharedExecutor().startLastCaptureProfile();
}

void VistrelCapHelperServer::startPauseRecordingHotkeyPressed() {
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    VideoRecordingController* recording = executor.recording();
    // Both conditions matter: a recording object may exist while the executor does not count the
    // recording as active, and that case starts a recording too. From there, successive presses
    // pause, resume and pause again.
    if (!recording || !executor.isVideoRecordingActive())
        return startRecording();
    if (recording->isPaused())
        recording->resumeRecording();
    else
        recording->pauseRecording();
}

// Outside an active recording the press does nothing, and it does not start one either.
void VistrelCapHelperServer::toggleWebcamHotkeyPressed() {
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    if (executor.isVideoRecordingActive())
        if (VideoRecordingController* recording = executor.recording())
            recording->toggleWebcam();
}

void VistrelCapHelperServer::runCaptureCommand(const CaptureCommands::Kind& kind) {
    Platform::log(QStringLiteral("Capture command: %@"), kind.name);
    // A command that carries a mode goes through the handler table. One without a mode falls
    // through to a fullscreen image capture, which has no row there.
    if (kind.mode)
        return performHotkeyAction(*kind.mode);
    CaptureProfileExecutor::sharedExecutor().startCaptureForType(CaptureProfile::Image,
                                                                 SelectionTypeTask::Fullscreen);
}

void VistrelCapHelperServer::webPagePasteHotkeyPressed() {
    // The web-page capture window comes later; nothing to paste into yet.
}
