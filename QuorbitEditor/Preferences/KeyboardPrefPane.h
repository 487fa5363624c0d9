#pragma once

#include "Common/VistrelHotkeys/KeyboardPrefController.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QList>
#include <QPointer>

#include <array>
#include <memory>

class QLabel;
class ShortcutRecorder;

namespace Platform::Display {
class PortalGlobalShortcuts;
}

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
    // Whether the pane shows each key's command and offers to add them to the desktop's own
    // shortcuts, for a desktop that runs our keys' commands instead of letting us hold the
    // keys: under Wayland, until the portal answers that it binds global shortcuts. The
    // portal is asked without waiting, so a portal that hangs never holds the pane.
    bool showsCommands() const { return m_showsCommands; }
    // What a desktop shortcut runs for the field's mode.
    static QString commandForMode(quint32 mode);
    // Adds a shortcut per field to the desktop's keyboard settings (GNOME's), each running its
    // command on the field's combination; the status line says what came of it.
    void addDesktopShortcuts();
    // The field of a capture mode, in the order of KeyboardPrefController::kModes.
    ShortcutRecorder* field(int index) const { return m_fields.at(index); }
    void restoreShortcuts() { m_controller.restoreShortcuts(); }

private:
    // The portal binds the keys: the pane as on X11.
    void hideCommands();

    KeyboardPrefController m_controller;
    QPointer<QWidget> m_view;
    QPointer<QLabel> m_intro;
    QPointer<QLabel> m_desktopStatus;
    QList<QPointer<QWidget>> m_commandWidgets;
    bool m_showsCommands = false;
    std::unique_ptr<Platform::Display::PortalGlobalShortcuts> m_portal;
    std::array<ShortcutRecorder*, 8> m_fields{};
};
