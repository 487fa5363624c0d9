#pragma once

#include "Common/VistrelCommon/Devices/DeviceSource.h"

#include <memory>

class QMediaDevices;

// The machine's microphones and cameras through Qt Multimedia, metering with QAudioSource.
// Main thread.
class QtMediaDeviceSource final : public DeviceSource {
public:
    QtMediaDeviceSource();
    ~QtMediaDeviceSource() override;

    QList<CaptureDevice> devices(MediaType type) const override;
    std::optional<CaptureDevice> defaultDevice(MediaType type) const override;
    Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) override;
    std::unique_ptr<AudioMeter> openAudioMeter(const QString& uniqueID) override;
    // PulseAudio and PipeWire name the monitor of an output "<sink>.monitor".
    bool hasMonitorSource() const override;

    // The level of a block of samples, per channel, in dBFS (-160 for silence).
    static QVector<float> averagePowerLevels(const QByteArray& samples, int channelCount,
                                             int bytesPerSample,
                                             const std::function<float(const char*)>& normalized);

private:
    std::unique_ptr<QMediaDevices> m_devices;
};
