/*
 * Keeps the capture modes' key combinations in a settings store, checks them against each other
 * and ties them to the process's hot-key centre. One table maps each mode to its two store keys,
 * its name and its default, and both the manager and the observer work from it. A new combination
 * passes the conflict check, is written as flags and then code, and is either announced by a
 * notification or registered as well. A key press goes from the centre to the current target,
 * which is set, together with its list of handled modes, before registering. The observer reports
 * store changes by key-code key, from which the mode can be looked up again.
 */
#include "Common/VistrelHotkeys/HotkeyManager.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/KeyCodes.h"

using namespace Platform::Display;

namespace {

// One mode's fixed data. The flags key and code key belong together, since a combination is read
// and written through both.
struct ModeRow {
    quint32 mode;
    const char* name; // null: never named in a conflict
    const char* codeKey;
    const char* flagsKey;
    qint64 defaultCode; // -1: nothing registered by default
};

constexpr quint32 kControlShift = StoredModifier::kControl | StoredModifier::kShift;

// The observed key-code keys come in this order.
constexpr ModeRow kModes[] = {
    {1, "Window", keySharedPref_WindowPickerHotkeyCode, keySharedPref_WindowPickerHotkeyFlags,
     KeyCodes::kMKeyCode},
    {5, "All-in-one", keySharedPref_CaptureHotkeyCode, keySharedPref_CaptureHotkeyFlags,
     KeyCodes::kCKeyCode},
    {11, "OneClick All-in-one", keySharedPref_AllInOneHotkeyCode, keySharedPref_AllInOneHotkeyFlags,
     KeyCodes::kOKeyCode},
    {0, "Image", keySharedPref_ImageHotkeyCode, keySharedPref_ImageHotkeyFlags,
     KeyCodes::kSKeyCode},
    {2, "Video", keySharedPref_VideoHotkeyCode, keySharedPref_VideoHotkeyFlags,
     KeyCodes::kVKeyCode},
    {1000, "Start/Pause/Resume", keySharedPref_StartPauseRecordingHotkeyCode,
     keySharedPref_StartPauseRecordingHotkeyFlags, KeyCodes::kSpaceKeyCode},
    {4, "Menu", keySharedPref_MenuHotkeyCode, keySharedPref_MenuHotkeyFlags, KeyCodes::kEKeyCode},
    {6, "Web Page Paste", keySharedPref_WebPagePasteCode, keySharedPref_WebPagePasteFlags,
     KeyCodes::kVKeyCode},
    {10, "Repeat Last Capture", keySharedPref_RepeatLastCaptureCode,
     keySharedPref_RepeatLastCaptureFlags, KeyCodes::kRKeyCode},
    {999, nullptr, keySharedPref_ToggleWebcamHotkeyCode, keySharedPref_ToggleWebcamHotkeyFlags, -1},
};
// Covers the first nine rows of kModes, which leaves the last one, mode 999, unobserved. A new
// observed row goes before that last row and raises this count.
constexpr int kObservedModes = 9;

const ModeRow* rowForMode(quint32 mode) {
    for (const ModeRow& row : kModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// Searches the observed rows alone, so the code key of mode 999 finds nothing here although
// rowForMode() knows the mode.
const ModeRow* rowForCodeKey(const QString& key) {
    for (int i = 0; i < kObservedModes; ++i)
        if (key == QLatin1String(kModes[i].codeKey))
            return &kModes[i];
    return nullptr;
}

} // namespace

HotkeyManager& HotkeyManager::sharedHotkeyManager() {
    static HotkeyManager manager(VistrelSharedUserDefaults::standardUserDefaults());
    return manager;
}

// The store is held by reference and has to outlive the manager.
HotkeyManager::HotkeyManager(Platform::UserDefaults& store) : m_store(store) {}

quint32 HotkeyManager::allowedModifiers() {
    return FieldModifier::kAll;
}

// Mode 5 gives captureMode.5. Registering, unregistering and looking up all go through this
// string, so they meet on the same entry in the centre.
QString HotkeyManager::identifierForCaptureMode(quint32 mode) {
    return QStringLiteral("captureMode.%1").arg(mode);
}

std::optional<KeyCombo> HotkeyManager::keyComboForCaptureMode(quint32 mode) {
    return HotKeyCenter::shared().hotKeyCombo(identifierForCaptureMode(mode));
}

QString HotkeyManager::nameForCaptureMode(quint32 mode) {
    const ModeRow* row = rowForMode(mode);
    return row && row->name ? QString::fromLatin1(row->name) : QString();
}

// Video and web-page paste share the V key by default and differ in their modifiers alone, so the
// two defaults do not conflict. Mode 999 has the code -1 and yields none.
std::optional<KeyCombo> HotkeyManager::defaultKeyComboForCaptureMode(quint32 mode) {
    const ModeRow* row = rowForMode(mode);
    if (!row || row->defaultCode < 0)
        return std::nullopt;
    // Web-page paste is Command+V; every other default is Control+Shift.
    return KeyCombo{row->defaultCode, mode == 6 ? StoredModifier::kCommand : kControlShift};
}

// Keeps a weak reference, so the caller must hold the target for as long as it should receive
// keys.
void HotkeyManager::setHotkeyTarget(std::shared_ptr<HotkeyTarget> target) {
    QMutexLocker lock(&m_mutex);
    m_target = std::move(target);
}

std::shared_ptr<HotkeyTarget> HotkeyManager::hotkeyTarget() const {
    QMutexLocker lock(&m_mutex);
    // The shared pointer keeps the target alive while the caller uses it; it is null once the
    // owner has let go.
    return m_target.lock();
}

// Replaces the whole list and registers nothing itself. registerHotkey() consults the list when it
// runs, so a mode added later needs another registerHotkey() call.
void HotkeyManager::setHotkeyActionModes(const QList<CaptureModes::Mode>& modes) {
    QMutexLocker lock(&m_mutex);
    m_actionModes = modes;
}

bool HotkeyManager::hasHotkeyAction(quint32 mode) const {
    QMutexLocker lock(&m_mutex);
    return m_actionModes.contains(CaptureModes::Mode(mode));
}

KeyComboPersistence HotkeyManager::persistenceKeysForCaptureMode(quint32 mode) const {
    if (const ModeRow* row = rowForMode(mode))
        return {QString::fromLatin1(row->flagsKey), QString::fromLatin1(row->codeKey)};
    return {QString(), QString()};
}

KeyCombo HotkeyManager::storedKeyComboForCaptureMode(quint32 mode) const {
    const KeyComboPersistence keys = persistenceKeysForCaptureMode(mode);
    if (keys.codeKey().isEmpty())
        return KeyCombo::clear(); // a mode outside the table has no combination
    // Negative flags count as no modifiers. Converted directly, -1 would turn into a value with
    // all 64 bits set.
    const qint64 flags = m_store.integerForKey(keys.flagsKey());
    return KeyCombo{m_store.integerForKey(keys.codeKey()), flags < 0 ? 0u : quint64(flags)};
}

QString HotkeyManager::conflictsWithKeyCombo(const KeyCombo& combo, quint32 mode) const {
    // Several modes may be cleared at once; without this return a cleared combination could match
    // another cleared mode and be refused.
    if (combo.isClear())
        return {};
    for (const ModeRow& row : kModes) {
        // Skipping the mode itself lets its present combination be stored again. An unnamed mode
        // is not reported as a conflict, but a combination meant for it is still checked against
        // the named ones. If Window holds Control+Shift+M, storing that for mode 5 returns
        // "Window".
        if (!row.name || row.mode == mode)
            continue;
        if (storedKeyComboForCaptureMode(row.mode) == combo)
            return QString::fromLatin1(row.name);
    }
    return {};
}

bool HotkeyManager::storeKeyCombo(const KeyCombo& combo, quint32 mode) {
    const QString conflict = conflictsWithKeyCombo(combo, mode);
    if (!conflict.isEmpty()) {
        displayConflictMessageForKeyCombo(combo, conflict);
        return false;
    }
    // A mode outside the table gets empty keys, and nothing is written for it.
    const KeyComboPersistence keys = persistenceKeysForCaptureMode(mode);
    if (keys.codeKey().isEmpty())
        return false;
    // The code goes second: watchers wake on the code key and find the flags in place.
    m_store.setInteger(qint64(combo.flags), keys.flagsKey());
    m_store.setInteger(combo.keyCode, keys.codeKey());
    return true;
}

void HotkeyManager::displayConflictMessageForKeyCombo(const KeyCombo& combo,
                                                      const QString& errorMode) const {
    const QString table = QStringLiteral("Common");
    // Stored flags and field flags use different bits, so the flags are converted before the field
    // formatter reads them. The title below uses the formatter for stored flags and takes them as
    // they are.
    const QString readable = StringForFieldFlags(fieldFlagsFromStored(combo.flags)) +
                             HumanStringForKeyCode(combo.keyCode);
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText =
        Platform::format(Platform::tr(table, QStringLiteral("Keyboard shortcut %@ is unavailable")),
                         StringForStoredFlagsAndKeyCode(combo.flags, combo.keyCode));
    alert.informativeText = Platform::format(
        Platform::tr(
            table,
            QStringLiteral("\u201c%@\u201d is assigned for \u201c%@\u201d capture. Select another "
                           "keyboard shortcut.")),
        readable, errorMode);
    alert.buttons = {Platform::tr(table, QStringLiteral("OK"))};
    alert.runModal();
}

bool HotkeyManager::storeAndNotifyHotKey(const KeyCombo& combo, quint32 mode) {
    const bool stored = storeKeyCombo(combo, mode);
    // Posted after a refusal too: a shortcut field may still show the rejected keys, and the
    // notification makes the preferences pane read the stored combination back into it.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kNewCaptureHotkeyNotification), this,
        {{QString::fromLatin1(kHotkeyCaptureModeKey), mode}});
    return stored;
}

bool HotkeyManager::storeAndRegisterHotKey(const KeyCombo& combo, quint32 mode) {
    if (!storeKeyCombo(combo, mode))
        return false;
    // The return value tells that the combination was stored, not whether the centre accepted it.
    // A refused combination leaves the earlier registration in place, as this call is not reached.
    registerHotkey(combo, mode);
    return true;
}

bool HotkeyManager::registerHotkey(const KeyCombo& combo, quint32 mode) {
    HotKeyCenter& center = HotKeyCenter::shared();
    const QString identifier = identifierForCaptureMode(mode);
    // The old registration goes first, whatever follows, so a cleared combination or a mode
    // without an action ends up with no key.
    center.unregisterHotKey(identifier);
    // Stays true when there is nothing to register, so false is left for an attempt that the
    // centre turned down.
    bool registered = true;
    if (combo.isValidHotKey() && !combo.isClear()) {
        const std::shared_ptr<HotkeyTarget> target = hotkeyTarget();
        if (hasHotkeyAction(mode) && target) {
            Platform::Error error;
            const QString name = nameForCaptureMode(mode);
            // What a Wayland desktop lists for the key in its own settings.
            const QString description =
                QStringLiteral("Vistrel: %1").arg(name.isEmpty() ? identifier : name);
            registered = center.registerHotKey(
                identifier, description, combo,
                [this, mode] {
                    // The target is looked up at the press, not at registration, so a replaced
                    // target gets the key and a released one is passed over. hotkeyTarget() has
                    // given up the mutex by the time the handler runs, so the handler may call the
                    // manager's setters without a deadlock.
                    if (const auto current = hotkeyTarget())
                        current->performHotkeyAction(CaptureModes::Mode(mode));
                },
                &error);
            // A missing display or missing global shortcuts is left out of the log, yet the result
            // is still false.
            if (!registered && error.code != Platform::Display::kNoDisplay &&
                error.code != Platform::Display::kNoGlobalShortcuts)
                Platform::log(
                    QStringLiteral("The hot key %@ for capture mode %d was not registered: %@"),
                    StringForStoredFlagsAndKeyCode(combo.flags, combo.keyCode), mode,
                    error.message);
        }
    }
    // Posted after the attempt, whether or not it succeeded, so listeners look at the mode again
    // once the centre is up to date.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kNewCaptureHotkeyNotification), this,
        {{QString::fromLatin1(kHotkeyCaptureModeKey), mode}});
    return registered;
}

// Leaves the stored combination alone and posts nothing, unlike registerHotkey() with a cleared
// combination, which does post.
void HotkeyManager::unregisterHotkeyForCaptureMode(quint32 mode) {
    HotKeyCenter::shared().unregisterHotKey(identifierForCaptureMode(mode));
}

QString HotkeyManager::readableKeyComboForCaptureMode(quint32 mode) const {
    const KeyCombo combo = storedKeyComboForCaptureMode(mode);
    if (!combo.isValidHotKey())
        return {};
    return StringForFieldFlags(fieldFlagsFromStored(combo.flags)) +
           HumanStringForKeyCode(combo.keyCode);
}

HotkeyObserver::HotkeyObserver(ObservationBlock block, Platform::UserDefaults* store)
    : m_store(store ? *store : VistrelSharedUserDefaults::standardUserDefaults()),
      m_block(std::move(block)) {}

HotkeyObserver::~HotkeyObserver() {
    // The tokens go before the block because their callbacks capture this and read m_block.
    m_tokens.clear();
    m_block = nullptr;
}

void HotkeyObserver::beginMakingObservations() {
    // Dropping the earlier tokens lets this be called again without reporting each change twice. A
    // full run adds two per observed key, 18 in all.
    m_tokens.clear();
    for (const QString& key : keysWeAreObserving()) {
        m_tokens.push_back(
            m_store.addObserver(key, [this](const Platform::UserDefaults::Change& change) {
                if (m_block)
                    m_block(change.key);
            }));
        // The other program's store writes its changes as one file, and this store reads
        // them as one: when only the modifiers of a combination changed there, the key code
        // did not change here and would wake nobody. The flags are then read whole with the
        // code, so waking on them keeps the flags-before-code order. Changes made in this
        // process wake on the code key alone.
        const QString flagsKey = flagsKeyForKeyCodeKey(key);
        // The code key is captured by value, since the list being looped over is gone when the
        // callback runs. The block thus receives the code key from both observers, and may be
        // called twice for one change from the other program if both values differ.
        m_tokens.push_back(m_store.addObserver(
            flagsKey, [this, key](const Platform::UserDefaults::Change& change) {
                if (change.fromOtherProcess && m_block)
                    m_block(key);
            }));
    }
}

QStringList HotkeyObserver::keysWeAreObserving() {
    QStringList keys;
    for (int i = 0; i < kObservedModes; ++i)
        keys.append(QString::fromLatin1(kModes[i].codeKey));
    return keys;
}

QString HotkeyObserver::flagsKeyForKeyCodeKey(const QString& key) {
    const ModeRow* row = rowForCodeKey(key);
    return row ? QString::fromLatin1(row->flagsKey) : QString();
}

quint32 HotkeyObserver::captureModeForKeyCodeKey(const QString& key) {
    const ModeRow* row = rowForCodeKey(key);
    // 0 is also the number of Image, so the result is meaningful just for keys from
    // keysWeAreObserving().
    return row ? row->mode : 0;
}
