#pragma once

#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/MetaDataCaptureHandlers.h"
#include "Platform/Core/Error.h"
#include "Platform/Media/MovieEncoder.h"

#include <QRect>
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

// Mixes every input into one stream: each is converted to float stereo at 44.1 kHz and laid
// on the recording's timeline where its audio was heard, the inputs are summed and clipped.
// Inputs are added before audio flows; the buffers are made then, so the audio path allocates
// nothing.
//
// A run of audio stamped with its time lands there; one without a time follows that input's
// previous audio. The mix is written once every input has covered it, or at the latest
// `kWaitFrames` behind the input that is furthest on: a sound server hands a sink's monitor
// over in blocks of up to two seconds, and an input that delivers nothing (a suspended sink)
// counts as silence from then on. Audio that comes later than that is dropped.
class AudioInputMixer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kMaxFramesPerBuffer = 16384;
    static constexpr int kWaitFrames = kSampleRate * 5 / 2;
    // Time past which an input's audio is taken to have jumped (frames lost or repeated), and
    // is laid at its stamp rather than after its previous audio.
    static constexpr int kResyncFrames = kSampleRate / 10;

    explicit AudioInputMixer(std::shared_ptr<AudioOutputHandler> output);
    ~AudioInputMixer();
    AudioInputMixer(const AudioInputMixer&) = delete;
    AudioInputMixer& operator=(const AudioInputMixer&) = delete;

    // The input's format must be known now: the mixer makes its converter.
    bool addInput(AudioInput* input, const AudioStreamDescription& format,
                  Platform::Error* error = nullptr);
    void receiveAudioSamples(AudioInput* input, const void* data, std::size_t length,
                             const AudioStreamDescription& format);
    // `startSeconds`: the recording's time of the first frame.
    void receiveAudioSamples(AudioInput* input, const void* data, std::size_t length,
                             const AudioStreamDescription& format, double startSeconds);
    bool receiveAudioSamples(AudioInput* input, const SampleBuffer& buffer);
    // Writes the rest of the mix up to `seconds` of the recording, silence where no input
    // covered it, and drops whatever comes after.
    void finish(double seconds);
    int inputCount() const;
    // Frames written so far.
    std::int64_t framesWritten() const;

private:
    struct Lane;
    void receive(Lane& lane, const void* data, std::size_t length,
                 const AudioStreamDescription& format, std::int64_t start, bool stamped);
    void place(Lane& lane, const float* frames, std::size_t count);
    std::int64_t finalEnd() const;
    void emitUpTo(std::int64_t end);
    std::shared_ptr<AudioOutputHandler> m_output;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::vector<float> m_ring; // stereo frames from m_written on, summed as they come
    std::int64_t m_written = 0;
    std::int64_t m_furthest = 0; // the end of the input that is furthest on
    bool m_finished = false;
    mutable std::mutex m_mutex;
};

// The handler the engine hands frames and audio to: writes them into one MPEG-4 movie.
class MP4CaptureHandler {
public:
    MP4CaptureHandler(std::string outputPath, std::string tempFolderPath, QSize pixelSize,
                      std::uint32_t handlerValue, float scale, std::uint32_t audioFormatId);
    virtual ~MP4CaptureHandler();

    // Opens the movie; `withAudio` adds the AAC track.
    bool openMovie(const QSize& sourceSize, int frameRate, bool withAudio,
                   const std::string& encoderPreset, Platform::Error* error);
    bool writeVideoFrame(const uchar* bgra, qsizetype bytesPerLine, std::int64_t frameIndex,
                         Platform::Error* error);
    // The two halves of writeVideoFrame, for a conversion thread apart from the encoder's.
    bool convertVideoFrame(const uchar* bgra, qsizetype bytesPerLine,
                           Platform::Media::MoviePicture& picture, Platform::Error* error);
    bool writeVideoPicture(Platform::Media::MoviePicture& picture, std::int64_t frameIndex,
                           Platform::Error* error);
    bool finishMovie(Platform::Error* error);
    Platform::Media::MovieEncoder& writer() { return m_writer; }

    virtual void addInput(AudioInput* input, const AudioStreamDescription& format);
    virtual void audioEvent(AudioInput* input, void* data, std::size_t length,
                            const AudioStreamDescription& format);
    virtual bool retainedAudioEvent(AudioInput* input, SampleBuffer& buffer);
    // Audio of an input stamped with the recording's time of its first frame.
    virtual void timedAudioEvent(AudioInput* input, void* data, std::size_t length,
                                 const AudioStreamDescription& format, double startSeconds);
    // The recording ends at `seconds`: the audio track is made exactly as long.
    virtual void finishAudio(double seconds);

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
class MP4AudioOutputHandler : public AudioOutputHandler {
public:
    explicit MP4AudioOutputHandler(MP4CaptureHandler& handler) : m_handler(handler) {}
    void writeMixedAudio(const float* samples, int frames) override;
    // The first write error, which stops nothing here: the engine reads it.
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

private:
    MP4CaptureHandler& m_handler;
    std::atomic<bool> m_failed{false};
};

// Answers the engine's requests for handlers. A metadata handler that is null leaves its
// stream out of the recording.
class CaptureHandlerFactory {
public:
    virtual ~CaptureHandlerFactory() = default;
    virtual MP4CaptureHandler* createScreenCaptureHandler(const CaptureOptions& options) = 0;
    virtual MP4CaptureHandler* createSystemAudioCaptureHandler(const CaptureOptions& options) = 0;
    virtual MP4CaptureHandler* createCameraCaptureHandler(const CaptureOptions& options) = 0;
    virtual std::vector<std::string> acceptableCameraFormats() { return {}; }

    virtual std::shared_ptr<FrontMostWindowHandler>
    createFrontMostWindowHandler(const std::string& name);
    virtual std::shared_ptr<KRVMPresentationDataHandler>
    createPresentationDataHandler(const std::string& name);
    virtual std::shared_ptr<CursorLocationHandler>
    createCursorLocationHandler(const std::string& name);
    virtual std::shared_ptr<CursorActionHandler> createCursorActionHandler(const std::string& name);
    virtual std::shared_ptr<KeyStrokeHandler> createKeyStrokeHandler(const std::string& name);
    // `rect`: the recorded area of the root in native pixels.
    virtual std::shared_ptr<MetaDataCaptureHandler>
    createRecordingScaleFactorFile(const QRect& rect, double scale, const std::string& name);
    virtual std::shared_ptr<MetaDataCaptureHandler>
    createRecordingRegionFile(const QRect& rect, const std::string& name);
    virtual std::shared_ptr<MetaDataCaptureHandler>
    createSystemDataFile(const std::vector<std::string>& facts, const std::string& name);
    virtual std::shared_ptr<RecordingCutTimeHandler>
    createRecordingCutTimeHandler(const std::string& name);
};

// The factory whose metadata handlers write every stream of the recording's metadata.
class DefaultMetaDataCaptureHandlerFactory : public CaptureHandlerFactory {
public:
    std::shared_ptr<FrontMostWindowHandler>
    createFrontMostWindowHandler(const std::string& name) override;
    std::shared_ptr<KRVMPresentationDataHandler>
    createPresentationDataHandler(const std::string& name) override;
    std::shared_ptr<CursorLocationHandler>
    createCursorLocationHandler(const std::string& name) override;
    std::shared_ptr<CursorActionHandler>
    createCursorActionHandler(const std::string& name) override;
    std::shared_ptr<KeyStrokeHandler> createKeyStrokeHandler(const std::string& name) override;
    std::shared_ptr<MetaDataCaptureHandler>
    createRecordingScaleFactorFile(const QRect& rect, double scale,
                                   const std::string& name) override;
    std::shared_ptr<MetaDataCaptureHandler>
    createRecordingRegionFile(const QRect& rect, const std::string& name) override;
    std::shared_ptr<MetaDataCaptureHandler>
    createSystemDataFile(const std::vector<std::string>& facts, const std::string& name) override;
    std::shared_ptr<RecordingCutTimeHandler>
    createRecordingCutTimeHandler(const std::string& name) override;
};

class RecorderBuilder {
public:
    // Checks the options and hands them and the factory to the recorder, which keeps both.
    static bool build(const std::shared_ptr<Recorder>& recorder, const CaptureOptions& options,
                      std::shared_ptr<CaptureHandlerFactory> factory,
                      Platform::Error* error = nullptr);
};

} // namespace KRVCapture
