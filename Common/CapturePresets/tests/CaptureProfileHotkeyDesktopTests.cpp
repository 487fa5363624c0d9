// Preset hot keys on the test desktop (Xvfb, openbox), pressed with xdotool.
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/CapturePresets/tests/PresetTestSupport.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/HotKeyCenter.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Platform::Display::KeyCombo;

namespace {

// ANSI key codes with Command (Ctrl here) and Shift.
constexpr KeyCombo kCtrlShift5{23, 0x300};
constexpr KeyCombo kCtrlShift6{22, 0x300};
// openbox keeps Super+E (W-e) for itself.
constexpr KeyCombo kSuperE{14, 0x1000};

class PresetHotkeyDesktopTest : public PresetTest::HotkeyFixture {
protected:
    void SetUp() override {
        HotkeyFixture::SetUp();
        hotkeys->setCaptureStarter(
            [this](const CaptureProfileRef& p) { started << p->identifier; });
        preset = CaptureProfile::profileWithCaptureType(1);
        preset->profileName = QStringLiteral("Quick shot");
        archiver->archiveCaptureProfile(preset);
    }
    void TearDown() override {
        CaptureProfileHotkeys::unregisterHotkeyForCaptureProfile(*preset);
        HotkeyFixture::TearDown();
    }

    // Presses the keys and waits for a capture of the preset, or a while for none.
    bool pressStarts(const char* keys, std::chrono::milliseconds wait = 3s) {
        const qsizetype before = started.size();
        bool ok = false;
        TestSupport::runTool(QStringLiteral("xdotool"),
                             {QStringLiteral("key"), QString::fromLatin1(keys)}, &ok);
        EXPECT_TRUE(ok) << keys;
        return TestSupport::waitUntil([&] { return started.size() > before; }, wait) &&
               started.last() == preset->identifier;
    }
    // What the preset rows do with an accepted combination: keep it and store the preset.
    bool record(const KeyCombo& combo) {
        if (!hotkeys->storeAndRegisterHotKey(combo, *preset))
            return false;
        preset->hotkeyCombo = combo;
        archiver->archiveCaptureProfile(preset);
        return true;
    }

    CaptureProfileRef preset;
    QStringList started;
};

TEST_F(PresetHotkeyDesktopTest, APresetsHotKeyStartsItsCaptureAndARecordedOneReplacesIt) {
    ASSERT_TRUE(record(kCtrlShift5));
    EXPECT_TRUE(pressStarts("ctrl+shift+5"));
    ASSERT_TRUE(record(kCtrlShift6));
    EXPECT_FALSE(pressStarts("ctrl+shift+5", 400ms));
    EXPECT_TRUE(pressStarts("ctrl+shift+6"));
    EXPECT_EQ(Platform::Display::HotKeyCenter::shared().hotKeyCombo(preset->identifier),
              kCtrlShift6);

    // A deleted preset's hot key goes with it, also when it is no longer listed.
    archiver->deleteCaptureProfile(*preset);
    EXPECT_FALSE(Platform::Display::HotKeyCenter::shared().hotKeyCombo(preset->identifier));
    EXPECT_FALSE(pressStarts("ctrl+shift+6", 400ms));
}

TEST_F(PresetHotkeyDesktopTest, ACombinationAnotherProgramHoldsIsAReportedConflict) {
    ASSERT_TRUE(record(kCtrlShift5));
    TestSupport::LogCapture log;
    EXPECT_FALSE(record(kSuperE));
    const auto alerts = Platform::Alert::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(
        alerts[0].informativeText,
        QStringLiteral(
            "\u201cSuper+E\u201d is used by another program. Select another keyboard shortcut."));
    EXPECT_TRUE(log.contains(QStringLiteral("was not registered")));
    // The preset keeps its combination, which no longer works after the refused attempt
    // replaced its registration: the caller records it again.
    EXPECT_EQ(preset->hotkeyCombo, kCtrlShift5);
    EXPECT_FALSE(Platform::Display::HotKeyCenter::shared().hotKeyCombo(preset->identifier));
    hotkeys->updateProfileHotkeys();
    EXPECT_TRUE(pressStarts("ctrl+shift+5"));
}

} // namespace
