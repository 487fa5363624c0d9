#pragma once

#include "Platform/Core/Error.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

struct AVFrame;

namespace Platform::Media {

// A frame in a movie's own picture format (yuv420p of its video size), converted from BGRA
// apart from the encoding so that the two can run on threads of their own. Its memory is
// made at the first conversion and reused by later ones.
class MoviePicture {
public:
    MoviePicture() = default;
    ~MoviePicture();
    MoviePicture(MoviePicture&& other) noexcept;
    MoviePicture& operator=(MoviePicture&& other) noexcept;
    MoviePicture(const MoviePicture&) = delete;
    MoviePicture& operator=(const MoviePicture&) = delete;

private:
    friend class MovieEncoder;
    AVFrame* m_frame = nullptr;
};

// What a movie holds: H.264 video ("avc1", yuv420p) at one frame rate and, when asked, one
// AAC track (128 kbit/s, 44.1 kHz, stereo), in an MPEG-4 file.
struct MovieSettings {
    QSize videoSize;    // even width and height
    QSize sourceSize;   // the frames handed in, scaled to videoSize; videoSize when empty
    int frameRate = 30; // the video's time base is 1 / frameRate
    bool audio = false;
    // False: a movie of sound alone (audio must be true; the video fields are not used).
    bool video = true;
    // With audio, a second AAC track of the same kind (writeAudioToTrack 1).
    bool secondAudioTrack = false;
    QString preset = QStringLiteral("veryfast");
    int crf = 23;
    // Written as fragmented MPEG-4 while encoding (a fragment every second), so
    // a process killed part-way leaves a file that plays up to its last fragment; finish()
    // rewrites it once with the index first.
    bool fragmented = true;
    // libx264's threads (0: its own choice, one and a half per core, each frame thread holding
    // frames of its own) and its lookahead (-1: the preset's); both cost memory per frame.
    int encoderThreads = 0;
    int lookaheadFrames = -1;
    // The most bands of ~1.5 million pixels a frame's BGRA to yuv420p conversion runs side by
    // side, which a large screen at 60 frames per second cannot afford on one thread.
    int conversionThreads = 4;
};

// Encodes and writes one movie. Video frames and audio may come from two threads; each kind
// from one thread at a time.
class MovieEncoder {
public:
    static constexpr int kAudioSampleRate = 44100;
    static constexpr int kAudioChannels = 2;
    static constexpr int kAudioBitRate = 128000;

    MovieEncoder();
    ~MovieEncoder(); // aborts an unfinished movie, leaving what is written so far
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    bool open(const QString& path, const MovieSettings& settings, Error* error = nullptr);
    // One frame of premultiplied BGRA (QImage::Format_ARGB32_Premultiplied) of the source
    // size, shown at frameIndex / frameRate seconds; indexes rise, gaps are frames not shown.
    bool writeVideoFrame(const uchar* bgra, qsizetype bytesPerLine, std::int64_t frameIndex,
                         Error* error = nullptr);
    // The two halves of writeVideoFrame: the conversion (from one thread at a time) and the
    // encoding of a converted picture, which may be converted into again once this returns.
    bool convertVideoFrame(const uchar* bgra, qsizetype bytesPerLine, MoviePicture& picture,
                           Error* error = nullptr);
    bool writeVideoPicture(MoviePicture& picture, std::int64_t frameIndex, Error* error = nullptr);
    // A frame already in the movie's own picture format (the three planes of yuv420p of the
    // video size), as a decoder gives it: no colour conversion.
    bool writeVideoPlanes(const uint8_t* const planes[3], const int strides[3],
                          std::int64_t frameIndex, Error* error = nullptr);
    // Interleaved float stereo at 44.1 kHz, following the samples written before.
    bool writeAudio(const float* samples, int frames, Error* error = nullptr);
    // The same into the first (0) or second (1) audio track.
    bool writeAudioToTrack(int track, const float* samples, int frames, Error* error = nullptr);
    // Flushes the encoders, ends the file and (fragmented) rewrites it with the index first,
    // replacing the file only once the rewrite is complete.
    bool finish(Error* error = nullptr);
    bool isOpen() const;
    QString path() const;
    std::int64_t videoFramesWritten() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Copies the streams of `source` into `destination` with the index ("moov") before the
// media data; nothing is re-encoded.
bool remuxWithIndexFirst(const QString& source, const QString& destination, Error* error = nullptr);

} // namespace Platform::Media
