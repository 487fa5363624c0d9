/*
 * Moves samples from a reader output to a writer input on one thread per channel, and holds back
 * tracks that run ahead of others. The reader outputs wrap decoded pictures or mixed sound as
 * timed samples; the pump pulls one whenever the input is ready, shows it to the delegate and
 * appends it. End of input and failures both lead to the completion, while a cancel skips it. The
 * interleaving class keeps an end time per track under one mutex, from which a writer can decide
 * readiness.
 */
#include "Platform/Media/RWSampleBufferChannel.h"

#include <algorithm>
#include <limits>

namespace Platform::Media {

namespace {

// How long a pump waiting for its input sleeps before it asks its delegate again whether the
// write was cancelled.
constexpr std::chrono::milliseconds kCancelPoll{50};

} // namespace

AssetReaderTrackOutput::AssetReaderTrackOutput(const CompositionTrack& track, QSize outputSize,
                                               int frameRate)
    : m_reader(track, outputSize), m_frameRate(std::max(1, frameRate)) {}

std::optional<SampleBuffer> AssetReaderTrackOutput::copyNextSampleBuffer() {
    std::optional<VideoSample> picture = m_reader.next();
    if (!picture)
        return std::nullopt;
    SampleBuffer sample;
    sample.mediaType = MediaType::Video;
    sample.presentationTime = picture->time;
    // Every picture gets the same length, 1/30 s at 30 frames per second, whatever the gap to the
    // next one.
    sample.duration = MediaTime::make(1, m_frameRate);
    sample.picture = std::move(*picture);
    return sample;
}

AssetReaderAudioMixOutput::AssetReaderAudioMixOutput(
    const std::vector<const CompositionTrack*>& tracks)
    : m_mix(tracks) {}

std::optional<SampleBuffer> AssetReaderAudioMixOutput::copyNextSampleBuffer() {
    // Read before next() takes the block, so that it is the time of the block's first frame.
    const std::int64_t start = m_mix.position();
    std::vector<float> block = m_mix.next(kBlockFrames);
    if (block.empty())
        return std::nullopt;
    SampleBuffer sample;
    sample.mediaType = MediaType::Audio;
    sample.presentationTime = MediaTime::make(start, AudioMixReader::kSampleRate);
    // Counts frames, not floats: 8192 stereo floats are 4096 frames, about 93 ms.
    sample.duration = MediaTime::make(std::int64_t(block.size() / AudioMixReader::kChannels),
                                      AudioMixReader::kSampleRate);
    sample.sound = std::move(block);
    return sample;
}

// The default description asks the member m_readerOutput, since the parameter has been moved from
// by then; this relies on m_readerOutput being declared before m_description.
RWSampleBufferChannel::RWSampleBufferChannel(std::unique_ptr<SampleBufferReaderOutput> readerOutput,
                                             std::shared_ptr<SampleBufferWriterInput> writerInput,
                                             QString description)
    : m_readerOutput(std::move(readerOutput)), m_writerInput(std::move(writerInput)),
      m_description(description.isEmpty() ? (m_readerOutput->mediaType() == MediaType::Video
                                                 ? QStringLiteral("video channel")
                                                 : QStringLiteral("audio channel"))
                                          : std::move(description)) {}

RWSampleBufferChannel::~RWSampleBufferChannel() {
    waitUntilStopped();
}

QString RWSampleBufferChannel::queueLabel() const {
    return m_description + QStringLiteral(" serialization queue");
}

void RWSampleBufferChannel::startWithDelegate(RWSampleBufferChannelDelegate* delegate,
                                              std::function<void()> completion) {
    // The thread stays joinable after the pump returns, until it is joined. A refused start
    // neither stores nor runs its completion.
    if (m_queue.joinable() || m_finished)
        return;
    m_delegate = delegate;
    {
        std::lock_guard lock(m_completionMutex);
        m_completion = std::move(completion);
    }
    // Started last, so the pump sees the delegate and the completion already set.
    m_queue = std::thread([this] { pump(); });
}

void RWSampleBufferChannel::callCompletionHandlerIfNecessary() {
    std::function<void()> completion;
    {
        std::lock_guard lock(m_completionMutex);
        // The exchange lets just one caller through, even when two threads arrive together.
        if (m_finished.exchange(true))
            return;
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    // Runs outside the lock, so the completion may call back into this channel without deadlock,
    // and finds the input already marked finished.
    m_writerInput->markAsFinished();
    if (completion)
        completion();
}

void RWSampleBufferChannel::waitUntilStopped() {
    // A thread cannot join itself, so a call from the completion, on the pump's thread, returns at
    // once. Waiting does not ask the pump to stop.
    if (m_queue.joinable() && m_queue.get_id() != std::this_thread::get_id())
        m_queue.join();
}

void RWSampleBufferChannel::pump() {
    const auto cancelled = [this] {
        return m_delegate && m_delegate->sampleBufferChannelCancelled();
    };
    for (;;) {
        if (m_finished)
            return;
        // The writer input asks for data once it can take some; until then the pump sleeps,
        // waking now and then to hear of a cancel.
        while (!m_writerInput->waitUntilReadyForMoreMediaData(kCancelPoll))
            if (cancelled())
                return;
        bool ended = false;
        // Appends until the input wants a pause, then goes back to the timed wait above.
        while (!ended && m_writerInput->isReadyForMoreMediaData()) {
            if (cancelled())
                return;
            std::optional<SampleBuffer> sample = m_readerOutput->copyNextSampleBuffer();
            if (!sample) {
                ended = true;
                // The end and a failed read both arrive as no sample; the reader's error tells
                // them apart. Set before the completion runs, so that it can ask hasFailed().
                m_failed = m_failed || !m_readerOutput->error().isNull();
                break;
            }
            if (m_delegate)
                m_delegate->sampleBufferChannelDidReadSampleBuffer(*this, *sample);
            if (!m_writerInput->appendSampleBuffer(*sample)) {
                m_failed = true;
                ended = true;
            }
        }
        if (ended) {
            callCompletionHandlerIfNecessary();
            return;
        }
    }
}

int SampleBufferInterleaving::addTrack() {
    std::lock_guard lock(m_mutex);
    // Tracks are never removed, so a slot stays a valid index. One added late starts at zero and
    // holds back those beyond the window.
    m_tracks.push_back({});
    return int(m_tracks.size()) - 1;
}

// The caller holds m_mutex. With a window of 1 s and the other track at 2.5 s, a track at 3.4 s is
// ready and one at 3.6 s waits. With no other unfinished track the limit is infinite.
bool SampleBufferInterleaving::readyLocked(int slot) const {
    const Track& track = m_tracks[size_t(slot)];
    if (track.finished)
        return false;
    double slowest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (int(i) != slot && !m_tracks[i].finished)
            slowest = std::min(slowest, m_tracks[i].end);
    return track.end <= slowest + m_window;
}

bool SampleBufferInterleaving::isReady(int slot) const {
    std::lock_guard lock(m_mutex);
    return readyLocked(slot);
}

bool SampleBufferInterleaving::waitUntilReady(int slot, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The condition is checked again after each wake, and its last result is returned on timeout.
    return m_changed.wait_for(lock, timeout, [&] { return readyLocked(slot); });
}

void SampleBufferInterleaving::advance(int slot, double endSeconds) {
    {
        std::lock_guard lock(m_mutex);
        Track& track = m_tracks[size_t(slot)];
        // A sample ending earlier than a previous one does not move the track back.
        track.end = std::max(track.end, endSeconds);
    }
    // All slots share one condition variable, so waking a single waiter could pick a track that
    // still has to wait.
    m_changed.notify_all();
}

void SampleBufferInterleaving::finish(int slot) {
    {
        std::lock_guard lock(m_mutex);
        // Takes the track out of the comparison; otherwise sound ending at 10 s would stop a
        // longer video soon after 11 s.
        m_tracks[size_t(slot)].finished = true;
    }
    m_changed.notify_all();
}

} // namespace Platform::Media
