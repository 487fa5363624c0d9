#pragma once

#include "Platform/Display/KeyTable.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

using Platform::Display::KeyCombo;

// An output button as the output hot keys need it: its profile and its combination.
struct OutputHotkeyButton {
    QString profileGuid;
    std::optional<KeyCombo> hotkeyCombo;
};

// What the output hot keys ask of the editor: its buttons, its window and tray, the output
// manager's type check and the sharing manager.
class OutputHotkeyEnvironment {
public:
    virtual ~OutputHotkeyEnvironment() = default;
    // Every output button; none when an element of the list is not an output button.
    virtual std::optional<QList<OutputHotkeyButton>> allButtons() = 0;
    virtual bool editorWindowIsKey() = 0;
    virtual bool documentIsMedia() = 0;
    // The document's file, empty when it has none.
    virtual QString documentFilePath() = 0;
    virtual int selectedTrayItemCount() = 0;
    virtual bool profileSupportsType(const QString& profileGuid, const QString& type) = 0;
    virtual void share(const QString& profileGuid, const QString& filePath) = 0;
};

// The editor's global combinations of its outputs, registered under each button's profile
// identifier. No conflict check: two outputs, or an output and a capture mode, may share one.
class OutputHotkeyManager {
public:
    static OutputHotkeyManager& shared();
    void setEnvironment(std::shared_ptr<OutputHotkeyEnvironment> environment);

    // May be called from any thread: the registrations are made on the main thread.
    void registerAllHotkeys();
    void registerHotkeyForProfile(const OutputHotkeyButton& button);
    void unregisterHotkeyForProfile(const OutputHotkeyButton& button);
    // The action of every output combination.
    void executeHotkey(const QString& profileGuid);

private:
    std::shared_ptr<OutputHotkeyEnvironment> environment();
    std::shared_ptr<OutputHotkeyEnvironment> m_environment;
};
