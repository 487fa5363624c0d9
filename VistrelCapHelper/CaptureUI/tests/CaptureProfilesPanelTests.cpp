/*
 * Drives the presets panel, its saved list, the preset editor and the tooltip through their
 * methods, clicks and events, then checks the outcome in memory, on disk and in the recorded
 * events. Plain tests cover the rules for list height, names, click shapes and tooltip placement.
 * The fixture tests build panels on services that point to the test's own archiver, hot keys,
 * defaults and clock. Timed behaviour is stepped by advancing that clock, so no test sleeps. Disk
 * checks go through a second archiver that reads the same files once pending writes are done.
 */
#include "Common/CapturePresets/tests/PresetTestSupport.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileTooltipWindowController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileWindowController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesButtons.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesViewController.h"
#include "VistrelCapHelper/CaptureUI/tests/CaptureModeTestAccess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Platform::Display::KeyCombo;

namespace {

// A panel over the test's own presets, hot keys, preferences and clock; captures are recorded.
class CaptureProfilesPanelTest : public PresetTest::HotkeyFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, because the archiver and hot keys handed out below are
        // taken from it.
        PresetTest::HotkeyFixture::SetUp();
        CaptureModeTestAccess::setArchiver(archiver.get());
        // The collector is shared by the whole process; without this, eventCount would include
        // events of earlier tests.
        DataCollector::sharedDataCollector().clearRecordedEvents();
        services.archiver = archiver.get();
        services.presetHotkeys = hotkeys.get();
        services.modeHotkeys = &modes;
        services.ownDefaults = &own;
        services.clock = &clock;
        // A copy is kept, so later changes to the preset don't alter what was recorded. The copy
        // has the same identifier, which is how a test tells whose capture it was.
        services.startCapture = [this](const CaptureProfile& profile) {
            started << profile.copy();
        };
    }
    void TearDown() override {
        // The capture tabs were given a bare pointer to the fixture's archiver, so it is taken
        // back before the base fixture tears down.
        CaptureModeTestAccess::setArchiver(nullptr);
        PresetTest::HotkeyFixture::TearDown();
    }

    // Each call builds a new panel on the same services, so a second panel shows what the first
    // one left in the defaults and the archiver.
    std::unique_ptr<CaptureProfilesViewController> panel() {
        return std::make_unique<CaptureProfilesViewController>(archiver->currentCaptureProfile(),
                                                               services);
    }
    // The saved presets as a fresh read of the files finds them.
    QList<CaptureProfileRef> savedOnDisk() {
        // The reader below opens the same files, so writes still pending have to finish first or
        // it would find the older state.
        archiver->waitForPendingWrites();
        CaptureProfileArchiver reader(folder.file("saved"), folder.file("current"), own);
        return reader.captureProfiles();
    }
    // Archives a named preset and returns the same object, which tests then change in place. A new
    // preset goes to the front of the list, so after saving "Docs" and then "Other", "Docs" is at
    // index 1. Archiving a known preset again keeps its place.
    CaptureProfileRef saved(const QString& name, qint32 type = CaptureProfile::Image) {
        auto profile = CaptureProfile::profileWithCaptureType(type);
        profile->profileName = name;
        archiver->archiveCaptureProfile(profile);
        return profile;
    }
    int eventCount(const QString& key) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
            n += event.key == key;
        return n;
    }

    // Stands still until a test advances it, so delays and animations can be checked at exact
    // moments.
    Platform::ManualClock clock;
    CaptureProfilesPanelServices services;
    QList<CaptureProfileRef> started;
};

TEST(CaptureProfilesPanel, TheListShowsUpToThreeRowsWholeThenThreeAndAHalfAndNeverLessThanThirty) {
    struct Case {
        int count;
        double row;
        double height;
    };
    // The height is the row height times the count, with the count capped at 3.5 and the result at
    // least 30. One row of 20 is raised to 30; four rows of 34 give 3.5 * 34 = 119, and twenty
    // give the same.
    const Case cases[] = {{0, 34, 30},  {1, 34, 34},  {1, 20, 30},
                          {3, 34, 102}, {4, 34, 119}, {20, 34, 119}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CaptureProfilesViewController::preferredListHeight(c.count, c.row),
                         c.height)
            << c.count << " rows of " << c.row;
}

TEST(CaptureProfilesPanel, ARenameTrimsBlanksKeepsTheOldNameForBlanksAndNumbersAClash) {
    struct Case {
        QString typed;
        QStringList others;
        std::optional<QString> old;
        QString name;
    };
    const QStringList region{"Region", "Region (1)"};
    // A clash takes the lowest free number: with "Region" and "Region (1)" in use the result is
    // "Region (2)", while "Docs" beside "Docs (2)" becomes "Docs (1)". Names are compared by case,
    // so "region" is free. Blanks fall back to the old name, or to an empty one where there was
    // none.
    const Case cases[] = {
        {"Region", region, QString("Mine"), "Region (2)"},
        {"region", region, QString("Mine"), "region"},
        {"  Region\t", {"Docs"}, QString("Mine"), "Region"},
        {"Mine", region, QString("Mine"), "Mine"},
        {"Docs", {"Docs", "Docs (2)"}, std::nullopt, "Docs (1)"},
        {" \t ", region, QString("Mine"), "Mine"},
        {"", region, std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureProfilesManagementViewController::renamedName(c.typed, c.others, c.old),
                  c.name)
            << c.typed.toStdString();
}

TEST(CaptureProfilesPanel, TheDrawnButtonsTakeClicksOnlyInsideTheirShapes) {
    struct Case {
        QPoint at;
        bool clicks;
    };
    CaptureProfilesCaptureButton capture;
    capture.resize(72, 72);
    CaptureProfilesSaveButton save;
    save.resize(88, 60);
    CaptureProfilesRoundedRectButton cancel("Cancel");
    cancel.resize(88, 28);
    // For the 72-point capture button the oval has its centre at 36 and a radius of 30. The point
    // (36, 10) is 26 away and clicks; (3, 36) is 33 away and (8, 8) about 39.6, so both miss.
    const std::pair<QPushButton*, std::vector<Case>> buttons[] = {
        // The oval inside 6 points: the square corners and the border strip pass through.
        {&capture,
         {{{36, 36}, true},
          {{8, 8}, false},
          {{3, 36}, false},
          {{36, 10}, true},
          {{70, 70}, false}}},
        // An oval too, although a rounded rectangle is drawn: its corners inside the drawing miss.
        {&save,
         {{{44, 30}, true},
          {{12, 12}, false},
          {{44, 8}, true},
          {{80, 30}, true},
          {{84, 54}, false}}},
        // The rounded rectangle: only the rounded-off corners miss.
        {&cancel, {{{44, 14}, true}, {{1, 0}, false}, {{5, 1}, true}, {{87, 27}, false}}},
    };
    for (const auto& [button, cases] : buttons) {
        int clicks = 0;
        // The counter lives for this button's pass only, and the button gets no clicks after it.
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        for (const Case& c : cases) {
            const int before = clicks;
            QTest::mouseClick(button, Qt::LeftButton, {}, c.at);
            EXPECT_EQ(clicks - before, c.clicks ? 1 : 0)
                << button->text().toStdString() << " at " << c.at.x() << "," << c.at.y();
        }
    }
}

TEST_F(CaptureProfilesPanelTest, ANewPresetFromTheCurrentSettingsIsNamedInItsRowAndKeptOnDisk) {
    auto shown = panel();
    // The store may hold presets from the start, so the test compares with this count instead of a
    // fixed one.
    const qsizetype before = archiver->captureProfiles().size();
    shown->newPresetFromCurrentMenuPressed();
    ASSERT_EQ(archiver->captureProfiles().size(), before + 1);
    const CaptureProfileRef made = archiver->captureProfiles().first();
    // The preset is stored before it has a name; the name arrives with the rename further down.
    EXPECT_FALSE(made->profileName.has_value());
    EXPECT_NE(made->identifier, shown->shownProfile()->identifier);
    EXPECT_EQ(eventCount("Capture Preset Created"), 1);

    // A tenth of a second later the list is open on the new row's name field.
    CaptureProfileTableCellView* row = shown->profileManagementViewController()->rows().value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isRenaming());
    // The name field opens after a delay on the panel's clock, which is why the row was not yet
    // renaming just above.
    clock.advance(100ms);
    EXPECT_TRUE(shown->presetsShown());
    EXPECT_TRUE(own.boolForKey(CaptureProfilesViewController::kPresetToggleStateKey));
    ASSERT_TRUE(row->isRenaming());
    row->renameTextField()->setText("  Docs ");
    // Emitted by hand, as no real key press or focus change ends the edit here. The typed "  Docs
    // " is stored trimmed.
    emit row->renameTextField()->editingFinished();
    EXPECT_EQ(archiver->captureProfiles().first()->profileName, QString("Docs"));
    const auto onDisk = savedOnDisk();
    ASSERT_FALSE(onDisk.isEmpty());
    EXPECT_EQ(onDisk.first()->profileName, QString("Docs"));
    EXPECT_EQ(onDisk.first()->identifier, made->identifier);
    // Runs pending deleteLater calls now, since the test doesn't return to an event loop that
    // would do so. The row is then fetched again instead of using the earlier pointer, which may
    // belong to a replaced row.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown->profileManagementViewController()->rows().value(0)->profileLabel()->text(),
              "Docs");

    // A second one named the same gets a number; blanks keep the name it had.
    shown->newPresetFromCurrentMenuPressed();
    clock.advance(100ms);
    row = shown->profileManagementViewController()->rows().value(0);
    ASSERT_TRUE(row && row->isRenaming());
    row->renameTextField()->setText("Docs");
    // Ends the rename through the list instead of the field's signal; the name has to pass through
    // the same clash rule.
    shown->profileManagementViewController()->endRenamingIfNecessary();
    EXPECT_EQ(archiver->captureProfiles().first()->profileName, QString("Docs (1)"));
    shown->profileManagementViewController()->showRenameUIForCaptureProfile(
        archiver->captureProfiles().first());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    row = shown->profileManagementViewController()->rows().value(0);
    ASSERT_TRUE(row && row->isRenaming());
    row->renameTextField()->setText("   ");
    shown->profileManagementViewController()->endRenamingIfNecessary();
    EXPECT_EQ(archiver->captureProfiles().first()->profileName, QString("Docs (1)"));
}

TEST_F(CaptureProfilesPanelTest, TheListAreaFollowsTheToggleAndShowsAScrollerFromTheFourthPreset) {
    // The heights below depend on the exact number of presets, so the list is emptied first.
    while (archiver->captureProfiles().size() > 0)
        archiver->deleteCaptureProfile(*archiver->captureProfiles().first());
    auto shown = panel();
    EXPECT_FALSE(shown->presetsShown());
    EXPECT_EQ(shown->manageProfilesContainerView()->height(), 0);
    shown->updatePresetsState(true);
    // An open list without presets still takes the minimum of 30.
    EXPECT_EQ(shown->manageProfilesContainerView()->height(), 30);
    const double row = CaptureProfilesManagementViewController::savedProfilesTableViewCellHeight();
    for (int n = 1; n <= 4; ++n) {
        // The preset goes straight into the archiver, past the panel, so the test itself asks for
        // the table's reload and then for the new height.
        saved(QStringLiteral("P%1").arg(n));
        shown->profileManagementViewController()->reloadSavedProfilesTable();
        shown->updateManageProfilesContainerViewHeight();
        // Up to three rows are shown whole. The fourth gives three and a half, so a cut-off row
        // appears together with the scroll bar checked below.
        EXPECT_EQ(shown->manageProfilesContainerView()->height(), int(row * (n <= 3 ? n : 3.5)))
            << n;
        EXPECT_EQ(shown->profileManagementViewController()
                      ->savedCaptureProfilesScrollView()
                      ->verticalScrollBarPolicy(),
                  n > 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff)
            << n;
    }
    // The toggle is remembered for the next panel.
    auto next = panel();
    EXPECT_TRUE(next->presetsShown());
    next->updatePresetsState(false);
    EXPECT_FALSE(own.boolForKey(CaptureProfilesViewController::kPresetToggleStateKey));
}

TEST_F(CaptureProfilesPanelTest,
       TheRedButtonAndARowsButtonCaptureWithTheirPresetsAndARowClickLoadsACopy) {
    auto shown = panel();
    // Choosing a tab also writes the type to the archiver's current preset and counts one event.
    shown->selectCaptureType(CaptureProfile::Image);
    EXPECT_EQ(archiver->currentCaptureType(), CaptureProfile::Image);
    EXPECT_EQ(eventCount("Switched Capture Tab"), 1);
    shown->captureButtonPressed();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0)->captureType, CaptureProfile::Image);
    EXPECT_EQ(eventCount("Red Button Start"), 1);

    const CaptureProfileRef docs = saved("Docs", CaptureProfile::AllInOne);
    // Changed after saving and not archived again. The row click further down still loads 4, so
    // the list works on the object in memory and not on what is on disk.
    docs->captureDelay = 4;
    shown->profileManagementViewController()->reloadSavedProfilesTable();
    CaptureProfileTableCellView* row =
        shown->profileManagementViewController()->cellViewForCaptureProfile(*docs);
    ASSERT_NE(row, nullptr);
    row->captureButton()->click();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.at(1)->identifier, docs->identifier);

    // Clicks the row itself and not one of its buttons. The preset's values are loaded into a
    // separate object, so later changes in the panel don't reach the saved preset.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(shown->shownProfile()->captureType, CaptureProfile::AllInOne);
    EXPECT_EQ(shown->shownProfile()->captureDelay, 4);
    EXPECT_NE(shown->shownProfile().get(), docs.get());
    EXPECT_EQ(archiver->currentCaptureType(), CaptureProfile::AllInOne);
    EXPECT_EQ(eventCount("Preset List"), 1);
}

TEST_F(CaptureProfilesPanelTest, APresetOfATypeWithoutATabShowsNoTabAndCapturesNothing) {
    // Type 5 has no tab. The panel is built directly, because panel() would start from the
    // archiver's current preset.
    auto odd = CaptureProfile::profileWithCaptureType(5);
    CaptureProfilesViewController shown(odd, services);
    EXPECT_EQ(shown.currentCaptureModeController(), nullptr);
    for (const char* name : {"captureTypeAllInOne", "captureTypeImage", "captureTypeVideo"})
        EXPECT_FALSE(shown.findChild<QPushButton*>(name)->isChecked()) << name;
    // Without a mode controller the button must return without starting a capture.
    shown.captureButtonPressed();
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(CaptureProfilesPanelTest, ARowsKeyIsArchivedWithItAndAConflictingKeyLeavesThePreviousOne) {
    const CaptureProfileRef docs = saved("Docs");
    const CaptureProfileRef other = saved("Other");
    other->hotkeyCombo = KeyCombo{22, 0x300};
    // saved() has already archived the preset without a key, so it is archived once more with it.
    archiver->archiveCaptureProfile(other);
    auto shown = panel();
    // Sets the recorder's value and then reports the end of recording by hand, as if a user had
    // typed the keys. The row is looked up on each call, and the recorder is returned so that the
    // test can read what it shows afterwards.
    auto recordIn = [&](const CaptureProfileRef& profile, qint64 keyCode, quint32 cocoaFlags) {
        CaptureProfileTableCellView* row =
            shown->profileManagementViewController()->cellViewForCaptureProfile(*profile);
        EXPECT_NE(row, nullptr);
        ShortcutRecorder* recorder = row->profileHotkeyRecorder();
        recorder->setValue(keyCode, cocoaFlags);
        recorder->recordingEnded(recorder);
        return recorder;
    };
    // Ctrl+Shift+5 (Command and Shift in the stored masks).
    recordIn(docs, 23, 0x120000);
    const KeyCombo combo{23, 0x300};
    EXPECT_EQ(docs->hotkeyCombo, combo);
    auto onDisk = savedOnDisk();
    ASSERT_GE(onDisk.size(), 2);
    // "Other" was saved later and sits at index 0, so "Docs" is at 1.
    EXPECT_EQ(onDisk.at(1)->identifier, docs->identifier);
    EXPECT_EQ(onDisk.at(1)->hotkeyCombo, combo);

    // The other preset's key: the alert, and the recorder shows the preset's own key again.
    ShortcutRecorder* recorder = recordIn(docs, 22, 0x120000);
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(docs->hotkeyCombo, combo);
    // A refused key must leave three places alike: the preset, the recorder and the file all keep
    // 23.
    EXPECT_EQ(recorder->keyCode(), 23);
    EXPECT_EQ(savedOnDisk().at(1)->hotkeyCombo, combo);

    // Cleared: the preset is stored with the clear combination.
    recorder = recordIn(docs, -1, 0);
    EXPECT_EQ(docs->hotkeyCombo, KeyCombo::clear());
    // A missing combination is replaced by {1, 1}, so a preset stored without one does not pass as
    // cleared.
    EXPECT_EQ(savedOnDisk().at(1)->hotkeyCombo.value_or(KeyCombo{1, 1}), KeyCombo::clear());
}

TEST_F(CaptureProfilesPanelTest,
       TheEditorsCancelOrCloseDropsANewPresetAndLeavesAnEditedOneAsItWas) {
    auto shown = panel();
    CaptureProfileWindowController* editor = shown->captureProfileWindowController();
    ASSERT_NE(editor, nullptr);
    const qsizetype before = archiver->captureProfiles().size();

    // New, then the window's close button: counted as Cancel, the new preset goes again.
    shown->newPresetMenuPressed();
    EXPECT_EQ(archiver->captureProfiles().size(), before + 1);
    EXPECT_EQ(editor->windowTitle(), "New Preset");
    EXPECT_TRUE(editor->editingProfileIsNew());
    editor->close();
    EXPECT_EQ(archiver->captureProfiles().size(), before);
    EXPECT_EQ(savedOnDisk().size(), before);

    // An existing one edited, then Cancel: unchanged in memory and on disk.
    const CaptureProfileRef docs = saved("Docs");
    docs->captureDelay = 3;
    archiver->archiveCaptureProfile(docs);
    // Opens the editor for a preset that is already stored, through the callback that the list
    // holds.
    shown->profileManagementViewController()->editBlock(docs);
    EXPECT_EQ(editor->windowTitle(), "Edit Preset");
    // The editor's body is a panel controller of the same class as the main panel, but in editing
    // mode, which decides the visible buttons.
    CaptureProfilesViewController* body = editor->captureProfilesViewController();
    ASSERT_TRUE(body && body->editingEnabled());
    // Its buttons are Reset, Cancel and Save; the panel's footer and list stay with the panel.
    const std::pair<const char*, bool> buttons[] = {
        {"resetButton", true},      {"cancelButton", true},      {"presetsButton", false},
        {"addPresetButton", false}, {"openEditorButton", false}, {"settingsButton", false},
    };
    for (const auto& [name, visible] : buttons) {
        auto* button = body->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->isVisibleTo(editor), visible) << name;
    }
    // The body edits its own preset object. The delay of 9 and the changed type stay there until
    // Save, so Cancel leaves "Docs" with 3 and its image type.
    body->shownProfile()->captureDelay = 9;
    body->selectCaptureType(CaptureProfile::AllInOne);
    body->cancelButtonPressed();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(docs->captureDelay, 3);
    EXPECT_EQ(docs->captureType, CaptureProfile::Image);
    EXPECT_EQ(savedOnDisk().first()->captureDelay, 3);
    // Neither the cancelled new preset nor the cancelled edit counts. Saving does, even for an
    // existing preset, as the count of 1 at the end shows.
    EXPECT_EQ(eventCount("Capture Preset Created"), 0);

    // The same edit saved: at its old place, with the new values.
    archiver->archiveCaptureProfile(saved("Newer"));
    shown->profileManagementViewController()->editBlock(docs);
    // Fetched again after the editor is reopened, instead of keeping the body from the cancelled
    // edit.
    body = editor->captureProfilesViewController();
    body->shownProfile()->captureDelay = 9;
    body->saveButtonPressed();
    const auto onDisk = savedOnDisk();
    ASSERT_GE(onDisk.size(), 2);
    EXPECT_EQ(onDisk.at(1)->identifier, docs->identifier);
    EXPECT_EQ(onDisk.at(1)->captureDelay, 9);
    EXPECT_EQ(eventCount("Capture Preset Created"), 1);
}

TEST(CaptureProfilesPanel,
     APresetTooltipSitsFortyPointsBelowThePointerOrAboveItAtTheBottomAndEndsAtTheRightEdge) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(240, 120);
    struct Case {
        QPoint pointer;
        QPoint expected;
    };
    // Normally x stays and y grows by 40. At x = 1800 the right edge would be 2040, so x becomes
    // 1920 - 240 = 1680. At y = 1000 the bottom would be 1000 + 40 + 120 = 1160, past 1080, so y
    // becomes 1000 - 40 - 120 = 840.
    const Case cases[] = {
        {{300, 200}, {300, 240}},
        // The top-right corner off the screen: moved left.
        {{1800, 200}, {1680, 240}},
        // The bottom below the screen: as far above the pointer instead.
        {{300, 1000}, {300, 840}},
        {{300, 1079}, {300, 919}},
        // Both: left and above.
        {{1800, 1000}, {1680, 840}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureProfileTooltipWindowController::placement(size, c.pointer, screen),
                  c.expected)
            << c.pointer.x() << "," << c.pointer.y();
}

TEST_F(CaptureProfilesPanelTest,
       Resting0Point8SecondsOnARowShowsItsPresetsTooltipAndOnlyOneRowWaitsAtATime) {
    const CaptureProfileRef video = saved("Screencast", CaptureProfile::Video);
    const CaptureProfileRef image = saved("Shot", CaptureProfile::Image);
    auto shown = panel();
    shown->updatePresetsState(true);
    shown->show();
    CaptureProfilesManagementViewController* list = shown->profileManagementViewController();
    CaptureProfileTooltipWindowController* tooltip = list->tooltipWindowController();
    CaptureProfileTableCellView* shotRow = list->cellViewForCaptureProfile(*image);
    CaptureProfileTableCellView* castRow = list->cellViewForCaptureProfile(*video);
    ASSERT_TRUE(shotRow && castRow);
    // Sends the event directly to the widget, so the real pointer's place plays no part. sendEvent
    // delivers before it returns, which is why the event can live on the stack.
    const auto enter = [](QWidget* widget) {
        QEnterEvent event(QPointF(40, 10), widget->mapToGlobal(QPointF(40, 10)),
                          widget->mapToGlobal(QPointF(40, 10)));
        QApplication::sendEvent(widget, &event);
    };
    const auto leave = [](QWidget* widget) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    };

    // The first row would be due at 800 ms, but the second is entered at 300 ms and starts its own
    // wait, due at 1100. At 900 ms nothing shows; at 1100 the second row's tooltip does.
    enter(shotRow);
    clock.advance(300ms);
    enter(castRow);
    EXPECT_FALSE(shotRow->isWaitingForTooltip()) << "the other row's wait stopped it";
    clock.advance(600ms);
    EXPECT_FALSE(tooltip->isVisible()) << "the first row's time passed without a tooltip";
    clock.advance(200ms);
    ASSERT_TRUE(tooltip->isVisible());
    ASSERT_NE(tooltip->currentContent(), nullptr);
    EXPECT_FALSE(tooltip->currentContent()->shareLabel()->text().isEmpty());
    EXPECT_EQ(tooltip->currentContent()->effectsLabel(), nullptr)
        << "a video preset lists no effects";

    // Over the key field the wait stops and the tooltip goes; on the row again it comes back.
    enter(castRow->profileHotkeyRecorder());
    EXPECT_FALSE(tooltip->isVisible());
    leave(castRow);
    enter(shotRow);
    clock.advance(800ms);
    ASSERT_TRUE(tooltip->isVisible());
    // The same window now holds the content for an image preset, which has an effects label where
    // the video content had none.
    EXPECT_NE(tooltip->currentContent()->effectsLabel(), nullptr)
        << "the image content took the window";
    clock.advance(10s);
    EXPECT_FALSE(tooltip->isVisible()) << "gone by itself after ten seconds";

    // With the list folded no row asks.
    leave(shotRow);
    shown->updatePresetsState(false);
    enter(shotRow);
    // One second is longer than the 0.8 a row waits, so a wait that had started would have shown
    // by now.
    clock.advance(1s);
    EXPECT_FALSE(tooltip->isVisible());

    // A preset of a type without content leaves the window empty.
    tooltip->updateWithProfile(CaptureProfile::profileWithCaptureType(5));
    EXPECT_EQ(tooltip->currentContent(), nullptr);
}

} // namespace

namespace {

TEST_F(CaptureProfilesPanelTest,
       ThePresetsToggleFoldsTheListOverAFifthOfASecondAndAltShowsTheDebugMenu) {
    for (int n = 1; n <= 3; ++n)
        saved(QStringLiteral("P%1").arg(n));
    auto shown = panel();
    // Set directly, the state takes effect at once; the click on the toggle below runs the
    // animation instead.
    shown->updatePresetsState(false);
    ASSERT_EQ(shown->manageProfilesContainerView()->height(), 0);
    auto* toggle = shown->findChild<QPushButton*>("presetsButton");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    const int full = int(shown->preferredHeightForCaptureProfilesManagementContainer());
    EXPECT_TRUE(shown->presetsShown());
    EXPECT_LT(shown->manageProfilesContainerView()->height(), full / 4) << "not at once";
    // The fold takes 200 ms. At 112 ms the height must lie between a quarter and the full value;
    // another 100 ms makes 212, past the end, where it must be exactly full.
    clock.advance(112ms);
    EXPECT_GT(shown->manageProfilesContainerView()->height(), full / 4);
    EXPECT_LT(shown->manageProfilesContainerView()->height(), full);
    clock.advance(100ms);
    EXPECT_EQ(shown->manageProfilesContainerView()->height(), full);
    toggle->click();
    EXPECT_FALSE(shown->presetsShown());
    clock.advance(250ms);
    EXPECT_EQ(shown->manageProfilesContainerView()->height(), 0);
    EXPECT_FALSE(shown->profileManagementViewController()->isVisible());

    // The debug menu comes at the settings menu's end with Alt held, and counts its event.
    const auto debugItem = [&]() -> QAction* {
        for (QAction* action : shown->settingsMenu()->actions())
            if (action->menu() && action->menu()->objectName() == "debugMenu")
                return action;
        return nullptr;
    };
    ASSERT_NE(debugItem(), nullptr);
    // The argument says whether Alt is held. The item exists in both cases and just changes its
    // visibility.
    shown->prepareSettingsMenu(false);
    EXPECT_FALSE(debugItem()->isVisible());
    shown->prepareSettingsMenu(true);
    EXPECT_TRUE(debugItem()->isVisible());
    debugItem()->menu()->actions().first()->trigger();
    EXPECT_EQ(eventCount("Test Cap Helper Event"), 1);
    EXPECT_EQ(DataCollector::sharedDataCollector().recordedEvents().last().category, "Debugging");
}

} // namespace

namespace {

TEST_F(CaptureProfilesPanelTest, AThemeChangeRecoloursThePanel) {
    auto& theme = KRKThemeManager::sharedInstance();
    // The theme manager is shared by the whole process, so the key is remembered here and put back
    // at the end for the tests that follow.
    const QString was = theme.themeKey();
    auto shown = panel();
    // The panel is built before the change and must recolour while alive. Going through both
    // themes makes sure of at least one real change, whichever was set before.
    for (const char* key : {"Dark", "Light"}) {
        SCOPED_TRACE(key);
        theme.setThemeKey(QString::fromLatin1(key));
        const bool dark = QString::fromLatin1(key) == "Dark";
        // The expected colour is asked for by theme, not taken from the current one, so a theme
        // key that failed to switch would show up.
        EXPECT_EQ(shown->palette().color(QPalette::Window),
                  KRKThemeManager::colorInTheme("mainPanelColor", dark));
        EXPECT_EQ(shown->palette().color(QPalette::WindowText),
                  KRKThemeManager::colorInTheme("textColor", dark));
    }
    // The checks above are EXPECTs, which don't leave the test, so this line is reached after a
    // mismatch too.
    theme.setThemeKey(was);
}

} // namespace
