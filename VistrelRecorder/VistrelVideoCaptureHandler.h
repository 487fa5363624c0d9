#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"

#include <atomic>
#include <memory>

class VistrelVideoCaptureHandlerImpl {
public:
    explicit VistrelVideoCaptureHandlerImpl(KRVCapture::MP4CaptureHandler& handler);
    ~VistrelVideoCaptureHandlerImpl();

    std::shared_ptr<KRVCapture::MP4AudioOutputHandler> outputHandler;
    std::shared_ptr<KRVCapture::AudioInputMixer> mixer;
    // Shared with the audio threads: read and written whole, without ordering.
    std::atomic<bool> muted{false};
    std::atomic<bool> systemAudioMuted{false};
    std::atomic<float> audioPeak{0};
    std::atomic<float> systemAudioPeak{0};
};

// Writes the screen as H.264 and every audio input, mixed into one AAC track, into one
// MPEG-4 movie; silences a muted input in place and keeps the latest peak of the microphone
// and of the system audio.
class VistrelVideoCaptureHandler : public KRVCapture::MP4CaptureHandler {
public:
    // 'aac ': the audio format of the movie.
    static constexpr std::uint32_t kMPEG4AACFormat = 0x61616320;

    VistrelVideoCaptureHandler(const std::string& outputPath, const std::string& tempFolderPath,
                               QSize pixelSize, std::uint32_t handlerValue, float scale,
                               std::uint32_t audioFormatId);
    ~VistrelVideoCaptureHandler() override;

    void addInput(KRVCapture::AudioInput* input,
                  const KRVCapture::AudioStreamDescription& format) override;
    void audioEvent(KRVCapture::AudioInput* input, void* data, std::size_t length,
                    const KRVCapture::AudioStreamDescription& format) override;
    bool retainedAudioEvent(KRVCapture::AudioInput* input,
                            KRVCapture::SampleBuffer& buffer) override;
    void timedAudioEvent(KRVCapture::AudioInput* input, void* data, std::size_t length,
                         const KRVCapture::AudioStreamDescription& format,
                         double startSeconds) override;
    void finishAudio(double seconds) override;

    virtual void setMute(bool muted);
    virtual bool isMuted() const;
    virtual void setSystemAudioMute(bool muted);

    // Decibels of the latest peaks: 0 at full scale, minus infinity for silence.
    float audioLevel() const;
    float systemAudioLevel() const;
    bool shouldMuteAudioForInput(const KRVCapture::AudioInput* input) const;

private:
    void notePeakAfterMute(KRVCapture::AudioInput* input, void* data, std::size_t length,
                           const KRVCapture::AudioStreamDescription& format);
    std::unique_ptr<VistrelVideoCaptureHandlerImpl> m_impl;
};
