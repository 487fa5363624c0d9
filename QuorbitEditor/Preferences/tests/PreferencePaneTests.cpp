// The five panes as a person uses them, over stores and folders of the test's own.
#include "Common/Sharing/tests/SharingTestSupport.h"
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KRVCloud/KRVAccountMenuController.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/Preferences/AdvancedPrefController.h"
#include "QuorbitEditor/Preferences/CapturePrefController.h"
#include "QuorbitEditor/Preferences/GeneralPrefController.h"
#include "QuorbitEditor/Preferences/IdentityPopoverViewController.h"
#include "QuorbitEditor/Preferences/KeyboardPrefPane.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Preferences/PermissionsWindowController.h"

#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using Platform::Display::KeyCombo;

namespace {

// Two booleans in the shared store carry the capture start choice, and the pane turns them into
// one mode: menu alone is 0, window alone is 1, both together is 2. Both off is not a mode of its
// own and reads as 2.
const QString kWindowKey = QStringLiteral("useCaptureUI");
const QString kMenuKey = QStringLiteral("useCaptureMenu");

// Alerts answered by the first button unless a test says otherwise; beeps counted.
class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A store of its own for every test: nothing carries over from one to the next.
        static int tests = 0;
        // The counter lives as long as the process, so the first test run gets test.preferences.1
        // and the next test.preferences.2. The name is kept in a member because a test that plays
        // the other program finds the store's file by it.
        group = QStringLiteral("test.preferences.%1").arg(++tests);
        shared = std::make_unique<VistrelSharedUserDefaults>(group);
        VistrelSharedUserDefaults::initializeSharedPrefs(*shared);
        own = std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        // The script reads `answer` when an alert comes up, not when it is set here, so a test
        // picks the button by changing answer.response just before the click that raises the
        // alert.
        Platform::Alert::setTestScript([this](const Platform::Alert&) { return answer; });
        // Recorded alerts are reached through static functions and not through the fixture, so the
        // list is emptied here. Tests that count alerts or read the first one rely on starting
        // from none.
        Platform::Alert::clearRecordedAlerts();
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
    }
    // Both handlers capture this fixture but are installed through static functions, so they would
    // otherwise still point at it after it is destroyed. Empty ones replace them while it still
    // exists.
    void TearDown() override {
        Platform::Alert::setTestScript({});
        ControlFormatterErrorHandler::setBeepHandler({});
    }

    // Members are destroyed in reverse order, so the stores go before the folder that holds the
    // editor's file. The panes belong to derived fixtures and go before these members, which keeps
    // the raw store pointers they were given valid for their whole life.
    TestSupport::TemporaryFolder folder;
    QString group;
    std::unique_ptr<VistrelSharedUserDefaults> shared;
    std::unique_ptr<Platform::UserDefaults> own;
    Platform::Alert::Answer answer;
    // Counts since the fixture was set up. A test that checks one step sets it to 0 first, so that
    // beeps from earlier steps don't count.
    int beeps = 0;
};

// ---------------------------------------------------------------------------------------------
// General

class GeneralPane : public PaneTest {
protected:
    // The base SetUp has to run first: the services borrow shared.get() and own.get(), which are
    // null until it has made the stores.
    void SetUp() override {
        PaneTest::SetUp();
        GeneralPrefController::Services services;
        services.shared = shared.get();
        services.own = own.get();
        services.setTheme = [this](qint64 index) { themes.append(index); };
        // The theme hook above just records its index, but this one goes to the real LoginItem, so
        // the keep-running test can look for an actual file on disk.
        services.setHelperLoginItem = [](bool enabled) {
            return LoginItem::setEnabled(VistrelProcesses::kCaptureHelper, enabled);
        };
        pane = std::make_unique<GeneralPrefController>(std::move(services));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // pane's controls knowing that it has a view.
        ASSERT_TRUE(pane->paneView());
    }
    // The row number equals the display mode, which lets tests compare the two directly. It gives
    // the first checked row, or -1 when none is checked, and -1 matches no mode.
    int checkedRow() const {
        for (int row = 0; row < 3; ++row)
            if (pane->captureModeButton(row)->isChecked())
                return row;
        return -1;
    }

    std::unique_ptr<GeneralPrefController> pane;
    QList<qint64> themes;
};

TEST_F(GeneralPane, TheCaptureStartChoiceNeverLeavesBothOff) {
    struct Case {
        bool window, menu;
        quint32 mode;
    };
    // The last entry is the repaired one: both keys off must read as mode 2, the same as both on.
    // The other three map one to one.
    const Case cases[] = {{false, true, 0}, {true, false, 1}, {true, true, 2}, {false, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("window %1 menu %2").arg(c.window).arg(c.menu).toStdString());
        // The order of the two writes matters. From the first case to the second, turning the
        // window on first passes through both on; turning the menu off first would pass through
        // both off, the very state that gets changed back.
        shared->setBool(c.window, kWindowKey);
        shared->setBool(c.menu, kMenuKey);
        EXPECT_EQ(pane->captureUIDisplayMode(), c.mode);
        // The matrix follows the keys, whoever changed them; both off comes back as both on.
        EXPECT_EQ(checkedRow(), int(c.mode));
        EXPECT_TRUE(shared->boolForKey(kWindowKey) || shared->boolForKey(kMenuKey));
    }
    // Choosing rows as a person does.
    const bool expected[3][2] = {{false, true}, {true, false}, {true, true}};
    // The loop above ends in mode 2, so the order 1, 0, 2 makes each click land on a row that
    // isn't checked yet. Starting with row 2 would click a radio button that is already on and
    // prove nothing.
    for (int row : {1, 0, 2}) {
        SCOPED_TRACE(row);
        QTest::mouseClick(pane->captureModeButton(row), Qt::LeftButton);
        EXPECT_EQ(shared->boolForKey(kWindowKey), expected[row][0]);
        EXPECT_EQ(shared->boolForKey(kMenuKey), expected[row][1]);
    }
    pane->setCaptureUIDisplayMode(0);
    // Mode 3 is outside 0 to 2 and must be ignored. The keys therefore still hold what mode 0
    // wrote on the line before: window off, menu on.
    pane->setCaptureUIDisplayMode(3);
    EXPECT_FALSE(shared->boolForKey(kWindowKey));
    EXPECT_TRUE(shared->boolForKey(kMenuKey));
}

TEST_F(GeneralPane, HoveringPreviewsARowAndShowingThePaneAgainShowsTheChosenOne) {
    pane->setCaptureUIDisplayMode(1);
    pane->paneWillShow();
    EXPECT_EQ(pane->previewIndex(), 1);
    // Hovering moves just the preview. The preview goes from 1 to 2 while the stored mode and the
    // checked button stay at 1, and the next paneWillShow() takes the preview back to the stored
    // mode.
    pane->mouseEnteredRow(2);
    EXPECT_EQ(pane->previewIndex(), 2);
    EXPECT_EQ(pane->captureUIDisplayMode(), 1u);
    EXPECT_TRUE(pane->captureModeButton(1)->isChecked());
    pane->paneWillShow();
    EXPECT_EQ(pane->previewIndex(), 1);
    EXPECT_FALSE(GeneralPrefController::captureUIPreferenceImageForIndex(0).isNull());
    // Index 3 is one past the last row and gives a null image instead of failing.
    EXPECT_TRUE(GeneralPrefController::captureUIPreferenceImageForIndex(3).isNull());
}

TEST_F(GeneralPane, ResetWarningsTouchesExactlyTheTenKeys) {
    for (const QString& key : GeneralPrefController::suppressionKeys())
        own->setBool(true, key);
    // Two keys that the reset must leave alone. One starts like a warning key, so a reset that
    // matched on the prefix would show up in `changed`; the other would show up if the whole store
    // were rewritten.
    own->setBool(true, QStringLiteral("suppressSomethingElse"));
    own->setInteger(3, QStringLiteral("lastUsedNewWidth"));
    const QVariantMap before = own->dictionaryRepresentation();
    ASSERT_EQ(GeneralPrefController::suppressionKeys().size(), 10);
    pane->paneView()->findChild<QPushButton*>(QStringLiteral("resetWarnings"))->click();
    const QVariantMap after = own->dictionaryRepresentation();
    QStringList changed;
    // The walk goes over the keys present afterwards. A key that was not there before yields an
    // invalid QVariant from before.value(), so an added key with a value counts as changed too.
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed.append(it.key());
    changed.sort();
    QStringList expected = GeneralPrefController::suppressionKeys();
    expected.sort();
    EXPECT_EQ(changed, expected);
    for (const QString& key : expected)
        EXPECT_FALSE(own->boolForKey(key)) << key.toStdString();
    // The walk above cannot notice a key that has vanished, since it visits what is left. Together
    // with the exact list of ten changed keys, equal sizes show that the reset writes false and
    // removes nothing.
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(GeneralPane, TheKeepRunningBoxWritesOrRemovesTheHelpersAutostartFileAtOnce) {
    const QString entry = LoginItem::path(VistrelProcesses::kCaptureHelper);
    // The file has to be absent at the start, or finding it after the click would not show that
    // the click wrote it.
    ASSERT_FALSE(QFile::exists(entry));
    pane->keepRunningCheckBox()->click();
    EXPECT_TRUE(shared->boolForKey(QStringLiteral("keepHelperAlwaysRunning")));
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(TestSupport::readFile(entry).contains("Exec="));
    // The click also leaves a mark in the editor's own store, apart from the shared setting, that
    // the choice was changed.
    EXPECT_TRUE(own->boolForKey(QStringLiteral("keepHelperRunningChanged")));
    pane->keepRunningCheckBox()->click();
    EXPECT_FALSE(QFile::exists(entry));
    // A change made elsewhere is followed the same way, and the box shows it.
    shared->setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(pane->keepRunningCheckBox()->isChecked());
    shared->setBool(false, QStringLiteral("keepHelperAlwaysRunning"));
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(GeneralPane, ThemeAndMessageChoicesAreStoredAndAnnounced) {
    pane->themePopup()->setCurrentIndex(1);
    // QComboBox sends activated() when a person picks an item, not when code calls
    // setCurrentIndex(). Both steps are needed to imitate a choice: the first moves the index, the
    // second tells the pane. The paste type test does the same.
    emit pane->themePopup()->activated(1);
    EXPECT_EQ(own->integerForKey(QStringLiteral("editorThemeMode402")), 1);
    EXPECT_EQ(themes, QList<qint64>{1});

    int announced = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("bannerNotificationsChanged"), nullptr,
        [&](const Platform::Notification&) { ++announced; });
    pane->messageOptionChanged(2);
    // The choice is read back from the store through PendingInAppMessages, so this checks the
    // stored value and not just the button. The notification must come exactly once per change.
    EXPECT_EQ(PendingInAppMessages::messageSetting(*own), 2);
    EXPECT_EQ(announced, 1);

    // A setting outside 0 to 2 selects no button.
    PendingInAppMessages::setMessageSetting(*own, 7);
    GeneralPrefController::Services services;
    services.shared = shared.get();
    services.own = own.get();
    // A second controller over the same stores, built after 7 was written, so its buttons start
    // from the bad value. The theme and login hooks stay unset because nothing is chosen in this
    // view.
    GeneralPrefController other(services);
    QWidget* view = other.paneView();
    int checked = 0;
    // The capture mode rows are radio buttons as well, and one of them is on whatever the message
    // setting is. They are left out by object name so that the count covers the others, and it
    // must be 0.
    for (QRadioButton* button : view->findChildren<QRadioButton*>())
        if (!button->objectName().startsWith(QLatin1String("captureMode")))
            checked += button->isChecked();
    EXPECT_EQ(checked, 0);
}

// ---------------------------------------------------------------------------------------------
// Advanced

class AdvancedPane : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        AdvancedPrefController::Services services;
        services.shared = shared.get();
        services.own = own.get();
        services.clock = &clock;
        // Moves are recorded and not carried out, so a test sees which folder the pane would have
        // used without any file changing place.
        services.moveAutosavedDocsTo = [this](const QString& folder) { moves.append(folder); };
        // The test's chooser notes the folder it was asked to start in and returns `chosen` at
        // once. It checks nothing itself, so a folder that must be refused still reaches the pane.
        services.chooseFolder = [this](const QString& start) {
            starts.append(start);
            return chosen;
        };
        pane = std::make_unique<AdvancedPrefController>(std::move(services));
        ASSERT_TRUE(pane->paneView());
    }

    // Declared before the pane, which holds its address, so the clock is destroyed after it. Time
    // stands still until a test advances it, which makes the pane's delays exact.
    Platform::ManualClock clock;
    std::unique_ptr<AdvancedPrefController> pane;
    QStringList moves, starts;
    QString chosen;
};

TEST_F(AdvancedPane, TheFolderChooserRefusesAFolderHoldingAFileNamedLikeTheAutosaveFolder) {
    const QString name = AutoSaveDirectoryHelper::autoSaveDirectoryFolderName();
    ASSERT_EQ(name, QStringLiteral("Autosaved Captures.localized"));
    QDir root(folder.path());
    // Three candidate folders: one holds a plain file with the autosave folder's name, one a real
    // folder of that name, and one nothing. Just the plain file is in the way; a folder already
    // there can be used.
    root.mkpath(QStringLiteral("withFile"));
    TestSupport::writeFile(root.filePath(QStringLiteral("withFile/") + name), "not a folder");
    root.mkpath(QStringLiteral("withFolder/") + name);
    root.mkpath(QStringLiteral("empty"));

    Platform::Error error;
    EXPECT_FALSE(AdvancedPrefController::panelValidateURL(root.filePath(QStringLiteral("withFile")),
                                                          &error));
    EXPECT_EQ(error.code, -48);
    EXPECT_EQ(error.message,
              QStringLiteral(
                  "A file named Autosaved Captures.localized already exists in this location."));
    EXPECT_TRUE(AdvancedPrefController::panelValidateURL(
        root.filePath(QStringLiteral("withFolder")), nullptr));
    EXPECT_TRUE(
        AdvancedPrefController::panelValidateURL(root.filePath(QStringLiteral("empty")), nullptr));
    // The current autosave folder itself can't be picked as the new place, while an ordinary
    // folder can.
    EXPECT_FALSE(
        AdvancedPrefController::panelShouldEnableURL(AutoSaveDirectoryHelper::autoSaveDirectory()));
    EXPECT_TRUE(
        AdvancedPrefController::panelShouldEnableURL(root.filePath(QStringLiteral("empty"))));

    // The whole road: the question, the chooser a tenth of a second later, the move.
    struct Case {
        int answer;
        const char* folder;
        bool moves;
    };
    // Each entry has one thing that decides it. The first names a usable folder, so the Cancel
    // answer alone must stop the move. The second gets past the question but has the blocking
    // file, which the pane must refuse after the chooser returns. The last has nothing against it
    // and moves.
    const Case cases[] = {{Platform::Alert::kSecondButtonReturn, "empty", false},
                          {Platform::Alert::kFirstButtonReturn, "withFile", false},
                          {Platform::Alert::kFirstButtonReturn, "", false},
                          {Platform::Alert::kFirstButtonReturn, "withFolder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        moves.clear();
        answer.response = c.answer;
        chosen = *c.folder ? root.filePath(QString::fromLatin1(c.folder)) : QString();
        pane->chooseAutosaveLocation();
        // At 99 ms nothing may have moved, and the single millisecond after it completes the 100
        // ms wait. `moves` is then compared as a whole list, so a second move for the same choice
        // would fail too.
        clock.advance(std::chrono::milliseconds(99));
        EXPECT_TRUE(moves.isEmpty());
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(moves, c.moves ? QStringList{chosen} : QStringList{});
    }
    const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Are you sure you want to change this path?"));
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Change Path", "Cancel"}));
    // The chooser opens in the folder that contains the autosave folder, not inside it. value(0)
    // gives an empty string when no chooser was opened, so the comparison fails cleanly instead of
    // reading past the list.
    EXPECT_EQ(starts.value(0),
              QFileInfo(AutoSaveDirectoryHelper::autoSaveDirectory()).absolutePath());
}

TEST_F(AdvancedPane, TheMobileSharingNameIsNeutralAndABlankNameDisablesTheButton) {
    const QString name = VistrelSharedUserDefaults::sharedRegisteredDefaults()
                             .value(QStringLiteral("krvConnectFriendlyName"))
                             .toString();
    EXPECT_EQ(name, QStringLiteral("Vistrel 2019"));
    // The default name is announced to other devices, so it must not carry the user's login name.
    EXPECT_FALSE(name.contains(qEnvironmentVariable("USER", QStringLiteral("root"))));
    EXPECT_EQ(pane->tollmereFriendlyNameField()->text(), name);
    EXPECT_TRUE(pane->tollmereOnOffButton()->isEnabled());
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {{"", false}, {"   ", false}, {" a b ", true}, {"Office Mac", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pane->tollmereFriendlyNameField()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(pane->tollmereOnOffButton()->isEnabled(), c.enabled);
    }
    // setText() updates the button as if typing but does not send editingFinished(), so the test
    // sends it. What gets stored is the text of the last case.
    emit pane->tollmereFriendlyNameField()->editingFinished();
    EXPECT_EQ(shared->stringForKey(QStringLiteral("krvConnectFriendlyName")),
              QStringLiteral("Office Mac"));
}

TEST_F(AdvancedPane, PortsOutsideTheRangeAreClampedWithABeep) {
    NumberField* port = pane->tollmerePortEditField();
    EXPECT_EQ(port->text(), QStringLiteral("8298"));
    const struct {
        const char* typed;
        qint64 stored;
        int beeps;
    } cases[] = {{"99999", 65535, 1}, {"80", 1024, 1}, {"9000", 9000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        beeps = 0;
        port->setText(QString::fromLatin1(c.typed));
        port->commitEditing();
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(shared->integerForKey(QStringLiteral("krvConnectPort")), c.stored);
    }
}

TEST_F(AdvancedPane, SwitchingMobileSharingLocksThePortUntilTheDisplayFollows) {
    EXPECT_EQ(pane->tollmereOnOffButton()->text(), QStringLiteral("Turn On Sharing"));
    EXPECT_EQ(pane->statusImageName(), QStringLiteral("orbGray"));
    EXPECT_TRUE(pane->canEditTollmerePort());
    // The setting is written at once but the display lags behind it. Until the clock moves on, the
    // pane shows the busy text and the yellow light and keeps the port locked, so it can't be
    // edited halfway through the switch.
    pane->tollmereOnOffButton()->click();
    EXPECT_TRUE(shared->boolForKey(QStringLiteral("krvConnect")));
    EXPECT_EQ(pane->tollmereStatusText()->text(), QStringLiteral("Busy..."));
    EXPECT_FALSE(pane->canEditTollmerePort());
    EXPECT_FALSE(pane->tollmerePortEditField()->isEnabled());
    EXPECT_EQ(pane->statusImageName(), QStringLiteral("orbYellow"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(pane->tollmereOnOffButton()->text(), QStringLiteral("Turn Off Sharing"));
    EXPECT_EQ(pane->tollmereStateText()->text(), QStringLiteral("Mobile Sharing: On"));
    EXPECT_EQ(pane->tollmerePortEditField()->toolTip(),
              QStringLiteral("Turn Off Sharing to change this option."));
    // The port is still locked, now for another reason: the wait is over but sharing is on, and
    // the tooltip tells the person to turn it off first.
    EXPECT_FALSE(pane->tollmerePortEditField()->isEnabled());
    const struct {
        quint32 state;
        // State 9 is not one of the known ones and gets the same yellow light as 3, so an
        // unexpected number looks busy and not on or off.
        const char* image;
    } lights[] = {
        {0, "orbGray"}, {1, "orbGreen"}, {2, "orbRed"}, {3, "orbYellow"}, {9, "orbYellow"}};
    for (const auto& light : lights) {
        shared->setInteger(light.state, QStringLiteral("VistrelConnectState"));
        EXPECT_EQ(pane->statusImageName(), QString::fromLatin1(light.image)) << light.state;
    }
}

TEST_F(AdvancedPane, ThePasteTypesListSixTypesWithPNGFirstAndTheStoredOneChosen) {
    QComboBox* popup = pane->pasteDragFileTypePopup();
    ASSERT_EQ(popup->count(), 6);
    EXPECT_EQ(popup->itemData(0).toString(), QStringLiteral("public.png"));
    EXPECT_EQ(popup->currentIndex(), 0);
    popup->setCurrentIndex(1);
    emit popup->activated(1);
    // What is stored is the item's data, a type identifier such as public.png, and not the text
    // the popup displays.
    EXPECT_EQ(own->stringForKey(QStringLiteral("pasteDragFileType")),
              popup->itemData(1).toString());
}

// ---------------------------------------------------------------------------------------------
// Capture

class FakeDesktopPermission : public PermissionItem {
public:
    // The status and the log belong to the test and are borrowed, because the item itself is
    // handed over to the pane or window. The test can thus set the state and read the calls after
    // giving the item away, as long as both outlive it.
    explicit FakeDesktopPermission(int* status, QStringList* calls)
        : m_status(status), m_calls(calls) {}
    QString identifier() const override { return QStringLiteral("screenshotFolders"); }
    QString title() const override { return QStringLiteral("Screenshot Folders"); }
    QString purpose() const override { return {}; }
    QString iconName() const override { return {}; }
    int status() const override { return *m_status; }
    bool canAct() const override { return *m_status != Granted; }
    void askForPermission(std::function<void()> done) override {
        m_calls->append(QStringLiteral("ask"));
        *m_status = Granted;
        // The status is changed before done() runs, so a callback that reads it again already sees
        // Granted. It runs inside the call, so tests need not wait.
        done();
    }
    void fixDeniedPermission(std::function<void()> done) override {
        // Logged under another word than askForPermission(), which lets a test tell which of the
        // two roads the code took.
        m_calls->append(QStringLiteral("fix"));
        *m_status = Granted;
        done();
    }
    void resetToInitialState() override {}

private:
    int* m_status;
    QStringList* m_calls;
};

// The Capture pane with its outside world under the test's control: folder access through
// `status`, the audio component through `installed`, and time through the manual clock. Prompts,
// fixes and counted events end up in the lists.
class CapturePane : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        CapturePrefController::Services services;
        services.shared = shared.get();
        services.clock = &clock;
        // A new list with a new item is built on each call, but every item points at the same
        // `status`. A permission granted through one list is therefore still granted when the pane
        // asks for the next.
        services.permissions = [this] {
            std::vector<std::unique_ptr<PermissionItem>> list;
            list.push_back(std::make_unique<FakeDesktopPermission>(&status, &calls));
            return list;
        };
        services.systemAudioInstalled = [this] { return installed; };
        // Prompting is just logged and leaves `installed` alone, so the test decides when, or
        // whether, the component appears.
        services.promptInstallOrUninstall = [this](bool install) {
            calls.append(install ? "install" : "uninstall");
        };
        services.countEvent = [this](const QString& event) { events.append(event); };
        pane = std::make_unique<CapturePrefController>(std::move(services));
        ASSERT_TRUE(pane->paneView());
    }

    Platform::ManualClock clock;
    std::unique_ptr<CapturePrefController> pane;
    int status = PermissionItem::Denied;
    bool installed = false;
    QStringList calls, events;
};

TEST_F(CapturePane, ScreenshotImportWithoutFolderAccessIsSwitchedBackAndTheFixTurnsItOn) {
    // The second button is Cancel. The box must go back to off, the setting must stay off, and no
    // event may be counted, since nothing was enabled in the end.
    answer.response = Platform::Alert::kSecondButtonReturn;
    pane->grabCaptureCheckBox()->click();
    EXPECT_FALSE(shared->boolForKey(QStringLiteral("GrabCaptureEnabled")));
    EXPECT_FALSE(pane->grabCaptureCheckBox()->isChecked());
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    const Platform::Alert alert = Platform::Alert::recordedAlerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Requires Screenshot Folder Access"));
    EXPECT_EQ(alert.buttons, (QStringList{"Fix Permission", "Cancel"}));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("\"Fix Capture Permissions\"")));
    EXPECT_TRUE(events.isEmpty());

    answer.response = Platform::Alert::kFirstButtonReturn;
    pane->grabCaptureCheckBox()->click();
    // The status starts as Denied, so the road is fixDeniedPermission() and not
    // askForPermission(). The fix grants access at once, and the same click then ends with the
    // setting on and one event counted.
    EXPECT_EQ(calls, QStringList{"fix"});
    EXPECT_TRUE(shared->boolForKey(QStringLiteral("GrabCaptureEnabled")));
    EXPECT_EQ(events, QStringList{"Enabled Grab Capture"});
    pane->grabCaptureCheckBox()->click();
    EXPECT_EQ(events, (QStringList{"Enabled Grab Capture", "Disabled Grab Capture"}));
}

// The originals' box is the shared setting both ways: a click writes it, a change made
// elsewhere (the other program) shows in the box.
TEST_F(CapturePane, KeepingTheOriginalScreenshotIsTheSharedSettingBothWays) {
    QCheckBox* keep = pane->keepOriginalCheckBox();
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->text(), QStringLiteral("Keep the original file after importing it"));
    EXPECT_FALSE(keep->isChecked());
    keep->click();
    EXPECT_TRUE(shared->boolForKey(QStringLiteral("KeepOriginalSystemCapture")));
    shared->setBool(false, QStringLiteral("KeepOriginalSystemCapture"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !keep->isChecked(); }));
    // Folder access is still denied in this test, yet no alert appears: this box does not depend
    // on the permission the import box needs.
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
}

TEST_F(CapturePane, TheComponentButtonIsWatchedUntilItsStateChangesOrSixtySecondsPass) {
    QPushButton* button = pane->installUninstallComponentButton();
    EXPECT_EQ(button->text(), QStringLiteral("Install Component"));
    button->click();
    EXPECT_EQ(calls, QStringList{"install"});
    EXPECT_TRUE(pane->isWatchingComponent());
    clock.advance(std::chrono::seconds(2));
    // Changing the flag tells the pane nothing. The button keeps its old text until the next look,
    // a second later, so the clock has to advance once more before the checks.
    installed = true;
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(button->text(), QStringLiteral("Uninstall Component"));
    EXPECT_FALSE(pane->isWatchingComponent());

    // Nothing changes: the watch gives up at the 61st look.
    button->click();
    EXPECT_EQ(calls.last(), QStringLiteral("uninstall"));
    clock.advance(std::chrono::seconds(59));
    EXPECT_TRUE(pane->isWatchingComponent());
    // `installed` stays true here, so the time limit alone can end the watch: it still runs 59
    // seconds after the press and stops with the sixtieth.
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(pane->isWatchingComponent());
}

// Without a component installer (the shipped editor: the sound server's monitor records the
// output) the row says whether system audio can be recorded, and offers no button.
TEST_F(PaneTest, WithoutAnInstallerTheSystemAudioRowSaysWhatIsTrueAndOffersNoButton) {
    for (const bool monitor : {true, false}) {
        SCOPED_TRACE(monitor);
        Platform::ManualClock clock;
        CapturePrefController::Services services;
        services.shared = shared.get();
        services.clock = &clock;
        services.permissions = [] { return std::vector<std::unique_ptr<PermissionItem>>(); };
        // promptInstallOrUninstall is left unset, and that is what takes the button away. This
        // hook then decides just the wording of the label.
        services.systemAudioInstalled = [monitor] { return monitor; };
        CapturePrefController pane(std::move(services));
        ASSERT_TRUE(pane.paneView());
        EXPECT_EQ(pane.installUninstallComponentButton(), nullptr);
        // The accessor could return null while a button still sat in the view, so the view is
        // searched by object name as well.
        EXPECT_EQ(
            pane.paneView()->findChild<QPushButton*>(QStringLiteral("installUninstallComponent")),
            nullptr);
        ASSERT_TRUE(pane.systemAudioStateLabel());
        EXPECT_EQ(
            pane.systemAudioStateLabel()->text(),
            monitor
                ? QStringLiteral("Recorded from the sound server's monitor of the output.")
                : QStringLiteral("Not available: the sound server has no monitor of the output."));
        EXPECT_FALSE(pane.isWatchingComponent());
    }
}

// The permissions window: an item's own state words where it has them, and a button only on
// the rows where it does something; a press asks, and the row follows.
class FakeDevicePermission : public PermissionItem {
public:
    QString identifier() const override { return QStringLiteral("microphone"); }
    QString title() const override { return QStringLiteral("Microphone"); }
    QString purpose() const override { return {}; }
    QString iconName() const override { return {}; }
    int status() const override { return Denied; }
    // The item's own words win over its status: this one is Denied, yet its row reads \"None
    // connected\".
    QString stateText() const override { return QStringLiteral("None connected"); }
    // Denied alone would suggest a button that fixes it. Since the item can't act, its row must
    // offer none.
    bool canAct() const override { return false; }
    void askForPermission(std::function<void()> done) override { done(); }
    void fixDeniedPermission(std::function<void()> done) override { done(); }
    void resetToInitialState() override {}
};

TEST_F(PaneTest, ThePermissionsWindowShowsEachStateAndAButtonOnlyWhereItActs) {
    int status = PermissionItem::NotRequested;
    QStringList calls;
    PermissionsWindowController::Permissions items;
    items.push_back(std::make_unique<FakeDevicePermission>());
    items.push_back(std::make_unique<FakeDesktopPermission>(&status, &calls));
    PermissionsWindowController window(QStringLiteral("Title"), QStringLiteral("Sub"),
                                       std::move(items), {});
    window.show();
    EXPECT_EQ(window.statusTextAt(0), QStringLiteral("None connected"));
    EXPECT_FALSE(window.offersButtonAt(0));
    EXPECT_EQ(window.statusTextAt(1), QStringLiteral("Not requested"));
    ASSERT_TRUE(window.offersButtonAt(1));
    QList<QPushButton*> grants;
    // A row may keep a button that is merely hidden, so hidden ones are skipped and the count
    // covers what a person could press: the second row's button alone.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Grant") && !button->isHidden())
            grants << button;
    ASSERT_EQ(grants.size(), 1);
    grants.first()->click();
    // From NotRequested the press asks, where the Capture pane's Denied item was fixed. The row
    // then reads the new status through the pointer, and the button disappears because canAct()
    // turns false at Granted.
    EXPECT_EQ(calls, QStringList{"ask"});
    EXPECT_EQ(window.statusTextAt(1), QStringLiteral("Granted"));
    EXPECT_FALSE(window.offersButtonAt(1)) << "a granted item has nothing left to ask";
}

// ---------------------------------------------------------------------------------------------
// Keyboard

class KeyboardPaneView : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        // The manager works on the shared store and the pane on the manager, so they are made in
        // this order. As members they are destroyed the other way round, the pane first.
        manager = std::make_unique<HotkeyManager>(*shared);
        pane = std::make_unique<KeyboardPrefPane>(*manager, shared.get());
        ASSERT_TRUE(pane->paneView());
    }
    // Fields in the order 5, 11, 0, 1, 4, 2, 1000, 10.
    ShortcutRecorder* field(quint32 mode) const {
        // The pane knows its fields by position, the tests by capture mode; kModes is the bridge.
        // Mode 0, for example, is found at position 2. A mode that isn't in the table gives null.
        for (int i = 0; i < 8; ++i)
            if (KeyboardPrefController::kModes[i] == mode)
                return pane->field(i);
        return nullptr;
    }

    std::unique_ptr<HotkeyManager> manager;
    std::unique_ptr<KeyboardPrefPane> pane;
};

TEST_F(KeyboardPaneView, ARecordedCombinationStoresEveryModifierBitByKeyPosition) {
    ShortcutRecorder* image = field(0);
    EXPECT_EQ(image->displayedText(), QStringLiteral("Super+Shift+S"));
    // Ctrl is Command, Alt is Option, Super is Control.
    QTest::keyClick(image, Qt::Key_D,
                    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    // Ctrl is 256, Shift 512, Alt 2048 and Super 4096, so this combination is stored as key code 2
    // with flags 6912. The four bits are independent, and losing one would change both the number
    // and the text below.
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{2, 256 | 512 | 2048 | 4096}));
    EXPECT_EQ(image->displayedText(), QStringLiteral("Super+Alt+Shift+Ctrl+D"));

    // Shifted symbols and the keypad land on their own keys.
    QTest::keyClick(image, Qt::Key_Exclam, Qt::ShiftModifier | Qt::MetaModifier);
    // The exclamation mark is stored as key 18 with Shift kept as its own bit, not as a key of its
    // own. The keypad's 5 likewise gets code 87, so it stays apart from the 5 in the digit row.
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{18, 512 | 4096}));
    QTest::keyClick(image, Qt::Key_5, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{87, 256}));

    // A key alone is no global combination: a beep, nothing stored.
    beeps = 0;
    QTest::keyClick(image, Qt::Key_Q);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{87, 256}));
    // Escape leaves the field as it was; Backspace clears it and the mode.
    QTest::keyClick(image, Qt::Key_Escape);
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{87, 256}));
    QTest::keyClick(image, Qt::Key_Backspace);
    // Cleared is a stored value and not a return to the default: the mode keeps KeyCombo::clear()
    // and the field stays empty.
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), KeyCombo::clear());
    EXPECT_TRUE(image->displayedText().isEmpty());

    // Another mode's combination is refused with the conflict alert and the field goes back.
    QTest::keyClick(field(10), Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
    // Super+Shift+V belongs to mode 2 by default, so mode 10 may not take it and keeps its own R.
    // The count of one also shows that none of the earlier steps raised an alert.
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(field(10)->displayedText(), QStringLiteral("Super+Shift+R"));
}

TEST_F(KeyboardPaneView, RestoreDefaultsEndsWithoutAConflict) {
    // The order matters: mode 0 has to leave Super+Shift+S before mode 5 can take it, or the
    // second key press would raise the conflict alert. Mode 5 now holds mode 0's default and mode
    // 2 has none, so restoring mode 0 while mode 5 still held S would be a conflict.
    QTest::keyClick(field(0), Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(field(5), Qt::Key_S, Qt::MetaModifier | Qt::ShiftModifier);
    QTest::keyClick(field(2), Qt::Key_Delete);
    ASSERT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    pane->paneView()->findChild<QPushButton*>(QStringLiteral("restoreShortcuts"))->click();
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    // The key codes stand in the order of kModes, so 8 belongs to mode 5, 31 to mode 11 and 1 to
    // mode 0. The flags are the same for each: 4096 for Super plus 512 for Shift makes 4608.
    const qint64 codes[] = {8, 31, 1, 46, 14, 9, 49, 15};
    for (int i = 0; i < 8; ++i) {
        const quint32 mode = KeyboardPrefController::kModes[i];
        SCOPED_TRACE(mode);
        EXPECT_EQ(manager->storedKeyComboForCaptureMode(mode), (KeyCombo{codes[i], 4608}));
        EXPECT_TRUE(pane->field(i)->displayedText().startsWith(QStringLiteral("Super+Shift+")));
    }
}

TEST_F(KeyboardPaneView, AChangeMadeInTheOtherProgramShowsWithinASecond) {
    const QString path = VistrelSharedUserDefaults::filePathForGroup(group);
    Platform::UserDefaults other(path, Platform::UserDefaults::Sharing::AppGroup);
    // The pane's store writes out what it still holds before the second store on the same file
    // makes its change.
    ASSERT_TRUE(shared->synchronize());
    QElapsedTimer elapsed;
    elapsed.start();
    // One shortcut is spread over two keys. Flags 4096 + 2048 with code 3 read as Super+Alt+F, and
    // the field shows that once both values have arrived.
    other.setInteger(4096 | 2048, QStringLiteral("menuHotkeyFlag"));
    other.setInteger(3, QStringLiteral("menuHotkeyCode"));
    ASSERT_TRUE(other.synchronize());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return field(4)->displayedText() == QStringLiteral("Super+Alt+F"); },
        std::chrono::milliseconds(1000)))
        << field(4)->displayedText().toStdString();
    // The timer started before the two writes and the synchronize, so this limit covers the whole
    // way from the other program's change to the field, which is stricter than the wait's own
    // second.
    EXPECT_LT(elapsed.elapsed(), 1000);
}

// ---------------------------------------------------------------------------------------------
// Outputs

class OutputsPane : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        manager = std::make_unique<OutputManager>(folders.options());
        pane = std::make_unique<OutputsPrefsController>(*manager, own.get());
        ASSERT_TRUE(pane->paneView());
        // The pane is taken through being shown, and the queued events are run, so the tests start
        // from a settled pane and not from one with work still pending.
        pane->paneDidShow();
        QCoreApplication::processEvents();
    }
    // Takes the manager as an argument so that the same reading serves the live manager and a
    // second one opened on the same folders, which is how the tests imitate a restart.
    QStringList names(const OutputManager& outputs) const {
        QStringList list;
        for (const ProfileButtonModel& button : outputs.allButtons())
            list.append(button.buttonName);
        return list;
    }
    // Uses the model's own mimeData(), so the drag carries exactly what a real one would. The
    // caller owns the result.
    QMimeData* dragOfRow(int row) const {
        return pane->model()->mimeData({pane->model()->index(row)});
    }

    // Made first and destroyed last, since the manager keeps its files in these folders.
    SharingFixtureFolders folders;
    std::unique_ptr<OutputManager> manager;
    std::unique_ptr<OutputsPrefsController> pane;
};

TEST_F(OutputsPane, AddRemoveRenameAndReorderPersistAcrossARestart) {
    for (const char* plugin :
         {"com.korvane.shareplugin.FileSystem", "com.korvane.shareplugin.Email",
          "com.korvane.shareplugin.Plendor", "com.korvane.shareplugin.Dropbox"}) {
        pane->addNewOutputProfile(QString::fromLatin1(plugin));
        // A new output comes first, selected, named after its plug-in.
        EXPECT_EQ(pane->selectedRow(), 0);
    }
    // Each new output goes on top, so the list is the reverse of the order of adding: File was
    // added first and stands last.
    EXPECT_EQ(names(*manager), (QStringList{"Failing Test", "Slow Test", "Mail Test", "File"}));
    EXPECT_EQ(pane->nameField()->text(), QStringLiteral("Failing Test"));

    pane->selectRow(2);
    pane->nameField()->setText(QStringLiteral("Team mail"));
    // Changing the text from code does not end the editing, so the signal is sent by hand to make
    // the pane take the new name.
    emit pane->nameField()->editingFinished();
    // A cleared name is the plug-in's again.
    pane->selectRow(1);
    pane->setOutputButtonName(QString());
    EXPECT_EQ(pane->outputButtonName(), QStringLiteral("Slow Test"));
    // The last output dragged to the top.
    std::unique_ptr<QMimeData> drag(dragOfRow(3));
    ASSERT_TRUE(pane->model()->canDropMimeData(drag.get(), Qt::MoveAction, 0, 0, {}));
    // Row 0 with no parent means above the first row. File moves from row 3 to the top, giving
    // File, Failing Test, Slow Test, Team mail, and the selection follows it.
    pane->model()->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {});
    EXPECT_EQ(pane->selectedRow(), 0);
    // After the move, row 2 is Slow Test, and that is the one removed. File, Failing Test and Team
    // mail remain.
    pane->selectRow(2);
    pane->removeOutput();
    // Closing has to come before the second manager is opened, which knows just what has been
    // stored in the folders.
    pane->preferencesBeingClosed();

    OutputManager restarted(folders.options());
    EXPECT_EQ(names(restarted), (QStringList{"File", "Failing Test", "Team mail"}));
    EXPECT_EQ(names(restarted), names(*manager));
}

TEST_F(OutputsPane, DropsAcceptOnlyRowsOfThisListBetweenRows) {
    pane->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    pane->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.Email"));
    OutputListModel* model = pane->model();
    QMimeData foreign;
    foreign.setData(QStringLiteral("public.data"), "0");
    QMimeData forged;
    // The right type with a made-up first line. That line ties a drag to the list it came from, so
    // a payload that doesn't carry this list's own line must be refused even though its row
    // number, 0, exists.
    forged.setData(QString::fromLatin1(OutputListModel::kRowMimeType), "1:1\n0");
    QMimeData outside;
    // This local name hides the fixture's store of the same name for the rest of the test.
    std::unique_ptr<QMimeData> own(dragOfRow(0));
    // Keeps the genuine first line of a real drag and replaces just the row with 7. The list has
    // two rows, so the row check alone can refuse it.
    outside.setData(
        QString::fromLatin1(OutputListModel::kRowMimeType),
        own->data(QString::fromLatin1(OutputListModel::kRowMimeType)).split('\n').first() + "\n7");
    for (const QMimeData* data :
         {static_cast<const QMimeData*>(&foreign), static_cast<const QMimeData*>(&forged),
          static_cast<const QMimeData*>(&outside)}) {
        EXPECT_FALSE(model->canDropMimeData(data, Qt::MoveAction, 0, 0, {}));
        // The drop is tried as well as the question before it, because dropMimeData() can be
        // called without canDropMimeData() and must make the same refusal itself.
        EXPECT_FALSE(model->dropMimeData(const_cast<QMimeData*>(data), Qt::MoveAction, 0, 0, {}));
    }
    // Onto a row, or at a negative row: refused too.
    EXPECT_FALSE(model->canDropMimeData(own.get(), Qt::MoveAction, -1, 0, {}));
    EXPECT_FALSE(model->canDropMimeData(own.get(), Qt::MoveAction, -1, 0, model->index(1)));
    // Row 2 equals the number of rows and means the place after the last one, so it is a valid
    // target.
    EXPECT_TRUE(model->canDropMimeData(own.get(), Qt::MoveAction, 2, 0, {}));
    EXPECT_EQ(names(*manager), (QStringList{"Mail Test", "File"}));
}

TEST_F(OutputsPane, TheVideoPlatformHasOneOutputWithoutSettingsAndRestrictedPluginsAreNotOffered) {
    const QString drovel = QString::fromLatin1(OutputManager::kDrovelPluginIdentifier);
    pane->addNewOutputProfile(drovel);
    // The second request for the same plug-in adds nothing, so the count stays at 1. That output
    // has no settings view, which must not be mistaken for nothing being selected.
    pane->addNewOutputProfile(drovel);
    EXPECT_EQ(manager->allButtons().size(), 1);
    EXPECT_EQ(pane->currentSettingsView(), nullptr);
    EXPECT_TRUE(pane->anOutputIsSelected());
    pane->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    EXPECT_NE(pane->currentSettingsView(), nullptr);
    // The File plug-in's own view edits where it writes.
    auto* folderField =
        pane->currentSettingsView()->findChild<QLineEdit*>(QStringLiteral("folder"));
    ASSERT_TRUE(folderField);
    // No editing signal is sent this time. The text stays in the view until the selection moves
    // on, and the check after the switch shows that leaving the output is what stores it.
    folderField->setText(QStringLiteral("/srv/shots"));

    // An identifier no output has leaves the selection.
    pane->switchToProfile(QStringLiteral("no-such-profile"));
    EXPECT_EQ(pane->outputButtonName(), QStringLiteral("File"));
    // New outputs go on top, so File is at 0 and the video output at 1. The identifier is noted
    // now because File's settings are looked up after the pane has moved away from it.
    const QString file = manager->allButtons().at(0).profileGuid;
    pane->switchToProfile(manager->allButtons().at(1).profileGuid);
    EXPECT_EQ(pane->outputButtonName(), QStringLiteral("Drovel Test"));
    // Leaving the File output stored what its view showed.
    EXPECT_EQ(
        manager->profileManager().profileForGuid(file)->settings.value(QStringLiteral("folder")),
        QStringLiteral("/srv/shots"));

    // Set long after the pane was built, so newOutputMenu() has to read the restriction when the
    // menu is made. Mail Test and Drovel Test drop out of the titles; File stays although an
    // output of that kind exists.
    own->setObject(QStringList{QStringLiteral("com.korvane.shareplugin.Email"), drovel},
                   QStringLiteral("RestrictedOutputs"));
    std::unique_ptr<QMenu> menu(pane->newOutputMenu());
    QStringList titles;
    for (QAction* action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{"Failing Test", "File", "Handlerless Test", "Slow Test"}));
}

TEST_F(OutputsPane, AnOutputsShortcutIsStoredWithItsOutput) {
    pane->addNewOutputProfile(QStringLiteral("com.korvane.shareplugin.FileSystem"));
    QTest::keyClick(pane->hotkeyRecorder(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(manager->allButtons().first().hotkeyCombo.has_value());
    // P is key code 35, and Ctrl 256 with Shift 512 gives 768. These are the same codes the
    // Keyboard pane stores.
    EXPECT_EQ(*manager->allButtons().first().hotkeyCombo, (KeyCombo{35, 256 | 512}));
    pane->saveCurrentProfile();
    OutputManager restarted(folders.options());
    EXPECT_EQ(restarted.allButtons().first().hotkeyCombo, (KeyCombo{35, 256 | 512}));
    QTest::keyClick(pane->hotkeyRecorder(), Qt::Key_Backspace);
    // An optional equals a value just when it holds one, so this also shows that Backspace stores
    // a cleared combination and does not empty the optional.
    EXPECT_EQ(manager->allButtons().first().hotkeyCombo, KeyCombo::clear());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The account pop-over

namespace {

// Writes the closing into the same log as the redirect and the sign-out, which makes their order
// checkable. `log` starts as null and has to be set before the pop-over can call closePopOver().
struct Closer : IdentityPopoverViewControllerDelegate {
    void closePopOver() override { log->append(QStringLiteral("close")); }
    QStringList* log = nullptr;
};

} // namespace

TEST(AccountPopover, MyAccountAsksForTheLinkFirstAndSignOutNeedsAnAccount) {
    QStringList log;
    // An account of hosts nothing here reaches: signing out needs no network.
    auto environment = KRVEnvironment::customEnvironment(
        {{QStringLiteral("accountURL"), QStringLiteral("https://account.invalid")},
         {QStringLiteral("storageURL"), QStringLiteral("https://storage.invalid")},
         {QStringLiteral("libraryURL"), QStringLiteral("https://library.invalid")}});
    auto account = KRVAccountMenuController::controllerWithAccount(
        KRVAccount::accountWithConfiguration(environment), nullptr, {}, nullptr);
    account->setSignedOutHandler([&] { log.append(QStringLiteral("sign out")); });
    Closer closer;
    closer.log = &log;
    const auto redirect = [&](const QString& target) {
        log.append(QStringLiteral("redirect ") + target);
    };

    IdentityPopoverViewController popover(account, redirect);
    popover.myAccountButton()->click();
    EXPECT_EQ(log, QStringList{"redirect krvidmyaccount"}); // no delegate: stays open
    popover.delegate = &closer;
    log.clear();
    popover.myAccountButton()->click();
    popover.signOutButton()->click();
    // The action comes before the closing in both pairs: the link is asked for, then the pop-over
    // closes; the account is signed out, then it closes.
    EXPECT_EQ(log, (QStringList{"redirect krvidmyaccount", "close", "sign out", "close"}));

    IdentityPopoverViewController withoutAccount(nullptr, redirect);
    withoutAccount.delegate = &closer;
    log.clear();
    withoutAccount.signOutButton()->click();
    // With no account the sign-out button does nothing at all: the delegate is set, yet not even a
    // close is logged.
    EXPECT_TRUE(log.isEmpty());
}
