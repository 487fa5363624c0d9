/*
 * Ties the image pane's widgets to a capture preset in both directions. The three switches write
 * their flags into the preset as soon as they change, once updateProfileBindings has connected
 * them. The pop-up stacks work differently: their choices reach the preset when updateProfile
 * clears its task lists and fills them again from the selected menu items. Going the other way,
 * updatePopUpButtons, updateSwitches and loadEffectSettings show what the preset holds. The delay
 * is edited in a short-lived pop-over that shares the same preset, so the pane refreshes its
 * On/Off caption and stores the preset when that pop-over closes.
 */
#include "VistrelCapHelper/CaptureUI/CaptureModeImageViewController.h"

#include "Common/Effects/BaseEffect.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"
#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

CaptureModeImageViewController::CaptureModeImageViewController(const CaptureProfileRef& profile,
                                                               SizeUpdater sizeUpdaterBlock,
                                                               ProfileChanged profileChangedBlock,
                                                               QWidget* parent)
    : CaptureModeViewController(profile, std::move(sizeUpdaterBlock),
                                std::move(profileChangedBlock), parent) {
    setObjectName(QStringLiteral("CaptureModeImageViewController"));
}

// The pop-over is closed first because its will-close block can still reach this object through
// the guarded pointer, and popoverWillClose then reads the effects stack. Dropping the stack
// before the close would leave that path with a null pointer.
CaptureModeImageViewController::~CaptureModeImageViewController() {
    if (m_timeDelayPopover)
        m_timeDelayPopover->close();
    m_effectsStack.reset();
}

QString CaptureModeImageViewController::previewInEditorTooltip() {
    return tr("Open the capture in Vistrel Editor to preview, edit, and share the image or video.");
}
QString CaptureModeImageViewController::grabTextDisabledTooltip() {
    return tr("This option is disabled because Grab Text is selected.");
}
QString CaptureModeImageViewController::effectDisabledTooltip() {
    return tr("This option is disabled because an Effect is selected.");
}
QString CaptureModeImageViewController::captureCursorTooltip() {
    return tr("Include the cursor in the capture");
}

void CaptureModeImageViewController::loadView() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // The row counter is shared by the helpers below. A caption is placed on the current row
    // without moving it, and the control beside it then advances it, so a caption has to be made
    // before its control. Selection takes row 0, Effects 1, Share 2, the three switches 3 to 5 and
    // the delay 6.
    int row = 0;
    auto caption = [&](const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_captions << label;
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        return label;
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
    caption(tr("Selection:"), "selectionLabel");
    m_selectionPopUpContainer = container("selectionPopUpContainer");
    m_effectsLabel = caption(tr("&Effects:"), "effectsLabel");
    m_effectsStackablePopUpContainer = container("effectsStackablePopUpContainer");
    caption(tr("Share:"), "shareLabel");
    m_shareStackablePopUpContainer = container("shareStackablePopUpContainer");
    m_cpyToClipboardSwitch =
        switchRow(tr("Copy to Clipboard"), "cpyToClipboardLabel", "cpyToClipboardSwitch");
    m_captureCursorSwitch =
        switchRow(tr("Capture Cursor"), "captureCursorLabel", "captureCursorSwitch");
    m_previewInEditorSwitch =
        switchRow(tr("Preview in Editor"), "previewInEditorLabel", "previewInEditorSwitch");
    QLabel* delayCaption = caption(tr("&Time Delay"), "timeDelayLabel");
    auto* delayRow = new QHBoxLayout;
    m_timeDelayButton = new KRKButton(tr("Set Delay"), this);
    // Room for the text and 24 pixels of padding: a text 60 wide gives a minimum of 84. It is
    // measured once, here, so a later change of text or font would need it set again.
    m_timeDelayButton->setMinimumWidth(
        m_timeDelayButton->fontMetrics().horizontalAdvance(m_timeDelayButton->text()) + 24);
    m_timeDelayButton->setObjectName(QStringLiteral("timeDelayButton"));
    // A label's mnemonic works through its buddy, so without this line the ampersand in "Time
    // Delay" would lead nowhere.
    delayCaption->setBuddy(m_timeDelayButton);
    m_timeDelayOnOffLabel = new QLabel(this);
    m_timeDelayOnOffLabel->setObjectName(QStringLiteral("timeDelayOnOffLabel"));
    m_captions << m_timeDelayOnOffLabel;
    delayRow->addWidget(m_timeDelayButton);
    delayRow->addWidget(m_timeDelayOnOffLabel);
    delayRow->addStretch();
    grid->addLayout(delayRow, row++, 1);
    // After the delay the counter stands at 7, an empty row. Giving that row all the stretch keeps
    // the real rows together at the top when the pane is taller than they need.
    grid->setRowStretch(row, 1);

    connect(m_timeDelayButton, &QAbstractButton::clicked, this,
            [this] { timeDelayButtonClicked(); });
    // These connections listen for a click, which stands for the person's own action. The preset's
    // flags are written by separate onChanged connections in bindSwitchesToProfile, which also
    // follow switches moved by code.
    for (KRKSwitch* control : {m_cpyToClipboardSwitch.data(), m_captureCursorSwitch.data(),
                               m_previewInEditorSwitch.data()})
        connect(control, &QAbstractButton::clicked, this, [this] { changed(); });
}

// The base goes first because the steps after it use what must exist by then: updateUIColors walks
// the effects stack, and the last line hands a delegate to the selection stack.
void CaptureModeImageViewController::awakeFromNib() {
    CaptureModeViewController::awakeFromNib();
    setupTimeDelayButton();
    updateUIColors();
    m_selectionStack->setStackableControllerDelegate(stackDelegate());
}

// One block serves both the share and the effects stack. It holds a guarded pointer, so a settings
// click that arrives after the pane is gone does nothing. A sender that is not a widget reaches
// showSettingsForMenuItem as null.
StackablePopUpButtonController::ActionBlock CaptureModeImageViewController::settingsAction() {
    QPointer<CaptureModeImageViewController> self(this);
    return [self](QAction* item, QObject* sender) {
        if (self)
            self->showSettingsForMenuItem(item, qobject_cast<QWidget*>(sender));
    };
}

// The items are loaded first, and each later step dereferences the stack, so it has to exist once
// reloadShareMenuItems returns. The titles without settings are compared in their translated form
// and must match the menu's texts.
void CaptureModeImageViewController::setupSharePopUpButton() {
    reloadShareMenuItems();
    m_shareStack->disableSettingsForItemsWithTitles({localizedNone(), tr("Melvaro")});
    m_shareStack->setSettingsButtonActionBlock(settingsAction());
    m_shareStack->setSettingsTooltip(tr("Show/hide the share properties"));
    installView(m_shareStack->view(), m_shareStackablePopUpContainer);
}

void CaptureModeImageViewController::setupEffectsPopUpButton() {
    reloadEffectMenuItems();
    m_effectsStack->disableSettingsForItemsWithTitles({localizedNone()});
    m_effectsStack->setSettingsButtonActionBlock(settingsAction());
    m_effectsStack->setSettingsTooltip(tr("Show/hide the effects properties"));
    installView(m_effectsStack->view(), m_effectsStackablePopUpContainer);
    // Alt+E reaches the first effect's pop-up; Space opens it.
    m_effectsLabel->setBuddy(m_effectsStack->initialPopUpButton());
}

void CaptureModeImageViewController::reloadShareMenuItems() {
    setStackItems(m_shareStack, menuItemsForCaptureType(CaptureProfile::Image));
}

void CaptureModeImageViewController::reloadEffectMenuItems() {
    setStackItems(m_effectsStack, effectsArrayForImageCapture());
}

// The effect settings come last: they are attached to the selected menu items, and attaching them
// before the reload would put them on items that the reload may replace.
void CaptureModeImageViewController::reloadItemsInView() {
    reloadShareMenuItems();
    reloadEffectMenuItems();
    loadEffectSettings();
}

void CaptureModeImageViewController::updatePopUpButtons() {
    updateSelectionPopupButton();
    updateEffectsPopUpButton();
    updateSharePopUpButton();
}

// Shows the preset's effects by title, in the order of its task list. Tasks of another kind are
// skipped. A missing list, an empty one or one without effect tasks gives the single title None,
// so the stack is not handed an empty selection.
void CaptureModeImageViewController::updateEffectsPopUpButton() {
    QStringList titles;
    if (m_profile->captureEffectTasks) {
        for (const CaptureTaskRef& task : *m_profile->captureEffectTasks) {
            if (const auto effect = std::dynamic_pointer_cast<CaptureEffectsTask>(task))
                titles << effect->effectTitle();
        }
    }
    if (titles.isEmpty())
        titles << localizedNone();
    m_effectsStack->updatePopUpButtonsWithSelectedTitles(titles);
}

// Pairs each selected menu item with the preset's effect task by comparing titles; the first task
// that matches is used. An item without a match, such as None, keeps the data it had. The enabled
// states are refreshed at the end even when the preset has no effect list.
void CaptureModeImageViewController::loadEffectSettings() {
    if (m_profile->captureEffectTasks) {
        for (QAction* item : m_effectsStack->selectedMenuItems()) {
            for (const CaptureTaskRef& task : *m_profile->captureEffectTasks) {
                const auto effectTask = std::dynamic_pointer_cast<CaptureEffectsTask>(task);
                if (effectTask && effectTask->effectTitle() == item->text()) {
                    // The item now carries the preset's own effect, so its settings pop-over
                    // edits what the preset keeps.
                    item->setData(QVariant::fromValue(effectTask->effect()));
                    break;
                }
            }
        }
    }
    updateEnabledStatusOfControls();
}

// Works out what may be switched from the preset, not from the pop-ups, so the preset has to be up
// to date first. With one effect and no Grab Text, the editor switch is disabled while cursor and
// shares stay enabled; with Grab Text all three are disabled. When both apply, the tooltip gives
// Grab Text as the reason.
void CaptureModeImageViewController::updateEnabledStatusOfControls() {
    const bool grabText = m_profile->hasGrabTextSelection();
    const bool effects = m_profile->captureEffectTasks && !m_profile->captureEffectTasks->isEmpty();
    m_previewInEditorSwitch->setEnabled(!effects && !grabText);
    m_captureCursorSwitch->setEnabled(!grabText);
    // The share stack is tested because, unlike the switches from loadView, it comes from a later
    // setup step.
    if (m_shareStack)
        m_shareStack->setEnabled(!grabText);
    m_previewInEditorSwitch->setToolTip(!effects && !grabText ? previewInEditorTooltip()
                                        : grabText            ? grabTextDisabledTooltip()
                                                              : effectDisabledTooltip());
    m_captureCursorSwitch->setToolTip(grabText ? grabTextDisabledTooltip()
                                               : captureCursorTooltip());
}

// Rebuilds the preset's tasks from the pop-ups. Clearing them first matters: the steps below add
// tasks, so a second call without the reset would add the same ones again. The flags for cursor
// and clipboard are not touched here, since their switches write them directly.
void CaptureModeImageViewController::updateProfile(CaptureProfile& profile) {
    profile.resetCaptureTasks();
    const QList<QAction*> selection = m_selectionStack->selectedMenuItems();
    // On an empty selection value(0) yields a null item instead of reading past the end. The
    // selection is recorded here, ahead of the Grab Text question below that decides about shares.
    updateSelectionTask(selection.value(0), profile);
    for (QAction* item : m_effectsStack->selectedMenuItems()) {
        const auto effect =
            std::dynamic_pointer_cast<BaseEffect>(item->data().value<Platform::ObjectRef>());
        // Items that carry no effect object, as None does, add no task.
        if (!effect)
            continue;
        // A chosen effect forces the editor switch on before updateEnabledStatusOfControls locks
        // it. Through the binding the preset's previewInEditor follows, so the capture still goes
        // to the editor while the person cannot change the switch.
        m_previewInEditorSwitch->setOn(true);
        profile.addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(effect));
    }
    // Grab Text leaves the capture without shares.
    if (!profile.hasGrabTextSelection()) {
        for (QAction* item : m_shareStack->selectedMenuItems())
            updateShareTask(item, profile);
    }
    // An open delay pane writes its values before captureDelay is read for the caption. With no
    // pane open the preset keeps the delay it had; 0 shows as Off and anything else as On.
    if (m_timeDelayController)
        m_timeDelayController->updateProfile();
    setOnOffCaption(profile.captureDelay != 0);
    updateEnabledStatusOfControls();
}

void CaptureModeImageViewController::updateProfile() {
    updateProfile(*m_profile);
}

// Hands out the pane's own preset after refreshing it, so a caller that changes the result changes
// what this pane shows next.
CaptureProfileRef CaptureModeImageViewController::updatedProfile() {
    updateProfile();
    return m_profile;
}

// Connects once, however often updateProfileBindings runs; without the flag each further call
// would add another set of connections. The lambdas look up m_profile when the signal comes, so
// they need no new connection if the pane is given another preset.
void CaptureModeImageViewController::bindSwitchesToProfile() {
    if (m_bound)
        return;
    m_bound = true;
    // The switches write the preset at once, whoever moves them.
    connect(m_previewInEditorSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->previewInEditor = on; });
    connect(m_cpyToClipboardSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->copyToClipboard = on; });
    connect(m_captureCursorSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->captureCursor = on; });
}

void CaptureModeImageViewController::updateProfileBindings() {
    loadEffectSettings();
    bindSwitchesToProfile();
}

// Copies the flags from the preset to the switches. Once bound, a switch that moves here writes
// the value just read back into the same flag, which leaves the preset as it was.
void CaptureModeImageViewController::updateSwitches() {
    m_previewInEditorSwitch->setOn(m_profile->previewInEditor);
    m_cpyToClipboardSwitch->setOn(m_profile->copyToClipboard);
    m_captureCursorSwitch->setOn(m_profile->captureCursor);
    updateEnabledStatusOfControls();
}

void CaptureModeImageViewController::removeExtraNoneItems() {
    m_effectsStack->removeExtraNoneItems();
    m_shareStack->removeExtraNoneItems();
}

// The base resets first, so that the delay pane and the caption read the delay that holds after
// the reset and not the one before it.
void CaptureModeImageViewController::resetCurrentProfile() {
    CaptureModeViewController::resetCurrentProfile();
    if (m_timeDelayController)
        m_timeDelayController->updateUI();
    setOnOffCaption(m_profile->captureDelay != 0);
}

void CaptureModeImageViewController::updateUIColors() {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    setAutoFillBackground(true);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, theme.mainPanelColor());
    panel.setColor(QPalette::WindowText, theme.textColor());
    setPalette(panel);
    // The list also holds the On/Off text beside the delay button. Each label gets its colour in
    // its own palette, and entries whose label has been deleted are skipped.
    for (const QPointer<QLabel>& label : m_captions) {
        if (!label)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.textColor());
        label->setPalette(palette);
    }
    for (KRKSwitch* control : {m_cpyToClipboardSwitch.data(), m_captureCursorSwitch.data(),
                               m_previewInEditorSwitch.data()}) {
        control->setOffStateBackgroundColor(theme.inputSecondaryColor());
        control->update();
    }
    if (m_timeDelayController)
        m_timeDelayController->updateUIColors();
    // The effects' icons follow the theme.
    for (QAction* item : m_effectsStack->selectedMenuItems()) {
        const auto effect =
            std::dynamic_pointer_cast<BaseEffect>(item->data().value<Platform::ObjectRef>());
        if (!effect)
            continue;
        // The icon is looked up again by name for the selected effects. When the cache has none,
        // the item keeps its present icon instead of losing it.
        const QIcon icon = ThemedImageCache::icon(effect->previewIconName());
        if (!icon.isNull())
            item->setIcon(icon);
    }
}

void CaptureModeImageViewController::setOnOffCaption(bool on) {
    m_timeDelayOnOffLabel->setText(on ? tr("On") : tr("Off"));
}

void CaptureModeImageViewController::setupTimeDelayButton() {
    setOnOffCaption(m_profile->captureDelay != 0);
}

// The delay pane reports its switch here while it is open. The caption takes the value passed in,
// so it does not depend on whether the preset has been written yet.
void CaptureModeImageViewController::timeDelayEnabledStateChanged(bool on) {
    setOnOffCaption(on);
}

// A click while the pop-over is up closes it and stops there. Otherwise a new pane is built on the
// same preset object, with two ways back: the block stores the preset on a change, and the
// delegate keeps the On/Off caption in step.
void CaptureModeImageViewController::timeDelayButtonClicked() {
    if (m_timeDelayPopover) {
        m_timeDelayPopover->close();
        return;
    }
    // A pop-over owns its content and goes when it closes; the pane writes every change at
    // once, so a new pane each time shows what the last one left.
    QPointer<CaptureModeImageViewController> self(this);
    m_timeDelayController = CaptureProfileTimeDelayContentViewController::controllerWithProfile(
        m_profile, [self](const CaptureProfile&) {
            if (self)
                self->updateCurrentCaptureProfile();
        });
    m_timeDelayController->setDelegate(this);
    m_timeDelayController->updateUIColors();
    m_timeDelayPopover = KRKPopover::popoverForViewController(m_timeDelayController,
                                                              KRKPopover::Behavior::Transient);
    m_timeDelayPopover->setObjectName(QStringLiteral("timeDelayPopover"));
    m_timeDelayPopover->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    // The block guards against a pane that is already gone, since the pop-over may close after it.
    // It is set before the pop-over shows, so no close can slip by without the preset being
    // stored.
    m_timeDelayPopover->setWillClose([self] {
        Platform::log(QStringLiteral("The delay pop-over closes"));
        if (self)
            self->popoverWillClose();
    });
    m_timeDelayPopover->showRelativeToRect(m_timeDelayButton->rect(), m_timeDelayButton,
                                           KRKPopover::Edge::MaxX);
    // The seconds are what one comes to set.
    m_timeDelayController->timeDelayValueTextField()->setFocus(Qt::PopupFocusReason);
    m_timeDelayController->timeDelayValueTextField()->selectAll();
    Platform::log(QStringLiteral("The delay pop-over is open"));
}

// Order matters: updateProfile first takes the last values from the delay pane, if that is still
// there, and from the pop-ups; only then is the preset stored as the current one.
void CaptureModeImageViewController::popoverWillClose() {
    updateProfile();
    updateCurrentCaptureProfile();
}
