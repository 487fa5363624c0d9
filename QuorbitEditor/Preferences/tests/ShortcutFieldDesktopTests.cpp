// The shortcut field on the test desktop, typed into with xdotool: keys are taken by position.
#include "Common/Sharing/tests/SharingTestSupport.h"
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/HotKeyCenter.h"
#include "Platform/Display/KeyTable.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"

#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper: after a failed tool the
// calling test runs on, until one of its own assertions stops it.
void run(const QString& tool, const QStringList& arguments) {
    bool ok = false;
    TestSupport::runTool(tool, arguments, &ok);
    ASSERT_TRUE(ok) << tool.toStdString() << " " << arguments.join(' ').toStdString();
}

} // namespace

TEST(ShortcutFieldDesktop, TypedCombinationsAreStoredByKeyPositionWithEveryModifier) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new ShortcutRecorder(&window);
    layout->addWidget(field);
    int recordings = 0;
    // Keys sent by xdotool arrive later through the event loop, so the tests below wait for this
    // count to grow before they look at the field. Emptying the field counts as a recording too.
    field->recordingEnded = [&](ShortcutRecorder*) { ++recordings; };
    window.resize(300, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    // xdotool types into whatever has the keyboard, so nothing is sent before both the window and
    // the field have it.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return field->hasFocus() && QApplication::activeWindow() == &window; }, 3s));

    run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+shift+d")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recordings == 1; }, 3s));
    EXPECT_EQ(field->keyCode(), 2);
    // Each modifier is one bit: 0x20000 + 0x40000 + 0x80000 + 0x100000 = 0x1E0000.
    EXPECT_EQ(field->modifierFlags(), 0x1E0000u);
    EXPECT_EQ(field->displayedText(), QStringLiteral("Super+Alt+Shift+Ctrl+D"));

    // Another layout puts another character on the D key: the same key is stored, named by
    // what the layout shows.
    run(QStringLiteral("xmodmap"),
        {QStringLiteral("-e"), QStringLiteral("keycode 40 = odiaeresis Odiaeresis")});
    // The key goes by its number, 40, because no keysym d is left on it after the remapping.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                    QStringLiteral("super+shift+40")});
    // The result is kept rather than asserted here: the key map belongs to the X server and would
    // outlive the test, so it is put back before anything can leave the function.
    const bool typed = TestSupport::waitUntil([&] { return recordings == 2; }, 3s);
    run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode 40 = d D")});
    ASSERT_TRUE(typed);
    EXPECT_EQ(field->keyCode(), 2);
    // Super and Shift alone leave two of the four bits, 0x20000 + 0x40000.
    EXPECT_EQ(field->modifierFlags(), 0x60000u);

    // Backspace alone empties the field.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("BackSpace")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recordings == 3; }, 3s));
    // -1 is the key code of an empty field.
    EXPECT_EQ(field->keyCode(), -1);
}

TEST(ShortcutFieldDesktop, AnOutputsShortcutIsGrabbedAtOnceAndLetGoWhenItsOutputGoes) {
    TestSupport::TemporaryFolder folder;
    // The pane gets defaults in a temporary folder, so the test's outputs stay out of the standard
    // ones.
    Platform::UserDefaults own(folder.file(QStringLiteral("editor.plist")));
    SharingFixtureFolders outputFolders;
    OutputManager outputs(outputFolders.options());
    OutputsPrefsController pane(outputs, &own);
    QWidget* view = pane.paneView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    pane.addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    pane.addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.Email"));
    // The test counts on the output added last standing first and being the one the pane shows: no
    // row is selected before the keys are typed.
    const QString email = outputs.allButtons().at(0).profileGuid;
    auto& center = Platform::Display::HotKeyCenter::shared();

    // Recorded: grabbed under the output's profile at once.
    QTest::keyClick(pane.hotkeyRecorder(), Qt::Key_P, Qt::MetaModifier | Qt::ShiftModifier);
    // QTest delivers the key within the call, so no waiting is needed. The combination has its own
    // modifier numbers: Super with Shift is 4096 | 512 here, 0x60000 in the field's flags.
    ASSERT_EQ(center.hotKeyCombo(email), (Platform::Display::KeyCombo{35, 4096 | 512}));
    // Cleared: let go at once.
    QTest::keyClick(pane.hotkeyRecorder(), Qt::Key_Backspace);
    EXPECT_FALSE(center.hotKeyCombo(email).has_value());
    // Removed with its output.
    QTest::keyClick(pane.hotkeyRecorder(), Qt::Key_P, Qt::MetaModifier | Qt::ShiftModifier);
    // Without a grab at this point the check after the removal would pass without proving
    // anything.
    ASSERT_TRUE(center.hotKeyCombo(email).has_value());
    pane.selectRow(0);
    pane.removeOutput();
    EXPECT_FALSE(center.hotKeyCombo(email).has_value());
    EXPECT_EQ(outputs.allButtons().size(), 1);
}
