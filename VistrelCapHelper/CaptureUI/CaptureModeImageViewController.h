/*
 * Declares the image pane, which is at once a capture-mode tab and the delegate of its own delay
 * pop-over. Widgets are held through guarded pointers because Qt's parents own them, while the
 * effects stack is owned outright by the class. The reload and update methods bring menus and
 * controls in line with the preset; updateProfile goes the other way and collects the choices into
 * it.
 */
#pragma once

#include "Libraries/KorvaneKit/KRKButton.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileTimeDelayContentViewController.h"

#include <QLabel>

// The Image tab: the selection among all eight kinds, effects and shares, the clipboard,
// cursor and editor switches and the delay. A chosen effect or Grab Text keeps the capture
// going to the editor; Grab Text also leaves out the cursor and every share.
class CaptureModeImageViewController : public CaptureModeViewController,
                                       public TimeDelayContentViewControllerDelegate {
    Q_OBJECT
public:
    CaptureModeImageViewController(const CaptureProfileRef& profile, SizeUpdater sizeUpdaterBlock,
                                   ProfileChanged profileChangedBlock, QWidget* parent);
    ~CaptureModeImageViewController() override;

    KRKSwitch* cpyToClipboardSwitch() const { return m_cpyToClipboardSwitch; }
    KRKButton* timeDelayButton() const { return m_timeDelayButton; }
    QLabel* timeDelayOnOffLabel() const { return m_timeDelayOnOffLabel; }
    StackablePopUpButtonController* effectsStackablePopUpButtonController() const {
        return m_effectsStack.get();
    }
    // Null until the delay pop-over is first opened, and null again once the pane has been
    // destroyed with it. Callers have to test it.
    CaptureProfileTimeDelayContentViewController* timeDelayController() const {
        return m_timeDelayController;
    }
    KRKPopover* timeDelayPopover() const { return m_timeDelayPopover; }

    void reloadShareMenuItems();
    void reloadEffectMenuItems();
    void reloadItemsInView() override;
    void updatePopUpButtons() override;
    void updateEffectsPopUpButton();
    // Gives the selected effect items the preset's own effect objects, so it is run after the
    // effects menu has been reloaded.
    void loadEffectSettings();
    void updateEnabledStatusOfControls();
    void updateProfile() override;
    CaptureProfileRef updatedProfile() override;
    void updateProfileBindings() override;
    void updateSwitches() override;
    void removeExtraNoneItems() override;
    void resetCurrentProfile() override;
    void updateUIColors() override;

    void timeDelayButtonClicked();
    // Called by the delay pane when its switch moves; it changes the caption and leaves the preset
    // alone.
    void timeDelayEnabledStateChanged(bool on) override;

    static QString previewInEditorTooltip();
    static QString grabTextDisabledTooltip();
    static QString effectDisabledTooltip();
    static QString captureCursorTooltip();

protected:
    void loadView() override;
    void awakeFromNib() override;
    void setupSharePopUpButton() override;
    void setupEffectsPopUpButton() override;
    void popoverWillClose() override;

private:
    // Does the work behind the public overload, which passes the pane's own preset.
    void updateProfile(CaptureProfile& profile);
    void setupTimeDelayButton();
    void setOnOffCaption(bool on);
    void bindSwitchesToProfile();
    StackablePopUpButtonController::ActionBlock settingsAction();

    QPointer<KRKSwitch> m_cpyToClipboardSwitch;
    QPointer<KRKButton> m_timeDelayButton;
    QPointer<QLabel> m_timeDelayOnOffLabel;
    QPointer<QWidget> m_effectsStackablePopUpContainer;
    QPointer<QWidget> m_shareStackablePopUpContainer;
    std::unique_ptr<StackablePopUpButtonController> m_effectsStack;
    QPointer<KRKPopover> m_timeDelayPopover;
    QPointer<CaptureProfileTimeDelayContentViewController> m_timeDelayController;
    // Labels that updateUIColors recolours, the On/Off text among them.
    QList<QPointer<QLabel>> m_captions;
    QPointer<QLabel> m_effectsLabel;
    // Set once the switches are connected to the preset, so that they are not connected twice.
    bool m_bound = false;
};
