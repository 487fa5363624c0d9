/*
 * Builds the capture panel: tabs for the capture types, the settings of the chosen type, a capture
 * row and a foldable list of presets. With editing enabled the same class is the preset editor,
 * with Save and Cancel in place of the capture button. m_currentProfile is the shared state: the
 * tab controller is built from it, and captures, new presets and saves start from it once the tab
 * has been asked for its update. Preset changes go to the archiver first, then the list is
 * reloaded and its height set, and a rename follows a moment later through the clock.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfilesViewController.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileWindowController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesButtons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Both strings are read as Latin-1, so pass plain ASCII literals; other characters would end up as
// different keys in the collector.
void count(const char* key, const char* category) {
    DataCollector::sharedDataCollector().incrementKey(QString::fromLatin1(key),
                                                      QString::fromLatin1(category));
}

// The text tells what the next click will do, so it is the reverse of the state: a shown list (on
// is true) gives the "Hide" text.
QString presetsToggleTooltip(bool on) {
    return on ? QObject::tr("Hide the list of previously saved capture settings.")
              : QObject::tr("Show the list of previously saved capture settings.");
}

} // namespace

// Fills in only the process-wide objects, which the struct points to and does not own. The
// callbacks, such as startCapture, showEditor and openCapturePopover, are left for the caller to
// set before the struct is handed to a panel, since the panel keeps its own services. The panel
// tests each callback before calling it, so one left empty just makes its button or menu item do
// nothing.
CaptureProfilesPanelServices CaptureProfilesPanelServices::shared() {
    CaptureProfilesPanelServices services;
    services.archiver = &CaptureProfileArchiver::sharedArchiver();
    services.presetHotkeys = &CaptureProfileHotkeys::shared();
    services.modeHotkeys = &HotkeyManager::sharedHotkeyManager();
    services.ownDefaults = &Platform::UserDefaults::standardUserDefaults();
    services.clock = &Platform::Clock::system();
    return services;
}

// The archiver, presetHotkeys and clock pointers are dereferenced here, and ownDefaults and
// modeHotkeys further down the same construction, so these five must be set. The services
// parameter has been moved from once the body runs; use m_services.
CaptureProfilesViewController::CaptureProfilesViewController(const CaptureProfileRef& profile,
                                                             CaptureProfilesPanelServices services,
                                                             bool editingEnabled, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_editingEnabled(editingEnabled),
      m_currentProfile(profile) {
    setObjectName(QStringLiteral("CaptureProfilesViewController"));
    m_list = new CaptureProfilesManagementViewController(
        *this, *m_services.archiver, *m_services.presetHotkeys, *m_services.clock);
    // The list reports what the user chose through these blocks and leaves the archive work to the
    // panel. They capture this directly, which holds because the list becomes a child widget of
    // the panel and goes with it.
    m_list->editBlock = [this](const CaptureProfileRef& preset) {
        m_editor->showWithProfile(preset);
        m_editor->updateWindowTitle(tr("Edit Preset"));
        if (m_delegate)
            m_delegate->captureProfileViewControllerDidBeginEditingProfile(this, preset);
    };
    m_list->renameBlock = [this](const CaptureProfileRef& preset) {
        m_list->showRenameUIForCaptureProfile(preset);
    };
    // The copy has to be archived before the reload, or the table would have no row for it, and
    // the rename that follows needs that row.
    m_list->duplicateBlock = [this](const CaptureProfileRef& preset) {
        const CaptureProfileRef copy = CaptureProfileArchiver::duplicateCaptureProfile(*preset);
        m_services.archiver->archiveCaptureProfile(copy);
        m_list->reloadSavedProfilesTable();
        updateManageProfilesContainerViewHeight();
        showRenameForProfile(copy);
    };
    // Deleting changes the number of rows, so the container height is worked out again after the
    // reload.
    m_list->deleteBlock = [this](const CaptureProfileRef& preset) {
        m_services.archiver->deleteCaptureProfile(*preset);
        m_list->reloadSavedProfilesTable();
        updateManageProfilesContainerViewHeight();
    };
    if (!m_editingEnabled) {
        // The preset editor of this panel; a panel in editing mode has none of its own.
        m_editor = std::make_unique<CaptureProfileWindowController>(m_services);
        m_editor->setEditingCompletionBlock(
            [this](const CaptureProfileRef& preset, bool saved) { editorFinished(preset, saved); });
    }
    // The recorder rereads the stored key on this notification, so a change made elsewhere shows
    // up here without the panel being told directly.
    m_hotkeyObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(HotkeyManager::kNewCaptureHotkeyNotification), nullptr,
        [this](const Platform::Notification&) { showGlobalHotkey(); });
    m_themeConnection =
        connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
                [this] { updateUIColors(); });
    // The widgets must exist before the next three calls: loadProfile puts a tab into the
    // container and styles the tab buttons, showGlobalHotkey writes to the recorder, and
    // updateUIForEditingMode shows and hides the rows.
    buildView();
    loadProfile(m_currentProfile);
    showGlobalHotkey();
    updateUIForEditingMode();
}

CaptureProfilesViewController::~CaptureProfilesViewController() {
    // QObject would drop this connection too, but only in the base destructor, when the members
    // that updateUIColors uses are already gone.
    disconnect(m_themeConnection);
}

void CaptureProfilesViewController::buildView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel is held at its size hint, so it grows and shrinks with its contents. The enclosing
    // window does not follow by itself, which is why changes of content are followed by adjustSize
    // on the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    // The position in this table is the capture type: it is passed to selectCaptureType and
    // compared with captureType in updateUIForCaptureType. Reordering the rows would make the
    // buttons select and highlight the wrong types.
    const std::tuple<const char*, QString, QString> types[] = {
        {"captureTypeAllInOne", tr("&All-in-One"),
         tr("Quickly capture an image or video on-the-fly.")},
        {"captureTypeImage", tr("&Image"), tr("Set up an image capture.")},
        {"captureTypeVideo", tr("&Video"), tr("Set up a video capture.")},
    };
    for (qint32 type = 0; type < 3; ++type) {
        auto* button = new QPushButton(std::get<1>(types[type]), this);
        button->setObjectName(QString::fromLatin1(std::get<0>(types[type])));
        button->setToolTip(std::get<2>(types[type]));
        // A checkable button flips its own check mark on a click, even when its tab is already
        // selected. selectCaptureType therefore sets the marks again on its early returns as well.
        button->setCheckable(true);
        button->setFlat(true);
        button->setEnabled(CaptureModeViewController::hasTabForCaptureType(type));
        connect(button, &QPushButton::clicked, this, [this, type] { selectCaptureType(type); });
        tabs->addWidget(button);
        m_tabButtons << button;
    }
    layout->addLayout(tabs);

    m_captureModeContainer = new QWidget(this);
    m_captureModeContainer->setObjectName(QStringLiteral("captureModeContainerView"));
    m_captureModeLayout = new QVBoxLayout(m_captureModeContainer);
    m_captureModeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_captureModeContainer);

    m_bottomButtonContainer = new QWidget(this);
    auto* bottomButtons = new QHBoxLayout(m_bottomButtonContainer);
    bottomButtons->setContentsMargins(8, 4, 8, 4);
    m_captureButton = new CaptureProfilesCaptureButton(m_bottomButtonContainer);
    m_captureButton->setFixedSize(m_captureButton->sizeHint());
    connect(m_captureButton, &QPushButton::clicked, this, [this] { captureButtonPressed(); });
    bottomButtons->addWidget(m_captureButton);
    m_globalRecorder = new ShortcutRecorder(m_bottomButtonContainer);
    m_globalRecorder->setObjectName(QStringLiteral("globalCaptureHotkeyRecorder"));
    m_globalRecorder->setFixedWidth(140);
    // Fires when the user has finished recording; the new key is then read back from the recorder
    // and stored.
    m_globalRecorder->recordingEnded = [this](ShortcutRecorder*) { globalRecordingEnded(); };
    bottomButtons->addWidget(m_globalRecorder);
    m_cancelButton = new CaptureProfilesRoundedRectButton(tr("Cancel"), m_bottomButtonContainer);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
    bottomButtons->addWidget(m_cancelButton);
    m_saveButton = new CaptureProfilesSaveButton(m_bottomButtonContainer);
    m_saveButton->setFixedSize(m_saveButton->sizeHint());
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveButtonPressed(); });
    bottomButtons->addWidget(m_saveButton);
    layout->addWidget(m_bottomButtonContainer);
    // The red button's key, as the tab buttons have theirs.
    auto* captureKey = new QShortcut(QKeySequence(tr("Alt+C")), this);
    // This shortcut belongs to the panel and not to the button, so it also fires while the button
    // is hidden or disabled. Hence the editing test here and the test for a tab in
    // captureButtonPressed.
    connect(captureKey, &QShortcut::activated, this, [this] {
        if (!m_editingEnabled)
            captureButtonPressed();
    });

    auto* bottomBar = m_bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("bottomBarContainerView"));
    auto* bar = new QHBoxLayout(bottomBar);
    bar->setContentsMargins(6, 2, 6, 2);
    m_presetsButton = new KRKButton(tr("Presets"), bottomBar);
    m_presetsButton->setObjectName(QStringLiteral("presetsButton"));
    m_presetsButton->setButtonType(KRKButton::ButtonType::Toggle);
    m_presetsButton->setSyncImageColorWithText(true);
    // The handler takes the state the button has after the click as the wanted one, and asks for
    // the animated change.
    connect(m_presetsButton, &QPushButton::clicked, this,
            [this] { updatePresetsState(m_presetsButton->state() == 1, true); });
    bar->addWidget(m_presetsButton);
    m_addPresetButton = new QToolButton(bottomBar);
    m_addPresetButton->setObjectName(QStringLiteral("addPresetButton"));
    m_addPresetButton->setText(QStringLiteral("+"));
    m_addPresetButton->setToolTip(tr("Add a preset"));
    m_addPresetMenu = new QMenu(this);
    m_addPresetMenu->setObjectName(QStringLiteral("addPresetMenu"));
    connect(m_addPresetMenu->addAction(tr("New &Preset")), &QAction::triggered, this,
            [this] { newPresetMenuPressed(); });
    connect(m_addPresetMenu->addAction(tr("New Preset from &Current Settings")),
            &QAction::triggered, this, [this] { newPresetFromCurrentMenuPressed(); });
    connect(m_addPresetMenu, &QMenu::aboutToShow, this,
            [] { Platform::log(QStringLiteral("The add-preset menu is open")); });
    // The menu's key, as the tab buttons have theirs.
    m_addPresetButton->setShortcut(QKeySequence(tr("Alt+N")));
    // The menu opens under the button's lower left corner. popup returns at once, unlike exec, so
    // no nested event loop runs here.
    connect(m_addPresetButton, &QToolButton::clicked, this, [this] {
        m_addPresetMenu->popup(
            m_addPresetButton->mapToGlobal(QPoint(0, m_addPresetButton->height())));
    });
    bar->addWidget(m_addPresetButton);
    m_resetButton = new QToolButton(bottomBar);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setText(QStringLiteral("\u21BA"));
    m_resetButton->setToolTip(tr("Reset"));
    connect(m_resetButton, &QToolButton::clicked, this, [this] { resetButtonPressed(); });
    // The preset editor's row is Reset, Cancel and Save: the list, the editor and the
    // settings menu belong to the panel that opened it.
    if (m_editingEnabled) {
        // Inserting the button into this layout also reparents it from the bottom bar to this
        // container. That matters because updateUIForEditingMode hides the whole bottom bar in the
        // editor. The stretch after it keeps Reset at the left and pushes the other buttons to the
        // right.
        bottomButtons->insertWidget(0, m_resetButton);
        bottomButtons->insertStretch(1, 1);
    } else {
        bar->addWidget(m_resetButton);
    }
    bar->addStretch(1);
    m_openEditorButton = new KRKButton(tr("Open Editor"), bottomBar);
    m_openEditorButton->setObjectName(QStringLiteral("openEditorButton"));
    m_openEditorButton->setSyncImageColorWithText(true);
    connect(m_openEditorButton, &QPushButton::clicked, this, [this] {
        if (m_services.showEditor)
            m_services.showEditor();
    });
    bar->addWidget(m_openEditorButton);
    m_settingsButton = new QToolButton(bottomBar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setText(QStringLiteral("\u2699"));
    m_settingsButton->setToolTip(tr("Settings"));
    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    // Adds one menu entry for a title and an action; the action is copied into the connection, so
    // it lives on after buildView returns. The actions below look up their service when triggered
    // and not while the menu is built.
    const auto command = [this](const QString& title, std::function<void()> action) {
        connect(m_settingsMenu->addAction(title), &QAction::triggered, this, [action] {
            if (action)
                action();
        });
    };
    command(tr("Capture Preferences\u2026"), [this] {
        if (m_services.showCapturePreferences)
            m_services.showCapturePreferences();
    });
    command(tr("Check for Updates\u2026"), [this] {
        if (m_services.checkForUpdates)
            m_services.checkForUpdates();
    });
    m_settingsMenu->addSeparator();
    command(tr("Capture Window Help"), [this] {
        if (m_services.launchHelp)
            m_services.launchHelp(QStringLiteral("HELP_CAPTUREWINDOW"));
    });
    command(tr("Preset Help"), [this] {
        if (m_services.launchHelp)
            m_services.launchHelp(QStringLiteral("HELP_PRESET"));
    });
    m_settingsMenu->addSeparator();
    command(tr("Quit"), [this] {
        if (m_services.quit)
            m_services.quit();
    });
    // Held Alt shows the debug menu at the menu's end.
    m_debugMenu = new QMenu(tr("Debug"), m_settingsMenu);
    m_debugMenu->setObjectName(QStringLiteral("debugMenu"));
    connect(m_debugMenu->addAction(tr("Count a Test Event")), &QAction::triggered, this,
            [this] { debugAction(); });
    m_debugMenuItem = m_settingsMenu->addMenu(m_debugMenu);
    m_debugMenuItem->setVisible(false);
    connect(m_settingsButton, &QToolButton::clicked, this, [this] {
        // The keyboard is asked directly, so the answer is the state of Alt at this moment and not
        // at the last event Qt delivered. The debug entry is shown or hidden anew on each opening.
        prepareSettingsMenu(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
        m_settingsMenu->popup(m_settingsButton->mapToGlobal(QPoint(0, m_settingsButton->height())));
    });
    bar->addWidget(m_settingsButton);
    layout->addWidget(bottomBar);

    m_listContainer = new QWidget(this);
    m_listContainer->setObjectName(QStringLiteral("manageProfilesContainerView"));
    auto* listLayout = new QVBoxLayout(m_listContainer);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_list);
    // The container starts folded; updatePresetsState below gives it its real height.
    m_listContainer->setFixedHeight(0);
    layout->addWidget(m_listContainer);

    // Outside editing the list opens as it was left; in the preset editor it starts folded.
    const bool on = !m_editingEnabled &&
                    m_services.ownDefaults->boolForKey(QString::fromLatin1(kPresetToggleStateKey));
    updatePresetsState(on);
    // No tab controller exists yet, so this pass leaves all tabs unmarked and the capture button
    // disabled until loadProfile runs.
    updateUIColors();
}

// --- the shown preset ----------------------------------------------------------------------------

void CaptureProfilesViewController::loadProfile(const CaptureProfileRef& profile) {
    if (!profile)
        return;
    m_currentProfile = profile;
    refreshUIforCurrentProfile();
    if (m_currentCaptureModeController) {
        if (const CaptureProfileRef updated = m_currentCaptureModeController->updatedProfile())
            m_list->updateCurrentCaptureProfile(*updated, m_editingEnabled);
    }
}

// Throws away the tab controller and builds a new one for m_currentProfile, which must not be
// null. Call it after changing the profile or its type; the old controls are never reused for
// another profile.
void CaptureProfilesViewController::refreshUIforCurrentProfile() {
    if (m_currentCaptureModeController) {
        m_currentCaptureModeController->removeExtraNoneItems();
        m_currentCaptureModeController->hide();
        // The old tab is hidden at once so that two tabs never show together, but it is deleted
        // only when control is back in the event loop. A refresh that starts inside one of the
        // tab's own handlers thus does not destroy it under the running call.
        m_currentCaptureModeController->deleteLater();
        m_currentCaptureModeController = nullptr;
    }
    // The tab keeps the two callbacks below, so they hold a guarded pointer and do nothing once
    // the panel is gone.
    QPointer<CaptureProfilesViewController> self(this);
    CaptureModeViewController* tab = CaptureModeViewController::controllerWithProfile(
        m_currentProfile,
        [self](double, double) {
            if (self && self->window())
                self->window()->adjustSize();
        },
        [self] {
            if (self)
                self->storeCurrentProfile();
        },
        m_captureModeContainer);
    m_currentCaptureModeController = tab;
    // The factory may return null; the panel then shows an empty container, no marked tab and a
    // disabled capture button.
    if (tab) {
        tab->setEditingEnabled(m_editingEnabled);
        tab->updatePopUpButtons();
        tab->updateProfileBindings();
        m_captureModeLayout->addWidget(tab);
        tab->show();
    }
    updateUIForCaptureType(m_currentProfile->captureType);
}

// Passes the tab's present values to the list. The tab calls this through the callback it was
// given, and captureButtonPressed calls it before a capture.
void CaptureProfilesViewController::storeCurrentProfile() {
    if (!m_currentCaptureModeController)
        return;
    if (const CaptureProfileRef updated = m_currentCaptureModeController->updatedProfile())
        m_list->updateCurrentCaptureProfile(*updated, m_editingEnabled);
}

// Marks the tab of the given type and enables the capture button, both only if a tab controller
// exists. With type 1 and a controller, the Image button is checked and takes the main panel
// colour, and the other two take the dark one.
void CaptureProfilesViewController::updateUIForCaptureType(qint32 type) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    for (qint32 i = 0; i < m_tabButtons.size(); ++i) {
        QPushButton* button = m_tabButtons.at(i);
        const bool selected = m_currentCaptureModeController && i == type;
        button->setChecked(selected);
        // The colours are written into the style sheet as fixed values, so they do not follow a
        // theme change; updateUIColors calls this method again for that.
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: %2; padding: 6px 12px; border: none; }")
                .arg((selected ? theme.mainPanelColor() : theme.darkPanelColor()).name(),
                     theme.textColor().name()));
    }
    m_captureButton->setEnabled(m_currentCaptureModeController != nullptr);
}

void CaptureProfilesViewController::viewWillAppear() {
    if (!m_currentCaptureModeController)
        return;
    m_currentCaptureModeController->removeExtraNoneItems();
    m_currentCaptureModeController->reloadItemsInView();
    m_currentCaptureModeController->viewWillAppear();
}

// Switches the panel to another capture type. A type without a tab, or the one already shown,
// changes no profile and only puts the button marks right again.
void CaptureProfilesViewController::selectCaptureType(qint32 type) {
    m_list->endRenamingIfNecessary();
    count("Switched Capture Tab", "Capture");
    if (!CaptureModeViewController::hasTabForCaptureType(type)) {
        updateUIForCaptureType(m_currentProfile->captureType);
        return;
    }
    if (type == m_currentProfile->captureType && m_currentCaptureModeController) {
        updateUIForCaptureType(type);
        return;
    }
    // The modes differ in which profile is shown next. The editor keeps its one profile and
    // changes the type in place, so the preset keeps its identity. The normal panel swaps to the
    // archiver's current profile for the type, so each type has its own settings to come back to.
    if (m_editingEnabled) {
        // The edited preset simply changes its type.
        if (m_currentCaptureModeController)
            m_currentCaptureModeController->updatedProfile();
        m_currentProfile->captureType = type;
    } else {
        m_currentProfile = m_services.archiver->currentCaptureProfileForType(type);
    }
    // The refresh builds its tab from m_currentProfile, so it has to come after the switch above.
    refreshUIforCurrentProfile();
    m_services.archiver->setCurrentCaptureType(type);
    Platform::log(QStringLiteral("The capture tabs show capture type %@"), QString::number(type));
    if (window())
        window()->adjustSize();
}

// --- capturing -----------------------------------------------------------------------------------

void CaptureProfilesViewController::captureButtonPressed() {
    if (!m_currentCaptureModeController)
        return;
    count("Red Button Start", "Initiate Capture");
    m_list->endRenamingIfNecessary();
    m_currentCaptureModeController->updateProfile();
    storeCurrentProfile();
    Platform::log(
        QStringLiteral("The capture tabs start a capture of type %@ with a delay of %@ s"),
        QString::number(m_currentProfile->captureType),
        QString::number(m_currentProfile->captureDelay));
    if (m_services.startCapture)
        m_services.startCapture(*m_currentProfile);
}

// Starts a capture straight from a preset. The panel's own profile and tab stay as they are,
// unlike with loadProfileFromPreset. The profile must not be null.
void CaptureProfilesViewController::performCaptureWithProfile(const CaptureProfileRef& profile) {
    Platform::log(QStringLiteral("The preset list starts the preset \"%@\""),
                  profile->profileName.value_or(QString()));
    if (m_services.startCapture)
        m_services.startCapture(*profile);
}

// --- presets -------------------------------------------------------------------------------------

CaptureProfileRef CaptureProfilesViewController::currentCaptureProfile() {
    if (m_currentCaptureModeController)
        m_currentCaptureModeController->updateProfile();
    return m_currentProfile;
}

// Copies the settings now on screen and archives the copy at once, as a stored preset. If there is
// no tab, or the tab has no update to give, the copy is made from m_currentProfile. A caller that
// may still drop the preset has to delete it again, as editorFinished does on a cancel.
CaptureProfileRef CaptureProfilesViewController::createProfileCopy() {
    CaptureProfileRef source = m_currentProfile;
    if (m_currentCaptureModeController)
        if (const CaptureProfileRef updated = m_currentCaptureModeController->updatedProfile())
            source = updated;
    const CaptureProfileRef copy = CaptureProfileArchiver::duplicateCaptureProfile(*source);
    // No name: the list shows the generated title until the rename gives one.
    copy->profileName.reset();
    m_services.archiver->archiveCaptureProfile(copy);
    return copy;
}

CaptureProfileRef CaptureProfilesViewController::saveCurrentProfileAsPreset() {
    const CaptureProfileRef copy = createProfileCopy();
    m_list->reloadSavedProfilesTable();
    updateManageProfilesContainerViewHeight();
    showRenameForProfile(copy);
    count("Capture Preset Created", "Capture");
    return copy;
}

void CaptureProfilesViewController::newPresetFromCurrentMenuPressed() {
    m_list->endRenamingIfNecessary();
    saveCurrentProfileAsPreset();
}

// Opens the preset editor on a copy of the current settings. In editing mode there is no editor,
// so nothing is copied or stored.
void CaptureProfilesViewController::newPresetMenuPressed() {
    m_list->endRenamingIfNecessary();
    if (!m_editor)
        return;
    const CaptureProfileRef copy = createProfileCopy();
    m_editor->showWithProfile(copy);
    // editorFinished reads this flag to tell a new preset from an edited one: a new one gets a
    // rename after saving and is deleted on a cancel.
    m_editor->setEditingProfileIsNew(true);
    if (m_delegate)
        m_delegate->captureProfileViewControllerDidBeginEditingProfile(this, copy);
}

// Opens the rename field a moment later, so that the calling handler has returned and the reloaded
// table has had time to settle. The panel may be closed in those 100 ms, hence the guarded
// pointer.
void CaptureProfilesViewController::showRenameForProfile(const CaptureProfileRef& profile) {
    QPointer<CaptureProfilesViewController> self(this);
    m_services.clock->after(100ms, [self, profile] {
        if (!self)
            return;
        // The list must be open before the field can be seen. The order also matters because
        // updatePresetsState ends any rename in progress and would close a field opened before it.
        self->updatePresetsState(true);
        self->m_list->showRenameUIForCaptureProfile(profile);
    });
}

void CaptureProfilesViewController::showSettingsForProfile(const CaptureProfileRef& profile,
                                                           QWidget* sender) {
    m_list->setShouldShowTooltip(false);
    // The list has to know which preset is meant before its settings menu opens.
    m_list->prepareWithProfile(profile);
    m_list->showSettingsMenu(sender);
}

// Makes a preset the panel's current settings. The panel works on a duplicate, so later changes in
// the tabs do not reach the saved preset. The duplicate is also archived as the current profile,
// and the tab is rebuilt from it.
void CaptureProfilesViewController::loadProfileFromPreset(const CaptureProfileRef& profile) {
    m_currentProfile = CaptureProfileArchiver::duplicateCaptureProfile(*profile);
    m_services.archiver->archiveCurrentCaptureProfile(*m_currentProfile);
    if (m_currentProfile->captureType == CaptureProfile::Video) {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        // The shared key says "muted" while the preset says "recording", so the value is inverted:
        // a preset with micAudioRecording true stores false here. System audio is stored as it is.
        shared.setBool(!profile->micAudioRecording, QString::fromLatin1(keySharedPref_MuteAudio));
        shared.setBool(profile->systemAudioRecording,
                       QString::fromLatin1(keySharedPref_SystemAudioEnabled));
    }
    Platform::log(QStringLiteral("The panel loads the preset \"%@\""),
                  profile->profileName.value_or(QString()));
    refreshUIforCurrentProfile();
    if (window())
        window()->adjustSize();
}

// Runs when the preset editor closes, with saved telling Save from Cancel. Cancelling the edit of
// an existing preset falls through both branches and leaves the archive and the list alone.
void CaptureProfilesViewController::editorFinished(const CaptureProfileRef& profile, bool saved) {
    const bool isNew = m_editor && m_editor->editingProfileIsNew();
    if (saved) {
        m_list->reloadSavedProfilesTable();
        updateManageProfilesContainerViewHeight();
        count("Capture Preset Created", "Capture");
        if (isNew) {
            // The saved copy took the new preset's place under the same identifier.
            const qsizetype at = m_services.archiver->indexOfProfile(*profile);
            // The index is negative if the archive no longer holds the preset, and then no rename
            // is offered. The rename is given the archive's own entry and not the editor's object.
            if (at >= 0)
                showRenameForProfile(m_services.archiver->captureProfiles().at(at));
        }
        return;
    }
    // A new preset was stored when the editor opened; cancelled, it goes again.
    if (isNew) {
        m_services.archiver->deleteCaptureProfile(*profile);
        m_list->reloadSavedProfilesTable();
        updateManageProfilesContainerViewHeight();
    }
}

// --- editing mode --------------------------------------------------------------------------------

void CaptureProfilesViewController::updateUIForEditingMode() {
    m_captureButton->setVisible(!m_editingEnabled);
    m_globalRecorder->setVisible(!m_editingEnabled);
    m_saveButton->setVisible(m_editingEnabled);
    m_cancelButton->setVisible(m_editingEnabled);
    m_bottomBar->setVisible(!m_editingEnabled);
}

void CaptureProfilesViewController::saveButtonPressed() {
    if (!m_editingEnabled)
        return;
    // The tab's updated profile is preferred, with m_currentProfile as the fallback when there is
    // no tab or no update.
    CaptureProfileRef edited = m_currentProfile;
    if (m_currentCaptureModeController)
        if (const CaptureProfileRef updated = m_currentCaptureModeController->updatedProfile())
            edited = updated;
    // The archive is changed first, so the delegate and the capture popover already find the saved
    // preset there.
    m_services.archiver->replaceProfile(m_editedSavedProfile, edited);
    if (m_delegate)
        m_delegate->captureProfileViewControllerSaveButtonPressed(this);
    if (m_services.openCapturePopover)
        m_services.openCapturePopover();
}

// Leaves without touching the archive; the delegate is told first and then the capture popover is
// opened again.
void CaptureProfilesViewController::cancelButtonPressed() {
    if (!m_editingEnabled)
        return;
    if (m_delegate)
        m_delegate->captureProfileViewControllerCancelButtonPressed(this);
    if (m_services.openCapturePopover)
        m_services.openCapturePopover();
}

void CaptureProfilesViewController::resetButtonPressed() {
    if (m_currentCaptureModeController)
        m_currentCaptureModeController->resetCurrentProfile();
    m_list->updateCurrentCaptureProfile(*m_currentProfile, m_editingEnabled);
    m_list->endRenamingIfNecessary();
}

// --- the preset list area ------------------------------------------------------------------------

double CaptureProfilesViewController::preferredListHeight(int count, double rowHeight) {
    const double rows = count <= 3 ? count : 3.5;
    const double height = rowHeight * rows;
    return height > kMinimumListHeight ? height : kMinimumListHeight;
}

double CaptureProfilesViewController::preferredHeightForCaptureProfilesManagementContainer() const {
    return preferredListHeight(
        m_list->numberOfSavedProfiles(),
        CaptureProfilesManagementViewController::savedProfilesTableViewCellHeight());
}

bool CaptureProfilesViewController::presetsShown() const {
    return m_presetsButton->state() == 1;
}

// Opens or folds the list and stores the choice in the defaults. The button state is set here as
// well, so code that calls this keeps the button in step without a click.
void CaptureProfilesViewController::updatePresetsState(bool on, bool animated) {
    m_list->endRenamingIfNecessary();
    m_presetsButton->setState(on ? 1 : 0);
    m_presetsButton->setToolTip(presetsToggleTooltip(on));
    m_services.ownDefaults->setBool(on, QString::fromLatin1(kPresetToggleStateKey));
    m_list->setShouldShowTooltip(on);
    // A running animation is stopped first, or its next frame would overwrite the height set here.
    m_listAnimation.cancel();
    const int target = on ? int(preferredHeightForCaptureProfilesManagementContainer()) : 0;
    const auto setHeight = [this](int height) {
        m_listContainer->setFixedHeight(height);
        if (window())
            window()->adjustSize();
    };
    // Without animation, or without a clock to drive it, the final height is set in one step.
    if (!animated || !m_services.clock) {
        m_list->setVisible(on);
        setHeight(target);
        return;
    }
    // Linear, a frame every 16 ms; the list hides once it is folded away.
    if (on)
        m_list->setVisible(true);
    // Starting from the present height and not from 0 or the full height lets a click in
    // mid-animation turn the list round without a jump.
    const int from = m_listContainer->height();
    const auto start = m_services.clock->monotonicNow();
    m_listAnimation = m_services.clock->schedule(
        std::chrono::milliseconds(16),
        [this, from, target, start, on, setHeight] {
            // Time is taken from the clock and not from a count of frames, so late frames do not
            // make the animation longer. The cap at 1 stops a late last frame from overshooting
            // the target.
            const double t =
                std::min(1.0, double((m_services.clock->monotonicNow() - start).count()) /
                                  double(kListAnimation.count()));
            // Unfolding from 0 to 105, t = 0.5 gives 52.5, which rounds to 53; at t = 1 the height
            // is exactly the target.
            setHeight(int(std::lround(from + (target - from) * t)));
            if (t < 1)
                return;
            m_listAnimation.cancel();
            m_list->setVisible(on);
        },
        true);
}

void CaptureProfilesViewController::debugAction() {
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Test Cap Helper Event"),
                                                      QStringLiteral("Debugging"));
    Platform::log(QStringLiteral("The capture panel counts a test event"));
}

void CaptureProfilesViewController::prepareSettingsMenu(bool withDebugMenu) {
    m_debugMenuItem->setVisible(withDebugMenu);
}

// Sets the height for the present number of presets at once and makes the list visible. Call it
// after reloadSavedProfilesTable, since the height comes from the list's row count.
void CaptureProfilesViewController::updateManageProfilesContainerViewHeight() {
    m_listContainer->setFixedHeight(int(preferredHeightForCaptureProfilesManagementContainer()));
    m_list->setVisible(true);
    if (window())
        window()->adjustSize();
}

// --- the global capture key ----------------------------------------------------------------------

void CaptureProfilesViewController::showGlobalHotkey() {
    CaptureProfileHotkeys::updateKeyCombo(
        *m_globalRecorder,
        m_services.modeHotkeys->storedKeyComboForCaptureMode(CaptureModes::AllInOne));
}

void CaptureProfilesViewController::globalRecordingEnded() {
    const Platform::Display::KeyCombo combo =
        CaptureProfilesManagementViewController::comboFromRecorder(
            m_globalRecorder->keyCode(), m_globalRecorder->modifierFlags());
    m_services.modeHotkeys->storeAndRegisterHotKey(combo, CaptureModes::AllInOne);
}

// --- looks ---------------------------------------------------------------------------------------

void CaptureProfilesViewController::updateUIColors() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    palette.setColor(QPalette::WindowText, theme.textColor());
    setPalette(palette);
    // A child widget does not paint its Window colour by itself; without this the palette set
    // above would not show as a background.
    setAutoFillBackground(true);
    m_list->updateUIColors();
    if (m_currentProfile)
        updateUIForCaptureType(m_currentProfile->captureType);
}

// A click on a free spot of the panel ends a rename in progress. Clicks that a child widget
// accepts do not arrive here, which is why the button handlers end the rename themselves where
// they need to.
void CaptureProfilesViewController::mousePressEvent(QMouseEvent* event) {
    m_list->endRenamingIfNecessary();
    QWidget::mousePressEvent(event);
}
