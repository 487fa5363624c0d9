/*
 * Gives the shared capture tab its video side by filling in the hooks that the base calls. The
 * base's controllerWithProfile() constructs the tab, runs loadView() and awakeFromNib(), and later
 * reaches it through the virtual update methods, as when its reset calls updateSwitches() and then
 * updatePopUpButtons(). The tab also implements the delegate interfaces of both device panes,
 * whose on and off changes arrive as webcamEnabledStateChanged() and
 * microphoneEnabledStateChanged(). Widgets, pop-overs and panes are held as QPointer, so once one
 * is deleted its accessor returns null.
 */
#pragma once

#include "Libraries/KorvaneKit/KRKButton.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileMicrophoneViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileWebcamContentViewController.h"

#include <QLabel>

// The Video tab: a region or the whole screen, shares that take videos, the editor, cursor
// and system-audio switches, and the webcam and microphone buttons whose panes open in
// pop-overs once the system allows the device. Outside editing the tab keeps the preset's
// microphone and system-audio flags in step with the shared preferences both ways; while a
// saved preset is edited it neither reads nor writes them.
class CaptureModeVideoViewController : public CaptureModeViewController,
                                       public WebcamContentViewControllerDelegate,
                                       public MicrophoneContentViewControllerDelegate {
    Q_OBJECT
public:
    // Leave loadView() and awakeFromNib() to controllerWithProfile(), which calls them after
    // construction, then takes the height and connects the theme signal.
    CaptureModeVideoViewController(const CaptureProfileRef& profile, SizeUpdater sizeUpdaterBlock,
                                   ProfileChanged profileChangedBlock, QWidget* parent);
    ~CaptureModeVideoViewController() override;

    KRKSwitch* systemAudioRecordingSwitch() const { return m_systemAudioRecordingSwitch; }
    KRKButton* webcamOnOffButton() const { return m_webcamOnOffButton; }
    KRKButton* microphoneOnOffButton() const { return m_microphoneOnOffButton; }
    QLabel* onOffButtonLabel() const { return m_onOffButtonLabel; }
    QLabel* microphoneOnOffButtonLabel() const { return m_microphoneOnOffButtonLabel; }
    KRKPopover* webcamPopover() const { return m_webcamPopover; }
    KRKPopover* microphonePopover() const { return m_microphonePopover; }
    CaptureProfileWebcamContentViewController* webcamContentViewController() const {
        return m_webcamContentViewController;
    }
    CaptureProfileMicrophoneViewController* microphoneContentViewController() const {
        return m_microphoneContentViewController;
    }

    void reloadShareMenuItems();
    void reloadItemsInView() override;
    void updatePopUpButtons() override;
    void updateProfile() override;
    CaptureProfileRef updatedProfile() override;
    void updateProfileBindings() override;
    void updateSwitches() override;
    void removeExtraNoneItems() override;
    void resetCurrentProfile() override;
    void updateUIColors() override;

    void webcamButtonClicked();
    void microphoneButtonClicked();
    void webcamEnabledStateChanged(bool on) override;
    void microphoneEnabledStateChanged(bool on) override;
    void updateWebcamAndMicrophoneButtonTitles();
    void systemAudioSwitchChanged();
    void validateSystemAudio();
    void setUserDefaults();

    static QString systemAudioMissingMessage();

protected:
    // Runs before the setup hooks, so the containers must exist when it returns; installView()
    // silently skips a null one.
    void loadView() override;
    void awakeFromNib() override;
    void setupSelectionPopUpButton() override;
    // The base version does nothing, and updateSharePopUpButton() returns at once while
    // m_shareStack is null, so the share pop-up depends on this override.
    void setupSharePopUpButton() override;

private:
    void switchChanged();
    void bindSwitchesToProfile();
    void showPermissionsHelpAlert(const QString& message, const QString& subtext);
    KRKPopover* showPane(QWidget* pane, KRKButton* button, const char* name);
    void paneWillClose(QWidget* pane);

    QPointer<KRKSwitch> m_systemAudioRecordingSwitch;
    QPointer<QWidget> m_shareStackablePopUpContainer;
    QPointer<KRKButton> m_webcamOnOffButton;
    QPointer<KRKButton> m_microphoneOnOffButton;
    QPointer<QLabel> m_onOffButtonLabel;
    QPointer<QLabel> m_microphoneOnOffButtonLabel;
    // Separate from the base's m_settingsPopover, so closePopover() does not close these two.
    QPointer<KRKPopover> m_webcamPopover;
    QPointer<KRKPopover> m_microphonePopover;
    QPointer<CaptureProfileWebcamContentViewController> m_webcamContentViewController;
    QPointer<CaptureProfileMicrophoneViewController> m_microphoneContentViewController;
    // Entries turn null when their label is deleted, so test each one before use.
    QList<QPointer<QLabel>> m_captions;
    bool m_bound = false;
};
