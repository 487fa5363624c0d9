#pragma once

#include "Common/VistrelHotkeys/KeyboardPrefController.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QPointer>

#include <array>

class QLabel;
class ShortcutRecorder;

// The Keyboard pane: the eight capture shortcuts, each in a recorder field, a restore
// button and help. What the fields do is KeyboardPrefController's.
class KeyboardPrefPane : public PreferencePane {
public:
    static constexpr const char* kIdentifier = "prefPaneKeyboard";

    explicit KeyboardPrefPane(HotkeyManager& manager, Platform::UserDefaults* store = nullptr);
    ~KeyboardPrefPane() override;

    // Every request watches the store again and refreshes the fields.
    QWidget* paneView() override;
    QString paneIdentifier() const override { return QString::fromLatin1(kIdentifier); }
    QIcon paneIcon() const override;
    QString humanReadablePaneName() const override;

    KeyboardPrefController& controller() { return m_controller; }
    // Whether the desktop runs our keys' commands instead of letting us hold the keys: a
    // Wayland session whose portal offers no global shortcuts. The pane then shows each key's
    // command and offers to add them to the desktop's own shortcuts.
    static bool desktopRunsCommands();
    // What a desktop shortcut runs for the field's mode.
    static QString commandForMode(quint32 mode);
    // Adds a shortcut per field to the desktop's keyboard settings (GNOME's), each running its
    // command on the field's combination; the status line says what came of it.
    void addDesktopShortcuts();
    // The field of a capture mode, in the order of KeyboardPrefController::kModes.
    ShortcutRecorder* field(int index) const { return m_fields.at(index); }
    void restoreShortcuts() { m_controller.restoreShortcuts(); }

private:
    KeyboardPrefController m_controller;
    QPointer<QWidget> m_view;
    QPointer<QLabel> m_desktopStatus;
    std::array<ShortcutRecorder*, 8> m_fields{};
};
