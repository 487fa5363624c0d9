/*
 * Keeps the settings shared by the applications in one property list per group and layers the
 * feature switches on top. Constructing a store resolves the group to a file path, opens it and,
 * if the file is new, fills it from the process's own preferences. Defaults are a separate step:
 * initializeSharedPrefs() has to run before reads can fall back on them. Switches live in two
 * dictionaries, a release set and overrides, which are merged at each read, so either can be
 * replaced without touching the other.
 */
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Display/KeyCodes.h"
#include "Platform/Display/KeyTable.h"

#include <QFile>

#include <unistd.h>

namespace {

// Shared by the registered defaults and isTallyfinchEnabled(), so both spell the key alike.
const QString kSendTallyfinchData = QStringLiteral("sendTallyfinchData");

QString key(const char* text) {
    return QLatin1String(text);
}

// Used for the file path and for m_groupIdentifier, so an empty argument gives the default group
// in both.
QString resolvedGroup(const QString& groupIdentifier) {
    return groupIdentifier.isEmpty() ? VistrelSharedUserDefaults::defaultGroupIdentifier()
                                     : groupIdentifier;
}

} // namespace

QString VistrelSharedUserDefaults::defaultGroupIdentifier() {
    return QLatin1String(Platform::Paths::kAppGroupIdentifier);
}

// For a group "g" other than the default, the result is <data home>/g/<bundle
// name>/Preferences/g.plist: the group names both the folder and the file.
QString VistrelSharedUserDefaults::filePathForGroup(const QString& groupIdentifier) {
    const QString group = resolvedGroup(groupIdentifier);
    Platform::Error error;
    QString container;
    if (group == defaultGroupIdentifier()) {
        // Only this branch can fill `error`; a rejected group name reaches the fatal exit with the
        // error untouched.
        container = Platform::Paths::appGroupContainer(&error);
    } else if (!group.contains(QLatin1Char('/')) && group != QLatin1String("..") &&
               group != QLatin1String(".")) {
        container = Platform::Paths::dataHome() + QLatin1Char('/') + group;
    }
    // Also reached for names such as "a/b", "." or "..", which would lead out of the group's own
    // folder; the process ends instead of opening a store elsewhere.
    if (container.isEmpty()) {
        // The group is a build requirement: without its container there is no shared store.
        qFatal("No app-group container for %s: %s", qPrintable(group),
               qPrintable(error.description()));
    }
    return container + QLatin1Char('/') + QLatin1String(Constants::VistrelBundleName) +
           QStringLiteral("/Preferences/") + group + QStringLiteral(".plist");
}

VistrelSharedUserDefaults& VistrelSharedUserDefaults::standardUserDefaults() {
    // A function-local static is constructed once even when several threads call first. That first
    // call may therefore also do the migration, but it does not register the defaults.
    static VistrelSharedUserDefaults store;
    return store;
}

VistrelSharedUserDefaults::VistrelSharedUserDefaults(const QString& groupIdentifier)
    : VistrelSharedUserDefaults(groupIdentifier, Platform::UserDefaults::standardUserDefaults()) {}

VistrelSharedUserDefaults::VistrelSharedUserDefaults(const QString& groupIdentifier,
                                                     const Platform::UserDefaults& ownPreferences)
    : Platform::UserDefaults(filePathForGroup(groupIdentifier), Sharing::AppGroup),
      m_groupIdentifier(resolvedGroup(groupIdentifier)) {
    // Asked only after the base class has opened the file. Without this condition each launch
    // would overwrite shared settings with the process's own older values.
    if (!wasPreExisting())
        migrateOwnPreferencesToSharedUserDefaults(ownPreferences);
}

QStringList VistrelSharedUserDefaults::keysForAllSharedPrefs() {
    // A key added here reaches only stores created afterwards, because an existing file is never
    // migrated by the constructor.
    static const QStringList keys = {
        key(keySharedPref_ShowCaptureWindow),
        key(keySharedPref_HideDuringCapture),
        key(keySharedPref_CaptureCursor),
        key(keySharedPref_ShowVideoCountdown),
        key(keySharedPref_UseDelayCapture),
        key(keySharedPref_DelayCaptureTime),
        key(keySharedPref_ShowCaptureMenu),
        key(keySharedPref_EditAfterCapture),
        key(keySharedPref_MuteAudio),
        key(keySharedPref_SystemAudioEnabled),
        key(keySharedPref_WindowPickerHotkeyCode),
        key(keySharedPref_WindowPickerHotkeyFlags),
        key(keySharedPref_CaptureHotkeyCode),
        key(keySharedPref_CaptureHotkeyFlags),
        key(keySharedPref_ImageHotkeyCode),
        key(keySharedPref_ImageHotkeyFlags),
        key(keySharedPref_VideoHotkeyCode),
        key(keySharedPref_VideoHotkeyFlags),
        key(keySharedPref_StartPauseRecordingHotkeyCode),
        key(keySharedPref_StartPauseRecordingHotkeyFlags),
        key(keySharedPref_ToggleWebcamHotkeyCode),
        key(keySharedPref_ToggleWebcamHotkeyFlags),
        key(keySharedPref_MenuHotkeyCode),
        key(keySharedPref_MenuHotkeyFlags),
        key(keySharedPref_RepeatLastCaptureCode),
        key(keySharedPref_RepeatLastCaptureFlags),
        key(keySharedPref_WebPagePasteCode),
        key(keySharedPref_WebPagePasteFlags),
        key(keySharedPref_krvConnect),
        key(keySharedPref_krvConnectFriendlyName),
        key(keySharedPref_krvConnectPort),
        key(keySharedValue_VistrelConnectState),
        key(keySharedPref_krvConnectFullSizeImages),
        key(keySharedPref_DownsizeRetina),
        key(keySharedPref_AlwaysUseBlackIcon),
        key(keySharedPref_ScaleForRetina),
    };
    return keys;
}

void VistrelSharedUserDefaults::migrateOwnPreferencesToSharedUserDefaults(
    const Platform::UserDefaults& ownPreferences) {
    for (const QString& name : keysForAllSharedPrefs()) {
        // An invalid value means the key is absent; storing nothing lets a registered default show
        // through later.
        const QVariant value = ownPreferences.objectForKey(name);
        if (value.isValid())
            setObject(value, name);
    }
}

QVariantMap VistrelSharedUserDefaults::sharedRegisteredDefaults() {
    namespace StoredModifier = Platform::Display::StoredModifier;
    // 4096 | 512 = 4608, the mask given to every shortcut below except web page paste.
    constexpr qlonglong kControlShift = StoredModifier::kControl | StoredModifier::kShift;
    constexpr qlonglong kCommand = StoredModifier::kCommand;
    // Gives every number in the map the same type, whatever the type of its constant.
    auto integer = [](qlonglong value) { return QVariant::fromValue<qlonglong>(value); };
    // These values apply only while nothing is stored under a key, so changing one also changes
    // the setting for users who never set it. The webcam shortcut has no entry.
    return {
        {key(keySharedPref_ShowCaptureWindow), false},
        {key(keySharedPref_HideDuringCapture), true},
        {key(keySharedPref_CaptureCursor), true},
        {key(keySharedPref_ShowVideoCountdown), true},
        {key(keySharedPref_ShowCaptureMenu), true},
        {key(keySharedPref_EditAfterCapture), true},
        {key(keySharedPref_MuteAudio), false},
        {key(keySharedPref_SystemAudioEnabled), false},
        {key(keySharedPref_UseDelayCapture), false},
        {key(keySharedPref_DelayCaptureTime), integer(5)},
        {key(keySharedPref_DownsizeRetina), true},
        {key(keySharedPref_ScaleToFitCanvas), true},
        {key(keySharedPref_AlwaysUseBlackIcon), false},
        {key(keySharedPref_ShowFullscreenControls), true},
        {key(keySharedPref_ScaleForRetina), true},
        {key(keySharedPref_AutoStartVideo), false},
        {key(keySharedPref_AutoShowOnboarding), true},
        {key(keySharedPref_VistrelCloudLastUsedEnvironmentKey), QStringLiteral("live")},
        {key(keySharedPref_InAppMessageTriggerEvents), QVariantMap()},
        {key(keySharedPref_DisplayFirefoxPanoramicScrollWarning), true},
        {key(keySharedPref_CaptureHotkeyCode), integer(KeyCodes::kCKeyCode)},
        {key(keySharedPref_CaptureHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_AllInOneHotkeyCode), integer(KeyCodes::kOKeyCode)},
        {key(keySharedPref_AllInOneHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_ImageHotkeyCode), integer(KeyCodes::kSKeyCode)},
        {key(keySharedPref_ImageHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_WindowPickerHotkeyCode), integer(KeyCodes::kMKeyCode)},
        {key(keySharedPref_WindowPickerHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_MenuHotkeyCode), integer(KeyCodes::kEKeyCode)},
        {key(keySharedPref_MenuHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_WebPagePasteCode), integer(KeyCodes::kVKeyCode)},
        {key(keySharedPref_WebPagePasteFlags), integer(kCommand)},
        {key(keySharedPref_VideoHotkeyCode), integer(KeyCodes::kVKeyCode)},
        {key(keySharedPref_VideoHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_StartPauseRecordingHotkeyCode), integer(KeyCodes::kSpaceKeyCode)},
        {key(keySharedPref_StartPauseRecordingHotkeyFlags), integer(kControlShift)},
        {key(keySharedPref_RepeatLastCaptureCode), integer(KeyCodes::kRKeyCode)},
        {key(keySharedPref_RepeatLastCaptureFlags), integer(kControlShift)},
        {key(keySharedPref_krvConnect), false},
        // Announced on the local network: the product, not the person's login name.
        {key(keySharedPref_krvConnectFriendlyName), QStringLiteral("Vistrel 2019")},
        {key(keySharedPref_krvConnectPort), integer(8298)},
        {key(keySharedPref_krvConnectFullSizeImages), false},
        {key(keySharedValue_VistrelConnectState), integer(ConnectStateOff)},
        {QStringLiteral("copyCaptureToClipboard"), false},
        {QStringLiteral("keepHelperAlwaysRunning"), false},
        {kSendTallyfinchData, true},
        {QStringLiteral("sendCrashReports"), true},
    };
}

void VistrelSharedUserDefaults::initializeSharedPrefs() {
    initializeSharedPrefs(standardUserDefaults());
}

void VistrelSharedUserDefaults::initializeSharedPrefs(Platform::UserDefaults& store) {
    // The set is passed as a whole, so a test or another process can give its own store the same
    // defaults.
    store.registerDefaults(sharedRegisteredDefaults());
}

bool VistrelSharedUserDefaults::vistrelConnectEnabled() const {
    return boolForKey(key(keySharedPref_krvConnect));
}

void VistrelSharedUserDefaults::setVistrelConnectEnabled(bool enabled) {
    if (enabled == vistrelConnectEnabled())
        return;
    // The state goes first so that whoever reacts to the switch already finds
    // ConnectStateSwitching. In the other order, a server that started at once and wrote Running
    // would have it overwritten by Switching.
    setVistrelConnectState(ConnectStateSwitching);
    setBool(enabled, key(keySharedPref_krvConnect));
}

// The number is not checked against the enum. A stored -1 comes back as 4294967295, which callers
// must treat like Switching, as they must any unknown value.
quint32 VistrelSharedUserDefaults::vistrelConnectState() const {
    // A removed value reads as its registered default, or 0.
    return static_cast<quint32>(integerForKey(key(keySharedValue_VistrelConnectState)));
}

void VistrelSharedUserDefaults::setVistrelConnectState(quint32 state) {
    // The comparison includes the registered default: setting Off while nothing is stored and Off
    // is registered leaves the key absent.
    if (state == vistrelConnectState())
        return;
    setInteger(state, key(keySharedValue_VistrelConnectState));
}

QVariantMap VistrelSharedUserDefaults::featureSwitches() const {
    QVariantMap merged = dictionaryForKey(key(KRVFeatureSwitchesKey));
    const QVariantMap overrides = featureSwitchOverrides();
    // Inserting replaces an equal key, so the override wins: release {A: false, B: true} with
    // override {A: true} gives {A: true, B: true}. The result is a copy; changing it does not
    // change the store.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

QVariantMap VistrelSharedUserDefaults::featureSwitchOverrides() const {
    return dictionaryForKey(key(KRVFeatureSwitchOverridesKey));
}

void VistrelSharedUserDefaults::removeFeatureSwitchOverrides() {
    // With the dictionary gone, the next read of featureSwitches() shows the release values alone.
    removeObjectForKey(key(KRVFeatureSwitchOverridesKey));
}

void VistrelSharedUserDefaults::configureFeatureSwitches(const QVariantMap& switches) {
    // The dictionary is stored whole, so a switch missing from `switches` disappears from the
    // release set.
    setObject(switches, key(KRVFeatureSwitchesKey));
}

void VistrelSharedUserDefaults::configureDevelopmentFeatureSwitches(const QVariantMap& switches) {
    QVariantMap stored = dictionaryForKey(key(KRVFeatureSwitchesKey));
    if (stored.isEmpty()) {
        configureFeatureSwitches(switches);
        return;
    }
    // Stored {A: false} with given {A: true, B: true} becomes {A: false, B: true}. Only the
    // release set is consulted here; an override does not count as stored.
    for (auto it = switches.cbegin(); it != switches.cend(); ++it) {
        if (!stored.contains(it.key()))
            stored.insert(it.key(), it.value());
    }
    configureFeatureSwitches(stored);
}

void VistrelSharedUserDefaults::setValue(bool value, const QString& featureSwitch) {
    // Starts from the overrides alone, not from the merged switches. Otherwise one debug change
    // would freeze all current release values as overrides, and later releases could not change
    // them.
    QVariantMap overrides = featureSwitchOverrides();
    overrides.insert(featureSwitch, value);
    setObject(overrides, key(KRVFeatureSwitchOverridesKey));
}

QVariant VistrelSharedUserDefaults::valueForFeatureSwitch(const QString& featureSwitch) const {
    // A name in neither dictionary gives an invalid value, which isFeatureEnabled() reads as off.
    return featureSwitches().value(featureSwitch);
}

bool VistrelSharedUserDefaults::isFeatureEnabled(const QString& featureSwitch) const {
    const QVariant value = valueForFeatureSwitch(featureSwitch);
    // The type decides before the value does, because the dictionaries may hold any type.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    // Texts, containers, bytes and dates never enable a switch, so even the text "true" reads as
    // off. UnknownType is the missing switch.
    case QMetaType::QString:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
    case QMetaType::UnknownType:
        return false;
    default:
        // The remaining types are judged as numbers: 0 is off, while 1, -1 and 0.5 are on.
        return value.toDouble() != 0.0;
    }
}

void VistrelSharedUserDefaults::incrementValueForKey(const QString& name) {
    // An absent key counts from its registered default, or from 0, so the first call without a
    // default stores 1.
    setInteger(integerForKey(name) + 1, name);
}

bool VistrelSharedUserDefaults::isTallyfinchEnabled() const {
    // The user's setting defaults to true, but the analytics switch has no default: until a switch
    // set or an override supplies it, the result is false.
    return boolForKey(kSendTallyfinchData) &&
           isFeatureEnabled(key(KRVFeatureSwitchingAnalyticsOnDevKey));
}
