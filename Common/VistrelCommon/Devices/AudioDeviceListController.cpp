/*
 * Keeps one microphone id in step with the devices that exist, the shared store and other
 * listeners. Device changes and choice notifications, followed once awakeFromNib has run, lead to
 * setCurrentAudioInput, which replaces an id that is not listed, then records, stores and
 * announces the result. The announcement can come back to the same controller; the comparison with
 * the current id stops it there. The id is the choice, while currentCaptureDevice matches it
 * against the list at the moment of the call.
 */
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"

#include "Common/VistrelCommon/Devices/DeviceChoiceStore.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyTable.h"

const QString AudioDeviceListController::kAudioDevice = QStringLiteral("videoAudioDevice");
const QString AudioDeviceListController::kVistrelAudioIDChangedNotification =
    QStringLiteral("VistrelAudioIDChanged");
const QString AudioDeviceListController::kVistrelMuteChangedNotification =
    QStringLiteral("VistrelMuteChanged");
const QString AudioDeviceListController::kMuteAudioKey =
    QString::fromLatin1(keySharedPref_MuteAudio);

AudioDeviceListController::AudioDeviceListController(DeviceSource* source)
    : m_source(source ? source : &DeviceSource::shared()) {}

AudioDeviceListController::~AudioDeviceListController() = default;

// Built once, on top of the inherited properties. currentAudioInput is marked as notifying by
// itself because setCurrentAudioInput wraps the change in changeValueForKey, and only when the id
// differs.
const Platform::PropertyTable& AudioDeviceListController::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Object::propertyTable())
            .add<QVariant>(
                QStringLiteral("audioDevices"),
                [](const Object& o) {
                    return static_cast<const AudioDeviceListController&>(o).audioDevicesValue();
                },
                {})
            .add<QVariant>(
                QStringLiteral("currentAudioInput"),
                [](const Object& o) {
                    return static_cast<const AudioDeviceListController&>(o)
                        .currentAudioInputValue();
                },
                [](Object& o, const QVariant& v) {
                    static_cast<AudioDeviceListController&>(o).setCurrentAudioInputValue(v);
                })
            .setNotifiesItself(QStringLiteral("currentAudioInput"));
    return table;
}

QVariant AudioDeviceListController::audioDevicesValue() const {
    QVariantList list;
    for (const CaptureDevice& device : audioDevices())
        list << QVariantMap{{QStringLiteral("uniqueID"), device.uniqueID},
                            {QStringLiteral("localizedName"), device.localizedName}};
    return list;
}

QVariant AudioDeviceListController::currentAudioInputValue() const {
    return m_internalCurrentAudio ? QVariant(*m_internalCurrentAudio) : QVariant();
}

// A value that is not a string, an invalid one included, becomes none and so asks for the default
// microphone.
void AudioDeviceListController::setCurrentAudioInputValue(const QVariant& value) {
    setCurrentAudioInput(value.typeId() == QMetaType::QString ? std::optional(value.toString())
                                                              : std::nullopt);
}

void AudioDeviceListController::awakeFromNib() {
    m_deviceObservation =
        m_source->observeDeviceChanges([this] { audioDevicesUpdatedWithNotification(); });
    m_choiceObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        kVistrelAudioIDChangedNotification, nullptr, [this](const Platform::Notification& n) {
            audioDeviceChangedWithNotification(n.userInfo);
        });
}

QList<CaptureDevice> AudioDeviceListController::audioDevices() const {
    if (!m_source->isAuthorized(DeviceSource::MediaType::Audio)) {
        m_source->requestAccess(DeviceSource::MediaType::Audio);
        return {};
    }
    return m_source->devices(DeviceSource::MediaType::Audio);
}

// With A and B listed and A the default, asking for B gives B, while asking for C or for none
// gives A. With no default device the id becomes the empty string.
void AudioDeviceListController::setCurrentAudioInput(const std::optional<QString>& uniqueID) {
    std::optional<QString> id = uniqueID;
    bool present = false;
    if (id) {
        // Without microphone access this list is empty, so even a connected device counts as
        // absent and the default is asked for.
        for (const CaptureDevice& device : audioDevices())
            present = present || device.uniqueID == *id;
    }
    if (!id || !present) {
        if (const std::optional<CaptureDevice> fallback =
                m_source->defaultDevice(DeviceSource::MediaType::Audio)) {
            id = fallback->uniqueID;
        } else {
            // Posted before the comparison below, so listeners are told to mute even when the
            // current id is already empty.
            Platform::NotificationCenter::defaultCenter().post(
                kVistrelMuteChangedNotification, nullptr, QVariantMap{{kMuteAudioKey, true}});
            id = QString();
        }
    }
    // Compared after the fallback, so a request that resolves to the current id is neither stored
    // nor announced again. From here on the id has a value, which the dereferences below rely on.
    if (id == m_internalCurrentAudio)
        return;
    // The new id must be in place before the post below: a handler that sets the same id again
    // then returns at the comparison instead of posting without end.
    changeValueForKey(QStringLiteral("currentAudioInput"), [&] { m_internalCurrentAudio = id; });
    if (DeviceChoiceStore* store = DeviceChoiceStore::shared())
        store->setString(*id, kAudioDevice);
    Platform::NotificationCenter::defaultCenter().post(kVistrelAudioIDChangedNotification, nullptr,
                                                       QVariantMap{{kAudioDevice, *id}});
}

// A sole device is returned whatever the choice is, and with several devices but no choice the
// first one is. With several and a choice that is not listed, the result is none, not a
// substitute.
std::optional<CaptureDevice> AudioDeviceListController::currentCaptureDevice() const {
    const QList<CaptureDevice> devices = audioDevices();
    if (devices.isEmpty())
        return std::nullopt;
    if (devices.size() > 1 && m_internalCurrentAudio) {
        for (const CaptureDevice& device : devices)
            if (device.uniqueID == *m_internalCurrentAudio)
                return device;
        return std::nullopt;
    }
    return devices.first();
}

std::optional<QString>
AudioDeviceListController::deviceIdForMicrophoneDeviceTitle(const QString& title) const {
    // When two microphones share a title, the first in the list wins.
    for (const CaptureDevice& device : audioDevices())
        if (device.localizedName == title)
            return device.uniqueID;
    return std::nullopt;
}

void AudioDeviceListController::audioDevicesUpdatedWithNotification() {
    // Nothing happens between the two calls because the list is not stored here: it is read from
    // the source on each request, and observers only need to be told to read it again.
    willChangeValueForKey(QStringLiteral("audioDevices"));
    didChangeValueForKey(QStringLiteral("audioDevices"));
    // Stays false when nothing has been chosen yet, so the first device change also gives such a
    // controller a microphone.
    bool present = false;
    if (m_internalCurrentAudio)
        for (const CaptureDevice& device : audioDevices())
            present = present || device.uniqueID == *m_internalCurrentAudio;
    if (!present) {
        const std::optional<CaptureDevice> fallback =
            m_source->defaultDevice(DeviceSource::MediaType::Audio);
        setCurrentAudioInput(fallback ? std::optional(fallback->uniqueID) : std::nullopt);
    }
}

// A notification without a string id is treated as a request for the default microphone.
void AudioDeviceListController::audioDeviceChangedWithNotification(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(kAudioDevice);
    setCurrentAudioInput(value.typeId() == QMetaType::QString ? std::optional(value.toString())
                                                              : std::nullopt);
}
