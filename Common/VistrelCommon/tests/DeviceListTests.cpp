/*
 * Runs the microphone and camera lists, the level monitor and the helpers' device check against a
 * fake device source, so that no hardware is needed. A chosen id is written to the choice store
 * and announced through the process-wide notification center, where other microphone controllers
 * and the level monitor pick it up. The fixture therefore installs a store of its own and records
 * the announcements. Unplugging a fake device calls the change handlers before it returns, so the
 * effects can be checked on the next line. The last test checks the level arithmetic on raw
 * samples alone.
 */
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/AudioLevelMonitor.h"
#include "Common/VistrelCommon/Devices/AurixAudioInstaller.h"
#include "Common/VistrelCommon/Devices/CameraDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceChoiceStore.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Devices/QtMediaDeviceSource.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Gives the same levels on each call. The outer list has an entry for each connection, the inner
// one for each channel of it.
class FakeMeter : public AudioMeter {
public:
    explicit FakeMeter(QVector<QVector<float>> levels) : levels(std::move(levels)) {}
    QVector<QVector<float>> channelAveragePowerLevels() const override { return levels; }
    QVector<QVector<float>> levels;
};

class FakeDeviceSource : public DeviceSource {
public:
    // Lists the devices whatever `authorized` says. Hiding them while access is denied is left to
    // the controllers, and the tests check that they do it.
    QList<CaptureDevice> devices(MediaType type) const override {
        return type == MediaType::Audio ? microphones : cameras;
    }
    // The first device of the list is the default, again without regard to access. That is why a
    // controller without access still ends up with "mic-default".
    std::optional<CaptureDevice> defaultDevice(MediaType type) const override {
        const QList<CaptureDevice>& list = type == MediaType::Audio ? microphones : cameras;
        return list.isEmpty() ? std::nullopt : std::optional(list.first());
    }
    bool isAuthorized(MediaType) const override { return authorized; }
    // Counts the request but grants nothing: `authorized` changes only when a test sets it.
    void requestAccess(MediaType) override { ++accessRequests; }
    Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) override {
        handlers.push_back(std::move(handler));
        const size_t index = handlers.size() - 1;
        // Ending the observation empties the slot and does not erase it, since erasing would shift
        // the indexes that other tokens hold. The token refers to this object, so the source has
        // to outlive its observers.
        return Platform::ObserverToken([this, index] { handlers[index] = nullptr; });
    }
    std::unique_ptr<AudioMeter> openAudioMeter(const QString& id) override {
        for (const CaptureDevice& d : microphones)
            if (d.uniqueID == id) {
                ++opened;
                // The numbers tell the ways of reading them apart: the first level is -20, the
                // loudest -12 and the last -30, with a connection without channels in between.
                return std::make_unique<FakeMeter>(
                    QVector<QVector<float>>{{-20.f, -12.f}, {}, {-30.f}});
            }
        return nullptr;
    }
    bool hasMonitorSource() const override { return monitor; }

    // The device leaves the list before the handlers run, so a handler that asks for the devices
    // no longer finds it. Slots emptied by ended observations are skipped.
    void unplug(const QString& id) {
        microphones.erase(std::remove_if(microphones.begin(), microphones.end(),
                                         [&](const CaptureDevice& d) { return d.uniqueID == id; }),
                          microphones.end());
        for (auto& h : handlers)
            if (h)
                h();
    }

    QList<CaptureDevice> microphones;
    QList<CaptureDevice> cameras;
    bool authorized = true;
    bool monitor = false;
    int accessRequests = 0;
    int opened = 0;
    std::vector<std::function<void()>> handlers;
};

struct Posted {
    QString name;
    QVariantMap userInfo;
};

// Records the device notifications and keeps the chosen devices in a store of its own.
struct DeviceFixture {
    DeviceFixture()
        : defaults(folder.file(QStringLiteral("shared.plist")),
                   Platform::UserDefaults::Sharing::Private),
          previousStore(DeviceChoiceStore::install(std::make_shared<DeviceChoiceStore>(defaults))) {
        for (const QString& name : {AudioDeviceListController::kVistrelAudioIDChangedNotification,
                                    AudioDeviceListController::kVistrelMuteChangedNotification})
            tokens.push_back(Platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const Platform::Notification& n) {
                    posted.push_back({n.name, n.userInfo});
                }));
        // The first entry serves as the default microphone; the second is the one tests choose, so
        // that a fall back to the default shows.
        source.microphones = {{QStringLiteral("mic-default"), QStringLiteral("Built-in")},
                              {QStringLiteral("mic-usb"), QStringLiteral("USB Mic")}};
    }
    // Fixtures may nest. In a test with two of them the later one is destroyed first and puts the
    // store of the earlier one back, which then restores the original.
    ~DeviceFixture() { DeviceChoiceStore::install(previousStore); }
    int count(const QString& name) const {
        return int(std::count_if(posted.begin(), posted.end(),
                                 [&](const Posted& p) { return p.name == name; }));
    }

    // The members are built in this order: the folder, the defaults file in it, then the store
    // over those defaults. install returns the store it replaced, kept here for the destructor.
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults defaults;
    std::shared_ptr<DeviceChoiceStore> previousStore;
    FakeDeviceSource source;
    std::vector<Platform::ObserverToken> tokens;
    std::vector<Posted> posted;
};

const QString kChanged = AudioDeviceListController::kVistrelAudioIDChangedNotification;
const QString kMute = AudioDeviceListController::kVistrelMuteChangedNotification;

} // namespace

TEST(AudioDeviceListController, UnknownIdsAreReplacedByTheDefaultMicrophone) {
    DeviceFixture f;
    AudioDeviceListController controller(&f.source);
    // Nothing chosen yet is an empty optional. It differs from a chosen empty id, which is what
    // remains when there is no microphone.
    EXPECT_FALSE(controller.currentAudioInput());

    controller.setCurrentAudioInput(QStringLiteral("mic-usb"));
    EXPECT_EQ(controller.currentAudioInput(), QStringLiteral("mic-usb"));
    EXPECT_EQ(f.defaults.stringForKey(QStringLiteral("videoAudioDevice")),
              QStringLiteral("mic-usb"));
    ASSERT_EQ(f.count(kChanged), 1);
    EXPECT_EQ(f.posted.back().userInfo.value(QStringLiteral("videoAudioDevice")),
              QStringLiteral("mic-usb"));

    // The same id again: nothing posted, nothing written.
    f.defaults.removeObjectForKey(QStringLiteral("videoAudioDevice"));
    // The key was removed by hand just before, because a second write would put the same text back
    // and could not be seen otherwise.
    controller.setCurrentAudioInput(QStringLiteral("mic-usb"));
    EXPECT_EQ(f.count(kChanged), 1);
    EXPECT_TRUE(f.defaults.stringForKey(QStringLiteral("videoAudioDevice")).isEmpty());

    // The fallback from "mic-usb" to "mic-default" is a change of id and so is announced. No mute
    // goes out, because there still is a microphone.
    controller.setCurrentAudioInput(QStringLiteral("gone-device"));
    EXPECT_EQ(controller.currentAudioInput(), QStringLiteral("mic-default"));
    EXPECT_EQ(f.count(kChanged), 2);
    EXPECT_EQ(f.count(kMute), 0);
    EXPECT_EQ(controller.deviceIdForMicrophoneDeviceTitle(QStringLiteral("USB Mic")),
              QStringLiteral("mic-usb"));
    EXPECT_FALSE(controller.deviceIdForMicrophoneDeviceTitle(QStringLiteral("usb mic")));
}

TEST(AudioDeviceListController, NoMicrophoneMutesEveryTimeAndStoresTheEmptyIdOnce) {
    DeviceFixture f;
    f.source.microphones.clear();
    AudioDeviceListController controller(&f.source);
    // With no microphone each attempt asks for muting, which makes 3. The id turns empty at the
    // first attempt only and is the same afterwards, so one change is announced.
    for (int i = 0; i < 3; ++i)
        controller.setCurrentAudioInput(QStringLiteral("mic-usb"));
    EXPECT_EQ(f.count(kMute), 3);
    EXPECT_EQ(f.posted.front().userInfo.value(QStringLiteral("muteAudio")), QVariant(true));
    EXPECT_EQ(f.count(kChanged), 1);
    EXPECT_EQ(controller.currentAudioInput(), QString());
    EXPECT_FALSE(controller.currentCaptureDevice());

    // Without access the list is empty, so even a present microphone is replaced.
    DeviceFixture g;
    // The first fixture still listens to the same notification center and would record what
    // follows, so its counts are checked before this point.
    g.source.authorized = false;
    AudioDeviceListController denied(&g.source);
    denied.setCurrentAudioInput(QStringLiteral("mic-usb"));
    EXPECT_EQ(denied.currentAudioInput(), QStringLiteral("mic-default"));
    EXPECT_GT(g.source.accessRequests, 0);
}

// The helpers' microphone check asks the device source the applications install.
TEST(VistrelHelpers, VerifyAudioDeviceAsksTheInstalledSource) {
    DeviceFixture f;
    f.source.cameras = {{QStringLiteral("cam-1"), QStringLiteral("Camera")}};
    // The deleter does nothing because the source belongs to the fixture. For the same reason the
    // earlier source must be installed again before the fixture ends, or the installed pointer
    // would outlive its object.
    const auto previous =
        DeviceSource::install(std::shared_ptr<DeviceSource>(&f.source, [](DeviceSource*) {}));
    EXPECT_TRUE(VistrelHelpers::verifyAudioDevice(QStringLiteral("mic-usb")));
    EXPECT_TRUE(VistrelHelpers::verifyAudioDevice(QStringLiteral("mic-default")));
    EXPECT_FALSE(VistrelHelpers::verifyAudioDevice(QStringLiteral("cam-1"))) << "not a microphone";
    EXPECT_FALSE(VistrelHelpers::verifyAudioDevice(QStringLiteral("mic-other")));
    EXPECT_FALSE(VistrelHelpers::verifyAudioDevice(QString()));
    f.source.unplug(QStringLiteral("mic-usb"));
    EXPECT_FALSE(VistrelHelpers::verifyAudioDevice(QStringLiteral("mic-usb"))) << "unplugged";
    // "mic-default" was known a moment ago and is not any more, which shows that the check asks
    // the source installed at the time of the call.
    DeviceSource::install(previous);
    EXPECT_FALSE(VistrelHelpers::verifyAudioDevice(QStringLiteral("mic-default")))
        << "the empty source knows no microphone";
}

TEST(AudioDeviceListController, UnpluggedChoiceSwitchesObserversToTheDefault) {
    DeviceFixture f;
    AudioDeviceListController first(&f.source);
    AudioDeviceListController second(&f.source);
    // Both are woken before the first choice, because the test needs each of them to react to the
    // other's announcement and to the unplugging.
    first.awakeFromNib();
    second.awakeFromNib();
    int listChanges = 0;
    auto observation = first.observe(QStringLiteral("audioDevices"), {},
                                     [&](const Platform::KeyValueChange&) { ++listChanges; });
    first.setCurrentAudioInput(QStringLiteral("mic-usb"));
    // The other controller followed and announced its own change once; the echo ended there.
    EXPECT_EQ(second.currentAudioInput(), QStringLiteral("mic-usb"));
    // One is from `first` and one from `second`. When the announcement of `second` comes back,
    // `first` already has that id, and setting the same id posts nothing; without that rule the
    // two would answer each other without end.
    EXPECT_EQ(f.count(kChanged), 2);

    f.source.unplug(QStringLiteral("mic-usb"));
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(first.currentAudioInput(), QStringLiteral("mic-default"));
    EXPECT_EQ(second.currentAudioInput(), QStringLiteral("mic-default"));
    // Only a lower bound, as both controllers react to the unplugging as well as to each other.
    // What counts is that the last announcement names the default.
    ASSERT_GE(f.count(kChanged), 3);
    EXPECT_EQ(f.posted.back().name, kChanged);
    EXPECT_EQ(f.posted.back().userInfo.value(QStringLiteral("videoAudioDevice")),
              QStringLiteral("mic-default"));
    EXPECT_EQ(f.defaults.stringForKey(QStringLiteral("videoAudioDevice")),
              QStringLiteral("mic-default"));

    // A change announced without an id is treated as none: the default again.
    Platform::NotificationCenter::defaultCenter().post(kChanged, nullptr, QVariantMap{});
    EXPECT_EQ(first.currentAudioInput(), QStringLiteral("mic-default"));
}

TEST(CameraDeviceListController, ChoiceFromTheStoreAndCaptureDevice) {
    DeviceFixture f;
    // Stored before the controller exists, so the choice has to come from the store. "cam-2" is
    // not in the list and is kept all the same, whereas an unknown microphone id is replaced.
    f.defaults.setObject(QStringLiteral("cam-2"), QStringLiteral("videoCameraDevice"));
    f.source.cameras = {{QStringLiteral("cam-1"), QStringLiteral("Front")}};
    CameraDeviceListController camera(&f.source);
    EXPECT_EQ(camera.currentCameraID(), QStringLiteral("cam-2"));
    // A single camera is used whatever the choice.
    EXPECT_EQ(camera.currentCaptureDevice()->uniqueID, QStringLiteral("cam-1"));
    f.source.cameras << CaptureDevice{QStringLiteral("cam-3"), QStringLiteral("Back")};
    // With two cameras and "cam-2" matching neither, there is no capture device; the controller
    // does not fall back to the first one.
    EXPECT_FALSE(camera.currentCaptureDevice());
    EXPECT_EQ(camera.idForCameraDeviceTitle(QStringLiteral("Back")), QStringLiteral("cam-3"));

    camera.setCurrentCameraID(QStringLiteral("cam-3"));
    EXPECT_EQ(camera.currentCaptureDevice()->uniqueID, QStringLiteral("cam-3"));
    EXPECT_EQ(f.defaults.stringForKey(QStringLiteral("videoCameraDevice")),
              QStringLiteral("cam-3"));
    // No choice removes the key and does not store an empty text, so the lookup gives an invalid
    // value.
    camera.setCurrentCameraID(std::nullopt);
    EXPECT_FALSE(f.defaults.objectForKey(QStringLiteral("videoCameraDevice")).isValid());

    EXPECT_TRUE(camera.devicesExist());
    // The fake still lists both cameras, so these answers come from the missing access alone.
    f.source.authorized = false;
    EXPECT_FALSE(camera.devicesExist());
    EXPECT_FALSE(camera.idForCameraDeviceTitle(QStringLiteral("Back")));
}

TEST(AudioLevelMonitor, MetersTheChosenMicrophone) {
    DeviceFixture f;
    AudioLevelMonitor monitor(QStringLiteral("mic-usb"), &f.source);
    // -1000000 is the answer while nothing is metered, before the start as well as after the end;
    // the level of the system audio rests at 0.
    EXPECT_EQ(monitor.peakAudioLevel(), -1000000.0f);
    EXPECT_EQ(monitor.peakSystemAudioLevel(), 0.0f);
    monitor.startMonitoringAudioLevel();
    // A second start while already metering must not open another meter, so `opened` stays at 1.
    monitor.startMonitoringAudioLevel();
    EXPECT_EQ(f.source.opened, 1);
    EXPECT_TRUE(monitor.isMonitoring());
    // The last channel of the last connection that has channels, not the loudest.
    EXPECT_EQ(monitor.peakAudioLevel(), -30.0f);

    Platform::NotificationCenter::defaultCenter().post(
        kChanged, nullptr,
        QVariantMap{{QStringLiteral("videoAudioDevice"), QStringLiteral("mic-default")}});
    // The announced id is metered at once, without a new start. An announcement without an id,
    // next, ends the monitoring.
    EXPECT_EQ(f.source.opened, 2);
    EXPECT_TRUE(monitor.isMonitoring());
    Platform::NotificationCenter::defaultCenter().post(kChanged, nullptr, QVariantMap{});
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(monitor.peakAudioLevel(), -1000000.0f);

    AudioLevelMonitor unknown(QStringLiteral("nothing"), &f.source);
    unknown.startMonitoringAudioLevel();
    EXPECT_FALSE(unknown.isMonitoring());
    EXPECT_EQ(unknown.peakSystemAudioLevel(), 0.0f);
}

TEST(AurixAudioInstaller, SystemAudioMeansAMonitorSourceAndInstallsNothing) {
    FakeDeviceSource source;
    EXPECT_FALSE(AurixAudioInstaller::systemAudioInstalled(&source));
    source.monitor = true;
    EXPECT_TRUE(AurixAudioInstaller::systemAudioInstalled(&source));
    // These calls pass by returning. Names under .invalid are reserved and never resolve, so even
    // an attempted download would reach nothing.
    AurixAudioInstaller::installNoPromptWithUrl(
        QUrl(QStringLiteral("https://example.invalid/pkg")));
    AurixAudioInstaller::promptUserToInstallWithUrl(QUrl());
    AurixAudioInstaller::promptUserToUninstallWithUrl(QUrl());
}

TEST(QtMediaDeviceSource, AveragePowerInDecibelsFullScale) {
    // Two channels of 16-bit samples: a full-scale square wave and silence.
    QByteArray samples;
    for (int i = 0; i < 64; ++i) {
        // Frames are interleaved, one sample for each channel. Using -32767 and not -32768 makes
        // both halves of the wave convert to exactly 1 in size, so the average power is 1 and the
        // level 10 * log10(1) = 0. Silence has no finite logarithm and is reported as -160.
        const qint16 frame[2] = {qint16(i % 2 ? 32767 : -32767), 0};
        samples.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    const QVector<float> levels =
        QtMediaDeviceSource::averagePowerLevels(samples, 2, 2, [](const char* s) {
            qint16 v;
            // The bytes come as a plain char pointer with no promise of alignment for a 16-bit
            // read, so the sample is copied out.
            std::memcpy(&v, s, sizeof v);
            return float(v) / 32767.0f;
        });
    ASSERT_EQ(levels.size(), 2);
    EXPECT_NEAR(levels[0], 0.0f, 0.01f);
    EXPECT_EQ(levels[1], -160.0f);
    // Without samples the conversion function is not needed, so null may be passed. The result is
    // an empty list, not two silent channels.
    EXPECT_TRUE(QtMediaDeviceSource::averagePowerLevels({}, 2, 2, nullptr).isEmpty());
}
