#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/Composition.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace Platform::Media {

// One decoded picture and where it shows on the composition's timeline.
struct VideoSample {
    QImage image; // premultiplied BGRA (QImage::Format_ARGB32_Premultiplied)
    MediaTime time;
    // With planar output, a yuv420p picture of the output size comes as its three planes
    // instead (the image is then null).
    std::vector<uint8_t> planes[3];
    int strides[3] = {0, 0, 0};
    bool isPlanar() const { return image.isNull() && !planes[0].empty(); }
};

// The pictures of one composition track in timeline order, segment by segment: a segment
// starts at the key frame before its range and decodes forward, handing out only the
// frames whose time falls inside the range.
class VideoTrackReader {
public:
    // outputSize: the size pictures are scaled to; the track's natural size when empty.
    explicit VideoTrackReader(const CompositionTrack& track, QSize outputSize = {});
    ~VideoTrackReader();
    VideoTrackReader(const VideoTrackReader&) = delete;
    VideoTrackReader& operator=(const VideoTrackReader&) = delete;

    // The next picture; none at the end or on a failure (error() then tells).
    std::optional<VideoSample> next();
    // Goes to `time`: the next picture is the one showing then (the last with a time not
    // after it), the ones after it follow. False for a time outside the timeline.
    bool seek(const MediaTime& time);
    const Error& error() const;
    QSize outputSize() const;
    // Hands yuv420p pictures that need no scaling over as planes, for a writer that keeps
    // that format: no colour conversion there and back.
    void setPlanarOutputAllowed(bool allowed);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Sound of the composition's audio tracks as interleaved float stereo at 44.1 kHz, every
// track at full volume and summed (clipped to ±1), silence where no track plays, from zero
// to the end of the longest audio track.
class AudioMixReader {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    explicit AudioMixReader(const std::vector<const CompositionTrack*>& tracks);
    ~AudioMixReader();
    AudioMixReader(const AudioMixReader&) = delete;
    AudioMixReader& operator=(const AudioMixReader&) = delete;

    // Up to maxFrames frames (a frame is one sample of each channel) following the last
    // ones read; empty at the end or on a failure.
    std::vector<float> next(int maxFrames);
    // The next read starts at `time` (clamped to the mix), sample-exact.
    void seek(const MediaTime& time);
    // Frames in the whole mix, and the timeline position (in frames) of the next read.
    std::int64_t totalFrames() const;
    std::int64_t position() const;
    const Error& error() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Platform::Media
