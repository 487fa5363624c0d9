#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/Sharing/ProfileButtonModel.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButtonController.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CaptureProfileArchiver;
class QAction;

Q_DECLARE_METATYPE(ProfileButtonModel)

// The common base of the capture mode tabs (All-in-One, Image, Video): a view over one preset
// that turns what the user sets into the preset's options and tasks. It owns the selection
// pop-up, the share stack, the preview-in-editor and capture-cursor switches and an effect's
// settings pop-over, and tells its host when it grows and when the user changed something.
// Switches write the preset at once; pop-up choices reach it when the preset is rebuilt
// (updatedProfile).
class CaptureModeViewController : public QWidget {
    Q_OBJECT
public:
    using SizeUpdater = std::function<void(double widthChange, double heightChange)>;
    using ProfileChanged = std::function<void()>;

    // The tab for the preset's capture type, built and filled; null for a type without one.
    static CaptureModeViewController* controllerWithProfile(const CaptureProfileRef& profile,
                                                            SizeUpdater sizeUpdaterBlock,
                                                            ProfileChanged profileChangedBlock,
                                                            QWidget* parent = nullptr);
    // Whether controllerWithProfile makes a tab for presets of `type`.
    static bool hasTabForCaptureType(qint32 type);
    // Adds `view` to `superview`, filling it.
    static void installView(QWidget* view, QWidget* superview);

    ~CaptureModeViewController() override;

    bool editingEnabled() const { return m_editingEnabled; }
    void setEditingEnabled(bool editing) { m_editingEnabled = editing; }
    const CaptureProfileRef& profile() const { return m_profile; }
    double currentHeight() const { return m_currentHeight; }
    virtual bool isExpanded() const { return true; }

    // Stores the preset as the current one of its type, but never while a saved preset is
    // edited: an edit that is cancelled must leave the current settings as they were.
    void updateCurrentCaptureProfile();

    KRKSwitch* previewInEditorSwitch() const { return m_previewInEditorSwitch; }
    KRKSwitch* captureCursorSwitch() const { return m_captureCursorSwitch; }
    StackablePopUpButtonController* selectionStackablePopUpButtonController() const {
        return m_selectionStack.get();
    }
    StackablePopUpButtonController* shareStackablePopUpButtonController() const {
        return m_shareStack.get();
    }
    KRKPopover* settingsPopover() const { return m_settingsPopover; }

    // Items for the pop-ups. Each call makes new items (and new effect objects).
    QList<QAction*> menuItemsForCaptureType(qint32 type);
    QAction* createNoneItem();
    QList<QAction*> effectsArrayForImageCapture();
    QList<QAction*> shareDestinationsWithLocal(const QList<ProfileButtonModel>& outputs);

    // The settings button beside a pop-up item.
    void showSettingsForMenuItem(QAction* item, QWidget* relativeTo);
    void closePopover();

    void updateSharePopUpButton();
    void updateShareTask(QAction* item, CaptureProfile& profile);
    void updateSelectionPopupButton();
    void updateSelectionTask(QAction* item, CaptureProfile& profile);
    void updateControlsForSelectionType(qint32 type);
    void updateSwitchesForGrabText();
    virtual void resetCurrentProfile();
    void themeModeChanged();

    // What the tabs fill in.
    virtual void reloadItemsInView() {}
    virtual void updateUIColors() {}
    // The preset rebuilt from the controls.
    virtual CaptureProfileRef updatedProfile() { return nullptr; }
    virtual void updateProfile() {}
    virtual void updateProfileBindings() {}
    virtual void updateSwitches() {}
    virtual void updatePopUpButtons() {}
    virtual void removeExtraNoneItems() {}
    // Before the host shows the tab.
    virtual void viewWillAppear() {}

    // The pop-up stacks' delegate calls.
    virtual void stackDidChangeHeightByAmount(StackablePopUpButtonController* controller,
                                              double amount);
    virtual void stackSelectedItemsChanged(StackablePopUpButtonController* controller,
                                           const QList<QAction*>& items);

    // The help texts.
    static QString localizedNone();

protected:
    CaptureModeViewController(const CaptureProfileRef& profile, SizeUpdater sizeUpdaterBlock,
                              ProfileChanged profileChangedBlock, QWidget* parent);
    // Builds the layout (the controls the base names are made here), then the pop-ups.
    virtual void loadView() = 0;
    virtual void awakeFromNib();
    // After the view is laid out, before its height is taken.
    virtual void viewDidLoad() {}
    virtual void setupSelectionPopUpButton();
    // The selection stack over `titles`, none with settings.
    void setupSelectionPopUpButtonWithTitles(const QStringList& titles);
    // Gives the stack (made with "add another" when there is none) these items; the stack
    // keeps them, for every pop-up it adds later is made from them.
    void setStackItems(std::unique_ptr<StackablePopUpButtonController>& stack,
                       const QList<QAction*>& items);
    virtual void setupSharePopUpButton() {}
    virtual void setupEffectsPopUpButton() {}
    // The settings pop-over of an effect closes; the Image tab stores its preset.
    virtual void popoverWillClose() {}
    void popoverDidClose();
    void changed();
    // The stacks' delegate, which forwards to this tab.
    std::weak_ptr<StackablePopUpButtonControllerDelegate> stackDelegate() const {
        return m_stackDelegate;
    }

    CaptureProfileRef m_profile;
    SizeUpdater m_sizeUpdaterBlock;
    ProfileChanged m_profileChangedBlock;
    bool m_editingEnabled = false;
    double m_currentHeight = 0;
    QPointer<KRKSwitch> m_previewInEditorSwitch;
    QPointer<KRKSwitch> m_captureCursorSwitch;
    QPointer<QWidget> m_selectionPopUpContainer;
    std::unique_ptr<StackablePopUpButtonController> m_selectionStack;
    std::unique_ptr<StackablePopUpButtonController> m_shareStack;
    QPointer<KRKPopover> m_settingsPopover;

private:
    // Where the current presets go; the shared archiver when null. A test gives its own
    // through its accessor (CaptureUI/tests/CaptureModeTestAccess.h).
    friend struct CaptureModeTestAccess;
    static void setArchiver(CaptureProfileArchiver* archiver);

    class StackDelegate;
    std::shared_ptr<StackablePopUpButtonControllerDelegate> m_stackDelegate;
    QMetaObject::Connection m_themeConnection;
};
