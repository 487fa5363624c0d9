/*
 * Holds a meter open on the current microphone id and reads its level on request. The id is
 * followed from construction on, whether or not metering runs; starting opens the meter and
 * stopping drops it. A start that gets no meter is undone at once, so isMonitoring then answers
 * false.
 */
#include "Common/VistrelCommon/Devices/AudioLevelMonitor.h"

#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Platform/Core/NotificationCenter.h"

AudioLevelMonitor::AudioLevelMonitor(const std::optional<QString>& audioID, DeviceSource* source)
    : m_source(source ? source : &DeviceSource::shared()), m_audioID(audioID) {
    m_choiceObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        AudioDeviceListController::kVistrelAudioIDChangedNotification, nullptr,
        [this](const Platform::Notification& n) { audioDeviceChanged(n.userInfo); });
}

AudioLevelMonitor::~AudioLevelMonitor() = default;

void AudioLevelMonitor::startMonitoringAudioLevel() {
    if (m_monitoring)
        return;
    m_monitoring = true;
    if (m_audioID)
        m_meter = m_source->openAudioMeter(*m_audioID);
    if (!m_meter)
        cleanUp();
}

void AudioLevelMonitor::stopMonitoringAudioLevel() {
    cleanUp();
}

void AudioLevelMonitor::cleanUp() {
    m_monitoring = false;
    m_meter.reset();
}

float AudioLevelMonitor::peakAudioLevel() const {
    float level = kNoLevel;
    if (!m_meter)
        return level;
    // Each channel overwrites the one before: {{-20, -12}, {-35}} gives -35. With no channels
    // measured yet, kNoLevel remains.
    for (const QVector<float>& connection : m_meter->channelAveragePowerLevels())
        for (float channel : connection)
            level = channel;
    return level;
}

void AudioLevelMonitor::audioDeviceChanged(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(AudioDeviceListController::kAudioDevice);
    m_audioID =
        value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
    // Stopping first matters: a start while monitoring returns at once and would keep the old
    // meter. If the new microphone cannot be opened, monitoring ends.
    if (m_monitoring) {
        stopMonitoringAudioLevel();
        startMonitoringAudioLevel();
    }
}
