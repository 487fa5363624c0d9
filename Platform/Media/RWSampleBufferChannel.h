#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/AssetReader.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Platform::Media {

// One sample of a track on its way from a reader to a writer: a picture, or a block of sound
// (interleaved float stereo at 44.1 kHz).
struct SampleBuffer {
    MediaType mediaType = MediaType::Video;
    MediaTime presentationTime;
    MediaTime duration; // invalid when not known
    VideoSample picture;
    std::vector<float> sound;
};

// Where a channel reads from: the samples of one track, or of one mix of tracks, in time
// order. Used from one thread at a time.
class SampleBufferReaderOutput {
public:
    virtual ~SampleBufferReaderOutput() = default;
    virtual MediaType mediaType() const = 0;
    // The next sample; none at the end or on a failure (error() then tells).
    virtual std::optional<SampleBuffer> copyNextSampleBuffer() = 0;
    virtual Error error() const = 0;
};

// The pictures of one composition track, decoded (VideoTrackReader).
class AssetReaderTrackOutput : public SampleBufferReaderOutput {
public:
    // frameRate: the length given to each picture.
    AssetReaderTrackOutput(const CompositionTrack& track, QSize outputSize, int frameRate);
    VideoTrackReader& reader() { return m_reader; }
    MediaType mediaType() const override { return MediaType::Video; }
    std::optional<SampleBuffer> copyNextSampleBuffer() override;
    Error error() const override { return m_reader.error(); }

private:
    VideoTrackReader m_reader;
    int m_frameRate;
};

// The sound of one or more composition tracks summed (AudioMixReader), in blocks.
class AssetReaderAudioMixOutput : public SampleBufferReaderOutput {
public:
    static constexpr int kBlockFrames = 4096;
    explicit AssetReaderAudioMixOutput(const std::vector<const CompositionTrack*>& tracks);
    MediaType mediaType() const override { return MediaType::Audio; }
    std::optional<SampleBuffer> copyNextSampleBuffer() override;
    Error error() const override { return m_mix.error(); }

private:
    AudioMixReader m_mix;
};

// Where a channel writes to. Each input is fed from one channel's thread.
class SampleBufferWriterInput {
public:
    virtual ~SampleBufferWriterInput() = default;
    // False while the writer wants this input to wait, for instance because its track runs
    // too far ahead of the others.
    virtual bool isReadyForMoreMediaData() const = 0;
    // Waits at most `timeout` for the input to become ready; answers whether it is.
    virtual bool waitUntilReadyForMoreMediaData(std::chrono::milliseconds timeout) = 0;
    virtual bool appendSampleBuffer(const SampleBuffer& sample) = 0;
    // Nothing more comes to this input.
    virtual void markAsFinished() = 0;
};

class RWSampleBufferChannel;

class RWSampleBufferChannelDelegate {
public:
    virtual ~RWSampleBufferChannelDelegate() = default;
    // Every sample read, before it is appended.
    virtual void sampleBufferChannelDidReadSampleBuffer(RWSampleBufferChannel& channel,
                                                        const SampleBuffer& sample) {
        (void)channel;
        (void)sample;
    }
    // Asked before every sample (and while the input is not ready): true stops the channel
    // without completing it.
    virtual bool sampleBufferChannelCancelled() { return false; }
};

// The pump that moves the samples of one track from a reader output to a writer input, on a
// thread of its own, whenever the input can take them. The completion runs once, on that
// thread, when the reader has no more samples or a read or an append failed; a channel
// stopped by its delegate's cancel does not complete.
class RWSampleBufferChannel {
public:
    RWSampleBufferChannel(std::unique_ptr<SampleBufferReaderOutput> readerOutput,
                          std::shared_ptr<SampleBufferWriterInput> writerInput,
                          QString description = {});
    ~RWSampleBufferChannel(); // waits until the pump has stopped
    RWSampleBufferChannel(const RWSampleBufferChannel&) = delete;
    RWSampleBufferChannel& operator=(const RWSampleBufferChannel&) = delete;

    MediaType mediaType() const { return m_readerOutput->mediaType(); }
    // "<description> serialization queue": the name of the thread the pump runs on.
    QString queueLabel() const;
    SampleBufferReaderOutput& readerOutput() { return *m_readerOutput; }

    // Starts the pump (once; a second start does nothing). The delegate may be null and must
    // outlive the pump.
    void startWithDelegate(RWSampleBufferChannelDelegate* delegate,
                           std::function<void()> completion);
    // The first call marks the channel and its writer input finished and runs the completion,
    // which is then dropped; later calls do nothing.
    void callCompletionHandlerIfNecessary();
    bool isFinished() const { return m_finished; }
    // A read or an append failed (the reader output's error tells about a read).
    bool hasFailed() const { return m_failed; }
    // Waits until the pump has stopped: completed, failed or cancelled.
    void waitUntilStopped();

private:
    void pump();

    std::unique_ptr<SampleBufferReaderOutput> m_readerOutput;
    std::shared_ptr<SampleBufferWriterInput> m_writerInput;
    QString m_description;
    RWSampleBufferChannelDelegate* m_delegate = nullptr;
    std::mutex m_completionMutex;
    std::function<void()> m_completion;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_failed{false};
    std::thread m_queue;
};

// Keeps the tracks of one movie written side by side: an input is ready while its track does
// not run more than `window` seconds ahead of the slowest track still being written, so the
// file's samples come interleaved and the muxer holds little.
class SampleBufferInterleaving {
public:
    explicit SampleBufferInterleaving(double windowSeconds = 1.0) : m_window(windowSeconds) {}
    // A new track, at time zero; answers its slot.
    int addTrack();
    bool isReady(int slot) const;
    bool waitUntilReady(int slot, std::chrono::milliseconds timeout);
    // The track has been written up to `endSeconds`.
    void advance(int slot, double endSeconds);
    void finish(int slot);

private:
    bool readyLocked(int slot) const;

    struct Track {
        double end = 0.0;
        bool finished = false;
    };
    double m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Track> m_tracks;
};

} // namespace Platform::Media
