#pragma once

#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Platform/Core/Object.h"

#include <QList>
#include <QString>

#include <optional>

class DeviceSource;

// The list of microphones, the chosen one (kept in the shared preferences so both
// applications see it) and the device to record from. A chosen microphone that disappears
// is replaced by the default one, or by the empty id with audio muted when none is left.
class AudioDeviceListController : public Platform::Object {
public:
    static const QString kAudioDevice;                       // "videoAudioDevice"
    static const QString kVistrelAudioIDChangedNotification; // "VistrelAudioIDChanged"
    static const QString kVistrelMuteChangedNotification;    // "VistrelMuteChanged"
    static const QString kMuteAudioKey;                      // "muteAudio"

    // No device chosen, no observation yet. Devices come from `source` (the shared one when
    // none is given), which must outlive the controller.
    explicit AudioDeviceListController(DeviceSource* source = nullptr);
    ~AudioDeviceListController() override;

    QString className() const override { return QStringLiteral("AudioDeviceListController"); }
    const Platform::PropertyTable& propertyTable() const override;

    // What a controller loaded from an interface file does: follow device changes and the
    // choices of other controllers.
    void awakeFromNib();

    // Empty while microphone access is not granted (and access is asked for again).
    QList<CaptureDevice> audioDevices() const;
    std::optional<QString> currentAudioInput() const { return m_internalCurrentAudio; }
    void setCurrentAudioInput(const std::optional<QString>& uniqueID);
    std::optional<CaptureDevice> currentCaptureDevice() const;
    std::optional<QString> deviceIdForMicrophoneDeviceTitle(const QString& title) const;

    void audioDevicesUpdatedWithNotification();
    void audioDeviceChangedWithNotification(const QVariantMap& userInfo);

private:
    QVariant audioDevicesValue() const;
    QVariant currentAudioInputValue() const;
    void setCurrentAudioInputValue(const QVariant& value);

    DeviceSource* m_source;
    std::optional<QString> m_internalCurrentAudio;
    Platform::ObserverToken m_deviceObservation;
    Platform::ObserverToken m_choiceObservation;
};
