/*
 * Keeps the shortcut fields of a preferences pane in step with the stored combinations. A finished
 * recording goes through the manager to the store, and the manager's notification or a store
 * change leads back to changeCurrentHotkeyForMode(), which fills the field from the store. The
 * fields are matched to modes by position in kModes, so they are set before the pane is shown.
 */
#include "Common/VistrelHotkeys/KeyboardPrefController.h"

#include "Platform/Core/NotificationCenter.h"

using namespace Platform::Display;

// A null store makes the observer watch the shared one. With another store, pass the same one the
// manager uses, or the fields would follow changes in a different place from the one they read.
KeyboardPrefController::KeyboardPrefController(HotkeyManager& manager,
                                               Platform::UserDefaults* store)
    : m_manager(manager), m_store(store) {}

void KeyboardPrefController::setFields(const QList<ShortcutRecorderField*>& fields) {
    // The fields are not owned and must outlive their use here.
    m_fields = fields;
}

ShortcutRecorderField* KeyboardPrefController::fieldForMode(quint32 mode) const {
    for (int i = 0; i < int(kModes.size()) && i < m_fields.size(); ++i)
        if (kModes[i] == mode)
            return m_fields[i];
    return nullptr;
}

void KeyboardPrefController::paneDidShow() {
    // The notification observer is added once, however often the pane is shown, while the store
    // observer below is replaced each time.
    if (!m_observingNotification) {
        m_observingNotification = true;
        m_newHotkeyToken = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(HotkeyManager::kNewCaptureHotkeyNotification), nullptr,
            [this](const Platform::Notification& notification) {
                changeCurrentHotkeyForMode(
                    notification.userInfo
                        .value(QString::fromLatin1(HotkeyManager::kHotkeyCaptureModeKey))
                        .toUInt());
            });
    }
    m_hotKeyObserver = std::make_unique<HotkeyObserver>(
        [this](const QString& key) {
            changeCurrentHotkeyForMode(HotkeyObserver::captureModeForKeyCodeKey(key));
        },
        m_store);
    m_hotKeyObserver->beginMakingObservations();
    for (quint32 mode : kModes)
        changeCurrentHotkeyForMode(mode);
}

void KeyboardPrefController::recordingEnded(ShortcutRecorderField* field) {
    const qsizetype at = m_fields.indexOf(field);
    if (at < 0 || at >= qsizetype(kModes.size()))
        return;
    // A negative key code means an emptied field and stores the cleared combination, which passes
    // the conflict check. Other codes are cut to their low 16 bits.
    const KeyCombo combo = field->keyCode() < 0
                               ? KeyCombo::clear()
                               : KeyCombo{qint64(quint16(field->keyCode())),
                                          storedFlagsFromField(field->modifierFlags())};
    m_manager.storeAndNotifyHotKey(combo, kModes[at]);
}

void KeyboardPrefController::restoreShortcuts() {
    for (int i = 0; i < int(kModes.size()); ++i) {
        // Ends any recording in progress before the default is stored for this mode.
        if (i < m_fields.size() && m_fields[i])
            m_fields[i]->endEditing();
        // A default still held by another mode is refused with its alert; the rest go on.
        if (const auto combo = HotkeyManager::defaultKeyComboForCaptureMode(kModes[i]))
            m_manager.storeAndNotifyHotKey(*combo, kModes[i]);
    }
    for (quint32 mode : kModes)
        changeCurrentHotkeyForMode(mode);
}

void KeyboardPrefController::changeCurrentHotkeyForMode(quint32 mode, bool) {
    ShortcutRecorderField* field = fieldForMode(mode);
    // Modes without a field, such as web-page paste, are announced as well and stop here.
    if (!field)
        return;
    const KeyCombo combo = m_manager.storedKeyComboForCaptureMode(mode);
    field->setAllowedModifiers(HotkeyManager::allowedModifiers(), 0, false);
    field->setValue(combo.keyCode, fieldFlagsFromStored(combo.flags));
}
