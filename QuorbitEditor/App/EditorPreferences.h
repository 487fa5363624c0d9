#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Desktop/CommandRouter.h"

#include <QString>

#include <functional>
#include <memory>

class EditorWindow;
class OutputsPrefsController;
class PreferencesWindowController;
class UpdateClient;

// The editor's preferences window as the application uses it: made with its five panes on
// first use and kept, opened on a pane by identifier, and the menu commands that open it.
class EditorPreferences {
public:
    static constexpr const char* kGeneral = "prefPaneGeneral";
    static constexpr const char* kCapture = "prefPaneCapture";
    static constexpr const char* kOutputs = "prefPaneOutputs";
    static constexpr const char* kKeyboard = "prefPaneKeyboard";
    static constexpr const char* kAdvanced = "prefPaneAdvanced";

    struct Services {
        UpdateClient* updater = nullptr;
        std::function<void(const QString& folder)> moveAutosavedDocsTo;
        // The editor window, when there is one: brought forward when the preferences close.
        EditorWindow* window = nullptr;
    };

    // The process's one, when the editor's launch made it.
    static EditorPreferences* shared();
    static void install(EditorPreferences* preferences);

    explicit EditorPreferences(Services services);
    ~EditorPreferences();

    void createPreferencesController();
    PreferencesWindowController* preferenceController() const { return m_controller.get(); }
    OutputsPrefsController* theOutputPrefController() const { return m_outputs.get(); }

    void showPreferencesDialog();
    void showOptionsForPaneWithIdentifier(const QString& identifier);
    void showCaptureOptions() { showOptionsForPaneWithIdentifier(QString::fromLatin1(kCapture)); }
    void showOutputsOptions() { showOptionsForPaneWithIdentifier(QString::fromLatin1(kOutputs)); }
    // The Outputs pane, on the output of the profile when there is one.
    void showSharingOptions(const QString& profileGuid);
    // Called before every capture: the Outputs pane keeps what is being edited.
    void saveCurrentSharingProfile();
    // The outputs' combinations, registered at launch from the stored outputs: pressed while
    // the editor's window is in front with one tray item selected, they hand that document to
    // the output.
    void registerOutputHotkeys();

    // False only while the preferences window is the active window.
    bool canEnableShowPrefs() const;
    bool canEnableShowCaptureOptions() const;

    // The menu commands: "showPreferencesDialog:", "showCaptureOptions:", "export:" and
    // "checkForUpdates:", with their validation.
    Platform::CommandRouter::Handler commands(EditorWindow& window);

private:
    void preferencesBeingClosed();

    Services m_services;
    std::unique_ptr<PreferencesWindowController> m_controller;
    std::shared_ptr<OutputsPrefsController> m_outputs;
    Platform::ObserverToken m_closedToken;
};
