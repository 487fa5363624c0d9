/*
 * Builds the all-in-one capture tab and keeps a capture profile in step with its pop-ups and
 * switches. loadView() must come first, since the later setup steps use the widgets it creates.
 * Switches write straight into the profile, while the selection and share tasks are rebuilt from
 * the menus when updateProfile() runs. The extra options fold away sideways: the folded state
 * lives in the helper's own preferences, and the host is told of size changes through the size
 * updater block.
 */
#include "VistrelCapHelper/CaptureUI/CaptureModeAllInOneViewController.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>

#include <cmath>

namespace {
Platform::UserDefaults& ownDefaults() {
    return Platform::UserDefaults::standardUserDefaults();
}
// One clock for every instance of the tab; null means the system clock.
Platform::Clock* g_animationClock = nullptr;
Platform::Clock& animationClock() {
    return g_animationClock ? *g_animationClock : Platform::Clock::system();
}
QIcon indicator(const char* name) {
    return ThemedImageCache::icon(QString::fromLatin1(name));
}
} // namespace

// The clock is not owned. A running slide keeps a reference to the clock it started with, so that
// clock must outlive the slide even after another one is set here.
void CaptureModeAllInOneViewController::setAnimationClock(Platform::Clock* clock) {
    g_animationClock = clock;
}

CaptureModeAllInOneViewController::CaptureModeAllInOneViewController(
    const CaptureProfileRef& profile, SizeUpdater sizeUpdaterBlock,
    ProfileChanged profileChangedBlock, QWidget* parent)
    : CaptureModeViewController(profile, std::move(sizeUpdaterBlock),
                                std::move(profileChangedBlock), parent) {
    setObjectName(QStringLiteral("CaptureModeAllInOneViewController"));
}

CaptureModeAllInOneViewController::~CaptureModeAllInOneViewController() = default;

void CaptureModeAllInOneViewController::loadView() {
    auto* row = new QHBoxLayout(this);
    // Folded, the tab fits the 133 points the panel gives it.
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    auto* main = new QGridLayout;
    main->setHorizontalSpacing(10);
    main->setVerticalSpacing(8);
    row->addLayout(main);
    // Captions go in column 0 and are also collected in m_captions, which updateUIColors() walks
    // to recolour them.
    auto caption = [&](QGridLayout* grid, int line, const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        m_captions << label;
        grid->addWidget(label, line, 0, Qt::AlignRight | Qt::AlignTop);
    };
    auto makeSwitch = [&](QGridLayout* grid, int line, const char* name) {
        auto* control = new KRKSwitch(this);
        control->setObjectName(QString::fromLatin1(name));
        grid->addWidget(control, line, 1, Qt::AlignLeft);
        return control;
    };
    caption(main, 0, tr("Selection:"), "selectionLabel");
    m_selectionPopUpContainer = new QWidget(this);
    m_selectionPopUpContainer->setObjectName(QStringLiteral("selectionPopUpContainer"));
    m_selectionPopUpContainer->setMinimumWidth(180);
    main->addWidget(m_selectionPopUpContainer, 0, 1);
    caption(main, 1, tr("Share:"), "shareLabel");
    // Only an empty holder at this point; setupSharePopUpButton() installs the share stack's view
    // in it.
    m_shareStackablePopUpContainer = new QWidget(this);
    m_shareStackablePopUpContainer->setObjectName(QStringLiteral("shareStackablePopUpContainer"));
    m_shareStackablePopUpContainer->setMinimumWidth(180);
    main->addWidget(m_shareStackablePopUpContainer, 1, 1);
    caption(main, 2, tr("Preview in Editor"), "previewInEditorLabel");
    m_previewInEditorSwitch = makeSwitch(main, 2, "previewInEditorSwitch");
    caption(main, 3, tr("Capture Cursor"), "captureCursorLabel");
    m_captureCursorSwitch = makeSwitch(main, 3, "captureCursorSwitch");
    // The empty fourth row takes the spare height, so the rows above stay together at the top.
    main->setRowStretch(4, 1);

    m_expandButton = new QToolButton(this);
    m_expandButton->setObjectName(QStringLiteral("expandButton"));
    m_expandButton->setAutoRaise(true);
    m_expandButton->setToolTip(tr("More options"));
    row->addWidget(m_expandButton, 0, Qt::AlignVCenter);

    // The options area slides inside a view that shows as much of it as has come out.
    m_expandClip = new QWidget(this);
    m_expandClip->setObjectName(QStringLiteral("expandClipView"));
    // The clip has no layout, so setLeading() can move this child freely without a layout putting
    // it back.
    m_expandView = new QWidget(m_expandClip);
    m_expandView->setObjectName(QStringLiteral("expandView"));
    auto* options = new QGridLayout(m_expandView);
    options->setContentsMargins(0, 0, 0, 0);
    options->setHorizontalSpacing(10);
    options->setVerticalSpacing(8);
    caption(options, 0, tr("Copy to Clipboard"), "cpyToClipboardLabel");
    m_cpyToClipboardSwitch = makeSwitch(options, 0, "cpyToClipboardSwitch");
    caption(options, 1, tr("5 Second Delay"), "fiveSecondDelayLabel");
    m_fiveSecondDelaySwitch = makeSwitch(options, 1, "fiveSecondDelaySwitch");
    options->setRowStretch(2, 1);
    // With no layout in the clip to size it, the area must take its own size before its width and
    // height are read below.
    m_expandView->adjustSize();
    m_expandClip->setMinimumHeight(m_expandView->height());
    m_expandClip->setFixedWidth(m_expandView->width());
    row->addWidget(m_expandClip);

    for (KRKSwitch* control : {m_previewInEditorSwitch.data(), m_captureCursorSwitch.data(),
                               m_cpyToClipboardSwitch.data()})
        connect(control, &QAbstractButton::clicked, this, [this] { changed(); });
    // The delay has its own handler because its on/off state must be turned into seconds before
    // the change is reported.
    connect(m_fiveSecondDelaySwitch, &QAbstractButton::clicked, this,
            [this] { fiveSecondDelaySwitchChanged(); });
    connect(m_expandButton, &QToolButton::clicked, this, [this] { expandButtonToggled(); });
}

// Needs the switches, captions and expand button from loadView(), as the two update calls use them
// without a null check.
void CaptureModeAllInOneViewController::awakeFromNib() {
    CaptureModeViewController::awakeFromNib();
    updateSwitches();
    updateUIColors();
    m_selectionStack->setStackableControllerDelegate(stackDelegate());
}

// Takes the current width as the expanded one, so the options area must still be fully out when
// this runs. A tab 500 points wide with a 150-point area gets a collapsed width of 350.
void CaptureModeAllInOneViewController::viewDidLoad() {
    m_expandedWidth = width();
    m_collapsedWidth = m_expandedWidth - m_expandView->width();
    // Read before folding or expanding, because the size updater called there may resize the tab;
    // the last line then restores this height.
    const int height = this->height();
    if (isExpanded())
        expandControlsAnimated(false);
    else
        collapseControlsAnimated(false);
    resize(int(isExpanded() ? m_expandedWidth : m_collapsedWidth), height);
}

void CaptureModeAllInOneViewController::setupSelectionPopUpButton() {
    setupSelectionPopUpButtonWithTitles(SelectionTypeTask::videoSelectionTypeNames());
}

void CaptureModeAllInOneViewController::setupSharePopUpButton() {
    reloadShareMenuItems();
    m_shareStack->disableSettingsForItemsWithTitles({localizedNone(), tr("Melvaro")});
    // The guarded pointer turns the block into a no-op once this controller is gone. A sender that
    // is not a widget reaches showSettingsForMenuItem() as null.
    QPointer<CaptureModeAllInOneViewController> self(this);
    m_shareStack->setSettingsButtonActionBlock([self](QAction* item, QObject* sender) {
        if (self)
            self->showSettingsForMenuItem(item, qobject_cast<QWidget*>(sender));
    });
    installView(m_shareStack->view(), m_shareStackablePopUpContainer);
}

void CaptureModeAllInOneViewController::reloadShareMenuItems() {
    setStackItems(m_shareStack, menuItemsForCaptureType(CaptureProfile::AllInOne));
}

void CaptureModeAllInOneViewController::reloadItemsInView() {
    reloadShareMenuItems();
}

void CaptureModeAllInOneViewController::updatePopUpButtons() {
    updateSelectionPopupButton();
    updateSharePopUpButton();
}

// Rebuilds the tasks from nothing instead of patching them, so the reset has to come before the
// menus are read. With no selection chosen, value(0) passes a null item on. Switch settings are
// not handled here, as their own connections have already stored them.
void CaptureModeAllInOneViewController::updateProfile() {
    m_profile->resetCaptureTasks();
    updateSelectionTask(m_selectionStack->selectedMenuItems().value(0), *m_profile);
    for (QAction* item : m_shareStack->selectedMenuItems())
        updateShareTask(item, *m_profile);
}

CaptureProfileRef CaptureModeAllInOneViewController::updatedProfile() {
    updateProfile();
    return m_profile;
}

void CaptureModeAllInOneViewController::bindSwitchesToProfile() {
    // Refreshed on every call, whereas the connections below are made once. Without m_bound,
    // repeated calls would stack up duplicate handlers.
    m_fiveSecondDelaySwitch->setOn(m_profile->captureDelay > 0);
    if (m_bound)
        return;
    m_bound = true;
    // The handlers look up m_profile when the signal arrives, so they write to whichever profile
    // the controller holds by then.
    connect(m_previewInEditorSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->previewInEditor = on; });
    connect(m_cpyToClipboardSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->copyToClipboard = on; });
    connect(m_captureCursorSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { m_profile->captureCursor = on; });
}

void CaptureModeAllInOneViewController::updateProfileBindings() {
    bindSwitchesToProfile();
}

void CaptureModeAllInOneViewController::updateSwitches() {
    m_previewInEditorSwitch->setOn(m_profile->previewInEditor);
    m_cpyToClipboardSwitch->setOn(m_profile->copyToClipboard);
    m_captureCursorSwitch->setOn(m_profile->captureCursor);
    // Any positive delay shows as on. A profile with a 3-second delay keeps its 3 until the switch
    // is clicked, which stores 5 or 0.
    m_fiveSecondDelaySwitch->setOn(m_profile->captureDelay > 0);
}

void CaptureModeAllInOneViewController::removeExtraNoneItems() {
    m_shareStack->removeExtraNoneItems();
}

void CaptureModeAllInOneViewController::updateUIColors() {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // A plain child widget does not paint its palette's window colour by itself, so the panel
    // colour set below depends on this.
    setAutoFillBackground(true);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, theme.mainPanelColor());
    panel.setColor(QPalette::WindowText, theme.textColor());
    setPalette(panel);
    for (const QPointer<QLabel>& label : m_captions) {
        if (!label)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.textColor());
        label->setPalette(palette);
    }
    for (KRKSwitch* control : {m_fiveSecondDelaySwitch.data(), m_previewInEditorSwitch.data(),
                               m_captureCursorSwitch.data(), m_cpyToClipboardSwitch.data()}) {
        control->setOffStateBackgroundColor(theme.inputSecondaryColor());
        control->update();
    }
    m_expandButton->setIcon(indicator(isExpanded() ? "collapse_indicator" : "expand_indicator"));
}

void CaptureModeAllInOneViewController::viewWillAppear() {
    // The shared microphone and system-audio choices are the pop-over's; a saved preset being
    // edited keeps its own.
    if (m_editingEnabled)
        return;
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // The shared key stores muting, so it is inverted: muted means no microphone recording. The
    // system-audio key is already positive and is copied as it is.
    m_profile->micAudioRecording = !shared.boolForKey(QString::fromLatin1(keySharedPref_MuteAudio));
    m_profile->systemAudioRecording =
        shared.boolForKey(QString::fromLatin1(keySharedPref_SystemAudioEnabled));
}

// Read from the preferences each time instead of from a member, so every instance of the tab
// shares one state.
bool CaptureModeAllInOneViewController::isExpanded() const {
    return ownDefaults().boolForKey(QString::fromLatin1(kExpandedKey));
}

void CaptureModeAllInOneViewController::setExpandedPreference(bool expanded) {
    ownDefaults().setBool(expanded, QString::fromLatin1(kExpandedKey));
}

// The preference flips as soon as a slide starts, not when it ends, so a second click during the
// animation turns it round.
void CaptureModeAllInOneViewController::expandButtonToggled() {
    if (isExpanded())
        collapseControlsAnimated(true);
    else
        expandControlsAnimated(true);
}

void CaptureModeAllInOneViewController::expandControlsAnimated(bool animated) {
    // Folding leaves the area hidden, so it has to be shown before it can slide out.
    m_expandView->show();
    slideTo(0, animated);
    // Hands the host differences, not sizes. Going from 350 to 500 points wide reports +150, along
    // with the height that folding took away, its sign reversed.
    if (m_sizeUpdaterBlock)
        m_sizeUpdaterBlock(m_expandedWidth - width(), -m_collapsedHeightAmount);
    setExpandedPreference(true);
    m_expandButton->setIcon(indicator("collapse_indicator"));
}

void CaptureModeAllInOneViewController::collapseControlsAnimated(bool animated) {
    slideTo(-m_expandView->width(), animated);
    // Must be measured before the size updater runs, since that may change height(). A tab 60
    // points taller than kCollapsedHeight stores -60, and the next expansion gives back +60.
    m_collapsedHeightAmount = kCollapsedHeight - height();
    if (m_sizeUpdaterBlock)
        m_sizeUpdaterBlock(m_collapsedWidth - width(), m_collapsedHeightAmount);
    setExpandedPreference(false);
    m_expandButton->setIcon(indicator("expand_indicator"));
}

// The offset runs from 0, fully out, to minus the area's width, fully folded. For a 150-point area
// at -60 the clip is 90 wide and the area starts at -60, so its right-hand 90 points show.
void CaptureModeAllInOneViewController::setLeading(double constant) {
    m_leading = constant;
    m_expandClip->setFixedWidth(std::max(0, int(std::lround(m_expandView->width() + constant))));
    m_expandView->move(int(std::lround(constant)), 0);
}

void CaptureModeAllInOneViewController::slideTo(double constant, bool animated) {
    if (animated) {
        animateLayoutConstraint(constant);
        return;
    }
    // A slide still running would overwrite the position on its next tick, so it is stopped before
    // the jump.
    m_slide.cancel();
    setLeading(constant);
    if (constant < 0)
        m_expandView->hide();
}

void CaptureModeAllInOneViewController::animateLayoutConstraint(double constant) {
    // 0.2 s, linear, from wherever the area stands now.
    Platform::Clock& clock = animationClock();
    // Starting from the current offset lets a reversal halfway continue without a jump, though it
    // still takes the full duration.
    const double from = m_leading;
    const std::chrono::milliseconds start = clock.monotonicNow();
    const auto step = [this, &clock, from, constant, start] {
        // Progress follows elapsed time, not the number of ticks, so late ticks catch up. After 50
        // of 200 ms it is 0.25, which takes a slide from -150 to 0 to -112.5. The min keeps a late
        // last tick from overshooting.
        const double done = std::min(1.0, double((clock.monotonicNow() - start).count()) /
                                              double(kSlideDuration.count()));
        setLeading(from + (constant - from) * done);
        if (done < 1.0)
            return;
        // The timer repeats, so the slide has to stop it once the end is reached.
        m_slide.cancel();
        if (constant < 0)
            m_expandView->hide();
        // A host window does not shrink of itself once the area has gone.
        if (QWidget* host = window(); host && host != this)
            host->adjustSize();
    };
    m_slide = clock.schedule(std::chrono::milliseconds(16), step, true);
}

void CaptureModeAllInOneViewController::fiveSecondDelaySwitchChanged() {
    // Stored before changed() is called, so whoever reads the profile in response finds the new
    // delay.
    m_profile->captureDelay = m_fiveSecondDelaySwitch->isOn() ? 5.0 : 0.0;
    changed();
}

// While folded, the amount is only added to the pending height. With -60 stored, a stack growing
// by 20 makes it -80, and the next expansion reports +80.
void CaptureModeAllInOneViewController::stackDidChangeHeightByAmount(
    StackablePopUpButtonController* controller, double amount) {
    if (isExpanded()) {
        CaptureModeViewController::stackDidChangeHeightByAmount(controller, amount);
        return;
    }
    // Folded, the host hears of the change at the next expansion.
    m_collapsedHeightAmount -= amount;
}
