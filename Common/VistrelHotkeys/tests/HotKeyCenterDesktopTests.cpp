// Global hot keys on a test desktop with openbox, pressed with xdotool.
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/KeyTable.h"
#include "Platform/Display/XKeyboard.h"

#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform::Display;
using namespace std::chrono_literals;

namespace {

void press(const char* keys) {
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xdotool"),
                         {QStringLiteral("key"), QString::fromLatin1(keys)}, &ok);
    ASSERT_TRUE(ok) << keys;
}

// Presses and waits a little for what should not come.
bool firesWithin(int& counter, const char* keys, std::chrono::milliseconds wait) {
    const int before = counter;
    press(keys);
    return TestSupport::waitUntil([&] { return counter > before; }, wait);
}

} // namespace

TEST(HotKeyCenterDesktop, AGrabbedCombinationFiresWithAndWithoutTheLocksUntilItIsUnregistered) {
    HotKeyCenter& center = HotKeyCenter::shared();
    int image = 0, alt = 0;
    Platform::Error error;
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("image"), {1, 4608}, [&] { ++image; }, &error))
        << error.message.toStdString();
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("alt"), {1, 2560}, [&] { ++alt; }, &error));
    EXPECT_TRUE(firesWithin(image, "super+shift+s", 3s));
    EXPECT_EQ(alt, 0);
    EXPECT_TRUE(firesWithin(alt, "alt+shift+s", 3s));
    // Extra modifiers are another combination.
    EXPECT_FALSE(firesWithin(image, "super+shift+ctrl+s", 300ms));

    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(lock);
        press(lock);
        EXPECT_TRUE(firesWithin(image, "super+shift+s", 3s));
    }
    press("Num_Lock");
    EXPECT_TRUE(firesWithin(image, "super+shift+s", 3s)); // Caps Lock alone
    press("Caps_Lock");

    // The same combination twice in one process: both run, and one going keeps the other.
    int second = 0;
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("second"), {1, 4608}, [&] { ++second; }, &error));
    EXPECT_TRUE(firesWithin(second, "super+shift+s", 3s));
    center.unregisterHotKey(QStringLiteral("image"));
    const int imageBefore = image;
    EXPECT_TRUE(firesWithin(second, "super+shift+s", 3s));
    EXPECT_EQ(image, imageBefore);
    center.unregisterHotKey(QStringLiteral("second"));
    EXPECT_FALSE(firesWithin(second, "super+shift+s", 300ms));
    EXPECT_FALSE(center.hotKeyCombo(QStringLiteral("second")));
    EXPECT_EQ(center.hotKeyCombo(QStringLiteral("alt")), (KeyCombo{1, 2560}));
    center.unregisterHotKey(QStringLiteral("alt"));
}

// A person holding the combination: the server repeats the key (here after 30 ms, 50 a
// second), and each repeat reaches the grab as a press of its own.
TEST(HotKeyCenterDesktop, ACombinationHeldDownFiresOnceAndAgainOnlyAfterItsRelease) {
    HotKeyCenter& center = HotKeyCenter::shared();
    TestSupport::LogCapture log;
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xset"), {"r", "rate", "30", "50"}, &ok);
    ASSERT_TRUE(ok);
    int fired = 0;
    Platform::Error error;
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("held"), {1, 4608}, [&] { ++fired; }, &error))
        << error.message.toStdString();
    TestSupport::runTool(QStringLiteral("xdotool"), {"keydown", "super+shift+s"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return fired > 0; }, 3s));
    // Repeats came and went by: the handler ran for the press alone.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return log.contains(QStringLiteral(
                "The hot key Super+Shift+S is held down: its repeats start nothing"));
        },
        5s));
    TestSupport::runTool(QStringLiteral("xdotool"), {"keyup", "super+shift+s"}, &ok);
    EXPECT_EQ(fired, 1);
    // Released, the next press is a press again, and so is a quick one after it.
    EXPECT_TRUE(firesWithin(fired, "super+shift+s", 3s));
    EXPECT_TRUE(firesWithin(fired, "super+shift+s", 3s));
    EXPECT_EQ(fired, 3);
    center.unregisterHotKey(QStringLiteral("held"));
    TestSupport::runTool(QStringLiteral("xset"), {"r", "rate", "660", "25"}, &ok);
}

TEST(HotKeyCenterDesktop, ACombinationTheWindowManagerHoldsIsRefused) {
    HotKeyCenter& center = HotKeyCenter::shared();
    TestSupport::LogCapture log;
    Platform::Error error;
    // openbox keeps W-e: Super+E.
    EXPECT_FALSE(center.registerHotKey(
        QStringLiteral("menu"), {14, 4096}, [] {}, &error));
    EXPECT_EQ(error.code, kGrabRefused);
    EXPECT_EQ(error.userInfo.value(QString::fromLatin1(kXErrorCodeKey)).toInt(), 10); // BadAccess
    EXPECT_EQ(error.message, QStringLiteral("Super+E is in use by another program."));
    EXPECT_FALSE(center.hotKeyCombo(QStringLiteral("menu")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("The hot key menu (Super+E) is held by another program (X error 10)")));
    // Nothing half-grabbed is left behind: Super+Shift+E is ours to take.
    int menu = 0;
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("menu"), {14, 4608}, [&] { ++menu; }, &error));
    EXPECT_TRUE(firesWithin(menu, "super+shift+e", 3s));
    center.unregisterHotKey(QStringLiteral("menu"));
}

TEST(HotKeyCenterDesktop, TheModifierMapAndTheLayoutGiveMasksAndTexts) {
    const auto keyboard = XKeyboard::forProcess();
    ASSERT_TRUE(keyboard);
    const XModifierMasks masks = keyboard->masks();
    // Read from the server's map: Xvfb puts Super on Mod4, Alt on Mod1, NumLock on Mod2.
    EXPECT_EQ(masks.super, 0x40);
    EXPECT_EQ(masks.alt, 0x08);
    EXPECT_EQ(masks.numLock, 0x10);
    EXPECT_EQ(StringForStoredFlagsAndKeyCode(4608, 1), QStringLiteral("Super+Shift+S"));
    EXPECT_EQ(StringForKeyCode(49), QStringLiteral("Space"));
    EXPECT_EQ(StringForKeyCode(27), QStringLiteral("-"));

    // A layout where the S position gives another character names the key by it.
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xmodmap"),
                         {QStringLiteral("-e"), QStringLiteral("keycode 39 = odiaeresis")}, &ok);
    ASSERT_TRUE(ok);
    keyboard->reload();
    EXPECT_EQ(StringForKeyCode(1), QStringLiteral("\u00d6"));
    TestSupport::runTool(QStringLiteral("xmodmap"),
                         {QStringLiteral("-e"), QStringLiteral("keycode 39 = s S")}, &ok);
    keyboard->reload();
    EXPECT_EQ(StringForKeyCode(1), QStringLiteral("S"));
}
