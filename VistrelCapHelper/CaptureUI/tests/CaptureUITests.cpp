/*
 * Drives the image and all-in-one capture tabs and the delay pane through their controls, then
 * checks what reaches the preset, the stored current preset and the host. The fixture gives the
 * image tests a preset store in a temporary directory and counts beeps, change notices and
 * reported size changes. Preset store, beep handler and animation clock are set for the whole
 * process, so they go in before a tab is made and come out before their owners are destroyed.
 * Choices are made by title in the stacked pop-ups, and a rebuild then turns them into a preset.
 */
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeAllInOneViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeImageViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileTimeDelayContentViewController.h"
#include "VistrelCapHelper/CaptureUI/tests/CaptureModeTestAccess.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A preset store of the test's own, and a count of the beeps.
class CaptureUITest : public ::testing::Test {
protected:
    // Presets and effects are registered before anything is built from them. The archiver is given
    // the defaults by reference, so these are created first.
    void SetUp() override {
        CaptureProfiles::registerAll();
        Effects::registerAll();
        ASSERT_TRUE(m_dir.isValid());
        m_defaults = std::make_unique<Platform::UserDefaults>(m_dir.filePath("defaults.plist"));
        m_archiver = std::make_unique<CaptureProfileArchiver>(
            m_dir.filePath(CaptureProfileArchiver::kSavedFileName),
            m_dir.filePath(CaptureProfileArchiver::kCurrentFileName), *m_defaults);
        CaptureModeTestAccess::setArchiver(m_archiver.get());
        // The handler captures the fixture, so it must not outlive the test; TearDown replaces it
        // with an empty one.
        ControlFormatterErrorHandler::setBeepHandler([this] { ++m_beeps; });
    }
    // Runs before the members are destroyed, so at no time does the process hold a pointer to a
    // dead archiver or a handler into a dead fixture.
    void TearDown() override {
        CaptureModeTestAccess::setArchiver(nullptr);
        ControlFormatterErrorHandler::setBeepHandler({});
    }

    // Makes a tab the way a host does: create it, fill its pop-ups, then bind its switches to the
    // preset. The size and change callbacks write into the fixture, so the tab must not outlive
    // the test. The caller owns the tab.
    std::unique_ptr<CaptureModeImageViewController> imageTab(const CaptureProfileRef& profile) {
        auto* tab = CaptureModeViewController::controllerWithProfile(
            profile,
            [this](double w, double h) {
                m_sizes.push_back({w, h});
            },
            [this] { ++m_changes; });
        auto* image = dynamic_cast<CaptureModeImageViewController*>(tab);
        EXPECT_NE(image, nullptr);
        image->updatePopUpButtons();
        image->updateProfileBindings();
        return std::unique_ptr<CaptureModeImageViewController>(image);
    }

    // Declared before the defaults and the archiver, and therefore destroyed after them: the
    // directory is removed only when nothing that uses its files is left.
    QTemporaryDir m_dir;
    std::unique_ptr<Platform::UserDefaults> m_defaults;
    std::unique_ptr<CaptureProfileArchiver> m_archiver;
    int m_beeps = 0;
    // Change notices from the tabs. Tests that count them set this to 0 once the tab is set up, so
    // that only the step under test is counted.
    int m_changes = 0;
    // Width and height changes in the order reported. They are differences to apply to the tab,
    // not sizes.
    std::vector<std::pair<double, double>> m_sizes;
};

TEST_F(CaptureUITest, TheDelayFieldTakesWholeSecondsUpToSixtyAndBeepsAtAnythingElse) {
    struct Case {
        QString typed;
        QValidator::State state;
        QString shown;
        int beeps;
    };
    // Only whole integers pass, with spaces around them allowed and left in place. The limit is at
    // the top alone: 75 becomes 60, and so does a number too long for any integer type, while -4
    // stays as it is. Empty text is acceptable so that the field can be cleared. A beep goes with
    // each refusal and with nothing else.
    const Case cases[] = {
        {"", QValidator::Acceptable, "", 0},
        {"5", QValidator::Acceptable, "5", 0},
        {" 7 ", QValidator::Acceptable, " 7 ", 0},
        {"60", QValidator::Acceptable, "60", 0},
        {"75", QValidator::Acceptable, "60", 0},
        {"99999999999999999999", QValidator::Acceptable, "60", 0},
        {"a", QValidator::Invalid, "a", 1},
        {"-", QValidator::Invalid, "-", 1},
        {"2x", QValidator::Invalid, "2x", 1},
        {"-4", QValidator::Acceptable, "-4", 0},
    };
    CaptureProfileTimeDelayNumberFormatter formatter;
    for (const Case& c : cases) {
        m_beeps = 0;
        // A copy, because validate may rewrite the text it is given; that is how 75 turns into 60.
        QString text = c.typed;
        int pos = static_cast<int>(text.size());
        EXPECT_EQ(formatter.validate(text, pos), c.state) << c.typed.toStdString();
        EXPECT_EQ(text, c.shown) << c.typed.toStdString();
        EXPECT_EQ(m_beeps, c.beeps) << c.typed.toStdString();
    }
    // Reading a number forgives more than validating: leading spaces are skipped, and text that is
    // no number counts as 0 instead of being refused.
    EXPECT_EQ(CaptureProfileTimeDelayNumberFormatter::integerValue(" 12"), 12);
    EXPECT_EQ(CaptureProfileTimeDelayNumberFormatter::integerValue("x"), 0);
}

// Each case starts from a preset with no delay and makes one change, by the switch or by the
// field. The preset, the field and the switch must then agree, and the store callback must have
// been called.
TEST_F(CaptureUITest, TheDelayPaneWritesAndStoresEveryChangeOfItsSwitchAndField) {
    struct Case {
        double start;
        QString typed; // empty: the user switches the delay on
        double delay;
        QString field;
        bool on;
    };
    const Case cases[] = {
        {0, "", 3, "3", true},   // on with a 0 fills in 3
        {0, "0", 0, "0", false}, // typing 0 switches it off
        {0, "5", 5, "5", true},
        {0, "75", 60, "60", true}, // the formatter's limit reaches the preset
    };
    for (const Case& c : cases) {
        auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
        profile->captureDelay = c.start;
        int stores = 0;
        std::unique_ptr<CaptureProfileTimeDelayContentViewController> pane(
            CaptureProfileTimeDelayContentViewController::controllerWithProfile(
                profile, [&](const CaptureProfile&) { ++stores; }));
        if (c.typed.isEmpty()) {
            pane->timeDelaySwitch()->click();
        } else {
            // Selecting everything first makes the insertion replace the 0 that is shown.
            // QLineEdit runs inserted text through its validator, which is where 75 is cut to 60
            // before the pane reads it.
            pane->timeDelayValueTextField()->selectAll();
            pane->timeDelayValueTextField()->insert(c.typed);
        }
        EXPECT_EQ(profile->captureDelay, c.delay) << c.typed.toStdString();
        EXPECT_EQ(pane->timeDelayValueTextField()->text(), c.field) << c.typed.toStdString();
        EXPECT_EQ(pane->timeDelaySwitch()->isOn(), c.on) << c.typed.toStdString();
        // At least once, not exactly: one edit may also change the other control and so store
        // again.
        EXPECT_GE(stores, 1) << c.typed.toStdString();
    }
    // Shown truncated; half a second shows 0 with the switch on, and settling turns it off.
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    profile->captureDelay = 2.7;
    std::unique_ptr<CaptureProfileTimeDelayContentViewController> pane(
        CaptureProfileTimeDelayContentViewController::controllerWithProfile(profile, {}));
    EXPECT_EQ(pane->timeDelayValueTextField()->text(), "2");
    profile->captureDelay = 0.5;
    // updateUI carries the preset to the controls and updateProfile carries the controls back.
    // With 0.5 the switch is on because the delay is above 0, yet the field shows the truncated 0;
    // reading that back writes a delay of 0, which turns the switch off.
    pane->updateUI();
    EXPECT_EQ(pane->timeDelayValueTextField()->text(), "0");
    EXPECT_TRUE(pane->timeDelaySwitch()->isOn());
    pane->updateProfile();
    EXPECT_FALSE(pane->timeDelaySwitch()->isOn());
    EXPECT_EQ(profile->captureDelay, 0);
}

TEST_F(CaptureUITest, GrabTextTurnsPreviewOnAndCursorOffAndDropsEveryShare) {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    // The preset starts with the opposite of what text grabbing demands, so each value checked
    // after the rebuild must have been changed by it.
    profile->previewInEditor = false;
    profile->captureCursor = true;
    profile->addShareDestinationTask(ShareDestinationTask::taskWithShareGUID("out-1", "Output"));
    auto tab = imageTab(profile);
    tab->selectionStackablePopUpButtonController()->updatePopUpButtonsWithSelectedTitles(
        {SelectionTypeTask::stringForSelectionType(SelectionTypeTask::GrabTextSelection)});
    const CaptureProfileRef rebuilt = tab->updatedProfile();
    EXPECT_TRUE(rebuilt->hasGrabTextSelection());
    EXPECT_TRUE(rebuilt->previewInEditor);
    EXPECT_FALSE(rebuilt->captureCursor);
    // The list has to exist and be empty; a missing list would fail here too.
    EXPECT_TRUE(rebuilt->captureTasks && rebuilt->captureTasks->isEmpty());
    EXPECT_FALSE(tab->previewInEditorSwitch()->isEnabled());
    EXPECT_FALSE(tab->captureCursorSwitch()->isEnabled());
    EXPECT_FALSE(tab->shareStackablePopUpButtonController()->isEnabled());
    EXPECT_EQ(tab->previewInEditorSwitch()->toolTip(),
              CaptureModeImageViewController::grabTextDisabledTooltip());
    EXPECT_EQ(tab->captureCursorSwitch()->toolTip(),
              CaptureModeImageViewController::grabTextDisabledTooltip());
    // The output's pop-up is gone from the stack as well, leaving a single one set to the None
    // title.
    const QList<QAction*> shares = tab->shareStackablePopUpButtonController()->selectedMenuItems();
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares.first()->text(), CaptureModeViewController::localizedNone());
}

TEST_F(CaptureUITest, AnEffectKeepsPreviewOnWithItsTooltipAndLeavesTheCursorSwitchAlone) {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    profile->previewInEditor = false;
    auto tab = imageTab(profile);
    const QString border = BorderEffect().humanReadableName();
    // Choosing by title stands in for the user's pick from the menu; the rebuild below reads the
    // choice from the stack.
    tab->effectsStackablePopUpButtonController()->updatePopUpButtonsWithSelectedTitles({border});
    CaptureProfileRef rebuilt = tab->updatedProfile();
    ASSERT_TRUE(rebuilt->captureEffectTasks);
    ASSERT_EQ(rebuilt->captureEffectTasks->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<CaptureEffectsTask>(rebuilt->captureEffectTasks->first())
                  ->effectTitle(),
              border);
    // The preset asked for no preview, but a chosen effect forces it on and locks the switch.
    // Unlike text grabbing, an effect leaves the cursor switch usable with its normal tooltip.
    EXPECT_TRUE(rebuilt->previewInEditor);
    EXPECT_FALSE(tab->previewInEditorSwitch()->isEnabled());
    EXPECT_EQ(tab->previewInEditorSwitch()->toolTip(),
              CaptureModeImageViewController::effectDisabledTooltip());
    EXPECT_TRUE(tab->captureCursorSwitch()->isEnabled());
    EXPECT_EQ(tab->captureCursorSwitch()->toolTip(),
              CaptureModeImageViewController::captureCursorTooltip());

    // The effect the stack carries is the preset's own, so its settings survive a rebuild.
    const auto effect =
        std::dynamic_pointer_cast<CaptureEffectsTask>(rebuilt->captureEffectTasks->first())
            ->effect();
    // New menu items are made, the preset's effects are selected again among them, and their
    // settings are loaded. The comparison after the rebuild is between pointers, so an equal copy
    // of the effect would not do.
    tab->reloadItemsInView();
    tab->updateEffectsPopUpButton();
    tab->loadEffectSettings();
    rebuilt = tab->updatedProfile();
    EXPECT_EQ(std::dynamic_pointer_cast<CaptureEffectsTask>(rebuilt->captureEffectTasks->first())
                  ->effect(),
              effect);

    // Choosing None must undo the lock as well: the effect list is empty but present, and the
    // preview switch is usable again with its ordinary tooltip.
    tab->effectsStackablePopUpButtonController()->updatePopUpButtonsWithSelectedTitles(
        {CaptureModeViewController::localizedNone()});
    rebuilt = tab->updatedProfile();
    EXPECT_TRUE(rebuilt->captureEffectTasks->isEmpty());
    EXPECT_TRUE(tab->previewInEditorSwitch()->isEnabled());
    EXPECT_EQ(tab->previewInEditorSwitch()->toolTip(),
              CaptureModeImageViewController::previewInEditorTooltip());
}

TEST_F(CaptureUITest, TheNoneShareAddsNoTaskAndAnOutputCarriesItsGuidAndTitle) {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    auto tab = imageTab(profile);
    ProfileButtonModel output;
    output.buttonName = "Team Folder";
    output.profileGuid = "guid-7";
    // These items are made outside any stack, so the test owns them and deletes them at the end.
    const QList<QAction*> items{tab->createNoneItem(),
                                tab->shareDestinationsWithLocal({output}).first()};
    CaptureProfile rebuilt;
    // Both calls work on the same preset. The None item still creates the task list but adds
    // nothing to it, so the one task found after the second call comes from the output.
    tab->updateShareTask(items.at(0), rebuilt);
    EXPECT_TRUE(rebuilt.captureTasks->isEmpty());
    tab->updateShareTask(items.at(1), rebuilt);
    ASSERT_EQ(rebuilt.captureTasks->size(), 1);
    const auto share = rebuilt.captureTasks->first()->shareTask();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->shareGUID().value_or(QString()), "guid-7");
    EXPECT_EQ(share->shareServiceTitle(), "Team Folder");
    qDeleteAll(items);
}

TEST_F(CaptureUITest, AnEffectPopUpAddedAfterTheItemsWereReloadedOffersEveryEffect) {
    // The stack makes each added pop-up from the items it was last given, so it must still
    // hold them after the tab reloads them.
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    auto tab = imageTab(profile);
    // Reloaded twice, so that the items handed over by the first reload have been replaced by
    // those of the second before a pop-up is added.
    tab->reloadItemsInView();
    tab->reloadItemsInView();
    StackablePopUpButtonController* effects = tab->effectsStackablePopUpButtonController();
    const QStringList offered = effects->initialPopUpButton()->itemTitles();
    const QString border = BorderEffect().humanReadableName();
    ASSERT_TRUE(offered.contains(border));
    effects->updatePopUpButtonsWithSelectedTitles({border});
    // The entry that adds a pop-up is the last one in the menu. The cast gives null for an
    // ordinary action, so a changed menu order stops the test here.
    auto* addAnother =
        qobject_cast<StackablePopUpMenuItem*>(effects->initialPopUpButton()->lastItem());
    ASSERT_NE(addAnother, nullptr);
    effects->addAnotherPopUpButtonAndResize(addAnother);
    ASSERT_EQ(effects->visiblePopUpButtons().size(), 2);
    const QStringList added = effects->visiblePopUpButtons().last()->itemTitles();
    // The border is expected although the first pop-up already has it selected: an added pop-up
    // offers the full list, not just what remains.
    for (const QString& title :
         {CaptureModeViewController::localizedNone(), border, EdgeEffect().humanReadableName()})
        EXPECT_TRUE(added.contains(title))
            << title.toStdString() << " in " << added.join(", ").toStdString();
}

TEST_F(CaptureUITest, AResetTellsTheHostNothingAndAnEditedSavedPresetNeverBecomesTheCurrentOne) {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    profile->copyToClipboard = true;
    profile->captureDelay = 5;
    auto tab = imageTab(profile);
    // A rebuild before the delay pane was ever opened keeps the delay.
    tab->updateProfile();
    EXPECT_EQ(profile->captureDelay, 5);
    EXPECT_EQ(tab->timeDelayOnOffLabel()->text(), "On");

    // The rebuild above may have been reported, so the count starts again here and covers the
    // reset alone.
    m_changes = 0;
    // The reset changes the very preset object the tab was given as well as its switches, but
    // stays silent. The click that follows is a user's change and is reported once.
    tab->resetCurrentProfile();
    EXPECT_EQ(m_changes, 0);
    EXPECT_FALSE(tab->cpyToClipboardSwitch()->isOn());
    EXPECT_FALSE(profile->copyToClipboard);
    tab->cpyToClipboardSwitch()->click();
    EXPECT_TRUE(profile->copyToClipboard);
    EXPECT_EQ(m_changes, 1);

    // While a saved preset is edited nothing is stored as the current preset.
    tab->setEditingEnabled(true);
    profile->captureDelay = 9;
    tab->updateCurrentCaptureProfile();
    EXPECT_NE(m_archiver->currentCaptureProfileForType(CaptureProfile::Image)->captureDelay, 9);
    tab->setEditingEnabled(false);
    // The same call with the same delay of 9 as before; only the editing flag differs, and now the
    // value is stored.
    tab->updateCurrentCaptureProfile();
    EXPECT_EQ(m_archiver->currentCaptureProfileForType(CaptureProfile::Image)->captureDelay, 9);
    EXPECT_EQ(m_defaults->integerForKey(CaptureProfileArchiver::kCurrentCaptureTypeKey), 1);
}

TEST_F(CaptureUITest, AnEffectsSettingsButtonTogglesItsPopoverAndTypesWithoutATabGetNone) {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    auto tab = imageTab(profile);
    tab->show();
    const QString border = BorderEffect().humanReadableName();
    tab->effectsStackablePopUpButtonController()->updatePopUpButtonsWithSelectedTitles({border});
    // value(0) gives null for an empty list, so a lost selection fails the next assertion instead
    // of reading past the end.
    QAction* item = tab->effectsStackablePopUpButtonController()->selectedMenuItems().value(0);
    ASSERT_NE(item, nullptr);
    // Opened, closed and opened again with one item. The second call must also clear the tab's
    // pointer, or the third would be taken for another request to close.
    tab->showSettingsForMenuItem(item, tab.get());
    ASSERT_NE(tab->settingsPopover(), nullptr);
    tab->showSettingsForMenuItem(item, tab.get());
    EXPECT_EQ(tab->settingsPopover(), nullptr);
    tab->showSettingsForMenuItem(item, tab.get());
    EXPECT_NE(tab->settingsPopover(), nullptr);
    tab->closePopover();

    // For a type that has no tab the factory returns null rather than some default tab, so a
    // caller has to check the result.
    for (qint32 type : {-1, 3, 5}) {
        auto other = CaptureProfile::profileWithCaptureType(type);
        EXPECT_EQ(CaptureModeViewController::controllerWithProfile(other, {}, {}), nullptr) << type;
    }
}

TEST_F(CaptureUITest, TheAllInOneTabFoldsToItsHeightAndReportsOppositeChanges) {
    // The folded state lives in the process-wide defaults, not in the fixture's, so it is set here
    // before the tab reads it and does not depend on which test ran before.
    Platform::UserDefaults::standardUserDefaults().setBool(
        false, QString::fromLatin1(CaptureModeAllInOneViewController::kExpandedKey));
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::AllInOne);
    std::unique_ptr<CaptureModeViewController> base(
        CaptureModeViewController::controllerWithProfile(
            profile,
            [this](double w, double h) {
                m_sizes.push_back({w, h});
            },
            [this] { ++m_changes; }));
    auto* tab = dynamic_cast<CaptureModeAllInOneViewController*>(base.get());
    ASSERT_NE(tab, nullptr);
    // Folded at first: the host heard the fold while the tab was made.
    EXPECT_FALSE(tab->isExpanded());
    // The tab is never shown in this test, so isVisible would be false either way; isVisibleTo
    // tells whether the options would appear if it were.
    EXPECT_FALSE(tab->expandView()->isVisibleTo(tab));
    ASSERT_FALSE(m_sizes.empty());
    // The tab only reports the change and leaves the resizing to its host, so its height is still
    // the unfolded one. A tab 300 high would report 133 - 300 = -167.
    EXPECT_EQ(m_sizes.back().second,
              CaptureModeAllInOneViewController::kCollapsedHeight - tab->height());
    // A host that applies the changes: unfolding and folding again report opposite heights,
    // and the folded tab is 133 points high.
    auto apply = [&] {
        // Applies only the latest report, so it has to run once after each change; a second run
        // would apply the same difference twice.
        tab->resize(tab->width() + int(m_sizes.back().first),
                    tab->height() + int(m_sizes.back().second));
    };
    apply();
    EXPECT_EQ(tab->height(), CaptureModeAllInOneViewController::kCollapsedHeight);
    tab->expandButtonToggled();
    EXPECT_TRUE(tab->isExpanded());
    const double unfolded = m_sizes.back().second;
    apply();
    tab->expandButtonToggled();
    EXPECT_FALSE(tab->isExpanded());
    EXPECT_EQ(m_sizes.back().second, -unfolded);
    // A pop-up added while folded reaches the host only at the next unfolding.
    const std::size_t reported = m_sizes.size();
    // While folded, the 34 points are kept back and no report is made. The apply below therefore
    // still uses the height of the last fold, and the next unfolding reports the earlier amount
    // plus 34.
    tab->stackDidChangeHeightByAmount(tab->shareStackablePopUpButtonController(), 34);
    EXPECT_EQ(m_sizes.size(), reported);
    apply();
    tab->expandButtonToggled();
    EXPECT_EQ(m_sizes.back().second, unfolded + 34);
}

TEST_F(CaptureUITest, TheAllInOneOptionsSlideInAndOutOverAFifthOfASecond) {
    Platform::UserDefaults::standardUserDefaults().setBool(
        false, QString::fromLatin1(CaptureModeAllInOneViewController::kExpandedKey));
    Platform::ManualClock clock;
    // Installed before the tab is made, so that its animation runs on this clock from the start,
    // and taken out on the last line because the clock is a local object.
    CaptureModeTestAccess::setAnimationClock(&clock);
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::AllInOne);
    std::unique_ptr<CaptureModeViewController> base(
        CaptureModeViewController::controllerWithProfile(profile, [](double, double) {}, {}));
    auto* tab = dynamic_cast<CaptureModeAllInOneViewController*>(base.get());
    ASSERT_NE(tab, nullptr);
    const int width = tab->expandView()->width();
    ASSERT_GT(width, 0);
    // Folded, the options lie one full width to the left inside a clip of width 0. Unfolding moves
    // the leading constant from -width to 0.
    EXPECT_EQ(tab->expandViewLeadingConstant(), -width);
    EXPECT_EQ(tab->expandClipView()->width(), 0);
    const QImage folded = tab->expandButton()->icon().pixmap(10, 10).toImage();
    tab->expandButtonToggled();
    EXPECT_TRUE(tab->expandView()->isVisibleTo(tab));
    // The leading value expected is -width * (1 - elapsed / 200 ms). 48 ms give 0.24 and 96 ms
    // give 0.48. Another 112 ms reach 208 ms, which is the first multiple of 16 ms past the end,
    // so the value is 0, and 50 ms more must not move it further.
    struct Step {
        int after;
        double leading;
    };
    // Linear, a frame every 16 ms: about half-way after 0.1 s, all out after 0.2 s.
    for (const Step& s : {Step{48, -width * (1 - 0.24)}, Step{48, -width * (1 - 0.48)},
                          Step{112, 0.0}, Step{50, 0.0}}) {
        clock.advance(std::chrono::milliseconds(s.after));
        // One point of tolerance leaves room for rounding the position to whole points.
        EXPECT_NEAR(tab->expandViewLeadingConstant(), s.leading, 1.0) << s.after;
    }
    EXPECT_EQ(tab->expandClipView()->minimumWidth(), width);
    EXPECT_NE(tab->expandButton()->icon().pixmap(10, 10).toImage(), folded) << "the collapse arrow";
    // Folding again slides back out of sight, and the area is then hidden.
    tab->expandButtonToggled();
    clock.advance(std::chrono::milliseconds(96));
    // 96 of 200 ms back towards -width is -0.48 * width. The options must stay visible during the
    // slide, since hiding them at the click would leave nothing to see moving; they are hidden
    // only once the end is reached.
    EXPECT_NEAR(tab->expandViewLeadingConstant(), -width * 0.48, 1.0);
    EXPECT_TRUE(tab->expandView()->isVisibleTo(tab));
    clock.advance(std::chrono::milliseconds(112));
    EXPECT_EQ(tab->expandViewLeadingConstant(), -width);
    EXPECT_FALSE(tab->expandView()->isVisibleTo(tab));
    EXPECT_EQ(tab->expandButton()->icon().pixmap(10, 10).toImage(), folded);
    CaptureModeTestAccess::setAnimationClock(nullptr);
}

TEST_F(CaptureUITest,
       TheAllInOneDelaySwitchIsFiveSecondsAndTheSharedAudioFlagsApplyOnlyOutsideEditing) {
    struct Case {
        double delay;
        bool on;
    };
    // Any delay above 0 shows the switch as on, so a preset with 2 seconds does too, while 0 and
    // negative values show it as off.
    for (const Case& c : {Case{2, true}, Case{0, false}, Case{-1, false}}) {
        auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::AllInOne);
        profile->captureDelay = c.delay;
        std::unique_ptr<CaptureModeViewController> base(
            CaptureModeViewController::controllerWithProfile(profile, [](double, double) {}, {}));
        auto* tab = dynamic_cast<CaptureModeAllInOneViewController*>(base.get());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->fiveSecondDelaySwitch()->isOn(), c.on) << c.delay;
    }
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::AllInOne);
    std::unique_ptr<CaptureModeViewController> base(
        CaptureModeViewController::controllerWithProfile(
            profile, [](double, double) {}, [this] { ++m_changes; }));
    auto* tab = dynamic_cast<CaptureModeAllInOneViewController*>(base.get());
    ASSERT_NE(tab, nullptr);
    m_changes = 0;
    tab->fiveSecondDelaySwitch()->click();
    // The switch knows just two values: on writes 5 seconds and off writes 0, whatever the delay
    // was before.
    EXPECT_EQ(profile->captureDelay, 5.0);
    EXPECT_EQ(m_changes, 1);
    tab->fiveSecondDelaySwitch()->click();
    EXPECT_EQ(profile->captureDelay, 0.0);

    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QStringLiteral("muteAudio"));
    shared.setBool(true, QStringLiteral("systemAudioEnabled"));
    // Both flags start as the opposite of what the shared choices would give. muteAudio is
    // inverted, so true means no microphone recording, while systemAudioEnabled is taken as it is.
    // A wrongly applied or wrongly skipped choice therefore shows in either half.
    profile->micAudioRecording = true;
    profile->systemAudioRecording = false;
    // A saved preset being edited must keep its own audio flags, so appearing changes nothing.
    // With editing off, the same call copies the shared choices into the preset.
    tab->setEditingEnabled(true);
    tab->viewWillAppear();
    EXPECT_TRUE(profile->micAudioRecording);
    EXPECT_FALSE(profile->systemAudioRecording);
    tab->setEditingEnabled(false);
    tab->viewWillAppear();
    EXPECT_FALSE(profile->micAudioRecording);
    EXPECT_TRUE(profile->systemAudioRecording);
    // The tab reads the shared choices and never writes them.
    EXPECT_TRUE(shared.boolForKey(QStringLiteral("muteAudio")));
    // The returned preset is ignored on purpose of the check below, which looks at the preset the
    // tab was given: after a rebuild its selection is a region.
    tab->updatedProfile();
    EXPECT_EQ(profile->selectionTask()->selectionType(), SelectionTypeTask::Region);
}

} // namespace
