#pragma once

#include "Common/VistrelHotkeys/KeyboardPrefController.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QPointer>

#include <array>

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
    // The field of a capture mode, in the order of KeyboardPrefController::kModes.
    ShortcutRecorder* field(int index) const { return m_fields.at(index); }
    void restoreShortcuts() { m_controller.restoreShortcuts(); }

private:
    KeyboardPrefController m_controller;
    QPointer<QWidget> m_view;
    std::array<ShortcutRecorder*, 8> m_fields{};
};
