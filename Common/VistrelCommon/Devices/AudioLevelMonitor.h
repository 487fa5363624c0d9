#pragma once

#include "Common/VistrelCommon/Devices/AudioLevelProtocol.h"
#include "Common/VistrelCommon/Devices/AudioMeter.h"
#include "Platform/Core/ObserverToken.h"

#include <QString>

#include <memory>
#include <optional>

class DeviceSource;

// Meters the input level of one microphone before recording starts, following the chosen
// microphone when it changes. Main thread only.
class AudioLevelMonitor : public AudioLevelProtocol {
public:
    // The level that stands for no level.
    static constexpr float kNoLevel = -1000000.0f;

    explicit AudioLevelMonitor(const std::optional<QString>& audioID,
                               DeviceSource* source = nullptr);
    ~AudioLevelMonitor() override;

    std::optional<QString> audioID() const { return m_audioID; }
    bool isMonitoring() const { return m_monitoring; }

    void startMonitoringAudioLevel() override;
    void stopMonitoringAudioLevel() override;
    // The average power of the last channel of the last connection that has channels.
    float peakAudioLevel() const override;
    // The monitor does not meter system audio.
    float peakSystemAudioLevel() const override { return 0.0f; }

    void audioDeviceChanged(const QVariantMap& userInfo);
    void cleanUp();

private:
    DeviceSource* m_source;
    std::optional<QString> m_audioID;
    bool m_monitoring = false;
    std::unique_ptr<AudioMeter> m_meter;
    Platform::ObserverToken m_choiceObservation;
};
