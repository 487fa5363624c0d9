// Pictures of every pane of the preferences window, light and dark, for a person to judge.
#include "Common/Sharing/tests/SharingTestSupport.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Preferences/AdvancedPrefController.h"
#include "QuorbitEditor/Preferences/CapturePrefController.h"
#include "QuorbitEditor/Preferences/GeneralPrefController.h"
#include "QuorbitEditor/Preferences/KeyboardPrefPane.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Preferences/PermissionsWindowController.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The assertions here return from this helper only, so a failed picture is reported while the
// calling test goes on to the next one. They need a function that returns void.
void save(QWidget* window, const QString& name) {
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Exposure only means the window is on screen. The extra 80 ms runs the event loop so that
    // pending layout and painting can finish before the grab.
    QTest::qWait(80);
    const QPixmap picture = window->grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(
        picture.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

} // namespace

TEST(PreferenceScreenshots, EveryPaneInBothThemes) {
    // Locals are destroyed in reverse order, so the folder outlasts the defaults file kept in it,
    // and the stores outlast the panes and controller that are given their addresses.
    TestSupport::TemporaryFolder folder;
    VistrelSharedUserDefaults shared(QStringLiteral("test.screenshots"));
    VistrelSharedUserDefaults::initializeSharedPrefs(shared);
    Platform::UserDefaults own(folder.file(QStringLiteral("editor.plist")));
    HotkeyManager hotkeys(shared);
    SharingFixtureFolders outputFolders;
    OutputManager outputs(outputFolders.options());

    GeneralPrefController::Services general;
    general.shared = &shared;
    general.own = &own;
    CapturePrefController::Services capture;
    capture.shared = &shared;
    // A fixed answer keeps the capture pane's picture the same on every machine.
    capture.systemAudioInstalled = [] { return false; };
    AdvancedPrefController::Services advanced;
    advanced.shared = &shared;
    advanced.own = &own;
    // Held under its own type as well as in the list, because profiles are added through it below.
    // Both pointers share one pane.
    auto outputsPane = std::make_shared<OutputsPrefsController>(outputs, &own);
    const QList<PreferencesWindowController::Pane> panes = {
        std::make_shared<GeneralPrefController>(general),
        std::make_shared<CapturePrefController>(capture), outputsPane,
        std::make_shared<KeyboardPrefPane>(hotkeys, &shared),
        std::make_shared<AdvancedPrefController>(advanced)};
    PreferencesWindowController controller(panes, &own);
    // The controller is built from the panes, so the link back to it can only be set once both
    // exist.
    for (const auto& pane : panes)
        if (pane->acceptsPreferencesWindowController())
            pane->setPreferencesWindowController(&controller);
    // Added before the first picture, so the outputs pane is drawn with two profiles in both
    // themes.
    outputsPane->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.Email"));
    outputsPane->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));

    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        const QString suffix =
            theme == QLatin1String("Dark") ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const QString& identifier : controller.panesOrder()) {
            // Loading a pane fails while there is no window, so the window comes first.
            controller.createPreferencesWindowAndDisplay(true);
            ASSERT_TRUE(controller.loadPrefsPaneWithIdentifier(identifier, true));
            QTest::qWait(30);
            // The file name drops the identifier's first eight characters and lowers the rest: a
            // ten-character identifier ending in "AB" gives "preferences-ab-dark". Identifiers
            // that differ only in those eight would overwrite each other's picture.
            save(controller.preferencesWindow(),
                 QStringLiteral("preferences-") + identifier.mid(8).toLower() + suffix);
        }
        auto* permissions = PermissionsWindowController::showPermissionsWindowWithTitle(
            QStringLiteral("Vistrel needs additional permissions"),
            QStringLiteral(
                "Vistrel needs system level permissions to capture and access images and videos. "
                "To change permissions at a later time, open Capture Preferences."),
            VistrelPermissions::allPermissions(), {});
        // This window gets its palette by hand, after the theme key is set, so the colours match
        // the suffix.
        permissions->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
        save(permissions, QStringLiteral("preferences-permissions") + suffix);
        permissions->close();
    }
    // The theme manager is shared by the whole process, so the key would otherwise stay dark for
    // later tests.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}
