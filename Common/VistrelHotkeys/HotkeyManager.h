#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/KeyTable.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using Platform::Display::KeyCombo;

// The pair of shared-store keys that hold one capture mode's combination.
class KeyComboPersistence {
public:
    KeyComboPersistence(QString flagsKey, QString codeKey)
        : m_flagsKey(std::move(flagsKey)), m_codeKey(std::move(codeKey)) {}
    const QString& flagsKey() const { return m_flagsKey; }
    const QString& codeKey() const { return m_codeKey; }

private:
    QString m_flagsKey;
    QString m_codeKey;
};

// The capture modes: the number under which each global combination is stored in the shared
// store, named in conflicts and registered with the hot-key centre.
namespace CaptureModes {
enum Mode : quint32 {
    Image = 0,
    WindowPicker = 1,
    Video = 2,
    Menu = 4,
    AllInOne = 5,
    WebPagePaste = 6,
    RepeatLastCapture = 10,
    OneClickAllInOne = 11,
    ToggleWebcam = 999,
    StartPauseRecording = 1000,
};
} // namespace CaptureModes

// What receives the hot keys: the pressed combination's mode goes straight to the target,
// which runs that mode's handler.
class HotkeyTarget {
public:
    virtual ~HotkeyTarget() = default;
    virtual void performHotkeyAction(CaptureModes::Mode mode) = 0;
};

// The capture modes' global combinations: stored in the shared store (flags, then key code),
// checked against each other, and registered with the process's hot-key centre under the
// mode's number. The editor only stores them; the capture helper registers and acts on them.
class HotkeyManager {
public:
    static constexpr const char* kNewCaptureHotkeyNotification = "newCaptureHotkey";
    static constexpr const char* kHotkeyCaptureModeKey = "hotkeyCaptureMode";

    // The process's manager over the shared store.
    static HotkeyManager& sharedHotkeyManager();
    // A manager over another store, for tests.
    explicit HotkeyManager(Platform::UserDefaults& store);

    // Shift, Control, Option and Command in the fields' modifier bits: 0x1E0000.
    static quint32 allowedModifiers();
    // The combination registered in this process for the mode, none when nothing is.
    static std::optional<KeyCombo> keyComboForCaptureMode(quint32 mode);
    // The hot-key centre's identifier of a mode.
    static QString identifierForCaptureMode(quint32 mode);
    // The mode's name in the conflict message; empty for modes that have none.
    static QString nameForCaptureMode(quint32 mode);
    // The default combination of a mode with keys, none for 999 and modes without keys.
    static std::optional<KeyCombo> defaultKeyComboForCaptureMode(quint32 mode);

    void setHotkeyTarget(std::shared_ptr<HotkeyTarget> target);
    std::shared_ptr<HotkeyTarget> hotkeyTarget() const;
    // The modes the target has a handler for; only their combinations are registered.
    void setHotkeyActionModes(const QList<CaptureModes::Mode>& modes);
    bool hasHotkeyAction(quint32 mode) const;

    // Both keys empty for a mode without keys.
    KeyComboPersistence persistenceKeysForCaptureMode(quint32 mode) const;
    KeyCombo storedKeyComboForCaptureMode(quint32 mode) const;
    // The name of another named mode whose stored combination equals `combo`, else empty.
    QString conflictsWithKeyCombo(const KeyCombo& combo, quint32 mode) const;
    // On a conflict: the alert, nothing stored, false.
    bool storeKeyCombo(const KeyCombo& combo, quint32 mode);
    void displayConflictMessageForKeyCombo(const KeyCombo& combo, const QString& errorMode) const;
    // The editor's path: stores, then always posts newCaptureHotkey.
    bool storeAndNotifyHotKey(const KeyCombo& combo, quint32 mode);
    // The helper's path for combinations recorded in its own windows.
    bool storeAndRegisterHotKey(const KeyCombo& combo, quint32 mode);
    // Replaces the mode's registration and always posts newCaptureHotkey. False when nothing
    // was registered although the combination is a valid one with an action: the key code is
    // not in the key table, or another program holds the combination (logged either way).
    bool registerHotkey(const KeyCombo& combo, quint32 mode);
    void unregisterHotkeyForCaptureMode(quint32 mode);
    // "Super+Shift+S" for menus, tooltips and labels.
    QString readableKeyComboForCaptureMode(quint32 mode) const;

private:
    Platform::UserDefaults& m_store;
    mutable QMutex m_mutex;
    // Not owned: the manager lives until the process's end, its target only as long as its
    // owner keeps it.
    std::weak_ptr<HotkeyTarget> m_target;
    QList<CaptureModes::Mode> m_actionModes;
};

// Tells its block about changes of the capture modes' key-code keys in the shared store.
class HotkeyObserver {
public:
    using ObservationBlock = std::function<void(const QString& keyPath)>;

    explicit HotkeyObserver(ObservationBlock block, Platform::UserDefaults* store = nullptr);
    ~HotkeyObserver();
    HotkeyObserver(const HotkeyObserver&) = delete;
    HotkeyObserver& operator=(const HotkeyObserver&) = delete;

    void beginMakingObservations();

    // The nine observed key-code keys, in their fixed order.
    static QStringList keysWeAreObserving();
    // The paired flags key, empty for any other key.
    static QString flagsKeyForKeyCodeKey(const QString& key);
    // The mode of an observed key; 0 for any other key.
    static quint32 captureModeForKeyCodeKey(const QString& key);

private:
    Platform::UserDefaults& m_store;
    ObservationBlock m_block;
    std::vector<Platform::ObserverToken> m_tokens;
};
