// The Video tab and its webcam and microphone panes over devices, permissions and a live
// picture of the test's own.
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Devices/CameraDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceChoiceStore.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeVideoViewController.h"
#include "VistrelCapHelper/CaptureUI/tests/CaptureModeTestAccess.h"
#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serves device lists from plain fields, so a test plays plugging and unplugging by editing
// `microphones` or `cameras` and then calling changed(). An edit alone notifies nobody: code under
// test sees it when it next asks for the list.
class FakeDevices : public DeviceSource {
public:
    QList<CaptureDevice> devices(MediaType type) const override {
        return type == MediaType::Audio ? microphones : cameras;
    }
    // The first entry counts as the default, so with the lists from SetUp() the default microphone
    // is mic-1 and the default camera cam-1. An emptied list gives nullopt, which is how the tests
    // play a machine without such a device.
    std::optional<CaptureDevice> defaultDevice(MediaType type) const override {
        const QList<CaptureDevice>& list = type == MediaType::Audio ? microphones : cameras;
        return list.isEmpty() ? std::nullopt : std::optional(list.first());
    }
    Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) override {
        // The slot is shared between this list and the returned token. Releasing an observer
        // empties the function inside the slot and leaves the slot where it is, so `handlers` does
        // not shift and changed() passes over the empty entry.
        auto slot = std::make_shared<std::function<void()>>(std::move(handler));
        handlers.push_back(slot);
        return Platform::ObserverToken([slot] { *slot = nullptr; });
    }
    std::unique_ptr<AudioMeter> openAudioMeter(const QString&) override { return nullptr; }
    bool hasMonitorSource() const override { return monitor; }
    void changed() {
        // The loop runs over a copy because a handler may register a further observer, and that
        // push_back could move the vector's storage under the iteration. The copy still shares the
        // slots, so an observer released by an earlier handler of the same round is found empty
        // and skipped.
        for (const auto& handler : std::vector(handlers))
            if (*handler)
                (*handler)();
    }

    QList<CaptureDevice> microphones;
    QList<CaptureDevice> cameras;
    bool monitor = true;
    std::vector<std::shared_ptr<std::function<void()>>> handlers;
};

// A live picture that records what it is told; a camera whose id is in `broken` cannot open.
class FakeCameraSession : public WebcamFrameSource {
public:
    QList<CaptureDevice> videoDevices() const override { return {}; }
    // A failed open also drops the earlier selection. After a failure, `selected` can hold the
    // former id again only if the caller selected it anew. A nullopt id is accepted and leaves
    // nothing selected.
    bool selectDevice(const std::optional<QString>& id) override {
        if (id && broken.contains(*id)) {
            selected.reset();
            return false;
        }
        selected = id;
        return true;
    }
    bool prepareOutput() override { return true; }
    QWidget* makePreview(QWidget* parent) override { return new QWidget(parent); }
    void startRunning() override { running = true; }
    void stopRunning() override { running = false; }
    bool isRunning() const override { return running; }
    void setFrameHandler(FrameHandler) override {}
    // This session reports no plugging of its own, so device changes reach the panes through
    // FakeDevices alone.
    Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }

    std::optional<QString> selected;
    QStringList broken;
    bool running = false;
};

// Swaps the process-wide pieces the tab relies on (device source, choice store, archiver, preview
// source, alert answers, help launcher) for ones owned by the fixture, and hands them back in
// TearDown(). The shared user defaults are not swapped, so what a test writes there outlasts it.
class VideoTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        CaptureProfiles::registerAll();
        ASSERT_TRUE(m_dir.isValid());
        m_defaults = std::make_unique<Platform::UserDefaults>(m_dir.filePath("own.plist"));
        m_choices = std::make_unique<Platform::UserDefaults>(m_dir.filePath("choices.plist"));
        // install() hands back the store that was in place. It has to be kept, since TearDown()
        // reinstalls it. The tests read `m_choices` directly to see which device id was stored.
        m_previousStore =
            DeviceChoiceStore::install(std::make_shared<DeviceChoiceStore>(*m_choices));
        m_archiver = std::make_unique<CaptureProfileArchiver>(
            m_dir.filePath(CaptureProfileArchiver::kSavedFileName),
            m_dir.filePath(CaptureProfileArchiver::kCurrentFileName), *m_defaults);
        CaptureModeTestAccess::setArchiver(m_archiver.get());
        m_devices = std::make_shared<FakeDevices>();
        m_devices->microphones = {{"mic-1", "Built-in Microphone"}, {"mic-2", "USB Microphone"}};
        m_devices->cameras = {{"cam-1", "Camera"}, {"cam-2", "Camera"}};
        m_previousDevices = DeviceSource::install(m_devices);
        // The provider hands out the address of a fixture member, so it must be withdrawn before
        // the fixture is destroyed. TearDown() does that with an empty provider.
        CaptureProfileWebcamContentViewController::setPreviewSourceProvider(
            [this] { return &m_session; });
        // The script reads `m_answer` when an alert comes up, not now, so a test can change the
        // answer between two alerts.
        Platform::Alert::setTestScript([this](const Platform::Alert&) { return m_answer; });
        Platform::Alert::clearRecordedAlerts();
        HelpLauncher::setShared(HelpLauncher([] { return true; },
                                             [this](const QUrl& url) {
                                                 m_opened << url;
                                                 return true;
                                             },
                                             QString()));
        // These two flags live in the shared defaults, where an earlier test may have left them
        // on. `muteAudio` is the inverse of the profile's `micAudioRecording`, so false here means
        // a tab outside editing starts with the microphone on.
        shared().setBool(false, "muteAudio");
        shared().setBool(false, "systemAudioEnabled");
    }
    // Runs before the members are destroyed, which matters because the alert script, the preview
    // provider, the help launcher and the archiver pointer all lead into this fixture.
    void TearDown() override {
        CaptureDevicePermissions::setStates({}, {});
        Platform::Alert::setTestScript({});
        HelpLauncher::setShared(HelpLauncher());
        CaptureProfileWebcamContentViewController::setPreviewSourceProvider({});
        DeviceSource::install(m_previousDevices);
        DeviceChoiceStore::install(m_previousStore);
        CaptureModeTestAccess::setArchiver(nullptr);
    }
    static Platform::UserDefaults& shared() {
        return VistrelSharedUserDefaults::standardUserDefaults();
    }

    // The tab as the host opens it.
    std::unique_ptr<CaptureModeVideoViewController> videoTab(const CaptureProfileRef& profile,
                                                             bool editing) {
        // The factory returns a plain pointer, which ends up in the unique_ptr returned below, so
        // the caller owns the tab. The second callback counts the changes the tab reports.
        auto* tab = dynamic_cast<CaptureModeVideoViewController*>(
            CaptureModeViewController::controllerWithProfile(
                profile, [](double, double) {}, [this] { ++m_changes; }));
        EXPECT_NE(tab, nullptr);
        // Editing is set before the refresh calls because what they show depends on it: outside
        // editing the audio flags come from the shared defaults, while an edited preset keeps its
        // own.
        tab->setEditingEnabled(editing);
        tab->updatePopUpButtons();
        tab->updateProfileBindings();
        tab->removeExtraNoneItems();
        tab->reloadItemsInView();
        return std::unique_ptr<CaptureModeVideoViewController>(tab);
    }
    // A missing controller or button gives an empty list instead of a null dereference, so a
    // comparison with expected titles fails with a readable message.
    static QStringList titles(StackablePopUpButtonController* popUp) {
        return popUp && popUp->initialPopUpButton() ? popUp->initialPopUpButton()->itemTitles()
                                                    : QStringList();
    }
    // What a person's choice of the pop-up's item `index` does.
    static void choose(StackablePopUpButtonController* popUp, int index) {
        // `index` must name an existing item, since the action is used unchecked. Selecting sets
        // the shown item, and trigger() then emits the QAction's signal as a click on the menu
        // entry would.
        QAction* item = popUp->initialPopUpButton()->itemAtIndex(index);
        popUp->initialPopUpButton()->selectItem(item);
        item->trigger();
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed after the
    // defaults and the archiver that work on files in it. The archiver likewise goes before the
    // defaults it was given.
    QTemporaryDir m_dir;
    std::unique_ptr<Platform::UserDefaults> m_defaults;
    std::unique_ptr<Platform::UserDefaults> m_choices;
    std::shared_ptr<DeviceChoiceStore> m_previousStore;
    std::unique_ptr<CaptureProfileArchiver> m_archiver;
    std::shared_ptr<FakeDevices> m_devices;
    std::shared_ptr<DeviceSource> m_previousDevices;
    FakeCameraSession m_session;
    // Left as constructed, it acts as a press of the first button: the permission alerts then open
    // the help. A test sets `response` to get another button.
    Platform::Alert::Answer m_answer;
    QList<QUrl> m_opened;
    int m_changes = 0;
};

TEST_F(VideoTabTest,
       OutsideEditingTheAudioFlagsFollowTheSharedChoicesBothWaysAndWhileEditingNeither) {
    // Outside editing: read at every opening, written at every change.
    shared().setBool(true, "muteAudio");
    shared().setBool(true, "systemAudioEnabled");
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    // The preset starts with its microphone on while the shared defaults say muted, so the false
    // expected after opening can come only from the shared flag.
    profile->micAudioRecording = true;
    auto tab = videoTab(profile, false);
    EXPECT_FALSE(profile->micAudioRecording);
    EXPECT_EQ(tab->microphoneOnOffButtonLabel()->text(), "Off");
    EXPECT_TRUE(tab->systemAudioRecordingSwitch()->isOn());
    EXPECT_TRUE(profile->systemAudioRecording);
    tab->systemAudioRecordingSwitch()->click();
    EXPECT_FALSE(shared().boolForKey("systemAudioEnabled"));
    EXPECT_FALSE(profile->systemAudioRecording);
    // Exactly one change after one click also shows that opening the tab reports none.
    EXPECT_EQ(m_changes, 1);
    tab->microphoneButtonClicked();
    ASSERT_TRUE(tab->microphonePopover());
    tab->microphoneContentViewController()->deviceSwitch()->click();
    EXPECT_TRUE(profile->micAudioRecording);
    EXPECT_FALSE(shared().boolForKey("muteAudio"));
    EXPECT_EQ(tab->microphoneOnOffButtonLabel()->text(), "On");
    tab->microphonePopover()->close();

    // Without a monitor source the switch shows off outside editing.
    m_devices->monitor = false;
    // The shared flag is on here, so the switch can show off only because the monitor source is
    // missing.
    shared().setBool(true, "systemAudioEnabled");
    tab->reloadItemsInView();
    EXPECT_FALSE(tab->systemAudioRecordingSwitch()->isOn());

    // Editing a saved preset: its own flags stay, the shared ones are not written.
    m_devices->monitor = true;
    // Both shared flags are set against the preset's own. Had the editor read them at opening, the
    // microphone flag and the system audio switch would both come up off.
    shared().setBool(true, "muteAudio");
    shared().setBool(false, "systemAudioEnabled");
    auto saved = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    saved->micAudioRecording = true;
    saved->systemAudioRecording = true;
    auto editor = videoTab(saved, true);
    EXPECT_TRUE(saved->micAudioRecording);
    EXPECT_TRUE(editor->systemAudioRecordingSwitch()->isOn());
    editor->systemAudioRecordingSwitch()->click();
    editor->microphoneButtonClicked();
    editor->microphoneContentViewController()->deviceSwitch()->click();
    EXPECT_FALSE(saved->micAudioRecording);
    EXPECT_TRUE(shared().boolForKey("muteAudio"));
    EXPECT_FALSE(shared().boolForKey("systemAudioEnabled"));
    editor->microphonePopover()->close();
}

TEST_F(VideoTabTest, ADeniedDeviceShowsItsHelpAlertAndAnUndecidedOneIsAskedForWithoutAPopover) {
    using State = CaptureDevicePermissions::State;
    using Device = CaptureDevicePermissions::Device;
    struct Case {
        Device device;
        State state;
        // A null message marks an undecided case, where a request is expected in place of an
        // alert.
        const char* message;
        const char* subtext;
    };
    const Case cases[] = {
        {Device::Webcam, State::Denied, "Vistrel does not have access to the camera",
         "To record a webcam, you must allow Vistrel to access the camera in the System "
         "Preferences."},
        {Device::Microphone, State::Denied, "Vistrel does not have access to the microphone",
         "To record microphone audio, you must allow Vistrel to access the microphone in the "
         "System Preferences."},
        {Device::Webcam, State::Undecided, nullptr, nullptr},
        {Device::Microphone, State::Undecided, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "undecided");
        QList<Device> requested;
        // Builds the answer for one device: the case's state if it is the case's device, Granted
        // otherwise. For the first row the webcam answers Denied and the microphone Granted, so a
        // reaction can be traced to one device. The closures copy the case and do not depend on
        // the loop variable.
        const auto state = [c](Device device) {
            return [c, device] { return c.device == device ? c.state : State::Granted; };
        };
        // The microphone's state comes first and the webcam's second. The third argument collects
        // the devices the tab asks permission for.
        CaptureDevicePermissions::setStates(state(Device::Microphone), state(Device::Webcam),
                                            [&](Device d) { requested << d; });
        Platform::Alert::clearRecordedAlerts();
        m_opened.clear();
        auto tab = videoTab(CaptureProfile::profileWithCaptureType(CaptureProfile::Video), false);
        if (c.device == Device::Webcam)
            tab->webcamButtonClicked();
        else
            tab->microphoneButtonClicked();
        EXPECT_EQ(tab->webcamPopover(), nullptr);
        EXPECT_EQ(tab->microphonePopover(), nullptr);
        const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
        if (c.state == State::Undecided) {
            EXPECT_EQ(requested, QList<Device>{c.device});
            EXPECT_TRUE(alerts.isEmpty());
            continue;
        }
        EXPECT_TRUE(requested.isEmpty());
        // Fatal on purpose: the lines below index the first alert, which must exist.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].messageText, c.message);
        EXPECT_EQ(alerts[0].informativeText, c.subtext);
        EXPECT_EQ(alerts[0].buttons, (QStringList{"Show Me How", "Cancel"}));
        // "Show Me How" opens the permissions help.
        ASSERT_EQ(m_opened.size(), 1);
        EXPECT_TRUE(m_opened[0].toString().contains("HELP_MOJAVE_PERMISSIONS"))
            << m_opened[0].toString().toStdString();
    }
    CaptureDevicePermissions::setStates({}, {});
    // "Cancel" is the second entry in the alert's button list, so this answer presses it. In the
    // loop above the untouched answer pressed "Show Me How".
    m_answer.response = Platform::Alert::kSecondButtonReturn;
    CaptureDevicePermissions::setStates([] { return State::Denied; }, {});
    m_opened.clear();
    auto tab = videoTab(CaptureProfile::profileWithCaptureType(CaptureProfile::Video), false);
    tab->microphoneButtonClicked();
    EXPECT_TRUE(m_opened.isEmpty()) << "Cancel opens no help";
}

TEST_F(VideoTabTest, SystemAudioWithoutAMonitorSourceSaysWhatItNeedsAndStaysOn) {
    m_devices->monitor = false;
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    auto tab = videoTab(profile, false);
    // The click below toggles, so the switch has to be off first for it to mean "turn on".
    ASSERT_FALSE(tab->systemAudioRecordingSwitch()->isOn());
    tab->systemAudioRecordingSwitch()->click();
    const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, CaptureModeVideoViewController::systemAudioMissingMessage());
    // The alert informs but does not undo the click: the switch, the preset and the shared flag
    // all end up on.
    EXPECT_TRUE(tab->systemAudioRecordingSwitch()->isOn());
    EXPECT_TRUE(profile->systemAudioRecording);
    EXPECT_TRUE(shared().boolForKey("systemAudioEnabled"));
    // Switching it off asks nothing.
    tab->systemAudioRecordingSwitch()->click();
    // The record is not cleared in between, so a count still at 1 means the second click raised no
    // alert.
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
}

TEST_F(VideoTabTest,
       TheWebcamPaneChoosesCamerasByIdRunsOnlyWhileShownAndItsCloseStoresTheCurrentPreset) {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    auto tab = videoTab(profile, false);
    // The button is as wide as its word plus 25, measured in the label's own font. The same sum is
    // checked with "On" after the switch is clicked, so the width has to be worked out again when
    // the text changes.
    EXPECT_EQ(tab->webcamOnOffButton()->width(),
              tab->onOffButtonLabel()->fontMetrics().horizontalAdvance("Off") + 25);
    tab->webcamButtonClicked();
    auto* pane = tab->webcamContentViewController();
    ASSERT_TRUE(pane && tab->webcamPopover());
    EXPECT_TRUE(m_session.running);
    EXPECT_NE(pane->preview(), nullptr);
    // No camera is stored in the fresh choices file, so the pane falls back to the default, the
    // first in the list.
    EXPECT_EQ(m_session.selected, std::optional<QString>("cam-1"));
    // Two cameras of one name: the second is chosen by its id.
    EXPECT_EQ(titles(pane->popUpController()), (QStringList{"Camera", "Camera"}));
    // Both entries read "Camera", so a lookup by title could not tell them apart. Index 1 has to
    // lead to cam-2.
    choose(pane->popUpController(), 1);
    EXPECT_EQ(m_session.selected, std::optional<QString>("cam-2"));
    EXPECT_EQ(m_choices->stringForKey(kCameraDevice), "cam-2");
    // A camera that cannot open keeps the one in use.
    m_session.broken = {"cam-1"};
    choose(pane->popUpController(), 0);
    // The fake clears its selection when cam-1 fails to open, so finding cam-2 here means the pane
    // selected it again after the failure.
    EXPECT_EQ(m_session.selected, std::optional<QString>("cam-2"));
    pane->deviceSwitch()->click();
    EXPECT_TRUE(profile->startWithWebcam);
    EXPECT_EQ(tab->onOffButtonLabel()->text(), "On");
    EXPECT_EQ(tab->webcamOnOffButton()->width(),
              tab->onOffButtonLabel()->fontMetrics().horizontalAdvance("On") + 25);
    // Counting restarts so that the 1 expected below belongs to the closing of the pop-over and
    // not to the switch click before it.
    m_changes = 0;
    tab->webcamPopover()->close();
    EXPECT_FALSE(m_session.running);
    EXPECT_TRUE(m_archiver->currentCaptureProfileForType(CaptureProfile::Video)->startWithWebcam);
    EXPECT_EQ(m_changes, 1);
    // The pane outlives its pop-over and opens again.
    ASSERT_EQ(tab->webcamContentViewController(), pane);
    tab->webcamButtonClicked();
    EXPECT_TRUE(m_session.running);
    tab->webcamPopover()->close();

    // Unplugging the last camera empties the pop-up without a "None" and leaves the switch.
    m_devices->cameras.clear();
    // The pop-over is already closed at this point, so the pane has to follow device changes while
    // hidden too.
    m_devices->changed();
    EXPECT_TRUE(titles(pane->popUpController()).isEmpty());
    EXPECT_TRUE(pane->deviceSwitch()->isOn());

    // A saved preset being edited is not stored as the current one when the pop-over closes.
    m_devices->cameras = {{"cam-1", "Camera"}};
    auto saved = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    // cam-1 is still listed in `broken`, so this pane opens on a camera that cannot open. Its
    // switch works all the same, because a camera is listed.
    auto editor = videoTab(saved, true);
    editor->webcamButtonClicked();
    editor->webcamContentViewController()->deviceSwitch()->click();
    editor->webcamPopover()->close();
    EXPECT_TRUE(saved->startWithWebcam);
    // The first tab's close stored `profile` as current. The identifier is compared because both
    // presets have their webcam flag on by now and the flag could not tell them apart.
    EXPECT_EQ(m_archiver->currentCaptureProfileForType(CaptureProfile::Video)->identifier,
              profile->identifier);
}

TEST_F(VideoTabTest, WithoutACameraThePaneOffersNoneAndItsSwitchSnapsBack) {
    m_devices->cameras.clear();
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    auto tab = videoTab(profile, false);
    tab->webcamButtonClicked();
    auto* pane = tab->webcamContentViewController();
    ASSERT_TRUE(pane);
    // A pane built without a camera shows "None", unlike one that loses its last camera while it
    // exists, whose pop-up is left empty.
    EXPECT_EQ(titles(pane->popUpController()), QStringList{"None"});
    EXPECT_EQ(pane->preview(), nullptr);
    pane->deviceSwitch()->click();
    // The click turns the switch on for a moment and the pane takes it back, so neither the
    // preset's flag nor the camera session is touched.
    EXPECT_FALSE(pane->deviceSwitch()->isOn());
    EXPECT_FALSE(profile->startWithWebcam);
    EXPECT_FALSE(m_session.running);
    tab->webcamPopover()->close();
}

TEST_F(VideoTabTest, TheMicrophonePaneKeepsOnePopUpReplacesAVanishedChoiceAndFollowsPlugging) {
    // Has to be stored before the pane is built: its constructor compares the stored id with the
    // connected microphones and replaces one that is not among them.
    m_choices->setObject(QStringLiteral("mic-gone"), AudioDeviceListController::kAudioDevice);
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
    CaptureProfileMicrophoneViewController pane(profile);
    // The stored microphone is gone: the default one is chosen and stored.
    EXPECT_EQ(m_choices->stringForKey(AudioDeviceListController::kAudioDevice), "mic-1");
    EXPECT_EQ(pane.selectedTitle(), "Built-in Microphone");
    // Refreshing twice shows that a rebuilt pop-up replaces the old one. A leftover would still be
    // found by name among the container's children and raise the count above 1.
    pane.updateUI();
    pane.updateUI();
    EXPECT_EQ(pane.popUpContainer()->findChildren<QWidget*>(QStringLiteral("devicePopUp")).size(),
              1);
    choose(pane.popUpController(), 1);
    EXPECT_EQ(m_choices->stringForKey(AudioDeviceListController::kAudioDevice), "mic-2");
    // Plugged in: listed, and the choice stays.
    m_devices->microphones << CaptureDevice{"mic-3", "Headset"};
    // The new microphone joins at the end of the list. The rebuilt pop-up must still show mic-2,
    // which was chosen before the event.
    m_devices->changed();
    EXPECT_EQ(titles(pane.popUpController()),
              (QStringList{"Built-in Microphone", "USB Microphone", "Headset"}));
    EXPECT_EQ(pane.selectedTitle(), "USB Microphone");
    // No microphone: "None", and the switch snaps back.
    m_devices->microphones.clear();
    // The flag is put off so that the click below tries to turn it on. No change event is sent
    // this time: updateUI() asks the device source again by itself.
    profile->micAudioRecording = false;
    pane.updateUI();
    EXPECT_EQ(titles(pane.popUpController()), QStringList{"None"});
    pane.deviceSwitch()->click();
    EXPECT_FALSE(pane.deviceSwitch()->isOn());
    EXPECT_FALSE(profile->micAudioRecording);
}

} // namespace
