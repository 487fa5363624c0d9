#pragma once

#include "Common/VistrelCommon/Devices/DeviceSource.h"

#include <memory>

// The machine's devices through Qt Multimedia, reached at the first question through the
// plug-in below: a program starts without mapping Qt Multimedia and the sound server's client,
// and only what asks (a recording, the permissions window) does. Without the plug-in there are
// no devices, and the loader logs why. Main thread.
class DeferredMediaDeviceSource final : public DeviceSource {
public:
    static constexpr const char* kPlugInFileName = "VistrelMediaDevices.so";
    // DeviceSource* (): a new Qt Multimedia source, owned by the caller.
    static constexpr const char* kFactorySymbol = "vistrelMakeMediaDeviceSource";
    // bool (QString* name): the sound server's default microphone, as
    // KRVCapture::SoundServer::defaultSourceName answers; blocks while it asks.
    static constexpr const char* kDefaultMicrophoneSymbol = "vistrelDefaultMicrophoneName";

    // `made` runs once, on the main thread, right after the first question has made the real
    // source: what needs the sound server only once devices matter starts there.
    explicit DeferredMediaDeviceSource(std::function<void()> made = {});
    ~DeferredMediaDeviceSource() override;

    QList<CaptureDevice> devices(MediaType type) const override;
    std::optional<CaptureDevice> defaultDevice(MediaType type) const override;
    bool isAuthorized(MediaType type) const override;
    void requestAccess(MediaType type) override;
    Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) override;
    std::unique_ptr<AudioMeter> openAudioMeter(const QString& uniqueID) override;
    bool hasMonitorSource() const override;

private:
    DeviceSource& source() const;
    mutable std::unique_ptr<DeviceSource> m_source;
    mutable std::function<void()> m_made;
};
