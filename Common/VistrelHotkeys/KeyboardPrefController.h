#pragma once

#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Core/ObserverToken.h"

#include <QList>

#include <array>
#include <memory>

// A field that records one key combination and shows it, in the fields' modifier bits.
class ShortcutRecorderField {
public:
    virtual ~ShortcutRecorderField() = default;
    // -1 when the field is empty.
    virtual qint64 keyCode() const = 0;
    virtual quint32 modifierFlags() const = 0;
    virtual void setValue(qint64 keyCode, quint32 modifierFlags) = 0;
    // Which modifiers the field accepts, which it requires, and whether none is accepted.
    virtual void setAllowedModifiers(quint32 allowed, quint32 required, bool allowsEmpty) = 0;
    // Ends an edit in progress.
    virtual void endEditing() = 0;
};

// What the keyboard preferences pane does with its eight fields: each shows its mode's
// stored combination, follows changes made anywhere, and stores what is recorded in it.
// The pane's view supplies the fields.
class KeyboardPrefController {
public:
    // The fields' modes, in the order of the pane.
    static constexpr std::array<quint32, 8> kModes{5, 11, 0, 1, 4, 2, 1000, 10};

    KeyboardPrefController(HotkeyManager& manager, Platform::UserDefaults* store = nullptr);
    // `fields` in the order of kModes.
    void setFields(const QList<ShortcutRecorderField*>& fields);

    // Showing the pane: watches the shared store again and refreshes every field.
    void paneDidShow();
    // The end of a recording in `field`; a field that is not one of the eight changes nothing.
    void recordingEnded(ShortcutRecorderField* field);
    void restoreShortcuts();
    void changeCurrentHotkeyForMode(quint32 mode, bool notify = false);
    HotkeyManager& manager() const { return m_manager; }

private:
    ShortcutRecorderField* fieldForMode(quint32 mode) const;

    HotkeyManager& m_manager;
    Platform::UserDefaults* m_store;
    QList<ShortcutRecorderField*> m_fields;
    std::unique_ptr<HotkeyObserver> m_hotKeyObserver;
    Platform::ObserverToken m_newHotkeyToken;
    bool m_observingNotification = false;
};
