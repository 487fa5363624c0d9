#include "Platform/Media/AssetReader.h"

#include "Platform/Core/Limits.h"
#include "Platform/Media/CodecCalls.h"
#include "Platform/Media/ConverterImage.h"
#include "Platform/Media/FFmpegInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Platform::Media {

namespace {

// Packets read in search of one frame before the file is taken as damaged.
constexpr int kMaxPacketsPerFrame = 4096;
constexpr int kDecoderThreads = 4;

MediaTime streamTime(std::int64_t value, AVRational base) {
    return MediaTime::make(value * base.num, base.den);
}

// Decodes one stream of one file forward from a seek.
class SourceDecoder {
public:
    ~SourceDecoder() {
        codecs().avcodec_free_context(&m_codec);
        codecs().av_frame_free(&m_frame);
        codecs().av_packet_free(&m_packet);
    }

    bool open(const QString& path, int streamIndex, Error* error) {
        m_input = Internal::openLocalInput(path, Asset::kMaxMovieFileBytes, error);
        if (!m_input)
            return false;
        if (streamIndex < 0 || unsigned(streamIndex) >= m_input->nb_streams)
            return fail(error, Asset::kErrorDomain, 5,
                        QStringLiteral("The movie has no such track"));
        m_streamIndex = streamIndex;
        AVStream* stream = m_input->streams[streamIndex];
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            if (int(i) != streamIndex)
                m_input->streams[i]->discard = AVDISCARD_ALL;
        const AVCodec* decoder = codecs().avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            return fail(error, Asset::kErrorDomain, 6,
                        QStringLiteral("The movie's track has no decoder"));
        m_codec = codecs().avcodec_alloc_context3(decoder);
        if (!m_codec || codecs().avcodec_parameters_to_context(m_codec, stream->codecpar) < 0)
            return fail(error, Asset::kErrorDomain, 6,
                        QStringLiteral("The movie's track has no decoder"));
        m_codec->pkt_timebase = stream->time_base;
        // A few threads: FFmpeg's own choice (one per core) keeps frames in flight per thread,
        // which costs hundreds of megabytes at 1080p for little speed beside the encoder.
        m_codec->thread_count = kDecoderThreads;
        if (const int result = codecs().avcodec_open2(m_codec, decoder, nullptr); result < 0)
            return fail(error, Asset::kErrorDomain, 6,
                        QStringLiteral("The movie's decoder did not open: %1")
                            .arg(Internal::ffmpegText(result)));
        m_frame = codecs().av_frame_alloc();
        m_packet = codecs().av_packet_alloc();
        return m_frame && m_packet;
    }

    AVRational timeBase() const { return m_input->streams[m_streamIndex]->time_base; }
    AVCodecContext* codec() const { return m_codec; }

    // To the key frame at or before the source time.
    void seek(const MediaTime& time) {
        const AVRational base = timeBase();
        const std::int64_t target =
            time.convertScale(base.den, MediaTime::Rounding::RoundTowardZero).value /
            std::max(1, base.num);
        codecs().av_seek_frame(m_input.get(), m_streamIndex, target, AVSEEK_FLAG_BACKWARD);
        codecs().avcodec_flush_buffers(m_codec);
        m_draining = false;
        m_ended = false;
    }

    // The next decoded frame (valid until the next call), none at the end of the stream;
    // a damaged stream ends where it stops decoding.
    AVFrame* nextFrame(Error* error) {
        for (int packets = 0; packets < kMaxPacketsPerFrame; ++packets) {
            const int received = codecs().avcodec_receive_frame(m_codec, m_frame);
            if (received == 0)
                return m_frame;
            if (received == AVERROR_EOF || m_ended) {
                m_ended = true;
                return nullptr;
            }
            if (received != AVERROR(EAGAIN)) {
                fail(error, Asset::kErrorDomain, 7,
                     QStringLiteral("The movie could not be decoded: %1")
                         .arg(Internal::ffmpegText(received)));
                m_ended = true;
                return nullptr;
            }
            if (m_draining) {
                m_ended = true;
                return nullptr;
            }
            int result = 0;
            do {
                codecs().av_packet_unref(m_packet);
                result = codecs().av_read_frame(m_input.get(), m_packet);
            } while (result >= 0 && m_packet->stream_index != m_streamIndex);
            if (result < 0) {
                m_draining = true;
                codecs().avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            // A packet the decoder refuses is skipped: the frames around it still come.
            codecs().avcodec_send_packet(m_codec, m_packet);
            codecs().av_packet_unref(m_packet);
        }
        fail(error, Asset::kErrorDomain, 7, QStringLiteral("The movie's track gives no frames"));
        m_ended = true;
        return nullptr;
    }

    static std::int64_t frameTime(const AVFrame* frame) {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                              : frame->pts;
    }

private:
    Internal::Input m_input;
    int m_streamIndex = -1;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_draining = false;
    bool m_ended = false;
};

} // namespace

// Video.

struct VideoTrackReader::State {
    std::vector<CompositionSegment> segments;
    QSize outputSize;
    size_t segment = 0;
    bool segmentStarted = false;
    std::unique_ptr<SourceDecoder> decoder;
    QString decoderPath;
    int decoderStream = -1;
    SwsContext* scaler = nullptr;
    Error error;
    std::deque<VideoSample> queued; // read ahead by a seek
    bool planarAllowed = false;
    // Where the decoder starts in the current segment's source: its range's start, or the
    // time a seek goes to (frames before it are still decoded, from the key frame on).
    std::optional<MediaTime> seekTarget;

    ~State() { codecs().sws_freeContext(scaler); }

    SourceDecoder* decoderFor(const CompositionSegment& segment) {
        const AssetTrack* track =
            segment.asset ? segment.asset->trackWithID(segment.sourceTrackID) : nullptr;
        if (!track)
            return nullptr;
        if (!decoder || decoderPath != segment.asset->path() ||
            decoderStream != track->streamIndex) {
            decoder = std::make_unique<SourceDecoder>();
            if (!decoder->open(segment.asset->path(), track->streamIndex, &error)) {
                decoder.reset();
                return nullptr;
            }
            decoderPath = segment.asset->path();
            decoderStream = track->streamIndex;
        }
        return decoder.get();
    }

    // Pictures handed out before and let go since are written again: a fresh picture is
    // memory the kernel must clear first. A picture still held elsewhere is never reused
    // (it is shared then, not detached); past the pool's size pictures are made as needed.
    static constexpr size_t kPoolSize = 12;
    std::vector<QImage> pool;

    QImage convert(const AVFrame* frame) {
        QImage* buffer = nullptr;
        for (QImage& pooled : pool)
            if (pooled.isDetached()) {
                buffer = &pooled;
                break;
            }
        QImage fresh;
        if (!buffer) {
            fresh = imageForPictureConverter(outputSize, QImage::Format_ARGB32_Premultiplied);
            if (fresh.isNull())
                return {};
            if (pool.size() < kPoolSize) {
                pool.push_back(std::move(fresh));
                buffer = &pool.back();
            } else {
                buffer = &fresh;
            }
        }
        QImage& image = *buffer;
        // Pictures are only ever made smaller, where averaging the area each pixel covers is
        // both the sharpest and, measured, the cheapest of the filters; at their own size only
        // the colours are converted, whatever the filter.
        scaler = codecs().sws_getCachedContext(
            scaler, frame->width, frame->height, AVPixelFormat(frame->format), outputSize.width(),
            outputSize.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
        if (!scaler)
            return {};
        uint8_t* planes[] = {image.bits()};
        const int strides[] = {int(image.bytesPerLine())};
        codecs().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        return image;
    }

    // The next decoded frame of the current segment inside its range, moving through the
    // segments, and its time on the timeline; the frame is the decoder's, valid until the next
    // call. Nothing at the end or on a failure.
    const AVFrame* readFrame(MediaTime* at) {
        while (segment < segments.size() && error.isNull()) {
            const CompositionSegment& current = segments[segment];
            SourceDecoder* source = decoderFor(current);
            if (!source)
                return nullptr;
            if (!segmentStarted) {
                source->seek(seekTarget.value_or(current.sourceRange.start));
                seekTarget.reset();
                segmentStarted = true;
            }
            const AVFrame* frame = source->nextFrame(&error);
            if (!frame) {
                ++segment;
                segmentStarted = false;
                continue;
            }
            const std::int64_t pts = SourceDecoder::frameTime(frame);
            if (pts == AV_NOPTS_VALUE)
                continue;
            const MediaTime time = streamTime(pts, source->timeBase());
            if (time < current.sourceRange.start)
                continue;
            if (time >= current.sourceRange.end()) {
                ++segment;
                segmentStarted = false;
                continue;
            }
            *at = current.start + (time - current.sourceRange.start);
            return frame;
        }
        return nullptr;
    }

    // The frame as a picture of the output size (or as its planes where allowed).
    std::optional<VideoSample> sampleOf(const AVFrame* frame, const MediaTime& at) {
        if (planarAllowed &&
            (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) &&
            QSize(frame->width, frame->height) == outputSize) {
            VideoSample sample;
            sample.time = at;
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
                const int width = plane == 0 ? frame->width : (frame->width + 1) / 2;
                sample.strides[plane] = width;
                sample.planes[plane].resize(size_t(width) * rows);
                for (int row = 0; row < rows; ++row)
                    std::memcpy(sample.planes[plane].data() + size_t(row) * width,
                                frame->data[plane] + std::ptrdiff_t(row) * frame->linesize[plane],
                                size_t(width));
            }
            return sample;
        }
        QImage image = convert(frame);
        if (image.isNull()) {
            error = {Asset::kErrorDomain, 8, QStringLiteral("No memory for a movie frame"), {}, {}};
            return std::nullopt;
        }
        VideoSample sample;
        sample.image = std::move(image);
        sample.time = at;
        return sample;
    }

    std::optional<VideoSample> read() {
        MediaTime at;
        const AVFrame* frame = readFrame(&at);
        if (!frame)
            return std::nullopt;
        return sampleOf(frame, at);
    }
};

VideoTrackReader::VideoTrackReader(const CompositionTrack& track, QSize outputSize)
    : m_state(std::make_unique<State>()) {
    m_state->segments = track.segments;
    const AssetTrack* source = track.sourceTrack();
    m_state->outputSize = !outputSize.isEmpty() ? outputSize
                          : source              ? source->naturalSize
                                                : QSize();
    if (!Limits::imageSizeAllowed(m_state->outputSize.width(), m_state->outputSize.height()))
        m_state->error = {
            Asset::kErrorDomain, 9, QStringLiteral("The movie's pictures have no size"), {}, {}};
}

VideoTrackReader::~VideoTrackReader() = default;

std::optional<VideoSample> VideoTrackReader::next() {
    if (!m_state->queued.empty()) {
        VideoSample sample = std::move(m_state->queued.front());
        m_state->queued.pop_front();
        return sample;
    }
    if (!m_state->error.isNull())
        return std::nullopt;
    return m_state->read();
}

bool VideoTrackReader::seek(const MediaTime& time) {
    State& s = *m_state;
    s.queued.clear();
    if (!s.error.isNull() || !time.isNumeric() || time < MediaTime::zero())
        return false;
    size_t index = 0;
    while (index < s.segments.size() && s.segments[index].end() <= time)
        ++index;
    if (index == s.segments.size())
        return false;
    const CompositionSegment& target = s.segments[index];
    if (!s.decoderFor(target))
        return false;
    // From the key frame before the time, decode forward and keep the last frame not after
    // it; the first one after it is read already and follows. Only those two are converted:
    // the frames passed over on the way are only decoded (a reference held to the last one).
    s.segment = index;
    s.segmentStarted = false;
    s.seekTarget =
        target.sourceRange.start + MediaTime::maximum(MediaTime::zero(), time - target.start);
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> showing(
        codecs().av_frame_alloc(), [](AVFrame* frame) { codecs().av_frame_free(&frame); });
    if (!showing) {
        s.error = {Asset::kErrorDomain, 8, QStringLiteral("No memory for a movie frame"), {}, {}};
        return false;
    }
    bool hasShowing = false;
    MediaTime showingAt;
    const auto queue = [&s](const AVFrame* frame, const MediaTime& at) {
        std::optional<VideoSample> sample = s.sampleOf(frame, at);
        if (!sample)
            return false;
        s.queued.push_back(std::move(*sample));
        return true;
    };
    for (;;) {
        MediaTime at;
        const AVFrame* frame = s.readFrame(&at);
        if (!frame)
            break;
        if (at > time) {
            if (hasShowing && !queue(showing.get(), showingAt))
                return false;
            // The frame after is converted before the next read lets it go.
            return queue(frame, at);
        }
        codecs().av_frame_unref(showing.get());
        if (codecs().av_frame_ref(showing.get(), frame) < 0) {
            s.error = {
                Asset::kErrorDomain, 8, QStringLiteral("No memory for a movie frame"), {}, {}};
            return false;
        }
        hasShowing = true;
        showingAt = at;
    }
    if (!hasShowing)
        return false;
    return queue(showing.get(), showingAt);
}

const Error& VideoTrackReader::error() const {
    return m_state->error;
}
void VideoTrackReader::setPlanarOutputAllowed(bool allowed) {
    m_state->planarAllowed = allowed;
}
QSize VideoTrackReader::outputSize() const {
    return m_state->outputSize;
}

// Sound.

namespace {

std::int64_t framesAt(const MediaTime& time) {
    const MediaTime scaled = time.convertScale(AudioMixReader::kSampleRate);
    return scaled.isNumeric() ? scaled.value : 0;
}

// One audio track's sound placed on the timeline in frames of the mix format.
class AudioTrackPump {
public:
    explicit AudioTrackPump(const CompositionTrack& track) : m_segments(track.segments) {}
    ~AudioTrackPump() { codecs().swr_free(&m_resampler); }

    // Reading goes on from the segment playing at `time`, its source read from the matching
    // point (what decodes before that point is placed before it, and dropped by the mix).
    void seek(const MediaTime& time) {
        const std::int64_t target = framesAt(time);
        m_segment = 0;
        while (m_segment < m_segments.size() && framesAt(m_segments[m_segment].end()) <= target)
            ++m_segment;
        m_started = false;
        m_seekOffset = MediaTime::zero();
        if (m_segment < m_segments.size()) {
            const CompositionSegment& segment = m_segments[m_segment];
            m_cursor = framesAt(segment.start);
            if (time > segment.start)
                m_seekOffset = time - segment.start;
        }
    }

    // The next stretch of sound and the timeline frame it starts at; false at the end.
    bool next(std::vector<float>& samples, std::int64_t& position, Error& error) {
        while (m_segment < m_segments.size() && error.isNull()) {
            const CompositionSegment& current = m_segments[m_segment];
            if (!m_started && !startSegment(current, error))
                return false;
            const std::int64_t segmentEnd = framesAt(current.end());
            AVFrame* frame = m_decoder->nextFrame(&error);
            if (!frame || m_cursor >= segmentEnd) {
                ++m_segment;
                m_started = false;
                continue;
            }
            if (!m_placed) {
                const std::int64_t pts = SourceDecoder::frameTime(frame);
                const MediaTime offset =
                    pts == AV_NOPTS_VALUE
                        ? MediaTime::zero()
                        : streamTime(pts, m_decoder->timeBase()) - current.sourceRange.start;
                m_cursor = framesAt(current.start + offset);
                m_placed = true;
            }
            if (!configure(frame, error))
                return false;
            const int room = codecs().swr_get_out_samples(m_resampler, frame->nb_samples);
            if (room <= 0)
                continue;
            std::vector<float> converted(size_t(room) * AudioMixReader::kChannels);
            uint8_t* out[] = {reinterpret_cast<uint8_t*>(converted.data())};
            const int made = codecs().swr_convert(m_resampler, out, room,
                                                  const_cast<const uint8_t**>(frame->extended_data),
                                                  frame->nb_samples);
            if (made <= 0)
                continue;
            // Only the frames inside the segment's range.
            const std::int64_t segmentStart = framesAt(current.start);
            std::int64_t first = m_cursor;
            std::int64_t last = m_cursor + made;
            m_cursor = last;
            first = std::max(first, segmentStart);
            last = std::min(last, segmentEnd);
            if (last <= first)
                continue;
            const std::int64_t skip = first - (m_cursor - made);
            samples.assign(converted.begin() + skip * AudioMixReader::kChannels,
                           converted.begin() + (skip + (last - first)) * AudioMixReader::kChannels);
            position = first;
            return true;
        }
        return false;
    }

private:
    bool startSegment(const CompositionSegment& segment, Error& error) {
        const AssetTrack* track =
            segment.asset ? segment.asset->trackWithID(segment.sourceTrackID) : nullptr;
        if (!track) {
            error = {Asset::kErrorDomain, 5, QStringLiteral("The movie has no such track"), {}, {}};
            return false;
        }
        if (!m_decoder || m_path != segment.asset->path() || m_stream != track->streamIndex) {
            m_decoder = std::make_unique<SourceDecoder>();
            if (!m_decoder->open(segment.asset->path(), track->streamIndex, &error))
                return false;
            m_path = segment.asset->path();
            m_stream = track->streamIndex;
        }
        m_decoder->seek(segment.sourceRange.start + m_seekOffset);
        m_seekOffset = MediaTime::zero();
        codecs().swr_free(&m_resampler); // nothing of the last segment carries over
        m_started = true;
        m_placed = false;
        return true;
    }

    bool configure(const AVFrame* frame, Error& error) {
        if (m_resampler)
            return true;
        AVChannelLayout stereo;
        codecs().av_channel_layout_default(&stereo, AudioMixReader::kChannels);
        AVChannelLayout input;
        if (frame->ch_layout.nb_channels > 0)
            codecs().av_channel_layout_copy(&input, &frame->ch_layout);
        else
            codecs().av_channel_layout_default(
                &input, std::max(1, m_decoder->codec()->ch_layout.nb_channels));
        if (input.order == AV_CHANNEL_ORDER_UNSPEC)
            codecs().av_channel_layout_default(&input, input.nb_channels);
        const int result = codecs().swr_alloc_set_opts2(
            &m_resampler, &stereo, AV_SAMPLE_FMT_FLT, AudioMixReader::kSampleRate, &input,
            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        codecs().av_channel_layout_uninit(&input);
        codecs().av_channel_layout_uninit(&stereo);
        if (result < 0 || !m_resampler || codecs().swr_init(m_resampler) < 0 ||
            frame->sample_rate <= 0) {
            codecs().swr_free(&m_resampler);
            error = {Asset::kErrorDomain,
                     10,
                     QStringLiteral("The movie's sound cannot be converted"),
                     {},
                     {}};
            return false;
        }
        return true;
    }

    std::vector<CompositionSegment> m_segments;
    size_t m_segment = 0;
    bool m_started = false;
    bool m_placed = false;
    std::int64_t m_cursor = 0;
    MediaTime m_seekOffset = MediaTime::zero(); // into the segment, for its next start
    std::unique_ptr<SourceDecoder> m_decoder;
    QString m_path;
    int m_stream = -1;
    SwrContext* m_resampler = nullptr;
};

struct PumpState {
    std::unique_ptr<AudioTrackPump> pump;
    std::vector<float> samples; // what was read and not yet mixed
    std::int64_t position = 0;  // timeline frame of samples[0]
    bool ended = false;
};

} // namespace

struct AudioMixReader::State {
    std::vector<PumpState> tracks;
    std::int64_t position = 0;
    std::int64_t total = 0;
    Error error;
};

AudioMixReader::AudioMixReader(const std::vector<const CompositionTrack*>& tracks)
    : m_state(std::make_unique<State>()) {
    for (const CompositionTrack* track : tracks) {
        if (!track || track->mediaType != MediaType::Audio)
            continue;
        PumpState state;
        state.pump = std::make_unique<AudioTrackPump>(*track);
        m_state->tracks.push_back(std::move(state));
        m_state->total = std::max(m_state->total, framesAt(track->end()));
    }
}

AudioMixReader::~AudioMixReader() = default;

std::vector<float> AudioMixReader::next(int maxFrames) {
    State& s = *m_state;
    if (!s.error.isNull() || s.position >= s.total || maxFrames <= 0)
        return {};
    const std::int64_t from = s.position;
    const std::int64_t to = std::min(s.total, from + maxFrames);
    std::vector<float> mix(size_t(to - from) * kChannels, 0.0f);
    for (PumpState& track : s.tracks) {
        for (;;) {
            // Mix what overlaps [from, to), drop what is before it.
            const std::int64_t have = std::int64_t(track.samples.size()) / kChannels;
            const std::int64_t begin = std::max(from, track.position);
            const std::int64_t end = std::min(to, track.position + have);
            for (std::int64_t frame = begin; frame < end; ++frame)
                for (int channel = 0; channel < kChannels; ++channel)
                    mix[size_t((frame - from) * kChannels + channel)] +=
                        track.samples[size_t((frame - track.position) * kChannels + channel)];
            if (track.position + have > to) { // keep the rest for the next read
                const std::int64_t used = std::max<std::int64_t>(0, to - track.position);
                track.samples.erase(track.samples.begin(),
                                    track.samples.begin() + used * kChannels);
                track.position += used;
                break;
            }
            track.samples.clear();
            if (track.ended)
                break;
            if (!track.pump->next(track.samples, track.position, s.error)) {
                track.ended = true;
                track.samples.clear();
                if (!s.error.isNull())
                    return {};
                break;
            }
        }
    }
    for (float& sample : mix)
        sample = std::clamp(sample, -1.0f, 1.0f);
    s.position = to;
    return mix;
}

void AudioMixReader::seek(const MediaTime& time) {
    State& s = *m_state;
    const MediaTime target =
        time.isNumeric() && time > MediaTime::zero() ? time : MediaTime::zero();
    s.position = std::min(s.total, framesAt(target));
    for (PumpState& track : s.tracks) {
        track.samples.clear();
        track.position = 0; // nothing held, so the next read asks the track
        track.ended = false;
        track.pump->seek(target);
    }
}

std::int64_t AudioMixReader::totalFrames() const {
    return m_state->total;
}
std::int64_t AudioMixReader::position() const {
    return m_state->position;
}
const Error& AudioMixReader::error() const {
    return m_state->error;
}

} // namespace Platform::Media
