/*
 * Builds the video pane and keeps three places in step: its controls, the capture preset and two
 * shared preferences for muting and system audio. Outside editing, reloadItemsInView takes both
 * preferences into the preset, and the person's changes are written back to them; while a saved
 * preset is being edited they are neither read nor written. Switches reach the preset through the
 * bindings, and the selection and shares through updateProfile. Webcam and microphone settings
 * live in panes that are created on first use, lent to a pop-over while it shows and taken back
 * when it closes.
 */
#include "VistrelCapHelper/CaptureUI/CaptureModeVideoViewController.h"

#include "Common/VistrelCommon/Devices/AurixAudioInstaller.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Alert.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>

namespace {
Platform::UserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}
// This key stores the opposite of the preset's flag: recording the microphone (micAudioRecording
// true) is kept as mute false. Each read and write below has to turn the value round.
const QString kMute = QString::fromLatin1(keySharedPref_MuteAudio);
const QString kSystemAudio = QString::fromLatin1(keySharedPref_SystemAudioEnabled);
} // namespace

CaptureModeVideoViewController::CaptureModeVideoViewController(const CaptureProfileRef& profile,
                                                               SizeUpdater sizeUpdaterBlock,
                                                               ProfileChanged profileChangedBlock,
                                                               QWidget* parent)
    : CaptureModeViewController(profile, std::move(sizeUpdaterBlock),
                                std::move(profileChangedBlock), parent) {
    setObjectName(QStringLiteral("CaptureModeVideoViewController"));
}

// Closing happens while the tab is still whole, because the will-close block calls paneWillClose,
// which uses the tab's members and takes the pane back as a child. As a child it is then deleted
// along with the tab.
CaptureModeVideoViewController::~CaptureModeVideoViewController() {
    for (KRKPopover* popover : {m_webcamPopover.data(), m_microphonePopover.data()})
        if (popover)
            popover->close();
}

QString CaptureModeVideoViewController::systemAudioMissingMessage() {
    return tr("Recording system audio needs PipeWire or PulseAudio with a monitor source.");
}

void CaptureModeVideoViewController::loadView() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Captions use the current row and the control beside them moves the counter on, so each pair
    // must be made caption first. Selection is row 0, Share 1, the switches 2 to 4, webcam 5 and
    // microphone 6, which leaves row 7 for the stretch.
    int row = 0;
    // Beside a pop-up stack the caption stands level with its first pop-up; beside a switch or
    // a button, level with it.
    auto caption = [&](const QString& text, const char* name,
                       Qt::Alignment vertical = Qt::AlignVCenter) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        if (vertical == Qt::AlignTop)
            label->setContentsMargins(0, 5, 0, 0);
        m_captions << label;
        grid->addWidget(label, row, 0, Qt::AlignRight | vertical);
    };
    auto container = [&](const char* name) {
        auto* view = new QWidget(this);
        view->setObjectName(QString::fromLatin1(name));
        view->setMinimumWidth(200);
        grid->addWidget(view, row++, 1);
        return view;
    };
    auto switchRow = [&](const QString& text, const char* label, const char* name) {
        caption(text, label);
        auto* control = new KRKSwitch(this);
        control->setObjectName(QString::fromLatin1(name));
        grid->addWidget(control, row++, 1, Qt::AlignLeft);
        return control;
    };
    // A button whose caption is its On/Off label, as wide as that text and 25 points more.
    auto onOffRow = [&](const QString& text, const char* label, const char* name,
                        const QKeySequence& key, QPointer<QLabel>& onOff) {
        caption(text, label);
        // The button's own text stays empty, as the label laid out inside it shows the state. That
        // is why the shortcut is set by hand: there is no text from which a mnemonic could come.
        auto* button = new KRKButton(QString(), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setShortcut(key);
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        // Filled through the reference parameter, so one helper can set either the webcam's or the
        // microphone's label member.
        onOff = new QLabel(button);
        onOff->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
        onOff->setAlignment(Qt::AlignCenter);
        // The label covers the button, so it has to let the mouse through; otherwise clicks on the
        // text would not reach the button underneath.
        onOff->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_captions << onOff;
        inside->addWidget(onOff);
        grid->addWidget(button, row++, 1, Qt::AlignLeft);
        return button;
    };
    caption(tr("Selection:"), "selectionLabel", Qt::AlignTop);
    m_selectionPopUpContainer = container("selectionPopUpContainer");
    caption(tr("Share:"), "shareLabel", Qt::AlignTop);
    m_shareStackablePopUpContainer = container("shareStackablePopUpContainer");
    m_systemAudioRecordingSwitch = switchRow(tr("Record System Audio"), "recordSystemAudioLabel",
                                             "systemAudioRecordingSwitch");
    m_previewInEditorSwitch =
        switchRow(tr("Preview in Editor"), "previewInEditorLabel", "previewInEditorSwitch");
    m_captureCursorSwitch =
        switchRow(tr("Capture Cursor"), "captureCursorLabel", "captureCursorSwitch");
    m_webcamOnOffButton = onOffRow(tr("Webcam (Alt+W)"), "webcamLabel", "webcamOnOffButton",
                                   QKeySequence(Qt::ALT | Qt::Key_W), m_onOffButtonLabel);
    m_microphoneOnOffButton =
        onOffRow(tr("Microphone (Alt+M)"), "recordMicrophoneLabel", "microphoneOnOffButton",
                 QKeySequence(Qt::ALT | Qt::Key_M), m_microphoneOnOffButtonLabel);
    grid->setRowStretch(row, 1);

    for (KRKSwitch* control : {m_previewInEditorSwitch.data(), m_captureCursorSwitch.data()})
        connect(control, &QAbstractButton::clicked, this, [this] { switchChanged(); });
    // System audio gets its own handler because a click on it must first check that the machine
    // can record it; the other two switches go straight to switchChanged.
    connect(m_systemAudioRecordingSwitch, &QAbstractButton::clicked, this,
            [this] { systemAudioSwitchChanged(); });
    connect(m_webcamOnOffButton, &QAbstractButton::clicked, this,
            [this] { webcamButtonClicked(); });
    connect(m_microphoneOnOffButton, &QAbstractButton::clicked, this,
            [this] { microphoneButtonClicked(); });
}

// The buttons have neither text nor a fitted width until their titles are set here from the
// preset. The base runs first, as the selection stack must exist by the last line.
void CaptureModeVideoViewController::awakeFromNib() {
    CaptureModeViewController::awakeFromNib();
    updateWebcamAndMicrophoneButtonTitles();
    updateUIColors();
    m_selectionStack->setStackableControllerDelegate(stackDelegate());
}

// Narrows the selection pop-up to the kinds that a video can use.
void CaptureModeVideoViewController::setupSelectionPopUpButton() {
    setupSelectionPopUpButtonWithTitles(SelectionTypeTask::videoSelectionTypeNames());
}

void CaptureModeVideoViewController::setupSharePopUpButton() {
    reloadShareMenuItems();
    m_shareStack->disableSettingsForItemsWithTitles({localizedNone(), tr("Melvaro")});
    // The stack keeps the block, so it holds a guarded pointer and does nothing when the tab has
    // gone.
    QPointer<CaptureModeVideoViewController> self(this);
    m_shareStack->setSettingsButtonActionBlock([self](QAction* item, QObject* sender) {
        if (self)
            self->showSettingsForMenuItem(item, qobject_cast<QWidget*>(sender));
    });
    installView(m_shareStack->view(), m_shareStackablePopUpContainer);
}

void CaptureModeVideoViewController::reloadShareMenuItems() {
    setStackItems(m_shareStack, menuItemsForCaptureType(CaptureProfile::Video));
}

// Brings the controls up to date with what may have changed elsewhere. Outside editing the shared
// choices override the preset's: a mute preference of true sets micAudioRecording to false and the
// button reads Off. In editing the saved preset keeps its own values.
void CaptureModeVideoViewController::reloadItemsInView() {
    if (!m_editingEnabled)
        m_profile->micAudioRecording = !shared().boolForKey(kMute);
    // Comes after the microphone flag is set, because the caption is read from the preset.
    updateWebcamAndMicrophoneButtonTitles();
    if (m_microphoneContentViewController)
        m_microphoneContentViewController->updateUI();
    // The switch goes on only when system audio can be recorded and the person had chosen it. With
    // the preference on but no source available it shows off, and the stored preference is left as
    // it is by this step.
    if (!m_editingEnabled) {
        // Through the switch's binding the preset follows.
        m_systemAudioRecordingSwitch->setOn(AurixAudioInstaller::systemAudioInstalled() &&
                                            shared().boolForKey(kSystemAudio));
    }
    reloadShareMenuItems();
}

void CaptureModeVideoViewController::updatePopUpButtons() {
    updateSelectionPopupButton();
    updateSharePopUpButton();
}

// Collects the selection and shares into the preset, starting from empty lists so that repeated
// calls do not pile up tasks. The switches' flags are left out because their bindings write them.
// An empty selection is passed on as a null item.
void CaptureModeVideoViewController::updateProfile() {
    m_profile->resetCaptureTasks();
    updateSelectionTask(m_selectionStack->selectedMenuItems().value(0), *m_profile);
    for (QAction* item : m_shareStack->selectedMenuItems())
        updateShareTask(item, *m_profile);
}

// The switches are set from the preset before the tasks are collected, so for the flags the preset
// decides and not the controls. What comes back is the tab's own preset.
CaptureProfileRef CaptureModeVideoViewController::updatedProfile() {
    updateSwitches();
    updateProfile();
    return m_profile;
}

// The flag keeps repeated calls from connecting the same switch several times. Each lambda reads
// m_profile at the moment of the signal and so writes to whichever preset the tab holds then.
void CaptureModeVideoViewController::bindSwitchesToProfile() {
    if (m_bound)
        return;
    m_bound = true;
    connect(m_systemAudioRecordingSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->systemAudioRecording = on; });
    connect(m_previewInEditorSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->previewInEditor = on; });
    connect(m_captureCursorSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->captureCursor = on; });
}

void CaptureModeVideoViewController::updateProfileBindings() {
    bindSwitchesToProfile();
}

// Shows the preset's flags; a switch that moves writes the same value back through its binding.
// The webcam and microphone have no switch on the tab itself, so their buttons' captions are
// refreshed instead.
void CaptureModeVideoViewController::updateSwitches() {
    m_systemAudioRecordingSwitch->setOn(m_profile->systemAudioRecording);
    m_previewInEditorSwitch->setOn(m_profile->previewInEditor);
    m_captureCursorSwitch->setOn(m_profile->captureCursor);
    updateWebcamAndMicrophoneButtonTitles();
}

// Runs after a person's click on any of the three switches. The shared preference is stored before
// changed() is called, so whatever that call sets off finds it up to date.
void CaptureModeVideoViewController::switchChanged() {
    setUserDefaults();
    changed();
}

void CaptureModeVideoViewController::removeExtraNoneItems() {
    m_shareStack->removeExtraNoneItems();
}

// The base resets the preset first; the panes, where they have been opened before, then show the
// new values. Last, the system-audio preference is stored from the switch as it stands after the
// reset, unless a saved preset is being edited.
void CaptureModeVideoViewController::resetCurrentProfile() {
    CaptureModeViewController::resetCurrentProfile();
    if (m_webcamContentViewController)
        m_webcamContentViewController->updateUI();
    if (m_microphoneContentViewController)
        m_microphoneContentViewController->updateUI();
    setUserDefaults();
}

void CaptureModeVideoViewController::updateUIColors() {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    setAutoFillBackground(true);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, theme.mainPanelColor());
    panel.setColor(QPalette::WindowText, theme.textColor());
    setPalette(panel);
    // The On/Off labels inside the two buttons are in this list too, so they follow the theme with
    // the captions.
    for (const QPointer<QLabel>& label : m_captions) {
        if (!label)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.textColor());
        label->setPalette(palette);
    }
    for (KRKSwitch* control : {m_systemAudioRecordingSwitch.data(), m_previewInEditorSwitch.data(),
                               m_captureCursorSwitch.data()}) {
        control->setOffStateBackgroundColor(theme.inputSecondaryColor());
        control->update();
    }
    // The panes outlive their pop-overs, so one that was opened under the old theme has to be
    // recoloured here. One that has not been opened yet is still null.
    if (m_webcamContentViewController)
        m_webcamContentViewController->updateUIColors();
    if (m_microphoneContentViewController)
        m_microphoneContentViewController->updateUIColors();
}

// ---- webcam and microphone

namespace {
// "On" or "Off", on a button as wide as that text and 25 points more.
void showOnOff(QLabel* label, KRKButton* button, bool on) {
    label->setText(on ? CaptureModeVideoViewController::tr("On")
                      : CaptureModeVideoViewController::tr("Off"));
    button->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()) + 25);
}
} // namespace

// Only the caption changes here: unlike the microphone, the webcam has no shared preference to
// keep, and its pane writes the preset when it closes.
void CaptureModeVideoViewController::webcamEnabledStateChanged(bool on) {
    showOnOff(m_onOffButtonLabel, m_webcamOnOffButton, on);
}

// Switching the microphone on stores mute as false, and switching it off stores true.
void CaptureModeVideoViewController::microphoneEnabledStateChanged(bool on) {
    showOnOff(m_microphoneOnOffButtonLabel, m_microphoneOnOffButton, on);
    // A saved preset being edited leaves the shared choice alone: Cancel could not undo it.
    if (!m_editingEnabled)
        shared().setBool(!on, kMute);
}

void CaptureModeVideoViewController::updateWebcamAndMicrophoneButtonTitles() {
    // Only the captions: the shared mute choice is read at each opening and written when the
    // person switches the microphone, so a stored preset never overrides it.
    showOnOff(m_onOffButtonLabel, m_webcamOnOffButton, m_profile->startWithWebcam);
    showOnOff(m_microphoneOnOffButtonLabel, m_microphoneOnOffButton, m_profile->micAudioRecording);
}

// What a click does depends on the camera permission. Granted opens the pane, Denied explains
// where to allow access, and Undecided asks for permission and opens nothing, so a further click
// is needed once access is given.
void CaptureModeVideoViewController::webcamButtonClicked() {
    switch (CaptureDevicePermissions::webcamState()) {
    case CaptureDevicePermissions::State::Granted:
        // The pane is created at the first granted click and used again afterwards, so it keeps
        // its state between openings.
        if (!m_webcamContentViewController) {
            m_webcamContentViewController =
                CaptureProfileWebcamContentViewController::controllerWithProfile(m_profile, this);
            m_webcamContentViewController->setDelegate(this);
            // Its parent is the tab, and a child that is not explicitly hidden would appear on the
            // tab itself before the pop-over takes it.
            m_webcamContentViewController->hide();
        }
        // The live picture runs only while the pop-over shows.
        m_webcamContentViewController->prepareToShow();
        m_webcamPopover =
            showPane(m_webcamContentViewController, m_webcamOnOffButton, "webcamPopover");
        break;
    case CaptureDevicePermissions::State::Denied:
        showPermissionsHelpAlert(tr("Vistrel does not have access to the camera"),
                                 tr("To record a webcam, you must allow Vistrel to access the "
                                    "camera in the System Preferences."));
        break;
    case CaptureDevicePermissions::State::Undecided:
        CaptureDevicePermissions::requestWebcamPermission();
        break;
    }
}

// Follows the same three permission cases as the webcam, with its own pane and pop-over. Its pane
// too is made once and kept.
void CaptureModeVideoViewController::microphoneButtonClicked() {
    switch (CaptureDevicePermissions::microphoneState()) {
    case CaptureDevicePermissions::State::Granted:
        if (!m_microphoneContentViewController) {
            m_microphoneContentViewController =
                new CaptureProfileMicrophoneViewController(m_profile, this);
            m_microphoneContentViewController->setDelegate(this);
            m_microphoneContentViewController->hide();
        }
        m_microphoneContentViewController->prepareToShow();
        m_microphonePopover = showPane(m_microphoneContentViewController, m_microphoneOnOffButton,
                                       "microphonePopover");
        break;
    case CaptureDevicePermissions::State::Denied:
        showPermissionsHelpAlert(tr("Vistrel does not have access to the microphone"),
                                 tr("To record microphone audio, you must allow Vistrel to access "
                                    "the microphone in the System Preferences."));
        break;
    case CaptureDevicePermissions::State::Undecided:
        CaptureDevicePermissions::requestMicrophonePermission();
        break;
    }
}

// Lends a pane to a new pop-over beside its button and returns the pop-over. The pane must be one
// that belongs to this tab, since paneWillClose makes it the tab's child again.
KRKPopover* CaptureModeVideoViewController::showPane(QWidget* pane, KRKButton* button,
                                                     const char* name) {
    // A pop-over goes with what it holds when it closes; the pane is taken back first, so it
    // lives as long as the tab.
    KRKPopover* popover =
        KRKPopover::popoverForViewController(pane, KRKPopover::Behavior::Transient);
    popover->setObjectName(QString::fromLatin1(name));
    popover->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    QPointer<CaptureModeVideoViewController> self(this);
    QPointer<QWidget> content(pane);
    // Both pointers are guarded: if either the tab or the pane has been deleted by the time the
    // pop-over closes, there is nothing to take back. The block is set before showing, so that
    // even an immediate close returns the pane.
    popover->setWillClose([self, content] {
        if (self && content)
            self->paneWillClose(content);
    });
    popover->setDidClose([self] {
        if (self)
            self->popoverDidClose();
    });
    // Needed at each opening, because the pane was hidden explicitly when it was created or last
    // taken back, and showing a parent does not reveal such a child.
    pane->show();
    popover->showRelativeToRect(button->rect(), button, KRKPopover::Edge::MaxX);
    Platform::log(QStringLiteral("The %@ pop-over is open"), QString::fromLatin1(name));
    // The focus goes to the device switch so that the keyboard works at once. A pane of another
    // type would still be shown, but without this focus and the log line.
    if (auto* devicePane = qobject_cast<CaptureProfileDevicePane*>(pane)) {
        devicePane->deviceSwitch()->setFocus(Qt::PopupFocusReason);
        Platform::log(QStringLiteral("The %@ pane lists %@"),
                      pane == m_webcamContentViewController ? QStringLiteral("webcam")
                                                            : QStringLiteral("microphone"),
                      devicePane->itemTitles().join(QStringLiteral(", ")));
    }
    return popover;
}

// Runs while the pop-over is closing and takes the pane out of it. The webcam pane stops its live
// picture and writes its values into the preset first, so that the store further down includes
// them.
void CaptureModeVideoViewController::paneWillClose(QWidget* pane) {
    if (pane == m_webcamContentViewController) {
        m_webcamContentViewController->prepareToHide();
        m_webcamContentViewController->updateProfile();
    }
    if (pane == m_microphoneContentViewController)
        m_microphoneContentViewController->prepareToHide();
    pane->hide();
    // Changing the parent is what saves the pane: left in the pop-over, it would be deleted with
    // it.
    pane->setParent(this);
    // Hidden again after the move, so that the pane stays explicitly hidden as a child of the tab
    // and does not appear among the tab's rows.
    pane->hide();
    // The pop-overs store the preset as the current video preset, but not into a saved preset
    // being edited (its Cancel must leave the current settings as they were).
    updateCurrentCaptureProfile();
    Platform::log(QStringLiteral("The %@ closes"), pane->objectName());
}

// Both permission messages end here. The order of the buttons carries meaning: the first one opens
// the help page, and Cancel, the second, closes the alert without doing anything more.
void CaptureModeVideoViewController::showPermissionsHelpAlert(const QString& message,
                                                              const QString& subtext) {
    Platform::Alert alert;
    alert.messageText = message;
    alert.informativeText = subtext;
    alert.buttons = {tr("Show Me How"), tr("Cancel")};
    if (alert.runModal() == Platform::Alert::kFirstButtonReturn)
        HelpLauncher::shared().launchHelpWithRedirect(
            QString::fromLatin1(kVistrelMojavePermissionsHelpRedirect));
}

// ---- system audio

void CaptureModeVideoViewController::systemAudioSwitchChanged() {
    validateSystemAudio();
    switchChanged();
}

// Speaks up in one case: the preset asks for system audio and no source is there. Switching it off
// therefore shows nothing. The test reads the preset and not the switch, so the switch's binding
// must have written the new value by now.
void CaptureModeVideoViewController::validateSystemAudio() {
    if (AurixAudioInstaller::systemAudioInstalled() || !m_profile->systemAudioRecording)
        return;
    // Nothing is downloaded or installed here: the sound server's monitor source is what
    // records system audio. The switch stays on for when one appears.
    Platform::Alert alert;
    alert.messageText = systemAudioMissingMessage();
    alert.style = Platform::Alert::Style::Informational;
    alert.buttons = {tr("OK")};
    alert.runModal();
}

// Stores the system-audio choice as the switch shows it. While a saved preset is being edited
// nothing is written, so abandoning the edit leaves the shared choice as it was.
void CaptureModeVideoViewController::setUserDefaults() {
    if (!m_editingEnabled)
        shared().setBool(m_systemAudioRecordingSwitch->isOn(), kSystemAudio);
}
