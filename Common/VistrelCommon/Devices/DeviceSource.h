#pragma once

#include "Common/VistrelCommon/Devices/AudioMeter.h"
#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Platform/Core/ObserverToken.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

// Where the device lists get the machine's microphones and cameras. The applications
// install the Qt Multimedia source at start-up; tests install fakes.
class DeviceSource {
public:
    enum class MediaType { Audio, Video };

    virtual ~DeviceSource();

    virtual QList<CaptureDevice> devices(MediaType type) const = 0;
    virtual std::optional<CaptureDevice> defaultDevice(MediaType type) const = 0;
    // Linux asks no permission for capture devices: authorised unless a source says not.
    virtual bool isAuthorized(MediaType type) const;
    virtual void requestAccess(MediaType type);
    // Called when a device is connected or disconnected.
    virtual Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) = 0;
    // Opens the microphone for metering; none when no device has the id or it cannot open.
    virtual std::unique_ptr<AudioMeter> openAudioMeter(const QString& uniqueID) = 0;
    // Whether the sound server offers a monitor source (the system's audio output as an input).
    virtual bool hasMonitorSource() const = 0;

    // A source without devices, as on a machine without any.
    static std::unique_ptr<DeviceSource> makeEmpty();
    // The installed source; an empty one until one is installed.
    static DeviceSource& shared();
    static std::shared_ptr<DeviceSource> install(std::shared_ptr<DeviceSource> source);
};
