#pragma once

// What the recording set-up asks of whatever meters the microphone: the monitor before
// recording, the recorder during it. Levels are in dBFS.
class AudioLevelProtocol {
public:
    virtual ~AudioLevelProtocol() = default;
    virtual void startMonitoringAudioLevel() = 0;
    virtual void stopMonitoringAudioLevel() = 0;
    virtual float peakAudioLevel() const = 0;
    virtual float peakSystemAudioLevel() const = 0;
};
