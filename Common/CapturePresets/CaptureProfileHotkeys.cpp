/*
 * Ties saved presets to global hot keys. A new combination is first compared with those of the
 * capture modes and the other saved presets, then registered under the preset's identifier. A
 * press does not carry the preset: it looks up the combination in the archiver's live list at that
 * moment and passes the match to the installed starter. The caller therefore has to put the
 * accepted combination into the saved preset itself, and a starter must be set before presses have
 * an effect.
 */
#include "Common/CapturePresets/CaptureProfileHotkeys.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/HotKeyCenter.h"

#include <limits>

namespace {

using Platform::Display::KeyCombo;

// A mode number no capture mode has: the conflict check then takes every mode.
constexpr quint32 kNoCaptureMode = std::numeric_limits<quint32>::max();

// Modal: the call returns once the user has dismissed the alert.
void showHeldByOtherProgram(const KeyCombo& combo) {
    const QString table = QStringLiteral("Common");
    const QString readable =
        Platform::Display::StringForStoredFlagsAndKeyCode(combo.flags, combo.keyCode);
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = Platform::format(
        Platform::tr(table, QStringLiteral("Keyboard shortcut %@ is unavailable")), readable);
    alert.informativeText = Platform::format(
        Platform::tr(
            table,
            QStringLiteral(
                "\u201c%@\u201d is used by another program. Select another keyboard shortcut.")),
        readable);
    alert.buttons = {Platform::tr(table, QStringLiteral("OK"))};
    alert.runModal();
}

} // namespace

// Both arguments are kept as references, so they must outlive this object.
CaptureProfileHotkeys::CaptureProfileHotkeys(HotkeyManager& modes, CaptureProfileArchiver& archiver)
    : m_modes(modes), m_archiver(archiver) {}

CaptureProfileHotkeys::~CaptureProfileHotkeys() {
    // The registered actions capture `this`, so they have to be withdrawn before the object goes
    // away.
    auto& center = Platform::Display::HotKeyCenter::shared();
    for (const QString& identifier : std::as_const(m_registered))
        center.unregisterHotKey(identifier);
}

CaptureProfileHotkeys& CaptureProfileHotkeys::shared() {
    // Not deleted, so the `this` held by its hot-key actions stays valid for the life of the
    // process.
    static CaptureProfileHotkeys* hotkeys = new CaptureProfileHotkeys(
        HotkeyManager::sharedHotkeyManager(), CaptureProfileArchiver::sharedArchiver());
    return *hotkeys;
}

void CaptureProfileHotkeys::setCaptureStarter(CaptureStarter starter) {
    m_starter = std::move(starter);
}

bool CaptureProfileHotkeys::registerHotkey(const KeyCombo& combo, const CaptureProfile& profile,
                                           Platform::Error* error) {
    auto& center = Platform::Display::HotKeyCenter::shared();
    // Done whatever the new combination is, so passing the clear combination is a way to remove a
    // preset's hot key.
    center.unregisterHotKey(profile.identifier);
    // Stays true when there is nothing to register, so a clear or incomplete combination counts as
    // success.
    bool registered = true;
    if (combo.isValidHotKey() && !combo.isClear()) {
        Platform::Error failure;
        registered = center.registerHotKey(
            profile.identifier, combo, [this, combo] { initiateCaptureForHotkey(combo); },
            &failure);
        if (registered)
            m_registered.insert(profile.identifier);
        if (!registered) {
            Platform::log(
                QStringLiteral("The hot key %@ of a capture preset was not registered: %@"),
                Platform::Display::StringForStoredFlagsAndKeyCode(combo.flags, combo.keyCode),
                failure.message);
            if (error)
                *error = failure;
        }
    }
    // Posted after a failed registration too, so observers cannot take it as a sign that the hot
    // key works.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(HotkeyManager::kNewCaptureHotkeyNotification), &m_modes,
        {{QString::fromLatin1(HotkeyManager::kHotkeyCaptureModeKey), profile.identifier}});
    return registered;
}

void CaptureProfileHotkeys::unregisterHotkeyForCaptureProfile(const CaptureProfile& profile) {
    CaptureProfileArchiver::releaseHotkeyOfCaptureProfile(profile);
}

QString CaptureProfileHotkeys::conflictsWithKeyCombo(const KeyCombo& combo,
                                                     const CaptureProfile& profile) const {
    // The clear combination means no hot key, so presets may share it without conflict.
    if (combo.isClear())
        return {};
    // Modes are checked first: when a mode and a preset both hold the combination, the mode is the
    // one named.
    const QString mode = m_modes.conflictsWithKeyCombo(combo, kNoCaptureMode);
    if (!mode.isEmpty())
        return mode;
    for (const auto& saved : m_archiver.captureProfiles()) {
        // The preset is recognised by address, not by identifier. Pass the listed object itself; a
        // copy with the same combination would be reported as conflicting with its own original.
        if (saved.get() == &profile || !saved->hotkeyCombo)
            continue;
        // A preset without a name still holds its combination: it is named by its title.
        if (*saved->hotkeyCombo == combo)
            return saved->profileName && !saved->profileName->isEmpty()
                       ? *saved->profileName
                       : CaptureProfileViewModelUtility::titleForCaptureProfile(*saved);
    }
    return {};
}

bool CaptureProfileHotkeys::storeKeyCombo(const KeyCombo& combo, const CaptureProfile& profile) {
    const QString conflict = conflictsWithKeyCombo(combo, profile);
    if (conflict.isEmpty())
        return true;
    m_modes.displayConflictMessageForKeyCombo(combo, conflict);
    return false;
}

bool CaptureProfileHotkeys::storeAndRegisterHotKey(const KeyCombo& combo,
                                                   const CaptureProfile& profile) {
    if (!storeKeyCombo(combo, profile))
        return false;
    Platform::Error error;
    // Three kinds of failure follow. A refused grab shows an alert and answers false, a missing
    // display answers true, and any other error answers false with just the log entry from
    // registerHotkey().
    if (registerHotkey(combo, profile, &error))
        return true;
    if (error.code == Platform::Display::kGrabRefused) {
        showHeldByOtherProgram(combo);
        return false;
    }
    // Without an X server nothing can be registered, and the combination is still kept.
    return error.code == Platform::Display::kNoDisplay;
}

void CaptureProfileHotkeys::initiateCaptureForHotkey(const KeyCombo& combo) {
    // Looked up at press time, so a preset edited since registration starts with its present
    // settings, and one that no longer has the combination does not start.
    const auto profile = m_archiver.firstProfileWithKeyCombo(combo);
    if (profile && m_starter)
        m_starter(profile);
}

// Results are ignored: a combination that cannot be registered is logged and the remaining presets
// still get their turn. No conflict check is made and no alert appears.
void CaptureProfileHotkeys::updateProfileHotkeys() {
    for (const auto& profile : m_archiver.captureProfiles())
        if (profile->hotkeyCombo && !profile->hotkeyCombo->isClear())
            registerHotkey(*profile->hotkeyCombo, *profile);
}

void CaptureProfileHotkeys::updateKeyCombo(ShortcutRecorderField& field, const KeyCombo& combo) {
    // Stored flags and field flags use different bits, hence the conversion before masking.
    // Modifiers that are not allowed are dropped from what the field shows, while the stored
    // combination is left as it is.
    const quint32 flags =
        Platform::Display::fieldFlagsFromStored(combo.flags) & HotkeyManager::allowedModifiers();
    field.setAllowedModifiers(HotkeyManager::allowedModifiers(), 0, false);
    field.setValue(qint16(combo.keyCode), flags);
    field.endEditing();
}
