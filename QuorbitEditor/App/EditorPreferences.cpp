/*
 * Builds the preferences window on first request and connects its panes to the stores, the sharing
 * manager and the editor window they act on. Each path that opens the window goes through
 * createPreferencesController(), which does its work once; until then the controller and the
 * Outputs pane are null, and code that may run earlier checks for that. Output hotkeys take a
 * separate path: the hotkey manager gets an adapter that reads the editor window's state at the
 * moment it is asked. The menu handler keeps plain pointers to this object and the window, so both
 * must outlive it.
 */
#include "QuorbitEditor/App/EditorPreferences.h"

#include "Common/VistrelCommon/Devices/AurixAudioInstaller.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/OutputHotkeyManager.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/VistrelThemeManager.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/Preferences/AdvancedPrefController.h"
#include "QuorbitEditor/Preferences/CapturePrefController.h"
#include "QuorbitEditor/Preferences/GeneralPrefController.h"
#include "QuorbitEditor/Preferences/KeyboardPrefPane.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"
#include "QuorbitEditor/Shell/UpdateClient.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// Not owned. It is null before install() and again once the installed object has been destroyed.
EditorPreferences* s_shared = nullptr;

// What the output combinations need of the editor: the stored outputs, the window, its tray,
// and the editor's sharing manager.
class EditorOutputHotkeyEnvironment : public OutputHotkeyEnvironment {
public:
    // The window may be null and is not owned. Queries about it then answer false, an empty path
    // or zero instead of failing.
    explicit EditorOutputHotkeyEnvironment(EditorWindow* window) : m_window(window) {}

    // The pairs are collected afresh on each call, so they match the outputs stored at that time;
    // with no outputs the result is an empty list, not an absent one.
    std::optional<QList<OutputHotkeyButton>> allButtons() override {
        QList<OutputHotkeyButton> buttons;
        for (const ProfileButtonModel& button : OutputManager::sharedOutputManager().allButtons())
            buttons.append({button.profileGuid, button.hotkeyCombo});
        return buttons;
    }
    bool editorWindowIsKey() override { return m_window && m_window->isEditorWindowFrontMost(); }
    bool documentIsMedia() override { return m_window && m_window->currentDocument() != nullptr; }
    QString documentFilePath() override {
        const auto document = m_window ? m_window->currentDocument() : nullptr;
        return document ? document->fileURL() : QString();
    }
    // Zero covers a missing window and a missing tray as well as an empty selection.
    int selectedTrayItemCount() override {
        TrayManagerProtocol* tray = m_window ? m_window->trayManager() : nullptr;
        return tray ? int(tray->selectionCount()) : 0;
    }
    bool profileSupportsType(const QString& profileGuid, const QString& type) override {
        return OutputManager::sharedOutputManager().profileGuidSupportsUTIType(profileGuid, type);
    }
    void share(const QString& profileGuid, const QString& filePath) override {
        SharingManagerEditor::sharedMangerEditor().shareToShareGuid(profileGuid, filePath);
    }

private:
    EditorWindow* m_window;
};

} // namespace

EditorPreferences* EditorPreferences::shared() {
    return s_shared;
}

void EditorPreferences::install(EditorPreferences* preferences) {
    s_shared = preferences;
}

EditorPreferences::EditorPreferences(Services services) : m_services(std::move(services)) {}

EditorPreferences::~EditorPreferences() {
    // Destroying an object that is not the installed one must leave the installed one reachable.
    if (s_shared == this)
        s_shared = nullptr;
}

void EditorPreferences::createPreferencesController() {
    // A second run would replace the panes and register a second closing observer.
    if (m_controller)
        return;
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    auto& own = Platform::UserDefaults::standardUserDefaults();

    GeneralPrefController::Services general;
    general.shared = &shared;
    general.own = &own;
    general.setTheme = [](qint64 index) { VistrelThemeManager::setThemeForIndex(index); };
    // The result tells the caller whether the login item was really switched; a failure is logged
    // with the platform's message and reported as false.
    general.setHelperLoginItem = [](bool enabled) {
        Platform::Error error;
        if (LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, enabled, &error))
            return true;
        Platform::log("The capture helper's login item was not switched: %@", error.message);
        return false;
    };
    general.updater = m_services.updater;

    CapturePrefController::Services capture;
    capture.shared = &shared;
    // No component to install: the row reads the sound server's monitor.
    capture.systemAudioInstalled = [] { return AurixAudioInstaller::systemAudioInstalled(); };
    capture.countEvent = [](const QString& event) {
        DataCollector::sharedDataCollector().incrementKey(event, QStringLiteral("Editor"));
    };

    AdvancedPrefController::Services advanced;
    advanced.shared = &shared;
    advanced.own = &own;
    advanced.moveAutosavedDocsTo = m_services.moveAutosavedDocsTo;

    // Kept under its own type as well as in the list of panes, because switchToProfile() and
    // saveCurrentProfile() are called on it directly.
    m_outputs =
        std::make_shared<OutputsPrefsController>(OutputManager::sharedOutputManager(), &own);
    // A share chosen while an output is being edited uses what the pane shows.
    SharingManagerEditor::sharedMangerEditor().setSaveCurrentSharingProfile(
        [outputs = std::weak_ptr(m_outputs)] {
            // The sharing manager is shared and can outlast this object, so its callback holds the
            // pane weakly: once the pane is gone, lock() gives null and nothing is saved.
            if (const auto pane = outputs.lock())
                pane->saveCurrentProfile();
        });
    // The service structs are moved into their panes here and must not be read further down.
    const QList<PreferencesWindowController::Pane> panes = {
        std::make_shared<GeneralPrefController>(std::move(general)),
        std::make_shared<CapturePrefController>(std::move(capture)),
        m_outputs,
        std::make_shared<KeyboardPrefPane>(HotkeyManager::sharedHotkeyManager(), &shared),
        std::make_shared<AdvancedPrefController>(std::move(advanced)),
    };
    // The controller is built from the panes, so the pointer back to it can only be handed out
    // afterwards, and only to panes that accept one.
    m_controller = std::make_unique<PreferencesWindowController>(panes, &own);
    for (const auto& pane : panes)
        if (pane->acceptsPreferencesWindowController())
            pane->setPreferencesWindowController(m_controller.get());
    m_controller->setPanesOrder({QString::fromLatin1(kGeneral), QString::fromLatin1(kCapture),
                                 QString::fromLatin1(kOutputs), QString::fromLatin1(kKeyboard),
                                 QString::fromLatin1(kAdvanced)});
    m_closedToken = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(PreferencesWindowController::kBeingClosedNotification), nullptr,
        [this](const Platform::Notification&) { preferencesBeingClosed(); });
}

void EditorPreferences::registerOutputHotkeys() {
    OutputHotkeyManager::shared().setEnvironment(
        std::make_shared<EditorOutputHotkeyEnvironment>(m_services.window));
    // The environment is set first, so a combination already has something to ask as soon as it is
    // registered.
    OutputHotkeyManager::shared().registerAllHotkeys();
}

void EditorPreferences::showPreferencesDialog() {
    createPreferencesController();
    m_controller->showPreferencesWindow();
}

// The window is made without being displayed, then the pane is loaded, and only then is it
// displayed, so that it comes up on the requested pane.
void EditorPreferences::showOptionsForPaneWithIdentifier(const QString& identifier) {
    createPreferencesController();
    m_controller->createPreferencesWindowAndDisplay(false);
    m_controller->loadPrefsPaneWithIdentifier(identifier, true);
    m_controller->createPreferencesWindowAndDisplay(true);
}

void EditorPreferences::showSharingOptions(const QString& profileGuid) {
    // Opening the pane first also creates m_outputs when the window was never used. An empty guid
    // leaves the pane on whichever output it shows.
    showOutputsOptions();
    if (m_outputs && !profileGuid.isEmpty())
        m_outputs->switchToProfile(profileGuid);
}

// Does nothing unless the window is on screen. m_outputs needs no check of its own: it is set
// before m_controller, so a controller implies a pane.
void EditorPreferences::saveCurrentSharingProfile() {
    if (m_controller && m_controller->preferencesWindow() &&
        m_controller->preferencesWindow()->isVisible())
        m_outputs->saveCurrentProfile();
}

// With no window yet, or with the window behind another one, the command stays enabled and can
// bring it forward.
bool EditorPreferences::canEnableShowPrefs() const {
    return !(m_controller && m_controller->preferencesWindow() &&
             QApplication::activeWindow() == m_controller->preferencesWindow());
}

// The controller is dereferenced only after canEnableShowPrefs() returned false, which requires a
// controller and an active window. So with the General pane in front the command is enabled, and
// with the Capture pane in front it is not.
bool EditorPreferences::canEnableShowCaptureOptions() const {
    return canEnableShowPrefs() ||
           m_controller->selectedPrefPaneIdentifier() != QLatin1String(kCapture);
}

void EditorPreferences::preferencesBeingClosed() {
    EditorWindow* window = m_services.window;
    // A hidden editor window stays hidden; only one that is visible behind other windows is
    // brought forward.
    if (window && window->isVisible() && !window->isEditorWindowFrontMost()) {
        window->raise();
        window->activateWindow();
    }
}

Platform::CommandRouter::Handler EditorPreferences::commands(EditorWindow& window) {
    using State = Platform::CommandRouter::State;
    // Static, because the test below captures nothing and still reads the list after this function
    // has returned.
    static const QStringList actions = {
        "showPreferencesDialog:", "showCaptureOptions:", "export:", "checkForUpdates:"};
    EditorWindow* editor = &window;
    return {QStringLiteral("preferences"),
            [](const QString& action) { return actions.contains(action); },
            [this, editor](const QString& action) {
                if (action == QLatin1String("showPreferencesDialog:"))
                    showPreferencesDialog();
                else if (action == QLatin1String("showCaptureOptions:"))
                    showCaptureOptions();
                else if (action == QLatin1String("export:")) {
                    if (const auto document = editor->currentDocument())
                        document->saveDocumentAs();
                } else if (action == QLatin1String("checkForUpdates:")) {
                    // With no updater, or one of another class, the cast gives null and the
                    // command does nothing.
                    if (auto* updater = dynamic_cast<FeedUpdateClient*>(m_services.updater))
                        updater->checkForUpdates();
                }
            },
            [this, editor](const QString& action) {
                if (action == QLatin1String("showCaptureOptions:"))
                    return State{canEnableShowCaptureOptions(), false, {}};
                // Export is offered only for a document that is not a video, and only while the
                // editor window is in front.
                if (action == QLatin1String("export:"))
                    return State{editor->isEditorWindowFrontMost() &&
                                     !editor->currentDocumentIsVideo() &&
                                     editor->currentDocument() != nullptr,
                                 false,
                                 {}};
                return State{true, false, {}};
            }};
}
