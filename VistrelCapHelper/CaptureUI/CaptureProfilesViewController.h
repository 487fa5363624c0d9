#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesManagementViewController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CaptureProfileArchiver;
class CaptureProfileHotkeys;
class CaptureProfileWindowController;
class CaptureProfilesCaptureButton;
class CaptureProfilesRoundedRectButton;
class CaptureProfilesSaveButton;
class CaptureProfilesViewController;
class HotkeyManager;
class KRKButton;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ShortcutRecorder;
namespace Platform {
class Clock;
class UserDefaults;
} // namespace Platform

// What a capture panel reports to its host: the tray's panel window, or the preset editor
// window around a panel in editing mode.
class CaptureProfilesViewControllerDelegate {
public:
    virtual ~CaptureProfilesViewControllerDelegate() = default;
    virtual void
    captureProfileViewControllerDidBeginEditingProfile(CaptureProfilesViewController* panel,
                                                       const CaptureProfileRef& profile) = 0;
    virtual void
    captureProfileViewControllerSaveButtonPressed(CaptureProfilesViewController* panel) = 0;
    virtual void
    captureProfileViewControllerCancelButtonPressed(CaptureProfilesViewController* panel) = 0;
};

// What a capture panel uses of the capture helper: the preset stores, the hot keys, time, and
// the commands that reach the capture side and the editor. `shared()` is the running helper's.
struct CaptureProfilesPanelServices {
    CaptureProfileArchiver* archiver = nullptr;
    CaptureProfileHotkeys* presetHotkeys = nullptr;
    HotkeyManager* modeHotkeys = nullptr;
    // The helper's own preferences ("presetToggleState").
    Platform::UserDefaults* ownDefaults = nullptr;
    Platform::Clock* clock = nullptr;
    std::function<void(const CaptureProfile& profile)> startCapture;
    std::function<void()> showCapturePreferences;
    std::function<void()> checkForUpdates;
    std::function<void()> showEditor;
    // Opens the tray's panel again after the preset editor closes.
    std::function<void()> openCapturePopover;
    std::function<void()> quit;
    std::function<void(const QString& tag)> launchHelp;

    // The shared stores and hot keys with the system clock; the commands empty.
    static CaptureProfilesPanelServices shared();
};

// The capture panel: the All-in-One, Image and Video tabs over the current preset of each
// type, the red capture button and the recorder of the global capture key, the bottom bar
// (preset list toggle, add-preset menu, reset, open editor, settings menu) and the list of
// saved presets. In editing mode (the preset editor window's body) Save and Cancel take the
// place of the capture button and the recorder, and the panel edits one preset.
class CaptureProfilesViewController : public QWidget,
                                      public CaptureProfilesManagementViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr const char* kPresetToggleStateKey = "presetToggleState";
    static constexpr double kMinimumListHeight = 30;

    CaptureProfilesViewController(const CaptureProfileRef& profile,
                                  CaptureProfilesPanelServices services,
                                  bool editingEnabled = false, QWidget* parent = nullptr);
    ~CaptureProfilesViewController() override;

    bool editingEnabled() const { return m_editingEnabled; }
    void setDelegate(CaptureProfilesViewControllerDelegate* delegate) { m_delegate = delegate; }
    // Editing mode: the saved preset the edit started from, replaced by Save.
    void setEditedSavedProfile(const CaptureProfile* saved) { m_editedSavedProfile = saved; }

    void loadProfile(const CaptureProfileRef& profile);
    const CaptureProfileRef& shownProfile() const { return m_currentProfile; }
    CaptureModeViewController* currentCaptureModeController() const {
        return m_currentCaptureModeController;
    }
    CaptureProfilesManagementViewController* profileManagementViewController() const {
        return m_list;
    }
    CaptureProfileWindowController* captureProfileWindowController() const {
        return m_editor.get();
    }
    // Before the panel is shown again: the tab tidies and reloads its pop-ups.
    void viewWillAppear();

    // The list's height for n saved presets of rows `rowHeight` high: every row up to three,
    // three and a half beyond, never below 30.
    static double preferredListHeight(int count, double rowHeight);
    double preferredHeightForCaptureProfilesManagementContainer() const;
    bool presetsShown() const;
    // The list shown or folded; animated, its height changes over 0.2 s.
    void updatePresetsState(bool on, bool animated = false);
    // The debug menu's one action: counts "Test Cap Helper Event" in "Debugging".
    void debugAction();
    // The settings menu with the debug menu at its end, as it opens with Alt held.
    void prepareSettingsMenu(bool withDebugMenu);
    static constexpr std::chrono::milliseconds kListAnimation{200};
    void updateManageProfilesContainerViewHeight();

    // The panel's actions.
    void selectCaptureType(qint32 type);
    void captureButtonPressed();
    void saveButtonPressed();
    void cancelButtonPressed();
    void resetButtonPressed();
    void newPresetMenuPressed();
    void newPresetFromCurrentMenuPressed();
    QMenu* settingsMenu() const { return m_settingsMenu; }
    QMenu* addPresetMenu() const { return m_addPresetMenu; }
    // Ends a rename shown by a starting action 0.1 s later.
    void showRenameForProfile(const CaptureProfileRef& profile);

    // The preset list's questions.
    CaptureProfileRef currentCaptureProfile() override;
    CaptureProfileRef saveCurrentProfileAsPreset() override;
    void performCaptureWithProfile(const CaptureProfileRef& profile) override;
    void showSettingsForProfile(const CaptureProfileRef& profile, QWidget* sender) override;
    void loadProfileFromPreset(const CaptureProfileRef& profile) override;

    ShortcutRecorder* globalCaptureHotkeyRecorder() const { return m_globalRecorder; }
    KRKButton* presetsButton() const { return m_presetsButton; }
    QWidget* manageProfilesContainerView() const { return m_listContainer; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildView();
    void refreshUIforCurrentProfile();
    void updateUIForCaptureType(qint32 type);
    void updateUIForEditingMode();
    void updateUIColors();
    void storeCurrentProfile();
    CaptureProfileRef createProfileCopy();
    void editorFinished(const CaptureProfileRef& profile, bool saved);
    void globalRecordingEnded();
    void showGlobalHotkey();

    CaptureProfilesPanelServices m_services;
    bool m_editingEnabled = false;
    CaptureProfilesViewControllerDelegate* m_delegate = nullptr;
    const CaptureProfile* m_editedSavedProfile = nullptr;
    CaptureProfileRef m_currentProfile;
    QPointer<CaptureModeViewController> m_currentCaptureModeController;
    QList<QPushButton*> m_tabButtons;
    QWidget* m_captureModeContainer = nullptr;
    QVBoxLayout* m_captureModeLayout = nullptr;
    QWidget* m_bottomButtonContainer = nullptr;
    QWidget* m_bottomBar = nullptr;
    CaptureProfilesCaptureButton* m_captureButton = nullptr;
    ShortcutRecorder* m_globalRecorder = nullptr;
    CaptureProfilesSaveButton* m_saveButton = nullptr;
    CaptureProfilesRoundedRectButton* m_cancelButton = nullptr;
    KRKButton* m_presetsButton = nullptr;
    QToolButton* m_addPresetButton = nullptr;
    QToolButton* m_resetButton = nullptr;
    KRKButton* m_openEditorButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QMenu* m_debugMenu = nullptr;
    QAction* m_debugMenuItem = nullptr;
    Platform::Timer m_listAnimation;
    QMenu* m_addPresetMenu = nullptr;
    QWidget* m_listContainer = nullptr;
    CaptureProfilesManagementViewController* m_list = nullptr;
    std::unique_ptr<CaptureProfileWindowController> m_editor;
    Platform::ObserverToken m_hotkeyObservation;
    QMetaObject::Connection m_themeConnection;
};
