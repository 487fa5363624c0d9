// The helper's global capture combinations: what it registers, when, and what each does.
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Display/KeyTable.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QHash>

namespace {

using Handler = void (VistrelCapHelperServer::*)();

struct HandlerRow {
    quint32 mode;
    const char* action;
    Handler handler;
};

const HandlerRow kHandlers[] = {
    {5, "regionHotkeyPressed", &VistrelCapHelperServer::regionHotkeyPressed},
    {11, "allInOneCaptureHotkeyPressed", &VistrelCapHelperServer::allInOneCaptureHotkeyPressed},
    {0, "imageHotkeyPressed", &VistrelCapHelperServer::imageHotkeyPressed},
    {1, "exposeHotkeyPressed", &VistrelCapHelperServer::exposeHotkeyPressed},
    {4, "menuHotkeyPressed", &VistrelCapHelperServer::menuHotkeyPressed},
    {2, "videoHotkeyPressed", &VistrelCapHelperServer::videoHotkeyPressed},
    {10, "repeatLastCaptureHotkeyPressed", &VistrelCapHelperServer::repeatLastCaptureHotkeyPressed},
    {1000, "startPauseRecordingHotkeyPressed", &VistrelCapHelperServer::startPauseRecordingHotkeyPressed},
    {999, "toggleWebcamHotkeyPressed", &VistrelCapHelperServer::toggleWebcamHotkeyPressed},
    {6, "webPagePasteHotkeyPressed", &VistrelCapHelperServer::webPagePasteHotkeyPressed},
};

// Registered at launch, in this order.
constexpr quint32 kLaunchModes[] = {5, 0, 1, 4, 2, 10, 11};

constexpr quint32 kToggleWebcamMode = 999;
constexpr quint32 kStartPauseMode = 1000;
// W with Control+Shift.
const KeyCombo kToggleWebcamCombo{13, Platform::Display::CarbonModifier::kControl |
                                          Platform::Display::CarbonModifier::kShift};

// A saved preset's capture, started by its hot key or by the region key.
void startCaptureForPreset(const CaptureProfile& profile) {
    const CaptureProfileStandIn preset = CaptureProfileExecutor::profileFromPreset(profile);
    Platform::log(QStringLiteral("Capture asked for type %d with selection type %d"), preset.captureType,
                  preset.selectionType);
    CaptureProfileExecutor::sharedExecutor().startCaptureForProfile(preset);
}

} // namespace

void VistrelCapHelperServer::setupHotkeys() {
    HotkeyManager& manager = HotkeyManager::sharedHotkeyManager();
    manager.setHotkeyTarget(std::shared_ptr<HotkeyTarget>(shared_from_this(), static_cast<HotkeyTarget*>(this)));
    QMap<quint32, QString> actions;
    for (const HandlerRow& row : kHandlers)
        actions.insert(row.mode, QString::fromLatin1(row.action));
    manager.setHotkeyActions(actions);
    for (quint32 mode : kLaunchModes)
        manager.registerHotkey(manager.storedKeyComboForCaptureMode(mode), mode);
    updateProfileHotkeys();

    // A combination changed in the editor (or anywhere else) is registered again at once.
    m_hotkeyObserver = std::make_unique<HotkeyObserver>([](const QString& codeKey) {
        HotkeyManager& shared = HotkeyManager::sharedHotkeyManager();
        auto& store = VistrelSharedUserDefaults::standardUserDefaults();
        const qint64 flags = store.integerForKey(HotkeyObserver::flagsKeyForKeyCodeKey(codeKey));
        const KeyCombo combo{store.integerForKey(codeKey), flags < 0 ? 0u : quint64(flags)};
        const quint32 mode = HotkeyObserver::captureModeForKeyCodeKey(codeKey);
        Platform::log(QStringLiteral("Capture mode %d now has the hot key %@"), mode,
                      Platform::Display::StringForCarbonModifierFlagsAndKeyCode(combo.flags, combo.keyCode));
        shared.registerHotkey(combo, mode);
    });
    m_hotkeyObserver->beginMakingObservations();
}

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
    manager.storeAndRegisterHotKey(kToggleWebcamCombo, kToggleWebcamMode);
    manager.registerHotkey(manager.storedKeyComboForCaptureMode(kStartPauseMode), kStartPauseMode);
    updateProfileHotkeys();
}

void VistrelCapHelperServer::unregisterInCaptureHotkeys() {
    HotkeyManager& manager = HotkeyManager::sharedHotkeyManager();
    manager.unregisterHotkeyForCaptureMode(kToggleWebcamMode);
    manager.unregisterHotkeyForCaptureMode(kStartPauseMode);
}

void VistrelCapHelperServer::performHotkeyAction(const QString& action) {
    for (const HandlerRow& row : kHandlers) {
        if (action == QLatin1String(row.action)) {
            Platform::log(QStringLiteral("Hot key: %@"), action);
            (this->*row.handler)();
            return;
        }
    }
    Platform::log(QStringLiteral("No handler for the hot-key action %@"), action);
}

void VistrelCapHelperServer::regionHotkeyPressed() {
    // The current preset (an All-in-One capture ends as an image: the image-or-video choice
    // is not built).
    const CaptureProfileRef current = CaptureProfileArchiver::sharedArchiver().currentCaptureProfile();
    if (!current)
        return CaptureProfileExecutor::sharedExecutor().startCaptureForType(0, 1);
    startCaptureForPreset(*current);
}

void VistrelCapHelperServer::allInOneCaptureHotkeyPressed() {
    CaptureProfileExecutor::sharedExecutor().startCaptureForType(0, 1);
}

void VistrelCapHelperServer::imageHotkeyPressed() {
    CaptureProfileExecutor::sharedExecutor().startCaptureForType(1, 1);
}

void VistrelCapHelperServer::exposeHotkeyPressed() {
    CaptureProfileExecutor::sharedExecutor().startCaptureForType(1, 0);
}

void VistrelCapHelperServer::menuHotkeyPressed() {
    CaptureProfileExecutor::sharedExecutor().startCaptureForType(1, 4);
}

void VistrelCapHelperServer::videoHotkeyPressed() {
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    if (!executor.isRecording())
        executor.startCaptureForType(2, 1);
}

void VistrelCapHelperServer::repeatLastCaptureHotkeyPressed() {
    CaptureProfileExecutor::sharedExecutor().startLastCaptureProfile();
}

void VistrelCapHelperServer::startPauseRecordingHotkeyPressed() {
    Platform::log(QStringLiteral("Video recording is not in this build"));
}

void VistrelCapHelperServer::toggleWebcamHotkeyPressed() {
    // Only while recording, and recordings are not in this build.
}

void VistrelCapHelperServer::webPagePasteHotkeyPressed() {
    // The web-page capture window comes later; nothing to paste into yet.
}
