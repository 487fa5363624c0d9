// The keyboard preferences pane's logic over recorder fields that only keep their value.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/KeyboardPrefController.h"
#include "Common/VistrelHotkeys/tests/RecorderFieldFake.h"
#include "Platform/Desktop/Alert.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Field = HotkeyTest::RecorderField;

// Gives each test its own store in a temporary folder, with the manager and the pane built on it
// and eight fakes as fields. The store is declared before the manager that refers to it, so it is
// destroyed after it.
class KeyboardPane : public ::testing::Test {
protected:
    void SetUp() override {
        store =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("shared.plist")));
        VistrelSharedUserDefaults::initializeSharedPrefs(*store);
        manager = std::make_unique<HotkeyManager>(*store);
        pane = std::make_unique<KeyboardPrefController>(*manager, store.get());
        QList<ShortcutRecorderField*> list;
        for (Field& field : fields)
            list.append(&field);
        pane->setFields(list);
        // Every alert is answered at once with a default answer, so a refused combination cannot
        // hold up the test. The record is cleared so that a test counts only its own alerts.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
        pane->paneDidShow();
    }
    void TearDown() override { Platform::Alert::setTestScript({}); }
    // Fields in the pane's order: 5, 11, 0, 1, 4, 2, 1000, 10.
    Field& field(quint32 mode) {
        // The index in kModes is also the index in fields: mode 2 is sixth in the list, so it
        // gives fields[5]. A mode not listed falls through to fields[0], which belongs to mode 5.
        for (int i = 0; i < 8; ++i)
            if (KeyboardPrefController::kModes[i] == mode)
                return fields[i];
        return fields[0];
    }
    // Plays the user's part: the fake takes the new value first, then the pane is told that
    // recording ended in it.
    void record(quint32 mode, qint64 code, quint32 fieldFlags) {
        field(mode).setValue(code, fieldFlags);
        pane->recordingEnded(&field(mode));
    }

    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> store;
    std::unique_ptr<HotkeyManager> manager;
    std::unique_ptr<KeyboardPrefController> pane;
    Field fields[8];
};

} // namespace

TEST_F(KeyboardPane, FieldsShowTheStoredCombinationsAndFollowTheStore) {
    const qint64 codes[] = {8, 31, 1, 46, 14, 9, 49, 15};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i].code, codes[i]);
        EXPECT_EQ(fields[i].flags, 0x60000u); // Control+Shift
        EXPECT_EQ(fields[i].allowed, 0x1E0000u);
        // The fake starts with required 1 and allowsEmpty true, so these two expectations fail
        // unless the pane has set the field's rules.
        EXPECT_EQ(fields[i].required, 0u);
        EXPECT_FALSE(fields[i].allowsEmpty);
    }
    // Whoever changes a key code in the store, the field follows at once.
    store->setInteger(2560, QStringLiteral("videoHotkeyFlag"));
    // The flag is written before the code, so the pair is complete when the change of code reaches
    // the field.
    store->setInteger(7, QStringLiteral("videoHotkeyCode"));
    EXPECT_EQ(field(2).code, 7);
    // 2560 is 0x200 + 0x800 in the store, which the field shows as 0x20000 and 0x80000.
    EXPECT_EQ(field(2).flags, 0x20000u | 0x80000u);
}

TEST_F(KeyboardPane, RecordingSavesTheStoredModifierBitsAndARefusalShowsThePreviousCombination) {
    record(0, 2, 0x1E0000 | 0x800000); // all four modifiers and the Function bit
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{2, 0x1B00}));
    // The recording left 0x9E0000 in the field, so the pane must have written the value back
    // without the Function bit.
    EXPECT_EQ(field(0).flags, 0x1E0000u);

    record(10, 2, 0x1E0000); // the image mode's combination
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(field(10).code, 15);
    EXPECT_EQ(field(10).flags, 0x60000u);

    // A cleared field stores the clear combination and stays empty when shown again.
    record(2, -1, 0);
    EXPECT_EQ(store->integerForKey(QStringLiteral("videoHotkeyCode")), -1);
    EXPECT_EQ(store->integerForKey(QStringLiteral("videoHotkeyFlag")), 0);
    pane->paneDidShow();
    EXPECT_EQ(field(2).code, -1);
    EXPECT_EQ(field(2).flags, 0u);

    // A field that was never handed to the pane belongs to no mode, so its recording must leave
    // the image combination as it was.
    Field stranger;
    stranger.setValue(3, 0x20000);
    pane->recordingEnded(&stranger);
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{2, 0x1B00}));
}

TEST_F(KeyboardPane, RestoreBringsEveryDefaultBackWithoutAConflict) {
    // The image mode has to give up Control+Shift+S before the all-in-one field can take it
    // without an alert. Restoring must then hand it back, again without one.
    record(0, 1, 0x80000 | 0x20000); // image to Option+Shift+S
    record(5, 1, 0x60000);           // the all-in-one field takes Control+Shift+S
    record(2, -1, 0);                // video cleared
    ASSERT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    pane->restoreShortcuts();
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    const qint64 codes[] = {8, 31, 1, 46, 14, 9, 49, 15};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(manager->storedKeyComboForCaptureMode(KeyboardPrefController::kModes[i]),
                  (KeyCombo{codes[i], 4608}));
        EXPECT_EQ(fields[i].code, codes[i]);
        // Recorded and untouched fields alike end editing once in the whole test, so a recording
        // adds no call of its own.
        EXPECT_EQ(fields[i].edits, 1);
    }
}
