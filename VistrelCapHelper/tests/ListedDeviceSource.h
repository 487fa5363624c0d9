#pragma once

#include "Common/VistrelCommon/Devices/DeviceSource.h"

#include <QList>

#include <optional>
#include <utility>

// Devices given as a list and nothing else of the machine's: those a test start of the helper
// names, and those the tray item's tests offer.
class ListedDeviceSource final : public DeviceSource {
public:
    ListedDeviceSource(QList<CaptureDevice> microphones, QList<CaptureDevice> cameras, bool monitor)
        : m_microphones(std::move(microphones)), m_cameras(std::move(cameras)), m_monitor(monitor) {
    }

    QList<CaptureDevice> devices(MediaType type) const override {
        return type == MediaType::Audio ? m_microphones : m_cameras;
    }
    std::optional<CaptureDevice> defaultDevice(MediaType type) const override {
        const QList<CaptureDevice> list = devices(type);
        return list.isEmpty() ? std::nullopt : std::optional(list.first());
    }
    Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }
    std::unique_ptr<AudioMeter> openAudioMeter(const QString&) override { return nullptr; }
    bool hasMonitorSource() const override { return m_monitor; }

private:
    QList<CaptureDevice> m_microphones;
    QList<CaptureDevice> m_cameras;
    bool m_monitor = false;
};
