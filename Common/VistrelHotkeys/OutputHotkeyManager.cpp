/*
 * Ties output profiles to global keys and shares the open document when one is pressed. The
 * environment supplies the buttons and the editor's state, so it is set before
 * registerAllHotkeys() can do anything. Each key is registered under its profile's guid, and a
 * press leads to executeHotkey(), which checks the editor's state at that moment.
 */
#include "Common/VistrelHotkeys/OutputHotkeyManager.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Display/HotKeyCenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

using namespace Platform::Display;

namespace {

// False as well when no application object exists yet.
bool onMainThread() {
    auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

OutputHotkeyManager& OutputHotkeyManager::shared() {
    static OutputHotkeyManager manager; // thread-safe static initialisation
    return manager;
}

void OutputHotkeyManager::setEnvironment(std::shared_ptr<OutputHotkeyEnvironment> environment) {
    m_environment = std::move(environment);
}

std::shared_ptr<OutputHotkeyEnvironment> OutputHotkeyManager::environment() {
    return m_environment;
}

void OutputHotkeyManager::registerAllHotkeys() {
    // The start-up calls this from the background task that sets up the outputs; the
    // hot-key centre is used on the main thread only.
    if (!onMainThread()) {
        // Runs the whole method again on the main queue, so the environment is also read there.
        Platform::DispatchQueue::main()->async([this] { registerAllHotkeys(); });
        return;
    }
    // Until the editor installs its window, tray and outputs there is nothing to register.
    const auto env = environment();
    const auto buttons = env ? env->allButtons() : std::nullopt;
    if (!buttons)
        return;
    // Touches just the buttons listed now; a profile no longer listed keeps its key until
    // unregisterHotkeyForProfile() is called.
    for (const OutputHotkeyButton& button : *buttons)
        registerHotkeyForProfile(button);
}

void OutputHotkeyManager::registerHotkeyForProfile(const OutputHotkeyButton& button) {
    if (button.profileGuid.isEmpty())
        return;
    HotKeyCenter& center = HotKeyCenter::shared();
    // Done before the combination is checked, so a profile whose combination was removed loses its
    // old key.
    center.unregisterHotKey(button.profileGuid);
    if (!button.hotkeyCombo || !button.hotkeyCombo->isValidHotKey() ||
        button.hotkeyCombo->isClear())
        return;
    // Copied because the button may be gone when the key is pressed.
    const QString guid = button.profileGuid;
    center.registerHotKey(guid, *button.hotkeyCombo, [this, guid] { executeHotkey(guid); });
}

void OutputHotkeyManager::unregisterHotkeyForProfile(const OutputHotkeyButton& button) {
    if (!button.profileGuid.isEmpty())
        HotKeyCenter::shared().unregisterHotKey(button.profileGuid);
}

void OutputHotkeyManager::executeHotkey(const QString& profileGuid) {
    const auto env = environment();
    // With no selected tray item, or with two, the press does nothing.
    if (!env || !env->editorWindowIsKey() || !env->documentIsMedia() ||
        env->selectedTrayItemCount() != 1)
        return;
    const QString path = env->documentFilePath();
    // The type comes from the file name's extension, png for shot.png, not from the file's
    // content.
    const QString type =
        path.isEmpty() ? QString()
                       : Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
    if (!env->profileSupportsType(profileGuid, type))
        return;
    env->share(profileGuid, path);
}
