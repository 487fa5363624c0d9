// The menu commands of the preferences window and their validation, over a real editor window.
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/App/EditorPreferences.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands up a document controller, an editor window and the preferences without an EditorProcess,
// and joins them through the window's router, so tests can validate and perform commands by
// selector name. Construction and teardown both follow a fixed order because the parts hold raw
// pointers to one another.
struct Fixture {
    Fixture() {
        QuorbitDocument::registerAll();
        // Installed before the window is built, so the controller is already in place for whatever
        // the window's constructor does.
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        // The preferences get the window as a raw pointer, so the window has to exist first and
        // outlive them.
        preferences = std::make_unique<EditorPreferences>(
            EditorPreferences::Services{nullptr, {}, window.get()});
        // From here the router answers the preferences' selectors, such as showCaptureOptions:,
        // which the tests call on it.
        window->router().addHandler(preferences->commands(*window));
        // A script answers alerts with a default Answer, so no test waits for a person to press a
        // button.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    }
    // Undoes the constructor in reverse: the preferences go while their window still lives, and
    // the controller drops its window pointer before the window is destroyed. The installed
    // controller and the alert script are static state, so they are cleared too; otherwise the
    // next test would inherit a pointer to a dead controller.
    ~Fixture() {
        preferences.reset();
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
        Platform::Alert::setTestScript({});
    }
    // Validation depends on which window is active, so the test names the active window to Qt
    // itself instead of waiting for a window manager to give focus.
    void activate(QWidget* widget) {
        widget->show();
        QApplication::setActiveWindow(widget);
    }
    // Null once the window has been closed, so fetch it again after each reopening instead of
    // keeping the pointer.
    QMainWindow* preferencesWindow() const {
        return preferences->preferenceController()->preferencesWindow();
    }

    // Declared ahead of the tray, which is built from a reference to it; members are destroyed in
    // reverse, so the tray goes first.
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;
    std::unique_ptr<EditorPreferences> preferences;
};

} // namespace

TEST(PreferencesMenus, ValidationTable) {
    Fixture fixture;
    Platform::Error error;
    // The document stays open through all rows, so export: being off in the preferences rows comes
    // from the active window, not from having nothing to export.
    ASSERT_TRUE(fixture.documents.openUntitledDocumentAndDisplay(true, &error))
        << error.message.toStdString();
    fixture.activate(fixture.window.get());
    auto& router = fixture.window->router();

    struct Row {
        const char* situation;
        const char*
            pane; // the pane the preferences window shows and is active on; none: the editor
        bool showCaptureOptions;
        bool exportEnabled;
    };
    const Row rows[] = {
        {"editor in front", nullptr, true, true},
        {"preferences on the Capture pane", EditorPreferences::kCapture, false, false},
        {"preferences on the General pane", EditorPreferences::kGeneral, true, false},
        {"preferences on the Keyboard pane", EditorPreferences::kKeyboard, true, false},
    };
    // Rows share one fixture and run in order: the editor row comes before the preferences window
    // has been shown, and later rows switch panes in it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        if (row.pane) {
            fixture.preferences->showOptionsForPaneWithIdentifier(QString::fromLatin1(row.pane));
            ASSERT_TRUE(fixture.preferencesWindow());
            fixture.activate(fixture.preferencesWindow());
            EXPECT_EQ(fixture.preferences->preferenceController()->selectedPrefPaneIdentifier(),
                      QString::fromLatin1(row.pane));
        } else {
            fixture.activate(fixture.window.get());
        }
        // These two commands stay enabled in all four situations, hence no column in the table.
        EXPECT_TRUE(router.validate("showPreferencesDialog:").enabled);
        EXPECT_EQ(router.validate("showCaptureOptions:").enabled, row.showCaptureOptions);
        EXPECT_EQ(router.validate("export:").enabled, row.exportEnabled);
        EXPECT_TRUE(router.validate("checkForUpdates:").enabled);
    }
    // On the Capture pane, but another window in front: the item opens it again.
    fixture.activate(fixture.window.get());
    EXPECT_TRUE(router.validate("showCaptureOptions:").enabled);
}

TEST(PreferencesMenus, TheCommandsOpenTheirPanes) {
    Fixture fixture;
    fixture.activate(fixture.window.get());
    auto& router = fixture.window->router();
    ASSERT_TRUE(router.perform("showCaptureOptions:"));
    EXPECT_EQ(fixture.preferences->preferenceController()->selectedPrefPaneIdentifier(),
              QString::fromLatin1(EditorPreferences::kCapture));
    EXPECT_TRUE(fixture.preferencesWindow()->isVisible());
    // An unknown profile still opens the Outputs pane.
    fixture.preferences->showSharingOptions(QStringLiteral("no-such-profile"));
    EXPECT_EQ(fixture.preferences->preferenceController()->selectedPrefPaneIdentifier(),
              QString::fromLatin1(EditorPreferences::kOutputs));
    fixture.preferencesWindow()->close();
    // Closing makes the accessor return null, so the next command has to bring up a window again,
    // not merely raise a hidden one.
    EXPECT_FALSE(fixture.preferencesWindow());
    // The window opens again on the pane in use when it closed.
    ASSERT_TRUE(router.perform("showPreferencesDialog:"));
    EXPECT_EQ(fixture.preferences->preferenceController()->selectedPrefPaneIdentifier(),
              QString::fromLatin1(EditorPreferences::kOutputs));
    EXPECT_EQ(fixture.preferences->preferenceController()->panesOrder(),
              (QStringList{"prefPaneGeneral", "prefPaneCapture", "prefPaneOutputs",
                           "prefPaneKeyboard", "prefPaneAdvanced"}));
}

TEST(PreferencesMenus, ACaptureKeepsTheOutputBeingEditedWhileThePreferencesShow) {
    Fixture fixture;
    fixture.preferences->showOutputsOptions();
    OutputsPrefsController* outputs = fixture.preferences->theOutputPrefController();
    ASSERT_TRUE(outputs);
    // Adding a profile also makes it the one being edited, so the name set next goes to the new
    // profile.
    outputs->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    outputs->setOutputButtonName(QStringLiteral("Uploads"));
    // Builds a fresh OutputManager on the shared group folder at each call, so the names come from
    // what was stored and not from the pane's unsaved edits.
    const auto storedNames = [&] {
        OutputManager::Options options;
        options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
        options.pluginsFolder = OutputManager::pluginInstallPath();
        OutputManager stored(options);
        QStringList names;
        for (const ProfileButtonModel& button : stored.allButtons())
            names.append(button.buttonName);
        return names;
    };
    // The rename is still only in the pane; the explicit save below is what makes the name appear
    // in storage.
    EXPECT_FALSE(storedNames().contains(QStringLiteral("Uploads")));
    fixture.preferences->saveCurrentSharingProfile();
    EXPECT_TRUE(storedNames().contains(QStringLiteral("Uploads")));

    // With the window closed there is nothing being edited.
    outputs->setOutputButtonName(QStringLiteral("Later"));
    fixture.preferencesWindow()->close();
    ASSERT_FALSE(fixture.preferencesWindow());
    EXPECT_TRUE(storedNames().contains(QStringLiteral("Later"))); // closing saved it
    // No expectation follows: the call just has to return normally when no preferences window
    // exists.
    fixture.preferences->saveCurrentSharingProfile();
}

TEST(PreferencesMenus, TheSharingPreferencesOfAProfileShowThatOutput) {
    Fixture fixture;
    fixture.preferences->showOutputsOptions();
    OutputsPrefsController* outputs = fixture.preferences->theOutputPrefController();
    outputs->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    outputs->setOutputButtonName(QStringLiteral("Email"));
    // This second profile takes over the editing, so finding Email selected at the end shows that
    // showSharingOptions chose it, and not that it was left selected.
    outputs->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    // The guid is taken by position, which relies on Email being second in the list; the name
    // check at the end would expose another order.
    const QString email = OutputManager::sharedOutputManager().allButtons().at(1).profileGuid;
    fixture.preferencesWindow()->close();
    // Opened anew: the pane sets its list up after the current event, and the profile asked
    // for is still the one selected afterwards.
    fixture.preferences->showSharingOptions(email);
    QCoreApplication::processEvents();
    // A second pass lets work queued during the first one run before the name is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(outputs->outputButtonName(), QStringLiteral("Email"));
}
