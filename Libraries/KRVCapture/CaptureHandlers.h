#pragma once

#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Platform/Core/Error.h"
#include "Platform/Media/MovieEncoder.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct SwrContext;

namespace KRVCapture {

class Recorder;

// How a run of audio samples is laid out: interleaved frames of `channelsPerFrame` samples.
struct AudioStreamDescription {
    double sampleRate = 44100;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    bool isFloat = false; // else signed integer samples
};

// A source of audio the engine reads.
class AudioInput {
public:
    explicit AudioInput(std::string name) : m_name(std::move(name)) {}
    virtual ~AudioInput() = default;
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

// The system's sound output as an input.
class AurixSystemAudioInput : public AudioInput {
public:
    using AudioInput::AudioInput;
};

// Audio data in one or more pieces, as a block buffer holds it.
struct SampleBuffer {
    AudioStreamDescription format;
    std::vector<std::span<std::byte>> pieces;
    std::size_t totalSize() const;
};

// Where the mixer's output goes.
class AudioOutputHandler {
public:
    virtual ~AudioOutputHandler() = default;
    // Interleaved float stereo at 44.1 kHz.
    virtual void writeMixedAudio(const float* samples, int frames) = 0;
};

// Mixes every input into one stream: each is converted to float stereo at 44.1 kHz, the
// inputs are summed and clipped; the first input added keeps the time. Inputs are added before audio flows; the buffers are made
// then, so the audio path allocates nothing.
class AudioInputMixer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kMaxFramesPerBuffer = 16384;
    static constexpr int kQueueFrames = kSampleRate; // a second per input at most

    explicit AudioInputMixer(std::shared_ptr<AudioOutputHandler> output);
    ~AudioInputMixer();
    AudioInputMixer(const AudioInputMixer&) = delete;
    AudioInputMixer& operator=(const AudioInputMixer&) = delete;

    // The input's format must be known now: the mixer makes its converter.
    bool addInput(AudioInput* input, const AudioStreamDescription& format, Platform::Error* error = nullptr);
    void receiveAudioSamples(AudioInput* input, const void* data, std::size_t length,
                             const AudioStreamDescription& format);
    bool receiveAudioSamples(AudioInput* input, const SampleBuffer& buffer);
    int inputCount() const;

private:
    struct Lane;
    void emitReady();
    std::shared_ptr<AudioOutputHandler> m_output;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::vector<float> m_mix;
    std::mutex m_mutex;
};

// The handler the engine hands frames and audio to: writes them into one MPEG-4 movie.
class AVFoundationCaptureHandler {
public:
    AVFoundationCaptureHandler(std::string outputPath, std::string tempFolderPath, QSize pixelSize,
                               std::uint32_t handlerValue, float scale, std::uint32_t audioFormatId);
    virtual ~AVFoundationCaptureHandler();

    // Opens the movie; `withAudio` adds the AAC track.
    bool openMovie(const QSize& sourceSize, int frameRate, bool withAudio, Platform::Error* error);
    bool writeVideoFrame(const uchar* bgra, qsizetype bytesPerLine, std::int64_t frameIndex,
                         Platform::Error* error);
    bool finishMovie(Platform::Error* error);
    Platform::Media::MovieEncoder& writer() { return m_writer; }

    virtual void addInput(AudioInput* input, const AudioStreamDescription& format);
    virtual void audioEvent(AudioInput* input, void* data, std::size_t length,
                            const AudioStreamDescription& format);
    virtual bool retainedAudioEvent(AudioInput* input, SampleBuffer& buffer);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& outputPath() const { return m_outputPath; }
    QSize pixelSize() const { return m_pixelSize; }
    float scale() const { return m_scale; }
    std::uint32_t audioFormatId() const { return m_audioFormatId; }

private:
    std::string m_outputPath;
    std::string m_tempFolderPath;
    QSize m_pixelSize;
    std::uint32_t m_handlerValue;
    float m_scale;
    std::uint32_t m_audioFormatId;
    std::string m_name;
    Platform::Media::MovieEncoder m_writer;
};

// Writes the mixer's output into a handler's movie.
class AVFAudioInputMixerOutputHandler : public AudioOutputHandler {
public:
    explicit AVFAudioInputMixerOutputHandler(AVFoundationCaptureHandler& handler) : m_handler(handler) {}
    void writeMixedAudio(const float* samples, int frames) override;
    // The first write error, which stops nothing here: the engine reads it.
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

private:
    AVFoundationCaptureHandler& m_handler;
    std::atomic<bool> m_failed{false};
};

// Answers the engine's requests for handlers.
class CaptureHandlerFactory {
public:
    virtual ~CaptureHandlerFactory() = default;
    virtual AVFoundationCaptureHandler* createScreenCaptureHandler(const CaptureOptions& options) = 0;
    virtual AVFoundationCaptureHandler* createSystemAudioCaptureHandler(const CaptureOptions& options) = 0;
    virtual AVFoundationCaptureHandler* createCameraCaptureHandler(const CaptureOptions& options) = 0;
    virtual std::vector<std::string> acceptableCameraFormats() { return {}; }
    // The recording-scale stream appended to the finished movie; false when it could not be.
    virtual bool createRecordingScaleFactorFile(const std::string& moviePath, double scale,
                                                Platform::Error* error);
};

// The factory whose metadata handlers write the recording's metadata streams.
class DefaultMetaDataCaptureHandlerFactory : public CaptureHandlerFactory {};

class RecorderBuilder {
public:
    // Checks the options and hands them and the factory to the recorder, which keeps both.
    static bool build(const std::shared_ptr<Recorder>& recorder, const CaptureOptions& options,
                      std::shared_ptr<CaptureHandlerFactory> factory, Platform::Error* error = nullptr);
};

} // namespace KRVCapture
