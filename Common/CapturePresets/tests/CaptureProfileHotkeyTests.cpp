/*
 * Checks how preset hot keys are tested for conflicts, registered, shown in a recorder field and
 * matched to a preset, without pressing real keys. Presets are saved through the fixture's
 * archiver, and the hotkeys object is then asked about combinations against that list and the
 * shared preferences. Refusals are read from the recorded alerts and registrations from
 * HotKeyCenter.
 */
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/CapturePresets/tests/PresetTestSupport.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelHotkeys/tests/RecorderFieldFake.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/HotKeyCenter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Platform::Display::KeyCombo;

using HotkeyTest::RecorderField;

class CaptureProfileHotkeyTest : public PresetTest::HotkeyFixture {
protected:
    // Returns the same object that the archiver now lists, not a copy, so a test can use it for
    // identity checks or change the listed preset through it.
    CaptureProfileRef saved(const QString& name, std::optional<KeyCombo> combo) {
        auto profile = CaptureProfile::profileWithCaptureType(1);
        profile->profileName = name;
        profile->hotkeyCombo = combo;
        archiver->archiveCaptureProfile(profile);
        return profile;
    }
};

TEST_F(CaptureProfileHotkeyTest, ConflictsNameTheModeOrTheOtherPresetButNeverThePresetItself) {
    const KeyCombo imageMode{1, 0x1200};
    shared.setInteger(qint64(imageMode.flags), keySharedPref_ImageHotkeyFlags);
    shared.setInteger(imageMode.keyCode, keySharedPref_ImageHotkeyCode);
    const KeyCombo mine{23, 0x300};
    const auto listed = saved("Quick shot", mine);
    const auto unnamed = saved(QString(), KeyCombo{22, 0x300});
    // Reset after saving, which also takes the name from the listed preset. An empty QString would
    // still count as a name.
    unnamed->profileName.reset();
    const auto other = CaptureProfile::profileWithCaptureType(2);

    EXPECT_EQ(hotkeys->conflictsWithKeyCombo(imageMode, *other), QStringLiteral("Image"));
    EXPECT_EQ(hotkeys->conflictsWithKeyCombo(mine, *other), QStringLiteral("Quick shot"));
    EXPECT_EQ(hotkeys->conflictsWithKeyCombo(mine, *listed), QString());
    // An equal copy of the listed preset is another object: the listed one conflicts.
    EXPECT_EQ(hotkeys->conflictsWithKeyCombo(mine, *listed->copy()), QStringLiteral("Quick shot"));
    // Without a name the preset is reported by its type title, "Image" for type 1. This is not the
    // image mode's own combination, which is a different one.
    EXPECT_EQ(hotkeys->conflictsWithKeyCombo(KeyCombo{22, 0x300}, *other), QStringLiteral("Image"));
    EXPECT_EQ(hotkeys->conflictsWithKeyCombo(KeyCombo::clear(), *other), QString());

    EXPECT_FALSE(hotkeys->storeKeyCombo(imageMode, *other));
    const auto alerts = Platform::Alert::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].messageText.startsWith("Keyboard shortcut "));
    EXPECT_TRUE(alerts[0].informativeText.contains(QStringLiteral("\u201cImage\u201d capture")))
        << alerts[0].informativeText.toStdString();
    // An accepted combination raises no alert, so the count stays at the one from the refusal
    // above.
    EXPECT_TRUE(hotkeys->storeKeyCombo(KeyCombo{40, 0x100}, *other));
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
}

TEST_F(CaptureProfileHotkeyTest, RegisteringTheClearCombinationStillAnnouncesThePreset) {
    QVariantList announced;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        HotkeyManager::kNewCaptureHotkeyNotification, nullptr,
        [&](const Platform::Notification& n) {
            announced << n.userInfo.value(HotkeyManager::kHotkeyCaptureModeKey);
        });
    const auto profile = saved("Mine", std::nullopt);
    // Registering succeeds although there is nothing to grab, and both calls still send the
    // notification.
    EXPECT_TRUE(hotkeys->registerHotkey(KeyCombo::clear(), *profile));
    EXPECT_TRUE(hotkeys->registerHotkey(KeyCombo{23, 0}, *profile)); // no modifier: nothing to grab
    EXPECT_FALSE(Platform::Display::HotKeyCenter::shared().hotKeyCombo(profile->identifier));
    ASSERT_EQ(announced.size(), 2);
    // A preset is announced by its identifier as text, a mode by its number.
    EXPECT_EQ(announced[0].metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(announced[0].toString(), profile->identifier);
}

TEST_F(CaptureProfileHotkeyTest, ARecorderFieldShowsTheCombinationInTheNewerMasks) {
    RecorderField field;
    CaptureProfileHotkeys::updateKeyCombo(field, KeyCombo{23, 0x0100 | 0x0200 | 0x0001});
    // The bits 0x0100 and 0x0200 become 0x120000, while 0x0001 leaves no trace in the result. Both
    // resulting bits lie within the allowed mask 0x1E0000.
    EXPECT_EQ(field.flags, 0x120000u);
    EXPECT_EQ(field.code, 23);
    EXPECT_EQ(field.allowed, 0x1E0000u);
    EXPECT_EQ(field.required, 0u);
    EXPECT_FALSE(field.allowsEmpty);
    EXPECT_EQ(field.edits, 1);
}

TEST_F(CaptureProfileHotkeyTest, APressStartsTheFirstSavedPresetWithThatCombination) {
    QStringList started;
    hotkeys->setCaptureStarter([&](const CaptureProfileRef& p) { started << *p->profileName; });
    // New presets go to the front of the list, so "First", saved later, comes before "Second".
    saved("Second", KeyCombo{23, 0x300});
    saved("First", KeyCombo{23, 0x300});
    hotkeys->initiateCaptureForHotkey(KeyCombo{23, 0x300});
    // No preset has key code 24, so this call starts nothing and the list keeps a single entry.
    hotkeys->initiateCaptureForHotkey(KeyCombo{24, 0x300});
    EXPECT_EQ(started, QStringList{"First"});
}

} // namespace
