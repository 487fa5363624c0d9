// The tray item's forms, menu rules, icons and drops, without a tray host.
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Desktop/Alert.h"
#include "VistrelCapHelper/CapturePresetPopover.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/HelperCaptureActions.h"
#include "VistrelCapHelper/StatusItem.h"
#include "VistrelCapHelper/tests/FakeCaptureActions.h"
#include "VistrelCapHelper/tests/ListedDeviceSource.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

ListedDeviceSource listedDevices(bool microphone, bool camera, bool monitor) {
    QList<CaptureDevice> microphones, cameras;
    if (microphone)
        microphones << CaptureDevice{QStringLiteral("mic"), QStringLiteral("Microphone")};
    if (camera)
        cameras << CaptureDevice{QStringLiteral("cam"), QStringLiteral("Camera")};
    return ListedDeviceSource(microphones, cameras, monitor);
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

class StatusItemTest : public ::testing::Test {
protected:
    // Removing the keys, instead of writing values, puts every test of this fixture on the
    // preferences' defaults, whatever an earlier test has set.
    void SetUp() override {
        VistrelSharedUserDefaults::initializeSharedPrefs();
        for (const char* name :
             {keySharedPref_ShowCaptureMenu, keySharedPref_MuteAudio,
              keySharedPref_SystemAudioEnabled, keySharedPref_AlwaysUseBlackIcon})
            shared().removeObjectForKey(key(name));
    }
    // The controllers receive a pointer to the devices and a reference to the actions; as fixture
    // members both outlive the controller a test builds in its body.
    ListedDeviceSource devices = listedDevices(true, true, true);
    FakeCaptureActions actions;
};

} // namespace

TEST_F(StatusItemTest, TheRecordingMenuShowsOnlyTheDevicesThereAre) {
    struct Case {
        bool microphone, camera, monitor, systemAudioInUse;
        bool micShown, webcamShown, systemAudioShown;
    };
    // The first three columns are the devices present, the fourth says whether system audio is in
    // use elsewhere, and the last three are the items expected. The last row differs from the
    // first in the fourth column alone, and loses the system audio item alone.
    const Case cases[] = {
        {true, true, true, false, true, true, true},
        {false, false, false, false, false, false, false},
        {true, false, false, false, true, false, false},
        {false, true, false, false, false, true, false},
        // Taken by another program: hidden for this recording only.
        {true, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.microphone << c.camera << c.monitor << c.systemAudioInUse);
        ListedDeviceSource listed = listedDevices(c.microphone, c.camera, c.monitor);
        StatusItemController item(actions, &listed);
        // Set before the recording form is shown, since the mark applies to the recording about to
        // begin.
        item.setSystemAudioInUse(c.systemAudioInUse);
        item.showVideoMenuItems(true);
        EXPECT_TRUE(item.isRecordingForm());
        // On a QAction this is the visibility flag, so the menu need not be open.
        EXPECT_EQ(item.micAudioMenuItem()->isVisible(), c.micShown);
        EXPECT_EQ(item.webcamMenuItem()->isVisible(), c.webcamShown);
        EXPECT_EQ(item.systemAudioMenuItem()->isVisible(), c.systemAudioShown);
        if (c.systemAudioInUse) {
            // The next recording shows it again.
            item.showVideoMenuItems(false);
            // setSystemAudioInUse is not called again in between: leaving the recording form must
            // itself drop the mark.
            item.showVideoMenuItems(true);
            EXPECT_TRUE(item.systemAudioMenuItem()->isVisible());
        }
    }
}

TEST_F(StatusItemTest, TheItemsFollowTheRecordingAndThePreferences) {
    // The controller starts with the fake actions idle; each later step changes a state or
    // triggers an item, and then refreshes the menu.
    StatusItemController item(actions, &devices);
    item.showVideoMenuItems(true);
    // No recording yet: nothing to stop, pause or cancel; the recorder toggle always works.
    EXPECT_FALSE(item.stopItem()->isEnabled());
    EXPECT_FALSE(item.pauseResumeItem()->isEnabled());
    EXPECT_FALSE(item.cancelItem()->isEnabled());
    EXPECT_TRUE(item.showRecorderMenuItem()->isEnabled());

    actions.state = HelperCaptureActions::RecordingState::Recording;
    item.updateRecordingMenu();
    EXPECT_TRUE(item.stopItem()->isEnabled());
    EXPECT_TRUE(item.cancelItem()->isEnabled());
    // The label may carry a key combination after a tab, so only the part before the tab is
    // compared: "Pause Recording\tAlt+Shift+P" would give "Pause Recording".
    EXPECT_EQ(item.pauseResumeItem()->text().section('\t', 0, 0), "Pause Recording");
    // No state is set by hand here; triggering the item has to reach the actions, and the refresh
    // then reads the paused state from them.
    item.pauseResumeItem()->trigger();
    item.updateRecordingMenu();
    EXPECT_EQ(item.pauseResumeItem()->text().section('\t', 0, 0), "Resume Recording");

    EXPECT_EQ(item.showRecorderMenuItem()->text(), "Hide Recorder");
    // The same round trip as for pausing: the trigger changes the recorder through the actions,
    // and the label follows at the next refresh.
    item.showRecorderMenuItem()->trigger();
    item.updateRecordingMenu();
    EXPECT_EQ(item.showRecorderMenuItem()->text(), "Show Recorder");

    // The microphone's check mark is "not muted"; choosing it flips the shared preference.
    EXPECT_TRUE(item.micAudioMenuItem()->isChecked());
    item.micAudioMenuItem()->trigger();
    // The preference is written by the trigger itself, before any refresh. The check mark is its
    // inverse, so muted true leaves the item unchecked.
    EXPECT_TRUE(shared().boolForKey(key(keySharedPref_MuteAudio)));
    item.updateRecordingMenu();
    EXPECT_FALSE(item.micAudioMenuItem()->isChecked());
    // Unlike the microphone's, this mark follows its preference directly; SetUp removed the key,
    // so it starts unchecked.
    EXPECT_FALSE(item.systemAudioMenuItem()->isChecked());
    item.systemAudioMenuItem()->trigger();
    EXPECT_TRUE(shared().boolForKey(key(keySharedPref_SystemAudioEnabled)));
    item.webcamMenuItem()->trigger();
    item.updateRecordingMenu();
    EXPECT_TRUE(item.webcamMenuItem()->isChecked());
}

TEST_F(StatusItemTest, TheStopAndPauseItemsShowTheirCaptureModesCombinations) {
    // Does nothing when a hotkey fires, because this test looks at the labels and not at the
    // actions.
    struct Target : HotkeyTarget {
        void performHotkeyAction(CaptureModes::Mode) override {}
    };
    HotkeyManager& manager = HotkeyManager::sharedHotkeyManager();
    // The manager holds its target weakly.
    const auto target = std::make_shared<Target>();
    manager.setHotkeyTarget(target);
    manager.setHotkeyActionModes({CaptureModes::Video, CaptureModes::StartPauseRecording});
    // Video: Command+Shift+2 (Command is Ctrl here); Start/Pause: Option+Shift+P.
    ASSERT_TRUE(manager.registerHotkey({19, 256 | 512}, 2));
    // The modifiers are bits joined together: 2048 | 512 is 2560 here and 256 | 512 is 768 above.
    // The last argument is the capture mode, by which the combination is unregistered at the end.
    ASSERT_TRUE(manager.registerHotkey({35, 2048 | 512}, 1000));
    StatusItemController item(actions, &devices);
    item.showVideoMenuItems(true);
    // QMenu draws the text after a tab in its shortcut column, so the combination can be seen
    // without the action owning a shortcut.
    EXPECT_EQ(item.stopItem()->text(), "Stop Recording\tShift+Ctrl+2");
    EXPECT_EQ(item.pauseResumeItem()->text(), "Pause Recording\tAlt+Shift+P");
    // Shown, never live: the global combinations do the work.
    EXPECT_TRUE(item.stopItem()->shortcut().isEmpty());
    actions.state = HelperCaptureActions::RecordingState::Recording;
    item.updateRecordingMenu();
    item.pauseResumeItem()->trigger();
    item.updateRecordingMenu();
    // The combination stays in place when the label changes from Pause to Resume.
    EXPECT_EQ(item.pauseResumeItem()->text(), "Resume Recording\tAlt+Shift+P");
    // The manager outlives this test, so a combination left registered would show up in the labels
    // of later controllers.
    manager.unregisterHotkeyForCaptureMode(2);
    manager.unregisterHotkeyForCaptureMode(1000);
}

TEST_F(StatusItemTest, AVideoCaptureWithTheStatusMenuOffAddsTheItemForItsLengthOnly) {
    // Written before the controller exists, so that launching already finds the menu switched off.
    shared().setBool(false, key(keySharedPref_ShowCaptureMenu));
    StatusItemController item(actions, &devices);
    item.applicationDidFinishLaunching();
    EXPECT_FALSE(item.hasStatusItem());
    // The start of a capture does not bring the item by itself; the start of a video recording
    // below does.
    item.captureStartedForCaptureType(1);
    EXPECT_FALSE(item.hasStatusItem());

    item.videoRecordingStarted();
    EXPECT_TRUE(item.hasStatusItem());
    EXPECT_TRUE(item.isRecordingForm());
    // The end of a recording is reported in three steps: stopped, finished, cleaned up. The item
    // has to be gone after the last of them.
    item.videoRecordingStopped();
    item.videoCaptureFinished();
    item.captureCleanedUp();
    EXPECT_FALSE(item.hasStatusItem());
    EXPECT_FALSE(item.isRecordingForm());

    // Switched on in the editor: the item comes; off again: it goes.
    shared().setBool(true, key(keySharedPref_ShowCaptureMenu));
    // Nothing is called on the controller between the write and this check: it must notice the
    // changed preference by itself.
    EXPECT_TRUE(item.hasStatusItem());
    shared().setBool(false, key(keySharedPref_ShowCaptureMenu));
    EXPECT_FALSE(item.hasStatusItem());
}

TEST_F(StatusItemTest, TheIconsAreOneColourBesideTheRecordingDotAndTheProgressFillsFromTheBottom) {
    // Collects the colours of fully opaque pixels. Smoothed edges are partly transparent and are
    // left out, as they could add shades to an icon drawn in a single colour.
    auto colours = [](const QImage& image) {
        QSet<QRgb> set;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255)
                    set.insert(c.rgb());
            }
        return set;
    };
    const QImage idle =
        StatusItemController::iconImage(StatusItemController::Icon::Idle, Qt::black);
    EXPECT_EQ(idle.size(), QSize(22, 22));
    EXPECT_EQ(colours(idle), QSet<QRgb>{QColor(Qt::black).rgb()});
    const QImage recording =
        StatusItemController::iconImage(StatusItemController::Icon::Recording, Qt::black);
    // Checks that the dot's red is among the colours, not that it is the only one, since the rest
    // of the icon keeps its own.
    EXPECT_TRUE(colours(recording).contains(QColor(230, 40, 40).rgb()));

    StatusItemController item(actions, &devices);
    shared().setBool(true, key(keySharedPref_AlwaysUseBlackIcon));
    item.setStatusBarRecordingIcon();
    EXPECT_EQ(item.currentIconImage(), idle) << "the black idle image stands for recording";
    // Must be off again before the progress checks, which expect icons in the palette's text
    // colour instead of black.
    shared().setBool(false, key(keySharedPref_AlwaysUseBlackIcon));

    // Half of 22 rows is 11, so the images meet in the middle. Rows 2 and 19 lie well away from
    // that border, and a rounding difference of one row does not matter.
    item.showProgress(0.5);
    const QImage progress = item.currentIconImage();
    // Read from the palette in force, so the comparison holds under a light or a dark theme.
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    const QImage capturing =
        StatusItemController::iconImage(StatusItemController::Icon::Capturing, text);
    const QImage idleNow = StatusItemController::iconImage(StatusItemController::Icon::Idle, text);
    ASSERT_EQ(progress.size(), QSize(22, 22));
    // Row 2 (top half) is the idle image, row 19 (bottom half) the capturing image.
    for (int x = 0; x < 22; ++x) {
        EXPECT_EQ(progress.pixel(x, 2), idleNow.pixel(x, 2)) << x;
        EXPECT_EQ(progress.pixel(x, 19), capturing.pixel(x, 19)) << x;
    }
    item.endProgress();
    // Ending the progress gives the plain idle image, although the recording icon was set earlier
    // in this test.
    EXPECT_EQ(item.currentIconImage(), idleNow);
}

TEST(StatusItemDrops, ImagesAndMoviesOpenInTheEditorAddressesCaptureAPageAndTheRestIsDeclined) {
    using Kind = StatusItemController::DropKind;
    // For a local file the extension decides, in either case of letters: photo.JPG opens, while a
    // name without an extension is declined. For http and https the scheme decides first, so a.png
    // on a web server is a page to capture and not an image to open.
    const struct {
        const char* url;
        Kind kind;
    } cases[] = {
        {"file:///home/a/shot.png", Kind::OpenInEditor},
        {"file:///home/a/photo.JPG", Kind::OpenInEditor},
        {"file:///home/a/clip.mp4", Kind::OpenInEditor},
        {"file:///home/a/paper.pdf", Kind::Declined},
        {"file:///home/a/notes", Kind::Declined},
        {"file:///home/a/page.html", Kind::Declined},
        {"https://example.com/page", Kind::WebPage},
        {"http://example.com/a.png", Kind::WebPage},
        {"", Kind::Declined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusItemController::dropKindForURL(QUrl(QString::fromLatin1(c.url))), c.kind)
            << c.url;

    ExecutorCaptureActions actions;
    // Built without a device source, which drops do not need.
    StatusItemController item(actions);
    QStringList opened;
    QList<QUrl> pages;
    // The editor's handler gets a plain local path, the page handler the whole URL.
    item.setOpenInEditorHandler([&](const QString& path) { opened << path; });
    item.setWebPageHandler([&](const QUrl& url) { pages << url; });
    // A declined file still returns true, but reaches neither handler; the lists below hold one
    // entry each after three drops.
    EXPECT_TRUE(item.performDrop(QUrl("file:///home/a/paper.pdf")));
    EXPECT_TRUE(item.performDrop(QUrl("file:///home/a/shot.png")));
    EXPECT_TRUE(item.performDrop(QUrl("https://example.com/page")));
    EXPECT_EQ(opened, QStringList{"/home/a/shot.png"});
    EXPECT_EQ(pages, QList<QUrl>{QUrl("https://example.com/page")});
}

TEST(CapturePresetPopover, ItSitsNextToTheItemOnTheScreenOrAtThePointer) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(200, 150);
    const QPoint pointer(700, 500);
    // The popover is centred under the anchor: QRect(900, 0, 22, 22) has its centre at x = 910,
    // and 910 - 200 / 2 = 810. At the bottom right, 1907 - 100 = 1807 would run past the edge, so
    // x becomes 1920 - 200 = 1720; there is no room below, so y is 1057 - 150 = 907. At the left
    // edge 10 - 100 is negative and becomes 0. An empty anchor gives the screen's centre (959,
    // 539) less half the size, (859, 464), with the pointer at (700, 500) playing no part.
    const struct {
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {QRect(900, 0, 22, 22), QPoint(810, 22)}, // a tray at the top: below
        {QRect(1897, 1057, 22, 22),
         QPoint(1720, 907)},                     // at the bottom right: above, kept on screen
        {QRect(0, 500, 22, 22), QPoint(0, 522)}, // at the left edge
        {QRect(), QPoint(859, 464)},             // no geometry: centred on the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapturePresetPopover::placement(size, c.anchor, pointer, screen), c.expected)
            << c.anchor.x() << "," << c.anchor.y();
}

TEST(CapturePresetPopover, ItListsTheSavedPresetsAndStartsTheChosenOneThroughTheExecutor) {
    CaptureProfiles::registerAll();
    // This is the process-wide store, so both presets saved below are deleted again at the end.
    auto& store = CaptureProfileArchiver::sharedArchiver();
    auto webPage = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    webPage->profileName = QStringLiteral("Web Page Preset");
    webPage->setSelectionTask(SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Webpage));
    auto delayed = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    delayed->profileName = QStringLiteral("Delayed Copy");
    delayed->captureDelay = 3;
    delayed->copyToClipboard = true;
    delayed->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
    store.archiveCaptureProfile(webPage);
    store.archiveCaptureProfile(delayed);
    QStringList expected;
    // The expected titles are read from the store after both presets are saved, so the built-in
    // ones are included without being spelled out. A preset without a name counts as an empty
    // title.
    for (const CaptureProfileRef& preset : store.captureProfiles())
        expected << preset->profileName.value_or(QString());

    ExecutorCaptureActions actions;
    int webPages = 0;
    actions.setWebPageHandler([&] { ++webPages; });
    CapturePresetPopover popover(actions);
    // Fills the rows from the store; it comes after the presets are saved so that they are in the
    // list.
    popover.reloadPresets();
    CaptureProfilesManagementViewController* list =
        popover.panel()->profileManagementViewController();
    // A row's capture button starts its preset.
    const auto button = [&](const QString& title) -> QAbstractButton* {
        for (CaptureProfileTableCellView* row : list->rows())
            if (row->profileLabel()->text() == title)
                return row->captureButton();
        return nullptr;
    };
    QStringList listed;
    for (CaptureProfileTableCellView* row : list->rows())
        listed << row->profileLabel()->text();
    EXPECT_EQ(listed, expected) << "the store's presets in its order";
    EXPECT_TRUE(listed.contains("Grab Text")) << "with the built-in ones";

    popover.showRelativeTo(QRect(), QPoint(100, 100));
    ASSERT_TRUE(popover.isVisible());
    ASSERT_NE(button("Web Page Preset"), nullptr);
    button("Web Page Preset")->click();
    // Starting a preset closes the popover, which is why it is shown again before the second
    // click.
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(webPages, 1);

    // Any other preset starts with its own settings in the executor (ended before its delay).
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    // The web page preset went to its handler alone and left the executor idle. The check also
    // guards the next step, whose result would mean nothing if a capture were already running.
    ASSERT_FALSE(executor.inCapture());
    popover.showRelativeTo(QRect(), QPoint(100, 100));
    ASSERT_NE(button("Delayed Copy"), nullptr);
    button("Delayed Copy")->click();
    // Still 1: a full screen preset must not go through the web page handler.
    EXPECT_EQ(webPages, 1);
    EXPECT_TRUE(executor.inCapture());
    ASSERT_TRUE(executor.currentProfile());
    EXPECT_EQ(CaptureProfileExecutor::selectionTypeOf(*executor.currentProfile()),
              SelectionTypeTask::Fullscreen);
    // The delay of 3 seconds also keeps the capture waiting while these checks run, so the
    // executor still holds the profile and no picture has been taken.
    EXPECT_EQ(executor.currentProfile()->captureDelay, 3.0);
    EXPECT_TRUE(executor.currentProfile()->copyToClipboard);
    // Ends the waiting capture, so the shared executor is not left busy for later tests.
    executor.cleanUp();
    store.deleteCaptureProfile(*delayed);
    store.deleteCaptureProfile(*webPage);
    // The store may still be writing after the deletions; waiting here lets them reach the disk
    // before the test ends.
    store.waitForPendingWrites();
}
