// Global keys under Wayland: the hot-key centre through a GlobalShortcuts portal of the test's
// own on the test's private bus. Each case runs in a process of its own: the centre decides
// once per process which display server it serves.
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/KeyCodes.h"
#include "Platform/Display/PortalGlobalShortcuts.h"
#include "Platform/Display/tests/FakeDesktopPortal.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace Platform::Display;
using namespace std::chrono_literals;

namespace {

constexpr quint32 kSuperShift = StoredModifier::kControl | StoredModifier::kShift;

QStringList idsOf(const FakePortalShortcuts& shortcuts) {
    QStringList ids;
    for (const FakePortalShortcut& shortcut : shortcuts)
        ids << shortcut.id;
    return ids;
}

class WaylandKeys : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("WAYLAND_DISPLAY", "wayland-of-the-test");
        ASSERT_TRUE(portal.registered);
    }
    void TearDown() override {
        for (const QString& id : HotKeyCenter::shared().identifiers())
            HotKeyCenter::shared().unregisterHotKey(id);
    }
    FakeDesktopPortal portal;
};

} // namespace

TEST_F(WaylandKeys, EveryKeyIsBoundInOneSessionAsItsTriggerAndAPressRunsItsHandlerOnce) {
    HotKeyCenter& center = HotKeyCenter::shared();
    int images = 0;
    int repeats = 0;
    Error error;
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("image"), QStringLiteral("Vistrel: Image"),
        KeyCombo{KeyCodes::kSKeyCode, kSuperShift}, [&] { ++images; }, &error))
        << error.message.toStdString();
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("repeat"), KeyCombo{23, StoredModifier::kCommand | StoredModifier::kOption},
        [&] { ++repeats; }, &error))
        << error.message.toStdString();
    // Both in the first bind: a launch's keys never cost the person one question each.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !portal.binds().isEmpty(); }, 20s));
    EXPECT_EQ(portal.sessions().size(), 1);
    EXPECT_EQ(portal.binds().size(), 1);
    EXPECT_EQ(idsOf(portal.binds().first()),
              (QStringList{QStringLiteral("image"), QStringLiteral("repeat")}));
    EXPECT_EQ(portal.lastTrigger(QStringLiteral("image")), QStringLiteral("LOGO+SHIFT+s"));
    EXPECT_EQ(portal.lastTrigger(QStringLiteral("repeat")), QStringLiteral("ALT+CTRL+5"));
    EXPECT_EQ(
        portal.binds().first().first().properties.value(QStringLiteral("description")).toString(),
        QStringLiteral("Vistrel: Image"));
    EXPECT_EQ(portal.bindSession(), portal.sessions().first());

    portal.press(QStringLiteral("image"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return images == 1; }, 20s));
    // Another session's press, and a shortcut nobody registered, start nothing.
    portal.press(QStringLiteral("image"),
                 QStringLiteral("/org/freedesktop/portal/desktop/session/other/one"));
    portal.press(QStringLiteral("unknown"));
    portal.press(QStringLiteral("repeat"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return repeats == 1; }, 20s));
    EXPECT_EQ(images, 1);

    // A key given up is bound no more, in the same session.
    center.unregisterHotKey(QStringLiteral("repeat"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return portal.binds().size() == 2; }, 20s));
    EXPECT_EQ(idsOf(portal.binds().last()), QStringList{QStringLiteral("image")});
    EXPECT_EQ(portal.sessions().size(), 1);
    portal.press(QStringLiteral("repeat"));
    portal.press(QStringLiteral("image"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return images == 2; }, 20s));
    EXPECT_EQ(repeats, 1);
    EXPECT_EQ(center.hotKeyCombo(QStringLiteral("image")),
              (KeyCombo{KeyCodes::kSKeyCode, kSuperShift}));

    // No program may take a key alone from a Wayland desktop.
    EXPECT_FALSE(center.registerKeyAlone(
        QStringLiteral("escape"), KeyCodes::kESCKeyCode, [] {}, &error));
    EXPECT_EQ(error.code, kNotX11);
}

TEST_F(WaylandKeys, APortalThatDoesNotAnswerHoldsNothingAndItsLateAnswerBindsTheKeys) {
    HotKeyCenter& center = HotKeyCenter::shared();
    int images = 0;
    Error error;
    // A portal the bus is still starting: the launch's keys are taken without waiting for it.
    portal.hold();
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("image"), QStringLiteral("Vistrel: Image"),
        KeyCombo{KeyCodes::kSKeyCode, kSuperShift}, [&] { ++images; }, &error))
        << error.message.toStdString();
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("repeat"), KeyCombo{23, StoredModifier::kCommand}, [] {}, &error))
        << error.message.toStdString();
    // Changed before the answer: the newer combination is the one bound.
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("repeat"), KeyCombo{23, StoredModifier::kCommand | StoredModifier::kOption},
        [] {}, &error))
        << error.message.toStdString();
    EXPECT_EQ(center.identifiers().size(), 2);
    EXPECT_EQ(center.hotKeyCombo(QStringLiteral("image")),
              (KeyCombo{KeyCodes::kSKeyCode, kSuperShift}));

    portal.answerAgain();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !portal.binds().isEmpty(); }, 20s));
    EXPECT_EQ(portal.sessions().size(), 1);
    EXPECT_EQ(portal.binds().size(), 1);
    QStringList bound = idsOf(portal.binds().first());
    bound.sort();
    EXPECT_EQ(bound, (QStringList{QStringLiteral("image"), QStringLiteral("repeat")}));
    EXPECT_EQ(portal.lastTrigger(QStringLiteral("image")), QStringLiteral("LOGO+SHIFT+s"));
    EXPECT_EQ(portal.lastTrigger(QStringLiteral("repeat")), QStringLiteral("ALT+CTRL+5"));
    for (const FakePortalShortcut& shortcut : portal.binds().first())
        if (shortcut.id == QStringLiteral("image")) {
            EXPECT_EQ(shortcut.properties.value(QStringLiteral("description")).toString(),
                      QStringLiteral("Vistrel: Image"));
        }

    portal.press(QStringLiteral("image"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return images == 1; }, 20s));

    // After the answer a key is bound as before, in the same session.
    ASSERT_TRUE(center.registerHotKey(
        QStringLiteral("later"), KeyCombo{KeyCodes::kCKeyCode, kSuperShift}, [] {}, &error))
        << error.message.toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return portal.binds().size() == 2; }, 20s));
    EXPECT_TRUE(idsOf(portal.binds().last()).contains(QStringLiteral("later")));
    EXPECT_EQ(portal.sessions().size(), 1);
}

TEST(WaylandKeysWithoutPortal, EveryCombinationIsRefusedSayingTheDesktopOffersNoKeys) {
    qputenv("WAYLAND_DISPLAY", "wayland-of-the-test");
    FakeDesktopPortal portal(/*shortcuts=*/false);
    ASSERT_TRUE(portal.registered);
    HotKeyCenter& center = HotKeyCenter::shared();
    Error error;
    // Asked before the portal's answer, the key waits for it, and goes when it says no.
    portal.hold();
    EXPECT_TRUE(center.registerHotKey(
        QStringLiteral("image"), KeyCombo{KeyCodes::kSKeyCode, kSuperShift}, [] {}, &error))
        << error.message.toStdString();
    portal.answerAgain();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return center.identifiers().isEmpty(); }, 20s));
    EXPECT_FALSE(center.hotKeyCombo(QStringLiteral("image")));

    // Once it has answered, every combination is refused at once, saying why.
    EXPECT_FALSE(center.registerHotKey(
        QStringLiteral("image"), KeyCombo{KeyCodes::kSKeyCode, kSuperShift}, [] {}, &error));
    EXPECT_EQ(error.code, kNoGlobalShortcuts);
    EXPECT_TRUE(error.message.contains(QStringLiteral("desktop shortcut")))
        << error.message.toStdString();
    EXPECT_TRUE(center.identifiers().isEmpty());
}

TEST(WaylandKeyTriggers, CombinationsAreWrittenAsTheShortcutsNameKeys) {
    const struct {
        quint32 flags;
        qint64 keyCode;
        const char* trigger;
    } cases[] = {
        {kSuperShift, KeyCodes::kCKeyCode, "LOGO+SHIFT+c"},
        {StoredModifier::kAll, 2, "LOGO+ALT+SHIFT+CTRL+d"},
        {kSuperShift, KeyCodes::kSpaceKeyCode, "LOGO+SHIFT+space"},
        {StoredModifier::kCommand, 44, "CTRL+slash"},
        {StoredModifier::kCommand, 75, "CTRL+KP_Divide"},
        {StoredModifier::kOption, 87, "ALT+KP_5"},
        {StoredModifier::kOption, 96, "ALT+F5"},
        {StoredModifier::kShift, 121, "SHIFT+Next"},
        {kSuperShift, 999, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalGlobalShortcuts::triggerForCombo(c.flags, c.keyCode),
                  QString::fromLatin1(c.trigger))
            << c.flags << " " << c.keyCode;
}
